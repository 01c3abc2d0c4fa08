// Wires the page: builds the Dossier, attaches the static handlers, sets up the
// installable shell and the liveness ping, and renders. Runs once, at the end of the body.
import { app } from './app.js';
import { $ } from './dom.js';
import { createStore, pageStorage } from './store.js';
import { setupShell, startLivenessPing } from './shell.js';
import { caseNameOf, gapThresholdOf, reminderThresholdOf, financialStatusOf } from '../domain/record.js';
import { dossierAnalysis } from '../domain/analysis.js';
import { wireEventEntry, renderFilterOptions, renderTimeline, renderCommunication } from './timeline.js';
import {
  wireHealthNavigation, renderGaps, renderInsights, renderHealth, renderNow, renderStats,
} from './analysis.js';
import {
  wireEvidenceIntake, wireEvidenceList, wireAutoNameAll, renderEvidenceSelect, renderEvidence, renderDocumentControl,
} from './evidence.js';
import {
  wireWorklists, renderTaskEventOptions, renderTasks, renderActors, renderChecklist,
} from './worklists.js';
import { wireBackup, renderSnapshots } from './backup.js';
import { wireReports } from './reports.js';
import { wireFolderExports } from './folders.js';
import { wireLayout, renderPrintTitle } from './layout.js';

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
  health: renderHealth,
  now: renderNow,
  stats: renderStats,
  printTitle: renderPrintTitle,
};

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
  const state = app.state;
  const today = app.today();
  const view = { state, today, filters: app.uiFilters, analysis: dossierAnalysis(state, today) };
  if (panels.length > 0) {
    for (const name of panels) PANELS[name](view);
    return;
  }
  putSettingsIntoControls(state);
  for (const draw of Object.values(PANELS)) draw(view);
}

function start() {
  const store = createStore(pageStorage());
  app.state = store.buildState();
  app.save = () => store.save(app.state);
  app.render = render;
  store.adoptChangesOfOtherWindows(app);

  wireEventEntry();
  wireEvidenceIntake();
  wireEvidenceList();
  wireWorklists();
  wireBackup();
  wireReports();
  wireFolderExports();
  wireAutoNameAll();
  wireHealthNavigation();
  wireLayout();

  setupShell();
  startLivenessPing();

  $('eventDate').value = app.today();
  render();
}

start();
