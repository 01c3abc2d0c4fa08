// Keeps the Dossier in the browser's database (the layout: domain/recordlayout.js). The page
// holds the live record in memory, loaded once at start; every save starts its transaction
// in the task of the change, with strict durability, and writes only what changed, so a
// change is on disk moments later however large the dossier and however the browser ends.
// Other windows learn of each save through a broadcast channel and read the record anew.
//
// A record found in local storage, where earlier versions kept it, is moved at the first
// start; only once the move has committed does local storage get, in its place, a small
// record telling an earlier version where the dossier went (`STUB`). An interrupted move is
// simply made again; a stale copy left by a lost local-storage write is recognised by its
// digest and never moved twice.
import { KEY, buildRecord, freshDefault } from '../domain/record.js';
import {
  RECORD_DB_NAME, RECORD_DB_VERSION, RECORD_STORES, PARTS, ITEMS, SNAPSHOTS, PAYLOADS, MARKS,
  createRecordWriter, assembleRecord, chunkedEntries, recordFromSaved, exportTextWithPayloads, hasStoredPayload,
} from '../domain/recordlayout.js';
import { snapshotText, makeSnapshot } from '../domain/backup.js';
import { holdsAnything } from '../domain/undo.js';
import { sha256Hex } from './fileread.js';
import { openDatabase } from './database.js';

const CHANNEL_NAME = 'zelvo_light_record_v1';
const MIGRATION = 'migration';

/** The mark left in local storage for an earlier version: what it shows as its dossier. */
export const MOVED_MEMBER = 'recordMovedTo';
export const STUB = Object.freeze({
  caseName: '⚠️ Je dossier staat nu in een nieuwere versie van ZELVO Light. Open die versie om verder te werken: '
    + 'wat je hier invoert, komt er niet vanzelf in.',
  events: [],
  evidence: [],
  tasks: [],
  actors: [],
  checklist: {},
  snapshots: [],
  gapThreshold: 30,
  reminderThreshold: 14,
  financialStatus: 'nvt',
  [MOVED_MEMBER]: RECORD_DB_NAME,
});
export const STUB_TEXT = JSON.stringify(STUB);
export const OLDER_VERSION_LABEL = 'Bewaard door een oudere versie van ZELVO Light';

const UNAVAILABLE_STORAGE = Object.freeze({
  getItem() { throw new Error('local storage unavailable'); },
  setItem() { throw new Error('local storage unavailable'); },
});

/**
 * The page's local storage. Where the browser blocks it, reading the property itself throws;
 * the page then still starts and simply finds no earlier record there.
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

/** Room left in the browser's storage quota in bytes; Infinity where the browser cannot tell. */
export async function freeRoom() {
  try {
    const { usage, quota } = await navigator.storage.estimate();
    return Number.isFinite(quota) && Number.isFinite(usage) ? Math.max(0, quota - usage) : Infinity;
  } catch {
    return Infinity;
  }
}

// --- the database -----------------------------------------------------------------------------

function openRecordDatabase() {
  return openDatabase(RECORD_DB_NAME, RECORD_DB_VERSION, RECORD_STORES, chunkItemsOfVersion1);
}

const pairs = (keys, values) => keys.map((key, i) => [key, values[i]]);

/** Version 1 kept an entry per item: they go into chunks, in the upgrade's transaction. */
function chunkItemsOfVersion1(transaction, oldVersion) {
  if (oldVersion !== 1) return;
  const items = transaction.objectStore(ITEMS);
  const keys = items.getAllKeys();
  const values = items.getAll();
  values.onsuccess = () => {
    const chunks = chunkedEntries(pairs(keys.result, values.result));
    items.clear();
    for (const [key, value] of chunks) items.put(value, key);
  };
}

/** Everything but the payloads, in one transaction: one consistent record. */
function readRecordEntries(db) {
  return new Promise((resolve, reject) => {
    const tx = db.transaction([PARTS, ITEMS, SNAPSHOTS, MARKS], 'readonly');
    const got = {};
    for (const name of [PARTS, ITEMS, SNAPSHOTS, MARKS]) {
      const keys = tx.objectStore(name).getAllKeys();
      const values = tx.objectStore(name).getAll();
      keys.onsuccess = () => { got[`${name}Keys`] = keys.result; };
      values.onsuccess = () => { got[name] = values.result; };
    }
    tx.oncomplete = () => resolve({
      parts: new Map(pairs(got.partsKeys, got.parts)),
      items: pairs(got.itemsKeys, got.items),
      snapshots: pairs(got.snapshotsKeys, got.snapshots),
      marks: new Map(pairs(got.marksKeys, got.marks)),
    });
    tx.onabort = () => reject(tx.error);
  });
}

function readPayloads(db, numbers) {
  return new Promise((resolve, reject) => {
    const tx = db.transaction(PAYLOADS, 'readonly');
    const texts = new Map();
    for (const n of new Set(numbers)) {
      const request = tx.objectStore(PAYLOADS).get(n);
      request.onsuccess = () => { if (typeof request.result === 'string') texts.set(n, request.result); };
    }
    tx.oncomplete = () => resolve(texts);
    tx.onabort = () => reject(tx.error);
  });
}

function applyOp(tx, [op, store, key, value]) {
  if (op === 'put') tx.objectStore(store).put(value, key);
  else if (op === 'delete') tx.objectStore(store).delete(key);
  else if (op === 'clear') tx.objectStore(store).clear();
  // ['deleteList', list]: every item of that list.
  else if (op === 'deleteList') tx.objectStore(ITEMS).delete(IDBKeyRange.bound([store], [store, []]));
}

async function digestOfText(text) {
  return sha256Hex(new TextEncoder().encode(text));
}

// --- the store --------------------------------------------------------------------------------

/**
 * The page's store. `open()` loads the record (moving an earlier one out of local storage)
 * and gives { record, notes }; from then on `save(state)` writes each change.
 */
export function createStore({ storage = pageStorage(), report = showSaveResult } = {}) {
  const writer = createRecordWriter();
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(CHANNEL_NAME) : null;
  let db = null;
  let reconnecting = null;
  let lastWrite = Promise.resolve(true);
  let holding = 0;
  let heldSave = null;
  let finishing = [];

  function connect() {
    if (!reconnecting) {
      reconnecting = openRecordDatabase().then((opened) => {
        db = opened;
        // Closed by the browser (its data cleared) or for a newer version: opened anew at the next write.
        db.onclose = () => { db = null; };
        db.onversionchange = () => { db.close(); db = null; };
        reconnecting = null;
        return opened;
      }, (error) => {
        reconnecting = null;
        throw error;
      });
    }
    return reconnecting;
  }

  /**
   * Runs one write transaction over every store; true once it committed. It is told to commit
   * at once: a page closed right after a change does not take the change down with it.
   */
  function transact(ops) {
    const run = (database) => new Promise((resolve) => {
      let tx;
      try {
        tx = database.transaction(RECORD_STORES, 'readwrite', { durability: 'strict' });
        for (const op of ops) applyOp(tx, op);
        tx.commit();
      } catch {
        if (tx) try { tx.abort(); } catch { /* already ended */ }
        resolve(false);
        return;
      }
      tx.oncomplete = () => resolve(true);
      tx.onabort = () => resolve(false);
    });
    // Without a connection the write waits for the next one: only after the browser closed it.
    return db ? run(db) : connect().then(run, () => false);
  }

  function issue(change) {
    const ops = [...change.ops, ...finishing.map((name) => ['delete', MARKS, name])];
    finishing = [];
    const written = transact(ops);
    lastWrite = written;
    written.then((ok) => {
      if (ok) {
        writer.landed(change.revision);
        if (channel) channel.postMessage({ revision: change.revision });
      } else {
        writer.lost(change.revision);
      }
      report(ok);
    });
    return written;
  }

  /** The writer's changes, or { error } for a record that has no JSON form (nothing of it is then stored). */
  function changesOf(state, options) {
    try {
      return { change: writer.changes(state, options) };
    } catch (error) {
      return { error };
    }
  }

  /**
   * Writes what changed since the last save; false when it cannot even be started (the
   * warning then shows). Whether it landed, `written()` tells. An undoable save keeps what
   * the undo may bring back; any other one lets the database drop it.
   */
  function save(state, { undoable = false } = {}) {
    if (holding > 0) {
      heldSave = { state, undoable: undoable || Boolean(heldSave && heldSave.undoable) };
      return true;
    }
    const made = changesOf(state, { collect: !undoable });
    if (made.error) {
      report(false);
      return false;
    }
    if (made.change) issue(made.change);
    // Nothing to write while every write landed: the database holds what the page shows.
    else if (writer.settled) report(true);
    else if (finishing.length) lastWrite = transact(finishing.splice(0).map((name) => ['delete', MARKS, name]));
    return true;
  }

  function releaseHeld() {
    const held = heldSave;
    heldSave = null;
    if (held && holding === 0) save(held.state, { undoable: held.undoable });
  }

  /**
   * Writes `record` whole in place of the stored one before the page shows it: `adopt()` runs
   * once it has committed (and not at all when it could not be stored), so the dossier never
   * shows what was not stored. Saves asked for meanwhile wait for it. `finish` names marks
   * this write ends. Resolves true when stored; rejects with RecordNotSerializableError for a
   * record that has no JSON form.
   */
  async function replaceWith(record, adopt, { finish = [] } = {}) {
    holding += 1;
    try {
      const made = changesOf(record, { collect: false });
      if (made.error) throw made.error;
      finishing.push(...finish);
      // The very record stored already: nothing to write but the marks it ends.
      const ok = made.change ? await issue(made.change) : await transact(finishing.splice(0).map((name) => ['delete', MARKS, name]));
      if (ok) adopt();
      return ok;
    } finally {
      holding -= 1;
      releaseHeld();
    }
  }

  async function readStored() {
    const database = db || await connect();
    const entries = await readRecordEntries(database);
    return { entries, loaded: assembleRecord(entries) };
  }

  /**
   * A local-storage record to move: { record, text } when there is one to move now, else
   * what it stands for: { stale } (left behind by a lost write after the move), { stub },
   * { older } (a record an earlier version saved since), or null.
   */
  async function localRecord(parts) {
    let text;
    try {
      text = storage.getItem(KEY);
    } catch {
      return null;
    }
    if (text === null || text === undefined || text === STUB_TEXT) return text === STUB_TEXT ? { stub: true } : null;
    let value;
    try {
      value = JSON.parse(text);
    } catch {
      return null;
    }
    const moved = parts.get(MIGRATION);
    if (!parts.has('head')) return { record: buildRecord(value), text };
    if (moved && moved.digest === await digestOfText(text)) return { stale: true };
    return { older: buildRecord(value) };
  }

  function writeStub() {
    try {
      storage.setItem(KEY, STUB_TEXT);
    } catch {
      // Written again at the next start, which finds the old record still there.
    }
  }

  /**
   * Work an earlier version saved after the move is kept, not lost: as snapshots (its own
   * ones first), to download and import when wanted.
   */
  function keepOlderWork(state, older, now) {
    const label = `${OLDER_VERSION_LABEL} (${now.toLocaleDateString('nl-BE')})`;
    delete older[MOVED_MEMBER];
    const own = older.snapshots;
    older.snapshots = [];
    if (!holdsAnything(older) && own.length === 0) return null;
    state.snapshots.push(...own);
    if (holdsAnything(older)) state.snapshots.push(makeSnapshot(older, label, now));
    return label;
  }

  /**
   * Opens the database and builds the live record: { record, notes }, notes saying what the
   * start found ({ moved, olderWork, missing, marks }).
   */
  async function open({ now = new Date() } = {}) {
    const { entries, loaded } = await readStored();
    writer.adopt(loaded.knowledge);
    const found = await localRecord(entries.parts);
    const notes = { moved: false, olderWork: null, missing: loaded.lost, marks: entries.marks };
    let record = loaded.record || freshDefault();
    if (found && found.record) {
      record = found.record;
      const digest = await digestOfText(found.text);
      const made = changesOf(record, { collect: true });
      if (made.change) {
        made.change.ops.push(['put', PARTS, MIGRATION, { digest, at: now.toISOString() }]);
        issue(made.change).then((ok) => { if (ok) writeStub(); });
        notes.moved = true;
      }
    } else if (found && found.stale) {
      writeStub();
    } else if (found && found.older) {
      notes.olderWork = keepOlderWork(record, found.older, now);
      const made = changesOf(record, { collect: false });
      if (made.change) issue(made.change).then((ok) => { if (ok) writeStub(); });
      else writeStub();
    }
    return { record, notes };
  }

  /** The record as stored now (when another window saved, or this one takes over editing). */
  async function reload() {
    const { loaded } = await readStored();
    writer.adopt(loaded.knowledge);
    return loaded.record || freshDefault();
  }

  /** Calls `adopt(record)` with the stored record after each save of another window; reads coalesce. */
  function followOtherWindows(adopt) {
    if (!channel) return;
    let reading = false;
    let again = false;
    channel.onmessage = async () => {
      if (reading) {
        again = true;
        return;
      }
      reading = true;
      try {
        do {
          again = false;
          try {
            adopt(await reload());
          } catch {
            // Unreadable now: the next save of the other window tries again.
          }
        } while (again);
      } finally {
        reading = false;
      }
    };
  }

  async function payloadTexts(snapshots) {
    const numbers = snapshots.filter(hasStoredPayload).map((s) => s.data.n);
    if (numbers.length === 0) return new Map();
    return readPayloads(db || await connect(), numbers);
  }

  return {
    open,
    save,
    replaceWith,
    reload,
    followOtherWindows,
    /** Settles once every write issued so far has ended: true when the last one landed. */
    written: () => lastWrite,
    /** The record as last saved, for an undo (see recordFromSaved). */
    savedRecord: () => writer.saved(),
    recordFromSaved,
    /** Leaves a mark of work under way; it stays until `finishWithNextSave(name)`'s save lands. */
    mark(name, value) {
      lastWrite = transact([['put', MARKS, name, value]]);
      return lastWrite;
    },
    finishWithNextSave(name) {
      finishing.push(name);
    },
    /** Removes a mark without a save (the work it marked changed nothing). */
    clearMark(name) {
      lastWrite = transact([['delete', MARKS, name]]);
      return lastWrite;
    },
    /** The export file's text, snapshot payloads read from the database. */
    async exportText(dossier, now = new Date()) {
      const texts = await payloadTexts(dossier.snapshots || []);
      return exportTextWithPayloads(dossier, now, (s) => texts.get(s.data.n));
    },
    /** A snapshot's download text, or null when it has no payload. */
    async snapshotText(snapshot) {
      if (!hasStoredPayload(snapshot)) return snapshotText(snapshot);
      const texts = await payloadTexts([snapshot]);
      return texts.has(snapshot.data.n) ? texts.get(snapshot.data.n) : null;
    },
  };
}
