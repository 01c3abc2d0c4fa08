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
 * them, those already linked to this item marked after their title, so that typing a date
 * reaches its event whether linked or not. Built when the select is opened, not with the
 * card: 500 cards of 2,000 options each would be a million elements.
 */
export function linkOptionsMarkup(dossier, itemId) {
  const id = text(itemId);
  return html`<option value="">${LINK_PROMPT}</option>${sortTimeline(dossier.events || []).map((event) => {
    const linked = linkedEvidenceIds(event).includes(id);
    const date = showDate(event.date);
    return html`<option value="${text(event.id)}">${date ? `${date} · ` : ''}${text(event.title) || '(zonder titel)'}${linked ? ' ✓' : ''}</option>`;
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

// An item is drawn in one of three shapes: a row of the compact list, a card of the full list
// (what the item is, no controls), or the card opened for editing with every control. Only
// the opened card makes the inputs, buttons and the select: a list of hundreds of items holds
// one button per item.
export const VIEWS = Object.freeze(['compact', 'full']);

/** "Stuk 3", or empty for an item without a piece number. */
function pieceOf(item) {
  const n = pieceNumberOf(item);
  return n ? pieceLabel(n) : '';
}

const pieceBadge = (piece) => (piece ? html`<span class="piece-badge">${piece}</span> ` : '');

// Images whose file the browser can draw get a thumbnail from the stored file (thumbnails.js).
const PICTURE_TYPES = new Set(['image/jpeg', 'image/png', 'image/gif', 'image/webp', 'image/bmp', 'image/avif']);
const PICTURE_EXTENSIONS = new Set(['jpg', 'jpeg', 'png', 'gif', 'webp', 'bmp', 'avif']);

const extensionOf = (item) => {
  const name = text(item.name);
  const dot = name.lastIndexOf('.');
  return dot > 0 && name.length - dot <= 6 ? name.slice(dot + 1).toLowerCase() : '';
};

/** Whether the item is a picture the page can draw a thumbnail of. */
function isPicture(item) {
  const type = text(item.type).toLowerCase();
  return PICTURE_TYPES.has(type) || (!type && PICTURE_EXTENSIONS.has(extensionOf(item)));
}

/** The thumbnail's place: filled from the stored file once the row is on screen; other rows show their file's kind. */
function thumbnail(item, present) {
  if (!present || !isPicture(item)) return '';
  return html`<img class="thumb" data-thumb="${text(item.id)}" alt="" width="40" height="40">`;
}

const linkedTitles = (events) => (events && events.length ? events.map((event) => event.title).join(', ') : '');

/** The row's line: the date, a missing file (which the exports cannot copy), the events the item supports. */
function rowLine(item, present, events) {
  const missing = present ? '' : ' · ⚠️ bestand niet lokaal opgeslagen';
  const titles = linkedTitles(events);
  return html`<div class="mini">${showDate(item.zelvoDate)}${missing}${titles ? html` · Gekoppeld aan: ${titles}` : ''}</div>`;
}

const keptRows = markupKeeper();
const keptCards = markupKeeper();

/** The inputs besides the item that its row or card reads: whether its file is stored, the events linked to it. */
const shapeInputs = (item, { available, links }) => [isFileAvailable(item, available), links.get(text(item.id)) || null];

/** A row of the compact list: thumbnail, piece number, generated name, date and the events it supports; the name opens the card. */
function evidenceRow(item, context) {
  return keptRows(item, shapeInputs(item, context), () => {
    const id = text(item.id);
    const shown = generatedZelvoName(item) || text(item.name);
    const piece = pieceOf(item);
    const present = isFileAvailable(item, context.available);
    const picture = thumbnail(item, present);
    const kind = picture ? '' : extensionOf(item).slice(0, 4).toUpperCase();
    return html`<div class="evidence-item evidence-row" data-doc="${id}"${kind ? html` data-kind="${kind}"` : ''}>${picture}${
      ''}<button type="button" class="row-open" data-edit-doc="${id}" aria-label="${piece ? `${piece}: ` : ''}${shown} bewerken">${
      pieceBadge(piece)}${shown}</button>${rowLine(item, present, context.links.get(id))}</div>`;
  });
}

/** What the item is, as the full list and the opened card show it; `links`: the line of the events it supports. */
function itemFacts(item, { available }, links) {
  const generated = generatedZelvoName(item);
  const hash = text(item.hash);
  return html`${pieceBadge(pieceOf(item))}<b>${text(item.name)}</b>
      <div class="mini">${storageLine(item, isFileAvailable(item, available))}</div>
      ${hash ? html`<div class="mini">SHA-256: ${hash.slice(0, 12)}…</div>` : ''}
      ${generated ? html`<div class="generated-name">ZELVO: ${generated}</div>` : ''}
      ${links}`;
}

/** A card of the full list: what the item is, and the one button that opens it for editing. */
function evidenceCard(item, context) {
  return keptCards(item, shapeInputs(item, context), () => {
    const id = text(item.id);
    const titles = linkedTitles(context.links.get(id));
    const description = text(item.description);
    return html`<div class="event evidence-item" data-doc="${id}">
  <div class="event-top">
    <div>
      ${itemFacts(item, context, titles ? html`<div class="mini linked-events">Gekoppeld aan: ${titles}</div>` : '')}
      ${description ? html`<div class="mini piece-description">Omschrijving: ${description}</div>` : ''}
      <div class="mini">${numberLine(item)}</div>
    </div>
    <button type="button" class="tinybtn" data-edit-doc="${id}" aria-label="Bewijsstuk ‘${text(item.name)}’ bewerken">Bewerken</button>
  </div>
</div>`;
  });
}

/** The card opened for editing: the fields, the naming buttons, "Openen", its links to events, delete and close. */
function openedEvidenceCard(item, context) {
  const id = text(item.id);
  const generated = generatedZelvoName(item);
  // Every control of the card says whose it is.
  const whose = generated || text(item.name);
  const present = isFileAvailable(item, context.available);
  return html`<div class="event evidence-item opened" data-doc="${id}">
  <div class="event-top">
    <div>
      ${itemFacts(item, context, linkLine(id, whose, context.links.get(id)))}
    </div>
    <div class="card-buttons">
      <button type="button" class="tinybtn" data-close-doc="${id}" aria-label="Bewijsstuk ‘${text(item.name)}’ sluiten">Sluiten</button>
      <button type="button" class="iconbtn" data-del-doc="${id}" title="Bewijsstuk verwijderen" aria-label="Verwijder bewijsstuk ‘${text(item.name)}’">✕</button>
    </div>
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

/** The item in the list's shape: opened for editing, a row of the compact list, or a card of the full one. */
function itemMarkup(item, context, { view, opened }) {
  if (opened && opened === text(item.id)) return openedEvidenceCard(item, context);
  return view === 'full' ? evidenceCard(item, context) : evidenceRow(item, context);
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
 * The evidence list: the items matching `query`, under the search's count while it hides
 * some, as rows (`view` "compact") or cards ("full"), the item `opened` as a card with its
 * controls. `available` is the set of ids the file store holds (null while unknown: the
 * items' own flags stand in); `contents` the words of the files' texts read so far (id → words).
 */
export function evidenceList(dossier, {
  available = null, query = '', contents = null, view = 'compact', opened = '',
} = {}) {
  const items = dossier.evidence || [];
  if (!items.length) return wholeList(EVIDENCE_EMPTY);
  const shown = searchEvidence(dossier, query, { contents });
  const context = evidenceCardContext(dossier, available);
  const shape = { view, opened: text(opened) };
  return cardList(shown, {
    keyOf: (item) => item.id,
    markupOf: (item) => itemMarkup(item, context, shape),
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
