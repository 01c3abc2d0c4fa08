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
