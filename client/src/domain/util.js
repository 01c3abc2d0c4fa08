// Shared helpers of the dossier: identifiers, escaping, dates, sizes, tags.
// Pure functions: nothing here touches the DOM or reads page globals.

/** Text of a record value: absent (null/undefined) is the empty text. */
export function text(value) {
  if (value === null || value === undefined) return '';
  try {
    return String(value);
  } catch {
    // An imported object whose "toString" member is no function cannot be turned into text.
    return '';
  }
}

/**
 * The one way a stored or imported value is read as a number: a conversion that throws
 * (an imported object whose "valueOf" and "toString" are no functions, a symbol), NaN and
 * the infinities all count as absent and give `fallback`.
 */
export function finiteNumber(value, fallback = null) {
  let n;
  try {
    n = Number(value);
  } catch {
    return fallback;
  }
  return Number.isFinite(n) ? n : fallback;
}

/** prefix_<ms in base 36><six random base-36 chars>. */
export function uid(prefix = 'id', now = Date.now(), random = Math.random()) {
  return `${prefix}_${now.toString(36)}${random.toString(36).slice(2, 8)}`;
}

const ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#039;' };

/** Safe in HTML text and in quoted attribute values; every record value goes through here. */
const SPECIAL = /[&<>"']/;

export function esc(value) {
  const plain = text(value);
  // Most values hold none of the five: skip the replace (a large render escapes ~50,000 values).
  return SPECIAL.test(plain) ? plain.replace(/[&<>"']/g, (c) => ENTITIES[c]) : plain;
}

const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

// The dates a record holds: every date field offers and accepts only these, and a stored date
// outside them (from an imported file, or a year typed with six digits) counts as no date.
export const FIRST_DATE = '1900-01-01';
export const LAST_DATE = '2100-12-31';

/** Local noon of an ISO date, so no zone or DST shift can move it to another day; null when no date. */
export function localNoon(iso) {
  const m = ISO_DATE.exec(text(iso));
  if (!m) return null;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const d = new Date(year, month - 1, day, 12, 0, 0, 0);
  // Date rolls a day beyond its month over (2026-02-30 would become 2 March): no such date.
  if (d.getFullYear() !== year || d.getMonth() !== month - 1 || d.getDate() !== day) return null;
  return d;
}

// One formatter for every date shown: toLocaleDateString builds a new one per call,
// which costs about 0.1 ms and dominated the render of a large timeline. It formats the
// day's UTC noon in UTC, so a cached formatter cannot drift from the current time zone.
let dateFormat = null;

export function fmtDate(iso) {
  return shownDates(text(iso));
}

function shownDate(value) {
  if (!value) return 'Geen datum';
  const noon = localNoon(value);
  // A non-date text (only possible through an imported file) is shown as it stands.
  if (!noon) return value;
  dateFormat ||= new Intl.DateTimeFormat('nl-BE', { day: '2-digit', month: '2-digit', year: 'numeric', timeZone: 'UTC' });
  return dateFormat.format(Date.UTC(noon.getFullYear(), noon.getMonth(), noon.getDate(), 12));
}

export function fmtSize(bytes) {
  const n = finiteNumber(bytes, 0);
  if (n < 1024) return `${n} B`;
  if (n < 1048576) return `${(n / 1024).toFixed(1)} KB`;
  return `${(n / 1048576).toFixed(1)} MB`;
}

// A render of thousands of events works out the same few thousand dates many times over; each
// date's noon and shown text are kept (the page's zone and language do not change while it runs).
const KEPT_DATES = 20000;

/**
 * Memo of a pure function of one text: its results depend on nothing but the text, so
 * keeping them is invisible. Bounded, then started afresh.
 */
export function memoByText(fn, limit = 50000) {
  const known = new Map();
  return (key) => {
    let result = known.get(key);
    if (result === undefined) {
      if (known.size >= limit) known.clear();
      result = fn(key);
      known.set(key, result);
    }
    return result;
  };
}

const shownDates = memoByText(shownDate, KEPT_DATES);
const noonTimes = memoByText((value) => {
  const noon = localNoon(value);
  return noon ? noon.getTime() : NaN;
}, KEPT_DATES);
const noonTime = (iso) => noonTimes(text(iso));

/** Whole days from a to b (positive when b is later); NaN when either is no date. */
export function daysBetween(a, b) {
  return Math.round((noonTime(b) - noonTime(a)) / 86400000);
}

const pad2 = (n) => String(n).padStart(2, '0');

/** The local calendar date (not UTC) of a moment. */
export function isoDateOf(date) {
  return `${String(date.getFullYear()).padStart(4, '0')}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

export function todayISO(now = new Date()) {
  return isoDateOf(now);
}

/** Days from today to the date (negative: past), null for an empty or invalid date. */
export function dueDays(iso, today = todayISO()) {
  if (!text(iso)) return null;
  const d = daysBetween(today, iso);
  return Number.isNaN(d) ? null : d;
}

/** Count ÷ base × factor in doubles, rounded half up. */
export function roundedShare(count, base, factor) {
  return Math.round((count / base) * factor);
}

/** The current moment as ISO 8601 in UTC with milliseconds. */
export function nowMoment(now = new Date()) {
  return now.toISOString();
}

// Records refer to each other by id, and every id is compared as text: the attributes that
// carry ids are text, while an imported file may hold numeric ids.

/**
 * Records by the text of their id, the first of equal ids winning as a search of the list
 * would. The empty text is no key: an empty reference links nothing.
 */
export function byId(records) {
  const found = new Map();
  for (const record of records || []) {
    const key = text(record.id);
    if (key && !found.has(key)) found.set(key, record);
  }
  return found;
}

/** The first record whose id reads as the reference; undefined when the reference is empty or names none. */
export function findById(records, id) {
  const key = text(id);
  return key ? (records || []).find((record) => text(record.id) === key) : undefined;
}

/** Position of the first record whose id reads as the given one (an attribute's text); -1 when none. */
export function indexById(records, id) {
  const key = text(id);
  return (records || []).findIndex((record) => text(record.id) === key);
}

/**
 * Puts `rebuilt` (built from the edit form as a new record would be) in the place of the
 * record with the id, so an edited record has exactly the shape of a new one; members only
 * an imported record carries are kept after the known ones. False when the id names none.
 */
export function replaceRecord(list, id, rebuild) {
  const at = indexById(list, id);
  if (at < 0) return false;
  const old = list[at];
  const rebuilt = rebuild(old);
  for (const [name, value] of Object.entries(old)) {
    if (!Object.hasOwn(rebuilt, name)) {
      Object.defineProperty(rebuilt, name, { value, writable: true, enumerable: true, configurable: true });
    }
  }
  list[at] = rebuilt;
  return true;
}

/**
 * A copy of a record item with some members set anew, in the places the item had them (new
 * ones after): how an item is changed, since a saved item is frozen.
 */
export function withMembers(item, changes) {
  const copy = {};
  const put = (name, value) => Object.defineProperty(copy, name, { value, writable: true, enumerable: true, configurable: true });
  for (const name of Object.keys(item)) put(name, Object.hasOwn(changes, name) ? changes[name] : item[name]);
  for (const name of Object.keys(changes)) if (!Object.hasOwn(item, name)) put(name, changes[name]);
  return copy;
}

/** Puts `withMembers(list[at], changes)` in the item's place; false when there is none there. */
export function replaceItem(list, at, changes) {
  if (at < 0 || at >= list.length) return false;
  list[at] = withMembers(list[at], changes);
  return true;
}

/** The actor's name, or the empty text when the id is empty or names no actor. */
export function actorName(dossier, id) {
  const actor = findById(dossier.actors, id);
  return actor ? text(actor.name) : '';
}

/** Tags as typed: split at commas, trimmed, empty pieces dropped, repeats kept. */
export function splitTags(value) {
  return text(value).split(',').map((t) => t.trim()).filter(Boolean);
}

/** An event's tags: the stored list as it stands, or a text split as typed. */
export function eventTags(event) {
  const tags = event ? event.tags : undefined;
  return Array.isArray(tags) ? tags : splitTags(tags);
}

// Made at its first use, like the date formatter: making one costs a few milliseconds, and the
// page's start has no tags to sort before its first frame.
let dutch = null;

export function uniqueTags(dossier) {
  const seen = new Set();
  for (const ev of dossier.events || []) for (const tag of eventTags(ev)) seen.add(text(tag));
  dutch ||= new Intl.Collator('nl');
  return [...seen].sort(dutch.compare);
}

/** Stable sort by date text, undated (empty) first; compares as text. */
export function sortByDate(list, dateOf = (x) => x.date) {
  return list
    .map((item, i) => ({ item, i, d: text(dateOf(item)) }))
    .sort((a, b) => (a.d < b.d ? -1 : a.d > b.d ? 1 : a.i - b.i))
    .map((x) => x.item);
}
