// The backup card's storage lines: the share of the browser's storage quota that the dossier's
// database uses (its record and its evidence files), the evidence files' own size, whether the
// browser keeps storage persistently, and when the last backup was made. Also asks for
// persistent storage, once the page has opened.
import { fmtSize } from '../domain/util.js';
import { storageBudget, lastBackupText } from '../domain/budget.js';
import { isFileAvailable } from '../domain/evidencesearch.js';
import { latestEstimate, refreshEstimate, lastBackup } from './storagebudget.js';
import { app } from './app.js';
import { $, setTexts, afterFirstFrame } from './dom.js';
import { definePanel } from './panels.js';

let persisted = null;

/** The size of the evidence files the store holds for the dossier's items. */
function evidenceBytes() {
  if (!app.state || !app.available) return null;
  return app.state.evidence.reduce((sum, item) => sum + (isFileAvailable(item, app.available) ? Number(item.size) || 0 : 0), 0);
}

function drawLines() {
  const { line, warning } = storageBudget(latestEstimate());
  const files = evidenceBytes();
  const persistence = persisted === null ? ''
    : persisted ? 'De browser bewaart deze opslag blijvend.'
    : 'De browser bewaart deze opslag niet blijvend: bij plaatsgebrek mag hij bewijsbestanden wissen. Maak regelmatig een volledige back-up.';
  setTexts({
    budgetRecord: line,
    budgetFiles: files === null ? '' : `Bewijsbestanden in de browser: ${fmtSize(files)}.`,
    budgetPersistence: persistence,
    lastBackupLine: lastBackupText(lastBackup(), Date.now()),
    budgetWarning: warning,
  });
  $('budgetWarning').classList.toggle('hidden', !warning);
}

function renderBudget() {
  drawLines();
  refreshEstimate(drawLines);
}

/** Asks for persistent storage once the page has opened: its answer only changes a line far down the page. */
function setupBudget() {
  afterFirstFrame(() => {
    if (!navigator.storage || !navigator.storage.persist) return;
    navigator.storage.persist().then((granted) => {
      persisted = Boolean(granted);
      drawLines();
    }, () => {});
  });
}

export const budgetPanel = definePanel({
  name: 'budget',
  wire: setupBudget,
  renders: [{ name: 'budget', draw: renderBudget }],
});
