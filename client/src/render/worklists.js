// Markup of the task list, the task form's event choices, the actor list and the checklist.
import { html } from './html.js';
import { text } from '../domain/util.js';
import { checklistItems } from '../domain/record.js';
import {
  TASK_STATUSES, CHECK_STATUSES, sortTasks, taskDeadlineClass, priorityTag, deadlineTag,
  taskStatusValue, taskLine, taskEventOptions, actorLine, checklistStatus,
} from '../domain/worklists.js';

const option = (value, label, selected) =>
  html`<option value="${value}"${selected ? html` selected` : ''}>${label}</option>`;

export function taskEventOptionsHTML(dossier) {
  return html`${option('', 'Niet gekoppeld', true)}${taskEventOptions(dossier).map((o) => option(o.value, o.label, false))}`;
}

function taskCard(dossier, task, today) {
  const cls = taskDeadlineClass(task, today);
  const priority = priorityTag(task);
  const deadline = deadlineTag(task, today);
  const status = taskStatusValue(task);
  const note = text(task.note);
  return html`<div class="${cls ? `task ${cls}` : 'task'}">
  <div class="task-head">
    <div><b>${task.title}</b><div class="mini">${taskLine(dossier, task)}</div></div>
    <button type="button" class="iconbtn" data-del-task="${task.id}" title="Actie verwijderen" aria-label="Verwijder actie ‘${task.title}’">✕</button>
  </div>${note ? html`
  <div class="desc">${note}</div>` : ''}
  <div class="task-meta">
    <span class="tag ${priority.tone}">${priority.text}</span>
    <span class="tag ${deadline.tone}">${deadline.text}</span>
    <select data-task-status="${task.id}" aria-label="Status van actie ‘${task.title}’">${TASK_STATUSES.map((s) => option(s.value, s.label, s.value === status))}</select>
  </div>
</div>`;
}

export function tasksHTML(dossier, today) {
  if (!dossier.tasks.length) {
    return html`<div class="empty">Nog geen acties. Maak van een aandachtspunt een concrete volgende stap.</div>`;
  }
  return html`${sortTasks(dossier.tasks).map((task) => taskCard(dossier, task, today))}`;
}

export function actorsHTML(dossier) {
  if (!dossier.actors.length) return html`<div class="empty">Nog geen personen of instanties toegevoegd.</div>`;
  return html`${dossier.actors.map((actor) => html`<div class="actor">
  <div><b>${actor.name}</b><div class="mini">${actorLine(actor)}</div></div>
  <button type="button" class="iconbtn" data-del-actor="${actor.id}" title="Verwijderen" aria-label="Verwijder persoon ‘${actor.name}’">✕</button>
</div>`)}`;
}

export function checklistHTML(dossier) {
  return html`${checklistItems().map((item) => {
    const status = checklistStatus(dossier, item.id);
    return html`<div class="check-row">
  <b>${item.label}</b>
  <select data-check="${item.id}" aria-label="${item.label}">${CHECK_STATUSES.map((s) => option(s.value, s.label, s.value === status))}</select>
</div>`;
  })}`;
}
