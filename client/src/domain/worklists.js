// Rules of the smaller working lists: task deadlines, their order and tags, and the
// task form's event choices; and the record's plain edits: new tasks and actors, the
// deletes of actors, tasks and evidence items, the checklist and the settings.
// Pure: today is passed in as an ISO date.
import {
  text, dueDays, fmtDate, findById, indexById, replaceRecord, replaceItem,
} from './util.js';
import { sortTimeline } from './timeline.js';
import {
  TASK_FORM, ACTOR_FORM, TASK_PRIORITIES, recordValues, labelOf,
} from './fields.js';
import { unlinkEverywhere } from './links.js';
import { keepHighestPieceGiven } from './pieces.js';

export const TASK_STATUSES = Object.freeze([
  { value: 'open', label: 'Open' },
  { value: 'doing', label: 'Bezig' },
  { value: 'done', label: 'Klaar' },
]);

export const CHECK_STATUSES = Object.freeze([
  { value: 'unknown', label: 'Nog controleren' },
  { value: 'present', label: 'Aanwezig' },
  { value: 'missing', label: 'Ontbreekt' },
  { value: 'nvt', label: 'Niet van toepassing' },
]);

const isDone = (task) => text(task.status) === 'done';
const hasDeadline = (task) => text(task.deadline) !== '';

/** "done", "over", "soon" (0 to 7 days ahead) or the empty text. */
export function taskDeadlineClass(task, today) {
  if (isDone(task)) return 'done';
  const d = dueDays(text(task.deadline), today);
  if (d === null) return '';
  if (d < 0) return 'over';
  if (d <= 7) return 'soon';
  return '';
}

/** Not done before done; within each, dated (ascending by text) before undated; ties keep stored order. */
export function sortTasks(tasks) {
  const rank = (task) => (isDone(task) ? 2 : 0) + (hasDeadline(task) ? 0 : 1);
  return tasks
    .map((task, i) => ({ task, i, r: rank(task), d: text(task.deadline) }))
    .sort((a, b) => a.r - b.r || (a.d < b.d ? -1 : a.d > b.d ? 1 : 0) || a.i - b.i)
    .map((x) => x.task);
}

/** The priority in the form's words ("Hoog"), an imported value of its own as it stands; the tone follows the stored code. */
export function priorityTag(task) {
  const value = text(task.priority) || 'normal';
  const tone = value === 'high' ? 'bad' : value === 'low' ? 'missing' : 'warn';
  return { tone, text: labelOf(TASK_PRIORITIES, value) };
}

export function deadlineTag(task, today) {
  const cls = taskDeadlineClass(task, today);
  const tone = cls === 'over' ? 'bad' : cls === 'soon' ? 'warn' : 'good';
  const d = dueDays(text(task.deadline), today);
  let label;
  if (d === null) label = 'geen deadline';
  else if (d < 0) label = `${-d} dag(en) te laat`;
  else if (d === 0) label = 'vandaag';
  else label = `over ${d} dag(en)`;
  return { tone, text: label };
}

/** The status the select shows: one of the three, "open" for anything else. */
export function taskStatusValue(task) {
  const status = text(task.status);
  return TASK_STATUSES.some((s) => s.value === status) ? status : 'open';
}

/** The Event a Task links to, or null when the link is empty or its Event is gone. */
export function linkedEvent(dossier, task, eventsById = null) {
  if (eventsById) return eventsById.get(text(task.eventId)) || null;
  return findById(dossier.events, task.eventId) || null;
}

/** The task's small line: its type (or "Actie"), then its Event's date and title when that Event exists. */
export function taskLine(dossier, task, eventsById = null) {
  const type = text(task.type) || 'Actie';
  const ev = linkedEvent(dossier, task, eventsById);
  return ev ? `${type} · ${fmtDate(ev.date)} ${text(ev.title)}` : type;
}

/** The task form's event choices, by date (undated first), stored order on ties. */
export function taskEventOptions(dossier) {
  return sortTimeline(dossier.events).map(taskEventOption);
}

/** One event's choice: its id, and its date and title as the select shows them. */
export function taskEventOption(ev) {
  return { value: text(ev.id), label: `${fmtDate(ev.date)} — ${text(ev.title)}` };
}

/** The actor's small line: the role, then " · " and the reference when there is one. */
export function actorLine(actor) {
  const ref = text(actor.ref);
  return ref ? `${text(actor.role)} · ${ref}` : text(actor.role);
}

/** The stored status of a checklist item, "unknown" when none is stored. */
export function checklistStatus(dossier, id) {
  const status = Object.prototype.hasOwnProperty.call(dossier.checklist, id) ? text(dossier.checklist[id]) : '';
  return status || 'unknown';
}

/** A new Task from the form's values, trimmed where the form's texts are. */
export function newTask(fields, id, createdAt) {
  return { id, ...recordValues(TASK_FORM, fields), status: 'open', createdAt };
}

export function newActor(fields, id) {
  return { id, ...recordValues(ACTOR_FORM, fields) };
}

/** Removes an Actor and clears every Event's link to it; the filters are left alone. */
export function deleteActor(dossier, id) {
  const at = indexById(dossier.actors, id);
  if (at < 0) return false;
  dossier.actors.splice(at, 1);
  clearLinks(dossier.events, 'actorId', text(id));
  return true;
}

/** Empties `member` on every item whose `member` reads as `key` (an empty key links nothing). */
function clearLinks(items, member, key) {
  if (!key) return;
  items.forEach((item, i) => {
    if (text(item[member]) === key) replaceItem(items, i, { [member]: '' });
  });
}

export function deleteTask(dossier, id) {
  const at = indexById(dossier.tasks, id);
  if (at < 0) return false;
  dossier.tasks.splice(at, 1);
  return true;
}

/**
 * Removes an EvidenceItem and clears every Event's link to it. Gives the removed item (its
 * stored file is the caller's to delete), or null when there was none with the id.
 */
export function deleteEvidence(dossier, id) {
  const at = indexById(dossier.evidence, id);
  if (at < 0) return null;
  keepHighestPieceGiven(dossier);
  const [item] = dossier.evidence.splice(at, 1);
  unlinkEverywhere(dossier.events, item.id);
  return item;
}

/** Sets a Task's status when it still exists. */
export function setTaskStatus(dossier, id, status) {
  const at = indexById(dossier.tasks, id);
  if (at < 0) return false;
  return replaceItem(dossier.tasks, at, { status });
}

/** The checklist map is replaced, never changed in place (a saved one is frozen). */
export function setChecklistStatus(dossier, id, status) {
  dossier.checklist = withEntry(dossier.checklist, id, status);
}

function withEntry(map, name, value) {
  const next = {};
  for (const key of Object.keys(map)) Object.defineProperty(next, key, { value: map[key], writable: true, enumerable: true, configurable: true });
  Object.defineProperty(next, name, { value, writable: true, enumerable: true, configurable: true });
  return next;
}

// The dossier's name and the three settings, as their controls give them: the thresholds are
// stored as numbers, the name and the financial status as the text chosen.
const SETTINGS = {
  caseName: String,
  gapThreshold: Number,
  reminderThreshold: Number,
  financialStatus: String,
};

export function changeSetting(dossier, name, value) {
  dossier[name] = SETTINGS[name](value);
}

// --- edits in place ---------------------------------------------------------------

/** A Task edited from its form: id, status and creation moment stay. */
export function editTask(dossier, id, fields) {
  return replaceRecord(dossier.tasks, id, (old) => ({ ...newTask(fields, old.id, old.createdAt), status: old.status }));
}

export function editActor(dossier, id, fields) {
  return replaceRecord(dossier.actors, id, (old) => newActor(fields, old.id));
}
