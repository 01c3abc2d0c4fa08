// Which evidence items the page may call locally available, and the search over the
// evidence cards. Pure: the dossier, the set of ids the file store holds and the query come in.
import { text } from './util.js';
import { generatedZelvoName } from './naming.js';
import { showDate } from './followup.js';

/**
 * Whether the item's file is in the file store. `available` is the set of ids the store
 * holds (as text), or null while the store has not been asked yet: then the item's own
 * `stored` flag is all there is to go by (an item without the flag counts as stored).
 */
export function isFileAvailable(item, available) {
  if (available) return available.has(text(item.id));
  return item.stored !== false;
}

/** The items whose file the store does not hold. */
export function itemsWithoutFile(dossier, available) {
  return (dossier.evidence || []).filter((item) => !isFileAvailable(item, available));
}

/** Lower case without accents, so "beslissing" finds "Beslissing" and "verhoor" finds "vërhoor". */
export function foldForSearch(value) {
  return text(value).normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
}

function evidenceSearchText(item) {
  const date = text(item.zelvoDate);
  return foldForSearch([
    item.name, generatedZelvoName(item), item.zelvoCode, item.zelvoContent, date, date ? showDate(date) : '',
  ].map(text).join('\n'));
}

/** The items with the query in one of their fields, in stored order; an empty query keeps them all. */
export function searchEvidence(dossier, query) {
  const items = dossier.evidence || [];
  const needle = foldForSearch(query).trim();
  if (!needle) return items;
  return items.filter((item) => evidenceSearchText(item).includes(needle));
}
