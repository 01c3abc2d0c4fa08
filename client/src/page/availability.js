// What the file store really holds, kept in `app.available` as the one answer the page
// gives to "is this item's file here?": the cards, the priority panel and the folder exports
// read it. The record's `stored` flag says what the intake managed at the time and stays
// as recorded; this set follows the store itself. Asked at start and after every import,
// kept up to date by the intake and the deletes in between.
import { app } from './app.js';
import { storedIds } from './filestore.js';
import { indexTexts } from './textindex.js';
import { isFileAvailable } from '../domain/evidencesearch.js';
import { missingFilesRow } from '../domain/priority.js';

// Changes made while a check is under way, laid over its answer when it comes.
let duringCheck = null;

/** Ids (as text) of files an intake has put, or is putting, into the store before its items join the record. */
export const filesInFlight = new Set();

/** Whether the answer changes what the cards or the priority panel show. */
function changesTheScreen(before, after) {
  if (missingFilesRow(app.state, after)) return true;
  return app.state.evidence.some((item) => isFileAvailable(item, before) !== isFileAvailable(item, after));
}

/** Asks the store which ids it holds, puts the answer in `app.available`, and redraws what it changes. */
export async function refreshAvailability() {
  const changes = new Map();
  duringCheck = changes;
  let ids;
  try {
    ids = await storedIds();
  } catch {
    // The store cannot be opened: none of its files can be read either.
    ids = new Set();
  }
  if (duringCheck === changes) duringCheck = null;
  for (const [id, present] of changes) {
    if (present) ids.add(id);
    else ids.delete(id);
  }
  const before = app.available;
  app.available = ids;
  if (changesTheScreen(before, ids)) app.render('evidence', 'now');
  // Files that came in (an import, a restore) may be text whose words are not read yet.
  indexTexts();
  return ids;
}

function note(id, present) {
  const key = String(id);
  if (duringCheck) duringCheck.set(key, present);
  if (!app.available) return;
  if (present) app.available.add(key);
  else app.available.delete(key);
}

/** The store now holds a file under the id. */
export const markAvailable = (id) => note(id, true);

/** The store no longer holds a file under the id. */
export const markUnavailable = (id) => note(id, false);

/** The store was emptied. */
export function markNoneAvailable() {
  if (duringCheck) duringCheck = null;
  app.available = new Set();
}
