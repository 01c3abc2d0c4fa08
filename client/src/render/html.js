// The one escaping choke point for markup: every value interpolated into `html`
// passes through `esc` unless it already is markup built by `html`.
import { esc, text } from '../domain/util.js';

export class Markup {
  constructor(source) {
    this.source = source;
  }
  toString() {
    return this.source;
  }
}

// The browser lays out a long run of text without a break opportunity (one "word") in time
// that grows with the square of its length once it has to break it over lines: an imported
// tag of 1 MB took a minute at every start. Text drawn as an element's content gets a <wbr>
// after every RUN characters of such a run, at a character boundary, so that no run is longer.
// Where a value lands is read from the template's own text; values inside a tag, and inside
// elements whose content is no markup (textarea, option, title) are left as they are.
const RUN = 80;
const LONG_RUN = new RegExp(`\\S{${RUN + 1},}`, 'gu');
const HAS_LONG_RUN = new RegExp(LONG_RUN.source, 'u');
const AS_TEXT_ONLY = /<(textarea|option|title|script|style)\b[^>]*>[^<]*$/i;
const WBR = '<wbr>';
let graphemes = null;

// A character (a letter with its marks, an emoji sequence) is found from a little before it.
const CONTEXT = 16;
const WINDOW = 64;

/** The first character boundary of `run` at or after `target`, or -1 within a window after it. */
function boundaryFrom(run, target) {
  graphemes ||= new Intl.Segmenter(undefined, { granularity: 'grapheme' });
  const start = Math.max(0, target - CONTEXT);
  for (const { index } of graphemes.segment(run.slice(start, target + WINDOW))) {
    if (start + index >= target) return start + index;
  }
  return -1;
}

/** The offsets at which `run` may be broken: every RUN characters, moved on to a character's end. */
function breakOffsets(run) {
  const offsets = [];
  let at = 0;
  while (run.length - at > RUN) {
    const boundary = boundaryFrom(run, at + RUN);
    at = boundary > 0 ? boundary : at + RUN + WINDOW;
    if (boundary > 0 && boundary < run.length) offsets.push(boundary);
  }
  return offsets;
}

function breakableRun(run) {
  const parts = [];
  let from = 0;
  for (const at of breakOffsets(run)) {
    parts.push(esc(run.slice(from, at)));
    from = at;
  }
  parts.push(esc(run.slice(from)));
  return parts.join(WBR);
}

/**
 * Whether the text holds a run longer than RUN without a space. A text area cannot hold break
 * opportunities: one whose text does is marked `long-runs`, and the styles let it break such
 * a run anywhere, which the browser does in time that grows with the length only.
 */
export function holdsLongRun(value) {
  const plain = text(value);
  return plain.length > RUN && HAS_LONG_RUN.test(plain);
}

/** The value escaped, its long unbroken runs with break opportunities. */
function breakableText(value) {
  const plain = text(value);
  if (!holdsLongRun(plain)) return esc(plain);
  let out = '';
  let from = 0;
  for (const match of plain.matchAll(LONG_RUN)) {
    out += esc(plain.slice(from, match.index)) + breakableRun(match[0]);
    from = match.index + match[0].length;
  }
  return out + esc(plain.slice(from));
}

// Where a value lands, read from the template's text before it.
const LAID_OUT = 1; // an element's content that the page lays out as text
const UNKNOWN = 2; // a fragment with no tag before the value: where it lands decides
const NOT_TEXT = 3; // inside a tag, or the content of a text-only element

function placeAfter(before) {
  for (let i = before.length - 1; i >= 0; i--) {
    const c = before[i];
    if (c === '"' || c === "'" || c === '<' || c === '=') return NOT_TEXT;
    if (c === '>') return AS_TEXT_ONLY.test(before.slice(0, i + 1)) ? NOT_TEXT : LAID_OUT;
  }
  return UNKNOWN;
}

// Per template (its strings are the same object at every call): where each value lands.
const placesByTemplate = new WeakMap();

function placesOf(strings) {
  let places = placesByTemplate.get(strings);
  if (!places) {
    places = [];
    let before = '';
    for (let i = 0; i < strings.length - 1; i++) {
      before += strings[i];
      places.push(placeAfter(before));
    }
    placesByTemplate.set(strings, places);
  }
  return places;
}

function piece(value, place) {
  if (value instanceof Markup) {
    // A fragment that broke its text, landing where no markup may stand, gives its text whole.
    return place === NOT_TEXT && value.source.includes(WBR) ? value.source.replaceAll(WBR, '') : value.source;
  }
  if (Array.isArray(value)) return pieces(value, place);
  if (value === false || value === null || value === undefined) return '';
  return place === NOT_TEXT ? esc(value) : breakableText(value);
}

/**
 * A list of markup joined. A list that comes straight from the record may nest deeper than
 * the stack can follow (an imported file): it then reads as its text, as any other value.
 */
function pieces(list, place) {
  try {
    return list.map((value) => piece(value, place)).join('');
  } catch {
    return esc(list);
  }
}

/** Tagged template: html`<b>${title}</b>` escapes `title`; nested html`` and arrays of it stay markup. */
export function html(strings, ...values) {
  const places = placesOf(strings);
  let out = strings[0];
  for (let i = 0; i < values.length; i++) out += piece(values[i], places[i]) + strings[i + 1];
  return new Markup(out);
}

/**
 * A value as a quoted CSS string, for a style element's `content` (a printed page's margin
 * box): every character but letters, digits, space and a few safe signs as a hexadecimal
 * escape, so that neither a quote, a backslash, a line break nor "</style>" can leave the
 * string. Gives markup: the escapes are already safe inside a style element.
 */
export function cssString(value) {
  const escaped = Array.from(text(value), (c) => (/^[\p{L}\p{N} .,:;!?()_-]$/u.test(c)
    ? c : `\\${c.codePointAt(0).toString(16)} `)).join('');
  return new Markup(`"${escaped}"`);
}

/** Markup from several parts (strings are escaped). */
export function join(parts, separator = '') {
  return new Markup(parts.map((part) => piece(part, UNKNOWN)).join(piece(separator, UNKNOWN)));
}

const isPlain = (value) => value === null || (typeof value !== 'object' && typeof value !== 'function');

// What one member of a record object held when its markup was made: a plain value as it is, a
// list of plain values as a copy (a tag list), anything else as its JSON text.
function memberState(value) {
  if (isPlain(value)) return value;
  if (Array.isArray(value)) {
    let plain = true;
    for (let i = 0; plain && i < value.length; i++) plain = isPlain(value[i]);
    if (plain) return { items: Array.from(value) };
  }
  return { json: JSON.stringify(value) };
}

function sameMember(state, value) {
  if (isPlain(state)) return state === value;
  if (state.items) {
    if (!Array.isArray(value) || value.length !== state.items.length) return false;
    for (let i = 0; i < value.length; i++) if (value[i] !== state.items[i]) return false;
    return true;
  }
  return !isPlain(value) && JSON.stringify(value) === state.json;
}

function membersOf(object) {
  const keys = Object.keys(object);
  return { keys, states: keys.map((key) => memberState(object[key])) };
}

/** The inputs as their markup read them: each one as a member of a record is kept. */
const inputStates = (inputs) => (Array.isArray(inputs) ? { list: inputs.map(memberState) } : { json: JSON.stringify(inputs) });

function sameInputs(state, inputs) {
  if (!state.list) return !Array.isArray(inputs) && JSON.stringify(inputs) === state.json;
  if (!Array.isArray(inputs) || inputs.length !== state.list.length) return false;
  for (let i = 0; i < inputs.length; i++) if (!sameMember(state.list[i], inputs[i])) return false;
  return true;
}

function sameMembers(object, { keys, states }) {
  const now = Object.keys(object);
  if (now.length !== keys.length) return false;
  for (let i = 0; i < now.length; i++) {
    if (now[i] !== keys[i] || !sameMember(states[i], object[now[i]])) return false;
  }
  return true;
}

/**
 * A keeper of markup made per record object: `kept(object, inputs, build)` gives the markup
 * `build()` made the last time for this object while the object's members and `inputs` (a list
 * of every other value the markup reads, each compared as a member is) read the same, else
 * builds it anew. A render of
 * thousands of cards thus builds only those that changed and hands back the very same text for
 * the others, which the page then compares at no cost. The object is compared member by member
 * rather than as JSON text: a render compares thousands of them, and writing each out again
 * cost more than the rest of the render's script. Values without a JSON form are always built.
 */
export function markupKeeper() {
  const made = new WeakMap();
  return function kept(object, inputs, build) {
    let read;
    let members;
    try {
      const last = made.get(object);
      if (last && sameInputs(last.read, inputs) && sameMembers(object, last.members)) return last.markup;
      read = inputStates(inputs);
      members = membersOf(object);
    } catch {
      made.delete(object);
      return build();
    }
    const markup = build();
    made.set(object, { read, members, markup });
    return markup;
  };
}
