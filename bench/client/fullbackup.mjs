// Full backup and restore of many evidence files in real Chromium on the real launcher,
// against `zip -0` and `unzip` of the same files on this machine, with the peak memory of
// the page's renderer while each runs. Rounds interleave the page and the reference tools,
// so that a busy spell on the machine weighs on both; the figures are the rounds' medians.
// The backup is measured twice: as a download, and written through the save-file picker,
// which headless Chromium cannot show: an origin-private file stands in for the picked one,
// and the stand-in alone (the same files written one write each, nothing read) is timed beside it.
//
//   node bench/client/fullbackup.mjs [--files N] [--mb N] [--rounds N] [--gc-every MS]   (default 500 files of 2 MB: 1 GB, 3 rounds)
// --gc-every: while a backup or restore runs, the page's garbage is collected every MS ms (DevTools
// protocol), which tells memory the page still holds from garbage not yet collected.
// Listens on 127.0.0.1:38421: run it where nothing else does (e.g. inside `unshare -n`).
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdtemp, rm, writeFile, stat, mkdir, copyFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import {
  startLauncher, launchPersistent, openApp, readRecord, waitForRecord,
} from '../../client/test/e2e/harness.mjs';
import { numberOption as option, median } from '../lib/cli.mjs';
import { sampleMemory } from '../lib/memory.mjs';

const FILES = option('files', 500);
const MB = option('mb', 2);
const ROUNDS = option('rounds', 3);
const GC_EVERY = option('gc-every', 0);
const MiB = 1024 * 1024;
const LONG = 1800000;
const fmt = (n, digits = 1) => n.toFixed(digits);
const mbps = (bytes, ms) => (bytes / MiB) / (ms / 1000);

function timed(fn) {
  const t0 = performance.now();
  fn();
  return performance.now() - t0;
}

/** Collects the page's garbage every GC_EVERY ms until the returned function is called (nothing without --gc-every). */
async function collectingGarbage(page) {
  if (!GC_EVERY || !page) return async () => {};
  const cdp = await page.context().newCDPSession(page);
  const timer = setInterval(() => { cdp.send('HeapProfiler.collectGarbage').catch(() => {}); }, GC_EVERY);
  return async () => {
    clearInterval(timer);
    await cdp.detach().catch(() => {});
  };
}

async function measured(step, page = null) {
  const memory = await sampleMemory();
  const stopCollecting = await collectingGarbage(page);
  const t0 = performance.now();
  const value = await step();
  const ms = performance.now() - t0;
  await stopCollecting();
  const processes = await memory.stop();
  const renderer = processes.filter((p) => p.kind === 'renderer').sort((a, b) => (b.peak - b.base) - (a.peak - a.base))[0];
  return { ms, value, growth: renderer ? renderer.peak - renderer.base : 0 };
}

const DONE = 'Volledige back-up gemaakt';

async function main() {
  const dir = await mkdtemp(join(tmpdir(), 'zelvo-fullbackup-'));
  const files = join(dir, 'bestanden');
  await mkdir(files);
  const launcher = await startLauncher();
  // Persistent profiles, as the app window has: large blobs then live on disk, not in memory.
  const contexts = [];
  const profile = async (name) => {
    const context = await launchPersistent(join(dir, name));
    contexts.push(context);
    return context;
  };
  try {
    const paths = [];
    for (let i = 0; i < FILES; i++) {
      const path = join(files, `JRB verslag ${String(i).padStart(3, '0')}.pdf`);
      await writeFile(path, randomBytes(MB * MiB));
      paths.push(path);
    }
    const total = FILES * MB * MiB;
    const context = await profile('eerste');
    // The picker gives an origin-private file; `usePicker` switches it on for one backup.
    await context.addInitScript(() => {
      window.usePicker = false;
      window.showSaveFilePicker = undefined;
      Object.defineProperty(window, 'showSaveFilePicker', {
        get: () => (window.usePicker
          ? async () => (await navigator.storage.getDirectory()).getFileHandle('backup.zip', { create: true })
          : undefined),
      });
    });
    const page = await openApp(context);
    for (let at = 0; at < paths.length; at += 50) {
      await page.setInputFiles('#fileInput', paths.slice(at, at + 50));
      await waitForRecord(page, (r) => (r || { evidence: [] }).evidence.length === Math.min(paths.length, at + 50), LONG);
    }
    const status = () => page.textContent('#backupStatus');
    const waitDone = () => page.waitForFunction((done) => {
      const line = document.getElementById('backupStatus').textContent;
      return line.startsWith(done) || line.includes('mislukt');
    }, DONE, { timeout: LONG, polling: 50 });

    const zipPath = join(dir, 'backup.zip');
    const rounds = [];
    for (let round = 0; round < ROUNDS; round++) {
      const figures = {};
      await rm(join(dir, 'ref.zip'), { force: true });
      figures.zip = timed(() => execFileSync('zip', ['-0', '-q', '-r', join(dir, 'ref.zip'), 'bestanden'], { cwd: dir }));

      const byDownload = async () => {
        // Download: until the browser has the whole file in its downloads folder.
        await page.evaluate(() => { window.usePicker = false; });
        figures.download = await measured(async () => {
          const t0 = performance.now();
          const [event] = await Promise.all([page.waitForEvent('download', { timeout: LONG }), page.click('#fullBackupBtn')]);
          await waitDone();
          figures.pageMs = performance.now() - t0;
          return event.path();
        }, page);
        if (!(await status()).startsWith(DONE)) throw new Error(`backup: ${await status()}`);
        await copyFile(figures.download.value, zipPath);
      };
      const byPicker = async () => {
        // Save-file picker: until the file is closed, i.e. in place.
        await page.evaluate(() => { window.usePicker = true; });
        figures.picker = await measured(async () => {
          await page.evaluate(() => { document.getElementById('backupStatus').textContent = ''; });
          await page.click('#fullBackupBtn');
          await waitDone();
        }, page);
        if (!(await status()).startsWith(DONE)) throw new Error(`picker backup: ${await status()}`);
        figures.pickerBytes = await page.evaluate(async () => (await (await (await navigator.storage.getDirectory()).getFileHandle('backup.zip')).getFile()).size);
        await page.evaluate(async () => (await navigator.storage.getDirectory()).removeEntry('backup.zip'));
        // The stand-in alone: the same evidence files, each with a small header as its entry has,
        // written one write per file into an origin-private file, nothing read or digested.
        figures.standIn = await measured(() => page.evaluate(async () => {
          const db = await new Promise((resolve, reject) => {
            const request = indexedDB.open('zelvo_light_files_v1');
            request.onsuccess = () => resolve(request.result);
            request.onerror = () => reject(request.error);
          });
          const blobs = await new Promise((resolve, reject) => {
            const request = db.transaction('files').objectStore('files').getAll();
            request.onsuccess = () => resolve(request.result);
            request.onerror = () => reject(request.error);
          });
          db.close();
          const root = await navigator.storage.getDirectory();
          const writable = await (await root.getFileHandle('standin.zip', { create: true })).createWritable();
          const header = new Uint8Array(120);
          for (const blob of blobs) await writable.write(new Blob([header, blob]));
          await writable.close();
          await root.removeEntry('standin.zip');
        }));
      };
      // The two ways take turns going first: each leaves the renderer in a state the other then starts from.
      if (round % 2 === 0) {
        await byDownload();
        await byPicker();
      } else {
        await byPicker();
        await byDownload();
      }

      await rm(join(dir, 'uit'), { recursive: true, force: true });
      figures.unzip = timed(() => execFileSync('unzip', ['-q', '-o', zipPath, '-d', join(dir, 'uit')]));
      await rm(join(dir, 'uit'), { recursive: true, force: true });

      // Restore into a fresh profile, as after a wipe on another computer.
      const fresh = await profile(`terug-${round}`);
      const target = await openApp(fresh);
      figures.restore = await measured(async () => {
        await target.setInputFiles('#importFile', zipPath);
        await target.waitForFunction(() => document.getElementById('importFile').files.length === 0, null, { timeout: LONG, polling: 50 });
      }, target);
      figures.restored = (await readRecord(target)).evidence.length;
      figures.status = await target.textContent('#backupStatus');
      await fresh.close();
      await rm(join(dir, `terug-${round}`), { recursive: true, force: true });
      figures.zipBytes = (await stat(zipPath)).size;
      rounds.push(figures);
      console.log(`  round ${round + 1}: download ${fmt(figures.download.ms, 0)} ms (+${fmt(figures.download.growth / MiB, 0)} MB) (page done after ${fmt(figures.pageMs, 0)} ms), picker ${fmt(figures.picker.ms, 0)} ms (+${fmt(figures.picker.growth / MiB, 0)} MB), stand-in alone ${fmt(figures.standIn.ms, 0)} ms (+${fmt(figures.standIn.growth / MiB, 0)} MB), zip -0 ${fmt(figures.zip, 0)} ms; `
        + `restore ${fmt(figures.restore.ms, 0)} ms, unzip ${fmt(figures.unzip, 0)} ms`);
    }

    console.log(`full backup and restore, ${FILES} files of ${MB} MB (${fmt(total / MiB, 0)} MB), persistent Chromium profiles, median of ${ROUNDS} interleaved rounds${GC_EVERY ? `, garbage collected every ${GC_EVERY} ms` : ''}`);
    const limit = MB * MiB + 64 * MiB;
    const row = (label, key, refKey, refLabel) => {
      const ms = median(rounds.map((r) => r[key].ms));
      const refMs = median(rounds.map((r) => r[refKey]));
      const ratio = refMs / ms;
      const growth = rounds.map((r) => r[key].growth);
      console.log(`  ${label.padEnd(16)} ${fmt(ms, 0).padStart(7)} ms ${fmt(mbps(total, ms)).padStart(7)} MB/s   ${refLabel} ${fmt(refMs, 0)} ms ${fmt(mbps(total, refMs))} MB/s   ratio ${fmt(ratio, 2)}x (goal >= 0.30x: ${ratio >= 0.3 ? 'met' : 'NOT met'})`);
      console.log(`  ${''.padEnd(16)} renderer grew by ${fmt(median(growth) / MiB, 0)} MB at its peak (max ${fmt(Math.max(...growth) / MiB, 0)}; goal <= largest file + 64 MB = ${fmt(limit / MiB, 0)} MB: ${Math.max(...growth) <= limit ? 'met' : 'NOT met'})`);
    };
    row('backup download', 'download', 'zip', 'zip -0');
    row('backup picker', 'picker', 'zip', 'zip -0');
    row('picker stand-in', 'standIn', 'zip', 'zip -0');
    const fraction = rounds.map((r) => r.standIn.ms / r.picker.ms);
    console.log(`  ${''.padEnd(16)} picker backup as a fraction of the stand-in alone: ${fmt(median(fraction), 2)}x (range ${fmt(Math.min(...fraction), 2)}–${fmt(Math.max(...fraction), 2)})`);
    row('restore', 'restore', 'unzip', 'unzip');
    const last = rounds[rounds.length - 1];
    console.log(`  ZIP ${fmt(last.zipBytes / MiB, 0)} MB (picker ${fmt(last.pickerBytes / MiB, 0)} MB); ${last.restored} items restored; status: ${last.status}`);
  } finally {
    for (const context of contexts) await context.close().catch(() => {});
    await launcher.stop();
    await rm(dir, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
