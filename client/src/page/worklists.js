// Actions, people, checklist, the dossier's name, the three settings and the print button.
import { app, commit } from './app.js';
import { $, delegate, setMarkup, replaceMarkup } from './dom.js';
import { uid, nowMoment } from '../domain/util.js';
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
}

function addActorFromForm(event) {
  event.preventDefault();
  app.state.actors.push(newActor({ name: $('actorName').value, role: $('actorRole').value, ref: $('actorRef').value }, uid('actor')));
  $('actorForm').reset();
  commit();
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
  delegate(tasks, '[data-del-task]', 'click', (button) => {
    if (deleteTask(app.state, button.dataset.delTask)) commit();
  });
  delegate(tasks, '[data-task-status]', 'change', (select) => {
    if (setTaskStatus(app.state, select.dataset.taskStatus, select.value)) commit();
  });
  delegate($('actorList'), '[data-del-actor]', 'click', (button) => {
    if (deleteActor(app.state, button.dataset.delActor)) commit();
  });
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
