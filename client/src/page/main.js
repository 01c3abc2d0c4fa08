// Starts the page: builds the Dossier, connects its save and render, wires every panel, sets up
// the installable shell and the liveness ping, and renders. Runs once, at the end of the body.
// A new panel is its module (exporting its descriptor), its markup, and its entry in PANELS.
import { app, connect } from './app.js';
import {
  $, replaceMarkup, drawAfterFirstFrame, afterFirstFrame, takePendingDraw, onListFailure, watchTypedValues,
} from './dom.js';
import { html } from '../render/html.js';
import { createStore, pageStorage, showSaveResult } from './store.js';
import { openRecordPlace, visiting, idsKeptAside } from './visit.js';
import { setupShell, startLivenessPing } from './shell.js';
import { dossierAnalysis } from '../domain/analysis.js';
import { replaceContents, buildRecord, KEY } from '../domain/record.js';
import { text } from '../domain/util.js';
import { panelTables, checkPlaces, checkRenderName } from './panels.js';
import { noteChange, backupRows } from './storagebudget.js';
import { claimEditing, syncControls } from './editlock.js';
import { refreshAvailability } from './availability.js';
import { recoveryPanel, noteStart, checkInterruptedWork } from './recovery.js';
import {
  undoPanel, closeUndo, rememberChange, keptForUndo,
} from './undo.js';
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
import { demoPanel } from './demo.js';

/**
 * Every panel of the page (see panels.js), in the order the start wires them and a full render
 * draws them. Each draws from the view alone, so any one of them may be drawn without the others.
 */
export const PANELS = [
  undoPanel,
  recoveryPanel,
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
  demoPanel,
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
    evidenceView: app.evidenceView,
    texts: app.texts, keptForUndo: new Set([...keptForUndo(), ...idsKeptAside()]), allRows: app.allCommunicationRows || app.printing,
    analysis: dossierAnalysis(state, today), reminders: backupRows(state), visiting: visiting(),
  };
  for (const name of panels.length > 0 ? panels : tables.order) guarded(name, () => tables.draws.get(name)(view));
}

// What the top of the window shows when the page opens (the panels' firstScreen): the start
// draws these at once and the panels below them (and the print title, drawn again before every
// print) after that first frame; until then the sections below are not laid out either (the
// `opening` class), so the first frame only costs what it shows. Before all that, the page
// shows no dossier at all while it reads the record (the `loading` class, set in the page).
const OPENING = 'opening';
const LOADING = 'loading';

function showWholePage() {
  document.documentElement.classList.remove(OPENING);
}

function drawFirstScreen() {
  app.render(...tables.firstScreen);
  const below = tables.order.filter((name) => !tables.firstScreen.includes(name));
  document.documentElement.classList.add(OPENING);
  document.documentElement.classList.remove(LOADING);
  drawAfterFirstFrame(() => {
    showWholePage();
    app.render(...below);
  });
}

/**
 * The one save of the record: nothing in a read-only window; any save but an undoable change's
 * closes the undo window; a save counts as one more change since the last backup (not during a
 * demo visit). Where the browser's database cannot be opened at all, every save says that
 * nothing was stored.
 */
function savingInto(store, usable) {
  return ({ undoable = false } = {}) => {
    if (app.readOnly) return false;
    if (!undoable) closeUndo();
    if (!usable) {
      showUnstored();
      return false;
    }
    const started = store.save(app.state, { undoable });
    // The demo's changes are none of the own dossier's since its last backup.
    if (started && !visiting()) noteChange();
    return started;
  };
}

function showUnstored() {
  $('saveWarning').classList.remove('hidden');
}

/**
 * The record as the store gives it; where the browser's database cannot be opened at all, the
 * page still starts with what local storage holds, and every save says it was not stored.
 */
async function openStore(store) {
  try {
    return { ...(await store.open()), usable: true };
  } catch {
    let record;
    try {
      record = buildRecord(JSON.parse(localStorage.getItem(KEY)));
    } catch {
      record = buildRecord(null);
    }
    return { record, notes: { olderWork: null, missing: 0, marks: new Map() }, usable: false };
  }
}

async function start() {
  checkPlaces(tables, (id) => $(id) !== null);
  const store = createStore();
  // The record shown: the own dossier's in the store, or during a demo visit the demo's (visit.js).
  const place = openRecordPlace(store, pageStorage(), showSaveResult);
  // Read at once: what comes before the first screen waits for nothing else.
  const opening = openStore(place);
  watchTypedValues();
  setupShell(window, afterFirstFrame);
  startLivenessPing();
  const { record, notes, usable } = await opening;
  app.state = record;
  connect({
    save: savingInto(place, usable),
    savedRecord: place.savedRecord,
    written: place.written,
    replaceRecord: place.replaceWith,
    markWork: store.mark,
    clearWork: store.clearMark,
    exportText: store.exportText,
    snapshotText: store.snapshotText,
    render: (...panels) => {
      render(...panels);
      if (app.readOnly) syncControls();
    },
    remember: rememberChange,
  });
  place.followOtherWindows((next) => {
    replaceContents(app.state, next);
    app.render();
  });

  for (const wire of tables.wires) wire();

  drawFirstScreen();
  if (!usable) showUnstored();
  noteStart(notes);
  // Every window shows what the file store holds; the editing one also says what the start found.
  afterFirstFrame(async () => {
    await refreshAvailability();
    await startTextIndex();
  });
  let checked = false;
  claimEditing({
    adopt: async () => {
      replaceContents(app.state, await place.reload());
      app.render();
    },
    settle: () => place.written(),
    onEditing: () => {
      if (checked) return;
      checked = true;
      afterFirstFrame(() => settleStart(store, notes));
    },
    controls: tables.readControls,
  });
}

/**
 * Once the editing window has opened: work that did not end is told (recovery.js), and the texts
 * read of files no item lists any more go (they are read again from the file if it comes back);
 * during a demo visit, the own dossier's stay.
 */
async function settleStart(store, notes) {
  await checkInterruptedWork(store, notes.marks);
  await pruneTextIndex(() => new Set([...app.state.evidence.map((item) => text(item.id)), ...idsKeptAside()])).catch(() => {});
}

// Read in node (the tests list the panels), the module only lists them.
if (typeof document !== 'undefined') start();
