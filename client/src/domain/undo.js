// What "Ongedaan maken" can take back: the record as saved just before each undoable change
// (a delete, an import, the demo), newest last, for as long as the message offering it
// shows. Any other change to the record closes that window, because restoring an older
// record would then throw the newer change away.
import { text } from './util.js';

export const UNDO_WINDOW_MS = 10000;

/**
 * The stack of undoable changes. Each entry: { label, before, files, undoFiles }, where
 * `before` is the record as saved just before the change (the store's `savedRecord()`, null
 * when nothing was stored yet), `files` the keys of file-store entries that must outlive the change while it
 * can be undone, and `undoFiles` (or null) what puts the file store back on undo.
 * `now` is in milliseconds; the window runs from the latest push or undo, and is held while
 * the user is at the message (`hold`/`release`).
 */
export function createUndoStack({ windowMs = UNDO_WINDOW_MS } = {}) {
  let entries = [];
  let deadline = 0;
  let held = false;

  return {
    push(label, before, files = [], now = Date.now(), undoFiles = null) {
      entries.push({ label: text(label), before, files: files.map(text), undoFiles });
      deadline = now + windowMs;
    },
    /** The entry an undo would take back now, or null. */
    latest(now = Date.now()) {
      if (entries.length === 0 || (!held && now >= deadline)) return null;
      return entries[entries.length - 1];
    },
    /** Takes the latest entry off the stack for undoing; null when the window has closed. */
    take(now = Date.now()) {
      const entry = this.latest(now);
      if (!entry) return null;
      entries.pop();
      deadline = now + windowMs;
      return entry;
    },
    hold() {
      held = true;
    },
    release(now = Date.now()) {
      held = false;
      deadline = Math.max(deadline, now + windowMs);
    },
    /** The file-store keys the pending entries keep: unlisted on purpose, not lost. */
    keptFiles() {
      return new Set(entries.flatMap((entry) => entry.files));
    },
    /** When the window runs out, or null when nothing is pending. */
    deadline: () => (entries.length ? deadline : null),
    /** Empties the stack; gives the entries that can no longer be undone. */
    drop() {
      const dropped = entries;
      entries = [];
      held = false;
      return dropped;
    },
    get size() {
      return entries.length;
    },
  };
}

/**
 * The file-store entries that the dropped entries kept alive and that the record no longer
 * lists: they can be removed now.
 */
export function filesToRemove(dropped, dossier) {
  const listed = new Set(dossier.evidence.map((item) => text(item.id)));
  const ids = new Set();
  for (const entry of dropped) for (const id of entry.files) if (!listed.has(id)) ids.add(id);
  return [...ids];
}

/** "Gebeurtenis ‘Zitting’ verwijderd", or without the title when it is empty. */
export function removedMessage(kind, title) {
  const name = text(title).trim();
  return name ? `${kind} ‘${name}’ verwijderd` : `${kind} verwijderd`;
}

/** A change's label inside a sentence: "Gebeurtenis ‘X’ verwijderd" reads "gebeurtenis ‘X’ verwijderd" after a colon. */
function midSentence(label) {
  return /^\p{Lu}\p{Ll}/u.test(label) ? label[0].toLocaleLowerCase('nl-BE') + label.slice(1) : label;
}

/**
 * The bar after an undo: what was taken back, and what an undo would take back now (`next`, a
 * label or null), so the next change's label is never read as the one just undone.
 */
export function undoneMessage(undone, next = null) {
  const said = `Ongedaan gemaakt: ${midSentence(text(undone))}.`;
  return next ? `${said} Nog ongedaan te maken: ${midSentence(text(next))}.` : said;
}

const plural = (n, one, many) => `${n} ${n === 1 ? one : many}`;

/** The dossier's main counts as Dutch words: "12 gebeurtenissen, 3 bewijsstukken en 1 actie". */
export function countsText(dossier) {
  return `${plural(dossier.events.length, 'gebeurtenis', 'gebeurtenissen')}, `
    + `${plural(dossier.evidence.length, 'bewijsstuk', 'bewijsstukken')} en `
    + `${plural(dossier.tasks.length, 'actie', 'acties')}`;
}

/** True when the dossier holds anything an import would throw away. */
export function holdsAnything(dossier) {
  return ['events', 'evidence', 'tasks', 'actors', 'snapshots'].some((name) => dossier[name].length > 0)
    || Object.keys(dossier.checklist).length > 0
    || text(dossier.caseName) !== '';
}

/** The question an import over this dossier asks first, or null when there is nothing to lose. */
export function importQuestion(dossier) {
  if (!holdsAnything(dossier)) return null;
  return `Wil je het huidige dossier met ${countsText(dossier)} vervangen door het gekozen bestand?`;
}
