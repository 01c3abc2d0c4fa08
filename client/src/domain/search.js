// The search of the timeline and of the evidence list: a query is a set of words, each of
// which must occur somewhere in an entry (any order, any field), case and accents aside; a
// typed date finds that date whichever way it is written, and "Stuk 19" finds that piece (and,
// in the timeline, the events it is linked to). Pure: records and queries come in.
import { text, eventTags } from './util.js';
import { showDate } from './followup.js';
import { generatedZelvoName } from './naming.js';
import { linkedEvidenceIds } from './links.js';
import { pieceNumberOf } from './pieces.js';

const COMBINING_MARKS = /[\u0300-\u036f]/g;
const NON_ASCII = /[^ -~\t\n\r]/;

/** Lower case without accents, so "beslissing" finds "Beslissing" and "verhoor" finds "vërhoor". */
export function foldForSearch(value) {
  const s = text(value);
  // Most texts are plain ASCII: decomposing them changes nothing and costs the most.
  if (!NON_ASCII.test(s)) return s.toLowerCase();
  return s.normalize('NFD').replace(COMBINING_MARKS, '').toLowerCase();
}

// --- dates ----------------------------------------------------------------------------------
const pad2 = (value) => String(value).padStart(2, '0');

function isCalendarDay(year, month, day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= new Date(Date.UTC(year, month, 0)).getUTCDate();
}

function isoOf(year, month, day) {
  const [y, m, d] = [Number(year), Number(month), Number(day)];
  return isCalendarDay(y, m, d) ? `${y}-${pad2(m)}-${pad2(d)}` : '';
}

// Day first as Belgians write it (12/03/2025, 12-03-2025, 12.03.2025, 1/3/2025); a two-digit
// year only after slashes, as chat exports write it (14/03/25): dots and hyphens with two
// digits are as often version or reference numbers.
const DAY_FIRST = /(?<![\d/.-])(\d{1,2})([/.-])(\d{1,2})\2((?:19|20)\d{2}|\d{2})(?![\d/.-]*\d)/g;
const WHOLE_DAY_FIRST = new RegExp(`^${DAY_FIRST.source}$`);
const YEAR_FIRST = /^((?:19|20)\d{2})([/.-])(\d{1,2})\2(\d{1,2})$/;

function dayFirstIso(day, separator, month, year) {
  if (year.length === 2 && separator !== '/') return '';
  return isoOf(year.length === 2 ? `20${year}` : year, month, day);
}

/** The calendar dates written day first in a text, as year-month-day. */
export function datesIn(value) {
  const dates = [];
  for (const [, day, separator, month, year] of text(value).matchAll(DAY_FIRST)) {
    const iso = dayFirstIso(day, separator, month, year);
    if (iso) dates.push(iso);
  }
  return dates;
}

/** A query word that is a whole date, as year-month-day; '' for any other word. */
export function dateOfTerm(term) {
  const yearFirst = YEAR_FIRST.exec(term);
  if (yearFirst) return isoOf(yearFirst[1], yearFirst[3], yearFirst[4]);
  const dayFirst = WHOLE_DAY_FIRST.exec(term);
  return dayFirst ? dayFirstIso(dayFirst[1], dayFirst[2], dayFirst[3], dayFirst[4]) : '';
}

// --- texts and terms --------------------------------------------------------------------------

/**
 * The form an entry is searched in: its parts folded and joined by single spaces, followed by
 * every date written day first in them as year-month-day, so that 12/03/2025 in a description
 * is found by 2025-03-12 too.
 */
export function searchableText(parts) {
  const joined = parts.map(text).filter(Boolean).join(' ');
  const dates = /\d[/.-]\d/.test(joined) ? datesIn(joined) : [];
  return foldForSearch([joined, ...dates].join(' ')).replace(/\s+/g, ' ');
}

/** A calendar date in both the stored and the shown form: 2025-03-12 and 12/03/2025. */
export function dateForms(value) {
  const date = text(value);
  return date ? [date, showDate(date)] : [];
}

// A word, or several words between double quotes that must stand together.
const TERM = /"([^"]*)"?|(\S+)/g;

// --- piece numbers ------------------------------------------------------------------------------

/**
 * A piece number as an item's searched text holds it and as "Stuk N" in a query becomes. The
 * marks around it cannot be typed, so "Stuk 1" is piece 1 alone, not 10 to 19.
 */
export const pieceTerm = (n) => `\u0001${n}\u0002`;

const PIECE_WORD = 'stuk';
const DIGITS = /^\d{1,9}$/;
// "stuk 19" between quotes, "stuk19", "stuk-19"; "Stuk 07" as the bundle's copies are named.
const PIECE_IN_ONE = /^stuk[ -]?(\d{1,9})$/;

function pieceMark(item) {
  const n = pieceNumberOf(item);
  return n ? pieceTerm(n) : '';
}

/** The query's words folded, with "stuk" and the number after it taken as one word. */
function queryWords(query) {
  const words = [];
  for (const [, quoted, word] of text(query).matchAll(TERM)) {
    const folded = foldForSearch(quoted ?? word).replace(/\s+/g, ' ').trim();
    if (!folded) continue;
    const previous = words[words.length - 1];
    if (quoted === undefined && DIGITS.test(folded) && previous && previous.bare && previous.folded === PIECE_WORD) {
      words[words.length - 1] = { folded: `${PIECE_WORD} ${folded}`, bare: false };
    } else words.push({ folded, bare: quoted === undefined });
  }
  return words.map((word) => word.folded);
}

function termOf(folded) {
  const piece = PIECE_IN_ONE.exec(folded);
  if (piece) return pieceTerm(Number(piece[1]));
  return dateOfTerm(folded) || folded;
}

/**
 * The words of a query, folded, each once; a whole date becomes year-month-day and "Stuk N" the
 * piece's term. An empty or blank query has none (and filters nothing).
 */
export function searchTerms(query) {
  const terms = [];
  for (const folded of queryWords(query)) {
    const term = termOf(folded);
    if (!terms.includes(term)) terms.push(term);
  }
  return terms;
}

/** Whether every term occurs in the text. */
export function hasEveryTerm(searchable, terms) {
  return terms.every((term) => searchable.includes(term));
}

/**
 * A cache of folded texts per record: a record whose parts read the same as last time keeps
 * its folded text, so a keystroke folds only what changed since the last one. Records are
 * held weakly; a record changed in place is noticed because its parts are compared.
 */
export function foldedTexts() {
  const known = new WeakMap();
  return (record, parts) => {
    const raw = parts.map(text).join('\u0000');
    const hit = known.get(record);
    if (hit && hit.raw === raw) return hit.searchable;
    const searchable = searchableText(parts);
    known.set(record, { raw, searchable });
    return searchable;
  };
}

// --- what the two searches read ----------------------------------------------------------------

const itemTexts = foldedTexts();
const eventTexts = foldedTexts();
const titleTexts = foldedTexts();

/** An evidence item as both searches read it: its registered and generated name, code, content, date and piece number. */
export function itemSearchText(item) {
  return itemTexts(item, [item.name, generatedZelvoName(item), item.zelvoCode, item.zelvoContent, ...dateForms(item.zelvoDate),
    pieceMark(item)]);
}

function eventSearchText(event, names, refs) {
  const actorId = text(event.actorId);
  return eventTexts(event, [event.title, event.desc, event.type, names.get(actorId), refs.get(actorId), ...eventTags(event),
    ...dateForms(event.date)]);
}

/**
 * The test an event must pass for the query: every word in its own fields (title, description,
 * type, tags, date, its person's name and reference) or in one of its linked files. Null when
 * the query has no words. `names` and `items` (id → actor name, id → item) may come from the
 * caller's render.
 */
export function eventMatcher(dossier, query, { names = null, items = null } = {}) {
  const terms = searchTerms(query);
  if (!terms.length) return null;
  const actorNames = names || new Map((dossier.actors || []).map((actor) => [text(actor.id), text(actor.name)]));
  const refs = new Map((dossier.actors || []).map((actor) => [text(actor.id), text(actor.ref)]));
  const files = items || new Map((dossier.evidence || []).map((item) => [text(item.id), item]));
  return (event) => {
    const own = eventSearchText(event, actorNames, refs);
    let linked = null;
    return terms.every((term) => {
      if (own.includes(term)) return true;
      linked ||= linkedEvidenceIds(event).map((id) => files.get(id)).filter(Boolean).map(itemSearchText);
      return linked.some((file) => file.includes(term));
    });
  };
}

/** Item id → the folded titles of the events that link to it. */
function supportedTitles(dossier) {
  const titles = new Map();
  for (const event of dossier.events || []) {
    const ids = linkedEvidenceIds(event);
    if (!ids.length) continue;
    const title = titleTexts(event, [event.title]);
    for (const id of ids) {
      if (!titles.has(id)) titles.set(id, []);
      titles.get(id).push(title);
    }
  }
  return titles;
}

// --- the text of files ----------------------------------------------------------------------

/** At most this many characters of a file's distinct words are searched. */
export const MAX_WORD_CHARS = 1_000_000;

/**
 * What a file's text is searched in: the distinct words of its searchable form, in the order
 * they first occur, joined by spaces. A word is found in it as in the whole text, at a fraction
 * of the length (a chat repeats its words); words that stand together are not kept together.
 * `add` takes the text piece by piece, so a long one can be folded between other work.
 */
export function distinctWords(limit = MAX_WORD_CHARS) {
  const seen = new Set();
  let length = 0;
  return {
    add(searchable) {
      for (const word of text(searchable).split(' ')) {
        if (!word || seen.has(word) || length + word.length + 1 > limit) continue;
        seen.add(word);
        length += word.length + 1;
      }
    },
    text: () => [...seen].join(' '),
  };
}

/** A long text in pieces of about `size` characters, each ending at a line break where there is one. */
export function* textPieces(value, size = 256 * 1024) {
  const s = text(value);
  for (let start = 0; start < s.length;) {
    let end = Math.min(s.length, start + size);
    if (end < s.length) {
      const lineEnd = s.lastIndexOf('\n', end);
      if (lineEnd > start) end = lineEnd + 1;
    }
    yield s.slice(start, end);
    start = end;
  }
}

const KEPT_TERMS = 64;
const termHits = new WeakMap();

/**
 * The ids of the files whose text holds the term. Typing narrows: a term that contains one
 * looked up before is only sought in the files that held that one. `contents` is never
 * changed in place (a changed index is a new map), so what was found for it stays true.
 */
function filesWithTerm(contents, term) {
  let known = termHits.get(contents);
  if (!known) termHits.set(contents, (known = new Map()));
  const hit = known.get(term);
  if (hit) return hit;
  let candidates = null;
  for (const [earlier, ids] of known) {
    if (term.includes(earlier) && (!candidates || ids.size < candidates.size)) candidates = ids;
  }
  const found = new Set();
  for (const id of candidates || contents.keys()) if (contents.get(id)?.includes(term)) found.add(id);
  if (known.size >= KEPT_TERMS) known.delete(known.keys().next().value);
  known.set(term, found);
  return found;
}

/**
 * The items that have every word of the query in their names, code, content or date, in the
 * titles of the events they support, or in their text (`contents`: id → distinct words, for
 * the files whose text has been read), in stored order; a query without words keeps them all.
 */
export function searchEvidence(dossier, query, { contents = null } = {}) {
  const items = dossier.evidence || [];
  const terms = searchTerms(query);
  if (!terms.length) return items;
  const titles = supportedTitles(dossier);
  const inText = (term) => (contents ? filesWithTerm(contents, term) : null);
  return items.filter((item) => {
    const id = text(item.id);
    const own = itemSearchText(item);
    return terms.every((term) => own.includes(term)
      || (titles.get(id) || []).some((title) => title.includes(term))
      || Boolean(inText(term)?.has(id)));
  });
}
