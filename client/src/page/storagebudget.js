// What the page knows of its storage, shared by the panels that read or change it: the browser's
// latest answer on how much of its quota the dossier's database uses (asked again at every
// render of the budget), what a snapshot would need of it, and, in local storage beside the
// old record's key, when the last backup was made with how many changes since.
import {
  LAST_BACKUP_KEY, readLastBackup, backupReminderRow, databaseUsage, snapshotTooLarge,
} from '../domain/budget.js';
import { pageStorage } from './store.js';

// What a snapshot takes in the database beyond its text.
const SNAPSHOT_MARGIN = 1.2;

let estimate = null;
let estimating = false;
let estimateAgain = false;
let remembered = null;

function storage() {
  return pageStorage();
}

/** { usage, quota } of the database as the browser last answered, null before it did. */
export const latestEstimate = () => estimate;

/**
 * Asks the browser anew and calls `then()` once it answered; asked while an answer is on its way,
 * it asks once more after it, as saves go on meanwhile.
 */
export function refreshEstimate(then) {
  if (!navigator.storage || !navigator.storage.estimate) return;
  if (estimating) {
    estimateAgain = true;
    return;
  }
  estimating = true;
  estimateAgain = false;
  navigator.storage.estimate().then((answer) => {
    estimate = databaseUsage(answer);
  }, () => {}).finally(() => {
    estimating = false;
    then();
    if (estimateAgain) refreshEstimate(then);
  });
}

/** The last backup as remembered beside the record (read once, then kept). */
export function lastBackup() {
  if (!remembered) {
    try {
      remembered = readLastBackup(storage().getItem(LAST_BACKUP_KEY));
    } catch {
      remembered = readLastBackup(null);
    }
  }
  return remembered;
}

function writeLastBackup(info) {
  remembered = info;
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

/**
 * Null when the snapshot fits in what the browser's quota left at its latest answer, else the
 * message saying how much room it needs.
 */
export function snapshotWontFit(snapshot) {
  if (!estimate || !Number.isFinite(estimate.quota) || !Number.isFinite(estimate.usage)) return null;
  const needed = Math.ceil(JSON.stringify(snapshot.data).length * SNAPSHOT_MARGIN);
  const room = Math.max(0, estimate.quota - estimate.usage);
  return needed > room ? snapshotTooLarge(needed, room) : null;
}
