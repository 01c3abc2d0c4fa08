// Long lists and containers of one element per item. Each item comes with its key (the
// record's id): an update lines the items up by key and replaces, inserts or removes only the
// items whose key or markup changed; every other element stays as it is.
//   fillList     a long list: the first cards at once, the rest in batches (slices.js), in
//                chunks of a few dozen cards (rows: straight into the table); the cards past
//                the first are built as they are inserted
//   setChildren  a select's options: each its own key; a long one is filled like a long list
import { Markup } from '../../render/html.js';
import { text } from '../../domain/util.js';
import { keepingTyped } from './kept.js';
import { changedRuns } from './runs.js';
import {
  FIRST_STEP, CHUNK_CLASS, chunkMarkup, buildUpTo, finishJob, fillLater, pendingFor, dropPending, completePending,
} from './slices.js';
import { lastWritten, remember, forget } from './written.js';
import { setMarkup } from './markup.js';

// The first cards of a list, put in at once.
const AT_ONCE = 12;
// The most items an edit replaces in place (a larger change refills the list), and the
// options a select gets at once.
const FIRST_BATCH = 50;

const completeListOf = (container) => () => completePending(container);

/** The item elements of a chunked list, in order; null when it does not hold `count` of them. */
function chunkedItems(target, count) {
  const elements = [];
  for (const child of target.children) {
    if (child.classList.contains(CHUNK_CLASS)) elements.push(...child.children);
  }
  return elements.length === count ? elements : null;
}

/**
 * Puts the runs in place in a list of chunks, each run into the chunk that held its
 * neighbours. False when the list does not hold the `count` items it was filled with.
 */
function patchChunks(target, runs, sources, count) {
  const elements = chunkedItems(target, count);
  if (!elements) return false;
  const emptied = new Set();
  // From the last run to the first: the neighbours each run is placed by are still in place.
  for (let r = runs.length - 1; r >= 0; r--) {
    const { from, to, at, items } = runs[r];
    for (let k = from; k < to; k++) {
      emptied.add(elements[k].parentElement);
      elements[k].remove();
    }
    const fresh = sources.slice(at, at + items.length);
    if (fresh.length === 0) continue;
    const markup = fresh.join('');
    if (to < elements.length) elements[to].insertAdjacentHTML('beforebegin', markup);
    else if (from > 0) elements[from - 1].insertAdjacentHTML('afterend', markup);
    else target.insertAdjacentHTML('beforeend', chunkMarkup(fresh));
  }
  for (const chunk of emptied) if (chunk.childElementCount === 0) chunk.remove();
  return true;
}

/**
 * Puts the runs in place in a list of one element per item (after the shell's own elements).
 * False when the list does not hold the `count` items it was filled with.
 */
function patchRows(target, runs, sources, count) {
  const offset = target.children.length - count;
  if (offset < 0) return false;
  const elements = target.children;
  // From the last run to the first, so that the positions of those still to do stay put.
  for (let r = runs.length - 1; r >= 0; r--) {
    const { from, to, at, items } = runs[r];
    const next = elements[offset + to] || null;
    if (to > from) {
      const range = document.createRange();
      range.setStartBefore(elements[offset + from]);
      range.setEndAfter(elements[offset + to - 1]);
      range.deleteContents();
    }
    const markup = sources.slice(at, at + items.length).join('');
    if (!markup) continue;
    if (next) next.insertAdjacentHTML('beforebegin', markup);
    else target.insertAdjacentHTML('beforeend', markup);
  }
  return true;
}

const sameList = (last, keys, sources) => last.keys.length === keys.length
  && keys.every((key, k) => key === last.keys[k] && sources[k] === last.sources[k]);

/**
 * Draws a list as render/lists.js gives it: its whole markup (setMarkup), or its cards filled in
 * batches (fillList) into `targetOf(container)`; `rows` for table rows.
 */
export function drawList(container, list, { targetOf, rows = false }) {
  if (list.whole) setMarkup(container, list.whole);
  else fillList(container, { ...list, targetOf, rows });
}

/**
 * Fills a container with a list: `shell(markup of the first items)` as its content, the later
 * items appended to `targetOf(container)`, the element that holds the items. `keyOf(item, k)`
 * gives each item's key (its record's id; compared as text), `markupOf(item)` its markup; `rows` for
 * table rows, which go in unchunked. A list that would come out exactly as it stands is left
 * alone, its pending batches included.
 */
export function fillList(container, list) {
  keepingTyped(container, () => fillListNow(container, list), { carryFocus: true, completeList: completeListOf(container) });
}

/** Carries on filling with this render's items when the cards shown so far read the same. */
function carriedOn(job, fill, keys, build) {
  if (keys.length < job.next) return false;
  for (let k = 0; k < job.next; k++) if (keys[k] !== fill.keys[k] || job.sources[k] !== build(k)) return false;
  // Cards not built yet are built from this render's record.
  Object.assign(job, { build, count: keys.length, built: job.next });
  job.sources.length = job.next;
  fill.keys = keys;
  return true;
}

/** Replaces only the items whose key or markup changed; false when too much did to patch. */
function patched(container, fill, { frame, keys, sources, target, chunked }) {
  if (!target) return false;
  const runs = changedRuns(fill.keys, keys, FIRST_BATCH, (i, j) => fill.sources[i] === sources[j]);
  if (!runs || !(chunked ? patchChunks : patchRows)(target, runs, sources, fill.keys.length)) return false;
  remember(container, 'fill', { frame, keys, sources });
  return true;
}

function fillListNow(container, { shell, items, keyOf, markupOf, targetOf, rows = false }) {
  const build = (k) => markupOf(items[k]).source;
  const keys = items.map((item, k) => text(keyOf(item, k)));
  const frame = shell([]).source;
  const fill = lastWritten(container, 'fill');
  const chunked = !rows;
  if (fill && container.firstChild && fill.frame === frame) {
    const job = pendingFor(container);
    if (job && job.container === container) {
      if (carriedOn(job, fill, keys, build)) return;
    } else {
      const sources = items.map((item) => markupOf(item).source);
      if (sameList(fill, keys, sources)) return;
      if (patched(container, fill, { frame, keys, sources, target: targetOf(container), chunked })) return;
    }
  }
  refill(container, { shell, keys, build, targetOf, chunked, frame });
}

function refill(container, { shell, keys, build, targetOf, chunked, frame }) {
  dropPending(container);
  forget(container);
  // The cards past the first are built as they are inserted: most of a long list's markup is
  // then made after the first screen is drawn. Those first cards are built here, so that a
  // failing one shows the panel's notice as any failing render does.
  const job = {
    id: container.id, container, sources: [], built: 0, build, count: keys.length, next: 0, chunked, step: FIRST_STEP,
  };
  const first = Math.min(keys.length, AT_ONCE);
  buildUpTo(job, first);
  const firstItems = job.sources.slice(0, first);
  container.innerHTML = shell(new Markup(chunked ? chunkMarkup(firstItems) : firstItems.join(''))).source;
  // Filled further, the job's sources become the whole list's: what the next render compares.
  remember(container, 'fill', { frame, keys, sources: job.sources });
  job.target = targetOf(container);
  job.next = first;
  if (first < keys.length) fillLater(job);
}

// Selects whose options are still being added: a user reaching one gets it whole at once.
const wiredSelects = new WeakSet();

function completeOnReach(container) {
  if (wiredSelects.has(container)) return;
  wiredSelects.add(container);
  const complete = () => {
    const job = pendingFor(container);
    if (job && job.target === container) finishJob(job);
  };
  // Before the browser opens the choices (pointer) or moves through them (keys).
  for (const type of ['pointerdown', 'mousedown', 'focus', 'keydown']) container.addEventListener(type, complete, true);
}

/**
 * Puts one element per markup into the container (a select of thousands of options), each
 * markup its own key: a change of a few items replaces only those, an unchanged list is left
 * alone; a refill of a long one puts in the first items at once and the rest in the slices of
 * the long lists, so that it never holds up the first screen. The container's current choice
 * is among the items at once. True when anything changed.
 */
export function setChildren(container, markups) {
  return keepingTyped(container, () => setChildrenNow(container, markups.map(String)), { completeList: completeListOf(container) });
}

const sameSources = (a, b) => a.length === b.length && a.every((source, k) => source === b[k]);

function setChildrenNow(container, sources) {
  const last = lastWritten(container, 'children');
  const pending = pendingFor(container);
  const filling = Boolean(pending) && pending.target === container;
  const whole = Boolean(last) && container.children.length === last.length;
  if (last && (filling || whole) && sameSources(last, sources)) return false;
  // Lined up against what it was filled with, the list must be whole.
  if (filling) finishJob(pending);
  if (last && container.children.length === last.length) {
    const runs = changedRuns(last, sources, FIRST_BATCH);
    if (runs && patchRows(container, runs, sources, last.length)) {
      remember(container, 'children', sources);
      return true;
    }
  }
  refillChildren(container, sources);
  return true;
}

/** The first options at once, the rest in the slices of the long lists unless the choice is among them. */
function refillChildren(container, sources) {
  dropPending(container);
  remember(container, 'children', sources);
  const chosen = container.value;
  const first = Math.min(sources.length, FIRST_BATCH);
  container.innerHTML = sources.slice(0, first).join('');
  if (first === sources.length) return;
  const job = {
    id: container.id, container, target: container, sources, built: sources.length, count: sources.length, next: first, step: FIRST_STEP,
  };
  const stillChosen = !chosen || Array.prototype.some.call(container.children, (el) => el.value === chosen);
  if (stillChosen) {
    fillLater(job);
    completeOnReach(container);
  } else {
    finishJob(job);
  }
}
