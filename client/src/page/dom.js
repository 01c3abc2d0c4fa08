// The one way the page's markup reaches the document. Renderers build markup text from the
// record; these functions put it in place:
//   replaceMarkup  the container's content, always rebuilt
//   setMarkup      the same, but a container that would come out unchanged keeps its elements
//   fillList       a long list: the first cards at once, the rest in batches, in chunks of a
//                  few dozen cards (rows: straight into the table); an edit replaces only the
//                  cards that changed
//   completeLists  every pending batch, now (and whatever waits for the first frame)
//   drawAfterFirstFrame, afterFirstFrame  what the opening page leaves until its first frame is on screen
//   setChildren    a container of one element per item (a select's options): only the items
//                  that changed are replaced; a long one is filled like a long list
// and wire lists with `delegate`: one listener on the container serves all its cards, present
// and future, so a rebuild attaches nothing.
// A control marked `data-keep="<key>"` may hold what the user typed but has not committed yet:
// all three keep that value (and the focus) when they rebuild or reset the control, as long as
// the new markup has a control with the same key.
import { Markup } from '../render/html.js';

/** Element by id. */
export const $ = (id) => document.getElementById(id);

/** Texts of elements by id: { elementId: text }. A text already shown is not written again (that would lay it out anew). */
export function setTexts(textsById) {
  for (const [id, value] of Object.entries(textsById)) {
    const element = $(id);
    const next = String(value);
    if (element.textContent !== next) element.textContent = next;
  }
}

/** Calls `handler(element, event)` for every `eventName` inside the container that reaches an element matching `selector`. */
export function delegate(container, selector, eventName, handler) {
  container.addEventListener(eventName, (event) => {
    const element = event.target.closest(selector);
    if (element && container.contains(element)) handler(element, event);
  });
}

// Long lists are filled in batches: the first cards (more than a screenful) at once, the rest in
// short slices of later tasks, one list after the other, so that a render of thousands of events
// returns quickly and no slice keeps the page from answering a key or drawing a frame for long.
// A newer render of the same list drops the batches still pending for the older one.
const AT_ONCE = 12;
// The most items an edit replaces in place; a larger change refills the list.
const FIRST_BATCH = 50;
// Slices are paced by frames: each starts right after a frame was drawn, so that one frame
// draws what one slice added and no more. How much a slice adds follows what drawing that
// list's last slice cost (from the end of the slice to the end of the frame, the wait for the
// frame included): items that are dear to lay out (rows of a table the browser lays out whole,
// cards full of form controls) go in fewer at a time, cheap ones more. A slice's own script
// stays a small part of a frame too.
const SLICE_MS = 8;
const DRAW_MS = 40;
const FIRST_STEP = 16;
const GROWTH = 8;
const MAX_STEP = 2000;
// Items are inserted this many at a time until the slice has its count or has used its time.
const SLICE_STEP = 4;
const pendingLists = new Map();
const now = () => performance.now();
let slicing = false;
// When the last slice ended (null when the next one does not follow a drawn frame), and the
// list it added to.
let sliceEnded = null;
let lastJob = null;

/**
 * Calls `seen(drawn)` once, in the rendering step of the next frame: a resize observer is
 * called there (animation frames and timers may be paused by the system or a test clock, this
 * cannot). A hidden document draws no frames: then at once, or as it is hidden, with `drawn`
 * false.
 */
function whenFrameDrawn(seen) {
  if (document.visibilityState === 'hidden' || typeof ResizeObserver === 'undefined') {
    seen(false);
    return;
  }
  let done = false;
  const finish = (drawn) => {
    if (done) return;
    done = true;
    observer.disconnect();
    document.removeEventListener('visibilitychange', hidden);
    seen(drawn);
  };
  const observer = new ResizeObserver(() => finish(true));
  const hidden = () => {
    if (document.visibilityState === 'hidden') finish(false);
  };
  document.addEventListener('visibilitychange', hidden);
  observer.observe(document.documentElement);
}

/** Calls `next` in a task of its own after the next frame was drawn (a message posted from the frame runs after it). */
function afterNextFrame(next) {
  whenFrameDrawn((drawn) => {
    if (!drawn) sliceEnded = null;
    runSoon(next);
  });
}

function queueSlice() {
  if (slicing) return;
  slicing = true;
  afterNextFrame(runSlice);
}

// One list per slice: appending to a long list makes the browser go over all of that list's
// items again in the next frame, so a frame should not pay that for two lists.
function runSlice() {
  slicing = false;
  const job = pendingLists.values().next().value;
  if (!job) return;
  const started = now();
  if (lastJob === job && sliceEnded !== null) {
    // The frame just drawn laid out what this list's last slice added.
    const drawing = Math.max(1, started - sliceEnded);
    job.step = Math.max(1, Math.min(MAX_STEP, 2 * job.step, Math.round((job.step * DRAW_MS) / drawing)));
    // Rows and options are laid out all over again in every frame that adds to them, however
    // few it adds: such a list grows by a share of itself, so that it takes a few dozen frames,
    // not thousands.
    if (!job.chunked) job.step = Math.max(job.step, Math.ceil(job.next / GROWTH));
  }
  lastJob = job;
  let added = 0;
  try {
    do {
      const count = Math.min(SLICE_STEP, job.step - added);
      appendItems(job, count);
      added += count;
    } while (job.next < job.count && added < job.step && now() - started < SLICE_MS);
    if (job.next >= job.count) pendingLists.delete(job.id);
  } catch (error) {
    failJob(job, error);
  }
  sliceEnded = now();
  if (pendingLists.size > 0) queueSlice();
}

// What a list whose later card fails to build shows: set by the page, which knows the panel's
// notice. The list is never left partly filled as if it were whole.
let listFailed = (container, error) => {
  throw error;
};

/** Sets what is done when a card of a list fails to build while the list fills: `handler(container, error)`. */
export function onListFailure(handler) {
  listFailed = handler;
}

function failJob(job, error) {
  if (pendingLists.get(job.id) === job) pendingLists.delete(job.id);
  lastFill.delete(job.container);
  listFailed(job.container, error);
}

/** Builds the markup of the job's items up to `end` (a list builds each card when it inserts it). */
function buildUpTo(job, end) {
  for (; job.built < end; job.built += 1) job.sources[job.built] = job.build(job.built);
}

// The cards of a long list sit in chunks of a few dozen, each laid out and painted on its own:
// a slice then dirties one chunk, the list walks dozens of chunks instead of thousands of
// cards, and the browser's hit tests go over a few dozen contained boxes instead of every card.
// Table rows cannot be grouped that way (the browser lays out every body of a table again when
// one changes); they go straight into their table body.
const CHUNK = 40;
const CHUNK_CLASS = 'list-chunk';
const chunkMarkup = (sources) => (sources.length > 0 ? `<div class="${CHUNK_CLASS}">${sources.join('')}</div>` : '');

/** Appends the next `count` items: to the open chunk while it has room, then in new chunks. */
function appendItems(job, count) {
  const end = Math.min(job.count, job.next + count);
  buildUpTo(job, end);
  if (!job.chunked) {
    job.target.insertAdjacentHTML('beforeend', job.sources.slice(job.next, end).join(''));
    job.next = end;
    return;
  }
  let open = job.target.lastElementChild;
  if (open && !open.classList.contains(CHUNK_CLASS)) open = null;
  const room = open ? Math.max(0, CHUNK - open.childElementCount) : 0;
  const intoOpen = Math.min(room, end - job.next);
  if (intoOpen > 0) open.insertAdjacentHTML('beforeend', job.sources.slice(job.next, job.next + intoOpen).join(''));
  let markup = '';
  for (let from = job.next + intoOpen; from < end; from += CHUNK) {
    markup += chunkMarkup(job.sources.slice(from, Math.min(end, from + CHUNK)));
  }
  if (markup) job.target.insertAdjacentHTML('beforeend', markup);
  job.next = end;
}

function finishJob(job) {
  try {
    if (job.next < job.count) appendItems(job, job.count - job.next);
    if (pendingLists.get(job.id) === job) pendingLists.delete(job.id);
  } catch (error) {
    failJob(job, error);
  }
}

/** Runs every pending batch now: before printing, and when a caller needs the whole list. */
export function completeLists() {
  takePendingDraw()?.();
  for (const job of [...pendingLists.values()]) finishJob(job);
  pendingLists.clear();
}

// The opening page draws what the top of the window shows in its start script and leaves the
// panels further down, and start work the first screen does not need, until that first frame
// has been painted: laying out thousands of elements nobody sees yet would hold it back. A
// posted message is not enough on its own, as it may run before the frame; the frame is seen
// through a resize observer, which the browser calls in the frame's own rendering step (timers
// and animation frames can be paused by the system or a test clock, this cannot). A hidden
// document paints no frames, so there it all runs at once.
let pendingDraw = null;
let firstFramePainted = false;
const afterFrameWork = [];

function runSoon(work) {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    channel.port1.close();
    work();
  };
  channel.port2.postMessage(null);
}

function firstFrameSeen() {
  firstFramePainted = true;
  // Each piece in a task of its own, in the order given.
  for (const work of afterFrameWork.splice(0)) runSoon(work);
}

const watchForFirstFrame = () => whenFrameDrawn(firstFrameSeen);

/** Runs `work` in a task of its own once the document is parsed and its first frame painted. */
export function afterFirstFrame(work) {
  if (firstFramePainted) {
    runSoon(work);
    return;
  }
  afterFrameWork.push(work);
  if (afterFrameWork.length > 1) return;
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', watchForFirstFrame, { once: true });
  else watchForFirstFrame();
}

/** Like afterFirstFrame, unless something takes the draw first (takePendingDraw). */
export function drawAfterFirstFrame(draw) {
  pendingDraw = draw;
  afterFirstFrame(() => {
    if (pendingDraw === draw) takePendingDraw()();
  });
}

/** The draw still waiting for the first frame, now in the caller's hands (null when none). */
export function takePendingDraw() {
  const draw = pendingDraw;
  pendingDraw = null;
  return draw;
}

// The markup each container was last given. Most renders change a few records only, and
// rebuilding an unchanged list of hundreds of cards or thousands of options costs far more
// than comparing its markup.
const lastMarkup = new WeakMap();
// What each batched list was last filled with: its shell and the markup of every item.
const lastFill = new WeakMap();
// What each container given to setChildren was last filled with, item by item.
const lastChildren = new WeakMap();

// Controls with `data-keep` that the user has typed in or changed, by key. Only these are
// looked at when a container is rebuilt, so a list of thousands of cards costs nothing extra.
const touchedFields = new Map();

// A field outside a form is committed by its change (the record then holds its value); a
// field of a form only by the form's submit, so there a change keeps it uncommitted.
if (typeof document !== 'undefined') {
  for (const type of ['input', 'change']) {
    document.addEventListener(type, ({ target }) => {
      const key = target && target.dataset ? target.dataset.keep : undefined;
      if (!key) return;
      if (type === 'change' && !target.form) touchedFields.delete(key);
      else touchedFields.set(key, target);
    }, true);
  }
}

function isUncommitted(control) {
  if (control.tagName === 'SELECT') {
    const preset = Array.prototype.findIndex.call(control.options, (option) => option.defaultSelected);
    return control.selectedIndex !== (preset < 0 ? 0 : preset);
  }
  return control.value !== control.defaultValue;
}

/** The uncommitted values inside the container, before it is rebuilt. */
function takeKept(container) {
  const kept = [];
  for (const [key, control] of touchedFields) {
    if (!control.isConnected) {
      touchedFields.delete(key);
    } else if (container.contains(control) && isUncommitted(control)) {
      const focused = document.activeElement === control;
      let selection = null;
      try {
        selection = focused && control.selectionStart !== null ? [control.selectionStart, control.selectionEnd] : null;
      } catch {
        // date and select controls have no text selection
      }
      kept.push({ key, value: control.value, focused, selection });
    }
  }
  return kept;
}

const keptControl = (container, key) =>
  Array.prototype.find.call(container.querySelectorAll('[data-keep]'), (el) => el.dataset.keep === key);

function putKept(container, kept) {
  for (const { key, value, focused, selection } of kept) {
    let control = keptControl(container, key);
    const job = pendingLists.get(container.id);
    if (!control && job) {
      // Its card is still to come in a later batch: a field being typed in cannot wait for it.
      finishJob(job);
      control = keptControl(container, key);
    }
    if (!control) continue;
    const fits = control.tagName !== 'SELECT' || Array.prototype.some.call(control.options, (o) => o.value === value);
    if (fits && control.value !== value) control.value = value;
    touchedFields.set(key, control);
    if (focused && document.activeElement !== control) {
      control.focus({ preventScroll: true });
      try {
        if (selection) control.setSelectionRange(...selection);
      } catch {
        // not a text control
      }
    }
  }
}

// A list rebuilt around the focused field would leave the focus to be given back to the field's
// new copy, and giving it makes the browser style and lay out the page at once. So the focused
// field itself is carried over the rebuild: moved out of the list (a move keeps the focus, its
// text and its selection), then put in place of its new copy, taking that copy's attributes, or
// back where it stood when its card did not change.
function holdFocusedField(container) {
  const field = document.activeElement;
  const place = container.parentNode;
  if (!field || field.tagName !== 'INPUT' || !field.dataset.keep || !container.contains(field)) return null;
  if (!place || typeof place.moveBefore !== 'function') return null;
  const held = {
    field,
    home: { parent: field.parentNode, next: field.nextSibling },
    typed: touchedFields.get(field.dataset.keep) === field && isUncommitted(field),
  };
  try {
    place.moveBefore(field, null);
  } catch {
    return null;
  }
  return held;
}

function takeAttributes(field, copy) {
  for (const { name } of Array.from(field.attributes)) if (!copy.hasAttribute(name)) field.removeAttribute(name);
  for (const { name, value } of Array.from(copy.attributes)) if (field.getAttribute(name) !== value) field.setAttribute(name, value);
}

function putHeld(container, { field, home, typed }) {
  const key = field.dataset.keep;
  let copy = keptControl(container, key);
  const job = pendingLists.get(container.id);
  if (!copy && job) {
    finishJob(job);
    copy = keptControl(container, key);
  }
  if (!copy) {
    // Its card stayed as it was: the field goes back to its place; its card went: so does the field.
    if (container.contains(home.parent) && (home.next === null || home.next.parentNode === home.parent)) {
      home.parent.moveBefore(field, home.next);
    } else {
      field.remove();
    }
    return;
  }
  if (copy.tagName !== 'INPUT' || copy.type !== field.type) {
    field.remove();
    if (typed) copy.value = field.value;
    copy.focus({ preventScroll: true });
    return;
  }
  let selection = null;
  try {
    selection = field.selectionStart === null ? null : [field.selectionStart, field.selectionEnd];
  } catch {
    // date fields have no text selection
  }
  takeAttributes(field, copy);
  // What the user typed and has not committed stays; otherwise the field shows what the record holds now.
  if (!typed && field.value !== copy.value) {
    field.value = copy.value;
    try {
      if (selection) field.setSelectionRange(...selection);
    } catch {
      // not a text field
    }
  }
  copy.parentNode.moveBefore(field, copy);
  copy.remove();
}

/** Runs a rebuild of the container with the user's uncommitted values (and, for lists, the focused field) carried over it. */
function keepingTyped(container, rebuild, { carryFocus = false } = {}) {
  const held = carryFocus ? holdFocusedField(container) : null;
  const kept = touchedFields.size > 0 ? takeKept(container) : [];
  let result;
  try {
    result = rebuild();
  } finally {
    if (held) putHeld(container, held);
  }
  if (kept.length > 0) putKept(container, kept);
  return result;
}

/** Sets the container's content, whatever it held; drops any batches still pending for it. */
export function replaceMarkup(container, markup) {
  keepingTyped(container, () => {
    pendingLists.delete(container.id);
    lastFill.delete(container);
    lastMarkup.delete(container);
    lastChildren.delete(container);
    container.innerHTML = String(markup);
  });
}

/** What a rebuild would leave in the form controls: each back at the value its markup gives. */
function resetSelect(select) {
  const preset = Array.prototype.findIndex.call(select.options, (option) => option.defaultSelected);
  const index = preset < 0 ? 0 : preset;
  if (select.selectedIndex !== index) select.selectedIndex = index;
}

function resetControls(container) {
  if (container.tagName === 'SELECT') {
    resetSelect(container);
    return;
  }
  for (const select of container.querySelectorAll('select')) resetSelect(select);
  for (const input of container.querySelectorAll('input')) {
    if (input.value !== input.defaultValue) input.value = input.defaultValue;
  }
}

/**
 * Sets a container's content, unless it already holds exactly this markup: then its elements
 * (and the focus among them) are kept and only its controls are put back to their markup values.
 * True when the content was rebuilt.
 */
export function setMarkup(container, markup) {
  return keepingTyped(container, () => setMarkupNow(container, markup));
}

function setMarkupNow(container, markup) {
  const source = String(markup);
  if (container.firstChild && lastMarkup.get(container) === source) {
    resetControls(container);
    return false;
  }
  pendingLists.delete(container.id);
  lastFill.delete(container);
  lastChildren.delete(container);
  container.innerHTML = source;
  lastMarkup.set(container, source);
  return true;
}

const sameSources = (a, b) => a.length === b.length && a.every((source, i) => source === b[i]);

// How far past a difference the lists are searched for the next item they share. An edit,
// an addition or a removal resynchronises within a step or two; lists that do not within this
// many items have changed too much to patch.
const RESYNC_WINDOW = 64;

/**
 * The runs that turn the item list `before` into `after`: [{ from, to, items }] in order, each
 * replacing before[from..to) by after's `items`, everything between them unchanged. An edit,
 * an addition and a removal anywhere (or several apart, like a new event and a changed count at
 * the top) give a run each. Null when the runs would insert more than `limit` items, or the
 * lists share too little to line up.
 */
export function changedRuns(before, after, limit) {
  const runs = [];
  let inserted = 0;
  let i = 0;
  let j = 0;
  // The items both lists end with are never part of a run.
  let tail = 0;
  while (tail < before.length && tail < after.length
    && before[before.length - 1 - tail] === after[after.length - 1 - tail]) tail += 1;
  const endBefore = before.length - tail;
  const endAfter = after.length - tail;
  while (i < endBefore || j < endAfter) {
    if (i < endBefore && j < endAfter && before[i] === after[j]) {
      i += 1;
      j += 1;
      continue;
    }
    // The nearest pair (i + k, j + d - k) the lists share again, by the fewest items skipped.
    let next = null;
    for (let d = 1; !next && d <= 2 * RESYNC_WINDOW; d++) {
      for (let k = 0; k <= d; k++) {
        const a = i + k;
        const b = j + d - k;
        if (a > endBefore || b > endAfter) continue;
        if ((a === endBefore && b === endAfter) || (a < endBefore && b < endAfter && before[a] === after[b])) {
          next = [a, b];
          break;
        }
      }
    }
    if (!next) return null;
    inserted += next[1] - j;
    if (inserted > limit) return null;
    runs.push({ from: i, to: next[0], items: after.slice(j, next[1]) });
    [i, j] = next;
  }
  return runs;
}

/**
 * In a complete list (one element per item, after the shell's own elements) replaces only the
 * runs of items that changed: an edit, an addition or a removal touches a few cards instead of
 * thousands. False when too much changed to insert at once, or the list does not hold the
 * elements it was filled with.
 */
/** The item elements of a chunked list, in order; null when it does not hold `count` of them. */
function chunkedItems(target, count) {
  const elements = [];
  for (const child of target.children) {
    if (child.classList.contains(CHUNK_CLASS)) elements.push(...child.children);
  }
  return elements.length === count ? elements : null;
}

/** As replaceChangedRuns, in a list of chunks: each run goes into the chunk that held its neighbours. */
function replaceChangedChunkedRuns(target, before, after) {
  const elements = chunkedItems(target, before.length);
  if (!elements) return false;
  const runs = changedRuns(before, after, FIRST_BATCH);
  if (!runs) return false;
  const emptied = new Set();
  // From the last run to the first: the neighbours each run is placed by are still in place.
  for (let r = runs.length - 1; r >= 0; r--) {
    const { from, to, items } = runs[r];
    for (let k = from; k < to; k++) {
      emptied.add(elements[k].parentElement);
      elements[k].remove();
    }
    const markup = items.join('');
    if (!markup) continue;
    if (to < elements.length) elements[to].insertAdjacentHTML('beforebegin', markup);
    else if (from > 0) elements[from - 1].insertAdjacentHTML('afterend', markup);
    else target.insertAdjacentHTML('beforeend', chunkMarkup(items));
  }
  for (const chunk of emptied) if (chunk.childElementCount === 0) chunk.remove();
  return true;
}

function replaceChangedRuns(target, before, after) {
  if (!target) return false;
  const offset = target.children.length - before.length;
  if (offset < 0) return false;
  const runs = changedRuns(before, after, FIRST_BATCH);
  if (!runs) return false;
  const elements = target.children;
  // From the last run to the first, so that the positions of those still to do stay put.
  for (let r = runs.length - 1; r >= 0; r--) {
    const { from, to, items } = runs[r];
    const next = elements[offset + to] || null;
    if (to > from) {
      const range = document.createRange();
      range.setStartBefore(elements[offset + from]);
      range.setEndAfter(elements[offset + to - 1]);
      range.deleteContents();
    }
    const markup = items.join('');
    if (!markup) continue;
    if (next) next.insertAdjacentHTML('beforebegin', markup);
    else target.insertAdjacentHTML('beforeend', markup);
  }
  return true;
}

/**
 * Fills a container with a list: `shell(markup of the first items)` as its content, the later
 * items appended to `targetOf(container)`, the element that holds the items.
 * A list that would come out exactly as it stands is left alone, its pending batches included.
 */
export function fillList(container, list) {
  keepingTyped(container, () => fillListNow(container, list), { carryFocus: true });
}

function fillListNow(container, { shell, items, markupOf, targetOf, rows = false }) {
  const build = (k) => markupOf(items[k]).source;
  const frame = shell([]).source;
  const last = lastFill.get(container);
  const chunked = !rows;
  if (last && container.firstChild && last.frame === frame) {
    const job = pendingLists.get(container.id);
    if (job && job.container === container) {
      // Still filling: when the cards shown so far read the same, it carries on with this
      // render's items (cards not built yet are built from this render's record).
      if (items.length >= job.next && job.sources.slice(0, job.next).every((source, k) => source === build(k))) {
        Object.assign(job, { build, count: items.length, built: job.next });
        job.sources.length = job.next;
        return;
      }
    } else {
      const sources = items.map((item) => markupOf(item).source);
      if (sameSources(last.sources, sources)) return;
      const target = targetOf(container);
      if (target && (chunked ? replaceChangedChunkedRuns : replaceChangedRuns)(target, last.sources, sources)) {
        lastFill.set(container, { frame, sources });
        return;
      }
    }
  }
  lastMarkup.delete(container);
  lastChildren.delete(container);
  pendingLists.delete(container.id);
  lastFill.delete(container);
  // The cards past the first are built as they are inserted: most of a long list's markup is
  // then made after the first screen is drawn. Those first cards are built here, so that a
  // failing one shows the panel's notice as any failing render does.
  const job = {
    id: container.id, container, sources: [], built: 0, build, count: items.length, next: 0, chunked, step: FIRST_STEP,
  };
  const first = Math.min(items.length, AT_ONCE);
  buildUpTo(job, first);
  const firstItems = job.sources.slice(0, first);
  container.innerHTML = shell(new Markup(chunked ? chunkMarkup(firstItems) : firstItems.join(''))).source;
  // Filled further, the job's sources become the whole list's: what the next render compares.
  lastFill.set(container, { frame, sources: job.sources });
  job.target = targetOf(container);
  job.next = first;
  if (first === items.length) return;
  pendingLists.set(job.id, job);
  queueSlice();
}

// Selects whose options are still being added: a user reaching one gets it whole at once.
const wiredSelects = new WeakSet();

function completeOnReach(container) {
  if (wiredSelects.has(container)) return;
  wiredSelects.add(container);
  const complete = () => {
    const job = pendingLists.get(container.id);
    if (job && job.target === container) finishJob(job);
  };
  // Before the browser opens the choices (pointer) or moves through them (keys).
  for (const type of ['pointerdown', 'mousedown', 'focus', 'keydown']) container.addEventListener(type, complete, true);
}

/**
 * Puts one element per markup into the container (a select of thousands of options): a change
 * of a few items replaces only those, an unchanged list is left alone; a refill of a long one
 * puts in the first items at once and the rest in the slices of the long lists, so that it
 * never holds up the first screen. The container's current choice is among the items at once.
 * True when anything changed.
 */
export function setChildren(container, markups) {
  return keepingTyped(container, () => {
    const sources = markups.map(String);
    const last = lastChildren.get(container);
    const pending = pendingLists.get(container.id);
    const filling = Boolean(pending) && pending.target === container;
    if (last && sameSources(last, sources) && (filling || container.children.length === last.length)) return false;
    // Lined up against what it was filled with, the list must be whole.
    if (filling) finishJob(pending);
    if (last && container.children.length === last.length) {
      if (replaceChangedRuns(container, last, sources)) {
        lastChildren.set(container, sources);
        return true;
      }
    }
    pendingLists.delete(container.id);
    lastFill.delete(container);
    lastMarkup.delete(container);
    lastChildren.set(container, sources);
    const chosen = container.value;
    const first = Math.min(sources.length, FIRST_BATCH);
    container.innerHTML = sources.slice(0, first).join('');
    if (first === sources.length) return true;
    const job = {
      id: container.id, container, target: container, sources, built: sources.length, count: sources.length, next: first, step: FIRST_STEP,
    };
    const stillChosen = !chosen || Array.prototype.some.call(container.children, (el) => el.value === chosen);
    if (stillChosen) {
      pendingLists.set(job.id, job);
      completeOnReach(container);
      queueSlice();
    } else {
      finishJob(job);
    }
    return true;
  });
}
