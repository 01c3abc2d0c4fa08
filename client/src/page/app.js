// The page's single live context. Handlers change `app.state` in place, call
// `app.save()` and then `app.render()` or the narrower renderer their panel names.
import { todayISO } from '../domain/util.js';

export const app = {
  /** The Dossier; built once at start, its contents replaced in place by import and wipe. */
  state: null,
  /** Transient timeline filters; never saved. */
  uiFilters: { query: '', actor: '', tag: '', flag: 'all' },
  /** Set by the store at start: writes the whole record, true when it was stored. */
  save: () => true,
  /** Set at start: rebuilds every panel. */
  render: () => {},
  /** Today's local date; read through here so tests can fix the clock of the page. */
  today: () => todayISO(),
};

/** Element by id. */
export const $ = (id) => document.getElementById(id);
