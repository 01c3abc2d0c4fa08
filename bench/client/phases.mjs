// Where the time of a keystroke and of an added event goes: headless Chromium on the real
// launcher, the generated dossier (2,000 events, 25 snapshots unless told otherwise) beside the
// empty dossier, in rounds alternating between them, each round in a fresh browser context
// holding that dossier in the browser's database.
//
//   ZELVO_LAUNCHER=build/native/zelvo-light node bench/client/phases.mjs [--rounds 6] [--events 2000]
//                                                                       [--snapshots 25] [--keys 5]
// Listens on 127.0.0.1:38421: run it where nothing else does (e.g. inside `unshare -n`).
//
// Each interaction runs under a trace of the page's main thread with the rendering phases
// (devtools.timeline), from the input until the page is quiet again: the time in script (the
// handlers, the save and the drawing of the page), in style recalculation, in layout, and in
// pre-paint, paint and layerize, beside the input → next paint of the same step. That trace makes every layout it measures slower, so these figures say
// where the time goes, not how long it takes: bench/client/interaction.mjs gives the times.
// A keystroke figure per round is the median of its keystrokes; every figure printed is the
// median over the rounds with the range over the rounds.
import {
  startLauncher, launchBrowser, contextOptions, seedRecord, APP_URL,
} from '../../client/test/e2e/harness.mjs';
import { generateDossier } from '../lib/generate.mjs';
import { probe } from '../lib/page-probe.mjs';
import { mainThreadTasks, PHASE_CATEGORIES } from '../lib/trace.mjs';
import { numberOption, spread } from '../lib/cli.mjs';
import { buildRecord, freshDefault } from '../../client/src/domain/record.js';
import { hasFollowup } from '../../client/src/domain/timeline.js';
import { RECENT_ROWS } from '../../client/src/render/timeline.js';

const ROUNDS = Math.max(6, numberOption('rounds', 6));
const EVENTS = numberOption('events', 2000);
const SNAPSHOTS = numberOption('snapshots', 25);
const KEYS = numberOption('keys', 5);
const QUIET_MS = 300;

const PARTS = [
  ['script', (p) => p.EvaluateScript.ms + p.FunctionCall.ms],
  ['style', (p) => p.UpdateLayoutTree.ms],
  ['layout', (p) => p.Layout.ms],
  ['paint', (p) => p.PrePaint.ms + p.Paint.ms + p.Layerize.ms],
];
const STEPS = [['caseName', 'keystroke in "Dossiernaam"'], ['title', 'keystroke in "Korte titel"'], ['add', 'add one event']];

function columnFor(events) {
  const record = events ? generateDossier({ events, snapshots: SNAPSHOTS }) : freshDefault();
  const built = buildRecord(record);
  return {
    label: events ? `${events.toLocaleString('en-US')} ev` : 'empty',
    record: events ? record : null,
    counts: { timeline: built.events.length, communication: built.events.filter(hasFollowup).length, recent: RECENT_ROWS },
    figures: {},
  };
}

const settle = async (page) => {
  await page.evaluate(() => window.__benchProbe.settle());
  await page.waitForTimeout(QUIET_MS);
};

/** The input → next paint, and the phases of the main thread from the input on. */
async function tracedStep(browser, page, kind, act) {
  await browser.startTracing(page, { categories: PHASE_CATEGORIES });
  let buffer;
  let zero;
  let total;
  try {
    zero = await page.evaluate(() => window.__benchProbe.mark('bench-zero'));
    await page.evaluate((k) => window.__benchProbe.arm(k), kind);
    await act();
    total = await page.evaluate(() => window.__benchProbe.result());
    await settle(page);
  } finally {
    buffer = await browser.stopTracing();
  }
  const { phases } = mainThreadTasks(buffer, 'bench-zero', zero);
  return { total, ...Object.fromEntries(PARTS.map(([name, of]) => [name, of(phases)])) };
}

const medianOf = (steps, key) => spread(steps.map((s) => s[key])).median;

async function keystrokes(browser, page, selector, letters) {
  await page.focus(selector);
  await settle(page);
  const steps = [];
  for (let i = 0; i < KEYS; i++) steps.push(await tracedStep(browser, page, 'key', () => page.keyboard.press(letters[i % letters.length])));
  return Object.fromEntries(['total', ...PARTS.map(([name]) => name)].map((key) => [key, medianOf(steps, key)]));
}

async function addEvent(browser, page, round) {
  await page.fill('#eventTitle', `Telefoongesprek met de consulent, ronde ${round}`);
  await page.fill('#eventDesc', 'Afgesproken dat het verslag per mail volgt.');
  const button = page.locator('#eventForm button[type="submit"]');
  await button.scrollIntoViewIfNeeded();
  await settle(page);
  return tracedStep(browser, page, 'click', () => button.click({ noWaitAfter: true }));
}

async function measure(browser, column, round) {
  const context = await browser.newContext(contextOptions());
  try {
    await context.addInitScript(probe, column.counts);
    if (column.record) await seedRecord(context, column.record);
    const page = await context.newPage();
    await page.goto(APP_URL);
    await page.evaluate(() => window.__benchProbe.opening);
    await settle(page);
    const steps = {
      caseName: await keystrokes(browser, page, '#caseName', 'klmnopqrst'),
      title: await keystrokes(browser, page, '#eventTitle', 'abcdefghij'),
      add: await addEvent(browser, page, round),
    };
    for (const [step, figures] of Object.entries(steps)) {
      column.figures[step] ||= {};
      for (const [key, value] of Object.entries(figures)) (column.figures[step][key] ||= []).push(value);
    }
  } finally {
    await context.close();
  }
}

const cell = (values) => {
  const s = spread(values || []);
  if (!s) return '—';
  const f = (v) => (v >= 100 ? v.toFixed(0) : v.toFixed(1));
  return `${f(s.median)} (${f(s.min)}–${f(s.max)})`;
};

async function main() {
  const columns = [columnFor(0), columnFor(EVENTS)];
  const launcher = await startLauncher();
  const browser = await launchBrowser();
  try {
    console.log(`# Where the time goes, ms: ${ROUNDS} rounds, ${KEYS} keystrokes per field and round; `
      + `${EVENTS.toLocaleString('en-US')} events with ${SNAPSHOTS} snapshots beside the empty dossier`);
    console.log('  (under a trace of the rendering phases, which slows every layout: for the shares, not the times)');
    for (let round = 1; round <= ROUNDS; round++) {
      for (const column of round % 2 ? columns : [...columns].reverse()) await measure(browser, column, round);
    }
    console.log(`  ${''.padEnd(44)}${columns.map((c) => c.label.padStart(22)).join('')}`);
    for (const [step, title] of STEPS) {
      console.log(`  ${`${title}: input → next paint`.padEnd(44)}${columns.map((c) => cell(c.figures[step].total).padStart(22)).join('')}`);
      for (const [part] of PARTS) {
        console.log(`  ${`    ${part}`.padEnd(44)}${columns.map((c) => cell(c.figures[step][part]).padStart(22)).join('')}`);
      }
    }
  } finally {
    await browser.close();
    await launcher.stop();
  }
}

main().catch((error) => {
  console.error(error.stack || error.message || error);
  process.exit(1);
});
