// What one save of the generated dossier costs, and the floor that local storage sets.
//
//   ZELVO_LAUNCHER=build/native/zelvo-light node bench/client/save.mjs [--rounds 20] [--node-only]
//
// Part 1 (node): the record's text as save() builds it. "JSON.stringify" writes the whole
// record every time; "reusing snapshot texts" is the page's writer after one change to the
// case name (every snapshot unchanged), once as it hands its text over and once made into
// one flat text (the copy local storage makes of any text); "first save" is the writer on a
// record it has not seen (every snapshot new and frozen, as right after start). Each round
// is one call after a change of the case name; rounds alternate between the ways.
// Part 2 (browser): headless Chromium on the real launcher with the dossier stored. "save()"
// is the handler of one keystroke in "Dossiernaam", which only saves the whole record. The
// floor is localStorage.setItem of the text the page stores, alternating with the same text
// one character different (a value equal to the stored one may be skipped by the browser);
// "above the floor" is each round's save() less that round's setItem; "JSON.stringify in
// the page" times the page's engine on a freshly parsed copy of the record.
// Every figure: median of the rounds, range in brackets.
import { performance } from 'node:perf_hooks';
import { generateDossier } from '../lib/generate.mjs';
import { buildRecord } from '../../client/src/domain/record.js';
import { numberOption, median } from '../lib/cli.mjs';

const ROUNDS = Math.max(6, numberOption('rounds', 20));
const NODE_ONLY = process.argv.includes('--node-only');

const figure = (values) => `${median(values).toFixed(2)} ms (${Math.min(...values).toFixed(2)}–${Math.max(...values).toFixed(2)})`;

async function nodePart() {
  const { createRecordWriter } = await import('../../client/src/page/store.js');
  const state = buildRecord(generateDossier());
  const writer = createRecordWriter ? createRecordWriter() : null;
  const ways = {
    'JSON.stringify (whole record)': () => JSON.stringify(state),
  };
  if (writer) {
    writer(state);
    ways['reusing snapshot texts'] = () => writer(state);
    // The writer links the long texts instead of copying them; the storage copies once anyway.
    ways['the same, made one flat text'] = () => {
      const text = writer(state);
      text.charCodeAt(text.length >> 1);
      return text;
    };
    ways['first save (no text known)'] = (fresh) => createRecordWriter()(fresh);
  }
  const times = Object.fromEntries(Object.keys(ways).map((name) => [name, []]));
  let check = '';
  for (let round = 0; round <= ROUNDS; round++) {
    for (const [name, write] of Object.entries(ways)) {
      state.caseName = `Dossier ${round} ${name.length}`;
      // A record the writer has never seen, parsed anew as at start: nothing known or frozen yet.
      const fresh = write.length ? buildRecord(JSON.parse(JSON.stringify(state))) : null;
      const t0 = performance.now();
      const text = write(fresh);
      const elapsed = performance.now() - t0;
      if (round > 0) times[name].push(elapsed); // round 0 warms up
      if (text !== JSON.stringify(state)) throw new Error(`${name}: text differs from JSON.stringify`);
      check = text;
    }
  }
  console.log(`save() serialisation in node, ${check.length} characters (${ROUNDS} rounds)`);
  for (const [name, values] of Object.entries(times)) console.log(`  ${name.padEnd(30)} ${figure(values)}`);
  if (!writer) console.log('  (this build has no writer that reuses snapshot texts)');
}

async function browserPart() {
  const { startLauncher, launchBrowser, contextOptions, APP_URL, KEY } = await import('../../client/test/e2e/harness.mjs');
  const launcher = await startLauncher();
  const browser = await launchBrowser();
  try {
    const context = await browser.newContext(contextOptions());
    const page = await context.newPage();
    await page.goto(APP_URL);
    const text = JSON.stringify(generateDossier());
    await page.evaluate(([key, value]) => localStorage.setItem(key, value), [KEY, text]);
    await page.reload();
    const result = await page.evaluate(([key, rounds]) => {
      const name = document.getElementById('caseName');
      const timed = (fn) => { const t0 = performance.now(); fn(); return performance.now() - t0; };
      const ways = { save: [], floor: [], above: [], stringify: [] };
      const parsed = JSON.parse(localStorage.getItem(key));
      for (let round = 0; round <= rounds; round++) {
        name.value = `Dossier ${round % 10}`;
        const save = timed(() => name.dispatchEvent(new Event('input', { bubbles: true })));
        const stored = localStorage.getItem(key);
        // Same length, one character different, so the browser cannot skip the write.
        const other = stored.replace(`"Dossier ${round % 10}"`, `"Dossier ${(round + 1) % 10}"`);
        const floor = timed(() => localStorage.setItem(key, other));
        localStorage.setItem(key, stored);
        const stringify = timed(() => JSON.stringify(parsed));
        if (round === 0) continue;
        ways.save.push(save);
        ways.floor.push(floor);
        ways.above.push(save - floor);
        ways.stringify.push(stringify);
      }
      const stored = localStorage.getItem(key);
      return { ...ways, chars: stored.length, latin1: !/[\u0100-\uffff]/.test(stored) };
    }, [KEY, ROUNDS]);
    console.log(`save() in Chromium on the real launcher, ${result.chars} characters stored`
      + `${result.latin1 ? ' (all Latin-1)' : ' (holds characters beyond Latin-1)'}, ${ROUNDS} rounds`);
    console.log(`  save() (keystroke in Dossiernaam)   ${figure(result.save)}`);
    console.log(`  floor: setItem of the same text     ${figure(result.floor)}`);
    console.log(`  save() above the floor, per round   ${figure(result.above)}`);
    console.log(`  JSON.stringify in the page          ${figure(result.stringify)}`);
    await context.close();
  } finally {
    await browser.close();
    await launcher.stop();
  }
}

await nodePart();
if (!NODE_ONLY) await browserPart();
