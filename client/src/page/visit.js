// The demo as a visit: the demo dossier is shown in place of the user's own, whose record (in
// the browser's database, store.js) and files are never written while it lasts, and "Demo
// verlaten" brings them back. The demo's record lives apart, in local storage under a key of
// its own (DEMO_KEY; it is small): nothing the demo does can write over or mix with the own
// dossier, and a window closed during the visit (or a browser killed) starts again in the
// demo, with its bar and the way back. The own dossier's files stay in the file store, kept
// from the offer of files no item lists (`idsKeptAside`); the files the demo took in are
// removed when it is left.
//
// One record place serves the page's save, its saved record and the following of other windows:
// the store's while the own dossier is shown, the demo's slot during a visit; whether a visit is
// under way is whether DEMO_KEY holds a record.
import { app } from './app.js';
import { closeUndo } from './undo.js';
import { IMPORT, dossierWorkUnderWay, asDossierWork } from './dossierwork.js';
import { deleteFileBlob } from './filestore.js';
import { refreshAvailability } from './availability.js';
import { buildRecord, replaceContents } from '../domain/record.js';
import { text } from '../domain/util.js';

export const DEMO_KEY = 'zelvo_light_demo_v1';

/** The ids of the items a record lists, as text. */
const listedIds = (record) => new Set(record.evidence.map((item) => text(item.id)));

/** A saved record as the undo keeps it (the shape of the store's `savedRecord()`, see recordFromSaved). */
function savedView(value) {
  const keys = Object.keys(value);
  return Object.freeze({ keys, values: new Map(keys.map((key) => [key, value[key]])), lists: {} });
}

/** The demo's record in local storage, written whole at every save. */
export function demoSlot(storage) {
  let lastText = null;
  const read = () => {
    try {
      const raw = storage.getItem(DEMO_KEY);
      return raw === null || raw === undefined ? null : String(raw);
    } catch {
      return null;
    }
  };
  const parsed = (raw) => {
    try {
      return raw === null ? null : JSON.parse(raw);
    } catch {
      return null;
    }
  };
  return {
    /** Whether a readable demo record is stored, read anew. */
    holds: () => parsed(read()) !== null,
    load() {
      lastText = read();
      return buildRecord(parsed(lastText));
    },
    /** False when the storage refused it (full, or unavailable). */
    save(state) {
      try {
        const written = JSON.stringify(state);
        storage.setItem(DEMO_KEY, written);
        lastText = written;
        return true;
      } catch {
        return false;
      }
    },
    /** A copy of the record as last saved, or null. */
    saved: () => {
      const value = parsed(lastText);
      return value === null ? null : savedView(value);
    },
    remove() {
      lastText = null;
      try {
        storage.removeItem(DEMO_KEY);
      } catch {
        // Unavailable storage: nothing was stored there either.
      }
    },
  };
}

/**
 * The page's record place around the store (store.js): the store's own functions while the own
 * dossier is shown; during a visit `save`, `savedRecord`, `written` and `replaceWith` act on the
 * demo's slot. `open`, `reload` and `followOtherWindows` give the record shown.
 */
export function createRecordPlace(store, storage, report = () => {}) {
  const demo = demoSlot(storage);
  let visiting = false;
  let lastSave = true;
  // The ids the own dossier lists, as last read; kept from the offer of unlisted files.
  let ownIds = new Set();

  const shownRecord = async (own) => {
    ownIds = listedIds(own);
    visiting = demo.holds();
    return visiting ? demo.load() : own;
  };

  return {
    get visiting() {
      return visiting;
    },
    idsKeptAside: () => (visiting ? ownIds : new Set()),
    async open(options) {
      const opened = await store.open(options);
      return { ...opened, record: await shownRecord(opened.record) };
    },
    reload: async () => shownRecord(await store.reload()),
    save(state, options) {
      if (!visiting) return store.save(state, options);
      lastSave = demo.save(state);
      report(lastSave);
      return lastSave;
    },
    savedRecord: () => (visiting ? demo.saved() : store.savedRecord()),
    written: () => (visiting ? Promise.resolve(lastSave) : store.written()),
    replaceWith(record, adopt, options) {
      if (!visiting) return store.replaceWith(record, adopt, options);
      const stored = demo.save(record);
      if (stored) adopt();
      return Promise.resolve(stored);
    },
    /**
     * Calls `adopt(record)` with the record to show after another window saved its own dossier,
     * or started or ended a visit. The own dossier's saves do not reach a window in the demo.
     */
    followOtherWindows(adopt, win = globalThis) {
      store.followOtherWindows((own) => {
        ownIds = listedIds(own);
        if (!visiting) adopt(own);
      });
      win.addEventListener('storage', async (event) => {
        if (event.key !== DEMO_KEY || (event.storageArea && event.storageArea !== storage)) return;
        const nowVisiting = demo.holds();
        if (nowVisiting) {
          visiting = true;
          adopt(demo.load());
        } else if (visiting) {
          visiting = false;
          adopt(await store.reload());
        }
      });
    },
    /** Starts showing `record` as the demo; false (and no visit) when it could not be stored. */
    startVisit(record, own) {
      if (visiting || !demo.save(record)) return false;
      ownIds = listedIds(own);
      visiting = true;
      return true;
    },
    /** Ends the visit: the own dossier's record as stored, which the visit never touched. */
    async endVisit() {
      demo.remove();
      visiting = false;
      return store.reload();
    },
  };
}

let place = null;

/** The page's record place, made once at start around its store. */
export function openRecordPlace(store, storage, report) {
  place = createRecordPlace(store, storage, report);
  return place;
}

/** Whether the demo is shown now. */
export const visiting = () => Boolean(place && place.visiting);

/** The file-store ids to keep beyond those the shown record lists: the own dossier's during a visit. */
export const idsKeptAside = () => (place ? place.idsKeptAside() : new Set());

export const NOT_SAVED_YET = 'not-saved';
export const BUSY = 'busy';

/**
 * Swaps the dossier shown as an import does (dossierwork.js): refused (BUSY) while an intake or
 * an import runs, and files chosen meanwhile are refused; other work in flight lands first, and
 * what could still be undone no longer can.
 */
async function swapping(swap) {
  if (dossierWorkUnderWay() !== null) return BUSY;
  await app.idle();
  if (dossierWorkUnderWay() !== null) return BUSY;
  return asDossierWork(IMPORT, () => {
    closeUndo();
    return swap();
  });
}

/**
 * Starts the visit with the demo record: true, else why not (BUSY; NOT_SAVED_YET: the own
 * dossier's last change has not reached the database, so leaving the demo could not bring it
 * back; false: the demo could not be stored).
 */
export function startVisit(demoRecord) {
  if (visiting()) return Promise.resolve(true);
  return swapping(async () => {
    if (!(await app.written())) return NOT_SAVED_YET;
    const record = buildRecord(demoRecord);
    if (!place.startVisit(record, app.state)) return false;
    replaceContents(app.state, record);
    app.render();
    return true;
  });
}

/**
 * Ends the visit: the own dossier comes back as it was; the files the demo took in are removed.
 * True, or BUSY while an intake runs.
 */
export function leaveVisit() {
  if (!visiting()) return Promise.resolve(true);
  return swapping(leaving);
}

async function leaving() {
  const demoIds = listedIds(app.state);
  replaceContents(app.state, await place.endVisit());
  app.render();
  const own = listedIds(app.state);
  for (const id of demoIds) {
    if (own.has(id)) continue;
    try {
      await deleteFileBlob(id);
    } catch {
      // Left in the store unlisted; the page offers it back, or to remove it, at a later start.
    }
  }
  await refreshAvailability();
  return true;
}
