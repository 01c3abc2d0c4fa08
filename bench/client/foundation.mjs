// The page's frame with a generated dossier, in headless Chromium on the real launcher:
//   start      navigation start → DOMContentLoaded; the inline script (load, build, wire,
//              first render) runs before that event, so this is start to first render
//   save       one typed character in "Dossiernaam": that handler only saves the whole record
//   save+render a settings change: save, then the full render (handler time; "with layout"
//              adds the forced style and layout pass that follows)
//   render     save+render minus save (medians)
//   size       the stored record in characters and in UTF-8 bytes
//   memory     JS heap in use and DOM nodes after the first render
// and, once, the largest text that this browser's local storage accepts under the key.
//
//   ZELVO_LAUNCHER=build/native/zelvo-light node bench/client/foundation.mjs [--runs 21]
import { startLauncher, launchBrowser, contextOptions, APP_URL, KEY } from '../../client/test/e2e/harness.mjs';
import { generateDossier } from '../lib/generate.mjs';
import { median } from '../lib/cli.mjs';

const runsArg = process.argv.indexOf('--runs');
const RUNS = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 21;
const SIZES = [
  { label: '2,000 events, 500 files, 200 tasks, 50 actors, 10 snapshots', options: {} },
  { label: '5,000 events, no snapshots', options: { events: 5000, snapshots: 0 } },
  { label: '10,000 events, no snapshots', options: { events: 10000, snapshots: 0 } },
];

const ms = (v) => `${v.toFixed(2)} ms`;

/** Each run in a new page of the same context: a reload would also time the old page's teardown. */
async function measureStart(context, runs) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const page = await context.newPage();
    await page.goto(APP_URL);
    times.push(await page.evaluate(() => performance.getEntriesByType('navigation')[0].domContentLoadedEventStart));
    await page.close();
  }
  return median(times);
}

/** Median handler times of a caseName keystroke (save only) and a settings change (save + render). */
function measureHandlers(page, runs) {
  return page.evaluate((n) => {
    const med = (v) => { const s = [...v].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
    const name = document.getElementById('caseName');
    const finance = document.getElementById('financialStatus');
    const save = [];
    const saveRender = [];
    const withLayout = [];
    for (let i = 0; i < n + 1; i++) {
      name.value += i % 10;
      let t0 = performance.now();
      name.dispatchEvent(new Event('input', { bubbles: true }));
      const tSave = performance.now() - t0;

      finance.value = i % 2 ? 'complete' : 'partial';
      t0 = performance.now();
      finance.dispatchEvent(new Event('change', { bubbles: true }));
      const t1 = performance.now();
      void document.body.offsetHeight; // force style and layout of the new markup
      const t2 = performance.now();
      if (i === 0) continue; // warm-up
      save.push(tSave);
      saveRender.push(t1 - t0);
      withLayout.push(t2 - t0);
    }
    const stored = localStorage.getItem('zelvo_light_app_v1') || '';
    return {
      save: med(save), saveRender: med(saveRender), withLayout: med(withLayout),
      chars: stored.length, bytes: new TextEncoder().encode(stored).length,
    };
  }, runs);
}

/** JS heap in use (after a collection) and DOM nodes of the page, from the DevTools protocol. */
async function pageMemory(context, page) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('Performance.enable');
  const { metrics } = await cdp.send('Performance.getMetrics');
  await cdp.detach();
  const metric = (name) => metrics.find((m) => m.name === name)?.value ?? NaN;
  return { heap: metric('JSHeapUsedSize'), nodes: metric('Nodes') };
}

async function largestAcceptedText(page) {
  return page.evaluate((key) => {
    const before = localStorage.getItem(key);
    localStorage.clear();
    let fits = 0;
    let fails = 64 * 1024 * 1024;
    while (fails - fits > 1) {
      const mid = Math.floor((fits + fails) / 2);
      try {
        localStorage.setItem(key, 'x'.repeat(mid));
        fits = mid;
      } catch {
        fails = mid;
      }
    }
    localStorage.clear();
    if (before !== null) localStorage.setItem(key, before);
    return fits;
  }, KEY);
}

async function main() {
  const launcher = await startLauncher();
  const browser = await launchBrowser();
  try {
    console.log(`page frame (median of ${RUNS} runs; Chromium headless on the real launcher)`);
    let limit = null;
    for (const { label, options } of SIZES) {
      const context = await browser.newContext(contextOptions());
      const page = await context.newPage();
      await page.goto(APP_URL);
      const text = JSON.stringify(generateDossier(options));
      const stored = await page.evaluate(([key, value]) => {
        try { localStorage.setItem(key, value); return true; } catch { return false; }
      }, [KEY, text]);
      if (!stored) {
        console.log(`  ${label}: record of ${text.length} characters refused by local storage`);
        await context.close();
        continue;
      }
      const start = await measureStart(context, Math.max(5, Math.ceil(RUNS / 3)));
      await page.reload();
      const memory = await pageMemory(context, page);
      const h = await measureHandlers(page, RUNS);
      console.log(`  ${label}`);
      console.log(`    start to first render   ${ms(start)}`);
      console.log(`    save()                  ${ms(h.save)}`);
      console.log(`    save() + render()       ${ms(h.saveRender)}   with layout ${ms(h.withLayout)}`);
      console.log(`    render() alone          ${ms(h.saveRender - h.save)}`);
      console.log(`    stored record           ${h.chars} characters, ${(h.bytes / 1048576).toFixed(2)} MB UTF-8`);
      console.log(`    after first render      JS heap ${(memory.heap / 1048576).toFixed(1)} MB, ${memory.nodes} DOM nodes`);
      if (limit === null) limit = await largestAcceptedText(page);
      await context.close();
    }
    const perEvent = JSON.stringify(generateDossier({ events: 1000, snapshots: 0 })).length / 1000;
    console.log(`  largest record local storage accepts: ${limit} characters`
      + ` (about ${Math.floor(limit / perEvent)} generated events without snapshots)`);
  } finally {
    await browser.close();
    await launcher.stop();
  }
}

main().catch((err) => {
  console.error(err.message || err);
  process.exit(1);
});
