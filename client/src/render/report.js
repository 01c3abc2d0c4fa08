// The handover report: one self-contained HTML page for whoever takes the dossier over.
// Its texts and order are a contract like the CSV tables' (domain/formats.js), with which it
// shares its counts and lookups.
import { html } from './html.js';
import { text, fmtDate, byId, actorName } from '../domain/util.js';
import { checklistItems } from '../domain/record.js';
import { displayName } from '../domain/naming.js';
import { isUnanswered, isWithoutEvidence } from '../domain/followup.js';
import { sortTimeline } from '../domain/timeline.js';
import {
  structureCounts, linkedItem, openTasks, storedStatus, caseTitle, reportMoment,
} from '../domain/formats.js';

const REPORT_STYLE = html`body{font:14px/1.5 Arial,sans-serif;max-width:1100px;margin:30px auto;color:#18211d}
h1,h2{color:#246b55}
table{width:100%;border-collapse:collapse}
th,td{border:1px solid #ddd;padding:7px;text-align:left;vertical-align:top}
.box{background:#f4f7f5;padding:12px;border-radius:8px;margin:10px 0}`;

/**
 * The report is opened from disk, anywhere: it runs no script and loads nothing, whatever
 * its text holds. Its one style element is all the styling it needs.
 */
const REPORT_POLICY = html`default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'`;

/** The report's escaping is the page's own `esc`, applied by `html` to every value. */
const listOf = (items, emptyText) => html`<ul>${items.length ? items : html`<li>${emptyText}</li>`}</ul>`;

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
  const items = byId(dossier.evidence);
  const rows = sortTimeline(dossier.events).map((event) => {
    const item = linkedItem(items, event);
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
<html lang="nl-BE">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="${REPORT_POLICY}">
<title>ZELVO overdrachtsrapport</title>
<style>
${REPORT_STYLE}
</style>
</head>
<body>
<main>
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
</main>
</body>
</html>
`.toString();
}
