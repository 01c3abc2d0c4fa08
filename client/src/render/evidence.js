// Markup of the evidence register: the cards of the evidence list, the options of the
// event form's evidence select, and the two document-control overviews.
import { html } from './html.js';
import { text, fmtSize } from '../domain/util.js';
import { generatedZelvoName, displayName } from '../domain/naming.js';
import { duplicateGroups, versionGroups } from '../domain/doccontrol.js';

export const NO_EVIDENCE_OPTION = 'Geen document gekoppeld';
export const COPY_LABEL = 'Kopieer ZELVO-naam';
export const COPIED_LABEL = 'Gekopieerd ✓';

/** The event form's evidence choices, one markup per option. */
export function evidenceOptionList(dossier) {
  return [html`<option value="">${NO_EVIDENCE_OPTION}</option>`, ...(dossier.evidence || []).map(
    (item) => html`<option value="${text(item.id)}">${text(item.name)}</option>`,
  )];
}

export function evidenceSelectOptions(dossier) {
  return html`${evidenceOptionList(dossier)}`;
}

function storageLine(item) {
  // Items from before the stored flag existed count as available.
  const availability = item.stored === false ? '⚠️ bestand niet lokaal opgeslagen' : '✓ lokaal beschikbaar';
  return `${text(item.type) || 'bestand'} · ${fmtSize(item.size)} · ${availability}`;
}

function numberLine(item) {
  const source = text(item.zelvoDateSource);
  return html`Nummer: <b>${text(item.zelvoNumber) || '—'}</b>${source ? ` · datumvoorstel: ${source}` : ''} · Originele naam blijft bewaard.`;
}

export function evidenceCard(item) {
  const id = text(item.id);
  const generated = generatedZelvoName(item);
  const hash = text(item.hash);
  // Every control of the card says whose it is: the lists repeat them card after card.
  const whose = generated || text(item.name);
  return html`<div class="event evidence-item" data-doc="${id}">
  <div class="event-top">
    <div>
      <b>${text(item.name)}</b>
      <div class="mini">${storageLine(item)}</div>
      ${hash ? html`<div class="mini">SHA-256: ${hash.slice(0, 12)}…</div>` : ''}
      ${generated ? html`<div class="generated-name">ZELVO: ${generated}</div>` : ''}
    </div>
    <button type="button" class="iconbtn" data-del-doc="${id}" title="Bewijsstuk verwijderen" aria-label="Verwijder bewijsstuk ‘${text(item.name)}’">✕</button>
  </div>
  <div class="rename-box">
    <div class="rename-grid">
      <input type="text" data-code="${id}" placeholder="Code bv. JRB" value="${text(item.zelvoCode)}" aria-label="Code van ${whose}" data-keep="doc:${id}:code">
      <input type="text" data-content="${id}" placeholder="Inhoud bv. verhoor Wendo" value="${text(item.zelvoContent)}" aria-label="Inhoud van ${whose}" data-keep="doc:${id}:content">
      <input type="date" data-date="${id}" value="${text(item.zelvoDate)}" aria-label="Datum van ${whose}" data-keep="doc:${id}:date">
    </div>
    <div class="tiny-row">
      <button type="button" class="tinybtn" aria-label="Automatisch invullen: ${whose}" data-auto-fill="${id}">Automatisch invullen</button>
      <button type="button" class="tinybtn" aria-label="Volgnummer opnieuw: ${whose}" data-auto="${id}">Volgnummer opnieuw</button>
      ${generated ? html`<button type="button" class="tinybtn" aria-label="${COPY_LABEL}: ${generated}" data-copy-name="${id}">${COPY_LABEL}</button>` : ''}
    </div>
    <div class="mini">${numberLine(item)}</div>
  </div>
</div>`;
}

export const EVIDENCE_EMPTY = html`<div class="empty">Nog geen bewijsstukken geregistreerd.</div>`;

export function evidenceListMarkup(dossier) {
  const items = dossier.evidence || [];
  if (!items.length) return EVIDENCE_EMPTY;
  return html`${items.map(evidenceCard)}`;
}

function groupAlert(group) {
  return html`<div class="doc-alert">${group.map((item) => html`<div>${displayName(item)}</div>`)}</div>`;
}

export function duplicateOverviewMarkup(groups) {
  if (!groups.length) {
    return html`<div class="doc-alert"><b>🟢 Geen identieke bestanden gevonden</b><div class="mini">Voor bestanden waarvoor een hash beschikbaar is.</div></div>`;
  }
  return html`<div class="doc-alert bad"><b>🔴 ${groups.length} groep(en) identieke bestanden</b><div class="mini">Zelfde SHA-256 hash: inhoud is byte-voor-byte identiek.</div></div>${groups.map(groupAlert)}`;
}

export function versionOverviewMarkup(groups) {
  if (!groups.length) return html`<div class="doc-alert"><b>🟢 Geen duidelijke versiegroepen gevonden</b></div>`;
  return html`<div class="doc-alert warn"><b>🟠 ${groups.length} mogelijke versiegroep(en)</b><div class="mini">Controleer of dit werkelijk verschillende versies van hetzelfde document zijn.</div></div>${groups.map(groupAlert)}`;
}

export function documentControlMarkup(dossier) {
  return {
    duplicates: duplicateOverviewMarkup(duplicateGroups(dossier)),
    versions: versionOverviewMarkup(versionGroups(dossier)),
  };
}
