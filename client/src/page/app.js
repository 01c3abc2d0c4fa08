// The page's single live context, and the one way a change reaches the screen: a handler
// changes `app.state` in place and calls `commit()`, which saves the whole record and then
// draws the page (or the panels it names) anew from it.
import { todayISO } from '../domain/util.js';
import { freshFilters } from '../domain/timeline.js';
import { endAddedHighlight } from './feedback.js';

export const app = {
  /** The Dossier; built once at start, its contents replaced in place by import, wipe and take-over. */
  state: null,
  /**
   * The item ids (as text) whose file the file store holds; null until the store was asked.
   * Kept by availability.js; read it through isFileAvailable.
   */
  available: null,
  /** The evidence list's search text; never saved. */
  evidenceQuery: '',
  /** Item id → the words of its file's text, for the files read so far (see textindex.js); replaced, never changed. */
  texts: new Map(),
  /** Transient timeline filters; never saved. */
  uiFilters: freshFilters(),
  /** The id of the event, task and actor whose card is open as a form (empty: none); never saved. */
  editing: { event: '', task: '', actor: '' },
  /**
   * Writes the whole record; true when it was stored. Every save closes the undo window, except
   * the one of an undoable change (`{ undoable: true }`). Connected at start (see main.js).
   */
  save(options) {
    return wired('save')(options);
  },
  /** The record's text as last saved (or read at start), null when none. */
  savedText() {
    return wired('savedText')();
  },
  /** Draws every panel, or only the panels named (see main.js). */
  render(...panels) {
    return wired('render')(...panels);
  },
  /** Today's local date; read through here so tests can fix the clock of the page. */
  today: () => todayISO(),
  /** True while another window edits the dossier: this one shows it and saves nothing. */
  readOnly: false,
  /**
   * Registers work in flight that changes the record over several steps (an intake, an
   * import): this window hands editing to another only once all of it is done.
   */
  track(work) {
    const promise = Promise.resolve(work);
    inFlight.add(promise);
    const done = () => inFlight.delete(promise);
    promise.then(done, done);
    return promise;
  },
  /** Settles once no tracked work is in flight. */
  async idle() {
    while (inFlight.size > 0) await Promise.allSettled([...inFlight]);
  },
};

const inFlight = new Set();

// What the page connects at start, once: the store's save and saved text, the page's render, and
// the undo bar's offer of "Ongedaan maken" (see undo.js). Used before that, or connected without
// one of them, the page fails at once instead of silently doing nothing.
const WIRES = ['save', 'savedText', 'render', 'remember'];
let wires = null;

/** Connects the functions the record's path goes through; throws when one is missing or unknown. */
export function connect(given) {
  if (wires) throw new Error('The page is connected once, at start');
  const missing = WIRES.filter((name) => typeof given[name] !== 'function');
  const unknown = Object.keys(given).filter((name) => !WIRES.includes(name));
  if (missing.length || unknown.length) {
    throw new Error(`connect() needs exactly ${WIRES.join(', ')}: ${[...missing.map((name) => `${name} missing`),
      ...unknown.map((name) => `${name} unknown`)].join(', ')}`);
  }
  wires = Object.freeze({ ...given });
}

function wired(name) {
  if (!wires) throw new Error(`app.${name}() was called before the page connected it at start`);
  return wires[name];
}

/**
 * Saves the record, then draws the whole page or only the panels named; true when the record
 * was stored. An undoable change passes `{ undo: message, files }` first: the message says what
 * happened, in Dutch, beside "Ongedaan maken", and `files` lists file-store ids that the change
 * dropped from the record, kept until the change can no longer be undone; `undoFiles`, when
 * the change also rewrote the file store, puts the store back on undo.
 *   commit({ undo: 'Gebeurtenis verwijderd' })     commit({ undo: '…' }, 'timeline')
 */
export function commit(...args) {
  const change = args.length > 0 && typeof args[0] === 'object' && args[0] !== null ? args.shift() : null;
  endAddedHighlight();
  if (!change || !change.undo) {
    const stored = app.save();
    app.render(...args);
    return stored;
  }
  const before = app.savedText();
  const stored = app.save({ undoable: true });
  app.render(...args);
  wired('remember')(change.undo, before, change.files || [], change.undoFiles || null);
  return stored;
}
