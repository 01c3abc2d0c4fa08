// Keeps the Dossier in local storage: loads it once at start, writes it whole at every
// change, and follows the saves of other windows of the page on the same origin.
import { KEY, buildRecord, replaceContents } from '../domain/record.js';

/** { value, text }: the stored value under KEY and its text, both null when there is none, it is no JSON, or reading fails. */
function readStored(storage) {
  try {
    const raw = storage.getItem(KEY);
    if (raw === null || raw === undefined) return { value: null, text: null };
    return { value: JSON.parse(raw), text: String(raw) };
  } catch {
    return { value: null, text: null };
  }
}

/** The stored value under KEY, or null when there is none, it is no JSON, or reading fails. */
export function loadFrom(storage) {
  return readStored(storage).value;
}

// --- the record's text -----------------------------------------------------------
/** Freezes every object reachable from the value, without recursion (a record may nest deep). */
function freezeAll(value) {
  const pending = [value];
  while (pending.length) {
    const next = pending.pop();
    if (next === null || typeof next !== 'object' || Object.isFrozen(next)) continue;
    Object.freeze(next);
    for (const key of Object.keys(next)) pending.push(next[key]);
  }
}

/**
 * Gives the record's text, byte for byte what JSON.stringify(record) gives, at a fraction of
 * its cost: each snapshot holds a full copy of the dossier and makes up most of the text, yet
 * it never changes once taken, so its text is kept and reused at every later save.
 *
 * A kept text stays valid because what it was made from cannot change unseen: the snapshot's
 * own members are compared at each save (a label set anew, a payload replaced, a member
 * added), and every object beneath them is frozen once its text is kept, so the payload of a
 * snapshot cannot be edited in place (in the page's strict code such an edit throws). Code
 * that wants another payload builds a new one.
 */
export function createRecordWriter() {
  const known = new WeakMap();

  function snapshotText(snapshot) {
    const keys = Object.keys(snapshot);
    const kept = known.get(snapshot);
    if (kept && kept.keys.length === keys.length
      && keys.every((key, i) => key === kept.keys[i] && snapshot[key] === kept.values[i])) return kept.text;
    const text = JSON.stringify(snapshot);
    const values = keys.map((key) => snapshot[key]);
    for (const value of values) freezeAll(value);
    known.set(snapshot, { keys, values, text });
    return text;
  }

  function entryText(entry) {
    if (entry !== null && typeof entry === 'object' && !Array.isArray(entry)) return snapshotText(entry);
    // As in any JSON array: what has no JSON form (undefined, a function, a hole) is null.
    const text = JSON.stringify(entry);
    return text === undefined ? 'null' : text;
  }

  // Pieces are joined with "+", which links the long texts instead of copying them (join
  // and template literals copy); the storage copies the result once, as it copies any text.
  function listText(list) {
    let text = '[';
    for (let i = 0; i < list.length; i++) text = text + (i ? ',' : '') + entryText(list[i]);
    return text + ']';
  }

  return function recordText(record) {
    let text = '{';
    let first = true;
    for (const key of Object.keys(record)) {
      const value = record[key];
      const member = key === 'snapshots' && Array.isArray(value) ? listText(value) : JSON.stringify(value);
      // As JSON.stringify does: a member without JSON form (undefined, a function) is left out.
      if (member === undefined) continue;
      text = text + (first ? '' : ',') + JSON.stringify(key) + ':' + member;
      first = false;
    }
    return text + '}';
  };
}

const UNAVAILABLE_STORAGE = Object.freeze({
  getItem() { throw new Error('local storage unavailable'); },
  setItem() { throw new Error('local storage unavailable'); },
});

/**
 * The page's local storage. Where the browser blocks it, reading the property itself throws;
 * the page then still starts (empty) and every save reports that nothing was stored.
 */
export function pageStorage(win = globalThis) {
  try {
    if (win.localStorage) return win.localStorage;
  } catch {
    // blocked by the browser's settings
  }
  return UNAVAILABLE_STORAGE;
}

/** Shows or hides the page's warning that the latest change was not stored. */
export function showSaveResult(stored) {
  const warning = typeof document === 'undefined' ? null : document.getElementById('saveWarning');
  if (warning) warning.classList.toggle('hidden', stored);
}

export function createStore(storage, reportSaveResult = showSaveResult) {
  const recordText = createRecordWriter();
  // The text of the record as last read or written: what the record was just before the
  // change being saved now, for the undo to go back to. Kept also when the write was refused,
  // since it still is what the page showed.
  let lastText = null;

  /** The record as stored now (read anew: at start, and when this window takes over editing). */
  function buildState() {
    const { value, text } = readStored(storage);
    lastText = value === null ? null : text;
    return buildRecord(value);
  }

  /** Writes the whole record; false when the storage refused it (full or unavailable). */
  function save(state) {
    let stored = true;
    try {
      lastText = recordText(state);
      storage.setItem(KEY, lastText);
    } catch {
      stored = false;
    }
    reportSaveResult(stored);
    return stored;
  }

  /**
   * Another window of the page saved: take its record over in place, so this window
   * neither shows an older dossier nor writes it back over the newer one at its next save.
   * A removed or unreadable entry is not adopted: this window's copy is then the only one.
   */
  function adoptChangesOfOtherWindows(app, win = globalThis) {
    win.addEventListener('storage', (event) => {
      if (event.key !== KEY || event.newValue === null) return;
      if (event.storageArea && event.storageArea !== storage) return;
      let value;
      try {
        value = JSON.parse(event.newValue);
      } catch {
        return;
      }
      lastText = event.newValue;
      replaceContents(app.state, buildRecord(value));
      app.render();
    });
  }

  return { buildState, save, adoptChangesOfOtherWindows, savedText: () => lastText };
}
