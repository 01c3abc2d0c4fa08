// Markup of the task list, the task form's event choices, the actor list and the checklist.
import { html, markupKeeper } from './html.js';
import { editFormMarkup } from './forms.js';
import { wholeList, cardList } from './lists.js';
import { text, byId } from '../domain/util.js';
import { checklistItems } from '../domain/record.js';
import { TASK_FORM, ACTOR_FORM, fieldOf } from '../domain/fields.js';
import { sortTimeline } from '../domain/timeline.js';
import {
  TASK_STATUSES, CHECK_STATUSES, sortTasks, taskDeadlineClass, priorityTag, deadlineTag,
  taskStatusValue, taskLine, taskEventOption, actorLine, checklistStatus, linkedEvent,
} from '../domain/worklists.js';

const option = (value, label, selected) =>
  html`<option value="${value}"${selected ? html` selected` : ''}>${label}</option>`;

const NO_EVENT_OPTION = fieldOf(TASK_FORM, 'eventId').none;

/** The task form's event choices, one markup per option. */
const keptOptions = markupKeeper();

export function taskEventOptionList(dossier) {
  const options = sortTimeline(dossier.events).map((ev) => keptOptions(ev, [], () => {
    const { value, label } = taskEventOption(ev);
    return option(value, label, false);
  }));
  return [option('', NO_EVENT_OPTION, true), ...options];
}

/** A task card turned into a form with the task form's fields, filled from the task, and its delete button. */
function taskEditCard(dossier, task) {
  const remove = html`<button type="button" class="btn danger" data-del-task="${task.id}" aria-label="Verwijder actie ‘${task.title}’">Verwijder</button>`;
  return html`<div class="task editing">
${editFormMarkup(TASK_FORM, task, dossier, remove)}
</div>`;
}

const keptTaskCards = markupKeeper();

function taskCard(dossier, task, today, edit, events) {
  if (edit && edit.id && edit.id === text(task.id)) return taskEditCard(dossier, task);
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
  <div class="task-head"><b>${task.title}</b><button type="button" class="tinybtn no-print" data-edit-task="${task.id}" aria-label="Actie ‘${task.title}’ bewerken">Bewerken</button>
    <div class="mini">${taskLine(dossier, task, events)}</div></div>${note ? html`
  <div class="desc">${note}</div>` : ''}
  <div class="task-meta">
    <span class="tag ${priority.tone}">${priority.text}</span>
    <span class="tag ${deadline.tone}">${deadline.text}</span>
    <select data-task-status="${task.id}" aria-label="Status van actie ‘${task.title}’">${TASK_STATUSES.map((s) => option(s.value, s.label, s.value === status))}</select>
  </div>
</div>`;
}

const TASKS_EMPTY = html`<div class="empty">Nog geen acties. Maak van een aandachtspunt een concrete volgende stap.</div>`;

/** The task list in its order; `edit.id` names the task whose card is open as a form. */
export function taskList(dossier, today, edit = null) {
  if (!dossier.tasks.length) return wholeList(TASKS_EMPTY);
  // Each card names its linked event: looked up by id once for the list, not scanned per task.
  const events = byId(dossier.events);
  const tasks = sortTasks(dossier.tasks);
  // Built with the list: the cards are kept between renders, so all but the changed ones cost nothing.
  const cards = tasks.map((task) => taskCard(dossier, task, today, edit, events));
  return cardList(cards, { keyOf: (card, k) => tasks[k].id, markupOf: (card) => card });
}

/** An actor card turned into a form with the actor form's fields and its delete button. */
function actorEditCard(dossier, actor) {
  const remove = html`<button type="button" class="btn danger" data-del-actor="${actor.id}" aria-label="Verwijder persoon ‘${actor.name}’">Verwijder</button>`;
  return html`<div class="actor editing">
${editFormMarkup(ACTOR_FORM, actor, dossier, remove)}
</div>`;
}

export function actorsHTML(dossier, editing = '') {
  if (!dossier.actors.length) return html`<div class="empty">Nog geen personen of instanties toegevoegd.</div>`;
  return html`${dossier.actors.map((actor) => (editing && editing === text(actor.id) ? actorEditCard(dossier, actor) : html`<div class="actor">
  <div><b>${actor.name}</b><div class="mini">${actorLine(actor)}</div></div>
  <button type="button" class="tinybtn no-print" data-edit-actor="${actor.id}" aria-label="Persoon ‘${actor.name}’ bewerken">Bewerken</button>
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
