// The evidence files kept in the browser: one IndexedDB object store keyed by the
// EvidenceItem's id, holding the chosen file object itself, beside it each file's digest as
// the intake found it (the file object keeps its name, type, size and date, not its digest),
// and the marks of work under way that writes files (an intake, a restore). Also the files'
// digest. Version 2 added the digests and the marks; an earlier version of the page, which
// asks for version 1, can then no longer open the store, and so never removes a file that
// its own (older) record does not list.
import { sha256Hex } from './fileread.js';
import { openDatabase, openExistingDatabase } from './database.js';

export const DB_NAME = 'zelvo_light_files_v1';
export const DB_STORE = 'files';
export const DIGESTS = 'digests';
export const FILE_MARKS = 'marks';
const DB_VERSION = 2;
const STORES = [DB_STORE, DIGESTS, FILE_MARKS];

export function openFileDB() {
  return openDatabase(DB_NAME, DB_VERSION, STORES);
}

/**
 * Runs one transaction on the store of an open connection. `start` issues the requests and
 * may return the request whose result is wanted. Settles when the transaction completes or fails.
 */
function transact(db, mode, start, names = DB_STORE, { commitAtOnce = false } = {}) {
  return new Promise((resolve, reject) => {
    let request;
    let tx;
    try {
      tx = mode === 'readwrite' ? db.transaction(names, mode, { durability: 'strict' }) : db.transaction(names, mode);
      request = start(Array.isArray(names) ? Object.fromEntries(names.map((name) => [name, tx.objectStore(name)])) : tx.objectStore(names));
      // Every request issued: committed without waiting for the page, which may be closing.
      if (commitAtOnce) tx.commit();
    } catch (error) {
      reject(error);
      return;
    }
    tx.oncomplete = () => resolve(request ? request.result : undefined);
    tx.onerror = () => reject(tx.error || (request && request.error));
    tx.onabort = () => reject(tx.error || new DOMException('Transaction aborted', 'AbortError'));
  });
}

/**
 * One transaction on a connection of its own, closed once the transaction is done, so that
 * connections do not pile up over a long session.
 */
async function withStore(mode, start, names = DB_STORE) {
  const db = await openFileDB();
  try {
    return await transact(db, mode, start, names);
  } finally {
    db.close();
  }
}

/**
 * One connection for a run of writes (an intake of many files): `putAll(entries)` stores
 * files in a transaction of their own, safe once it settles; `close()`
 * ends the connection. A connection the browser closed meanwhile (storage cleared, another
 * version asked for) is opened again once.
 */
export async function openFileSession() {
  let db = await openFileDB();
  let closed = false;
  const reopen = () => {
    db = null;
  };
  db.onclose = reopen;
  db.onversionchange = () => {
    db.close();
    reopen();
  };
  return {
    /**
     * Stores every [id, file, digest] triple in one transaction, with the digest beside the
     * file and `mark` (when given) as the intake's mark: all are stored, or none.
     */
    async putAll(entries, mark = null) {
      if (closed) throw new DOMException('Session closed', 'InvalidStateError');
      if (!db) {
        db = await openFileDB();
        db.onclose = reopen;
      }
      return transact(db, 'readwrite', (stores) => {
        for (const [id, file, hash] of entries) {
          stores[DB_STORE].put(file, id);
          if (hash) stores[DIGESTS].put({ hash }, id);
          else stores[DIGESTS].delete(id);
        }
        if (mark) stores[FILE_MARKS].put(mark.value, mark.name);
      }, STORES, { commitAtOnce: true });
    },
    close() {
      closed = true;
      if (db) db.close();
      db = null;
    },
  };
}

function openExistingFileDB() {
  return openExistingDatabase(DB_NAME);
}

/** The ids (as text) that have an entry in the store; none when the database does not exist. */
export async function storedIds() {
  const db = await openExistingFileDB();
  if (!db) return new Set();
  try {
    if (!db.objectStoreNames.contains(DB_STORE)) return new Set();
    const keys = await transact(db, 'readonly', (store) => store.getAllKeys());
    return new Set(keys.map(String));
  } finally {
    db.close();
  }
}

/** Puts one file under the id; a digest kept for an earlier file under it goes. */
export function storeFileBlob(id, file) {
  return withStore('readwrite', (stores) => {
    stores[DB_STORE].put(file, id);
    stores[DIGESTS].delete(id);
  }, [DB_STORE, DIGESTS]);
}

export async function getFileBlob(id) {
  const value = await withStore('readonly', (store) => store.get(id));
  return value === undefined ? null : value;
}

/**
 * The stored files of many items through one connection and one transaction: a Map from
 * each id to its file, or to null when the store holds none. Opening a connection per file
 * costs more than reading it.
 */
export function getFileBlobs(ids) {
  const requests = [];
  return withStore('readonly', (store) => {
    for (const id of ids) {
      // A key the store cannot hold (an imported id of the wrong kind) has no file.
      try {
        requests.push([id, store.get(id)]);
      } catch {
        requests.push([id, { result: undefined }]);
      }
    }
  }).then(() => new Map(requests.map(([id, request]) => [id, request.result === undefined ? null : request.result])));
}

export function deleteFileBlob(id) {
  return withStore('readwrite', (stores) => {
    stores[DB_STORE].delete(id);
    stores[DIGESTS].delete(id);
  }, [DB_STORE, DIGESTS]);
}

export function clearFileDB() {
  return withStore('readwrite', (stores) => {
    stores[DB_STORE].clear();
    stores[DIGESTS].clear();
  }, [DB_STORE, DIGESTS]);
}

/**
 * What the store keeps under each of the keys: [{ key, file, hash }] for those it holds,
 * `hash` the digest kept beside the file ('' for a file stored before digests were kept).
 */
export async function storedEntries(keys) {
  const found = [];
  await withStore('readonly', (stores) => {
    for (const key of keys) {
      let file;
      let digest;
      try {
        file = stores[DB_STORE].get(key);
        digest = stores[DIGESTS].get(key);
      } catch {
        continue;
      }
      file.onsuccess = () => {
        if (file.result === undefined) return;
        const entry = { key, file: file.result, hash: '' };
        found.push(entry);
        digest.onsuccess = () => { if (digest.result && typeof digest.result.hash === 'string') entry.hash = digest.result.hash; };
      };
    }
  }, [DB_STORE, DIGESTS]);
  return found;
}

/** The keys as the store holds them (a number stays a number), for the ids given as text. */
export async function storedKeys(ids) {
  const wanted = new Set(ids.map(String));
  const db = await openExistingFileDB();
  if (!db) return [];
  try {
    if (!db.objectStoreNames.contains(DB_STORE)) return [];
    const keys = await transact(db, 'readonly', (store) => store.getAllKeys());
    return keys.filter((key) => wanted.has(String(key)));
  } finally {
    db.close();
  }
}

/** Removes the entries under the keys, with their digests, in one transaction. */
export function deleteEntries(keys) {
  return withStore('readwrite', (stores) => {
    for (const key of keys) {
      stores[DB_STORE].delete(key);
      stores[DIGESTS].delete(key);
    }
  }, [DB_STORE, DIGESTS]);
}

// --- marks of work under way ----------------------------------------------------------------

/** Every mark the store holds, as a Map; empty when the store was never made. */
export async function fileMarks() {
  const db = await openExistingFileDB();
  if (!db) return new Map();
  try {
    if (!db.objectStoreNames.contains(FILE_MARKS)) return new Map();
    const [keys, values] = await Promise.all([
      transact(db, 'readonly', (store) => store.getAllKeys(), FILE_MARKS),
      transact(db, 'readonly', (store) => store.getAll(), FILE_MARKS),
    ]);
    return new Map(keys.map((key, i) => [key, values[i]]));
  } finally {
    db.close();
  }
}

/** Removes the mark; with a token, only while the mark is still the one that carries it. */
export function clearFileMark(name, token = null) {
  return withStore('readwrite', (store) => {
    if (token === null) {
      store.delete(name);
      return;
    }
    const mark = store.get(name);
    mark.onsuccess = () => {
      if (mark.result && mark.result.token === token) store.delete(name);
    };
  }, FILE_MARKS);
}

/** Lower-case hex SHA-256 of bytes already read, or '' when digesting fails. */
export async function sha256Bytes(bytes) {
  try {
    return await sha256Hex(bytes);
  } catch {
    return '';
  }
}

/**
 * False when the database was never made: checking what the store holds must not create it
 * (the intake does, with its first file). True where the browser cannot tell.
 */
export async function fileStoreExists() {
  try {
    if (typeof indexedDB.databases !== 'function') return true;
    return (await indexedDB.databases()).some((db) => db.name === DB_NAME);
  } catch {
    return true;
  }
}

/** Lower-case hex SHA-256 of the whole content, or '' when reading or digesting fails. */
export async function sha256File(file) {
  let bytes;
  try {
    bytes = await file.arrayBuffer();
  } catch {
    return '';
  }
  return sha256Bytes(bytes);
}

/** The mark a restore leaves while it writes files; see openRestoreSession. */
export const RESTORE_MARK = 'restore';

/** In one transaction: the store as it was before a restore wrote `added` and kept `kept` ([id, key] pairs). */
function putBack(added, kept, { dropMark = false } = {}) {
  return withStore('readwrite', (stores) => {
    for (const id of added) {
      stores[DB_STORE].delete(id);
      stores[DIGESTS].delete(id);
    }
    for (const [id, key] of kept) {
      const old = stores[DB_STORE].get(key);
      const digest = stores[DIGESTS].get(key);
      old.onsuccess = () => {
        if (old.result === undefined) {
          stores[DB_STORE].delete(id);
          return;
        }
        stores[DB_STORE].put(old.result, id);
        stores[DB_STORE].delete(key);
        digest.onsuccess = () => {
          if (digest.result) stores[DIGESTS].put(digest.result, id);
          else stores[DIGESTS].delete(id);
          stores[DIGESTS].delete(key);
        };
      };
    }
    if (dropMark) stores[FILE_MARKS].delete(RESTORE_MARK);
  }, STORES);
}

/**
 * Writes a restore's files over what the store holds, keeping every entry it overwrites or
 * removes under a key of its own (which no item lists) until the restore can no longer be
 * undone. `write(entries)` takes [id, file] pairs, a null file taking the entry out, all in
 * one transaction: all are done, or none. Each write also leaves the restore's mark with
 * what it wrote and kept, so a start after an interrupted restore can put the store back
 * (`putBackInterruptedRestore`). `undo()` puts the store back as it was; `keptKeys()` are the
 * keys to drop once it cannot; `finish()` removes the mark once the record is restored too.
 */
export async function openRestoreSession({ name = '', now = new Date() } = {}) {
  const present = await storedIds();
  const prefix = `zelvo-ongedaan-${now.getTime()}-`;
  const kept = [];
  const added = [];
  const mark = (keeps, adds) => ({
    name, startedAt: now.toISOString(), kept: [...kept, ...keeps], added: [...added, ...adds],
  });
  return {
    async write(entries) {
      const keeps = [];
      const adds = [];
      await withStore('readwrite', (stores) => {
        for (const [id, file] of entries) {
          const key = String(id);
          if (!present.has(key)) {
            if (file) {
              stores[DB_STORE].put(file, id);
              stores[DIGESTS].delete(id);
              adds.push(id);
            }
            continue;
          }
          // Read before the write is issued: the kept entry is the one as it was.
          const old = stores[DB_STORE].get(id);
          const digest = stores[DIGESTS].get(id);
          old.onsuccess = () => {
            if (old.result !== undefined) stores[DB_STORE].put(old.result, prefix + key);
            if (file) stores[DB_STORE].put(file, id);
            else stores[DB_STORE].delete(id);
            digest.onsuccess = () => {
              if (digest.result) stores[DIGESTS].put(digest.result, prefix + key);
              stores[DIGESTS].delete(id);
            };
          };
          keeps.push([id, prefix + key]);
        }
        stores[FILE_MARKS].put(mark(keeps, adds), RESTORE_MARK);
      }, STORES);
      for (const pair of keeps) {
        present.delete(String(pair[0]));
        kept.push(pair);
      }
      added.push(...adds);
    },
    keptKeys: () => kept.map(([, key]) => key),
    undo: () => putBack(added, kept, { dropMark: true }),
    finish: () => clearFileMark(RESTORE_MARK),
  };
}

/** Puts the store back as it was before the restore whose mark a start found, and drops the mark. */
export function putBackInterruptedRestore(restoreMark) {
  const added = Array.isArray(restoreMark.added) ? restoreMark.added : [];
  const kept = Array.isArray(restoreMark.kept) ? restoreMark.kept.filter((pair) => Array.isArray(pair) && pair.length === 2) : [];
  return putBack(added, kept, { dropMark: true });
}
