// Resident memory of this node process's Chromium processes, read from /proc while a step runs.
import { readdir, readFile } from 'node:fs/promises';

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

/** The resident memory of this browser's largest renderer process, in bytes (the page measured, when it is the only one open). */
export async function largestRendererRss() {
  const renderers = (await browserProcesses()).filter((p) => p.kind === 'renderer');
  return renderers.reduce((most, p) => Math.max(most, p.rss), 0);
}

/** Samples the RSS of every browser process until stopped; gives baseline and peak per process. */
export async function sampleMemory(intervalMs = 25) {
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

