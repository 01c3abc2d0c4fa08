// Which evidence items the page may call locally available, and the search over the
// evidence cards. Pure: the dossier, the set of ids the file store holds and the query come in.
import { text } from './util.js';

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

// The search itself lives with the timeline's, which reads the same evidence fields.
export { foldForSearch, searchEvidence } from './search.js';
