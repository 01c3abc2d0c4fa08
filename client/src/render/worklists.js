// Markup of the task list, the task form's event choices, the actor list and the checklist.
import { html, markupKeeper } from './html.js';
import { choiceOptions, editButtons } from './timeline.js';
import { text, byId } from '../domain/util.js';
import { checklistItems } from '../domain/record.js';
import { sortTimeline } from '../domain/timeline.js';
import {
  TASK_STATUSES, CHECK_STATUSES, sortTasks, taskDeadlineClass, priorityTag, deadlineTag,
  taskStatusValue, taskLine, taskEventOptions, taskEventOption, actorLine, checklistStatus, linkedEvent,
} from '../domain/worklists.js';

const option = (value, label, selected) =>
  html`<option value="${value}"${selected ? html` selected` : ''}>${label}</option>`;

/** The task form's event choices, one markup per option. */
const keptOptions = markupKeeper();

export function taskEventOptionList(dossier) {
  const options = sortTimeline(dossier.events).map((ev) => keptOptions(ev, [], () => {
    const { value, label } = taskEventOption(ev);
    return option(value, label, false);
  }));
  return [option('', 'Niet gekoppeld', true), ...options];
}

export function taskEventOptionsHTML(dossier) {
  return html`${taskEventOptionList(dossier)}`;
}

/** A labelled control of an edit form; the control's id is `${prefix}${name}`, its kept-value key names the record. */
function field(prefix, key, name, label, control) {
  const id = `${prefix}${name}`;
  return html`<div class="field"><label for="${id}">${label}</label>${control(id, `${key}:${name}`)}</div>`;
}

const textInput = (value, { type = 'text', required = false } = {}) => (id, key) =>
  html`<input id="${id}" name="${id.slice(id.indexOf('-') + 1)}" type="${type}" value="${text(value)}"${required ? html` required` : ''} data-keep="${key}">`;

const select = (options) => (id, key) =>
  html`<select id="${id}" name="${id.slice(id.indexOf('-') + 1)}" data-keep="${key}">${options}</select>`;

/** A task card turned into a form with the task form's fields, filled from the task. */
function taskEditCard(dossier, task, choices) {
  const f = (name, label, control) => field('editTask-', `task:${text(task.id)}`, name, label, control);
  const events = [{ value: '', label: 'Niet gekoppeld' }, ...taskEventOptions(dossier)];
  return html`<div class="task editing">
<form class="edit-form" data-task-form="${task.id}" aria-label="Actie ‘${task.title}’ bewerken">
<div class="row">${f('title', 'Actie', textInput(task.title, { required: true }))}${
  f('type', 'Type', select(choiceOptions(choices.type, task.type)))}</div>
<div class="row">${f('deadline', 'Deadline', textInput(task.deadline, { type: 'date' }))}${
  f('eventId', 'Koppel aan gebeurtenis', select(choiceOptions(events, task.eventId, 'Onbekende gebeurtenis')))}</div>
<div class="row">${f('priority', 'Prioriteit', select(choiceOptions(choices.priority, task.priority)))}${
  f('note', 'Notitie', textInput(task.note))}</div>
${editButtons('task', task.id, 'Actie')}
</form>
</div>`;
}

const keptTaskCards = markupKeeper();

function taskCard(dossier, task, today, edit, events) {
  if (edit && edit.id && edit.id === text(task.id)) return taskEditCard(dossier, task, edit.choices);
  // Besides the task, a card reads today and the date and title of the event it links to.
  const linked = linkedEvent(dossier, task, events);
  const inputs = [today, linked ? [linked.date, linked.title] : 0];
  return keptTaskCards(task, inputs, () => shownTaskCard(dossier, task, today, events));
}

function shownTaskCard(dossier, task, today, events) {
  const cls = taskDeadlineClass(task, today);
  const priority = priorityTag(task);
  const deadline = deadlineTag(task, today);
  const status = taskStatusValue(task);
  const note = text(task.note);
  return html`<div class="${cls ? `task ${cls}` : 'task'}">
  <div class="task-head">
    <div><b>${task.title}</b><div class="mini">${taskLine(dossier, task, events)}</div></div>
    <div class="card-actions"><button type="button" class="tinybtn no-print" data-edit-task="${task.id}" aria-label="Actie ‘${task.title}’ bewerken">Bewerken</button>${
  ''}<button type="button" class="iconbtn" data-del-task="${task.id}" title="Actie verwijderen" aria-label="Verwijder actie ‘${task.title}’">✕</button></div>
  </div>${note ? html`
  <div class="desc">${note}</div>` : ''}
  <div class="task-meta">
    <span class="tag ${priority.tone}">${priority.text}</span>
    <span class="tag ${deadline.tone}">${deadline.text}</span>
    <select data-task-status="${task.id}" aria-label="Status van actie ‘${task.title}’">${TASK_STATUSES.map((s) => option(s.value, s.label, s.value === status))}</select>
  </div>
</div>`;
}

export const TASKS_EMPTY = html`<div class="empty">Nog geen acties. Maak van een aandachtspunt een concrete volgende stap.</div>`;

/** The task cards in the list's order, one markup each. */
export function taskCardList(dossier, today, edit = null) {
  // Each card names its linked event: looked up by id once for the list, not scanned per task.
  const events = byId(dossier.events);
  return sortTasks(dossier.tasks).map((task) => taskCard(dossier, task, today, edit, events));
}

export function tasksHTML(dossier, today, edit = null) {
  if (!dossier.tasks.length) return TASKS_EMPTY;
  return html`${taskCardList(dossier, today, edit)}`;
}

/** An actor card turned into a form with the actor form's fields. */
function actorEditCard(actor) {
  const f = (name, label, control) => field('editActor-', `actor:${text(actor.id)}`, name, label, control);
  return html`<div class="actor editing">
<form class="edit-form" data-actor-form="${actor.id}" aria-label="Persoon ‘${actor.name}’ bewerken">
${f('name', 'Naam', textInput(actor.name, { required: true }))}
${f('role', 'Rol / instantie', textInput(actor.role))}
${f('ref', 'Referentie / dossiernummer', textInput(actor.ref))}
${editButtons('actor', actor.id, 'Persoon')}
</form>
</div>`;
}

export function actorsHTML(dossier, editing = '') {
  if (!dossier.actors.length) return html`<div class="empty">Nog geen personen of instanties toegevoegd.</div>`;
  return html`${dossier.actors.map((actor) => (editing && editing === text(actor.id) ? actorEditCard(actor) : html`<div class="actor">
  <div><b>${actor.name}</b><div class="mini">${actorLine(actor)}</div></div>
  <div class="card-actions"><button type="button" class="tinybtn no-print" data-edit-actor="${actor.id}" aria-label="Persoon ‘${actor.name}’ bewerken">Bewerken</button>${
  ''}<button type="button" class="iconbtn" data-del-actor="${actor.id}" title="Verwijderen" aria-label="Verwijder persoon ‘${actor.name}’">✕</button></div>
</div>`))}`;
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
