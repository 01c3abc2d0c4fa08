// Export and import of the generated 2,000-event dossier, in node and in real Chromium on the
// real launcher, and the growth of the stored record with each snapshot.
//
//   node bench/client/backup.mjs [--runs N] [--events N]
// Listens on 127.0.0.1:38421: run it where nothing else does (e.g. inside `unshare -n`).
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { generateDossier } from '../lib/generate.mjs';
import {
  startLauncher, launchBrowser, contextOptions, openApp, storeRecord,
} from '../../client/test/e2e/harness.mjs';
import { exportText, recordFromImportText, makeSnapshot } from '../../client/src/domain/backup.js';
import { buildRecord } from '../../client/src/domain/record.js';
import { numberOption as option, median } from '../lib/cli.mjs';

const RUNS = option('runs', 5);
const EVENTS = option('events', 2000);
const SNAPSHOTS = 10;

const ms = (t) => `${t.toFixed(1)} ms`;
const mb = (bytes) => `${(bytes / 1048576).toFixed(2)} MB`;

function timed(fn) {
  const times = [];
  let result;
  for (let i = 0; i < RUNS; i++) {
    const t0 = performance.now();
    result = fn();
    times.push(performance.now() - t0);
  }
  return { median: median(times), result };
}

function benchInNode(generated) {
  const record = buildRecord(generated);
  const exported = timed(() => exportText(record, new Date()));
  const imported = timed(() => recordFromImportText(exported.result));
  console.log(`in node, ${record.events.length} events, ${record.evidence.length} items, ${record.snapshots.length} snapshots, median of ${RUNS}:`);
  console.log(`  exportText            ${ms(exported.median).padStart(10)}  ${mb(exported.result.length)}`);
  console.log(`  recordFromImportText  ${ms(imported.median).padStart(10)}`);
}

/** Stored size after 0…10 snapshots taken of the same dossier, computed without a browser. */
function growthInNode(generated) {
  const record = buildRecord({ ...generated, snapshots: [] });
  const sizes = [JSON.stringify(record).length];
  for (let k = 1; k <= SNAPSHOTS; k++) {
    record.snapshots.push(makeSnapshot(record, `Momentopname ${k}`));
    sizes.push(JSON.stringify(record).length);
  }
  console.log(`stored record after 0…${SNAPSHOTS} snapshots of the unchanged dossier (node):`);
  sizes.forEach((size, k) => console.log(`  ${String(k).padStart(2)}  ${mb(size).padStart(16)}`));
  console.log(`  growth per snapshot: ${mb(sizes[1] - sizes[0])}`);
}

async function timeInPage(page, action, done) {
  const t0 = performance.now();
  await Promise.all([done(), action()]);
  return performance.now() - t0;
}

async function benchInPage(page, generated, dir) {
  await storeRecord(page, generated);
  const exportTimes = [];
  let text = '';
  for (let i = 0; i < RUNS; i++) {
    let file;
    exportTimes.push(await timeInPage(page, () => page.click('#exportBtn'),
      async () => { file = await page.waitForEvent('download'); }));
    text = await readFile(await file.path(), 'utf8');
  }
  const path = join(dir, 'export.json');
  await writeFile(path, text);
  const importTimes = [];
  for (let i = 0; i < RUNS; i++) {
    importTimes.push(await timeInPage(page, () => page.setInputFiles('#importFile', path),
      () => page.waitForFunction(() => document.getElementById('importFile').files.length === 0, null, { polling: 5 })));
  }
  console.log(`in Chromium on the launcher (${mb(text.length)} export file), median of ${RUNS}:`);
  console.log(`  export click → download       ${ms(median(exportTimes)).padStart(10)}`);
  console.log(`  import choice → saved, drawn  ${ms(median(importTimes)).padStart(10)}`);
}

/** Clicks the snapshot button; gives the time until the list shows it, or the refusal message. */
async function snapshotClick(page, k) {
  let onDialog;
  const refused = new Promise((resolve) => {
    onDialog = async (dialog) => { const message = dialog.message(); await dialog.accept(); resolve(message); };
    page.once('dialog', onDialog);
  });
  const listed = page.waitForFunction((n) => document.querySelectorAll('#snapshotList .snapshot').length === n, k, { polling: 10 })
    .then(() => null);
  const t0 = performance.now();
  await page.click('#snapshotBtn');
  const refusal = await Promise.race([listed, refused]);
  const time = performance.now() - t0;
  page.off('dialog', onDialog);
  return { time, refusal };
}

async function growthInPage(page, generated) {
  await storeRecord(page, { ...generated, snapshots: [] });
  // What the database takes on disk, as the browser counts it against the quota.
  const storedLength = () => page.evaluate(async () => {
    const { usage, usageDetails } = await navigator.storage.estimate();
    return usageDetails && Number.isFinite(usageDetails.indexedDB) ? usageDetails.indexedDB : usage;
  });
  console.log(`the browser's database in Chromium after 0…${SNAPSHOTS} snapshot clicks (time per click):`);
  console.log(`   0  ${mb(await storedLength()).padStart(16)}`);
  for (let k = 1; k <= SNAPSHOTS; k++) {
    const { time, refusal } = await snapshotClick(page, k);
    // A snapshot that storage cannot hold is taken back with a message; the rest would be too.
    const note = refusal ? `  refused and taken back: "${refusal.split(':')[0]}"` : '';
    console.log(`  ${String(k).padStart(2)}  ${mb(await storedLength()).padStart(16)}  ${ms(time).padStart(10)}${note}`);
    if (refusal) break;
  }
}

async function main() {
  const generated = generateDossier({ events: EVENTS });
  benchInNode(generated);
  growthInNode(generated);

  const dir = await mkdtemp(join(tmpdir(), 'zelvo-bench-backup-'));
  const launcher = await startLauncher();
  const browser = await launchBrowser();
  try {
    const context = await browser.newContext(contextOptions());
    const page = await openApp(context);
    await benchInPage(page, generated, dir);
    await growthInPage(page, generated);
  } finally {
    await browser.close().catch(() => {});
    await launcher.stop();
    await rm(dir, { recursive: true, force: true });
  }
}

await main();
