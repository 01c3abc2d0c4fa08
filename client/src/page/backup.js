// Export, import, snapshots, the wipe and the demo.
import { app, commit } from './app.js';
import { $, delegate, replaceMarkup } from './dom.js';
import { announce } from './announce.js';
import { indexById } from '../domain/util.js';
import { freshDefault, replaceContents } from '../domain/record.js';
import {
  JSON_TYPE, exportText, exportFileName, recordFromImportText, snapshotLabel, makeSnapshot,
  snapshotText, snapshotFileName, addDemo, demoNeedsConfirmation, RecordNotSerializableError,
} from '../domain/backup.js';
import { snapshotsHTML } from '../render/snapshots.js';
import { downloadText } from './download.js';
import { clearFileDB } from './filestore.js';

const INVALID_IMPORT = 'Geen geldig ZELVO-exportbestand.';
const WIPE_QUESTION = 'Volledig lokale dossier wissen, inclusief lokaal opgeslagen bewijsbestanden?';
const DEMO_QUESTION = 'Demo toevoegen aan je huidige dossier?';
const SNAPSHOT_NOT_STORED = 'De momentopname is niet gemaakt: de lokale opslag van de browser is vol. '
  + 'Maak een export met "Exporteer dossier" om het dossier met zijn momentopnames te bewaren.';
const SNAPSHOT_WITHOUT_DATA = 'Deze momentopname bevat geen gegevens om te downloaden.';
const NO_FILE = 'Er werd geen bestand gemaakt.';
const NOT_EXPORTED = ['Het dossier kon niet geëxporteerd worden', NO_FILE];
const SNAPSHOT_NOT_MADE = ['De momentopname kon niet gemaakt worden', ''];
const SNAPSHOT_NOT_DOWNLOADED = ['De momentopname kon niet gedownload worden', NO_FILE];

/**
 * Runs a step that writes the record as text: { value } with the step's result, or null
 * when the record cannot be written, which is then told in Dutch instead of failing silently.
 */
function writingRecord([failed, after], step) {
  try {
    return { value: step() };
  } catch (error) {
    if (!(error instanceof RecordNotSerializableError)) throw error;
    alert(`${failed}: ${error.message}.${after ? ` ${after}` : ''}`);
    return null;
  }
}

function exportDossier() {
  const name = exportFileName(app.state);
  const done = writingRecord(NOT_EXPORTED, () => downloadText(name, exportText(app.state, new Date()), JSON_TYPE));
  if (done) announce(`Dossier geëxporteerd: ${name}`);
}

async function readChosenFile(file) {
  try {
    return recordFromImportText(await file.text());
  } catch {
    return null;
  }
}

async function importChosenFile() {
  const input = $('importFile');
  const file = input.files && input.files[0];
  if (!file) return;
  try {
    const record = await readChosenFile(file);
    if (!record) {
      alert(INVALID_IMPORT);
      return;
    }
    replaceContents(app.state, record);
    commit();
    announce('Dossier geïmporteerd');
  } finally {
    // Emptied so that choosing the same file again fires a change.
    input.value = '';
  }
}

/**
 * A snapshot holds a full copy of the dossier, so it is the change most likely to overflow
 * local storage. One that cannot be stored is taken back at once: kept, it would make every
 * later change unstorable too and would vanish at the next start.
 */
function makeSnapshotNow() {
  const label = snapshotLabel($('snapshotLabel').value, app.today());
  const made = writingRecord(SNAPSHOT_NOT_MADE, () => makeSnapshot(app.state, label, new Date()));
  if (!made) return;
  const snapshot = made.value;
  app.state.snapshots.push(snapshot);
  if (commit('snapshots')) {
    $('snapshotLabel').value = '';
    announce(`Momentopname ‘${label}’ gemaakt`);
    return;
  }
  app.state.snapshots.splice(app.state.snapshots.indexOf(snapshot), 1);
  commit('snapshots');
  alert(SNAPSHOT_NOT_STORED);
}

async function wipeDossier() {
  if (!confirm(WIPE_QUESTION)) return;
  replaceContents(app.state, freshDefault());
  try {
    await clearFileDB();
  } catch {
    // The record is wiped all the same; unlisted files in the store harm nothing.
  }
  commit();
  announce('Dossier gewist');
}

function loadDemo() {
  if (demoNeedsConfirmation(app.state) && !confirm(DEMO_QUESTION)) return;
  addDemo(app.state, new Date());
  commit();
  announce('Demo geladen');
}

export function wireBackup() {
  $('exportBtn').addEventListener('click', exportDossier);
  $('importBtn').addEventListener('click', () => $('importFile').click());
  $('importFile').addEventListener('change', importChosenFile);
  $('snapshotBtn').addEventListener('click', makeSnapshotNow);
  $('clearBtn').addEventListener('click', wipeDossier);
  $('demoBtn').addEventListener('click', loadDemo);
  delegate($('snapshotList'), '[data-snapshot-download]', 'click', (button) => downloadSnapshot(button.dataset.snapshotDownload));
}

function downloadSnapshot(id) {
  const snapshot = app.state.snapshots[indexById(app.state.snapshots, id)];
  if (!snapshot) return;
  const written = writingRecord(SNAPSHOT_NOT_DOWNLOADED, () => snapshotText(snapshot));
  if (!written) return;
  const content = written.value;
  if (content === null) {
    alert(SNAPSHOT_WITHOUT_DATA);
    return;
  }
  downloadText(snapshotFileName(snapshot.label), content, JSON_TYPE);
  announce(`Momentopname gedownload: ${snapshotFileName(snapshot.label)}`);
}

export function renderSnapshots({ state }) {
  replaceMarkup($('snapshotList'), snapshotsHTML(state));
}
