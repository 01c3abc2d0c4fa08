// What the user waits for, to the paint: headless Chromium on the real launcher, the generated
// dossier at several sizes and an empty dossier as the baseline, in the same run.
//
//   node bench/client/interaction.mjs [--quick] [--sizes 200,2000,5000,10000] [--rounds 6]
//                                     [--keys 5] [--snapshots 25] [--phases] [--before BINARY]
// Listens on 127.0.0.1:38421: run it where nothing else does (e.g. inside `unshare -n`).
// --before: another launcher binary (an earlier build) measured in the same rounds, its columns
// beside this build's (ZELVO_LAUNCHER, else build/native/zelvo-light); the two builds take turns.
//
// Each round visits every column (the empty dossier and each size), in alternating order, each
// in a fresh browser context holding that dossier in the browser's database, and does for real:
//   open         a new page: navigation start → the frame after the start script rendered
//                ("first screen"), → the end of the last task over 50 ms ("interactive", never
//                before the first screen), → the frame in which the timeline and the
//                communication table hold every card and row ("every list drawn"; a table that
//                offers "Toon alle N rijen" holds its most recent rows); the
//                longest task and the total blocking time (Σ of each task's time over 50 ms)
//                from navigation until every list is drawn, from a trace of the page's main thread
//   keystrokes   in "Korte titel" of the event form and in "Dossiernaam": keydown → next paint
//   searches     typed into the timeline's search field and the evidence search, one letter
//                at a time (each narrows the list): keydown → next paint; emptied afterwards
//   add          an event typed into the form: click on "Gebeurtenis toevoegen" → next paint
//   evidence     a character typed into an item's "Inhoud", then Tab: the longest task (trace)
//                and Tab → next paint after the re-render the change defers
//   delete       the first timeline card's delete button (on the card opened for editing, in
//                a build whose cards make their controls when opened): click → next paint
//   memory       once every list is drawn: the renderer's resident memory after a garbage
//                collection (the largest renderer process: the page is the only one open), the
//                DOM nodes (Memory.getDOMCounters) and the elements in the document
//   import       the same dossier's export file chosen in a fresh, empty page: → first cards
//                drawn, → every list drawn, longest task (trace)
//   save         the task of a keystroke in "Dossiernaam" (its handler, which saves), and the
//                time until that save has committed (a read of the database queued behind it)
// The traces hold the tasks only; --phases adds the time per rendering phase while opening, at
// the price of slower layouts under that trace (the task figures of such a run do not compare).
// A keystroke figure per round is the median of its keystrokes; every figure printed is the
// median over the rounds with the range over the rounds.
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import {
  startLauncher, launchBrowser, launcherPath, contextOptions, seedRecord, APP_URL,
} from '../../client/test/e2e/harness.mjs';
import { generateDossier } from '../lib/generate.mjs';
import { largestRendererRss } from '../lib/memory.mjs';
import { probe } from '../lib/page-probe.mjs';
import {
  mainThreadTasks, CATEGORIES, PHASE_CATEGORIES, LONG_TASK_MS,
} from '../lib/trace.mjs';
import {
  flag, option, numberOption, numberListOption, spread,
} from '../lib/cli.mjs';
import { buildRecord, freshDefault } from '../../client/src/domain/record.js';
import { exportText } from '../../client/src/domain/backup.js';
import { hasFollowup } from '../../client/src/domain/timeline.js';
import { RECENT_ROWS } from '../../client/src/render/timeline.js';

const QUICK = flag('quick');
const PHASES = flag('phases');
const SIZES = numberListOption('sizes', QUICK ? '200,2000' : '200,2000,5000,10000');
const ROUNDS = numberOption('rounds', QUICK ? 2 : 6);
const KEYS = numberOption('keys', QUICK ? 3 : 5);
const SNAPSHOTS = numberOption('snapshots', 25);
const BEFORE = option('before', null);
const QUIET_MS = 300;
const EMPTY = 0;

// --- the dossiers -----------------------------------------------------------------------------

/** What complete lists hold: without filters the timeline shows every event; the table, those with follow-up. */
function expectedCounts(record) {
  const { events } = buildRecord(record);
  return { timeline: events.length, communication: events.filter(hasFollowup).length, recent: RECENT_ROWS };
}

/** The generated dossier at this size. */
function columnFor(events) {
  if (events === EMPTY) {
    const record = freshDefault();
    return { events, snapshots: 0, record, text: null, counts: expectedCounts(record) };
  }
  const record = generateDossier({ events, snapshots: SNAPSHOTS });
  return { events, snapshots: SNAPSHOTS, record, text: JSON.stringify(record), counts: expectedCounts(record) };
}

// --- one column in one round -----------------------------------------------------------------

const settle = async (page) => {
  await page.evaluate(() => window.__benchProbe.settle());
  await page.waitForTimeout(QUIET_MS);
};

/** How many events the stored record lists, read in the page from the database as a start reads it. */
const storedEvents = (page) => page.evaluate(() => new Promise((resolve) => {
  const open = indexedDB.open('zelvo_light_record_v1');
  open.onsuccess = () => {
    if (!open.result.objectStoreNames.contains('parts')) {
      open.result.close();
      resolve(0);
      return;
    }
    const order = open.result.transaction('parts').objectStore('parts').get('order:events');
    order.onsuccess = () => { open.result.close(); resolve((order.result || []).length); };
  };
  open.onerror = () => resolve(-1);
}));

/** A context whose database holds the column's record, written as the page lays it out, from a document that runs no page script. */
async function newContextWith(browser, column) {
  const context = await browser.newContext(contextOptions());
  await context.addInitScript(probe, column.counts);
  if (column.text !== null) await seedRecord(context, column.record);
  return context;
}

/** Runs fn under a trace of the page's main thread; its tasks from the mark on. */
async function traced(browser, page, fn, { markFromStart = false, phases = false } = {}) {
  await browser.startTracing(page, { categories: phases ? PHASE_CATEGORIES : CATEGORIES });
  let value;
  let zero;
  let buffer;
  try {
    if (!markFromStart) zero = await page.evaluate(() => window.__benchProbe.mark('bench-zero'));
    value = await fn();
    if (markFromStart) zero = await page.evaluate(() => window.__benchProbe.zero);
  } finally {
    buffer = await browser.stopTracing();
  }
  return { value, tasks: mainThreadTasks(buffer, 'bench-zero', zero) };
}

async function measureOpen(browser, context) {
  const page = await context.newPage();
  const { value: opening, tasks } = await traced(browser, page, async () => {
    await page.goto(APP_URL);
    const times = await page.evaluate(() => window.__benchProbe.opening);
    await settle(page);
    return times;
  }, { markFromStart: true, phases: PHASES });
  const before = tasks.list.filter((task) => task.start <= opening.listsDrawn);
  const long = before.filter((task) => task.ms > LONG_TASK_MS);
  const lastLong = long.length ? long[long.length - 1].end : 0;
  const own = {
    elements: await page.evaluate(() => document.getElementsByTagName('*').length),
    stored: await storedEvents(page),
  };
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  await cdp.send('HeapProfiler.collectGarbage');
  const { metrics } = await cdp.send('Performance.getMetrics');
  const { nodes } = await cdp.send('Memory.getDOMCounters');
  await cdp.detach();
  const rss = await largestRendererRss();
  const heap = metrics.find((m) => m.name === 'JSHeapUsedSize')?.value ?? NaN;
  return {
    page,
    figures: {
      openFirst: opening.firstScreen,
      openInteractive: Math.max(opening.firstScreen, lastLong),
      openLists: opening.listsDrawn,
      openLongest: before.reduce((most, task) => Math.max(most, task.ms), 0),
      openBlocking: long.reduce((sum, task) => sum + task.ms - LONG_TASK_MS, 0),
    },
    own: {
      elements: own.elements,
      nodes,
      rssMB: rss / 1048576,
      stored: own.stored,
      heapMB: heap / 1048576,
      layouts: tasks.phases.Layout.count,
      layoutMs: tasks.phases.Layout.ms,
      styleMs: tasks.phases.UpdateLayoutTree.ms,
      paintMs: tasks.phases.PrePaint.ms + tasks.phases.Paint.ms + tasks.phases.Layerize.ms,
      scriptMs: tasks.phases.EvaluateScript.ms + tasks.phases.FunctionCall.ms,
      parseMs: tasks.phases.ParseHTML.ms,
    },
  };
}

async function armed(page, kind, action) {
  await page.evaluate((k) => window.__benchProbe.arm(k), kind);
  await action();
  return page.evaluate(() => window.__benchProbe.result());
}

async function keystrokes(page, selector, letters) {
  await page.focus(selector);
  await settle(page);
  const times = [];
  for (let i = 0; i < KEYS; i++) {
    times.push(await armed(page, 'key', () => page.keyboard.press(letters[i % letters.length])));
    await settle(page);
  }
  return spread(times).median;
}

/** Keystrokes that each narrow a search; the field is emptied again so later steps see every card. */
async function searchKeystrokes(page, selector, word) {
  await page.locator(selector).scrollIntoViewIfNeeded();
  const ms = await keystrokes(page, selector, word);
  await page.fill(selector, '');
  await settle(page);
  return ms;
}

async function addEvent(page, round) {
  await page.fill('#eventTitle', `Telefoongesprek met de consulent, ronde ${round}`);
  await page.fill('#eventDesc', 'Afgesproken dat het verslag per mail volgt.');
  const button = page.locator('#eventForm button[type="submit"]');
  await button.scrollIntoViewIfNeeded();
  await settle(page);
  const ms = await armed(page, 'click', () => button.click({ noWaitAfter: true }));
  await settle(page);
  return ms;
}

/**
 * The first card's control: present on the card, or once the card is opened for editing (a
 * build whose cards make their controls when opened).
 */
async function cardControl(page, list, control, open) {
  const now = page.locator(`${list} ${control}`).first();
  if (await now.count()) return now;
  const opener = page.locator(`${list} ${open}`).first();
  if (!(await opener.count())) return null;
  await opener.scrollIntoViewIfNeeded();
  await opener.click();
  await settle(page);
  const opened = page.locator(`${list} ${control}`).first();
  return (await opened.count()) ? opened : null;
}

async function leaveEvidenceField(browser, page) {
  const field = await cardControl(page, '#evidenceList', '[data-content]', '[data-edit-doc]');
  if (!field) return { longest: NaN, paint: NaN };
  await field.scrollIntoViewIfNeeded();
  await field.focus();
  await page.keyboard.press('End');
  await page.keyboard.type(' bis');
  await settle(page);
  const { value, tasks } = await traced(browser, page, async () => {
    const ms = await armed(page, 'leave', () => page.keyboard.press('Tab'));
    await settle(page);
    return ms;
  });
  return { longest: tasks.longest, paint: value };
}

async function deleteEvent(page) {
  const button = await cardControl(page, '#timeline', '[data-del-ev]', '[data-edit-ev]');
  if (!button) return NaN;
  await button.scrollIntoViewIfNeeded();
  await settle(page);
  const ms = await armed(page, 'click', () => button.click({ noWaitAfter: true }));
  await settle(page);
  return ms;
}

/**
 * The save of a keystroke in "Dossiernaam": its handler's time (which starts the save), and the
 * time until the save has committed, taken by a read of the record's database queued behind it.
 */
async function saveCost(page) {
  return page.evaluate(async () => {
    const db = await new Promise((resolve) => {
      const open = indexedDB.open('zelvo_light_record_v1');
      open.onsuccess = () => resolve(open.result);
    });
    const name = document.getElementById('caseName');
    const task = [];
    const landed = [];
    for (let i = 0; i < 7; i++) {
      name.value = `Dossier ${i}`;
      const t0 = performance.now();
      name.dispatchEvent(new Event('input', { bubbles: true }));
      const t1 = performance.now();
      await new Promise((resolve) => {
        const tx = db.transaction('parts');
        tx.objectStore('parts').get('revision');
        tx.oncomplete = resolve;
      });
      if (i === 0) continue;
      task.push(t1 - t0);
      landed.push(performance.now() - t0);
    }
    db.close();
    const mid = (v) => v.sort((a, b) => a - b)[v.length >> 1];
    return { task: mid(task), landed: mid(landed) };
  });
}

async function measureImport(browser, column) {
  const context = await browser.newContext(contextOptions());
  await context.addInitScript(probe, { timeline: 0, communication: 0, recent: RECENT_ROWS });
  try {
    const page = await context.newPage();
    await page.goto(APP_URL);
    await page.evaluate(() => window.__benchProbe.opening);
    await page.evaluate((counts) => window.__benchProbe.expect(counts), column.counts);
    await settle(page);
    const { value, tasks } = await traced(browser, page, async () => {
      const times = await armed(page, 'import', () => page.setInputFiles('#importFile', column.exportPath));
      await settle(page);
      return times;
    });
    return { importFirst: value.firstDrawn, importLists: value.listsDrawn, importLongest: tasks.longest };
  } finally {
    await context.close();
  }
}

async function measureColumn(browser, column, round) {
  const context = await newContextWith(browser, column);
  try {
    const { page, figures, own } = await measureOpen(browser, context);
    // A page that did not open this column's dossier would measure another one.
    if (own.stored !== column.record.events.length) return null;
    await settle(page);
    figures.keyTitle = await keystrokes(page, '#eventTitle', 'abcdefghij');
    figures.keyCaseName = await keystrokes(page, '#caseName', 'klmnopqrst');
    figures.add = await addEvent(page, round);
    const evidence = await leaveEvidenceField(browser, page);
    figures.leaveLongest = evidence.longest;
    figures.leavePaint = evidence.paint;
    figures.remove = await deleteEvent(page);
    figures.keyFilter = await searchKeystrokes(page, '#filterQuery', 'verslag');
    figures.keyEvidenceSearch = await searchKeystrokes(page, '#evidenceSearch', 'brief');
    const save = await saveCost(page);
    figures.saveTask = save.task;
    figures.saveLanded = save.landed;
    Object.assign(figures, await measureImport(browser, column));
    return { figures, own };
  } finally {
    await context.close();
  }
}

async function measuredColumn(browser, column, round) {
  for (let attempt = 1; attempt <= 3; attempt++) {
    const result = await measureColumn(browser, column, round);
    if (result) return result;
    console.log(`  ${label(column.events)}: the page opened without the stored record; measured again`);
  }
  throw new Error(`the page did not open the stored record of ${label(column.events)} in three attempts`);
}

// --- report --------------------------------------------------------------------------------------

const FIGURES = [
  ['openFirst', 'open → first screen drawn'],
  ['openInteractive', 'open → interactive (last task > 50 ms over)'],
  ['openLists', 'open → every list drawn'],
  ['openLongest', 'longest task while opening'],
  ['openBlocking', 'total blocking time while opening'],
  ['keyTitle', 'keystroke in "Korte titel" → next paint'],
  ['keyCaseName', 'keystroke in "Dossiernaam" → next paint'],
  ['add', 'add one event: click → next paint'],
  ['leaveLongest', 'leave an evidence field (Tab): longest task'],
  ['leavePaint', 'leave an evidence field (Tab) → next paint'],
  ['remove', 'delete an event: click → next paint'],
  ['keyFilter', 'keystroke in the timeline search → next paint'],
  ['keyEvidenceSearch', 'keystroke in the evidence search → next paint'],
  ['importFirst', 'import into an empty page → first cards drawn'],
  ['importLists', 'import into an empty page → every list drawn'],
  ['importLongest', 'import: longest task'],
  ['saveTask', 'save: the keystroke handler ("Dossiernaam")'],
  ['saveLanded', 'save: keystroke → committed to disk'],
];

const OWN = [
  ['rssMB', 'renderer memory after GC (RSS), MB', (v) => v.toFixed(0)],
  ['elements', 'elements in the page after opening', (v) => Math.round(v).toLocaleString('en-US')],
  ['nodes', 'DOM nodes after opening', (v) => Math.round(v).toLocaleString('en-US')],
  ['stored', 'stored events (read back from the database)', (v) => Math.round(v).toLocaleString('en-US')],
  ['heapMB', 'JS heap in use after opening, MB', (v) => v.toFixed(1)],
  ['layouts', 'layout passes while opening', (v) => String(Math.round(v))],
  ['layoutMs', 'layout while opening, ms', (v) => v.toFixed(0)],
  ['styleMs', 'style recalculation while opening, ms', (v) => v.toFixed(0)],
  ['paintMs', 'pre-paint, paint, layerize while opening, ms', (v) => v.toFixed(0)],
  ['scriptMs', 'script while opening, ms', (v) => v.toFixed(0)],
  ['parseMs', 'HTML parsing while opening, ms', (v) => v.toFixed(0)],
];

const PHASE_KEYS = new Set(['layouts', 'layoutMs', 'styleMs', 'paintMs', 'scriptMs', 'parseMs']);

const num = (v) => (!Number.isFinite(v) ? '—' : v >= 100 ? v.toFixed(0) : v.toFixed(1));
const cell = (s) => (s ? `${num(s.median)} (${num(s.min)}–${num(s.max)})` : '—');
const label = (events) => (events === EMPTY ? 'empty' : `${events.toLocaleString('en-US')} ev`);

function report(columns, results, title = '') {
  const byColumn = (events, key, part = 'figures') => spread(results.get(events).map((r) => r[part][key]));
  if (title) console.log(`\n## ${title}`);
  const first = 46;
  const width = 22;
  console.log(`\nWhat the user waits for, ms: median of ${ROUNDS} rounds (range over the rounds)`);
  console.log(''.padEnd(first) + columns.map((c) => label(c.events).padStart(width)).join(''));
  for (const [key, text] of FIGURES) {
    console.log(text.padEnd(first) + columns.map((c) => cell(byColumn(c.events, key)).padStart(width)).join(''));
  }
  console.log('\nThe page itself after opening: median of the rounds');
  console.log(''.padEnd(first) + columns.map((c) => label(c.events).padStart(14)).join(''));
  for (const [key, text, fmt] of PHASES ? OWN : OWN.filter(([key]) => !PHASE_KEYS.has(key))) {
    console.log([text.padEnd(first), ...columns.map((c) => {
      const s = byColumn(c.events, key, 'own');
      return (s ? fmt(s.median) : '—').padStart(14);
    })].join(''));
  }

  const base = SIZES.includes(2000) ? 2000 : SIZES[0];
  const top = SIZES[SIZES.length - 1];
  if (base !== top) {
    const linear = top / base;
    const [from, to] = [base, top].map((events) => columns.find((c) => c.events === events));
    const fewer = to.snapshots < from.snapshots ? `, with ${to.snapshots} snapshots instead of ${from.snapshots}` : '';
    console.log(`\nGrowth ${base.toLocaleString('en-US')} → ${top.toLocaleString('en-US')} events (linear: ×${linear.toFixed(1)}; `
      + `the stored record grows ×${(to.text.length / from.text.length).toFixed(2)}${fewer}); `
      + '"of linear" below 1 grows slower than the events');
    for (const [key, text] of FIGURES) {
      const a = byColumn(base, key);
      const b = byColumn(top, key);
      if (!a || !b || !(a.median > 0)) continue;
      const factor = b.median / a.median;
      console.log(`  ${text.padEnd(first)} ×${factor.toFixed(2).padStart(6)}   ${(factor / linear).toFixed(2)} of linear`);
    }
  }

  if (SIZES.includes(2000)) goals(byColumn);
}

function goals(byColumn) {
  const at = (key, part) => byColumn(2000, key, part)?.median;
  const empty = (key) => byColumn(EMPTY, key)?.median;
  const lines = [
    ['keystroke "Korte titel" ≤ 1.5× the empty dossier', at('keyTitle') / empty('keyTitle'), 1.5, '×'],
    ['keystroke "Dossiernaam" ≤ 1.5× the empty dossier', at('keyCaseName') / empty('keyCaseName'), 1.5, '×'],
    ['open → first screen drawn ≤ 400 ms', at('openFirst'), 400, ' ms'],
    ['open → first screen drawn ≤ 190 ms (local storage, 10 snapshots)', at('openFirst'), 190, ' ms'],
    ['open → interactive ≤ 400 ms', at('openInteractive'), 400, ' ms'],
    ['open → every list drawn ≤ 500 ms', at('openLists'), 500, ' ms'],
    ['no task over 200 ms while opening', at('openLongest'), 200, ' ms'],
    ['total blocking time while opening ≤ 300 ms', at('openBlocking'), 300, ' ms'],
    ['add an event → paint ≤ 60 ms', at('add'), 60, ' ms'],
    ['leave an evidence field: longest task ≤ 50 ms', at('leaveLongest'), 50, ' ms'],
    ['import → every list drawn ≤ 500 ms', at('importLists'), 500, ' ms'],
    ['elements on the page ≤ 40,000', at('elements', 'own'), 40000, ''],
    ['renderer memory after GC ≤ 200 MB', at('rssMB', 'own'), 200, ' MB'],
  ];
  const tenThousand = SIZES.includes(10000) ? byColumn(10000, 'rssMB', 'own') : null;
  console.log('\nGoals at 2,000 events (medians):');
  for (const [text, value, limit, unit] of lines) {
    const shown = unit === '×' ? `${value.toFixed(2)}×` : `${num(value)}${unit}`;
    console.log(`  ${text.padEnd(50)} ${shown.padStart(10)}  ${value <= limit ? 'met' : 'NOT met'}`);
  }
  if (tenThousand) {
    const value = tenThousand.median;
    console.log(`  ${'at 10,000 events: renderer memory ≤ 500 MB'.padEnd(50)} ${`${num(value)} MB`.padStart(10)}  ${value <= 500 ? 'met' : 'NOT met'}`);
  }
}

// --- main -------------------------------------------------------------------------------------------

/** Both builds, when an earlier one is given: measured in the same rounds, taking turns. */
function builds() {
  const now = { name: 'this build', path: launcherPath() };
  return BEFORE ? [now, { name: `before (${BEFORE})`, path: BEFORE }] : [now];
}

/** The medians of both builds side by side, figure by figure and size by size. */
function compare(columns, results, [now, before]) {
  const median = (build, events, key, part) => spread(results.get(build.name).get(events).map((r) => r[part][key]))?.median;
  console.log('\n## before → this build, medians');
  console.log(''.padEnd(46) + columns.map((c) => label(c.events).padStart(22)).join(''));
  const rows = [...FIGURES.map(([key, text]) => [key, text, 'figures']), ...OWN.filter(([key]) => !PHASE_KEYS.has(key)).map(([key, text]) => [key, text, 'own'])];
  for (const [key, text, part] of rows) {
    console.log(text.padEnd(46) + columns.map((c) => {
      const a = median(before, c.events, key, part);
      const b = median(now, c.events, key, part);
      return (Number.isFinite(a) && Number.isFinite(b) ? `${num(a)} → ${num(b)}` : '—').padStart(22);
    }).join(''));
  }
}

async function main() {
  const exportDir = await mkdtemp(join(tmpdir(), 'zelvo-interaction-'));
  const browser = await launchBrowser();
  const runs = builds();
  let launcher = await startLauncher({ launcher: runs[0].path });
  try {
    const columns = [EMPTY, ...SIZES].map((events) => columnFor(events));
    // Each export file lies on disk: the file input takes no buffer over 50 MB from the test driver.
    for (const column of columns) {
      column.exportPath = join(exportDir, `dossier-${column.events}.json`);
      await writeFile(column.exportPath, exportText(buildRecord(column.record), new Date()));
    }
    console.log(`# Page interaction benchmark: headless Chromium on the real launcher${QUICK ? ' (quick run: too few rounds for figures to rely on)' : ''}`);
    if (PHASES) console.log('  --phases: layouts run slower under this trace; its task figures do not compare with a run without it');
    console.log(`  ${ROUNDS} rounds, ${KEYS} keystrokes per field and round; the dossier is stored in the browser's database`);
    for (const run of runs) console.log(`  ${run.name}: ${run.path}`);
    for (const c of columns) {
      const what = c.events === EMPTY ? 'empty dossier (baseline)'
        : `${c.events} events, 500 items, 200 tasks, 50 people, ${c.snapshots} snapshots`;
      console.log(`  ${label(c.events).padEnd(10)} ${what}; record ${(c.text || JSON.stringify(c.record)).length.toLocaleString('en-US')} characters, `
        + `lists ${c.counts.timeline} cards, ${c.counts.communication} rows`);
    }
    const results = new Map(runs.map((run) => [run.name, new Map(columns.map((c) => [c.events, []]))]));
    const started = performance.now();
    let serving = runs[0];
    for (let round = 1; round <= ROUNDS; round++) {
      const turn = round % 2 ? runs : [...runs].reverse();
      for (const run of turn) {
        if (serving !== run) {
          await launcher.stop();
          launcher = await startLauncher({ launcher: run.path });
          serving = run;
        }
        const order = round % 2 ? columns : [...columns].reverse();
        for (const column of order) results.get(run.name).get(column.events).push(await measuredColumn(browser, column, round));
      }
      console.log(`  round ${round} done after ${((performance.now() - started) / 1000).toFixed(0)} s`);
    }
    for (const run of runs) report(columns, results.get(run.name), runs.length > 1 ? run.name : '');
    if (runs.length > 1) compare(columns, results, runs);
  } finally {
    await browser.close().catch(() => {});
    await launcher.stop();
    await rm(exportDir, { recursive: true, force: true });
  }
}

main().catch((err) => {
  console.error(err.stack || err.message || err);
  process.exit(1);
});
