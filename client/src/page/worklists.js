// Actions, people, checklist, the dossier's name, the three settings and the print button.
import { app, $ } from './app.js';
import { uid, nowMoment } from '../domain/util.js';
import { newTask, newActor, deleteTask, setTaskStatus, deleteActor } from '../domain/worklists.js';
import { taskEventOptionsHTML, tasksHTML, actorsHTML, checklistHTML } from '../render/worklists.js';
import { renderNow } from './analysis.js';
import { setMarkup } from './timeline.js';

function saveAndRender() {
  app.save();
  app.render();
}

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
  app.save();
  $('taskForm').reset();
  $('taskEvent').value = '';
  $('taskPriority').value = 'normal';
  app.render();
}

function addActorFromForm(event) {
  event.preventDefault();
  app.state.actors.push(newActor({ name: $('actorName').value, role: $('actorRole').value, ref: $('actorRef').value }, uid('actor')));
  app.save();
  $('actorForm').reset();
  app.render();
}

/** The name is saved at every keystroke as typed; nothing else on the page depends on it while typing. */
function saveCaseName(event) {
  app.state.caseName = event.target.value;
  app.save();
}

function wireSettings() {
  for (const id of ['gapThreshold', 'reminderThreshold']) {
    $(id).addEventListener('change', (event) => {
      app.state[id] = Number(event.target.value);
      saveAndRender();
    });
  }
  $('financialStatus').addEventListener('change', (event) => {
    app.state.financialStatus = event.target.value;
    saveAndRender();
  });
}

export function wireWorklists() {
  $('taskForm').addEventListener('submit', addTaskFromForm);
  $('actorForm').addEventListener('submit', addActorFromForm);
  $('caseName').addEventListener('input', saveCaseName);
  wireSettings();
  $('printBtn').addEventListener('click', () => window.print());
  wireTaskList();
}

// One listener per kind on the list, present and future cards alike.
function wireTaskList() {
  const list = $('taskList');
  list.addEventListener('click', (click) => {
    const button = click.target.closest('[data-del-task]');
    if (button && list.contains(button) && deleteTask(app.state, button.dataset.delTask)) saveAndRender();
  });
  list.addEventListener('change', (change) => {
    const select = change.target.closest('[data-task-status]');
    if (select && list.contains(select) && setTaskStatus(app.state, select.dataset.taskStatus, select.value)) saveAndRender();
  });
}

export function renderTaskEventOptions() {
  setMarkup($('taskEvent'), taskEventOptionsHTML(app.state));
}

export function renderTasks() {
  setMarkup($('taskList'), tasksHTML(app.state, app.today()));
}

export function renderActors() {
  const list = $('actorList');
  list.innerHTML = String(actorsHTML(app.state));
  for (const button of list.querySelectorAll('[data-del-actor]')) {
    button.addEventListener('click', () => {
      if (deleteActor(app.state, button.dataset.delActor)) saveAndRender();
    });
  }
}

export function renderChecklist() {
  const list = $('checklist');
  list.innerHTML = String(checklistHTML(app.state));
  for (const select of list.querySelectorAll('[data-check]')) {
    select.addEventListener('change', () => {
      app.state.checklist[select.dataset.check] = select.value;
      app.save();
      // No other panel shows the checklist; only the priorities read it.
      renderNow();
    });
  }
}
