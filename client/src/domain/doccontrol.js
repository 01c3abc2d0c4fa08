// Document control: identical files (same SHA-256) and possible versions of one document
// (same name once version markers, separators, accents, case and extension are set aside).
// Reports only; nothing in the dossier is changed.
import { text, memoByText } from './util.js';
import { withoutExt } from './naming.js';

/** Groups of two or more items, in order of their first member; `keyOf` '' leaves an item out. */
function groupsBy(items, keyOf) {
  const groups = new Map();
  for (const item of items) {
    const key = keyOf(item);
    if (!key) continue;
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push(item);
  }
  return [...groups.values()].filter((group) => group.length > 1);
}

export function duplicateGroups(dossier) {
  return groupsBy(dossier.evidence || [], (item) => text(item.hash));
}

// Whole words only (ASCII word boundary): 'finale', 'concepten' and 'rapportv2' keep their marker.
const VERSION_MARKER = /\b(?:(?:v|versie)\s*\d+|(?:rev|revisie)\s*\d+|final|definitief|gecorrigeerd|correctie|concept|draft|kopie|copy)\b/g;
// The counter a system adds to a second copy of a name: 'brief (2).pdf'. Years stay: '(2024)'.
const COPY_COUNTER = /\(\s*\d{1,3}\s*\)/g;
const MIN_KEY_LENGTH = 5;

// Worked out once per name: every render groups every item again.
const versionKeyOfName = memoByText((name) => {
  const key = withoutExt(name)
    .toLowerCase()
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[_-]+/g, ' ')
    .replace(VERSION_MARKER, ' ')
    .replace(COPY_COUNTER, ' ')
    .replace(/\s+/g, ' ')
    .trim();
  // Shorter keys ('memo', 'scan') would group unrelated files.
  return Array.from(key).length >= MIN_KEY_LENGTH ? key : '';
}, 5000);

export function versionKey(item) {
  return versionKeyOfName(text(item.name));
}

/** Same key and more than one distinct name: the same file registered twice is no version. */
export function versionGroups(dossier) {
  return groupsBy(dossier.evidence || [], versionKey).filter(
    (group) => new Set(group.map((item) => text(item.name))).size > 1,
  );
}
