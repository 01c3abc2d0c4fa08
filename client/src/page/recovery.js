// Nothing is deleted that could still be recovered: files the store holds that no item lists
// (after a closed window, an import, an intake cut off halfway) are offered back as evidence
// items ("Terughalen") or removed on request, with undo ("Verwijderen"); and the start says
// which work did not end (an intake, a restore, an import) and what of it was kept.
import { app, commit } from './app.js';
import { $, setMarkup } from './dom.js';
import { announce } from './tell.js';
import { definePanel } from './panels.js';
import {
  storedKeys, storedEntries, fileMarks, clearFileMark, putBackInterruptedRestore, RESTORE_MARK, sha256File, fileStoreExists,
} from './filestore.js';
import { filesInFlight, refreshAvailability } from './availability.js';
import { applyAutomaticNaming, newEvidenceItem } from '../domain/naming.js';
import { takePieceNumber } from '../domain/pieces.js';
import { text } from '../domain/util.js';
import {
  unlistedIds, unlistedText, unlistedLines, NAMED_UNLISTED, recoveredMessage, discardedMessage, intakeMessage, restoreMessage, importMessage,
  olderWorkMessage, missingMessage,
} from '../domain/recovery.js';
import { unlistedListMarkup } from '../render/recovery.js';

export const INTAKE_MARK = 'intake';
export const IMPORT_MARK = 'import';
export const RESTORE_RECORD_MARK = 'restore';

/** The file object's name, else (an entry stored as a bare blob) its key. */
const fileLike = (key, file) => ({
  name: text(file.name) || text(key), size: file.size, type: file.type || '', lastModified: file.lastModified,
});

let shown = [];
let messages = [];
let busy = false;
/** Id → { name, size, hash } of the unlisted files read from the store so far, to name them. */
const described = new Map();
/** Ids whose file was asked for (found or not): not asked again. */
const asked = new Set();
let describing = false;

function drawNotice() {
  const files = $('unlistedFiles');
  const message = $('interruptedText');
  files.classList.toggle('hidden', shown.length === 0);
  $('unlistedText').textContent = shown.length ? unlistedText(shown.length) : '';
  setMarkup($('unlistedList'), unlistedListMarkup(shown.length ? unlistedLines(shown, described, app.state) : []));
  message.textContent = messages.join(' ');
  message.classList.toggle('hidden', messages.length === 0);
  $('closeInterruptedBtn').classList.toggle('hidden', messages.length === 0);
  $('recoveryNotice').classList.toggle('hidden', shown.length === 0 && messages.length === 0);
}

/** Draws the notice from the view: files kept for an undo or by an intake under way are not offered. */
function renderRecovery({ state, available, keptForUndo }) {
  shown = unlistedIds(available, state, keptForUndo, filesInFlight);
  drawNotice();
  describeNamed();
}

/** Reads the name, size and digest of the files the notice names, from the store, and draws them. */
async function describeNamed() {
  const wanted = shown.slice(0, NAMED_UNLISTED).filter((id) => !asked.has(id));
  if (describing || wanted.length === 0) return;
  describing = true;
  for (const id of wanted) asked.add(id);
  try {
    for (const { key, file, hash } of await storedEntries(await storedKeys(wanted))) {
      const { name, size } = fileLike(key, file);
      described.set(text(key), { name, size, hash });
    }
  } catch {
    // Unreadable now: the notice still counts them.
  } finally {
    describing = false;
  }
  drawNotice();
  describeNamed();
}

function say(message) {
  messages.push(message);
  drawNotice();
  announce(message);
}

async function recoverFiles() {
  if (busy || shown.length === 0) return;
  busy = true;
  try {
    const entries = await storedEntries(await storedKeys(shown));
    const listed = new Set(app.state.evidence.map((item) => text(item.id)));
    let added = 0;
    for (const { key, file, hash } of entries) {
      if (listed.has(text(key))) continue;
      const digest = hash || await sha256File(file);
      const like = fileLike(key, file);
      const item = newEvidenceItem(key, like, digest);
      // It joins as a new piece: the number it had, if any, went with its item.
      item.pieceNumber = takePieceNumber(app.state);
      app.state.evidence.push(item);
      applyAutomaticNaming(app.state, item, like, false);
      added += 1;
    }
    if (added) {
      commit({ undo: recoveredMessage(added) });
      announce(recoveredMessage(added));
    }
  } catch {
    say('De bestanden konden niet uit de opslag gelezen worden. Er is niets veranderd.');
  } finally {
    busy = false;
  }
}

/** The files go once "Ongedaan maken" can no longer bring them back (undo.js removes them then). */
function discardFiles() {
  if (shown.length === 0) return;
  const ids = [...shown];
  commit({ undo: discardedMessage(ids.length), files: ids }, 'recovery');
}

function wireRecovery() {
  $('recoverFilesBtn').addEventListener('click', recoverFiles);
  $('discardFilesBtn').addEventListener('click', discardFiles);
  $('closeInterruptedBtn').addEventListener('click', () => {
    messages = [];
    drawNotice();
  });
}

/** What the start found of its own: work an earlier version saved, entries missing from the store. */
export function noteStart(notes) {
  if (notes.olderWork) say(olderWorkMessage(notes.olderWork));
  if (notes.missing > 0) say(missingMessage(notes.missing));
}

/**
 * In the editing window, once per start: work that did not end is told and its marks are
 * cleared; a restore cut off before its record was stored has its files put back first.
 * `recordMarks` are the marks the record's store held at start.
 */
export async function checkInterruptedWork(store, recordMarks) {
  let marks = new Map();
  try {
    if (await fileStoreExists()) marks = await fileMarks();
  } catch {
    // The file store cannot be read: nothing of it to tell.
  }
  const restore = marks.get(RESTORE_MARK);
  if (restore) {
    // The restore's record write removes its mark in the record's store: still there, the record never came.
    if (recordMarks.has(RESTORE_RECORD_MARK)) {
      const putBack = await putBackInterruptedRestore(restore).then(() => true, () => false);
      say(restoreMessage(restore, putBack));
      await store.clearMark(RESTORE_RECORD_MARK);
    } else {
      await clearFileMark(RESTORE_MARK).catch(() => {});
    }
  } else if (recordMarks.has(RESTORE_RECORD_MARK)) {
    // Cut off before the first file was written.
    say(restoreMessage(recordMarks.get(RESTORE_RECORD_MARK), true));
    await store.clearMark(RESTORE_RECORD_MARK);
  }
  const stored = await refreshAvailability();
  const intake = marks.get(INTAKE_MARK);
  if (intake) {
    const message = intakeMessage(intake, new Set(app.state.evidence.map((item) => text(item.id))), stored);
    if (message) say(message);
    await clearFileMark(INTAKE_MARK).catch(() => {});
  }
  if (recordMarks.has(IMPORT_MARK)) {
    say(importMessage(recordMarks.get(IMPORT_MARK)));
    await store.clearMark(IMPORT_MARK);
  }
  app.render('recovery');
}

// Drawn with every render, after the undo bar's offer is made: it draws what that offer keeps as kept.
export const recoveryPanel = definePanel({
  name: 'recovery',
  wire: wireRecovery,
  renders: [{ name: 'recovery', draw: renderRecovery }],
});
