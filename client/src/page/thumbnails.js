// Thumbnails of the pictures in the evidence list, drawn from the stored file only once a row
// comes near the window: the browser decodes the picture at thumbnail size off the page's
// thread (createImageBitmap with a resize), the small copy is kept as an object URL per file,
// and each URL is revoked when its item leaves the record, when more than MAX_KEPT are kept,
// and when the page goes away.
import { getFileBlob } from './filestore.js';

const HEIGHT = 80;
const MAX_KEPT = 400;
const AT_ONCE = 2;
// Rows this far below the window are drawn before they come into it.
const AHEAD = '200px 0px';

/** Key → { url } or { failed: true }, oldest first. */
const made = new Map();
const queued = new Set();
const waiting = [];
let running = 0;
let observer = null;
let container = null;
let keyOf = (id) => id;

function revoke(key) {
  const entry = made.get(key);
  if (entry && entry.url) URL.revokeObjectURL(entry.url);
  made.delete(key);
}

function keep(key, entry) {
  made.set(key, entry);
  while (made.size > MAX_KEPT) revoke(made.keys().next().value);
}

/** The small copy of the stored picture, as an object URL; null when there is no file or it cannot be drawn. */
async function drawThumbnail(id) {
  const blob = await getFileBlob(id);
  if (!blob) return null;
  const bitmap = await createImageBitmap(blob, { resizeHeight: HEIGHT, resizeQuality: 'medium' });
  try {
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    canvas.getContext('2d').drawImage(bitmap, 0, 0);
    return URL.createObjectURL(await canvas.convertToBlob({ type: 'image/webp', quality: 0.8 }));
  } finally {
    bitmap.close();
  }
}

const placesOf = (id) => (container ? Array.prototype.filter.call(container.querySelectorAll('img[data-thumb]'),
  (img) => img.getAttribute('data-thumb') === id) : []);

function show(img, entry) {
  if (entry.url) img.src = entry.url;
  else img.classList.add('thumb-failed');
}

async function makeNext() {
  if (running >= AT_ONCE || waiting.length === 0) return;
  const id = waiting.shift();
  const key = keyOf(id);
  running += 1;
  let url = null;
  try {
    url = await drawThumbnail(id);
  } catch {
    // A file the browser cannot draw (another format, damaged) keeps its plain tile.
  }
  running -= 1;
  queued.delete(id);
  if (keyOf(id) === key) {
    keep(key, url ? { url } : { failed: true });
    for (const img of placesOf(id)) show(img, made.get(key));
  } else if (url) {
    URL.revokeObjectURL(url);
  }
  makeNext();
}

function seen(entries) {
  for (const entry of entries) {
    if (!entry.isIntersecting) continue;
    observer.unobserve(entry.target);
    const id = entry.target.getAttribute('data-thumb');
    if (queued.has(id) || made.has(keyOf(id))) continue;
    queued.add(id);
    waiting.push(id);
  }
  for (let k = 0; k < AT_ONCE; k++) makeNext();
}

const PLACE = 'img[data-thumb]';
const placesIn = (node) => (node.nodeType !== 1 ? [] : node.matches(PLACE) ? [node] : node.querySelectorAll(PLACE));

/** A thumbnail place put into the list: its picture at once when made, else watched until it comes near the window. */
function place(img) {
  if (img.getAttribute('src')) return;
  const entry = made.get(keyOf(img.getAttribute('data-thumb')));
  if (entry) show(img, entry);
  else observer.observe(img);
}

/**
 * Watches the list for thumbnail places, however they come in (a render, the batches that
 * fill a long list, a card replaced): each gets its picture before the frame that shows it.
 */
export function watchThumbnails(list) {
  container = list;
  observer = new IntersectionObserver(seen, { rootMargin: AHEAD });
  new MutationObserver((changes) => {
    for (const change of changes) {
      for (const node of change.removedNodes) for (const img of placesIn(node)) observer.unobserve(img);
      for (const node of change.addedNodes) for (const img of placesIn(node)) place(img);
    }
  }).observe(list, { childList: true, subtree: true });
}

/**
 * After each drawing of the list: `key(id)` names the file an item holds (a new file under
 * the same id gets a new thumbnail); `keys` are those of the items in the record: the
 * thumbnails of any other are revoked.
 */
export function keepThumbnails({ key, keys }) {
  keyOf = key;
  for (const stored of [...made.keys()]) if (!keys.has(stored)) revoke(stored);
}

/** Revokes every kept thumbnail: the page goes away. */
export function dropThumbnails() {
  for (const key of [...made.keys()]) revoke(key);
}
