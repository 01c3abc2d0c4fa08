// The handover report, the list of pieces and the bundle for the lawyer at 2,000 events and 500
// pieces (every event on one to three pieces), beside the empty dossier, in interleaved rounds:
// the formats in node, then in real Chromium on the real launcher the report's download, the
// bundle written into the origin-private file system, and the report printed to PDF.
//
//   node bench/client/pieces.mjs [--rounds N] [--events N] [--pieces N] [--kb N]
// Listens on 127.0.0.1:38421: run it where nothing else does (e.g. inside `unshare -n`).
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { generateDossier, seededRandom } from '../lib/generate.mjs';
import {
  startLauncher, launchBrowser, contextOptions, openApp, storeRecord, readRecord, FRESH,
} from '../../client/test/e2e/harness.mjs';
import { piecesCSV, chronologyCSV } from '../../client/src/domain/formats.js';
import { handoffReportHTML } from '../../client/src/render/report.js';
import { bundleListHTML } from '../../client/src/render/pieces.js';
import { buildRecord } from '../../client/src/domain/record.js';
import { setEvidenceLinks } from '../../client/src/domain/links.js';
import { numberOption as option, spread } from '../lib/cli.mjs';

const ROUNDS = option('rounds', 6);
const EVENTS = option('events', 2000);
const PIECES = option('pieces', 500);
const KB = option('kb', 20);

const ms = (s) => (s ? `${s.median.toFixed(1)} ms (${s.min.toFixed(1)}–${s.max.toFixed(1)})` : '—');

/** The generated dossier, each event resting on one to three pieces. */
function linkedDossier() {
  const dossier = generateDossier({ events: EVENTS, evidence: PIECES, snapshots: 0 });
  const random = seededRandom(7);
  const ids = dossier.evidence.map((item) => item.id);
  for (const event of dossier.events) {
    const count = 1 + Math.floor(random() * 3);
    setEvidenceLinks(event, Array.from({ length: count }, () => ids[Math.floor(random() * ids.length)]));
  }
  return buildRecord(dossier);
}

function timeInNode(label, dossiers, fn) {
  const times = dossiers.map(() => []);
  const sizes = dossiers.map(() => 0);
  for (let round = 0; round < ROUNDS; round++) {
    dossiers.forEach((dossier, k) => {
      const t0 = performance.now();
      sizes[k] = fn(dossier).length;
      times[k].push(performance.now() - t0);
    });
  }
  console.log(`  ${label.padEnd(22)} empty ${ms(spread(times[0])).padEnd(24)} large ${ms(spread(times[1])).padEnd(26)} ${(sizes[1] / 1024).toFixed(0)} KB`);
}

async function writeEvidenceFiles(dir, items) {
  const paths = [];
  for (let i = 0; i < items.length; i++) {
    const bytes = Buffer.alloc(KB * 1024, i % 251);
    bytes.write(`stuk ${i}`, 0);
    const path = join(dir, `${String(i).padStart(3, '0')}_${items[i].name}`);
    await writeFile(path, bytes);
    paths.push(path);
  }
  return paths;
}

/** Registers the files through the input, then puts the generated links on the registered items (by position). */
async function prepareLarge(page, dossier, paths) {
  await storeRecord(page, { ...dossier, evidence: [] });
  await page.setInputFiles('#fileInput', paths);
  await page.waitForFunction((n) => JSON.parse(localStorage.getItem('zelvo_light_app_v1')).evidence.length === n,
    paths.length, { timeout: 600000, polling: 500 });
  const record = await readRecord(page);
  const idOf = new Map(dossier.evidence.map((item, i) => [item.id, record.evidence[i].id]));
  for (const event of record.events) setEvidenceLinks(event, event.evidenceIds.map((id) => idOf.get(id)));
  await storeRecord(page, record);
}

/** Click to the report's download. */
async function timeReport(page) {
  const t0 = performance.now();
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#handoffReportBtn')]);
  const time = performance.now() - t0;
  return { time, path: await download.path() };
}

/** Click to the bundle's closing line; each round writes into a folder emptied first. */
async function timeBundle(page) {
  await page.evaluate(async () => {
    const root = await navigator.storage.getDirectory();
    for await (const name of root.keys()) await root.removeEntry(name, { recursive: true });
    document.getElementById('folderStatus').textContent = '';
  });
  const t0 = performance.now();
  await page.click('#bundleFolderBtn');
  await page.waitForFunction(() => document.getElementById('folderStatus').textContent.startsWith('Stukkenbundel gemaakt'),
    null, { timeout: 600000, polling: 'raf' });
  return performance.now() - t0;
}

async function timePdf(viewer, html) {
  await viewer.setContent(html);
  const t0 = performance.now();
  const pdf = await viewer.pdf({ preferCSSPageSize: true });
  const time = performance.now() - t0;
  const pages = (pdf.toString('latin1').match(/\/Type\s*\/Page[^s]/g) || []).length;
  return { time, pages, bytes: pdf.length };
}

async function main() {
  const large = linkedDossier();
  const empty = buildRecord(null);
  const now = new Date();
  console.log(`formats in node (${large.events.length} events, ${large.evidence.length} pieces, `
    + `${large.events.reduce((n, e) => n + e.evidenceIds.length, 0)} links), median of ${ROUNDS} interleaved rounds (range):`);
  timeInNode('handoffReportHTML', [empty, large], (d) => handoffReportHTML(d, now));
  timeInNode('piecesCSV', [empty, large], (d) => piecesCSV(d));
  timeInNode('chronologyCSV', [empty, large], (d) => chronologyCSV(d));
  const files = (d) => new Map(d.evidence.map((item) => [String(item.id), `Stuk ${item.pieceNumber} - x`]));
  timeInNode('bundleListHTML', [empty, large], (d) => bundleListHTML(d, now, files(d)));

  const dir = await mkdtemp(join(tmpdir(), 'zelvo-bench-pieces-'));
  const launcher = await startLauncher();
  const browser = await launchBrowser();
  try {
    const paths = await writeEvidenceFiles(dir, large.evidence);
    const pages = [];
    for (const record of [FRESH, null]) {
      const context = await browser.newContext(contextOptions());
      await context.addInitScript(() => { window.showDirectoryPicker = async () => navigator.storage.getDirectory(); });
      const page = await openApp(context);
      if (record) await storeRecord(page, record);
      else await prepareLarge(page, large, paths);
      pages.push(page);
    }
    const viewer = await (await browser.newContext(contextOptions())).newPage();
    const results = pages.map(() => ({ report: [], bundle: [], pdf: [], pages: 0, bytes: 0, reportBytes: 0 }));
    for (let round = 0; round < ROUNDS; round++) {
      for (const [k, page] of pages.entries()) {
        const report = await timeReport(page);
        results[k].report.push(report.time);
        results[k].bundle.push(await timeBundle(page));
        const html = await readFile(report.path, 'utf8');
        results[k].reportBytes = html.length;
        const pdf = await timePdf(viewer, html);
        results[k].pdf.push(pdf.time);
        Object.assign(results[k], { pages: pdf.pages, bytes: pdf.bytes });
      }
    }
    console.log(`\nin Chromium, ${PIECES} files of ${KB} KB registered, median of ${ROUNDS} interleaved rounds (range):`);
    const [e, l] = results;
    console.log(`  report: click → download   empty ${ms(spread(e.report))}, large ${ms(spread(l.report))} (${(l.reportBytes / 1024).toFixed(0)} KB)`);
    console.log(`  bundle: click → done       empty ${ms(spread(e.bundle))}, large ${ms(spread(l.bundle))}`);
    console.log(`  report printed to PDF      empty ${ms(spread(e.pdf))} (${e.pages} page(s)), large ${ms(spread(l.pdf))} (${l.pages} pages, ${(l.bytes / 1048576).toFixed(1)} MB)`);
  } finally {
    await browser.close().catch(() => {});
    await launcher.stop();
    await rm(dir, { recursive: true, force: true });
  }
}

await main();
