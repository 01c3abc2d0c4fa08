// Evidence intake through the real file input in real Chromium on the real launcher:
// digest plus file store for 100 files of 1 MB and for one large file (1 GB unless told),
// compared in the same round with `sha256sum` over the same files; and how far the renderer
// (and every browser process together) grows above the open page while the large file is
// taken in. Medians of the rounds with the range; with --before, an earlier launcher binary
// (its page built in) takes turns with this one in every round.
//
//   node bench/client/intake.mjs [--files N] [--mb N] [--big-mb N] [--rounds N] [--before BINARY]
// Listens on 127.0.0.1:38421: run it where nothing else does (e.g. inside `unshare -n`).
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import {
  startLauncher, launchBrowser, contextOptions, openApp, readRecord, waitForRecord, launcherPath,
} from '../../client/test/e2e/harness.mjs';
import { numberOption, option, spread } from '../lib/cli.mjs';

const FILES = numberOption('files', 100);
const MB = numberOption('mb', 1);
const BIG_MB = numberOption('big-mb', 1024);
const ROUNDS = numberOption('rounds', 6);
const BEFORE = option('before', null);
const MiB = 1024 * 1024;

const mbps = (bytes, ms) => (bytes / MiB) / (ms / 1000);
const fmt = (n, digits = 1) => n.toFixed(digits);

async function writeRandomFile(path, bytes) {
  // Random content in 16 MB pieces, so nothing compresses or deduplicates along the way.
  const piece = 16 * MiB;
  const chunks = [];
  for (let done = 0; done < bytes; done += piece) chunks.push(randomBytes(Math.min(piece, bytes - done)));
  await writeFile(path, Buffer.concat(chunks));
}

function timeSha256sum(paths) {
  execFileSync('sha256sum', paths, { stdio: 'ignore' }); // warm the page cache for both sides
  const t0 = performance.now();
  const out = execFileSync('sha256sum', paths, { encoding: 'utf8', maxBuffer: 64 * MiB });
  return { ms: performance.now() - t0, hashes: out.trim().split('\n').map((l) => l.split(/\s+/)[0]) };
}

// --- memory of this run's browser processes, from /proc ------------------------

async function processTable() {
  const table = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const status = await readFile(`/proc/${entry}/status`, 'utf8');
      const cmdline = (await readFile(`/proc/${entry}/cmdline`, 'utf8')).split('\0').join(' ');
      const ppid = Number(/PPid:\s+(\d+)/.exec(status)[1]);
      const rss = Number((/VmRSS:\s+(\d+)/.exec(status) || [0, 0])[1]) * 1024;
      table.set(Number(entry), { ppid, rss, cmdline });
    } catch {
      // gone meanwhile
    }
  }
  return table;
}

/** Chromium processes started by this node process, by kind (browser, renderer, gpu, utility…). */
async function browserProcesses() {
  const table = await processTable();
  const mine = new Set([process.pid]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const [pid, p] of table) if (!mine.has(pid) && mine.has(p.ppid)) { mine.add(pid); grew = true; }
  }
  const result = [];
  for (const pid of mine) {
    const p = table.get(pid);
    if (!p || !/chrom/.test(p.cmdline)) continue;
    const kind = (/--type=([a-z-]+)/.exec(p.cmdline) || [null, 'browser'])[1];
    result.push({ pid, kind, rss: p.rss });
  }
  return result;
}

/** Samples the RSS of every browser process until stopped; gives baseline and peak per process. */
async function sampleMemory(intervalMs = 25) {
  // The process tree is walked once, before the measured span; afterwards only these
  // processes are read, so that sampling stays fast on a machine with many processes.
  const processes = await browserProcesses();
  const peak = new Map();
  const kinds = new Map();
  const baseline = new Map();
  let running = true;
  const loop = (async () => {
    for (const p of processes) {
      baseline.set(p.pid, p.rss);
      kinds.set(p.pid, p.kind);
    }
    while (running) {
      for (const { pid } of processes) {
        try {
          const status = await readFile(`/proc/${pid}/status`, 'utf8');
          const rss = Number((/VmRSS:\s+(\d+)/.exec(status) || [0, 0])[1]) * 1024;
          peak.set(pid, Math.max(peak.get(pid) || 0, rss));
        } catch {
          // ended
        }
      }
      await new Promise((r) => setTimeout(r, intervalMs));
    }
  })();
  return {
    async stop() {
      running = false;
      await loop;
      return [...peak].map(([pid, top]) => ({ pid, kind: kinds.get(pid), base: baseline.get(pid) || 0, peak: top }))
        .sort((a, b) => (b.peak - b.base) - (a.peak - a.base));
    },
  };
}

// --- the intake in the page ----------------------------------------------------

async function intake(browser, paths, { measureMemory = false } = {}) {
  const context = await browser.newContext(contextOptions());
  // In-page span: from the input's change event to the last save of the evidence list.
  await context.addInitScript(() => {
    document.addEventListener('change', (e) => { if (e.target.id === 'fileInput') window.intakeStart = performance.now(); }, true);
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function timedPut(value, key, ...rest) {
      if (this.name === 'parts' && key === 'order:evidence') window.intakeSaved = performance.now();
      return put.call(this, value, key, ...rest);
    };
  });
  const page = await openApp(context);
  const memory = measureMemory ? await sampleMemory() : null;
  await new Promise((r) => setTimeout(r, 200)); // a baseline of the open page first
  const t0 = performance.now();
  await page.setInputFiles('#fileInput', paths);
  await waitForRecord(page, (r) => ((r || { evidence: [] }).evidence || []).length === paths.length, 600000);
  const ms = performance.now() - t0;
  const mem = memory ? await memory.stop() : null;
  const inPageMs = await page.evaluate(() => window.intakeSaved - window.intakeStart);
  const { evidence } = await readRecord(page);
  await context.close();
  return { ms, inPageMs, evidence, mem };
}

function check(evidence, hashes) {
  const stored = evidence.filter((i) => i.stored !== false).length;
  const empty = evidence.filter((i) => !i.hash).length;
  const wrong = evidence.filter((i, k) => i.hash && i.hash !== hashes[k]).length;
  if (wrong) throw new Error(`digest mismatch: ${wrong} of ${hashes.length} disagree with sha256sum`);
  const digests = empty ? `${empty} digest(s) empty: the file could not be read whole` : 'digests agree with sha256sum';
  return `${stored}/${evidence.length} stored, ${digests}`;
}

/** One round of one build: the small files and the large one, each against sha256sum just before it. */
async function round(browser, build, small, big) {
  const launcher = await startLauncher({ launcher: build.path });
  try {
    const result = {};
    for (const [kind, paths, bytes] of [['small', small, FILES * MB * MiB], ['big', [big], BIG_MB * MiB]]) {
      const reference = timeSha256sum(paths);
      const page = await intake(browser, paths, { measureMemory: kind === 'big' });
      check(page.evidence, reference.hashes);
      const complete = page.evidence.every((item) => item.hash);
      result[kind] = { ratio: complete ? mbps(bytes, page.ms) / mbps(bytes, reference.ms) : NaN, mbps: mbps(bytes, page.ms), sha: mbps(bytes, reference.ms) };
      if (page.mem) {
        const growth = (p) => Math.max(0, p.peak - p.base) / MiB;
        result.renderer = page.mem.filter((p) => p.kind === 'renderer').reduce((most, p) => Math.max(most, growth(p)), 0);
        result.all = page.mem.reduce((sum, p) => sum + growth(p), 0);
      }
    }
    return result;
  } finally {
    await launcher.stop();
  }
}

const figure = (values, digits, unit = '') => {
  const s = spread(values);
  return s ? `${fmt(s.median, digits)}${unit} (${fmt(s.min, digits)}–${fmt(s.max, digits)})` : 'n/a';
};

async function main() {
  const dir = await mkdtemp(join(tmpdir(), 'zelvo-intake-'));
  const browser = await launchBrowser();
  const builds = [{ name: 'this build', path: launcherPath() }, ...(BEFORE ? [{ name: `before (${BEFORE})`, path: BEFORE }] : [])];
  try {
    const small = [];
    for (let i = 0; i < FILES; i++) {
      const path = join(dir, `JRB verslag ${String(i).padStart(3, '0')}.pdf`);
      await writeRandomFile(path, MB * MiB);
      small.push(path);
    }
    const big = join(dir, 'OCJ opname zitting 2024-03-14.mp4');
    await writeRandomFile(big, BIG_MB * MiB);

    console.log(`evidence intake (digest + file store) through the file input, Chromium ${browser.version()}, ${ROUNDS} rounds`);
    const results = new Map(builds.map((build) => [build, []]));
    for (let r = 0; r < ROUNDS; r++) {
      // The builds take turns, the first of each round alternating.
      const order = r % 2 ? [...builds].reverse() : builds;
      for (const build of order) {
        const result = await round(browser, build, small, big);
        results.get(build).push(result);
        console.log(`  round ${r + 1}, ${build.name}: ${FILES} × ${MB} MB ${fmt(result.small.ratio, 2)}x, ${BIG_MB} MB ${fmt(result.big.ratio, 2)}x, renderer +${fmt(result.renderer, 0)} MB, all +${fmt(result.all, 0)} MB`);
      }
    }
    for (const build of builds) {
      const rows = results.get(build);
      console.log(`\n  ${build.name}: medians of ${rows.length} rounds (range)`);
      console.log(`    ${FILES} files of ${MB} MB: ${figure(rows.map((x) => x.small.ratio), 2, 'x')} sha256sum (page ${figure(rows.map((x) => x.small.mbps), 0)} MB/s, sha256sum ${figure(rows.map((x) => x.small.sha), 0)} MB/s)`);
      console.log(`    1 file of ${BIG_MB} MB: ${figure(rows.map((x) => x.big.ratio), 2, 'x')} sha256sum (page ${figure(rows.map((x) => x.big.mbps), 0)} MB/s)`);
      console.log(`    renderer growth while taking it in: +${figure(rows.map((x) => x.renderer), 0, ' MB')}; every browser process together +${figure(rows.map((x) => x.all), 0, ' MB')}`);
    }
  } finally {
    await browser.close().catch(() => {});
    await rm(dir, { recursive: true, force: true });
  }
}

await main();
