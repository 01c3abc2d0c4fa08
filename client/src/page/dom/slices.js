// Long lists are filled in batches: the first cards (more than a screenful) at once, the rest in
// short slices of later tasks, one list after the other, so that a render of thousands of events
// returns quickly and no slice keeps the page from answering a key or drawing a frame for long.
// A newer write of the same list drops the batches still pending for the older one.
import { runSoon } from '../scheduler.js';
import { whenFrameDrawn, takePendingDraw } from './frames.js';
import { forget } from './written.js';

// Slices are paced by frames: each starts right after a frame was drawn, so that one frame
// draws what one slice added and no more. How much a slice adds follows what drawing that
// list's last slice cost (from the end of the slice to the end of the frame, the wait for the
// frame included): items that are dear to lay out (rows of a table the browser lays out whole,
// cards full of form controls) go in fewer at a time, cheap ones more. A slice's own script
// stays a small part of a frame too.
const SLICE_MS = 8;
const DRAW_MS = 40;
export const FIRST_STEP = 16;
const GROWTH = 8;
const MAX_STEP = 2000;
// Items are inserted this many at a time until the slice has its count or has used its time.
const SLICE_STEP = 4;
// The lists still filling, by container id. A job: { id, container, target, sources, built,
// build(k), count, next, chunked, step }: items up to `next` are in place, their markup up to
// `built` is made.
const pendingLists = new Map();
const now = () => performance.now();
let slicing = false;
// When the last slice ended (null when the next one does not follow a drawn frame), and the
// list it added to.
let sliceEnded = null;
let lastJob = null;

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

/** How many items the job's next slice adds, from what drawing its last one cost. */
function nextStep(job, started) {
  if (lastJob !== job || sliceEnded === null) return;
  // The frame just drawn laid out what this list's last slice added.
  const drawing = Math.max(1, started - sliceEnded);
  job.step = Math.max(1, Math.min(MAX_STEP, 2 * job.step, Math.round((job.step * DRAW_MS) / drawing)));
  // Rows and options are laid out all over again in every frame that adds to them, however
  // few it adds: such a list grows by a share of itself, so that it takes a few dozen frames,
  // not thousands. A long list of cards has a cost in every frame too (the browser goes over
  // every card it may skip, to see whether it came near the window): once a frame costs more
  // than the slices' aim whatever they add, the list grows by a share of itself as well, its
  // slices still held to their time.
  if (!job.chunked || drawing > DRAW_MS) job.step = Math.max(job.step, Math.ceil(job.next / GROWTH));
}

// One list per slice: appending to a long list makes the browser go over all of that list's
// items again in the next frame, so a frame should not pay that for two lists.
function runSlice() {
  slicing = false;
  const job = pendingLists.values().next().value;
  if (!job) return;
  const started = now();
  nextStep(job, started);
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
  forget(job.container);
  listFailed(job.container, error);
}

/** Builds the markup of the job's items up to `end` (a list builds each card when it inserts it). */
export function buildUpTo(job, end) {
  for (; job.built < end; job.built += 1) job.sources[job.built] = job.build(job.built);
}

// The cards of a long list sit in chunks of a few dozen, each laid out and painted on its own:
// a slice then dirties one chunk, the list walks dozens of chunks instead of thousands of
// cards, and the browser's hit tests go over a few dozen contained boxes instead of every card.
// Table rows cannot be grouped that way (the browser lays out every body of a table again when
// one changes); they go straight into their table body.
const CHUNK = 40;
export const CHUNK_CLASS = 'list-chunk';
export const chunkMarkup = (sources) => (sources.length > 0 ? `<div class="${CHUNK_CLASS}">${sources.join('')}</div>` : '');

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

/** Puts in every item the job still has to add, now. */
export function finishJob(job) {
  try {
    if (job.next < job.count) appendItems(job, job.count - job.next);
    if (pendingLists.get(job.id) === job) pendingLists.delete(job.id);
  } catch (error) {
    failJob(job, error);
  }
}

/** Leaves the rest of the job's items to the slices. */
export function fillLater(job) {
  pendingLists.set(job.id, job);
  queueSlice();
}

/** The job still filling the container (by its id), if any. */
export const pendingFor = (container) => pendingLists.get(container.id);

/** Drops the batches still pending for the container: it is about to be written anew. */
export function dropPending(container) {
  pendingLists.delete(container.id);
}

/** Puts in what the container's list still has to add; false when nothing was pending. */
export function completePending(container) {
  const job = pendingLists.get(container.id);
  if (!job) return false;
  finishJob(job);
  return true;
}

/** Runs every pending batch now: before printing, and when a caller needs the whole list. */
export function completeLists() {
  takePendingDraw()?.();
  for (const job of [...pendingLists.values()]) finishJob(job);
  pendingLists.clear();
}
