// Actions, people, checklist, the dossier's name, the three settings and the print button.
import { app, commit } from './app.js';
import { $, delegate, setMarkup, replaceMarkup } from './dom.js';
import { announce } from './announce.js';
import { cardIndex, focusAfterRemoval } from './focus.js';
import { uid, nowMoment, text, findById } from '../domain/util.js';
import {
  newTask, newActor, deleteTask, setTaskStatus, deleteActor, setChecklistStatus, changeSetting,
} from '../domain/worklists.js';
import { taskEventOptionsHTML, tasksHTML, actorsHTML, checklistHTML } from '../render/worklists.js';

function addTaskFromForm(event) {
  event.preventDefault();
  const task = newTask({
    title: $('taskTitle').value,
    type: $('taskType').value,
    deadline: $('taskDeadline').value,
    eventId: $('taskEvent').value,
    priority: $('taskPriority').value,
    note: $('taskNote').value,
  }, uid('task'), nowMoment());
  app.state.tasks.push(task);
  $('taskForm').reset();
  $('taskEvent').value = '';
  $('taskPriority').value = 'normal';
  commit();
  announce('Actie toegevoegd');
}

function addActorFromForm(event) {
  event.preventDefault();
  app.state.actors.push(newActor({ name: $('actorName').value, role: $('actorRole').value, ref: $('actorRef').value }, uid('actor')));
  $('actorForm').reset();
  commit();
  announce('Persoon toegevoegd');
}

/** Deletes the record of the card whose ✕ was pressed, then moves the focus on and says what went. */
function removeCard({ list, records, id, remove, cardSelector, controlSelector, button, message }) {
  const record = findById(records, id);
  const index = cardIndex(list, cardSelector, button);
  if (!record || !remove(app.state, id)) return;
  commit();
  focusAfterRemoval(list, { cardSelector, controlSelector, index });
  announce(message(record));
}

/** The name is saved at every keystroke as typed; nothing else on the page depends on it while typing. */
function saveCaseName(event) {
  changeSetting(app.state, 'caseName', event.target.value);
  app.save();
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
    cardSelector: '.task', controlSelector: '[data-del-task]', message: (task) => `Actie ‘${text(task.title)}’ verwijderd`,
  }));
  delegate(tasks, '[data-task-status]', 'change', (select) => {
    if (setTaskStatus(app.state, select.dataset.taskStatus, select.value)) commit();
  });
  const actors = $('actorList');
  delegate(actors, '[data-del-actor]', 'click', (button) => removeCard({
    list: actors, records: app.state.actors, id: button.dataset.delActor, remove: deleteActor, button,
    cardSelector: '.actor', controlSelector: '[data-del-actor]', message: (actor) => `Persoon ‘${text(actor.name)}’ verwijderd`,
  }));
  delegate($('checklist'), '[data-check]', 'change', (select) => {
    setChecklistStatus(app.state, select.dataset.check, select.value);
    // No other panel shows the checklist; only the priorities read it.
    commit('now');
  });
}

export function wireWorklists() {
  $('taskForm').addEventListener('submit', addTaskFromForm);
  $('actorForm').addEventListener('submit', addActorFromForm);
  $('caseName').addEventListener('input', saveCaseName);
  wireSettings();
  $('printBtn').addEventListener('click', () => window.print());
  wireLists();
}

export function renderTaskEventOptions({ state }) {
  setMarkup($('taskEvent'), taskEventOptionsHTML(state));
}

export function renderTasks({ state, today }) {
  setMarkup($('taskList'), tasksHTML(state, today));
}

export function renderActors({ state }) {
  replaceMarkup($('actorList'), actorsHTML(state));
}

export function renderChecklist({ state }) {
  replaceMarkup($('checklist'), checklistHTML(state));
}
