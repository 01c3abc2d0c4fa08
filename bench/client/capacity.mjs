// How large a dossier the page stores and opens: the generated dossier at 20,000 events with
// 100 snapshots and 2,000 evidence items (200 tasks, 50 people), beside the empty dossier.
//
//   ZELVO_LAUNCHER=build/native/zelvo-light node bench/client/capacity.mjs [--rounds 6]
//                          [--events 20000] [--snapshots 100] [--evidence 2000]
// Listens on 127.0.0.1:38421: run it where nothing else does (e.g. inside `unshare -n`).
//
// Once: the dossier's export file is imported into an empty page, as a user brings back a
// backup: the time until the import has been stored (the page writes it whole before it shows
// it), and what the browser's database then takes on disk. Then, in rounds alternating with the
// empty dossier, a fresh page opens on the stored dossier: navigation → the first screen drawn,
// where what it holds (its counters of events and documents, its snapshot list) is checked
// against the dossier, then → every list drawn, waited for at most 30 s a round. Figures:
// median of the rounds, range in brackets.
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { generateDossier } from '../lib/generate.mjs';
import { probe } from '../lib/page-probe.mjs';
import { numberOption, spread } from '../lib/cli.mjs';
import {
  startLauncher, launchPersistent, openApp, APP_URL,
} from '../../client/test/e2e/harness.mjs';
import { exportText } from '../../client/src/domain/backup.js';
import { buildRecord } from '../../client/src/domain/record.js';
import { hasFollowup } from '../../client/src/domain/timeline.js';
import { RECENT_ROWS } from '../../client/src/render/timeline.js';

const ROUNDS = Math.max(6, numberOption('rounds', 6));
const EVENTS = numberOption('events', 20000);
const SNAPSHOTS = numberOption('snapshots', 100);
const EVIDENCE = numberOption('evidence', 2000);
const LONG = 30 * 60 * 1000;
// How long a round waits for every list to be drawn; a round that waits longer counts as none.
const LISTS_PATIENCE_MS = 30000;

const num = (v) => (v >= 100 ? v.toFixed(0) : v.toFixed(1));
const cell = (values) => {
  const s = spread(values);
  return s ? `${num(s.median)} ms (${num(s.min)}–${num(s.max)})` : '—';
};
const mb = (bytes) => `${(bytes / 1048576).toFixed(1)} MB`;

/** What the browser's database takes on disk for the origin. */
const databaseBytes = (page) => page.evaluate(async () => {
  const { usage, usageDetails } = await navigator.storage.estimate();
  return usageDetails && Number.isFinite(usageDetails.indexedDB) ? usageDetails.indexedDB : usage;
});

async function importInto(dir, path) {
  const context = await launchPersistent(dir);
  try {
    const page = await openApp(context, { dialogs: [] });
    const t0 = performance.now();
    await page.setInputFiles('#importFile', path);
    await page.waitForFunction(() => document.getElementById('importFile').files.length === 0, null, { timeout: LONG, polling: 100 });
    const ms = performance.now() - t0;
    const shown = await page.locator('#undoText').textContent();
    if (shown !== 'Dossier geïmporteerd') throw new Error(`the import was not stored: ${shown} ${JSON.stringify(page.dialogs)}`);
    return { ms, bytes: await databaseBytes(page) };
  } finally {
    await context.close();
  }
}

async function openOnce(dir, counts) {
  const context = await launchPersistent(dir);
  try {
    await context.addInitScript(probe, counts);
    const page = await context.newPage();
    await page.goto(APP_URL, { timeout: LONG });
    const firstScreen = await page.evaluate(() => window.__benchProbe.firstScreen);
    // What the page holds, from its counters and the snapshot list, once the first screen is drawn.
    const shown = await page.evaluate(() => ({
      events: Number(document.getElementById('statEvents').textContent),
      snapshots: document.querySelectorAll('#snapshotList .snapshot').length,
      // The evidence list is drawn in slices after the other lists: the counter says what the page holds.
      evidence: Number(document.getElementById('statEvidence').textContent),
    }));
    const listsDrawn = await page.evaluate((ms) => Promise.race([
      window.__benchProbe.opening.then(({ listsDrawn: at }) => at),
      new Promise((resolve) => { setTimeout(() => resolve(NaN), ms); }),
    ]), LISTS_PATIENCE_MS);
    return { firstScreen, listsDrawn, shown };
  } finally {
    await context.close();
  }
}

async function main() {
  const record = generateDossier({ events: EVENTS, snapshots: SNAPSHOTS, evidence: EVIDENCE });
  const built = buildRecord(record);
  const counts = { timeline: built.events.length, communication: built.events.filter(hasFollowup).length, recent: RECENT_ROWS };
  const work = await mkdtemp(join(tmpdir(), 'zelvo-capacity-'));
  const launcher = await startLauncher();
  try {
    const path = join(work, 'dossier.json');
    const text = exportText(built, new Date());
    await writeFile(path, text);
    console.log(`# Capacity: ${EVENTS.toLocaleString('en-US')} events, ${EVIDENCE.toLocaleString('en-US')} evidence items, `
      + `${SNAPSHOTS} snapshots; export file ${(text.length / 1e6).toFixed(0)} M characters`);
    const big = join(work, 'profile-big');
    const empty = join(work, 'profile-empty');
    const stored = await importInto(big, path);
    console.log(`  import into an empty page → stored: ${num(stored.ms)} ms; the database takes ${mb(stored.bytes)}`);
    const columns = [
      { label: 'empty', dir: empty, counts: { timeline: 0, communication: 0, recent: RECENT_ROWS }, first: [], lists: [], shown: null },
      { label: `${EVENTS.toLocaleString('en-US')} ev`, dir: big, counts, first: [], lists: [], shown: null },
    ];
    for (let round = 1; round <= ROUNDS; round++) {
      for (const column of round % 2 ? columns : [...columns].reverse()) {
        const opened = await openOnce(column.dir, column.counts);
        column.first.push(opened.firstScreen);
        column.lists.push(opened.listsDrawn);
        column.shown = opened.shown;
      }
    }
    const [, bigColumn] = columns;
    const expected = { events: EVENTS, snapshots: SNAPSHOTS, evidence: EVIDENCE };
    const complete = Object.keys(expected).every((key) => bigColumn.shown[key] === expected[key]);
    console.log(`  opened (${ROUNDS} rounds, alternating with the empty dossier); shown: ${JSON.stringify(bigColumn.shown)}${complete ? '' : '  NOT COMPLETE'}`);
    console.log(`  ${''.padEnd(30)}${columns.map((c) => c.label.padStart(26)).join('')}`);
    console.log(`  ${'open → first screen drawn'.padEnd(30)}${columns.map((c) => cell(c.first).padStart(26)).join('')}`);
    console.log(`  ${'open → every list drawn'.padEnd(30)}${columns.map((c) => cell(c.lists).padStart(26)).join('')}`);
    const late = bigColumn.lists.filter((ms) => !Number.isFinite(ms)).length;
    if (late) console.log(`  every list drawn: not within ${LISTS_PATIENCE_MS / 1000} s in ${late} of ${ROUNDS} rounds`);
    console.log(`  stored and opened: ${complete ? 'met' : 'NOT met'}`);
  } finally {
    await launcher.stop();
    await rm(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error.stack || error.message || error);
  process.exit(1);
});
