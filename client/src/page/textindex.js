// The text of text evidence (.txt, .eml, .csv), read once from the file store and kept beside
// it, so the evidence search finds a file by what it says. An IndexedDB database of its own
// holds one entry per item id:
//   { format, hash, size, words, bytesRead, cut }
// `words` are the distinct words of the file's searchable text (domain/search.js), of at most
// the first MAX_TEXT_BYTES of the file; `cut` says the file was longer. An entry is current
// while its format is this one and its item's hash and size are those it was read for; any
// other is read again. The page keeps the current words in `app.texts` (id → words), a map
// that is replaced, never changed, whenever an entry is added.
//
// Everything here can be rebuilt from the file store, so a failure loses nothing: a file that
// cannot be read is searched by its fields only, an entry that cannot be written is read again
// at the next start.
import { app } from './app.js';
import { getFileBlob } from './filestore.js';
import { openDatabase } from './database.js';
import { text } from '../domain/util.js';
import { isFileAvailable } from '../domain/evidencesearch.js';
import { isTextEvidence, evidenceText, MAX_TEXT_BYTES } from '../domain/textcontent.js';
import { distinctWords, textPieces, searchableText } from '../domain/search.js';

export const TEXT_DB_NAME = 'zelvo_light_text_v1';
export const TEXT_STORE = 'texts';
const DB_VERSION = 1;
/** Raise when what is read from a file changes: older entries are then read again. */
export const TEXT_FORMAT = 1;

function openTextDB() {
  return openDatabase(TEXT_DB_NAME, DB_VERSION, [TEXT_STORE]);
}

/** One transaction on a connection of its own; `start` may return the request whose result is wanted. */
async function withTexts(mode, start) {
  const db = await openTextDB();
  try {
    return await new Promise((resolve, reject) => {
      const tx = db.transaction(TEXT_STORE, mode);
      const request = start(tx.objectStore(TEXT_STORE));
      tx.oncomplete = () => resolve(request ? request.result : undefined);
      tx.onerror = () => reject(tx.error);
      tx.onabort = () => reject(tx.error || new DOMException('Transaction aborted', 'AbortError'));
    });
  } finally {
    db.close();
  }
}

/** Every stored entry by id. */
async function storedEntries() {
  const found = { result: new Map() };
  await withTexts('readonly', (store) => {
    const cursor = store.openCursor();
    cursor.onsuccess = () => {
      const at = cursor.result;
      if (!at) return;
      found.result.set(String(at.key), at.value);
      at.continue();
    };
    return found;
  });
  return found.result;
}

const isCurrent = (entry, item) => Boolean(entry) && entry.format === TEXT_FORMAT
  && entry.hash === text(item.hash) && entry.size === Number(item.size || 0) && typeof entry.words === 'string';

/** Entries of this session by id: what the store held at start and what was read since. */
let known = new Map();
/** Items whose file could not be read this session: not tried again until the next start. */
const unreadable = new Set();

function showTexts() {
  const texts = new Map();
  for (const item of app.state.evidence) {
    const entry = known.get(text(item.id));
    if (isCurrent(entry, item)) texts.set(text(item.id), entry.words);
  }
  app.texts = texts;
  // Only a search shows what the texts change.
  if (text(app.evidenceQuery).trim()) app.render('evidence');
}

const pause = () => new Promise((resolve) => setTimeout(resolve, 0));

/** The entry for an item from its file: read in pieces, the page drawing in between. */
async function readEntry(item, file) {
  const cut = file.size > MAX_TEXT_BYTES;
  const bytes = new Uint8Array(await file.slice(0, MAX_TEXT_BYTES).arrayBuffer());
  const words = distinctWords();
  for (const piece of textPieces(evidenceText(item, bytes))) {
    words.add(searchableText([piece]));
    await pause();
  }
  return { format: TEXT_FORMAT, hash: text(item.hash), size: Number(item.size || 0), words: words.text(), bytesRead: bytes.length, cut };
}

/** The items whose text is wanted and not yet read. */
function waiting() {
  return app.state.evidence.filter((item) => isTextEvidence(item) && !isCurrent(known.get(text(item.id)), item)
    && !unreadable.has(text(item.id)) && isFileAvailable(item, app.available));
}

const handed = new Map();
let started = false;
/** Counts the wipes: a read begun before one keeps nothing. */
let generation = 0;
let running = null;
let again = false;

async function readWaiting() {
  const round = generation;
  for (let items = waiting(); items.length && round === generation; items = waiting()) {
    for (const item of items) {
      if (round !== generation) return;
      const id = text(item.id);
      // The intake hands its files over, so they are not read back from the store.
      const file = handed.get(id) || await getFileBlob(id).catch(() => null);
      handed.delete(id);
      let entry = null;
      try {
        entry = file ? await readEntry(item, file) : null;
      } catch {
        entry = null;
      }
      // A wipe while the file was read: its words go with the rest.
      if (round !== generation) return;
      if (!entry) {
        unreadable.add(id);
        continue;
      }
      known.set(id, entry);
      await withTexts('readwrite', (store) => {
        store.put(entry, id);
      }).catch(() => {});
      showTexts();
    }
  }
}

/**
 * Reads the text of every text evidence item that has none yet, one file after another: after
 * an intake (`files`, id → file, are the files it still holds) and whenever the file store was
 * asked anew what it holds (at start, after an import).
 */
export function indexTexts(files = new Map()) {
  for (const [id, file] of files) handed.set(String(id), file);
  // Until the start has read what the index holds, every file would look unread.
  if (!started) return Promise.resolve();
  if (running) {
    again = true;
    return running;
  }
  running = (async () => {
    // Cleared in the step that last looks at `again`: a call after that look and before a
    // later clearing would find `running` set, rely on it and be lost.
    try {
      do {
        again = false;
        await readWaiting();
      } while (again);
    } finally {
      running = null;
    }
  })();
  return running;
}

/** At start: the texts the store holds, then those still to read. */
export async function startTextIndex() {
  try {
    known = (await textIndexExists()) ? await storedEntries() : new Map();
  } catch {
    known = new Map();
  }
  started = true;
  showTexts();
  return indexTexts();
}

/**
 * Takes out the entries of items no longer in the record (as the file store's clean-up does
 * its files). Writes only when there is one to take out, and creates no database.
 */
export async function pruneTextIndex(listedIds) {
  if (!(await textIndexExists())) return;
  const keys = await withTexts('readonly', (store) => store.getAllKeys());
  const listed = listedIds();
  const unlisted = keys.filter((key) => !listed.has(String(key)));
  if (!unlisted.length) return;
  await withTexts('readwrite', (store) => {
    for (const key of unlisted) store.delete(key);
  });
  for (const key of unlisted) known.delete(String(key));
}

/** False when the database was never made; true where the browser cannot tell. */
async function textIndexExists() {
  try {
    if (typeof indexedDB.databases !== 'function') return true;
    return (await indexedDB.databases()).some((db) => db.name === TEXT_DB_NAME);
  } catch {
    return true;
  }
}

/** The dossier was wiped: every text read goes with it. */
export async function clearTextIndex() {
  generation += 1;
  known = new Map();
  unreadable.clear();
  handed.clear();
  app.texts = new Map();
  if (!(await textIndexExists())) return;
  await withTexts('readwrite', (store) => {
    store.clear();
  });
}
