// What one save costs: the empty dossier beside the generated one (2,000 events, 500 items,
// 200 tasks, 50 people, 25 snapshots unless told otherwise), rounds alternating between them.
//
//   ZELVO_LAUNCHER=build/native/zelvo-light node bench/client/save.mjs [--rounds 12] [--events 2000]
//                                                                     [--snapshots 25] [--node-only]
// Part 1 (node): what the writer of domain/recordlayout.js does to find what changed and build
// the entries a save writes, after a change to the case name, one added event, one edited
// event and one new snapshot: each round is one save after one change.
// Part 2 (browser): headless Chromium on the real launcher with the dossier stored. "keystroke
// handler" is the task of one keystroke in "Dossiernaam", whose handler starts the save's
// transaction; "until committed" runs on to the end of a read of the database queued behind
// it (transactions run in order, and the save is written with strict durability).
// Every figure: median of the rounds, range in brackets.
import { performance } from 'node:perf_hooks';
import { generateDossier } from '../lib/generate.mjs';
import { buildRecord, freshDefault } from '../../client/src/domain/record.js';
import { createRecordWriter } from '../../client/src/domain/recordlayout.js';
import { makeSnapshot } from '../../client/src/domain/backup.js';
import { replaceItem } from '../../client/src/domain/util.js';
import { numberOption, median } from '../lib/cli.mjs';

const ROUNDS = Math.max(6, numberOption('rounds', 12));
const EVENTS = numberOption('events', 2000);
const SNAPSHOTS = numberOption('snapshots', 25);
const NODE_ONLY = process.argv.includes('--node-only');

const ms = (v) => (v < 1 ? v.toFixed(3) : v.toFixed(2));
const figure = (values) => `${ms(median(values))} ms (${ms(Math.min(...values))}–${ms(Math.max(...values))})`;
const ratio = (a, b) => `${(median(a) / median(b)).toFixed(2)}×`;

const COLUMNS = [['empty', () => freshDefault()], [`${EVENTS.toLocaleString('en-US')} events`, () => buildRecord(generateDossier({ events: EVENTS, snapshots: SNAPSHOTS }))]];

function nodePart() {
  const CHANGES = {
    'case name': (state, round) => { state.caseName = `Dossier ${round}`; },
    'event added': (state, round) => state.events.push({ id: `ev_bench${round}`, date: '2026-01-02', title: `Nieuw ${round}`, tags: [] }),
    'event edited': (state, round) => { if (state.events.length) replaceItem(state.events, state.events.length >> 1, { title: `Gewijzigd ${round}` }); },
    'snapshot made': (state, round) => state.snapshots.push(makeSnapshot(state, `M${round}`, new Date(), () => `snap_bench${round}`)),
  };
  const columns = COLUMNS.map(([label, make]) => {
    const state = make();
    const writer = createRecordWriter();
    writer.changes(state); // the first save writes everything; the rounds measure the ones after
    return { label, state, writer, times: Object.fromEntries(Object.keys(CHANGES).map((name) => [name, []])) };
  });
  for (let round = 0; round <= ROUNDS; round++) {
    for (const column of round % 2 ? columns : [...columns].reverse()) {
      for (const [name, change] of Object.entries(CHANGES)) {
        change(column.state, round);
        const t0 = performance.now();
        const made = column.writer.changes(column.state, { collect: true });
        const elapsed = performance.now() - t0;
        column.writer.landed(made.revision);
        if (round > 0) column.times[name].push(elapsed); // round 0 warms up
      }
    }
  }
  console.log(`Finding what changed and building the entries to write, in node (${ROUNDS} rounds; ${SNAPSHOTS} snapshots)`);
  console.log(`  ${''.padEnd(16)}${columns.map((c) => c.label.padStart(28)).join('')}`);
  for (const name of Object.keys(CHANGES)) {
    console.log(`  ${name.padEnd(16)}${columns.map((c) => figure(c.times[name]).padStart(28)).join('')}   ${ratio(columns[1].times[name], columns[0].times[name])}`);
  }
}

async function browserPart() {
  const {
    startLauncher, launchBrowser, contextOptions, seedRecord, openApp,
  } = await import('../../client/test/e2e/harness.mjs');
  const launcher = await startLauncher();
  const browser = await launchBrowser();
  try {
    const pages = [];
    for (const [label, make] of COLUMNS) {
      const context = await browser.newContext(contextOptions());
      const record = make();
      if (record.events.length) await seedRecord(context, JSON.parse(JSON.stringify(record)));
      const page = await openApp(context);
      pages.push({ label, page, handler: [], landed: [] });
    }
    for (let round = 0; round <= ROUNDS; round++) {
      for (const column of round % 2 ? pages : [...pages].reverse()) {
        const { handler, landed } = await column.page.evaluate(async (n) => {
          const name = document.getElementById('caseName');
          name.value = `Dossier ${n}`;
          const db = await new Promise((resolve) => {
            const open = indexedDB.open('zelvo_light_record_v1');
            open.onsuccess = () => resolve(open.result);
          });
          const t0 = performance.now();
          name.dispatchEvent(new Event('input', { bubbles: true }));
          const t1 = performance.now();
          await new Promise((resolve) => {
            const tx = db.transaction('parts');
            tx.objectStore('parts').get('revision');
            tx.oncomplete = resolve;
          });
          const t2 = performance.now();
          db.close();
          return { handler: t1 - t0, landed: t2 - t0 };
        }, round);
        if (round === 0) continue;
        column.handler.push(handler);
        column.landed.push(landed);
      }
    }
    console.log(`\nA keystroke in "Dossiernaam" in Chromium on the real launcher (${ROUNDS} rounds)`);
    console.log(`  ${''.padEnd(22)}${pages.map((c) => c.label.padStart(28)).join('')}`);
    console.log(`  ${'keystroke handler'.padEnd(22)}${pages.map((c) => figure(c.handler).padStart(28)).join('')}   ${ratio(pages[1].handler, pages[0].handler)}`);
    console.log(`  ${'until committed'.padEnd(22)}${pages.map((c) => figure(c.landed).padStart(28)).join('')}   ${ratio(pages[1].landed, pages[0].landed)}`);
  } finally {
    await browser.close();
    await launcher.stop();
  }
}

nodePart();
if (!NODE_ONLY) await browserPart();
