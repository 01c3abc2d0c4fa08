// Automatic naming of 10,000 evidence file names in node: the cost per name of each
// proposal, of naming every item as the intake does (numbering scans the other items),
// of "Benoem alles automatisch", and of document control over the same list.
//
//   node bench/naming.mjs [--names N] [--runs N]
import { performance } from 'node:perf_hooks';
import {
  inferCodeFromFilename, inferContentFromFilename, inferDateFromFilename, applyAutomaticNaming,
  nameAllAutomatically, generatedZelvoName, newEvidenceItem,
} from '../client/src/domain/naming.js';
import { duplicateGroups, versionGroups } from '../client/src/domain/doccontrol.js';
import { seededRandom } from './lib/generate.mjs';
import { numberOption as option, median } from './lib/cli.mjs';

const NAMES = option('names', 10000);
const RUNS = option('runs', 5);

const STEMS = ['verslag zitting', 'brief', 'pv_politie', 'Schoolverslag', 'medisch attest', 'mail advocaat',
  'IMG', 'DSC', 'WhatsApp Image', 'scan', 'beslissing jeugdrechter', 'Éénmalig verslag', 'documents'];
const CODES = ['JRB', 'OCJ', 'PARKET', 'CLB', 'HOF', 'vk', 'politie', ''];
const MARKERS = ['', ' v2', '_definitief', ' kopie', ' versie 3', '-concept', ''];
const EXTENSIONS = ['pdf', 'docx', 'jpg', 'eml', 'msg', 'txt'];

/** Realistic names: a code, a subject, a date in one of the recognised forms, a marker. */
function fileNames(count, random = seededRandom(7)) {
  const pick = (list) => list[Math.floor(random() * list.length)];
  const pad = (n) => String(n).padStart(2, '0');
  const names = [];
  for (let i = 0; i < count; i++) {
    const y = 2015 + Math.floor(random() * 12);
    const m = 1 + Math.floor(random() * 12);
    const d = 1 + Math.floor(random() * 28);
    const date = pick([`${y}-${pad(m)}-${pad(d)}`, `${d}-${m}-${y}`, `${y}${pad(m)}${pad(d)}`, `${pad(d)}.${pad(m)}.${y}`, '']);
    const code = pick(CODES);
    const parts = [code, pick(STEMS), date, String(Math.floor(random() * 5000))].filter(Boolean);
    names.push(`${parts.join(pick([' ', '_', '-']))}${pick(MARKERS)}.${pick(EXTENSIONS)}`);
  }
  return names;
}


function timeIt(fn) {
  const times = [];
  for (let r = 0; r < RUNS; r++) {
    const t0 = performance.now();
    fn();
    times.push(performance.now() - t0);
  }
  return median(times);
}

function report(label, ms, count = NAMES) {
  console.log(`  ${label.padEnd(44)} ${ms.toFixed(1).padStart(8)} ms  ${((ms * 1000) / count).toFixed(2).padStart(7)} µs per name`);
}

const names = fileNames(NAMES);
const modified = { lastModified: Date.UTC(2024, 2, 12, 9) };
console.log(`automatic naming of ${NAMES} file names, node ${process.version}, median of ${RUNS}:`);
report('inferCodeFromFilename', timeIt(() => names.forEach(inferCodeFromFilename)));
report('inferContentFromFilename', timeIt(() => names.forEach(inferContentFromFilename)));
report('inferDateFromFilename', timeIt(() => names.forEach(inferDateFromFilename)));

// As the intake does: append, then name; each number scans the items already there.
let dossier;
report('intake naming, growing dossier (numbering)', timeIt(() => {
  dossier = { evidence: [] };
  names.forEach((name, i) => {
    const item = newEvidenceItem(`doc_${i}`, { name, size: 1, type: '' }, '');
    dossier.evidence.push(item);
    applyAutomaticNaming(dossier, item, modified, false);
  });
}));
report('"Benoem alles automatisch" (fill + renumber)', timeIt(() => {
  nameAllAutomatically(dossier);
}));
// An imported list without numbers: every item is numbered in step 1 before the renumbering.
report('  same, on items without numbers', timeIt(() => {
  for (const item of dossier.evidence) item.zelvoNumber = '';
  nameAllAutomatically(dossier);
}));
report('generatedZelvoName', timeIt(() => dossier.evidence.forEach(generatedZelvoName)));
dossier.evidence.forEach((item, i) => { item.hash = String(i % (NAMES - 50)).padStart(64, '0'); });
report('duplicateGroups + versionGroups', timeIt(() => { duplicateGroups(dossier); versionGroups(dossier); }));
