// The timeline search and the evidence search in node over the generated dossier (2,000 events,
// 500 files by default), the text of every .txt and .eml file (a chat of --text-kb kB each)
// read as the page's text index holds it: the cost of one keystroke's search, for the first
// keystroke after a change (every text folded anew) and for the next ones of a query typed
// letter by letter (folded texts kept, each letter narrowing the last), beside the empty dossier.
//
//   node bench/search.mjs [--events N] [--evidence N] [--text-kb N] [--rounds N]
import { performance } from 'node:perf_hooks';
import { generateDossier } from './lib/generate.mjs';
import { numberOption as option, spread } from './lib/cli.mjs';
import { buildRecord, freshDefault } from '../client/src/domain/record.js';
import { filteredEvents, freshFilters } from '../client/src/domain/timeline.js';
import { searchEvidence, searchableText, distinctWords } from '../client/src/domain/search.js';
import { seededRandom } from './lib/generate.mjs';

const EVENTS = option('events', 2000);
const EVIDENCE = option('evidence', 500);
const TEXT_KB = option('text-kb', 200);
const ROUNDS = option('rounds', 9);

// A chat's vocabulary: a few thousand words of Dutch-looking syllables, a few of them accented,
// used with a skewed frequency as people write (the common words over and over).
const SYLLABLES = ['ver', 'sla', 'gen', 'ik', 'de', 'kin', 'der', 'op', 'ge', 'haald', 'school', 'ma', 'pa', 'af',
  'spraak', 'mor', 'niet', 'waar', 'om', 'ant', 'woord', 'bel', 'len', 'vo', 'caat', 'va', 'kan', 'tie', 'week',
  'end', 'zon', 'dag', 'ziek', 'huis', 'arts', 'café', 'reü', 'nie', 'over', 'dracht', 'zo', 'ten', 'be', 'ter'];
function vocabulary(random, size = 6000) {
  const words = new Set();
  while (words.size < size) {
    const n = 1 + Math.floor(random() * 3);
    words.add(Array.from({ length: n }, () => SYLLABLES[Math.floor(random() * SYLLABLES.length)]).join(''));
  }
  return [...words];
}
let WORDS = null;
const commonWord = (random) => WORDS[Math.floor(WORDS.length * random() ** 3)];

/** A chat export of about `kb` kilobytes: dated lines of short messages. */
function chatText(kb, random) {
  const lines = [];
  let size = 0;
  for (let i = 0; size < kb * 1024; i++) {
    const words = Array.from({ length: 4 + Math.floor(random() * 12) }, () => commonWord(random));
    const line = `${String(1 + (i % 28)).padStart(2, '0')}/03/25 ${String(i % 24).padStart(2, '0')}:${String(i % 60).padStart(2, '0')} - Tom: ${words.join(' ')}`;
    lines.push(line);
    size += line.length + 1;
  }
  return lines.join('\n');
}

function column(events) {
  const record = events ? buildRecord(generateDossier({ events, evidence: EVIDENCE, snapshots: 0 })) : freshDefault();
  const random = seededRandom(3);
  WORDS ||= vocabulary(random);
  const contents = new Map();
  for (const item of record.evidence) {
    if (/\.(txt|eml)$/.test(item.name)) {
      const words = distinctWords();
      words.add(searchableText([chatText(TEXT_KB, random)]));
      contents.set(item.id, words.text());
    }
  }
  return { events, record, contents };
}

// Typed one letter at a time, then a date and a word no file holds.
const QUERIES = ['v', 've', 'ver', 'vers', 'versl', 'versla', 'verslag', 'verslag c', 'verslag co', 'verslag consulent',
  '12/03/2025', 'kinderen', 'zzqx'];

function time(fn) {
  const t0 = performance.now();
  fn();
  return performance.now() - t0;
}

/** Drops every folded text the caches hold, as a full change of the dossier would. */
const fresh = (record) => structuredClone(record);

function measure({ record, contents: indexed }) {
  const cold = { timeline: [], evidence: [] };
  const warm = { timeline: [], evidence: [] };
  for (let r = 0; r < ROUNDS; r++) {
    const copy = fresh(record);
    // A new map, as the page makes when its index changes: nothing found for the old one is kept.
    const contents = new Map(indexed);
    const query = QUERIES[r % QUERIES.length];
    cold.timeline.push(time(() => filteredEvents(copy, { ...freshFilters(), query })));
    cold.evidence.push(time(() => searchEvidence(copy, query, { contents })));
    for (const q of QUERIES) {
      warm.timeline.push(time(() => filteredEvents(copy, { ...freshFilters(), query: q })));
      warm.evidence.push(time(() => searchEvidence(copy, q, { contents })));
    }
  }
  return { cold, warm };
}

const cell = (values) => {
  const s = spread(values);
  return `${s.median.toFixed(2)} (${s.min.toFixed(2)}–${s.max.toFixed(2)})`;
};

const columns = [column(0), column(EVENTS)];
const results = columns.map(() => []);
for (let r = 0; r < 6; r++) {
  const order = r % 2 ? [...columns.keys()].reverse() : [...columns.keys()];
  for (const i of order) results[i].push(measure(columns[i]));
}
const texts = columns[1].contents;
const textChars = [...texts.values()].reduce((sum, t) => sum + t.length, 0);
console.log(`# Search in node: ${EVENTS} events, ${EVIDENCE} files, ${texts.size} of them with ${TEXT_KB} kB of text `
  + `(${(textChars / 1e6).toFixed(1)} M characters in all); ms per search, median (range) over 6 interleaved rounds`);
console.log(''.padEnd(52) + 'empty'.padStart(24) + `${EVENTS} ev`.padStart(24));
const row = (label, pick) => console.log(label.padEnd(52)
  + results.map((rounds) => cell(rounds.flatMap(pick)).padStart(24)).join(''));
row('timeline search, first after a change', (m) => m.cold.timeline);
row('timeline search, next keystrokes', (m) => m.warm.timeline);
row('evidence search, first after a change', (m) => m.cold.evidence);
row('evidence search, next keystrokes', (m) => m.warm.evidence);
