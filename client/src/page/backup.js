// Export, import, snapshots, the wipe and the demo.
import { app, commit } from './app.js';
import { $, delegate, setMarkup } from './dom.js';
import { statusLine, tellFailure, ask } from './tell.js';
import { longJob } from './longjob.js';
import { indexById } from '../domain/util.js';
import { freshDefault, replaceContents } from '../domain/record.js';
import {
  JSON_TYPE, exportText, exportFileName, recordFromImportText, snapshotLabel, makeSnapshot,
  snapshotText, snapshotFileName, addDemo, demoNeedsConfirmation, RecordNotSerializableError, importRefusal,
} from '../domain/backup.js';
import { snapshotsHTML } from '../render/snapshots.js';
import { downloadText } from './download.js';
import { clearFileDB, openRestoreSession } from './filestore.js';
import { noteBackup, snapshotWontFit } from './storagebudget.js';
import { definePanel } from './panels.js';
import { refreshAvailability, markNoneAvailable } from './availability.js';
import { clearTextIndex } from './textindex.js';
import {
  downloadSink, pickerSink, planFullBackup, writeFullBackup, BackupStepError, looksLikeZip, openFullBackup, restoreFiles,
  NotAFullBackup, RestoreStepError, settledWithin, fileSource,
} from './fullbackup.js';
import {
  fullBackupName, backupDoneMessage, backupFailedMessage, restoreProblems, restoredMessage, restoreFailedMessage,
} from '../domain/fullbackup.js';
import { ZipFormatError } from '../domain/zipread.js';
import { importQuestion } from '../domain/undo.js';

const INVALID_IMPORT = 'Geen geldig ZELVO-exportbestand.';
const NOT_A_FULL_BACKUP = 'Dit ZIP-bestand is geen volledige back-up van ZELVO Light. Er werd niets gewijzigd.';
const DAMAGED_ZIP = (reason) => `Het ZIP-bestand is beschadigd (${reason}) en kan niet teruggezet worden. Er werd niets gewijzigd.`;
// How long a failed restore waits for the store to be put back before it says so.
const UNDO_PATIENCE_MS = 5000;
const progressText = (done, total) => `Bestand ${Math.min(done + 1, total)} van ${total}…`;
const WIPE_QUESTION = 'Volledig lokale dossier wissen, inclusief lokaal opgeslagen bewijsbestanden?';
const DEMO_QUESTION = 'Demo toevoegen aan je huidige dossier?';
const SNAPSHOT_NOT_STORED = 'De momentopname is niet gemaakt: de lokale opslag van de browser is vol. '
  + 'Maak een export met "Exporteer dossier" om het dossier met zijn momentopnames te bewaren.';
const SNAPSHOT_WITHOUT_DATA = 'Deze momentopname bevat geen gegevens om te downloaden.';
const NO_FILE = 'Er werd geen bestand gemaakt.';
const NOT_EXPORTED = ['Het dossier kon niet geëxporteerd worden', NO_FILE];
const SNAPSHOT_NOT_MADE = ['De momentopname kon niet gemaakt worden', ''];
const SNAPSHOT_NOT_DOWNLOADED = ['De momentopname kon niet gedownload worden', NO_FILE];

// The status lines of the two cards.
const BACKUP_STATUS = 'backupStatus';
const SNAPSHOT_STATUS = 'snapshotStatus';

/**
 * Runs a step that writes the record as text: { value } with the step's result, or null
 * when the record cannot be written, which is then told in Dutch (in the status line
 * `statusId`) instead of failing silently.
 */
function writingRecord([failed, after], statusId, step) {
  try {
    return { value: step() };
  } catch (error) {
    if (!(error instanceof RecordNotSerializableError)) throw error;
    tellFailure(statusId, `${failed}: ${error.message}.${after ? ` ${after}` : ''}`);
    return null;
  }
}

function exportDossier() {
  const name = exportFileName(app.state);
  const done = writingRecord(NOT_EXPORTED, BACKUP_STATUS, () => downloadText(name, exportText(app.state, new Date()), JSON_TYPE));
  if (done) {
    noteBackup();
    app.render('budget', 'now');
    statusLine(BACKUP_STATUS, `Dossier geëxporteerd: ${name}`);
  }
}

async function readChosenFile(file) {
  try {
    return recordFromImportText(await file.text());
  } catch {
    return null;
  }
}

// The full backup and the import (a restore above all) are this card's long jobs (longjob.js):
// one at a time, both buttons disabled from the first click, the progress in the status line.
const backupRun = longJob({
  buttons: ['fullBackupBtn', 'importBtn'],
  box: 'backupProgress',
  bar: 'backupProgressBar',
  label: BACKUP_STATUS,
  status: BACKUP_STATUS,
});

async function fullBackup(job) {
  const name = fullBackupName(app.state);
  // Only the store's file objects are read before the picker, which must come while the click
  // still counts as the user's gesture; a backup too large for a ZIP is refused before it.
  const plan = await planFullBackup(app.state, { now: new Date() });
  if (plan.problem) {
    job.failed(plan.problem);
    return;
  }
  let sink = await pickerSink(name);
  if (sink === null) return;
  if (sink === undefined) sink = downloadSink(name);
  job.step('Volledige back-up wordt gemaakt…');
  let done = 0;
  let total = 0;
  try {
    const result = await writeFullBackup(plan, sink, {
      progress: (i, n) => {
        done = i;
        total = n;
        if (n > 0) job.progress(i, n, progressText(i, n));
      },
      watch: job.watch(),
    });
    noteBackup();
    app.render('budget', 'now');
    job.done(backupDoneMessage(result.written, result.skipped));
  } catch (error) {
    if (!(error instanceof BackupStepError)) throw error;
    job.failed(backupFailedMessage({
      done: error.fileIndex >= 0 ? error.fileIndex : done, total, name: error.fileName, reason: error.message, usingPicker: sink.usingPicker,
    }));
  }
}

async function restoreFullBackup(job, source) {
  let backup;
  try {
    backup = await openFullBackup(source);
  } catch (error) {
    job.failed(error instanceof NotAFullBackup
      ? NOT_A_FULL_BACKUP
      : DAMAGED_ZIP(error instanceof ZipFormatError ? error.message : 'het kan niet gelezen worden'));
    return;
  }
  const refusal = importRefusal(backup.record);
  if (refusal) {
    job.failed(refusal);
    return;
  }
  const question = importQuestion(app.state);
  if (question && !ask(question)) return;
  job.step('Volledige back-up wordt teruggezet…');
  const store = await openRestoreSession();
  let problems;
  let total = 0;
  try {
    problems = await restoreFiles(source, backup, (i, n) => {
      total = n;
      if (n > 0) job.progress(i, n, progressText(i, n));
    }, store, { watch: job.watch() });
  } catch (error) {
    // The store is put back as it was; a store that no longer answers is not waited on for good.
    const undone = await settledWithin(store.undo().then(() => true, () => false), UNDO_PATIENCE_MS, false);
    await refreshAvailability();
    if (!(error instanceof RestoreStepError)) throw error;
    job.failed(restoreFailedMessage({
      done: error.fileIndex, total, name: error.fileName, reason: error.message, undone,
    }));
    return;
  }
  await refreshAvailability();
  replaceContents(app.state, backup.record);
  commit({
    undo: restoredMessage(backup.record),
    files: store.keptKeys(),
    // The files the restore wrote over come back with the record they belong to.
    undoFiles: async () => {
      await store.undo();
      await refreshAvailability();
    },
  });
  const message = restoreProblems(problems);
  if (message) job.failed(message);
  else job.done(`${restoredMessage(backup.record)}.`);
}

async function importChosenFile(job) {
  const input = $('importFile');
  const file = input.files && input.files[0];
  if (!file) return;
  try {
    const source = fileSource(file);
    if (await looksLikeZip(source).catch(() => false)) {
      await restoreFullBackup(job, source);
      return;
    }
    const record = await readChosenFile(file);
    if (!record) {
      job.failed(INVALID_IMPORT);
      return;
    }
    const refusal = importRefusal(record);
    if (refusal) {
      job.failed(refusal);
      return;
    }
    const question = importQuestion(app.state);
    if (question && !ask(question)) return;
    replaceContents(app.state, record);
    commit({ undo: 'Dossier geïmporteerd' });
    // The imported items find their files only where the store already holds them.
    refreshAvailability();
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
  const made = writingRecord(SNAPSHOT_NOT_MADE, SNAPSHOT_STATUS, () => makeSnapshot(app.state, label, new Date()));
  if (!made) return;
  const snapshot = made.value;
  const tooLarge = snapshotWontFit(JSON.stringify(snapshot).length, app.state.snapshots.length);
  if (tooLarge) {
    tellFailure(SNAPSHOT_STATUS, tooLarge);
    return;
  }
  app.state.snapshots.push(snapshot);
  if (commit('snapshots', 'budget')) {
    $('snapshotLabel').value = '';
    statusLine(SNAPSHOT_STATUS, `Momentopname ‘${label}’ gemaakt`);
    return;
  }
  app.state.snapshots.splice(app.state.snapshots.indexOf(snapshot), 1);
  commit('snapshots');
  tellFailure(SNAPSHOT_STATUS, SNAPSHOT_NOT_STORED);
}

async function wipeDossier() {
  if (!ask(WIPE_QUESTION)) return;
  replaceContents(app.state, freshDefault());
  try {
    await clearFileDB();
    markNoneAvailable();
  } catch {
    // The record is wiped all the same; unlisted files in the store harm nothing.
  }
  // What was read from the files goes with them.
  await clearTextIndex().catch(() => {});
  commit();
  statusLine(BACKUP_STATUS, 'Dossier gewist');
}

function loadDemo() {
  if (demoNeedsConfirmation(app.state) && !ask(DEMO_QUESTION)) return;
  addDemo(app.state, new Date());
  commit({ undo: 'Demo geladen' });
}

function wireBackup() {
  $('exportBtn').addEventListener('click', exportDossier);
  $('fullBackupBtn').addEventListener('click', () => backupRun.run(fullBackup));
  $('importBtn').addEventListener('click', () => $('importFile').click());
  $('importFile').addEventListener('change', () => {
    // A file chosen while this card's job runs is not taken; emptied, it can be chosen again.
    if (backupRun.running) $('importFile').value = '';
    else app.track(backupRun.run(importChosenFile));
  });
  $('snapshotBtn').addEventListener('click', makeSnapshotNow);
  $('clearBtn').addEventListener('click', wipeDossier);
  $('demoBtn').addEventListener('click', loadDemo);
  delegate($('snapshotList'), '[data-snapshot-download]', 'click', (button) => downloadSnapshot(button.dataset.snapshotDownload));
}

function downloadSnapshot(id) {
  const snapshot = app.state.snapshots[indexById(app.state.snapshots, id)];
  if (!snapshot) return;
  const written = writingRecord(SNAPSHOT_NOT_DOWNLOADED, SNAPSHOT_STATUS, () => snapshotText(snapshot));
  if (!written) return;
  const content = written.value;
  if (content === null) {
    tellFailure(SNAPSHOT_STATUS, SNAPSHOT_WITHOUT_DATA);
    return;
  }
  downloadText(snapshotFileName(snapshot.label), content, JSON_TYPE);
  statusLine(SNAPSHOT_STATUS, `Momentopname gedownload: ${snapshotFileName(snapshot.label)}`);
}

function renderSnapshots({ state }) {
  setMarkup($('snapshotList'), snapshotsHTML(state));
}

export const backupPanel = definePanel({
  name: 'backup',
  wire: wireBackup,
  renders: [{ name: 'snapshots', draw: renderSnapshots, places: ['snapshotList'] }],
  // Saving copies elsewhere only reads the dossier.
  readControls: ['#exportBtn', '#fullBackupBtn', '[data-snapshot-download]'],
});
