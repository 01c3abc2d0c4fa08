// "Wat moet ik nu doen?": the four counters and the capped, ordered rows, and the
// side card's dossier counters.
import { text, sortByDate } from './util.js';
import {
  calendarDate, daysFromTo, isWithoutEvidence, isUnanswered, isOverdue, openDays, showDate, isInvalidDate, rawDateText,
} from './followup.js';
import { itemsWithoutFile } from './evidencesearch.js';
import { EVENT_FORM, TASK_FORM, EVIDENCE_FIELDS } from './fields.js';

const CAPS = { invalidDates: 3, deadlines: 3, overdue: 3, missing: 3, unsorted: 2 };
const DEADLINE_WINDOW = 7;

export const NOTHING_URGENT = {
  c: 'good',
  t: 'Geen dringende structurele acties',
  x: 'Op basis van de ingevoerde gegevens.',
};

/** Open tasks due within a week or already late, earliest deadline first. */
export function deadlineTasks(dossier, today) {
  const due = [];
  for (const task of dossier.tasks) {
    if (text(task.status) === 'done') continue;
    const deadline = calendarDate(task.deadline);
    if (!deadline) continue;
    const days = daysFromTo(calendarDate(today), deadline);
    if (days <= DEADLINE_WINDOW) due.push({ task, deadline, days });
  }
  return sortByDate(due, (entry) => entry.deadline);
}

export function isUnsorted(item) {
  return !text(item.zelvoCode) || !text(item.zelvoContent) || !text(item.zelvoDate);
}

function deadlineRow({ task, deadline, days }) {
  const late = days < 0;
  return {
    c: late ? 'bad' : 'warn',
    t: `Deadline: ${text(task.title)}`,
    x: `${showDate(deadline)} \u00b7 ${late ? `${-days} dag(en) te laat` : `${days} dag(en) resterend`}`,
  };
}

/**
 * The one row for items whose file is not in the file store, with the way out; null when
 * every file is there, or while the store has not been asked (`available` null).
 */
export function missingFilesRow(dossier, available) {
  if (!available) return null;
  const count = itemsWithoutFile(dossier, available).length;
  if (!count) return null;
  return {
    c: 'bad',
    t: count === 1 ? '1 bewijsstuk heeft geen lokaal bestand' : `${count} bewijsstukken hebben geen lokaal bestand`,
    x: 'Importeer een volledige back-up of voeg het bestand opnieuw toe',
  };
}

// The records whose dates are checked, with the words that name a record and where it is fixed.
const DATED_KINDS = [
  { list: 'events', name: (event) => event.title, where: 'in de tijdlijn', fields: EVENT_FORM.fields },
  { list: 'tasks', name: (task) => task.title, where: 'in de actielijst', fields: TASK_FORM.fields },
  { list: 'evidence', name: (item) => item.name, where: 'bij de bewijsstukken', fields: EVIDENCE_FIELDS.map((f) => ({ ...f, name: f.member })) },
];

/**
 * Every record holding a date that is no date (only an imported file can bring one): a row
 * each, naming the record, the field and what it holds, in the order events, tasks, evidence.
 * Such a date counts as none in every rule, so without this row it would only go missing.
 */
export function invalidDateRows(dossier) {
  const rows = [];
  for (const kind of DATED_KINDS) {
    const dates = kind.fields.filter((field) => field.control === 'date');
    for (const record of dossier[kind.list]) {
      const field = dates.find((f) => isInvalidDate(record[f.name]));
      if (!field) continue;
      rows.push({
        c: 'bad',
        t: `Ongeldige datum: ${text(kind.name(record))}`,
        x: `${field.label} “${rawDateText(record[field.name])}” is geen datum tussen 1900 en 2100. Pas de datum aan ${kind.where}.`,
      });
    }
  }
  return rows;
}

/**
 * The first steps an empty dossier (no events, no evidence) shows in place of the priorities,
 * each with the id of the field it leads to; `done` once taken. Null for any other dossier.
 */
export function firstSteps(dossier) {
  if (dossier.events.length > 0 || dossier.evidence.length > 0) return null;
  return [
    { field: 'caseName', t: 'Geef je dossier een naam', x: 'Bijvoorbeeld de naam van de zaak of het jaar.', done: text(dossier.caseName).trim() !== '' },
    { field: 'eventDate', t: 'Noteer je eerste gebeurtenis', x: 'Begin met wat er het laatst gebeurde, met de datum erbij.', done: false },
    { field: 'fileInput', t: 'Voeg je eerste bestand toe', x: 'Een brief, mail, verslag of foto die een gebeurtenis staaft.', done: false },
  ];
}

/**
 * `reminders` are rows about the dossier's keeping (a backup due) that come after the dossier's own;
 * `available` the ids the file store holds, or null when not known yet (see isFileAvailable).
 */
export function priorityPanel(dossier, today, reminders = [], available = null) {
  const missingFiles = missingFilesRow(dossier, available);
  const deadlines = deadlineTasks(dossier, today);
  const overdue = dossier.events.filter((event) => isOverdue(event, dossier, today));
  const missing = dossier.events.filter(isWithoutEvidence);
  const unsorted = dossier.evidence.filter(isUnsorted);
  const rows = [
    ...(missingFiles ? [missingFiles] : []),
    ...invalidDateRows(dossier).slice(0, CAPS.invalidDates),
    ...deadlines.slice(0, CAPS.deadlines).map(deadlineRow),
    ...overdue.slice(0, CAPS.overdue).map((event) => ({
      c: 'bad',
      t: `Antwoord opvolgen: ${text(event.title)}`,
      x: `${openDays(event, today)} dagen open`,
    })),
    ...missing.slice(0, CAPS.missing).map((event) => ({
      c: 'warn',
      t: `Bewijs ontbreekt: ${text(event.title)}`,
      x: showDate(event.date),
    })),
    ...unsorted.slice(0, CAPS.unsorted).map((item) => ({
      c: 'warn',
      t: `Document categoriseren: ${text(item.name)}`,
      x: 'Code, inhoud of datum ontbreekt',
    })),
    ...reminders,
  ];
  return {
    steps: firstSteps(dossier),
    counters: {
      nowDeadlines: deadlines.length,
      nowAnswers: dossier.events.filter(isUnanswered).length,
      nowEvidence: missing.length,
      nowUnsorted: unsorted.length,
    },
    rows,
  };
}

/** The side card's counters, from the dossier's analysis; the signal count leaves out the all-clear signal. */
export function dossierStats({ dossier, insights }) {
  return {
    statEvents: dossier.events.length,
    statEvidence: dossier.evidence.length,
    statMissing: dossier.events.filter(isWithoutEvidence).length,
    statFlags: insights.filter((insight) => insight.c !== 'good').length,
  };
}
