// Starts the page: builds the Dossier, connects its save and render, wires every panel, sets up
// the installable shell and the liveness ping, and renders. Runs once, at the end of the body.
// A new panel is its module (exporting its descriptor), its markup, and its entry in PANELS.
import { app, connect } from './app.js';
import {
  $, replaceMarkup, drawAfterFirstFrame, afterFirstFrame, takePendingDraw, onListFailure, watchTypedValues,
} from './dom.js';
import { html } from '../render/html.js';
import { createStore, pageStorage } from './store.js';
import { setupShell, startLivenessPing } from './shell.js';
import { dossierAnalysis } from '../domain/analysis.js';
import { replaceContents } from '../domain/record.js';
import { text } from '../domain/util.js';
import { panelTables, checkPlaces, checkRenderName } from './panels.js';
import { noteChange, backupRows } from './storagebudget.js';
import { claimEditing, syncControls } from './editlock.js';
import { removeUnlisted, fileStoreExists } from './filestore.js';
import { refreshAvailability } from './availability.js';
import { undoPanel, closeUndo, rememberChange } from './undo.js';
import { worklistsPanel } from './worklists.js';
import { evidencePanel } from './evidence.js';
import { piecesPanel } from './pieces.js';
import { timelinePanel } from './timeline.js';
import { analysisPanel } from './analysis.js';
import { backupPanel } from './backup.js';
import { budgetPanel } from './budget.js';
import { reportsPanel } from './reports.js';
import { foldersPanel } from './folders.js';
import { layoutPanel } from './layout.js';
import { startTextIndex, pruneTextIndex } from './textindex.js';

/**
 * Every panel of the page (see panels.js), in the order the start wires them and a full render
 * draws them. Each draws from the view alone, so any one of them may be drawn without the others.
 */
export const PANELS = [
  undoPanel,
  worklistsPanel,
  evidencePanel,
  piecesPanel,
  timelinePanel,
  analysisPanel,
  backupPanel,
  budgetPanel,
  reportsPanel,
  foldersPanel,
  layoutPanel,
];

const tables = panelTables(PANELS);

export const PANEL_FAILED = 'Dit onderdeel kan niet getoond worden: een gegeven in het dossier is onleesbaar. '
  + 'De rest van het dossier werkt gewoon; maak een export voor de zekerheid.';

function showFailure(name, error) {
  console.error(`Panel ${name} could not be drawn`, error);
  for (const id of tables.places.get(name) || []) {
    const place = $(id);
    if (place) replaceMarkup(place, html`<div class="panel-error" data-panel-error="${name}">⚠️ ${PANEL_FAILED}</div>`);
  }
}

/** Runs one panel's drawing so that a failure stays inside it: its place shows a notice, the others still draw. */
function guarded(name, draw) {
  try {
    draw();
  } catch (error) {
    showFailure(name, error);
  }
}

// A long list builds its later cards after the render that started it: one that fails then
// gives its panel the same notice.
onListFailure((container, error) => showFailure(tables.panelOfPlace(container.id), error));

/**
 * Draws the whole page from the record, or only the panels named. Every panel of one render
 * gets the same view: the record, the filters, today, and the dossier's analysis, whose
 * findings are worked out once for all the panels that read them.
 */
export function render(...panels) {
  for (const name of panels) checkRenderName(tables, name);
  // Panels the start left for after its first frame are never skipped: any render draws them all.
  if (takePendingDraw()) {
    showWholePage();
    panels = [];
  }
  const state = app.state;
  const today = app.today();
  const view = {
    state, today, filters: app.uiFilters, editing: app.editing, available: app.available, evidenceQuery: app.evidenceQuery,
    texts: app.texts,
    analysis: dossierAnalysis(state, today), reminders: backupRows(state),
  };
  for (const name of panels.length > 0 ? panels : tables.order) guarded(name, () => tables.draws.get(name)(view));
}

// What the top of the window shows when the page opens (the panels' firstScreen): the start
// draws these at once and the panels below them (and the print title, drawn again before every
// print) after that first frame; until then the sections below are not laid out either (the
// `opening` class), so the first frame only costs what it shows.
const OPENING = 'opening';

function showWholePage() {
  document.documentElement.classList.remove(OPENING);
}

function drawFirstScreen() {
  app.render(...tables.firstScreen);
  const below = tables.order.filter((name) => !tables.firstScreen.includes(name));
  document.documentElement.classList.add(OPENING);
  drawAfterFirstFrame(() => {
    showWholePage();
    app.render(...below);
  });
}

/**
 * The one save of the record: nothing in a read-only window; any save but an undoable change's
 * closes the undo window; a stored record counts as one more change since the last backup.
 */
function savingInto(store) {
  return ({ undoable = false } = {}) => {
    if (app.readOnly) return false;
    if (!undoable) closeUndo();
    const stored = store.save(app.state);
    if (stored) noteChange();
    return stored;
  };
}

function start() {
  checkPlaces(tables, (id) => $(id) !== null);
  watchTypedValues();
  const store = createStore(pageStorage());
  app.state = store.buildState();
  connect({
    save: savingInto(store),
    savedText: store.savedText,
    render: (...panels) => {
      render(...panels);
      if (app.readOnly) syncControls();
    },
    remember: rememberChange,
  });
  store.adoptChangesOfOtherWindows(app);

  for (const wire of tables.wires) wire();
  setupShell(window, afterFirstFrame);
  startLivenessPing();

  drawFirstScreen();
  // Every window shows what the store holds; the editing one checks again after its clean-up.
  afterFirstFrame(async () => {
    await refreshAvailability();
    await startTextIndex();
  });
  claimEditing({
    adopt: () => {
      replaceContents(app.state, store.buildState());
      app.render();
    },
    onEditing: cleanUpFileStore,
    controls: tables.readControls,
  });
}

/** Files that no item lists (left by a closed window's pending undo, or by an import) are removed. */
async function cleanUpFileStore() {
  try {
    if (await fileStoreExists()) await removeUnlisted(() => new Set(app.state.evidence.map((item) => text(item.id))));
  } catch {
    // The store is unavailable: nothing to clean.
  }
  // The texts read go with their files.
  await pruneTextIndex(() => new Set(app.state.evidence.map((item) => text(item.id)))).catch(() => {});
  await refreshAvailability();
}

// Read in node (the tests list the panels), the module only lists them.
if (typeof document !== 'undefined') start();
