// The one escaping choke point for markup: every value interpolated into `html`
// passes through `esc` unless it already is markup built by `html`.
import { esc } from '../domain/util.js';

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

/** Markup from several parts (strings are escaped). */
export function join(parts, separator = '') {
  return new Markup(parts.map(piece).join(piece(separator)));
}

/**
 * A keeper of markup made per record object: `kept(object, inputs, build)` gives the markup
 * `build()` made the last time for this object while `inputs` (the object and every other value
 * the markup reads, as JSON) read the same, else builds it anew. A render of thousands of cards
 * thus builds only those that changed and hands back the very same text for the others, which
 * the page then compares at no cost. Inputs without a JSON form are always built.
 */
export function markupKeeper() {
  const made = new WeakMap();
  return function kept(object, inputs, build) {
    let key;
    try {
      key = JSON.stringify(inputs);
    } catch {
      return build();
    }
    const last = made.get(object);
    if (last && last.key === key) return last.markup;
    const markup = build();
    made.set(object, { key, markup });
    return markup;
  };
}
