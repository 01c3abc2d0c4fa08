// The page's single live context, and the one way a change reaches the screen: a handler
// changes `app.state` in place and calls `commit()`, which saves the whole record and then
// draws the page (or the panels it names) anew from it.
import { todayISO } from '../domain/util.js';
import { freshFilters } from '../domain/timeline.js';

export const app = {
  /** The Dossier; built once at start, its contents replaced in place by import and wipe. */
  state: null,
  /** Transient timeline filters; never saved. */
  uiFilters: freshFilters(),
  /** The id of the event, task and actor whose card is open as a form (empty: none); never saved. */
  editing: { event: '', task: '', actor: '' },
  /** Set by the store at start: writes the whole record, true when it was stored. */
  save: () => true,
  /** Set at start: draws every panel, or only the panels named (see main.js). */
  render: () => {},
  /** Today's local date; read through here so tests can fix the clock of the page. */
  today: () => todayISO(),
};

/** Saves the record, then draws the whole page or only the panels named; true when the record was stored. */
export function commit(...panels) {
  const stored = app.save();
  app.render(...panels);
  return stored;
}
