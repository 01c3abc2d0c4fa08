// Wires the page: builds the Dossier, attaches the static handlers, sets up the
// installable shell and the liveness ping, and renders. Runs once, at the end of the body.
import { app } from './app.js';
import {
  $, replaceMarkup, drawAfterFirstFrame, afterFirstFrame, takePendingDraw, onListFailure, watchTypedValues,
} from './dom.js';
import { html } from '../render/html.js';
import { createStore, pageStorage } from './store.js';
import { setupShell, startLivenessPing } from './shell.js';
import { caseNameOf, gapThresholdOf, reminderThresholdOf, financialStatusOf } from '../domain/record.js';
import { dossierAnalysis } from '../domain/analysis.js';
import { wireEventEntry, renderFilterOptions, renderTimeline, renderCommunication } from './timeline.js';
import {
  wireHealthNavigation, renderGaps, renderInsights, renderHealth, renderNow, renderStats,
} from './analysis.js';
import {
  wireEvidenceIntake, wireEvidenceDrop, wireEvidenceSearch, wireEvidenceList, wireAutoNameAll, renderEvidenceSelect, renderEvidence, renderDocumentControl,
} from './evidence.js';
import {
  wireWorklists, renderTaskEventOptions, renderTasks, renderActors, renderChecklist,
} from './worklists.js';
import { wireBackup, renderSnapshots } from './backup.js';
import { renderBudget, setupBudget, noteChange, backupRows } from './budget.js';
import { wireReports } from './reports.js';
import { wireUndo, closeUndo } from './undo.js';
import { claimEditing, syncControls } from './editlock.js';
import { removeUnlisted, fileStoreExists } from './filestore.js';
import { replaceContents } from '../domain/record.js';
import { text } from '../domain/util.js';
import { wireFolderExports } from './folders.js';
import { wireLayout, renderPrintTitle } from './layout.js';
import { refreshAvailability } from './availability.js';

// Every panel in the order a full render draws them, under the name a narrower render asks for.
// Each draws from the view alone, so any one of them may be drawn without the others.
const PANELS = {
  filterOptions: renderFilterOptions,
  taskEventOptions: renderTaskEventOptions,
  actors: renderActors,
  evidenceSelect: renderEvidenceSelect,
  evidence: renderEvidence,
  tasks: renderTasks,
  timeline: renderTimeline,
  communication: renderCommunication,
  checklist: renderChecklist,
  gaps: renderGaps,
  documentControl: renderDocumentControl,
  insights: renderInsights,
  snapshots: renderSnapshots,
  budget: renderBudget,
  health: renderHealth,
  now: renderNow,
  stats: renderStats,
  printTitle: renderPrintTitle,
};

// Where a panel that fails to draw shows its notice; panels that only fill selects or
// counters have no place of their own and keep what they showed.
const PANEL_PLACES = {
  actors: ['actorList'],
  evidence: ['evidenceList'],
  tasks: ['taskList'],
  timeline: ['timeline'],
  communication: ['communicationOverview'],
  checklist: ['checklist'],
  gaps: ['gapOverview'],
  documentControl: ['duplicateOverview', 'versionOverview'],
  insights: ['insights'],
  snapshots: ['snapshotList'],
  now: ['nowList'],
};

export const PANEL_FAILED = 'Dit onderdeel kan niet getoond worden: een gegeven in het dossier is onleesbaar. '
  + 'De rest van het dossier werkt gewoon; maak een export voor de zekerheid.';

function showFailure(name, error) {
  console.error(`Panel ${name} could not be drawn`, error);
  for (const id of PANEL_PLACES[name] || []) {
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
onListFailure((container, error) => {
  const name = Object.keys(PANEL_PLACES).find((panel) => PANEL_PLACES[panel].includes(container.id));
  showFailure(name, error);
});

function putSettingsIntoControls(state) {
  $('caseName').value = caseNameOf(state);
  $('gapThreshold').value = String(gapThresholdOf(state));
  $('reminderThreshold').value = String(reminderThresholdOf(state));
  $('financialStatus').value = financialStatusOf(state);
}

/**
 * Draws the whole page from the record, or only the panels named. Every panel of one render
 * gets the same view: the record, the filters, today, and the dossier's analysis, whose
 * findings are worked out once for all the panels that read them.
 */
export function render(...panels) {
  // Panels the start left for after its first frame are never skipped: any render draws them all.
  if (takePendingDraw()) {
    showWholePage();
    panels = [];
  }
  const state = app.state;
  const today = app.today();
  const view = {
    state, today, filters: app.uiFilters, editing: app.editing, available: app.available, evidenceQuery: app.evidenceQuery,
    analysis: dossierAnalysis(state, today), reminders: backupRows(state),
  };
  if (panels.length > 0) {
    for (const name of panels) guarded(name, () => PANELS[name](view));
    return;
  }
  guarded('settings', () => putSettingsIntoControls(state));
  for (const [name, draw] of Object.entries(PANELS)) guarded(name, () => draw(view));
}

// What the top of the window shows when the page opens: the health card, the priorities and
// the dossier card beside them. The start draws these at once and the panels below them (and
// the print title, drawn again before every print) after that first frame; until then the
// sections below are not laid out either (the `opening` class), so the first frame only costs
// what it shows.
const FIRST_SCREEN = ['health', 'now', 'stats'];
const OPENING = 'opening';

function showWholePage() {
  document.documentElement.classList.remove(OPENING);
}

function drawFirstScreen() {
  guarded('settings', () => putSettingsIntoControls(app.state));
  app.render(...FIRST_SCREEN);
  const below = Object.keys(PANELS).filter((name) => !FIRST_SCREEN.includes(name));
  document.documentElement.classList.add(OPENING);
  drawAfterFirstFrame(() => {
    showWholePage();
    app.render(...below);
  });
}

function start() {
  watchTypedValues();
  const store = createStore(pageStorage());
  app.state = store.buildState();
  app.save = ({ undoable = false } = {}) => {
    if (app.readOnly) return false;
    if (!undoable) closeUndo();
    const stored = store.save(app.state);
    if (stored) noteChange();
    return stored;
  };
  app.savedText = store.savedText;
  app.closeUndo = closeUndo;
  app.render = (...panels) => {
    render(...panels);
    if (app.readOnly) syncControls();
  };
  store.adoptChangesOfOtherWindows(app);

  wireUndo();
  wireEventEntry();
  wireEvidenceIntake();
  wireEvidenceDrop();
  wireEvidenceSearch();
  wireEvidenceList();
  wireWorklists();
  wireBackup();
  wireReports();
  wireFolderExports();
  wireAutoNameAll();
  wireHealthNavigation();
  wireLayout();

  setupBudget();
  setupShell(window, afterFirstFrame);
  startLivenessPing();

  $('eventDate').value = app.today();
  drawFirstScreen();
  // Every window shows what the store holds; the editing one checks again after its clean-up.
  afterFirstFrame(refreshAvailability);
  claimEditing({
    adopt: () => {
      replaceContents(app.state, store.buildState());
      app.render();
    },
    onEditing: cleanUpFileStore,
  });
}

/** Files that no item lists (left by a closed window's pending undo, or by an import) are removed. */
async function cleanUpFileStore() {
  try {
    if (await fileStoreExists()) await removeUnlisted(() => new Set(app.state.evidence.map((item) => text(item.id))));
  } catch {
    // The store is unavailable: nothing to clean.
  }
  await refreshAvailability();
}

start();
