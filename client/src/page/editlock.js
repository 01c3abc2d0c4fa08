// One editing window: the window that holds the lock edits; any other shows the dossier
// read-only under a banner, with a button to continue there. Continuing asks the editing
// window to finish what it is doing (an intake, an import) and let go; the lock then passes
// on, and the new editing window takes over the latest stored record and draws it. So no
// window ever saves over another's work, and nothing in flight is dropped.
import { app } from './app.js';
import { $ } from './dom.js';
import { announce } from './tell.js';
import { closeUndo } from './undo.js';
import { syncPickGroups } from './picks.js';

const LOCK_NAME = 'zelvo_light_edit_v1';
const CHANNEL_NAME = 'zelvo_light_edit_v1';
const ASK_AGAIN_MS = 2000;

export const BANNER_TEXT = 'Dit dossier is geopend in een ander venster';
const WAITING = 'Wachten tot het andere venster klaar is…';

// What a read-only window may still use: reading, filtering, exporting and printing, as the
// panels name them (claimEditing), and the banner's own button.
const OWN_CONTROLS = ['#takeOverBtn'];
let readControls = null;
const CONTROLS = 'button, input, select, textarea';
const GUARDED_EVENTS = ['click', 'change', 'input', 'submit', 'drop', 'paste'];

let release = null;
let withoutLocks = false;
let channel = null;
let askTimer = null;
let settleWrites = () => Promise.resolve();

function usableReadOnly(control) {
  if (readControls === null) throw new Error('The read-only controls are named by claimEditing, at start');
  return control.matches(readControls);
}

function editingControl(target) {
  const control = target && target.closest ? target.closest(`${CONTROLS}, label, form, [data-drop-zone]`) : null;
  return control !== null && !usableReadOnly(control);
}

const TYPED = new Set(['text', 'search', 'date', 'number', 'email', 'url', 'tel']);
// A text field is made read-only rather than disabled: it keeps the focus and what was typed.
const lockAttribute = (control) => (control.tagName === 'TEXTAREA'
  || (control.tagName === 'INPUT' && TYPED.has(control.type)) ? 'readOnly' : 'disabled');

/** Locks what would change the record; after every render, since renders make new controls. */
export function syncControls() {
  for (const control of document.querySelectorAll(CONTROLS)) {
    if (usableReadOnly(control)) continue;
    const attribute = lockAttribute(control);
    if (app.readOnly) {
      if (!control[attribute]) {
        control[attribute] = true;
        control.dataset.lockDisabled = '1';
      }
    } else if (control.dataset.lockDisabled) {
      control[attribute] = false;
      delete control.dataset.lockDisabled;
    }
  }
  syncPickGroups(app.readOnly);
}

function guard(event) {
  if (!app.readOnly || !editingControl(event.target)) return;
  event.preventDefault();
  event.stopImmediatePropagation();
}

function showBanner(waiting) {
  const banner = $('lockBanner');
  banner.classList.remove('hidden');
  $('lockWaiting').textContent = waiting ? WAITING : '';
  $('takeOverBtn').disabled = waiting;
}

function enterReadOnly() {
  app.readOnly = true;
  showBanner(false);
  syncControls();
  announce(`${BANNER_TEXT}. Je kunt hier lezen maar niet wijzigen.`);
}

function holdLock(onGranted) {
  return (lock) => {
    if (!lock) return null;
    onGranted();
    return new Promise((resolve) => { release = resolve; });
  };
}

/**
 * Lets go of the lock once the work in flight is done and every save of it has landed, so the
 * next editing window reads it from the store.
 */
async function handOver() {
  if (!release) return;
  await app.idle();
  if (!release) return;
  closeUndo();
  const letGo = release;
  release = null;
  enterReadOnly();
  await settleWrites();
  letGo();
}

async function takeOver(adopt) {
  showBanner(true);
  const ask = () => channel && channel.postMessage('release');
  ask();
  askTimer = setInterval(ask, ASK_AGAIN_MS);
  await navigator.locks.request(LOCK_NAME, holdLock(async () => {
    clearInterval(askTimer);
    // Editable only once the latest stored record is in place: a change to an older one would be written over it.
    await adopt();
    app.readOnly = false;
    $('lockBanner').classList.add('hidden');
    syncControls();
    announce('Je werkt nu in dit venster verder.');
  }));
}

/** Whether this window edits the dossier now: it holds the lock (or there are no locks to hold). */
export const editsHere = () => withoutLocks || release !== null;

/**
 * Claims editing at start. `adopt()` takes over the latest stored record and draws it (a
 * promise); `onEditing()` runs whenever this window becomes the editing one (start included);
 * `settle()` settles once every save started has ended; `controls` are the selectors of the
 * controls a read-only window still offers. Without the Web Locks API every window edits, as before.
 */
export function claimEditing({ adopt, onEditing, controls, settle }) {
  readControls = [...OWN_CONTROLS, ...controls].join(', ');
  // A selector the browser cannot read fails here, not at the first locked click.
  document.querySelectorAll(readControls);
  settleWrites = settle;
  for (const type of GUARDED_EVENTS) document.addEventListener(type, guard, true);
  if (!navigator.locks || typeof BroadcastChannel !== 'function') {
    withoutLocks = true;
    onEditing();
    return;
  }
  channel = new BroadcastChannel(CHANNEL_NAME);
  channel.onmessage = ({ data }) => {
    if (data === 'release') handOver();
  };
  $('takeOverBtn').addEventListener('click', () => takeOver(async () => {
    await adopt();
    onEditing();
  }));
  navigator.locks.request(LOCK_NAME, { ifAvailable: true }, (lock) => {
    if (!lock) {
      enterReadOnly();
      return null;
    }
    onEditing();
    return new Promise((resolve) => { release = resolve; });
  });
}
