// The dossier's outward formats: the CSV tables, the handover report and the
// plain-text summary. Each is a contract with whoever opens the file, so the
// texts, orders and separators here are fixed; always over the whole dossier.
import { text, fmtDate, actorName } from './util.js';
import { checklistItems, caseNameOf, financialStatusOf } from './record.js';
import { generatedZelvoName } from './naming.js';
import { detectGaps, evidenceCoverage } from './gaps.js';
import { detectContradictions, isUnanswered, isWithoutEvidence } from './followup.js';
import { duplicateGroups, versionGroups } from './doccontrol.js';
import { sortTimeline } from './timeline.js';
import { html } from '../render/html.js';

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
/** An item's name in every list: the generated name, else the registered file name. */
export function displayName(item) {
  return generatedZelvoName(item) || text(item.name);
}

/** Items by id, the first of equal ids winning as a search of the list would. */
function itemsById(dossier) {
  const byId = new Map();
  for (const item of dossier.evidence) if (!byId.has(item.id)) byId.set(item.id, item);
  return byId;
}

/** The EvidenceItem an Event links to; undefined when it has none or it is gone. */
function linkedItem(byId, event) {
  const id = text(event.evidenceId);
  return id ? byId.get(id) : undefined;
}

function linkedEventTitle(dossier, task) {
  const id = text(task.eventId);
  if (!id) return '';
  const event = dossier.events.find((e) => e.id === id);
  return event ? text(event.title) : '';
}

const openTasks = (dossier) => dossier.tasks.filter((task) => text(task.status) !== 'done');

/** The stored checklist status, or '' when none is stored. */
const storedStatus = (dossier, id) => text(dossier.checklist[id]);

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
  const byId = itemsById(dossier);
  const rows = sortTimeline(dossier.events).map((event) => {
    const item = linkedItem(byId, event);
    return [event.date, event.type, event.title, event.desc, item ? displayName(item) : '',
      event.confidence, event.followupSent, event.followupDate, event.responseStatus, event.responseDate];
  });
  return csvText(TIMELINE_HEADER, rows);
}

const NAME_MAP_HEADER = ['Originele bestandsnaam', 'ZELVO-naam', 'Code', 'Nummer', 'Inhoud', 'Datum'];
/** Extra column, only in an export where some copy had to get another name than its own. */
export const PLACED_NAME_HEADER = 'Bestand in deze map';

/**
 * The name list. `placedPaths` (item id → "FOLDER/file") is given only by an export
 * in which a name had to change; it adds the column saying where each copy really is.
 */
export function nameMapCSV(dossier, placedPaths = null) {
  const header = placedPaths ? [...NAME_MAP_HEADER, PLACED_NAME_HEADER] : NAME_MAP_HEADER;
  const rows = dossier.evidence.map((item) => {
    const row = [item.name, generatedZelvoName(item), item.zelvoCode, item.zelvoNumber,
      item.zelvoContent, item.zelvoDate];
    if (placedPaths) row.push(placedPaths.get(item.id) || '');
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

// --- the handover report ------------------------------------------------------------
const REPORT_STYLE = html`body{font:14px/1.5 Arial,sans-serif;max-width:1100px;margin:30px auto;color:#18211d}
h1,h2{color:#246b55}
table{width:100%;border-collapse:collapse}
th,td{border:1px solid #ddd;padding:7px;text-align:left;vertical-align:top}
.box{background:#f4f7f5;padding:12px;border-radius:8px;margin:10px 0}`;

/** The report's escaping is the page's own `esc`, applied by `html` to every value. */
const listOf = (items, emptyText) => html`<ul>${items.length ? items : html`<li>${emptyText}</li>`}</ul>`;

/** The case name as the report and summary show it. */
const caseTitle = (dossier) => caseNameOf(dossier) || 'Naamloos dossier';

/** The browser's default date-and-time form for nl-BE, as on the page. */
export const reportMoment = (now) => now.toLocaleString('nl-BE');

function structureBox(dossier) {
  const c = structureCounts(dossier);
  return html`<div class="box"><b>Dossierstructuur:</b> ${c.events} gebeurtenissen · ${c.documents} documenten · ${c.coverage}% bewijsdekking · ${c.withoutEvidence} zonder bewijs · ${c.unanswered} onbeantwoorde communicatie.</div>`;
}

function openActionsList(dossier) {
  const items = openTasks(dossier).map((task) => {
    const deadline = text(task.deadline);
    return html`<li><b>${task.title}</b>${deadline ? html` — deadline ${fmtDate(deadline)}` : ''} — ${task.status}</li>`;
  });
  return listOf(items, 'Geen open acties');
}

function actorsList(dossier) {
  const items = dossier.actors.map((actor) => {
    const role = text(actor.role);
    const ref = text(actor.ref);
    return html`<li><b>${actor.name}</b>${role ? html` — ${role}` : ''}${ref ? html` — ${ref}` : ''}</li>`;
  });
  return listOf(items, 'Geen');
}

function checklistList(dossier) {
  const items = checklistItems().map(({ id, label }) =>
    html`<li>${label}: <b>${storedStatus(dossier, id) || 'nog controleren'}</b></li>`);
  return html`<ul>${items}</ul>`;
}

function timelineTable(dossier) {
  const byId = itemsById(dossier);
  const rows = sortTimeline(dossier.events).map((event) => {
    const item = linkedItem(byId, event);
    return html`<tr><td>${fmtDate(event.date)}</td><td>${event.type}</td><td>${event.title}</td><td>${actorName(dossier, event.actorId)}</td><td>${item ? displayName(item) : '—'}</td></tr>`;
  });
  return html`<table><tr><th>Datum</th><th>Type</th><th>Gebeurtenis</th><th>Actor</th><th>Bewijs</th></tr>${rows}</table>`;
}

function missingEvidenceList(dossier) {
  const items = dossier.events.filter(isWithoutEvidence)
    .map((event) => html`<li>${fmtDate(event.date)} — ${event.title}</li>`);
  return listOf(items, 'Geen');
}

function unansweredList(dossier) {
  const items = dossier.events.filter(isUnanswered)
    .map((event) => html`<li>${fmtDate(event.date)} — ${event.title} — ${event.responseStatus}</li>`);
  return listOf(items, 'Geen');
}

export function handoffReportHTML(dossier, now = new Date()) {
  return html`<!doctype html>
<html lang="nl">
<head>
<meta charset="utf-8">
<title>ZELVO overdrachtsrapport</title>
<style>
${REPORT_STYLE}
</style>
</head>
<body>
<h1>ZELVO — overdrachtsrapport</h1>
<p><b>Dossier:</b> ${caseTitle(dossier)}<br><b>Gemaakt:</b> ${reportMoment(now)}</p>
${structureBox(dossier)}
<p><i>Dit rapport ordent ingevoerde gegevens en vormt geen juridisch oordeel of garantie over juistheid of slaagkans.</i></p>
<h2>Open acties</h2>
${openActionsList(dossier)}
<h2>Personen &amp; instanties</h2>
${actorsList(dossier)}
<h2>Documentchecklist</h2>
${checklistList(dossier)}
<h2>Tijdlijn</h2>
${timelineTable(dossier)}
<h2>Ontbrekend bewijs</h2>
${missingEvidenceList(dossier)}
<h2>Openstaande antwoorden</h2>
${unansweredList(dossier)}
</body>
</html>
`.toString();
}

// --- the plain-text summary ---------------------------------------------------------
export function dossierSummaryText(dossier, now = new Date()) {
  const c = structureCounts(dossier);
  const timeGaps = detectGaps(dossier).filter((gap) => gap.k === 'time').length;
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
    `Tijdlijn-gaten: ${timeGaps}`,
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
