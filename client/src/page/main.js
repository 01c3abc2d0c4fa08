// Wires the page: builds the Dossier, attaches the static handlers, sets up the
// installable shell and the liveness ping, and renders. Runs once, at the end of the body.
import { app, $ } from './app.js';
import { createStore, pageStorage } from './store.js';
import { setupShell, startLivenessPing } from './shell.js';
import { caseNameOf, gapThresholdOf, reminderThresholdOf, financialStatusOf } from '../domain/record.js';
import { wireEventEntry, renderFilterOptions, renderTimeline, renderCommunication } from './timeline.js';
import {
  wireHealthNavigation, renderGaps, renderInsights, renderHealth, renderNow, renderStats,
} from './analysis.js';
import {
  wireEvidenceIntake, wireAutoNameAll, renderEvidenceSelect, renderEvidence, renderDocumentControl,
} from './evidence.js';
import {
  wireWorklists, renderTaskEventOptions, renderTasks, renderActors, renderChecklist,
} from './worklists.js';
import { wireBackup, renderSnapshots } from './backup.js';
import { wireReports } from './reports.js';
import { wireFolderExports } from './folders.js';

function putSettingsIntoControls() {
  const s = app.state;
  $('caseName').value = caseNameOf(s);
  $('gapThreshold').value = String(gapThresholdOf(s));
  $('reminderThreshold').value = String(reminderThresholdOf(s));
  $('financialStatus').value = financialStatusOf(s);
}

export function render() {
  putSettingsIntoControls();
  renderFilterOptions();
  renderTaskEventOptions();
  renderActors();
  renderEvidenceSelect();
  renderEvidence();
  renderTasks();
  renderTimeline();
  renderCommunication();
  renderChecklist();
  renderGaps();
  renderDocumentControl();
  renderInsights();
  renderSnapshots();
  renderHealth();
  renderNow();
  renderStats();
}

function start() {
  const store = createStore(pageStorage());
  app.state = store.buildState();
  app.save = () => store.save(app.state);
  app.render = render;
  store.adoptChangesOfOtherWindows(app);

  wireEventEntry();
  wireEvidenceIntake();
  wireWorklists();
  wireBackup();
  wireReports();
  wireFolderExports();
  wireAutoNameAll();
  wireHealthNavigation();

  setupShell();
  startLivenessPing();

  $('eventDate').value = app.today();
  render();
}

start();
