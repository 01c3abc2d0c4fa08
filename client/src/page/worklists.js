// Actions, people, checklist, the dossier's name, the three settings and the print button.
import { app, commit } from './app.js';
import { $, delegate, setMarkup, setChildren, drawList } from './dom.js';
import { cardIndex, focusAfterRemoval } from './focus.js';
import { showAdded, wireAddedStatus, elementWith } from './feedback.js';
import { wireEdits } from './editing.js';
import { readEntryForm, resetEntryForm } from './forms.js';
import { uid, nowMoment, findById } from '../domain/util.js';
import { removedMessage } from '../domain/undo.js';
import { TASK_FORM, ACTOR_FORM } from '../domain/fields.js';
import {
  newTask, newActor, deleteTask, setTaskStatus, deleteActor, setChecklistStatus, changeSetting, editTask, editActor,
} from '../domain/worklists.js';
import { caseNameOf, gapThresholdOf, reminderThresholdOf, financialStatusOf } from '../domain/record.js';
import { definePanel } from './panels.js';
import {
  taskEventOptionList, taskList, actorsHTML, checklistHTML,
} from '../render/worklists.js';

function addTaskFromForm(event) {
  event.preventDefault();
  const task = newTask(readEntryForm(TASK_FORM), uid('task'), nowMoment());
  app.state.tasks.push(task);
  resetEntryForm(TASK_FORM, app.today());
  commit();
  showAdded('taskAdded', 'Actie toegevoegd', () => cardOf('taskList', 'data-edit-task', task.id, '.task'));
}

/** The card in a list whose button (or edit form) carries the id in `attribute`. */
function cardOf(listId, attribute, id, cardSelector) {
  const element = elementWith($(listId), `[${attribute}]`, attribute, id);
  return element ? element.closest(cardSelector) : null;
}

function wireWorklistEdits() {
  wireEdits($('taskList'), {
    record: TASK_FORM,
    open: 'data-edit-task',
    apply: (id, fields) => editTask(app.state, id, fields),
    panel: 'tasks',
  });
  wireEdits($('actorList'), {
    record: ACTOR_FORM,
    open: 'data-edit-actor',
    apply: (id, fields) => editActor(app.state, id, fields),
    panel: 'actors',
  });
}

function addActorFromForm(event) {
  event.preventDefault();
  const actor = newActor(readEntryForm(ACTOR_FORM), uid('actor'));
  app.state.actors.push(actor);
  resetEntryForm(ACTOR_FORM, app.today());
  commit();
  showAdded('actorAdded', 'Persoon toegevoegd', () => cardOf('actorList', 'data-edit-actor', actor.id, '.actor'));
}

/**
 * Deletes the record of the card opened for editing whose delete button was pressed, then moves
 * the focus on to the next card's "Bewerken" and says what went.
 */
function removeCard({ list, records, id, remove, kind, cardSelector, controlSelector, button, message }) {
  const record = findById(records, id);
  const index = cardIndex(list, cardSelector, button);
  if (!record || !remove(app.state, id)) return;
  app.editing[kind] = '';
  commit({ undo: message(record) });
  focusAfterRemoval(list, { cardSelector, controlSelector, index });
}

/** The name is saved at every keystroke as typed; nothing else on the page depends on it while typing. */
function saveCaseName(event) {
  changeSetting(app.state, 'caseName', event.target.value);
  app.save();
}

/** The record's values in the dossier's name and the three settings. */
function renderSettings({ state }) {
  $('caseName').value = caseNameOf(state);
  $('gapThreshold').value = String(gapThresholdOf(state));
  $('reminderThreshold').value = String(reminderThresholdOf(state));
  $('financialStatus').value = financialStatusOf(state);
}

function wireSettings() {
  for (const id of ['gapThreshold', 'reminderThreshold', 'financialStatus']) {
    $(id).addEventListener('change', (event) => {
      changeSetting(app.state, id, event.target.value);
      commit();
    });
  }
}

function wireLists() {
  const tasks = $('taskList');
  delegate(tasks, '[data-del-task]', 'click', (button) => removeCard({
    list: tasks, records: app.state.tasks, id: button.dataset.delTask, remove: deleteTask, button,
    kind: 'task', cardSelector: '.task', controlSelector: '[data-edit-task]', message: (task) => removedMessage('Actie', task.title),
  }));
  delegate(tasks, '[data-task-status]', 'change', (select) => {
    if (setTaskStatus(app.state, select.dataset.taskStatus, select.value)) commit();
  });
  const actors = $('actorList');
  delegate(actors, '[data-del-actor]', 'click', (button) => removeCard({
    list: actors, records: app.state.actors, id: button.dataset.delActor, remove: deleteActor, button,
    kind: 'actor', cardSelector: '.actor', controlSelector: '[data-edit-actor]', message: (actor) => removedMessage('Persoon', actor.name),
  }));
  delegate($('checklist'), '[data-check]', 'change', (select) => {
    setChecklistStatus(app.state, select.dataset.check, select.value);
    // No other panel shows the checklist; only the priorities read it.
    commit('now');
  });
}

function wireWorklists() {
  $('taskForm').addEventListener('submit', addTaskFromForm);
  $('actorForm').addEventListener('submit', addActorFromForm);
  wireAddedStatus('taskAdded', $('taskForm'));
  wireAddedStatus('actorAdded', $('actorForm'));
  $('caseName').addEventListener('input', saveCaseName);
  // Once typed, an empty dossier's first step "Geef je dossier een naam" shows as done.
  $('caseName').addEventListener('change', () => app.render('now'));
  wireSettings();
  $('printBtn').addEventListener('click', () => window.print());
  wireLists();
  wireWorklistEdits();
}

function renderTaskEventOptions({ state }) {
  // A half-filled task form keeps its linked event while that event exists.
  const select = $('taskEvent');
  const previous = select.value;
  setChildren(select, taskEventOptionList(state));
  if (previous && Array.prototype.some.call(select.options, (option) => option.value === previous)) select.value = previous;
}

function renderTasks({ state, today, editing }) {
  drawList($('taskList'), taskList(state, today, { id: editing.task }), { targetOf: (box) => box });
}

function renderActors({ state, editing }) {
  setMarkup($('actorList'), actorsHTML(state, editing.actor));
}

function renderChecklist({ state }) {
  setMarkup($('checklist'), checklistHTML(state));
}

export const worklistsPanel = definePanel({
  name: 'worklists',
  wire: wireWorklists,
  renders: [
    // The dossier's name is in the dossier card, at the top of the window.
    { name: 'settings', draw: renderSettings, firstScreen: true },
    { name: 'taskEventOptions', draw: renderTaskEventOptions },
    { name: 'actors', draw: renderActors, places: ['actorList'] },
    { name: 'tasks', draw: renderTasks, places: ['taskList'] },
    { name: 'checklist', draw: renderChecklist, places: ['checklist'] },
  ],
  readControls: ['#printBtn'],
});
