// Folder exports of a large dossier in real Chromium on the real launcher: the generated
// 2,000-event dossier with 500 evidence files of 100 KB registered through the file input,
// exported into the origin-private file system. Also the formats alone, in node.
//
//   node bench/client/exports.mjs [--runs N] [--files N] [--kb N]
// Listens on 127.0.0.1:38421: run it where nothing else does (e.g. inside `unshare -n`).
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { generateDossier } from '../lib/generate.mjs';
import {
  startLauncher, launchBrowser, contextOptions, openApp, storeRecord, readRecord, waitForRecord,
} from '../../client/test/e2e/harness.mjs';
import {
  timelineCSV, nameMapCSV, actionListCSV, actorListCSV, checklistCSV, dossierSummaryText,
} from '../../client/src/domain/formats.js';
import { handoffReportHTML } from '../../client/src/render/report.js';
import { buildRecord } from '../../client/src/domain/record.js';
import { numberOption as option, median } from '../lib/cli.mjs';

const RUNS = option('runs', 3);
const FILES = option('files', 500);
const KB = option('kb', 100);

const ms = (t) => `${t.toFixed(1)} ms`;

function timeFormatsInNode(dossier) {
  const record = buildRecord(dossier);
  const now = new Date();
  const formats = { timelineCSV, nameMapCSV, actionListCSV, actorListCSV, checklistCSV };
  console.log(`formats in node (${record.events.length} events, ${record.evidence.length} items), median of 5:`);
  const run = (name, fn) => {
    const times = [];
    let size = 0;
    for (let i = 0; i < 5; i++) {
      const t0 = performance.now();
      size = fn().length;
      times.push(performance.now() - t0);
    }
    console.log(`  ${name.padEnd(20)} ${ms(median(times)).padStart(10)}  ${(size / 1024).toFixed(0)} KB`);
  };
  for (const [name, fn] of Object.entries(formats)) run(name, () => fn(record));
  run('handoffReportHTML', () => handoffReportHTML(record, now));
  run('dossierSummaryText', () => dossierSummaryText(record, now));
}

/** Files named like the generated items, so the intake names them the same way. */
async function writeEvidenceFiles(dir, items) {
  const paths = [];
  for (let i = 0; i < items.length; i++) {
    const bytes = Buffer.alloc(KB * 1024, i % 251);
    bytes.write(`bestand ${i}`, 0);
    const path = join(dir, `${String(i).padStart(3, '0')}_${items[i].name}`);
    await writeFile(path, bytes);
    paths.push(path);
  }
  return paths;
}

/** The generated dossier with its items replaced by the registered ones, links kept by position. */
async function prepareDossier(page, generated, paths) {
  const withoutItems = { ...generated, evidence: [], snapshots: [] };
  await storeRecord(page, withoutItems);
  const t0 = performance.now();
  await page.setInputFiles('#fileInput', paths);
  await waitForRecord(page, (r) => r.evidence.length === paths.length, 600000);
  const intake = performance.now() - t0;
  const record = await readRecord(page);
  const idOf = new Map(generated.evidence.map((item, i) => [item.id, record.evidence[i]?.id || '']));
  for (const event of record.events) event.evidenceId = idOf.get(event.evidenceId) || '';
  record.snapshots = generated.snapshots;
  await storeRecord(page, record);
  return { record, intake };
}

/**
 * Click to the export's closing line in `folderStatus` (a failure also stays there, after its
 * dialog). The line is emptied first, so the run waits for this export's own.
 */
async function timeExport(page, buttonId) {
  const failures = [];
  const onDialog = async (dialog) => {
    failures.push(dialog.message());
    await dialog.accept();
  };
  page.on('dialog', onDialog);
  try {
    await page.evaluate(() => { document.getElementById('folderStatus').textContent = ''; });
    const t0 = performance.now();
    await page.click(`#${buttonId}`);
    await page.waitForFunction(() => document.getElementById('folderStatus').textContent !== '',
      null, { timeout: 600000, polling: 'raf' });
    const time = performance.now() - t0;
    const message = await page.locator('#folderStatus').innerText();
    if (failures.length) throw new Error(`the export failed: ${message}`);
    return { time, message };
  } finally {
    page.off('dialog', onDialog);
  }
}

async function main() {
  const generated = generateDossier({ events: 2000, evidence: FILES });
  timeFormatsInNode(generated);

  const dir = await mkdtemp(join(tmpdir(), 'zelvo-bench-exports-'));
  const launcher = await startLauncher();
  const browser = await launchBrowser();
  try {
    const paths = await writeEvidenceFiles(dir, generated.evidence);
    const context = await browser.newContext(contextOptions());
    await context.addInitScript(() => { window.showDirectoryPicker = async () => navigator.storage.getDirectory(); });
    const page = await openApp(context);
    const { record, intake } = await prepareDossier(page, generated, paths);
    const totalMB = (FILES * KB) / 1024;
    console.log(`\ndossier: ${record.events.length} events, ${record.evidence.length} items `
      + `(${FILES} × ${KB} KB = ${totalMB.toFixed(1)} MB registered in ${ms(intake)}), ${record.snapshots.length} snapshots`);

    const baseline = await page.evaluate(async ([files, kb]) => {
      // The browser's own cost: plain writes of blobs of the same size, nothing of the app.
      const root = await navigator.storage.getDirectory();
      const dir = await root.getDirectoryHandle('baseline', { create: true });
      const blob = new Blob([new Uint8Array(kb * 1024)]);
      const t0 = performance.now();
      for (let i = 0; i < files; i++) {
        const writable = await (await dir.getFileHandle(`f${i}.bin`, { create: true })).createWritable();
        await writable.write(blob);
        await writable.close();
      }
      const time = performance.now() - t0;
      await root.removeEntry('baseline', { recursive: true });
      return time;
    }, [FILES, KB]);
    console.log(`baseline: ${FILES} plain writes of ${KB} KB into the origin-private file system: ${ms(baseline)}`);

    for (const [label, button] of [['analysis folder', 'analysisFolderBtn'], ['renamed folder', 'renameFolderBtn']]) {
      const times = [];
      let message = '';
      for (let run = 0; run < RUNS; run++) {
        const result = await timeExport(page, button);
        times.push(result.time);
        message = result.message;
      }
      console.log(`${label} export, ${RUNS} runs (first into an empty folder, then overwriting):`);
      console.log(`  runs:   ${times.map(ms).join(', ')}`);
      console.log(`  median: ${ms(median(times))}  (${(totalMB / (median(times) / 1000)).toFixed(1)} MB/s of evidence, `
        + `${(median(times) / baseline).toFixed(2)}× the time of the plain writes)`);
      console.log(`  status: ${message.split('\n')[0]}`);
    }
  } finally {
    await browser.close().catch(() => {});
    await launcher.stop();
    await rm(dir, { recursive: true, force: true });
  }
}

await main();
