// The evidence files kept in the browser: one IndexedDB object store keyed by the
// EvidenceItem's id, holding the chosen file object itself. Also the files' digest.
import { sha256Hex } from './fileread.js';

export const DB_NAME = 'zelvo_light_files_v1';
export const DB_STORE = 'files';
const DB_VERSION = 1;

export function openFileDB() {
  return new Promise((resolve, reject) => {
    let request;
    try {
      request = indexedDB.open(DB_NAME, DB_VERSION);
    } catch (error) {
      reject(error);
      return;
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(DB_STORE)) db.createObjectStore(DB_STORE);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

/**
 * Runs one transaction on the store of an open connection. `start` issues the requests and
 * may return the request whose result is wanted. Settles when the transaction completes or fails.
 */
function transact(db, mode, start) {
  return new Promise((resolve, reject) => {
    let request;
    let tx;
    try {
      tx = db.transaction(DB_STORE, mode);
      request = start(tx.objectStore(DB_STORE));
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
async function withStore(mode, start) {
  const db = await openFileDB();
  try {
    return await transact(db, mode, start);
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
    /** Stores every [id, file] pair in one transaction: all are stored, or none. */
    async putAll(entries) {
      if (closed) throw new DOMException('Session closed', 'InvalidStateError');
      if (!db) {
        db = await openFileDB();
        db.onclose = reopen;
      }
      return transact(db, 'readwrite', (store) => {
        for (const [id, file] of entries) store.put(file, id);
      });
    },
    close() {
      closed = true;
      if (db) db.close();
      db = null;
    },
  };
}

/** The database as it stands, or null when there is none: asking must not create it. */
function openExistingFileDB() {
  return new Promise((resolve, reject) => {
    let request;
    try {
      request = indexedDB.open(DB_NAME);
    } catch (error) {
      reject(error);
      return;
    }
    let absent = false;
    request.onupgradeneeded = () => {
      absent = true;
      request.transaction.abort();
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => (absent ? resolve(null) : reject(request.error));
  });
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

export function storeFileBlob(id, file) {
  return withStore('readwrite', (store) => {
    store.put(file, id);
  });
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
  return withStore('readwrite', (store) => {
    store.delete(id);
  });
}

export function clearFileDB() {
  return withStore('readwrite', (store) => {
    store.clear();
  });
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

/**
 * Removes every entry whose key is not in the set `listedIds()` gives, asked for inside the
 * transaction, so an entry put meanwhile by an intake (whose item is already in the record)
 * is never caught. Gives the number removed. Run at start, before anything can be undone.
 */
export function removeUnlisted(listedIds) {
  return withStore('readwrite', (store) => {
    const removed = { result: 0 };
    const keys = store.getAllKeys();
    keys.onsuccess = () => {
      const listed = listedIds();
      for (const key of keys.result) {
        if (!listed.has(String(key))) {
          store.delete(key);
          removed.result += 1;
        }
      }
    };
    return removed;
  });
}

/**
 * Writes a restore's files over what the store holds, keeping every entry it overwrites or
 * removes under a key of its own (which no item lists, so the clean-up at the next start
 * removes it) until the restore can no longer be undone. `write(entries)` takes [id, file]
 * pairs, a null file taking the entry out, all in one transaction: all are done, or none.
 * `undo()` puts the store back as it was; `keptKeys()` are the keys to drop once it cannot.
 */
export async function openRestoreSession() {
  const present = await storedIds();
  const prefix = `zelvo-ongedaan-${Date.now()}-`;
  const kept = [];
  const added = [];
  return {
    async write(entries) {
      const keeps = [];
      const adds = [];
      await withStore('readwrite', (store) => {
        for (const [id, file] of entries) {
          const key = String(id);
          if (!present.has(key)) {
            if (file) {
              store.put(file, id);
              adds.push(id);
            }
            continue;
          }
          // Read before the write is issued: the kept entry is the one as it was.
          const old = store.get(id);
          old.onsuccess = () => {
            if (old.result !== undefined) store.put(old.result, prefix + key);
            if (file) store.put(file, id);
            else store.delete(id);
          };
          keeps.push([id, prefix + key]);
        }
      });
      for (const pair of keeps) {
        present.delete(String(pair[0]));
        kept.push(pair);
      }
      added.push(...adds);
    },
    keptKeys: () => kept.map(([, key]) => key),
    async undo() {
      await withStore('readwrite', (store) => {
        for (const id of added) store.delete(id);
        for (const [id, key] of kept) {
          const old = store.get(key);
          old.onsuccess = () => {
            if (old.result === undefined) {
              store.delete(id);
              return;
            }
            store.put(old.result, id);
            store.delete(key);
          };
        }
      });
    },
  };
}
