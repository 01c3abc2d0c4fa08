// How the page's full render and the dossier analyses grow with the number of events.
//
//   node bench/client/render-scaling.mjs [--sizes 1000,2000,10000] [--runs 15] [--node-only]
//
// Part 1 (node): median time of each pure analysis and panel markup per size.
// Part 2 (browser): the real launcher serves the page to headless Chromium; the dossier is
// put into the browser's database and a full render is triggered by a change of the setting
// "Financieel overzicht" (its handler saves, which writes one small entry, and draws the whole
// page). "with layout" adds the forced style and layout pass that follows it; "lists filled"
// runs until the timeline and the communication table, which fill in batches after render()
// returns, are complete and laid out. These renders leave the lists as they were, so lists that
// come out unchanged are kept; "after one event was changed" alternates deleting the first card
// and undoing that ("Ongedaan maken"), each a full render with one card gone or back.
// Goals: render at 2,000 events ≤ 40 ms (median); 10× the events ≤ 12× the time.
import { performance } from 'node:perf_hooks';
import { generateDossier } from '../lib/generate.mjs';
import { buildRecord } from '../../client/src/domain/record.js';
import { detectContradictions } from '../../client/src/domain/followup.js';
import { detectGaps, evidenceCoverage } from '../../client/src/domain/gaps.js';
import { dossierAnalysis } from '../../client/src/domain/analysis.js';
import { healthScore } from '../../client/src/domain/health.js';
import { priorityPanel, dossierStats } from '../../client/src/domain/priority.js';
import { freshFilters, filteredEvents } from '../../client/src/domain/timeline.js';
import { timelineList, communicationList } from '../../client/src/render/timeline.js';
import { gapList, insightsMarkup, nowListMarkup } from '../../client/src/render/analysis.js';
import { listMarkup } from '../../client/test/unit/list-markup.js';
import { option, median } from '../lib/cli.mjs';

const SIZES = option('sizes', '1000,2000,10000').split(',').map(Number);
const RUNS = Number(option('runs', '15'));
const NODE_ONLY = process.argv.includes('--node-only');
const TODAY = '2026-08-22';

const ms = (v) => `${v.toFixed(2)} ms`;

function timeMedian(fn, runs) {
  fn(); // warm-up
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    fn();
    times.push(performance.now() - t0);
  }
  return median(times);
}

const dossierOf = (events) => buildRecord(generateDossier({ events, snapshots: 0 }));

// Each run starts from a fresh analysis, as a render does; within one run the panels share it.
const ANALYSES = {
  detectContradictions: (d) => detectContradictions(d),
  detectGaps: (d) => detectGaps(dossierAnalysis(d, TODAY)),
  detectInsights: (d) => dossierAnalysis(d, TODAY).insights,
  healthScore: (d) => healthScore(dossierAnalysis(d, TODAY)),
  priorityPanel: (d) => priorityPanel(d, TODAY),
  timelineMarkup: (d) => listMarkup(timelineList(dossierAnalysis(d, TODAY), freshFilters())),
  communicationMarkup: (d) => listMarkup(communicationList(d, TODAY)),
  'rules, no markup': (d) => {
    const analysis = dossierAnalysis(d, TODAY);
    detectGaps(analysis);
    healthScore(analysis);
    priorityPanel(d, TODAY);
    dossierStats(analysis);
    filteredEvents(d, freshFilters(), analysis.contradictionKeys);
  },
  'all analysis panels': (d) => {
    const analysis = dossierAnalysis(d, TODAY);
    listMarkup(timelineList(analysis, freshFilters()));
    listMarkup(communicationList(d, TODAY));
    listMarkup(gapList(evidenceCoverage(d), detectGaps(analysis)));
    insightsMarkup(analysis.insights);
    healthScore(analysis);
    nowListMarkup(priorityPanel(d, TODAY).rows);
    dossierStats(analysis);
  },
};

function growthLine(label, bySize) {
  const first = SIZES[0];
  const last = SIZES[SIZES.length - 1];
  const factor = bySize[last] / bySize[first];
  const nlogn = (last * Math.log(last)) / (first * Math.log(first));
  return `${label}: ×${factor.toFixed(1)} from ${first} to ${last} events (n log n allows ×${nlogn.toFixed(1)}; goal ≤ ×12)`;
}

function nodePart() {
  console.log(`# Pure analyses in node (median of ${RUNS})`);
  const table = {};
  for (const size of SIZES) {
    const d = dossierOf(size);
    for (const [name, fn] of Object.entries(ANALYSES)) {
      (table[name] ||= {})[size] = timeMedian(() => fn(d), RUNS);
    }
  }
  console.log(['analysis'.padEnd(22), ...SIZES.map((s) => `${s} ev`.padStart(12))].join(''));
  for (const [name, bySize] of Object.entries(table)) {
    console.log([name.padEnd(22), ...SIZES.map((s) => ms(bySize[s]).padStart(12))].join(''));
  }
  console.log(growthLine('rules, no markup (node)', table['rules, no markup']));
  console.log(growthLine('all analysis panels, full markup (node)', table['all analysis panels']));
}

async function browserPart() {
  const {
    startLauncher, launchBrowser, contextOptions, seedRecord, APP_URL,
  } = await import('../../client/test/e2e/harness.mjs');
  const launcher = await startLauncher();
  const browser = await launchBrowser();
  console.log(`\n# Full render() in headless Chromium on the real launcher (median of ${RUNS})`);
  const results = {};
  const breakdowns = {};
  const edited = {};
  try {
    for (const size of SIZES) {
      const context = await browser.newContext(contextOptions());
      await seedRecord(context, generateDossier({ events: size, snapshots: 0 }));
      const page = await context.newPage();
      await page.goto(APP_URL);
      await page.waitForFunction(() => !document.documentElement.classList.contains('loading'));
      const shown = await page.evaluate(() => document.getElementById('statEvents').textContent);
      if (shown !== String(size)) throw new Error(`page shows ${shown} events, expected ${size}`);
      results[size] = await page.evaluate(async ([runs, events]) => {
        const select = document.getElementById('financialStatus');
        const med = (v) => { const s = [...v].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
        const rows = () => document.querySelectorAll('#communicationOverview tbody tr').length;
        const cards = () => document.querySelectorAll('#timeline article.event').length;
        const settle = async () => {
          let before = -1;
          // Long lists fill in batches after render() returns; wait until they stop growing.
          while (cards() !== events || rows() !== before) {
            before = rows();
            await new Promise((r) => setTimeout(r, 0));
          }
        };
        await settle();
        const total = [];
        const layout = [];
        const parse = [];
        const complete = [];
        for (let i = 0; i < runs + 2; i++) {
          select.value = select.value === 'complete' ? 'partial' : 'complete';
          const t0 = performance.now();
          select.dispatchEvent(new Event('change', { bubbles: true }));
          const t1 = performance.now();
          void document.body.offsetHeight;
          const t2 = performance.now();
          await settle();
          void document.body.offsetHeight;
          const t3 = performance.now();
          if (i < 2) continue; // warm-up
          total.push(t1 - t0);
          layout.push(t2 - t0);
          complete.push(t3 - t0);
          parse.push(0);
        }
        return { total: med(total), layout: med(layout), complete: med(complete), parse: med(parse) };
      }, [RUNS, size]);
      edited[size] = await editedRender(page, RUNS);
      breakdowns[size] = await rendererBreakdown(context, page);
      await context.close();
    }
  } finally {
    await browser.close();
    await launcher.stop();
  }
  console.log(['events'.padStart(8), 'render'.padStart(12), 'with layout'.padStart(14), 'lists filled'.padStart(14),
    'parse (off)'.padStart(14), 'handler'.padStart(15)].join(''));
  const render = {};
  for (const size of SIZES) {
    const r = results[size];
    render[size] = r.total - r.parse;
    console.log([String(size).padStart(8), ms(render[size]).padStart(12), ms(r.layout - r.parse).padStart(14),
      ms(r.complete - r.parse).padStart(14), ms(r.parse).padStart(14), ms(r.total).padStart(15)].join(''));
  }
  console.log('\nrender after one event was changed (its card gone, then back; the lists that show it are rebuilt):');
  for (const size of SIZES) console.log(`${String(size).padStart(8)}${ms(edited[size]).padStart(12)}`);
  console.log('\nper panel renderer (sampled profile, ms per render):');
  const names = Object.keys(breakdowns[SIZES[0]]);
  console.log(['renderer'.padEnd(24), ...SIZES.map((s) => `${s} ev`.padStart(12))].join(''));
  for (const name of names) {
    console.log([name.padEnd(24), ...SIZES.map((s) => ms(breakdowns[s][name] || 0).padStart(12))].join(''));
  }
  if (render[2000] !== undefined) {
    console.log(`render at 2000 events: ${ms(render[2000])} (goal ≤ 40 ms): ${render[2000] <= 40 ? 'met' : 'NOT met'}`);
  }
  console.log(growthLine('render (browser)', render));
}

/**
 * Median render when every change brings a dossier that differs from the one shown: the first
 * timeline card deleted, then the delete undone, so no list can be kept as it stands.
 */
async function editedRender(page, runs) {
  return page.evaluate(async (count) => {
    const times = [];
    for (let i = 0; i < count + 2; i++) {
      const button = i % 2 === 0 ? document.querySelector('#timeline [data-del-ev]') : document.getElementById('undoBtn');
      const t0 = performance.now();
      button.click();
      const t1 = performance.now();
      await new Promise((r) => setTimeout(r, 0));
      if (i >= 2) times.push(t1 - t0);
    }
    const sorted = times.sort((a, b) => a - b);
    const mid = sorted.length >> 1;
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
  }, runs);
}

const PROFILED_RENDERS = 5;

/** Inclusive time of each panel renderer inside render(), from the browser's sampling profiler. */
async function rendererBreakdown(context, page) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  await cdp.send('Profiler.start');
  await page.evaluate((runs) => {
    const select = document.getElementById('financialStatus');
    for (let i = 0; i < runs; i++) {
      select.value = select.value === 'complete' ? 'partial' : 'complete';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    }
  }, PROFILED_RENDERS);
  const { profile } = await cdp.send('Profiler.stop');
  await cdp.detach();
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const parentOf = new Map();
  for (const node of profile.nodes) for (const child of node.children || []) parentOf.set(child, node.id);
  const totals = {};
  profile.samples.forEach((sample, i) => {
    const seen = new Set();
    for (let id = sample; id !== undefined; id = parentOf.get(id)) {
      const name = byId.get(id).callFrame.functionName;
      if (/^render[A-Z]/.test(name) && !seen.has(name)) {
        seen.add(name);
        totals[name] = (totals[name] || 0) + (profile.timeDeltas[i] || 0) / 1000 / PROFILED_RENDERS;
      }
    }
  });
  return Object.fromEntries(Object.entries(totals).sort((a, b) => b[1] - a[1]));
}

nodePart();
if (!NODE_ONLY) await browserPart();
