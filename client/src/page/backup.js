// Export, import, snapshots, the wipe and the demo.
import { app, commit } from './app.js';
import { $, delegate, setMarkup } from './dom.js';
import { statusLine, tellFailure, ask } from './tell.js';
import { longJob } from './longjob.js';
import { INTAKE, IMPORT, dossierWorkUnderWay, asDossierWork } from './dossierwork.js';
import { indexById, fmtSize, text } from '../domain/util.js';
import { freshDefault, replaceContents } from '../domain/record.js';
import {
  JSON_TYPE, exportFileName, recordFromImportText, snapshotLabel, makeSnapshot,
  snapshotFileName, RecordNotSerializableError, importRefusal,
} from '../domain/backup.js';
import { PayloadNotLoadedError } from '../domain/recordlayout.js';
import { snapshotsHTML } from '../render/snapshots.js';
import { downloadText } from './download.js';
import { openRestoreSession } from './filestore.js';
import { noteBackup, snapshotWontFit } from './storagebudget.js';
import { freeRoom } from './store.js';
import { definePanel } from './panels.js';
import { refreshAvailability } from './availability.js';
import { visiting } from './visit.js';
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
// Marks in the record's store while an import or a restore is under way (see recovery.js).
const IMPORT_MARK = 'import';
const RESTORE_MARK = 'restore';
const NOT_A_FULL_BACKUP = 'Dit ZIP-bestand is geen volledige back-up van ZELVO Light. Er werd niets gewijzigd.';
const DAMAGED_ZIP = (reason) => `Het ZIP-bestand is beschadigd (${reason}) en kan niet teruggezet worden. Er werd niets gewijzigd.`;
// How long a failed restore waits for the store to be put back before it says so.
const UNDO_PATIENCE_MS = 5000;
const progressText = (done, total) => `Bestand ${Math.min(done + 1, total)} van ${total}…`;
const WIPE_QUESTION = 'Het hele dossier wissen, met alle bewaarde bestanden?';
const WIPED = 'Dossier gewist';
const NOT_DURING_INTAKE = 'Er worden nog bestanden aan het dossier toegevoegd. Probeer het opnieuw zodra dat klaar is; '
  + 'er werd niets gewijzigd.';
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

const NOT_READ = 'een momentopname kon niet uit de opslag van de browser gelezen worden';

/** The Dutch reason a record cannot be written out, or null for a fault of another kind. */
function writeProblem(error) {
  if (error instanceof RecordNotSerializableError) return error.message;
  if (error instanceof PayloadNotLoadedError || (error && error.name === 'AbortError')) return NOT_READ;
  return null;
}

/**
 * Runs a step that writes the record as text: { value } with the step's result, or null
 * when the record cannot be written, which is then told in Dutch (in the status line
 * `statusId`) instead of failing silently.
 */
async function writingRecord([failed, after], statusId, step) {
  try {
    return { value: await step() };
  } catch (error) {
    const problem = writeProblem(error);
    if (problem === null) throw error;
    tellFailure(statusId, `${failed}: ${problem}.${after ? ` ${after}` : ''}`);
    return null;
  }
}

async function exportDossier() {
  const name = exportFileName(app.state);
  const done = await writingRecord(NOT_EXPORTED, BACKUP_STATUS,
    async () => downloadText(name, await app.exportText(app.state, new Date()), JSON_TYPE));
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
  const plan = await planFullBackup(app.state, { now: new Date(), recordText: app.exportText });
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

/** The Dutch refusal when `bytes` more would not fit in the browser's storage, else null. */
async function noRoomFor(bytes, what) {
  const room = await freeRoom();
  if (bytes <= room) return null;
  return `${what}: de opslag van de browser heeft er geen plaats voor (nodig: ongeveer ${fmtSize(bytes)}, vrij: ${fmtSize(room)}). `
    + 'Er is niets veranderd. Maak plaats vrij op de schijf van deze computer en probeer het opnieuw.';
}

// What storing a file takes beyond its own size, and a record beyond its text (the database's own bookkeeping).
const ROOM_MARGIN = 1.1;
const ROOM_BASE = 1 << 20;
const roomNeeded = (bytes) => Math.ceil(bytes * ROOM_MARGIN) + ROOM_BASE;
const IMPORT_REFUSED = 'Het dossier kan niet geïmporteerd worden';
const RESTORE_REFUSED = 'De volledige back-up kan niet teruggezet worden';
const NOT_STORED_AFTER_ALL = (what) => `${what}: de opslag van de browser weigerde het dossier te bewaren (vol of niet beschikbaar). `
  + 'Er is niets veranderd.';

/** The bytes a restore stores: every file of the backup as unpacked, and the record. */
const restoreBytes = (backup) => [...backup.entries.values()].reduce((sum, entry) => sum + (Number(entry.size) || 0), 0)
  + JSON.stringify(backup.record).length;

/**
 * Stores `record` whole before the page shows it; true once stored. Told in Dutch when it has
 * no JSON form (nested too deep) or the browser refused it; the dossier then stays as it was.
 */
async function storedFirst(record, mark, refused, job) {
  try {
    if (await app.replaceRecord(record, () => replaceContents(app.state, record), { finish: [mark] })) return true;
    job.failed(NOT_STORED_AFTER_ALL(refused));
  } catch (error) {
    if (!(error instanceof RecordNotSerializableError)) throw error;
    job.failed(`${refused}: ${error.message}. Er is niets veranderd.`);
  }
  return false;
}

async function restoreFullBackup(job, source, name) {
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
  const refused = await noRoomFor(roomNeeded(restoreBytes(backup)), RESTORE_REFUSED);
  if (refused) {
    job.failed(refused);
    return;
  }
  job.step('Volledige back-up wordt teruggezet…');
  // Marked in the record's store first: a start after a cut-off restore puts the files back.
  await app.markWork(RESTORE_MARK, { name, startedAt: new Date().toISOString() });
  const store = await openRestoreSession({ name });
  let problems;
  let total = 0;
  const putBack = async () => {
    // The store is put back as it was; a store that no longer answers is not waited on for good.
    const undone = await settledWithin(store.undo().then(() => true, () => false), UNDO_PATIENCE_MS, false);
    await app.clearWork(RESTORE_MARK);
    await refreshAvailability();
    return undone;
  };
  try {
    problems = await restoreFiles(source, backup, (i, n) => {
      total = n;
      if (n > 0) job.progress(i, n, progressText(i, n));
    }, store, { watch: job.watch() });
  } catch (error) {
    const undone = await putBack();
    if (!(error instanceof RestoreStepError)) throw error;
    job.failed(restoreFailedMessage({
      done: error.fileIndex, total, name: error.fileName, reason: error.message, undone,
    }));
    return;
  }
  const before = app.savedRecord();
  if (!(await storedFirst(backup.record, RESTORE_MARK, RESTORE_REFUSED, job))) {
    await putBack();
    return;
  }
  store.finish().catch(() => {});
  await refreshAvailability();
  commit({
    undo: restoredMessage(backup.record),
    before,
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
      await restoreFullBackup(job, source, file.name);
      return;
    }
    await app.markWork(IMPORT_MARK, { name: file.name, startedAt: new Date().toISOString() });
    const record = await readChosenFile(file);
    const refusal = record ? importRefusal(record) : INVALID_IMPORT;
    const question = refusal ? null : importQuestion(app.state);
    if (refusal || (question && !ask(question))) {
      await app.clearWork(IMPORT_MARK);
      if (refusal) job.failed(refusal);
      return;
    }
    await importRecord(job, file, record);
  } finally {
    // Emptied so that choosing the same file again fires a change.
    input.value = '';
  }
}

/**
 * Imports an export or snapshot file: stored whole before the page shows it, so an import the
 * browser cannot hold is refused and the dossier stays as it was. Marked while under way.
 */
async function importRecord(job, file, record) {
  const refused = await noRoomFor(roomNeeded(file.size), IMPORT_REFUSED);
  if (refused) {
    await app.clearWork(IMPORT_MARK);
    job.failed(refused);
    return;
  }
  const before = app.savedRecord();
  if (!(await storedFirst(record, IMPORT_MARK, IMPORT_REFUSED, job))) {
    await app.clearWork(IMPORT_MARK);
    return;
  }
  commit({ undo: 'Dossier geïmporteerd', before });
  // The imported items find their files only where the store already holds them.
  refreshAvailability();
}

/**
 * A snapshot holds a full copy of the dossier, so it is the change most likely to overflow
 * the browser's storage: one that does not fit is refused first, and one that could not be
 * stored after all is taken back: kept, it would vanish at the next start.
 */
function makeSnapshotNow() {
  const input = $('snapshotLabel');
  const typed = input.value;
  const label = snapshotLabel(typed, app.today());
  let snapshot;
  try {
    snapshot = makeSnapshot(app.state, label, new Date());
  } catch (error) {
    if (!(error instanceof RecordNotSerializableError)) throw error;
    tellFailure(SNAPSHOT_STATUS, `${SNAPSHOT_NOT_MADE[0]}: ${error.message}.`);
    return;
  }
  const tooLarge = snapshotWontFit(snapshot);
  if (tooLarge) {
    tellFailure(SNAPSHOT_STATUS, tooLarge);
    return;
  }
  app.state.snapshots.push(snapshot);
  const started = commit('snapshots', 'budget');
  const landed = started ? app.written() : Promise.resolve(false);
  input.value = '';
  landed.then((stored) => {
    if (stored) {
      statusLine(SNAPSHOT_STATUS, `Momentopname ‘${label}’ gemaakt`);
      return;
    }
    const at = app.state.snapshots.indexOf(snapshot);
    if (at >= 0) app.state.snapshots.splice(at, 1);
    commit('snapshots');
    if (input.value === '') input.value = typed;
    tellFailure(SNAPSHOT_STATUS, SNAPSHOT_NOT_STORED);
  });
}

/**
 * True, and the user told why, while an intake adds to the dossier: an import or the wipe would
 * replace the dossier under it (dossierwork.js).
 */
function refusedDuringIntake() {
  if (dossierWorkUnderWay() !== INTAKE) return false;
  statusLine(BACKUP_STATUS, NOT_DURING_INTAKE);
  return true;
}

// The demo visit keeps the own dossier aside, files included: a wipe or an import now would
// reach those files, or be lost as the visit ends.
const DURING_VISIT = 'Je bekijkt nu de demo. Kies eerst "Demo verlaten" bovenaan; daarna kun je importeren of wissen.';

/** True, and the user told why, when the demo is shown. */
function refusedDuringVisit() {
  if (!visiting()) return false;
  statusLine(BACKUP_STATUS, DURING_VISIT);
  return true;
}

/**
 * The wipe can be undone: its files stay in the store while it can (they are the `files` of
 * the change), and go once it no longer can; files no item listed go at the next start.
 */
function wipeDossier() {
  if (refusedDuringVisit() || refusedDuringIntake() || !ask(WIPE_QUESTION)) return;
  const files = app.state.evidence.map((item) => text(item.id));
  replaceContents(app.state, freshDefault());
  // What was read from the files goes; an undo has them read again from the files it kept.
  clearTextIndex().catch(() => {});
  commit({ undo: WIPED, files });
  statusLine(BACKUP_STATUS, WIPED);
}

function wireBackup() {
  $('exportBtn').addEventListener('click', exportDossier);
  $('fullBackupBtn').addEventListener('click', () => backupRun.run(fullBackup));
  $('importBtn').addEventListener('click', () => {
    if (!refusedDuringVisit() && !refusedDuringIntake()) $('importFile').click();
  });
  $('importFile').addEventListener('change', () => {
    // A file chosen while this card's job or an intake runs, or during a demo visit, is not taken; emptied, it can be chosen again.
    if (backupRun.running || refusedDuringVisit() || refusedDuringIntake()) $('importFile').value = '';
    else app.track(backupRun.run((job) => asDossierWork(IMPORT, () => importChosenFile(job))));
  });
  $('snapshotBtn').addEventListener('click', makeSnapshotNow);
  $('clearBtn').addEventListener('click', wipeDossier);
  delegate($('snapshotList'), '[data-snapshot-download]', 'click', (button) => downloadSnapshot(button.dataset.snapshotDownload));
}

async function downloadSnapshot(id) {
  const snapshot = app.state.snapshots[indexById(app.state.snapshots, id)];
  if (!snapshot) return;
  const written = await writingRecord(SNAPSHOT_NOT_DOWNLOADED, SNAPSHOT_STATUS, () => app.snapshotText(snapshot));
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
