// Full backup and restore of many evidence files in real Chromium on the real launcher,
// against `zip -0` and `unzip` of the same files on this machine, with the peak memory of
// the page's renderer while each runs.
//
//   node bench/client/fullbackup.mjs [--files N] [--mb N]      (default 500 files of 2 MB: 1 GB)
// Listens on 127.0.0.1:38421: run it where nothing else does (e.g. inside `unshare -n`).
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdtemp, rm, writeFile, stat, mkdir } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { startLauncher, launchPersistent, openApp, KEY } from '../../client/test/e2e/harness.mjs';
import { numberOption as option } from '../lib/cli.mjs';
import { sampleMemory } from '../lib/memory.mjs';

const FILES = option('files', 500);
const MB = option('mb', 2);
const MiB = 1024 * 1024;
const fmt = (n, digits = 1) => n.toFixed(digits);
const mbps = (bytes, ms) => (bytes / MiB) / (ms / 1000);

function timed(fn) {
  const t0 = performance.now();
  fn();
  return performance.now() - t0;
}

async function measured(step) {
  const memory = await sampleMemory();
  const t0 = performance.now();
  const value = await step();
  const ms = performance.now() - t0;
  const processes = await memory.stop();
  const renderer = processes.filter((p) => p.kind === 'renderer').sort((a, b) => (b.peak - b.base) - (a.peak - a.base))[0];
  return { ms, value, growth: renderer ? renderer.peak - renderer.base : 0 };
}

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
    await context.addInitScript(() => { window.showSaveFilePicker = undefined; });
    const page = await openApp(context);
    for (let at = 0; at < paths.length; at += 50) {
      await page.setInputFiles('#fileInput', paths.slice(at, at + 50));
      await page.waitForFunction(([key, n]) => JSON.parse(localStorage.getItem(key) || '{"evidence":[]}').evidence.length === n,
        [KEY, Math.min(paths.length, at + 50)], { timeout: 600000 });
    }

    const zipPath = join(dir, 'backup.zip');
    const backup = await measured(async () => {
      const [download] = await Promise.all([page.waitForEvent('download', { timeout: 600000 }), page.click('#fullBackupBtn')]);
      await download.saveAs(zipPath);
    });
    const zipBytes = (await stat(zipPath)).size;
    execFileSync('zip', ['-0', '-q', '-r', join(dir, 'warm.zip'), 'bestanden'], { cwd: dir });
    const zipMs = timed(() => execFileSync('zip', ['-0', '-q', '-r', join(dir, 'ref.zip'), 'bestanden'], { cwd: dir }));
    const unzipMs = timed(() => execFileSync('unzip', ['-q', '-o', zipPath, '-d', join(dir, 'uit')]));

    // Restore into a fresh page, as after a wipe on another computer.
    await context.close();
    const fresh = await profile('tweede');
    const target = await openApp(fresh);
    const restore = await measured(async () => {
      await target.setInputFiles('#importFile', zipPath);
      await target.waitForFunction(() => document.getElementById('importFile').files.length === 0, null, { timeout: 600000, polling: 50 });
    });
    const restored = JSON.parse(await target.evaluate((key) => localStorage.getItem(key), KEY)).evidence.length;
    const status = await target.textContent('#backupStatus');
    await fresh.close();

    console.log(`full backup and restore, ${FILES} files of ${MB} MB (${fmt(total / MiB, 0)} MB), persistent Chromium profiles`);
    const row = (label, ms, refMs, refLabel, growth) => {
      const ratio = mbps(total, ms) / mbps(total, refMs);
      console.log(`  ${label.padEnd(8)} ${fmt(ms, 0).padStart(7)} ms ${fmt(mbps(total, ms)).padStart(7)} MB/s   ${refLabel} ${fmt(refMs, 0)} ms ${fmt(mbps(total, refMs))} MB/s   ratio ${fmt(ratio, 2)}x (goal >= 0.30x: ${ratio >= 0.3 ? 'met' : 'NOT met'})`);
      const limit = MB * MiB + 64 * MiB;
      console.log(`           renderer grew by ${fmt(growth / MiB, 0)} MB at its peak (goal <= largest file + 64 MB = ${fmt(limit / MiB, 0)} MB: ${growth <= limit ? 'met' : 'NOT met'})`);
    };
    row('backup', backup.ms, zipMs, 'zip -0', backup.growth);
    row('restore', restore.ms, unzipMs, 'unzip', restore.growth);
    console.log(`  ZIP ${fmt(zipBytes / MiB, 0)} MB; ${restored} items restored; status: ${status}`);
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
