// "Ongedaan maken": after a delete, an edit, an import or a wipe, a message at the bottom of the
// screen says what happened, with a button that puts the record back exactly as it was
// (Ctrl+Z does the same while the message shows). The message stays about ten seconds,
// longer while the pointer or the focus is on it.
import { app } from './app.js';
import { $ } from './dom.js';
import { announce, showOffer } from './tell.js';
import { deleteFileBlob } from './filestore.js';
import { markUnavailable } from './availability.js';
import { createUndoStack, filesToRemove, undoneMessage } from '../domain/undo.js';
import { recordFromSaved } from '../domain/recordlayout.js';
import { replaceContents } from '../domain/record.js';
import { definePanel } from './panels.js';

const UNDONE_SHOWN_MS = 4000;
const FILES_NOT_BACK = 'Het dossier is teruggezet, maar de bewijsbestanden van voor het terugzetten konden niet teruggezet worden.';

const stack = createUndoStack();
let filesUndone = Promise.resolve();
let timer = null;

function bar() {
  return $('undoBar');
}

function hide() {
  const element = bar();
  if (element) element.classList.add('hidden');
}

function show(message, withButton, offer = null) {
  const element = bar();
  if (!element) return;
  $('undoText').textContent = message;
  $('undoBtn').classList.toggle('hidden', !withButton);
  showOffer($('undoOfferBtn'), offer);
  element.classList.remove('hidden');
  announce(message);
}

function schedule(at) {
  clearTimeout(timer);
  timer = null;
  if (at === null) return;
  timer = setTimeout(expire, Math.max(0, at - Date.now()));
}

/** Files kept for entries that can no longer be undone, and that no item lists now, are removed. */
async function removeKeptFiles(dropped) {
  for (const id of filesToRemove(dropped, app.state)) {
    try {
      await deleteFileBlob(id);
      markUnavailable(id);
    } catch {
      // Left in the store unlisted: the page offers it back, or to remove it, at the next start.
    }
  }
}

/** Closes the undo window: nothing pending can be undone any more. */
export function closeUndo() {
  schedule(null);
  const dropped = stack.drop();
  if (dropped.length === 0) return;
  hide();
  removeKeptFiles(dropped);
}

function expire() {
  timer = null;
  if (stack.latest() !== null) {
    schedule(stack.deadline());
    return;
  }
  closeUndo();
}

/** The file-store keys kept for changes that can still be undone (as text). */
export function keptForUndo() {
  return stack.keptFiles();
}

/**
 * Offers to undo the change just saved; `before` is the record as saved before it. `offer`, when
 * given, is a next step the bar offers beside it (see showOffer in tell.js).
 */
export function rememberChange(message, before, files, undoFiles = null, offer = null) {
  stack.push(message, before, files, Date.now(), undoFiles);
  show(message, true, offer);
  schedule(stack.deadline());
}

function undoLatest() {
  const entry = stack.take();
  if (!entry) return false;
  replaceContents(app.state, recordFromSaved(entry.before));
  app.save({ undoable: true });
  app.render();
  if (entry.undoFiles) {
    // In order: undoing two restores puts back the store as it was before the first.
    filesUndone = filesUndone.then(entry.undoFiles).catch(() => show(FILES_NOT_BACK, false));
    app.track(filesUndone);
  }
  const next = stack.latest();
  if (next) {
    show(undoneMessage(entry.label, next.label), true);
    schedule(stack.deadline());
  } else {
    show(undoneMessage(entry.label), false);
    schedule(null);
    timer = setTimeout(() => {
      if (stack.size === 0) hide();
    }, UNDONE_SHOWN_MS);
  }
  return true;
}

const TEXT_INPUTS = new Set(['text', 'search', 'email', 'url', 'tel', 'password', 'number', 'date']);

/** Ctrl+Z in a field that edits text undoes the typing there, not a delete. */
function editsText(element) {
  if (!element) return false;
  if (element.isContentEditable || element.tagName === 'TEXTAREA') return true;
  return element.tagName === 'INPUT' && TEXT_INPUTS.has(element.type);
}

function onKeydown(event) {
  if (!(event.ctrlKey || event.metaKey) || event.shiftKey || event.altKey) return;
  if (event.key !== 'z' && event.key !== 'Z') return;
  if (editsText(event.target) || stack.latest() === null) return;
  event.preventDefault();
  undoLatest();
}

function wireUndo() {
  $('undoBtn').addEventListener('click', undoLatest);
  const element = bar();
  const holdOn = () => stack.hold();
  const holdOff = () => {
    if (element.matches(':hover') || element.contains(document.activeElement)) return;
    stack.release();
    schedule(stack.deadline());
  };
  element.addEventListener('focusin', holdOn);
  element.addEventListener('pointerenter', holdOn);
  element.addEventListener('focusout', () => setTimeout(holdOff, 0));
  element.addEventListener('pointerleave', holdOff);
  window.addEventListener('keydown', onKeydown);
}

export const undoPanel = definePanel({ name: 'undo', wire: wireUndo });
