// The evidence panel: intake from the file input, "Benoem alles automatisch", the
// evidence list with its card handlers, the event form's evidence select, and document control.
import { app, commit } from './app.js';
import { $, delegate, setChildren, replaceMarkup, fillList } from './dom.js';
import { announce } from './announce.js';
import { cardIndex, focusAfterRemoval } from './focus.js';
import { uid, indexById, text } from '../domain/util.js';
import { removedMessage } from '../domain/undo.js';
import {
  applyAutomaticNaming, autoNumberForCode, nameAllAutomatically, generatedZelvoName, newEvidenceItem,
} from '../domain/naming.js';
import { deleteEvidence } from '../domain/worklists.js';
import { storeFileBlob, sha256File } from './filestore.js';
import {
  evidenceOptionList, evidenceCard, EVIDENCE_EMPTY, documentControlMarkup, COPY_LABEL, COPIED_LABEL,
} from '../render/evidence.js';

const COPIED_MS = 1200;

// --- intake -------------------------------------------------------------------

/** Digest, register, name and store one file; resolves with whether the file was stored. */
async function registerFile(file) {
  const id = uid('doc');
  const hash = await sha256File(file);
  const item = newEvidenceItem(id, file, hash);
  // Appended and named before the next file is taken, so one choice numbers consecutively.
  app.state.evidence.push(item);
  applyAutomaticNaming(app.state, item, file, false);
  try {
    await storeFileBlob(id, file);
  } catch {
    item.stored = false;
  }
  return item.stored;
}

function notStoredMessage(failed, total) {
  const single = failed === 1;
  const subject = total === 1 ? 'Het bestand kon' : `${failed} van ${total} bestanden ${single ? 'kon' : 'konden'}`;
  return `⚠️ ${subject} niet lokaal in de app opgeslagen worden (de opslag van de browser is vol of niet beschikbaar). `
    + `${single ? 'Het staat' : 'Ze staan'} wel in de lijst, gemarkeerd met "bestand niet lokaal opgeslagen", `
    + `maar ${single ? 'kan' : 'kunnen'} niet mee in de hernoemde dossiermap of de analysemap.`;
}

async function takeChosenFiles(input) {
  const files = Array.from(input.files || []);
  if (!files.length) return;
  let failed = 0;
  for (const file of files) {
    if (!(await registerFile(file))) failed += 1;
  }
  // Emptied so that choosing the very same files again is a new choice.
  input.value = '';
  commit();
  announce(files.length === 1 ? '1 bestand toegevoegd' : `${files.length} bestanden toegevoegd`);
  if (failed) window.alert(notStoredMessage(failed, files.length));
}

export function wireEvidenceIntake() {
  const input = $('fileInput');
  input.addEventListener('change', () => app.track(takeChosenFiles(input)));
}

export function wireAutoNameAll() {
  $('autoNameAllBtn').addEventListener('click', () => {
    nameAllAutomatically(app.state);
    commit();
  });
}

// --- evidence select and list -------------------------------------------------

export function renderEvidenceSelect({ state }) {
  const select = $('eventEvidence');
  const previous = select.value;
  setChildren(select, evidenceOptionList(state));
  const stillThere = Array.from(select.options).some((option) => option.value === previous);
  select.value = stillThere ? previous : '';
}

// A field's change fires while the user is moving on: pressing a button of the card, tabbing
// to the next field, or (for the date field) still typing the year, which the browser reports
// as a change at every digit. Rebuilding the list at that moment would swallow the pressed
// button's click, drop the focus, or cut the date short ("0002-…"). So the edit is saved at
// once and the list is rebuilt when the gesture is over; renderEvidence puts the focus back.
let pointerIsDown = false;

function trackPointer() {
  window.addEventListener('pointerdown', () => { pointerIsDown = true; }, true);
  for (const type of ['pointerup', 'pointercancel']) window.addEventListener(type, () => { pointerIsDown = false; }, true);
}

function renderWhenGestureEnds() {
  if (!pointerIsDown) {
    setTimeout(() => app.render(), 0);
    return;
  }
  const afterRelease = () => {
    window.removeEventListener('pointerup', afterRelease, true);
    window.removeEventListener('pointercancel', afterRelease, true);
    setTimeout(() => app.render(), 0); // after the click that this release completes
  };
  window.addEventListener('pointerup', afterRelease, true);
  window.addEventListener('pointercancel', afterRelease, true);
}

function saveFieldAndRenderLater(input, { whenLeft = false } = {}) {
  app.save();
  if (whenLeft && document.activeElement === input) {
    input.addEventListener('blur', renderWhenGestureEnds, { once: true });
  } else {
    renderWhenGestureEnds();
  }
}

const FOCUSABLE_ATTRIBUTES = ['data-code', 'data-content', 'data-date', 'data-auto-fill', 'data-auto', 'data-copy-name', 'data-del-doc'];

/** Which control of which item has the focus, so the rebuilt list can give it back. */
function focusedControl(container) {
  const element = document.activeElement;
  if (!element || !container.contains(element)) return null;
  const attribute = FOCUSABLE_ATTRIBUTES.find((name) => element.hasAttribute(name));
  if (!attribute) return null;
  const textual = element.type === 'text';
  return {
    attribute,
    id: element.getAttribute(attribute),
    selection: textual ? [element.selectionStart, element.selectionEnd] : null,
  };
}

function restoreFocus(container, focused) {
  if (!focused) return;
  const element = Array.from(container.querySelectorAll(`[${focused.attribute}]`))
    .find((candidate) => candidate.getAttribute(focused.attribute) === focused.id);
  if (!element) return;
  element.focus({ preventScroll: true });
  if (focused.selection && element.type === 'text') element.setSelectionRange(...focused.selection);
}

/** The stored file stays until the delete can no longer be undone. */
function removeEvidence(item, button) {
  const list = $('evidenceList');
  const index = cardIndex(list, '.evidence-item', button);
  if (!deleteEvidence(app.state, item.id)) return;
  commit({ undo: removedMessage('Bewijsstuk', item.name), files: [text(item.id)] });
  focusAfterRemoval(list, { cardSelector: '.evidence-item', controlSelector: '[data-del-doc]', index });
}

async function copyGeneratedName(item, button) {
  const name = generatedZelvoName(item);
  try {
    await navigator.clipboard.writeText(name);
  } catch {
    window.prompt('Kopieer deze naam:', name);
    return;
  }
  const label = button.getAttribute('aria-label');
  button.textContent = COPIED_LABEL;
  button.setAttribute('aria-label', `${COPIED_LABEL}: ${name}`);
  announce(`${COPIED_LABEL} ${name}`);
  setTimeout(() => {
    button.textContent = COPY_LABEL;
    button.setAttribute('aria-label', label);
  }, COPIED_MS);
}

/** Routes `eventName` on the list to `handler(item, element)` for the item named by the element's `attribute`. */
function onItems(attribute, eventName, handler) {
  delegate($('evidenceList'), `[${attribute}]`, eventName, (element) => {
    const item = app.state.evidence[indexById(app.state.evidence, element.getAttribute(attribute))];
    if (item) handler(item, element);
  });
}

export function wireEvidenceList() {
  trackPointer();
  onItems('data-del-doc', 'click', removeEvidence);
  onItems('data-code', 'change', (item, input) => {
    item.zelvoCode = input.value.trim().toUpperCase();
    item.zelvoNumber = autoNumberForCode(app.state, item.zelvoCode, item.id);
    saveFieldAndRenderLater(input);
  });
  onItems('data-content', 'change', (item, input) => {
    item.zelvoContent = input.value.trim();
    saveFieldAndRenderLater(input);
  });
  onItems('data-date', 'change', (item, input) => {
    item.zelvoDate = input.value;
    saveFieldAndRenderLater(input, { whenLeft: true });
  });
  onItems('data-auto-fill', 'click', (item) => {
    applyAutomaticNaming(app.state, item, null, true);
    commit();
  });
  onItems('data-auto', 'click', (item) => {
    item.zelvoNumber = autoNumberForCode(app.state, item.zelvoCode, item.id);
    commit();
  });
  onItems('data-copy-name', 'click', copyGeneratedName);
}

// Card by card: an edit replaces only the cards whose markup changed, so the focus is lost (and
// given back) only when it was inside one of them.
export function renderEvidence({ state }) {
  const container = $('evidenceList');
  const items = state.evidence || [];
  const focused = focusedControl(container);
  if (items.length === 0) {
    replaceMarkup(container, EVIDENCE_EMPTY);
  } else {
    fillList(container, {
      shell: (cards) => cards,
      items,
      markupOf: evidenceCard,
      targetOf: (box) => box,
    });
  }
  if (focused && !container.contains(document.activeElement)) restoreFocus(container, focused);
}

export function renderDocumentControl({ state }) {
  const { duplicates, versions } = documentControlMarkup(state);
  replaceMarkup($('duplicateOverview'), duplicates);
  replaceMarkup($('versionOverview'), versions);
}
