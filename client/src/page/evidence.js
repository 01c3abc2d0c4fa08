// The evidence panel: intake from the file input and by drag and drop, "Benoem alles
// automatisch", the evidence list with its search, its card handlers ("Openen", the link to
// an event), the event form's evidence select, and document control.
import { app, commit } from './app.js';
import { $, delegate, setChildren, setMarkup, replaceMarkup, drawList } from './dom.js';
import { announce, tellFailure, offerToCopy, statusLine, ask } from './tell.js';
import { confirmationOffer } from './confirmoffer.js';
import { longJob } from './longjob.js';
import { INTAKE, IMPORT, dossierWorkUnderWay, asDossierWork } from './dossierwork.js';
import { cardIndex, focusAfterRemoval, focusInView } from './focus.js';
import { elementWith } from './feedback.js';
import { watchThumbnails, keepThumbnails, dropThumbnails } from './thumbnails.js';
import {
  uid, indexById, findById, byId, text, replaceItem,
} from '../domain/util.js';
import { calendarDate } from '../domain/followup.js';
import { removedMessage } from '../domain/undo.js';
import {
  applyAutomaticNaming, autoNumberForCode, nameAllAutomatically, namingChanges, generatedZelvoName, newEvidenceItem,
} from '../domain/naming.js';
import { deleteEvidence } from '../domain/worklists.js';
import { takePieceNumber } from '../domain/pieces.js';
import { addEvidenceLink, removeEvidenceLink } from '../domain/links.js';
import { EVIDENCE_FIELDS, EVENT_FORM, cleanValue, fieldOf } from '../domain/fields.js';
import { entryPicksMarkup } from '../render/forms.js';
import {
  openFileSession, getFileBlob, sha256Bytes, clearFileMark,
} from './filestore.js';
import { fileDigester, WHOLE_MAX } from './fileread.js';
import { markAvailable, markUnavailable, filesInFlight } from './availability.js';
import { indexTexts } from './textindex.js';
import { isTextEvidence } from '../domain/textcontent.js';
import { shownByBrowser } from '../domain/viewable.js';
import { downloadBlob } from './download.js';
import { definePanel } from './panels.js';
import {
  evidenceList, documentControlMarkup,
  linkOptionsMarkup, COPY_LABEL, COPIED_LABEL, VIEWS,
} from '../render/evidence.js';

const COPIED_MS = 1200;
// The evidence card's status line: what went wrong with the intake or with opening a file.
const EVIDENCE_STATUS = 'evidenceStatus';
const NOT_DURING_IMPORT = 'Deze bestanden zijn niet toegevoegd: er wordt nu een dossier geïmporteerd of een back-up teruggezet. '
  + 'Voeg ze opnieuw toe zodra dat klaar is.';

// --- intake -------------------------------------------------------------------
// Files are taken in the order given, each appended and named before the next, so files of
// one code chosen together number consecutively. The reading and digesting of the next files
// runs while the current one is being stored, and every file is saved into the record the
// moment its copy is in the store: a window closed halfway keeps what was taken in so far.
// The item is appended to `app.state` as it stands at that moment, never to a copy taken at
// the start, so a record adopted meanwhile gets the item too.

/** Bytes read and digested ahead of the file being stored, at most. */
const READ_AHEAD_BYTES = 64 * 1024 * 1024;

// The intake's mark in the file store, written with each batch of files: what was chosen and
// what is stored so far, for a start after an interrupted intake to tell (see recovery.js).
const INTAKE_MARK = 'intake';

const intake = {
  queue: [], // files waiting, in order
  mark: null, // { name, value: { token, startedAt, total, ids } } of this run
  done: 0, // files handled in this run
  total: 0, // files handled and waiting in this run
  failed: 0, // files of this run whose copy could not be stored
  texts: new Map(), // id → file of this run's stored text evidence, read once the run is done
  renderPending: false,
};

// The intake is the evidence card's long job (longjob.js). The file input stays enabled: files
// chosen or dropped while it runs join it. Its closing line shows in its progress area a while.
const intakeRun = longJob({
  box: 'intakeProgress',
  bar: 'intakeBar',
  label: 'intakeLabel',
  status: EVIDENCE_STATUS,
  closeInLabel: true,
});

// A file of up to WHOLE_MAX is read whole and digested by WebCrypto, off the page's thread, as
// many at once as the read-ahead allows. A larger one is digested piece by piece through one
// buffer (fileread.js), so that a video of a gigabyte is held a megabyte at a time, never whole;
// such files take turns, the run's one buffer going with it.
function largeFileDigester() {
  const digest = fileDigester();
  let tail = Promise.resolve();
  return (file) => {
    const digested = tail.then(() => digest(file));
    tail = digested.catch(() => {});
    return digested;
  };
}

/** The file read and digested: { file, hash }. A file that cannot be read gets an empty digest. */
async function prepare(file, digestLarge) {
  try {
    if ((Number(file.size) || 0) > WHOLE_MAX) return { file, hash: (await digestLarge(file)).digest };
    return { file, hash: await sha256Bytes(await file.arrayBuffer()) };
  } catch {
    return { file, hash: '' };
  }
}

/** Starts preparing the queue's next files while the total size of those in flight stays under the bound. */
function readAhead(inFlight, digestLarge) {
  let bytes = inFlight.reduce((sum, job) => sum + job.size, 0);
  while (intake.queue.length) {
    const file = intake.queue[0];
    const size = Number(file.size) || 0;
    if (inFlight.length && bytes + size > READ_AHEAD_BYTES) break;
    intake.queue.shift();
    const job = { size, ready: false };
    job.prepared = prepare(file, digestLarge).then((result) => {
      job.ready = true;
      return result;
    });
    inFlight.push(job);
    bytes += size;
  }
}

function showProgress() {
  const { done, total } = intake;
  intakeRun.progress(done, total, `Bezig met bestand ${Math.min(done + 1, total)} van ${total}…`);
}

function addedMessage(count) {
  return count === 1 ? '1 bestand toegevoegd' : `${count} bestanden toegevoegd`;
}

/** Between files the list is redrawn once per frame at most: a redraw per file would cost more than the file. */
function renderSoon() {
  if (intake.renderPending) return;
  intake.renderPending = true;
  requestAnimationFrame(() => {
    intake.renderPending = false;
    if (intakeRun.running) app.render();
  });
}

/** Appends and names the item of a file that is through the store (or failed there). */
function register(id, file, hash, stored) {
  const item = newEvidenceItem(id, file, hash);
  if (!stored) item.stored = false;
  item.pieceNumber = takePieceNumber(app.state);
  app.state.evidence.push(item);
  applyAutomaticNaming(app.state, item, file, false);
  if (stored) markAvailable(id);
  // The text is read from the file in hand once the intake is done, not back from the store.
  if (stored && isTextEvidence(item)) intake.texts.set(id, file);
}

// Small files already read and digested are stored together in one transaction: a transaction
// costs more than a small file. Each batch is saved into the record as soon as it is stored.
const BATCH_BYTES = 32 * 1024 * 1024;
const BATCH_FILES = 64;

/** Takes from the front the first job and the ready ones after it, within the batch bounds. */
function readyBatch(inFlight) {
  const batch = [inFlight.shift()];
  let bytes = batch[0].size;
  while (inFlight.length && inFlight[0].ready && batch.length < BATCH_FILES && bytes + inFlight[0].size <= BATCH_BYTES) {
    bytes += inFlight[0].size;
    batch.push(inFlight.shift());
  }
  return batch;
}

/** The intake's mark as it stands once these copies are stored too. */
function markWith(ids) {
  const { value } = intake.mark;
  intake.mark.value = { ...value, total: intake.total, ids: [...value.ids, ...ids] };
  return intake.mark;
}

/**
 * Whether each copy went into the store, with its digest and the intake's mark. A batch refused
 * as a whole (a full store) is tried file by file.
 */
async function storeCopies(session, jobs) {
  if (!session) return jobs.map(() => false);
  const before = intake.mark.value;
  try {
    await session.putAll(jobs.map(({ id, file, hash }) => [id, file, hash]), markWith(jobs.map(({ id }) => id)));
    return jobs.map(() => true);
  } catch {
    intake.mark.value = before;
    if (jobs.length === 1) return [false];
  }
  const stored = [];
  for (const { id, file, hash } of jobs) {
    const kept = intake.mark.value;
    const ok = await session.putAll([[id, file, hash]], markWith([id])).then(() => true, () => false);
    if (!ok) intake.mark.value = kept;
    stored.push(ok);
  }
  return stored;
}

async function runIntake() {
  showProgress();
  const token = uid('intake');
  intake.mark = { name: INTAKE_MARK, value: { token, startedAt: new Date().toISOString(), total: intake.total, ids: [] } };
  let session = null;
  try {
    session = await openFileSession();
  } catch {
    // No store: every item is registered as not stored.
  }
  const inFlight = [];
  const digestLarge = largeFileDigester();
  try {
    readAhead(inFlight, digestLarge);
    while (inFlight.length) {
      showProgress();
      await inFlight[0].prepared;
      const batch = readyBatch(inFlight);
      readAhead(inFlight, digestLarge);
      // The copies are stored under the items' ids first; the items join the record after.
      const jobs = await Promise.all(batch.map(async (job) => ({ id: uid('doc'), ...(await job.prepared) })));
      for (const { id } of jobs) filesInFlight.add(id);
      const stored = await storeCopies(session, jobs);
      jobs.forEach(({ id, file, hash }, i) => {
        register(id, file, hash, stored[i]);
        filesInFlight.delete(id);
        if (!stored[i]) intake.failed += 1;
      });
      intake.done += jobs.length;
      app.save();
      renderSoon();
      // Files chosen while this batch was being stored wait in the queue: this run takes them too.
      readAhead(inFlight, digestLarge);
    }
  } finally {
    if (session) session.close();
  }
  const { done, total, failed, texts } = intake;
  Object.assign(intake, { done: 0, total: 0, failed: 0, texts: new Map(), mark: null });
  commit();
  // The mark goes once the record holding every item has landed; a later run's mark stays.
  app.written().then(() => clearFileMark(INTAKE_MARK, token)).catch(() => {});
  indexTexts(texts);
  intakeRun.done(addedMessage(done));
  if (failed) intakeRun.failed(notStoredMessage(failed, total));
}

/**
 * Takes the files in, after those of an intake already under way. A window that only shows
 * the dossier (another one edits it) takes nothing; nor does one whose dossier is being replaced
 * by an import (dossierwork.js), which says so.
 */
export function takeFiles(files) {
  const list = Array.from(files || []);
  if (!list.length || app.readOnly) return;
  if (dossierWorkUnderWay() === IMPORT) {
    statusLine(EVIDENCE_STATUS, NOT_DURING_IMPORT);
    return;
  }
  intake.queue.push(...list);
  intake.total += list.length;
  if (intakeRun.running) {
    showProgress();
    return;
  }
  // Tracked: editing is handed to another window only once every file is in the record.
  app.track(intakeRun.run(() => asDossierWork(INTAKE, runIntake)));
}

function notStoredMessage(failed, total) {
  const single = failed === 1;
  const subject = total === 1 ? 'Het bestand kon' : `${failed} van ${total} bestanden ${single ? 'kon' : 'konden'}`;
  return `⚠️ ${subject} niet lokaal in de app opgeslagen worden (de opslag van de browser is vol of niet beschikbaar). `
    + `${single ? 'Het staat' : 'Ze staan'} wel in de lijst, gemarkeerd met "bestand niet lokaal opgeslagen", `
    + `maar ${single ? 'kan' : 'kunnen'} niet mee in de hernoemde dossiermap of de analysemap.`;
}

function wireEvidenceIntake() {
  const input = $('fileInput');
  input.addEventListener('change', () => {
    const files = Array.from(input.files || []);
    // Emptied so that choosing the very same files again is a new choice.
    input.value = '';
    takeFiles(files);
  });
}

// --- drag and drop ----------------------------------------------------------------
// Files dropped on the evidence card are taken in as if chosen; dropped anywhere else they
// are refused, where the browser would otherwise leave the page to show the file.
const carriesFiles = (event) => Boolean(event.dataTransfer) && Array.from(event.dataTransfer.types || []).includes('Files');
const isEditable = (element) => element instanceof Element && Boolean(element.closest('input, textarea, [contenteditable="true"]'));

function wireEvidenceDrop() {
  const card = $('evidenceCard');
  const setTarget = (on) => card.classList.toggle('drop-target', on);
  window.addEventListener('dragover', (event) => {
    const inside = card.contains(event.target);
    if (carriesFiles(event)) {
      event.preventDefault();
      event.dataTransfer.dropEffect = inside ? 'copy' : 'none';
      setTarget(inside);
    } else if (!isEditable(event.target)) {
      // A dragged link would be followed on a drop.
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = 'none';
    }
  });
  window.addEventListener('dragleave', (event) => {
    // Left the window, or left the card for a place outside it.
    if (!event.relatedTarget || !card.contains(event.relatedTarget)) setTarget(false);
  });
  window.addEventListener('dragend', () => setTarget(false));
  window.addEventListener('drop', (event) => {
    setTarget(false);
    if (!carriesFiles(event)) {
      if (!isEditable(event.target)) event.preventDefault();
      return;
    }
    event.preventDefault();
    if (card.contains(event.target)) takeFiles(event.dataTransfer.files);
  });
}

// --- search -------------------------------------------------------------------------
function wireEvidenceSearch() {
  const input = $('evidenceSearch');
  input.addEventListener('input', () => {
    app.evidenceQuery = input.value;
    app.render('evidence');
    const query = input.value.trim();
    if (!query) return;
    const shown = $('evidenceList').querySelectorAll('[data-doc]').length;
    announce(`${shown} van ${app.state.evidence.length} bewijsstukken gevonden`);
  });
}

/** Renames after saying how many names change; nothing to rename is said in the card's status line. */
function autoNameAll() {
  const changes = namingChanges(app.state);
  if (changes === 0) {
    statusLine(EVIDENCE_STATUS, 'Alle bewijsstukken hebben hun automatische naam al: er verandert niets.');
    return;
  }
  const total = app.state.evidence.length;
  if (!ask(`${changes} van de ${total} ${total === 1 ? 'naam' : 'namen'} ${changes === 1 ? 'verandert' : 'veranderen'}. Alles automatisch benoemen?`)) return;
  nameAllAutomatically(app.state);
  commit({ undo: `Automatisch benoemd: ${changes} ${changes === 1 ? 'naam' : 'namen'} gewijzigd` });
}

function wireAutoNameAll() {
  $('autoNameAllBtn').addEventListener('click', autoNameAll);
}

// --- evidence select and list -------------------------------------------------

// The entry form's documents: a box per item, in piece order. A box the user ticked stays ticked
// across a redraw while its item exists (the kept values of dom.js).
const EVIDENCE_PICKS = fieldOf(EVENT_FORM, 'evidenceIds');

function renderEvidencePicks({ state }) {
  setChildren($(EVIDENCE_PICKS.id), entryPicksMarkup(EVIDENCE_PICKS, state));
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

// A date that is refused (a year outside 1900–2100, a date typed in part) is never stored. The
// field says so once it is left: while the year is typed, each digit is a change and a refusal.
const acceptableDate = (input) => input.validity.valid && (input.value === '' || calendarDate(input.value) !== '');

function refuseDate(input) {
  const mark = () => {
    // checkValidity marks the field with its Dutch message (forms.js), if it is still refused.
    if (!acceptableDate(input)) input.checkValidity();
  };
  if (document.activeElement === input) input.addEventListener('blur', mark, { once: true });
  else mark();
}

const FOCUSABLE_ATTRIBUTES = [...EVIDENCE_FIELDS.map((field) => `data-${field.name}`), 'data-auto-fill', 'data-auto',
  'data-copy-name', 'data-open-doc', 'data-link-doc', 'data-unlink-doc', 'data-del-doc', 'data-edit-doc', 'data-close-doc'];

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

/** The stored file stays until the delete can no longer be undone; the focus goes on to the next item's opener. */
function removeEvidence(item, button) {
  const list = $('evidenceList');
  const index = cardIndex(list, '.evidence-item', button);
  if (!deleteEvidence(app.state, item.id)) return;
  app.editing.doc = '';
  commit({ undo: removedMessage('Bewijsstuk', item.name), files: [text(item.id)] });
  focusAfterRemoval(list, { cardSelector: '.evidence-item', controlSelector: '[data-edit-doc]', index });
}

// --- compact or full, and the card opened for editing -------------------------------
// The choice of view is the browser's, kept in local storage beside the dossier (not in it).
const VIEW_KEY = 'zelvo_light_evidence_view';

function storedView() {
  try {
    const view = localStorage.getItem(VIEW_KEY);
    return VIEWS.includes(view) ? view : VIEWS[0];
  } catch {
    return VIEWS[0];
  }
}

function rememberView(view) {
  try {
    localStorage.setItem(VIEW_KEY, view);
  } catch {
    // Storage refused: the choice holds until the page is closed.
  }
}

function wireEvidenceView() {
  app.evidenceView = storedView();
  for (const button of document.querySelectorAll('[data-evidence-view]')) {
    button.addEventListener('click', () => {
      const view = button.getAttribute('data-evidence-view');
      if (view === app.evidenceView) return;
      app.evidenceView = view;
      rememberView(view);
      app.render('evidence');
      announce(view === 'compact' ? 'Bewijsstukken als compacte lijst' : 'Bewijsstukken als volledige kaarten');
    });
  }
}

const openerOf = (id) => elementWith($('evidenceList'), '[data-edit-doc]', 'data-edit-doc', id);

/** Opens the item's card in place, with every control, the focus on its first field. */
function openItem(button) {
  const id = button.getAttribute('data-edit-doc');
  app.editing.doc = id;
  app.render('evidence');
  const card = elementWith($('evidenceList'), '.evidence-item.opened', 'data-doc', id);
  if (card) focusInView(card.querySelector('input') || card.querySelector('button'));
}

/** Closes the opened card (every change in it is saved already); the focus goes back to its opener. */
function closeItem(id) {
  app.editing.doc = '';
  app.render('evidence');
  const opener = openerOf(id);
  if (opener) focusInView(opener);
}

function wireOpening(list) {
  delegate(list, '[data-edit-doc]', 'click', openItem);
  delegate(list, '[data-close-doc]', 'click', (button) => closeItem(button.getAttribute('data-close-doc')));
  delegate(list, '.evidence-item.opened', 'keydown', (card, key) => {
    // A select's own Escape closes its choices or resets the link (wireLinkSelects).
    if (key.key !== 'Escape' || key.target.tagName === 'SELECT') return;
    key.preventDefault();
    closeItem(card.getAttribute('data-doc'));
  });
}

async function copyGeneratedName(item, button) {
  const name = generatedZelvoName(item);
  try {
    await navigator.clipboard.writeText(name);
  } catch {
    offerToCopy('Kopieer deze naam:', name);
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

// --- "Openen" ---------------------------------------------------------------------
/** How long an opened copy's address stays valid: the new window has long read it by then. */
const OPEN_URL_MS = 60000;
const openUrls = new Set();

function revoke(url) {
  if (!openUrls.delete(url)) return;
  URL.revokeObjectURL(url);
}

async function openStoredFile(item) {
  const name = text(item.name);
  let blob;
  try {
    blob = await getFileBlob(item.id);
  } catch {
    blob = null;
  }
  if (!blob) {
    markUnavailable(item.id);
    app.render();
    tellFailure(EVIDENCE_STATUS, `Het bestand "${name}" staat niet (meer) lokaal in de app en kan niet geopend worden.`);
    return;
  }
  if (!shownByBrowser(blob.type || item.type, { pdfViewer: navigator.pdfViewerEnabled !== false })) {
    downloadBlob(name, blob);
    statusLine(EVIDENCE_STATUS, `Bewijsstuk ‘${name}’ is gedownload: de browser toont dit soort bestand niet zelf. Open het vanuit je downloads.`);
    return;
  }
  const url = URL.createObjectURL(blob);
  openUrls.add(url);
  const opened = window.open(url, '_blank');
  if (!opened) {
    revoke(url);
    tellFailure(EVIDENCE_STATUS, `Het bestand "${name}" kon niet geopend worden: de browser liet geen nieuw venster toe.`);
    return;
  }
  announce(`Bewijsstuk ‘${name}’ geopend in een nieuw venster`);
  setTimeout(() => revoke(url), OPEN_URL_MS);
}

// --- "Koppel aan gebeurtenis" ------------------------------------------------------
// Choosing an event with the pointer links at once. From the keyboard, the arrow keys walk a
// closed select through its options and the browser reports a change at every step: that
// choice only takes effect with Enter or when the select is left, so walking past an event
// does not link it.
let linkOptionsRound = 0;

function fillLinkOptions(select) {
  if (select.dataset.round === String(linkOptionsRound)) return;
  const item = findById(app.state.evidence, select.getAttribute('data-link-doc'));
  if (!item) return;
  replaceMarkup(select, linkOptionsMarkup(app.state, item.id));
  select.dataset.round = String(linkOptionsRound);
}

function linkEvent(item, select) {
  const eventId = select.value;
  delete select.dataset.pending;
  if (!eventId) return;
  const event = findById(app.state.events, eventId);
  if (!event) return;
  // A saved event is frozen: the link goes into a copy, put in its place.
  const linked = { ...event };
  if (!addEvidenceLink(linked, item.id)) {
    select.value = '';
    announce(`Bewijsstuk ‘${text(item.name)}’ is al gekoppeld aan gebeurtenis ‘${text(event.title)}’`);
    return;
  }
  app.state.events[app.state.events.indexOf(event)] = linked;
  // The undo bar says what was linked, reads it out, and offers the mark the new link may call for.
  commit({
    undo: `Bewijsstuk ‘${text(item.name)}’ gekoppeld aan gebeurtenis ‘${text(event.title)}’`,
    offer: confirmationOffer(event.id),
  });
}

/** "✕" beside an event the card names: that one link goes, undoable; the focus moves to the card's link select. */
function unlinkEvent(button) {
  const item = findById(app.state.evidence, button.getAttribute('data-unlink-doc'));
  const event = findById(app.state.events, button.getAttribute('data-unlink-ev'));
  if (!item || !event) return;
  // A saved event is frozen: the link goes from a copy, put in its place.
  const unlinked = { ...event };
  if (!removeEvidenceLink(unlinked, item.id)) return;
  app.state.events[app.state.events.indexOf(event)] = unlinked;
  commit({ undo: `Koppeling tussen bewijsstuk ‘${text(item.name)}’ en gebeurtenis ‘${text(event.title)}’ verwijderd` });
  const card = elementWith($('evidenceList'), '[data-doc]', 'data-doc', text(item.id));
  const select = card && card.querySelector('[data-link-doc]');
  if (select) focusInView(select);
}

const WALKING_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown']);

function wireLinkSelects(list) {
  delegate(list, '[data-link-doc]', 'pointerdown', fillLinkOptions);
  delegate(list, '[data-link-doc]', 'focusin', fillLinkOptions);
  delegate(list, '[data-link-doc]', 'keydown', (select, event) => {
    if (event.key === 'Enter' && select.value) {
      event.preventDefault();
      onItemOf(select, 'data-link-doc', linkEvent);
    } else if (event.key === 'Escape') {
      select.value = '';
      delete select.dataset.pending;
    } else if (WALKING_KEYS.has(event.key) || event.key.length === 1) {
      select.dataset.walking = '1';
    }
  });
  delegate(list, '[data-link-doc]', 'change', (select) => {
    if (select.dataset.walking) {
      delete select.dataset.walking;
      select.dataset.pending = '1';
      return;
    }
    onItemOf(select, 'data-link-doc', linkEvent);
  });
  delegate(list, '[data-link-doc]', 'focusout', (select) => {
    if (select.dataset.pending) onItemOf(select, 'data-link-doc', linkEvent);
  });
}

/** A saved item is frozen: a change puts a changed copy in its place. */
function changeItem(item, changes) {
  replaceItem(app.state.evidence, app.state.evidence.indexOf(item), changes);
}

function onItemOf(element, attribute, handler) {
  const item = findById(app.state.evidence, element.getAttribute(attribute));
  if (item) handler(item, element);
}

function wireEvidenceList() {
  trackPointer();
  onItems('data-del-doc', 'click', removeEvidence);
  for (const field of EVIDENCE_FIELDS) {
    onItems(`data-${field.name}`, 'change', (item, input) => {
      if (field.control === 'date' && !acceptableDate(input)) {
        refuseDate(input);
        return;
      }
      const changes = { [field.member]: cleanValue(field, input.value) };
      if (field.renumbers) changes.zelvoNumber = autoNumberForCode(app.state, changes[field.member], item.id);
      changeItem(item, changes);
      // A date field reports a change at every digit of the year: redrawn once it is left.
      saveFieldAndRenderLater(input, { whenLeft: field.control === 'date' });
    });
  }
  onItems('data-auto-fill', 'click', (item) => {
    app.state.evidence[app.state.evidence.indexOf(item)] = applyAutomaticNaming(app.state, { ...item }, null, true);
    commit();
  });
  onItems('data-auto', 'click', (item) => {
    changeItem(item, { zelvoNumber: autoNumberForCode(app.state, item.zelvoCode, item.id) });
    commit();
  });
  onItems('data-copy-name', 'click', copyGeneratedName);
  onItems('data-open-doc', 'click', openStoredFile);
  wireLinkSelects($('evidenceList'));
  delegate($('evidenceList'), '[data-unlink-doc]', 'click', unlinkEvent);
  wireOpening($('evidenceList'));
  watchThumbnails($('evidenceList'));
  window.addEventListener('pagehide', () => {
    for (const url of [...openUrls]) revoke(url);
    dropThumbnails();
  });
}

// Card by card: an edit replaces only the cards whose markup changed, so the focus is lost (and
// given back) only when it was inside one of them.
function renderEvidence({
  state, available, evidenceQuery, texts, evidenceView, editing,
}) {
  const container = $('evidenceList');
  const focused = focusedControl(container);
  // The events may have changed: a link select fills its options anew when next opened.
  linkOptionsRound += 1;
  const list = evidenceList(state, {
    available, query: evidenceQuery, contents: texts, view: evidenceView, opened: editing.doc,
  });
  container.classList.toggle('compact-list', evidenceView === 'compact');
  drawList(container, list, { targetOf: (box) => box });
  if (focused && !container.contains(document.activeElement)) restoreFocus(container, focused);
  for (const button of document.querySelectorAll('[data-evidence-view]')) {
    button.setAttribute('aria-pressed', String(button.getAttribute('data-evidence-view') === evidenceView));
  }
  // A thumbnail belongs to the file an item holds: its id and digest.
  const items = byId(state.evidence);
  const fileKey = (id) => `${text(id)} ${text(items.get(text(id))?.hash)}`;
  keepThumbnails({ key: fileKey, keys: new Set([...items.keys()].map(fileKey)) });
}

function renderDocumentControl({ state }) {
  const { duplicates, versions } = documentControlMarkup(state);
  setMarkup($('duplicateOverview'), duplicates);
  setMarkup($('versionOverview'), versions);
}

function wireEvidence() {
  wireEvidenceView();
  wireEvidenceIntake();
  wireEvidenceDrop();
  wireEvidenceSearch();
  wireEvidenceList();
  wireAutoNameAll();
}

export const evidencePanel = definePanel({
  name: 'evidence',
  wire: wireEvidence,
  renders: [
    { name: 'evidencePicks', draw: renderEvidencePicks },
    { name: 'evidence', draw: renderEvidence, places: ['evidenceList'] },
    { name: 'documentControl', draw: renderDocumentControl, places: ['duplicateOverview', 'versionOverview'] },
  ],
  // Opening a card only shows it: a window that reads only can copy a name or open a file there.
  readControls: ['#evidenceSearch', '[data-evidence-view]', '[data-edit-doc]', '[data-close-doc]', '[data-copy-name]', '[data-open-doc]'],
});
