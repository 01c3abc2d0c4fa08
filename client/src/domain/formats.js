// The dossier's outward formats: the CSV tables and the plain-text summary, and the
// lookups and counts that the handover report (render/report.js) shares with them. Each is
// a contract with whoever opens the file, so the texts, orders and separators here are
// fixed; always over the whole dossier.
import { text, byId, findById, actorName } from './util.js';
import { checklistItems, caseNameOf, financialStatusOf } from './record.js';
import { generatedZelvoName, displayName } from './naming.js';
import { timeGaps, evidenceCoverage } from './gaps.js';
import { detectContradictions, isUnanswered, isWithoutEvidence, showDate } from './followup.js';
import { duplicateGroups, versionGroups } from './doccontrol.js';
import { sortTimeline } from './timeline.js';
import { linkedItems, eventsByItem } from './links.js';
import { FOLLOWUP_SENT, RESPONSE_STATUSES, labelOf } from './fields.js';
import {
  piecesInOrder, pieceNumberOf, pieceDescription, pieceNumbersOf, piecesText,
} from './pieces.js';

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
/** The names of the items an event links to that exist, in link order, as one cell. */
export function linkedNames(items, event) {
  return linkedItems(items, event).map(displayName).join(' | ');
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
  const rows = sortTimeline(dossier.events).map((event) => [event.date, event.type, event.title, event.desc,
    linkedNames(items, event), event.confidence, event.followupSent, event.followupDate, event.responseStatus,
    event.responseDate]);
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

// --- in words, for whoever reads the dossier without the program -----------------------

/** A follow-up value in the page's words, with its date: "Ja, op 01/08/2026"; '' when none is stored. */
function answerInWords(options, code, date) {
  const words = labelOf(options, code);
  const when = text(date) ? showDate(date) : '';
  if (!words) return when;
  return when ? `${words}, op ${when}` : words;
}

export const followupInWords = (event) => answerInWords(FOLLOWUP_SENT, event.followupSent, event.followupDate);
export const responseInWords = (event) => answerInWords(RESPONSE_STATUSES, event.responseStatus, event.responseDate);

/** "stukken 3, 7, 12": the pieces an event rests on (items from byId). */
export const eventPiecesText = (items, event) => piecesText(pieceNumbersOf(event, items));

/**
 * One line of the list of pieces per item, in number order: the item, its number, date,
 * description, code, name (generated, or the original one), whole digest and the events it
 * supports, in timeline order.
 */
export function pieceRows(dossier) {
  const supported = eventsByItem(sortTimeline(dossier.events));
  return piecesInOrder(dossier).map((item) => ({
    item,
    number: pieceNumberOf(item),
    date: showDate(item.zelvoDate),
    description: pieceDescription(item),
    code: text(item.zelvoCode).trim().toUpperCase(),
    name: displayName(item),
    hash: text(item.hash),
    events: supported.get(text(item.id)) || [],
  }));
}

/** An event as the list of pieces names it: "01/08/2026 Telefoongesprek met school". */
export const supportedEventText = (event) => `${showDate(event.date)} ${text(event.title)}`.trim();

const PIECES_HEADER = ['Stuk', 'Datum', 'Omschrijving', 'Code', 'Naam', 'SHA-256', 'Gebeurtenissen'];
/** Extra column of the bundle's list: the copy's name in that folder, empty when it was not copied. */
export const BUNDLE_FILE_HEADER = 'Bestand in deze map';

/** The list of pieces; `placedFiles` (item id → file name) adds the bundle's column. */
export function piecesCSV(dossier, placedFiles = null) {
  const header = placedFiles ? [...PIECES_HEADER, BUNDLE_FILE_HEADER] : PIECES_HEADER;
  const rows = pieceRows(dossier).map((row) => {
    const cells = [row.number || '', row.date, row.description, row.code, row.name, row.hash,
      row.events.map(supportedEventText).join('; ')];
    if (placedFiles) cells.push(placedFiles.get(text(row.item.id)) || '');
    return cells;
  });
  return csvText(header, rows);
}

const CHRONOLOGY_HEADER = ['Datum', 'Type', 'Titel', 'Beschrijving', 'Persoon / instantie', 'Stukken',
  'Schriftelijk bevestigd', 'Antwoord ontvangen'];

/** The timeline for reading: every value in words, dates as dd/mm/jjjj, pieces by number. */
export function chronologyCSV(dossier) {
  const items = byId(dossier.evidence);
  const rows = sortTimeline(dossier.events).map((event) => [showDate(event.date), event.type, event.title,
    event.desc, actorName(dossier, event.actorId), eventPiecesText(items, event), followupInWords(event),
    responseInWords(event)]);
  return csvText(CHRONOLOGY_HEADER, rows);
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
