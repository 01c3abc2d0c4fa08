// What local storage holds beside the record, shared by the panels that read or change it: the
// ceiling of the storage (probed once per browser profile, then cached), the room it leaves the
// record, and when the last backup was made with how many changes since.
import { KEY } from '../domain/record.js';
import {
  CEILING_KEY, LAST_BACKUP_KEY, probeCeiling, usedByOthers, roomForRecord, readLastBackup,
  backupReminderRow, sizeWithSnapshot, snapshotTooLarge,
} from '../domain/budget.js';
import { pageStorage } from './store.js';
import { app } from './app.js';

let ceiling = null;

function storage() {
  return pageStorage();
}

function cachedCeiling() {
  try {
    const value = Number(storage().getItem(CEILING_KEY));
    return Number.isFinite(value) && value > 0 ? value : null;
  } catch {
    return null;
  }
}

/** The ceiling as cached by an earlier start; false when it has yet to be measured. */
export function readCeiling() {
  ceiling = cachedCeiling();
  return ceiling !== null;
}

/** Probes the ceiling (it writes megabytes) and caches it for later starts. */
export function measureCeiling() {
  ceiling = probeCeiling(storage());
  if (ceiling === null) return;
  try {
    storage().setItem(CEILING_KEY, String(ceiling));
  } catch {
    // measured again at the next start
  }
}

/** The characters the record may take now, null while the ceiling is unknown. */
export function roomNow() {
  try {
    return roomForRecord(ceiling, usedByOthers(storage(), KEY), KEY);
  } catch {
    return null;
  }
}

export const recordChars = () => (app.savedText() || '').length;

/** The last backup as remembered beside the record. */
export function lastBackup() {
  try {
    return readLastBackup(storage().getItem(LAST_BACKUP_KEY));
  } catch {
    return readLastBackup(null);
  }
}

function writeLastBackup(info) {
  try {
    storage().setItem(LAST_BACKUP_KEY, JSON.stringify(info));
  } catch {
    // Too full for even this: the reminder then stays, which is right.
  }
}

/** After a successful export or full backup. */
export function noteBackup(now = new Date()) {
  writeLastBackup({ at: now.toISOString(), changes: 0 });
}

/** After every save of the record. */
export function noteChange() {
  const info = lastBackup();
  writeLastBackup({ at: info.at, changes: info.changes + 1 });
}

export const backupRows = (state, now = Date.now()) => {
  const row = backupReminderRow(lastBackup(), state, now);
  return row ? [row] : [];
};

/** Null when the snapshot fits, else the message saying how much room it needs. */
export function snapshotWontFit(snapshotChars, snapshotCount) {
  const room = roomNow();
  if (room === null) return null;
  const needed = sizeWithSnapshot(recordChars(), snapshotCount, snapshotChars);
  return needed > room ? snapshotTooLarge(needed, room) : null;
}
