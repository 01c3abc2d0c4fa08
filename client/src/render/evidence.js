// Markup of the evidence register: the cards of the evidence list, the options of the
// event form's evidence select, and the two document-control overviews.
import { html, markupKeeper } from './html.js';
import { text, fmtSize } from '../domain/util.js';
import { generatedZelvoName, displayName } from '../domain/naming.js';
import { duplicateGroups, versionGroups } from '../domain/doccontrol.js';
import { isFileAvailable, searchEvidence } from '../domain/evidencesearch.js';
import { sortTimeline } from '../domain/timeline.js';
import { showDate } from '../domain/followup.js';
import { evidenceFieldsMarkup } from './forms.js';
import { wholeList, cardList } from './lists.js';
import { eventsByItem, linkedEvidenceIds } from '../domain/links.js';
import { pieceNumberOf, pieceLabel } from '../domain/pieces.js';

export const COPY_LABEL = 'Kopieer ZELVO-naam';
export const COPIED_LABEL = 'Gekopieerd ✓';
const LINK_PROMPT = 'Koppel aan gebeurtenis…';

function storageLine(item, available) {
  const availability = available ? '✓ lokaal beschikbaar' : '⚠️ bestand niet lokaal opgeslagen';
  return `${text(item.type) || 'bestand'} · ${fmtSize(item.size)} · ${availability}`;
}

const titleOf = (event) => text(event.title) || '(zonder titel)';

/** Item id → the events linked to it (id and title), worked out once per list. */
function linkedEvents(dossier) {
  const linked = new Map();
  for (const [id, events] of eventsByItem(dossier.events)) {
    linked.set(id, events.map((event) => ({ id: text(event.id), title: titleOf(event) })));
  }
  return linked;
}

/**
 * The options of a card's "Koppel aan gebeurtenis" select: the events as the timeline sorts
 * them, those already linked to this item marked. Built when the select is opened, not with
 * the card: 500 cards of 2,000 options each would be a million elements.
 */
export function linkOptionsMarkup(dossier, itemId) {
  const id = text(itemId);
  return html`<option value="">${LINK_PROMPT}</option>${sortTimeline(dossier.events || []).map((event) => {
    const linked = linkedEvidenceIds(event).includes(id);
    const date = showDate(event.date);
    return html`<option value="${text(event.id)}">${linked ? '✓ ' : ''}${date ? `${date} · ` : ''}${text(event.title) || '(zonder titel)'}</option>`;
  })}`;
}

function numberLine(item) {
  const source = text(item.zelvoDateSource);
  return html`Nummer: <b>${text(item.zelvoNumber) || '—'}</b>${source ? ` · datumvoorstel: ${source}` : ''} · Originele naam blijft bewaard.`;
}

/** Every event the item supports, each with a button that takes that one link away. */
function linkLine(itemId, whose, events) {
  if (!events || !events.length) return '';
  const linked = events.map((event, i) => html`${i ? ', ' : ''}<span class="linked-event">${event.title}<button type="button" class="unlink no-print" data-unlink-doc="${itemId}" data-unlink-ev="${event.id}" title="Koppeling verwijderen" aria-label="Koppeling van ‘${whose}’ met gebeurtenis ‘${event.title}’ verwijderen">✕</button></span>`);
  return html`<div class="mini linked-events">Gekoppeld aan: ${linked}</div>`;
}

/** What every card of one list needs beyond its item: the ids the store holds, the events linked to each item. */
function evidenceCardContext(dossier, available = null) {
  return { available, links: linkedEvents(dossier) };
}

const keptCards = markupKeeper();

/** One card; `context` from evidenceCardContext (without it, the item's own flag tells availability). */
function evidenceCard(item, context = { available: null, links: new Map() }) {
  // Besides the item, a card reads whether its file is in the store and the events linked to it.
  const { available, links } = context;
  const inputs = [isFileAvailable(item, available), links.get(text(item.id)) || null];
  return keptCards(item, inputs, () => shownEvidenceCard(item, context));
}

function shownEvidenceCard(item, { available, links }) {
  const id = text(item.id);
  const name = text(item.name);
  const generated = generatedZelvoName(item);
  const hash = text(item.hash);
  // Every control of the card says whose it is: the lists repeat them card after card.
  const whose = generated || text(item.name);
  const present = isFileAvailable(item, available);
  const piece = pieceNumberOf(item);
  return html`<div class="event evidence-item" data-doc="${id}">
  <div class="event-top">
    <div>
      ${piece ? html`<span class="piece-badge">${pieceLabel(piece)}</span> ` : ''}<b>${name}</b>
      <div class="mini">${storageLine(item, present)}</div>
      ${hash ? html`<div class="mini">SHA-256: ${hash.slice(0, 12)}…</div>` : ''}
      ${generated ? html`<div class="generated-name">ZELVO: ${generated}</div>` : ''}
      ${linkLine(id, whose, links.get(id))}
    </div>
    <button type="button" class="iconbtn" data-del-doc="${id}" title="Bewijsstuk verwijderen" aria-label="Verwijder bewijsstuk ‘${text(item.name)}’">✕</button>
  </div>
  <div class="rename-box">
    <div class="rename-grid">${evidenceFieldsMarkup(item, whose)}
    </div>
    <div class="tiny-row">
      <button type="button" class="tinybtn" aria-label="Automatisch invullen: ${whose}" data-auto-fill="${id}">Automatisch invullen</button>
      <button type="button" class="tinybtn" aria-label="Volgnummer opnieuw: ${whose}" data-auto="${id}">Volgnummer opnieuw</button>
      ${generated ? html`<button type="button" class="tinybtn" aria-label="${COPY_LABEL}: ${generated}" data-copy-name="${id}">${COPY_LABEL}</button>` : ''}
      ${present ? html`<button type="button" class="tinybtn" data-open-doc="${id}" aria-label="Openen: ${whose}">Openen</button>` : ''}
    </div>
    <div class="link-row no-print">
      <select data-link-doc="${id}" aria-label="Koppel aan gebeurtenis: ${whose}"><option value="">${LINK_PROMPT}</option></select>
    </div>
    <div class="mini">${numberLine(item)}</div>
  </div>
</div>`;
}

const EVIDENCE_EMPTY = html`<div class="empty">Nog geen bewijsstukken geregistreerd.</div>`;

/** Above the cards while a search hides some: how many are shown, and a note when none is. */
function searchSummary(shown, total, query) {
  if (shown === total) return html``;
  const count = html`<div class="mini search-count">${shown} van ${total} bewijsstukken</div>`;
  if (shown > 0) return count;
  return html`${count}<div class="empty">Geen bewijsstukken gevonden voor "${text(query).trim()}".</div>`;
}

/**
 * The evidence list: the cards of the items matching `query`, under the search's count while
 * it hides some. `available` is the set of ids the file store holds (null while unknown: the
 * items' own flags stand in); `contents` the words of the files' texts read so far (id → words).
 */
export function evidenceList(dossier, { available = null, query = '', contents = null } = {}) {
  const items = dossier.evidence || [];
  if (!items.length) return wholeList(EVIDENCE_EMPTY);
  const shown = searchEvidence(dossier, query, { contents });
  const context = evidenceCardContext(dossier, available);
  return cardList(shown, {
    keyOf: (item) => item.id,
    markupOf: (item) => evidenceCard(item, context),
    shell: (cards) => html`${searchSummary(shown.length, items.length, query)}${cards}`,
  });
}

function groupAlert(group) {
  return html`<div class="doc-alert">${group.map((item) => html`<div>${displayName(item)}</div>`)}</div>`;
}

function duplicateOverviewMarkup(groups) {
  if (!groups.length) {
    return html`<div class="doc-alert"><b>🟢 Geen identieke bestanden gevonden</b><div class="mini">Voor bestanden waarvoor een hash beschikbaar is.</div></div>`;
  }
  return html`<div class="doc-alert bad"><b>🔴 ${groups.length} groep(en) identieke bestanden</b><div class="mini">Zelfde SHA-256 hash: inhoud is byte-voor-byte identiek.</div></div>${groups.map(groupAlert)}`;
}

function versionOverviewMarkup(groups) {
  if (!groups.length) return html`<div class="doc-alert"><b>🟢 Geen duidelijke versiegroepen gevonden</b></div>`;
  return html`<div class="doc-alert warn"><b>🟠 ${groups.length} mogelijke versiegroep(en)</b><div class="mini">Controleer of dit werkelijk verschillende versies van hetzelfde document zijn.</div></div>${groups.map(groupAlert)}`;
}

export function documentControlMarkup(dossier) {
  return {
    duplicates: duplicateOverviewMarkup(duplicateGroups(dossier)),
    versions: versionOverviewMarkup(versionGroups(dossier)),
  };
}
