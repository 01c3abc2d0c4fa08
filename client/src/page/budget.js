// The backup card's storage lines: the record's share of local storage's ceiling, the evidence
// store's size, whether the browser keeps storage persistently, and when the last backup was
// made. Also asks for persistent storage, once the page has opened.
import { fmtSize } from '../domain/util.js';
import { recordBudget, lastBackupText } from '../domain/budget.js';
import { readCeiling, measureCeiling, roomNow, recordChars, lastBackup } from './storagebudget.js';
import { $, setTexts, afterFirstFrame } from './dom.js';
import { editsHere } from './editlock.js';
import { definePanel } from './panels.js';

const PROBE_DELAY_MS = 1500;

let persisted = null;
let evidenceBytes = null;
let estimating = false;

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

function renderBudget() {
  drawLines();
  refreshEvidenceSize();
}

/**
 * Finds the ceiling, once per browser profile: it fills the origin's storage to the brim for a
 * moment, so it runs only in the window that edits (in another one it would make the editing
 * window's save fail). Another window waits until it edits, or takes the ceiling the editing
 * one cached meanwhile.
 */
function probeWhenEditing() {
  if (readCeiling()) {
    drawLines();
  } else if (editsHere()) {
    measureCeiling();
    drawLines();
  } else {
    setTimeout(probeWhenEditing, PROBE_DELAY_MS);
  }
}

/** Asks for persistent storage and finds the ceiling once (cached for later starts). */
function setupBudget() {
  // Its answer only changes a line far down the page.
  afterFirstFrame(() => {
    if (!navigator.storage || !navigator.storage.persist) return;
    navigator.storage.persist().then((granted) => {
      persisted = Boolean(granted);
      drawLines();
    }, () => {});
  });
  // When the page has settled: the probe writes megabytes.
  if (!readCeiling()) setTimeout(probeWhenEditing, PROBE_DELAY_MS);
}

export const budgetPanel = definePanel({
  name: 'budget',
  wire: setupBudget,
  renders: [{ name: 'budget', draw: renderBudget }],
});
