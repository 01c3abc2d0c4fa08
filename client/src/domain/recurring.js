// Groups of events the user marked as recurring ("Terugkerende gebeurtenis, geen
// tegenstrijdigheid"): the same title on many dates is then the heart of the case, not a
// possible contradiction. Kept in the record's own member `recurringTitles`, a list of the
// groups' title keys (normalizeTitle), which records from before simply lack; an export and
// an import carry it as any other member.
import { text } from './util.js';

export const RECURRING_MEMBER = 'recurringTitles';

/** The marked title keys; an absent member or one of another shape (an imported file) marks none. */
export function recurringKeys(dossier) {
  const list = dossier[RECURRING_MEMBER];
  return new Set(Array.isArray(list) ? list.map(text).filter(Boolean) : []);
}

/**
 * Marks the group of `key` as recurring, or takes the mark away; true when that changed the
 * record. The last mark taken away takes the member with it, so an unmarked dossier is stored
 * as one that was never marked.
 */
export function markRecurring(dossier, key, recurring) {
  const name = text(key);
  if (!name) return false;
  const keys = recurringKeys(dossier);
  if (keys.has(name) === recurring) return false;
  if (recurring) keys.add(name);
  else keys.delete(name);
  if (keys.size === 0) delete dossier[RECURRING_MEMBER];
  else dossier[RECURRING_MEMBER] = [...keys];
  return true;
}
