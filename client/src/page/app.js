// The page's single live context, and the one way a change reaches the screen: a handler
// changes `app.state` in place and calls `commit()`, which saves what changed and then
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
  /** Whether the communication table shows every row, not only the most recent; never saved. */
  allCommunicationRows: false,
  /** True while the page is being printed: every list is drawn whole. */
  printing: false,
  /** The evidence list as rows ("compact") or as cards ("full"): the browser's choice (evidence.js), not the dossier's. */
  evidenceView: 'compact',
  /** The id of the event, task, actor and evidence item whose card is open for editing (empty: none); never saved. */
  editing: {
    event: '', task: '', actor: '', doc: '',
  },
  /**
   * Starts writing what changed; false when it cannot even start (the page's warning then
   * shows). Every save closes the undo window, except the one of an undoable change
   * (`{ undoable: true }`). Connected at start (see main.js), as is everything the store does.
   */
  save(options) {
    return wired('save')(options);
  },
  /** The record as last saved, for an undo to go back to (see store.js); null when nothing was. */
  savedRecord() {
    return wired('savedRecord')();
  },
  /** Settles once every save started so far has ended: true when the last one landed. */
  written() {
    return wired('written')();
  },
  /**
   * Stores `record` whole in place of the stored one and then runs `adopt()`, which puts it in
   * the page: nothing changes unless it was stored (see store.js `replaceWith`).
   */
  replaceRecord(record, adopt, options) {
    return wired('replaceRecord')(record, adopt, options);
  },
  /** Leaves a mark of work under way in the record's store, for a start after it to tell (a promise). */
  markWork(name, value) {
    return wired('markWork')(name, value);
  },
  /** Takes the mark away: the work changed nothing after all (a promise). */
  clearWork(name) {
    return wired('clearWork')(name);
  },
  /** The export file's text, snapshot payloads read from the store (a promise). */
  exportText(dossier, now) {
    return wired('exportText')(dossier, now);
  },
  /** A snapshot's download text, or null when it has no payload (a promise). */
  snapshotText(snapshot) {
    return wired('snapshotText')(snapshot);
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

// What the page connects at start, once: the store's save and the rest of what it does for the
// page, the page's render, and the undo bar's offer of "Ongedaan maken" (see undo.js). Used
// before that, or connected without one of them, the page fails at once instead of silently
// doing nothing.
const WIRES = ['save', 'savedRecord', 'written', 'replaceRecord', 'markWork', 'clearWork', 'exportText', 'snapshotText',
  'render', 'remember'];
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
 * Saves what changed, then draws the whole page or only the panels named; false when the save
 * could not even start. An undoable change passes `{ undo: message, files }` first: the
 * message says what happened, in Dutch, beside "Ongedaan maken", and `files` lists file-store
 * ids that the change dropped from the record, kept until the change can no longer be undone;
 * `undoFiles`, when the change also rewrote the file store, puts the store back on undo;
 * `before`, when the record was stored before the commit (an import), is what undo goes back to;
 * `offer` is a next step offered beside "Ongedaan maken" ({ label, name, act }, see showOffer in
 * tell.js).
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
  const before = Object.hasOwn(change, 'before') ? change.before : app.savedRecord();
  const stored = app.save({ undoable: true });
  // Offered before the page is drawn: what the undo keeps is then drawn as kept.
  wired('remember')(change.undo, before, change.files || [], change.undoFiles || null, change.offer || null);
  app.render(...args);
  return stored;
}
