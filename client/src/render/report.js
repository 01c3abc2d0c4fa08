// The handover report: one self-contained HTML page for whoever takes the dossier over, in
// plain Dutch: every stored code in the words the page uses, every date as dd/mm/jjjj, each
// event with the numbered pieces it rests on, and the whole list of pieces. It shares its
// counts and lookups with the CSV tables (domain/formats.js).
import { html } from './html.js';
import { text, fmtDate, byId, actorName } from '../domain/util.js';
import { checklistItems } from '../domain/record.js';
import { isUnanswered, isWithoutEvidence, showDate } from '../domain/followup.js';
import { sortTimeline, hasFollowup } from '../domain/timeline.js';
import { RESPONSE_STATUSES, labelOf } from '../domain/fields.js';
import { TASK_STATUSES, CHECK_STATUSES, sortTasks } from '../domain/worklists.js';
import {
  structureCounts, openTasks, storedStatus, caseTitle, pieceRows, eventPiecesText, followupInWords, responseInWords,
} from '../domain/formats.js';
import { multiline } from './timeline.js';
import { printablePage, titleBlock, pieceTable } from './printed.js';

/** The report's escaping is the page's own `esc`, applied by `html` to every value. */
const listOf = (items, emptyText) => html`<ul>${items.length ? items : html`<li>${emptyText}</li>`}</ul>`;

function structureBox(dossier) {
  const c = structureCounts(dossier);
  return html`<div class="box"><b>Dossierstructuur:</b> ${c.events} gebeurtenissen · ${c.documents} documenten · ${c.coverage}% bewijsdekking · ${c.withoutEvidence} zonder bewijs · ${c.unanswered} onbeantwoorde communicatie.</div>`;
}

/** The open actions as a lawyer reads them: the nearest deadline first, those without one last. */
function openActionsList(dossier) {
  const items = sortTasks(openTasks(dossier)).map((task) => {
    const deadline = text(task.deadline);
    return html`<li><b>${task.title}</b>${deadline ? html` — deadline ${showDate(deadline)}` : ''} — ${labelOf(TASK_STATUSES, task.status)}</li>`;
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

const UNCHECKED = 'unknown';

/** The items answered, in their words, then how many are still to be checked. */
function checklistList(dossier) {
  const items = checklistItems();
  const answered = items.filter(({ id }) => (storedStatus(dossier, id) || UNCHECKED) !== UNCHECKED);
  const open = items.length - answered.length;
  const lines = answered.map(({ id, label }) => html`<li>${label}: <b>${labelOf(CHECK_STATUSES, storedStatus(dossier, id))}</b></li>`);
  lines.push(html`<li>${open} ${open === 1 ? 'punt' : 'punten'} nog te controleren</li>`);
  return html`<ul>${lines}</ul>`;
}

function followupCell(event) {
  if (!hasFollowup(event)) return '—';
  return html`Schriftelijk bevestigd: ${followupInWords(event) || '—'}<br>Antwoord ontvangen: ${responseInWords(event) || '—'}`;
}

/**
 * One body per event, so that print keeps it on one page: its line (date, title with type and
 * person, the pieces, the follow-up), then its description across the table's width.
 */
function timelineTable(dossier) {
  const items = byId(dossier.evidence);
  const bodies = sortTimeline(dossier.events).map((event) => {
    const person = actorName(dossier, event.actorId);
    const desc = text(event.desc) ? html`<tr class="desc"><td colspan="4">${multiline(event.desc)}</td></tr>` : '';
    return html`<tbody class="event"><tr><td class="nowrap">${fmtDate(event.date)}</td><td><b>${event.title}</b><div class="mini">${event.type}${person ? html` · ${person}` : ''}</div></td><td>${eventPiecesText(items, event) || '—'}</td><td>${followupCell(event)}</td></tr>${desc}</tbody>`;
  });
  return html`<table class="timeline"><thead><tr><th>Datum</th><th>Gebeurtenis</th><th>Stukken</th><th>Opvolging</th></tr></thead>${bodies}</table>`;
}

function piecesPart(dossier) {
  const rows = pieceRows(dossier);
  return rows.length ? pieceTable(rows) : html`<p>Nog geen stukken.</p>`;
}

function missingEvidenceList(dossier) {
  const items = dossier.events.filter(isWithoutEvidence)
    .map((event) => html`<li>${fmtDate(event.date)} — ${event.title}</li>`);
  return listOf(items, 'Geen');
}

function unansweredList(dossier) {
  const items = dossier.events.filter(isUnanswered)
    .map((event) => html`<li>${fmtDate(event.date)} — ${event.title} — ${labelOf(RESPONSE_STATUSES, event.responseStatus)}</li>`);
  return listOf(items, 'Geen');
}

export function handoffReportHTML(dossier, now = new Date()) {
  const name = caseTitle(dossier);
  return printablePage({
    title: 'ZELVO overdrachtsrapport',
    caseTitle: name,
    body: html`${titleBlock('ZELVO — overdrachtsrapport', name, now)}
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
<h2>Stukkenlijst</h2>
${piecesPart(dossier)}
<h2>Ontbrekend bewijs</h2>
${missingEvidenceList(dossier)}
<h2>Openstaande antwoorden</h2>
${unansweredList(dossier)}`,
  });
}
