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

function piece(value) {
  if (value instanceof Markup) return value.source;
  if (Array.isArray(value)) return pieces(value);
  if (value === false || value === null || value === undefined) return '';
  return esc(value);
}

/**
 * A list of markup joined. A list that comes straight from the record may nest deeper than
 * the stack can follow (an imported file): it then reads as its text, as any other value.
 */
function pieces(list) {
  try {
    return list.map(piece).join('');
  } catch {
    return esc(list);
  }
}

/** Tagged template: html`<b>${title}</b>` escapes `title`; nested html`` and arrays of it stay markup. */
export function html(strings, ...values) {
  let out = strings[0];
  for (let i = 0; i < values.length; i++) out += piece(values[i]) + strings[i + 1];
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
  return new Markup(parts.map(piece).join(piece(separator)));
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
