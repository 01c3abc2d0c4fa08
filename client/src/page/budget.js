// The backup card's storage lines: the record's share of local storage's ceiling (probed
// once, then cached), the evidence store's size, whether the browser keeps storage
// persistently, and when the last backup was made. Also asks for persistent storage, once the
// page has opened.
import { KEY } from '../domain/record.js';
import { fmtSize } from '../domain/util.js';
import {
  CEILING_KEY, LAST_BACKUP_KEY, probeCeiling, usedByOthers, roomForRecord, recordBudget, readLastBackup,
  lastBackupText, backupReminderRow, sizeWithSnapshot, snapshotTooLarge,
} from '../domain/budget.js';
import { pageStorage } from './store.js';
import { $, setTexts, afterFirstFrame } from './dom.js';
import { app } from './app.js';

const PROBE_DELAY_MS = 1500;

let ceiling = null;
let persisted = null;
let evidenceBytes = null;
let estimating = false;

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

function roomNow() {
  try {
    return roomForRecord(ceiling, usedByOthers(storage(), KEY), KEY);
  } catch {
    return null;
  }
}

const recordChars = () => (app.savedText() || '').length;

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

function refreshEvidenceSize() {
  if (estimating || !navigator.storage || !navigator.storage.estimate) return;
  estimating = true;
  navigator.storage.estimate().then((estimate) => {
    const details = estimate.usageDetails;
    evidenceBytes = details && Number.isFinite(details.indexedDB) ? details.indexedDB : estimate.usage;
  }, () => {}).finally(() => {
    estimating = false;
    drawLines();
  });
}

function drawLines() {
  const { line, warning } = recordBudget(recordChars(), roomNow());
  const persistence = persisted === null ? ''
    : persisted ? 'De browser bewaart deze opslag blijvend.'
    : 'De browser bewaart deze opslag niet blijvend: bij plaatsgebrek mag hij bewijsbestanden wissen. Maak regelmatig een volledige back-up.';
  setTexts({
    budgetRecord: line,
    budgetFiles: evidenceBytes === null ? '' : `Bewijsbestanden in de browser: ${fmtSize(evidenceBytes)}.`,
    budgetPersistence: persistence,
    lastBackupLine: lastBackupText(lastBackup(), Date.now()),
    budgetWarning: warning,
  });
  $('budgetWarning').classList.toggle('hidden', !warning);
}

export function renderBudget() {
  drawLines();
  refreshEvidenceSize();
}

/** Asks for persistent storage and finds the ceiling once (cached for later starts). */
export function setupBudget() {
  ceiling = cachedCeiling();
  // Its answer only changes a line far down the page.
  afterFirstFrame(() => {
    if (!navigator.storage || !navigator.storage.persist) return;
    navigator.storage.persist().then((granted) => {
      persisted = Boolean(granted);
      drawLines();
    }, () => {});
  });
  if (ceiling === null) {
    // Once per browser profile, when the page has settled: it writes megabytes.
    setTimeout(() => {
      ceiling = probeCeiling(storage());
      if (ceiling !== null) {
        try {
          storage().setItem(CEILING_KEY, String(ceiling));
        } catch {
          // measured again at the next start
        }
      }
      drawLines();
    }, PROBE_DELAY_MS);
  }
}
