// The dossier's outward formats: the CSV tables and the plain-text summary, and the
// lookups and counts that the handover report (render/report.js) shares with them. Each is
// a contract with whoever opens the file, so the texts, orders and separators here are
// fixed; always over the whole dossier.
import { text, byId, findById } from './util.js';
import { checklistItems, caseNameOf, financialStatusOf } from './record.js';
import { generatedZelvoName, displayName } from './naming.js';
import { timeGaps, evidenceCoverage } from './gaps.js';
import { detectContradictions, isUnanswered, isWithoutEvidence } from './followup.js';
import { duplicateGroups, versionGroups } from './doccontrol.js';
import { sortTimeline } from './timeline.js';

// --- CSV ----------------------------------------------------------------------
const BOM = '\uFEFF';

// Spreadsheet programs run a cell that starts with = + - @ (and some with a tab or carriage
// return) as a formula. Such a cell gets a leading apostrophe, which they read as "text".
// A minus sign is left alone only where the whole cell is a plain number (-3, -1,5): a
// digit after it is not enough, "-1+cmd|..." is a formula all the same.
const FORMULA_START = /^[=+@\t\r]/;
const PLAIN_NEGATIVE_NUMBER = /^-\d[\d.,]*$/;

/** The cell's text as a spreadsheet program may read it without running anything. */
export function inertCell(value) {
  const cell = text(value);
  if (FORMULA_START.test(cell) || (cell.startsWith('-') && !PLAIN_NEGATIVE_NUMBER.test(cell))) return `'${cell}`;
  return cell;
}

/** One field: always quoted, inner quotes doubled, line breaks and semicolons kept. */
export function csvEscape(value) {
  return `"${inertCell(value).replace(/"/g, '""')}"`;
}

/** BOM, then the rows joined by ";" and "\n", no line feed after the last. */
export function csvText(header, rows) {
  return BOM + [header, ...rows].map((row) => row.map(csvEscape).join(';')).join('\n');
}

// --- shared lookups ---------------------------------------------------------------
/** The EvidenceItem an Event links to (items from byId); undefined when it has none or it is gone. */
export function linkedItem(items, event) {
  return items.get(text(event.evidenceId));
}

function linkedEventTitle(dossier, task) {
  const event = findById(dossier.events, task.eventId);
  return event ? text(event.title) : '';
}

export const openTasks = (dossier) => dossier.tasks.filter((task) => text(task.status) !== 'done');

/** The stored checklist status, or '' when none is stored. */
export const storedStatus = (dossier, id) => text(dossier.checklist[id]);

/** The case name as the report and summary show it. */
export const caseTitle = (dossier) => caseNameOf(dossier) || 'Naamloos dossier';

/** The browser's default date-and-time form for nl-BE, as on the page. */
export const reportMoment = (now) => now.toLocaleString('nl-BE');

/** Counts that the report box and the summary share. */
export function structureCounts(dossier) {
  return {
    events: dossier.events.length,
    documents: dossier.evidence.length,
    coverage: evidenceCoverage(dossier).pct,
    withoutEvidence: dossier.events.filter(isWithoutEvidence).length,
    unanswered: dossier.events.filter(isUnanswered).length,
  };
}

// --- the five tables ------------------------------------------------------------------
const TIMELINE_HEADER = ['Datum', 'Type', 'Titel', 'Beschrijving', 'Bewijs', 'Bewijsstatus',
  'Opvolging', 'Datum opvolging', 'Antwoord', 'Datum antwoord'];

export function timelineCSV(dossier) {
  const items = byId(dossier.evidence);
  const rows = sortTimeline(dossier.events).map((event) => {
    const item = linkedItem(items, event);
    return [event.date, event.type, event.title, event.desc, item ? displayName(item) : '',
      event.confidence, event.followupSent, event.followupDate, event.responseStatus, event.responseDate];
  });
  return csvText(TIMELINE_HEADER, rows);
}

const NAME_MAP_HEADER = ['Originele bestandsnaam', 'ZELVO-naam', 'Code', 'Nummer', 'Inhoud', 'Datum'];
/** Extra column, only in an export where some copy had to get another name than its own. */
export const PLACED_NAME_HEADER = 'Bestand in deze map';

/**
 * The name list. `placedPaths` (item id as text → "FOLDER/file") is given only by an export
 * in which a name had to change; it adds the column saying where each copy really is.
 */
export function nameMapCSV(dossier, placedPaths = null) {
  const header = placedPaths ? [...NAME_MAP_HEADER, PLACED_NAME_HEADER] : NAME_MAP_HEADER;
  const rows = dossier.evidence.map((item) => {
    const row = [item.name, generatedZelvoName(item), item.zelvoCode, item.zelvoNumber,
      item.zelvoContent, item.zelvoDate];
    if (placedPaths) row.push(placedPaths.get(text(item.id)) || '');
    return row;
  });
  return csvText(header, rows);
}

export function actionListCSV(dossier) {
  const rows = dossier.tasks.map((task) => [task.title, task.type, task.deadline, task.priority,
    task.status, linkedEventTitle(dossier, task), task.note]);
  return csvText(['Actie', 'Type', 'Deadline', 'Prioriteit', 'Status', 'Gekoppelde gebeurtenis', 'Notitie'], rows);
}

export function actorListCSV(dossier) {
  const rows = dossier.actors.map((actor) => [actor.name, actor.role, actor.ref]);
  return csvText(['Naam', 'Rol/instantie', 'Referentie'], rows);
}

export function checklistCSV(dossier) {
  const rows = checklistItems().map(({ id, label }) => [label, storedStatus(dossier, id) || 'unknown']);
  return csvText(['Documentsoort', 'Status'], rows);
}

// --- the plain-text summary ---------------------------------------------------------
export function dossierSummaryText(dossier, now = new Date()) {
  const c = structureCounts(dossier);
  return [
    'ZELVO LIGHT - DOSSIEROVERZICHT',
    '',
    `Dossier: ${caseTitle(dossier)}`,
    `Exportdatum: ${reportMoment(now)}`,
    '',
    `Gebeurtenissen: ${c.events}`,
    `Bewijsstukken: ${c.documents}`,
    `Bewijsdekking: ${c.coverage}%`,
    `Gebeurtenissen zonder bewijs: ${c.withoutEvidence}`,
    `Onbeantwoorde vragen: ${c.unanswered}`,
    `Tijdlijn-gaten: ${timeGaps(dossier).length}`,
    `Mogelijke tegenstrijdigheden: ${detectContradictions(dossier).length}`,
    `Open acties: ${openTasks(dossier).length}`,
    `Personen/instanties: ${dossier.actors.length}`,
    `Identieke bestandsgroepen: ${duplicateGroups(dossier).length}`,
    `Mogelijke versiegroepen: ${versionGroups(dossier).length}`,
    `Financieel overzicht: ${financialStatusOf(dossier)}`,
    '',
    'LET OP: dit is een structureel overzicht, geen juridisch oordeel.',
  ].join('\n');
}
