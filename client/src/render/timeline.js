// Markup of the timeline, the communication overview and the filter options.
import { html, markupKeeper } from './html.js';
import { text, eventTags, byId } from '../domain/util.js';
import { openDays, isOverdue, showDate, belongsToContradiction } from '../domain/followup.js';
import { reminderThresholdOf } from '../domain/record.js';
import {
  signal, status, filteredEvents, sortTimeline, actorNames, eventFlags, hasFollowup,
} from '../domain/timeline.js';
import { EVENT_FORM } from '../domain/fields.js';
import { editFormMarkup } from './forms.js';
import { wholeList, cardList } from './lists.js';
import { linkedItems } from '../domain/links.js';

/** Line breaks of a description as <br>, every line escaped. */
export function multiline(value) {
  const lines = text(value).split(/\r\n|\r|\n/);
  return lines.map((line, i) => (i === 0 ? html`${line}` : html`<br>${line}`));
}

const flagValue = (on) => (on ? '1' : '0');

/** Everything a render looks up per event, computed once over the whole dossier (from its analysis). */
function timelineContext({ dossier, today, contradictionKeys }, { editing = '' } = {}) {
  return {
    dossier,
    today,
    keys: contradictionKeys,
    names: actorNames(dossier),
    items: byId(dossier.evidence),
    editing: text(editing),
  };
}

function followRow(label, value, date) {
  const s = signal(value);
  const when = text(date) ? html` · ${showDate(date)}` : '';
  return html`<div class="follow-row"><span><span class="signal ${s.c}"></span>${label}</span><b>${s.l}${when}</b></div>`;
}

function followBlock(event, ctx) {
  if (!hasFollowup(event)) return '';
  const days = openDays(event, ctx.today);
  const pending = text(event.responseStatus) === 'pending'
    ? html`<div class="muted">${days} dagen open</div>` : '';
  const overdue = isOverdue(event, ctx.dossier, ctx.today)
    ? html`<div class="overdue">🔴 ${days} dagen open — herinnering nodig</div>` : '';
  return html`<div class="follow">${followRow('Schriftelijk bevestigd', event.followupSent, event.followupDate)}${
    followRow('Antwoord ontvangen', event.responseStatus, event.responseDate)}${pending}${overdue}</div>`;
}

/** A timeline card turned into a form holding every field of the entry form, filled from the event. */
function eventEditCard(event, ctx) {
  const flags = eventFlags(event, ctx.keys);
  return html`<article class="event editing" data-id="${event.id}" data-flag-missing="${flagValue(flags.missing)}" data-flag-question="${
    flagValue(flags.question)}" data-flag-call="${flagValue(flags.call)}" data-flag-contradiction="${flagValue(flags.contradiction)}">
${editFormMarkup(EVENT_FORM, event, ctx.dossier)}
</article>`;
}

const keptCards = markupKeeper();
const keptRows = markupKeeper();

/** One timeline card. */
function eventCard(event, ctx) {
  if (ctx.editing && ctx.editing === text(event.id)) return eventEditCard(event, ctx);
  // Besides the event, a card reads its person's name, its document's name, whether its title
  // is in a contradiction, and (for its follow-up) today and the reminder threshold.
  const files = linkedItems(ctx.items, event).map((item) => text(item.name));
  const inputs = [ctx.names.get(text(event.actorId)), files, belongsToContradiction(event, ctx.keys),
    ctx.today, reminderThresholdOf(ctx.dossier)];
  return keptCards(event, inputs, () => shownEventCard(event, ctx));
}

function shownEventCard(event, ctx) {
  const flags = eventFlags(event, ctx.keys);
  const actorId = text(event.actorId);
  const actor = actorId ? html` · ${ctx.names.get(actorId) || ''}` : '';
  const tags = eventTags(event);
  const chips = tags.length
    ? html`<div class="tags">${tags.map((tag) => html`<span class="tag-chip">${tag}</span>`)}</div>` : '';
  const st = status(event);
  const attachments = linkedItems(ctx.items, event).map((item) => html`<span class="tag good">📎 ${item.name}</span>`);
  return html`<article class="event" data-id="${event.id}" data-flag-missing="${flagValue(flags.missing)}" data-flag-question="${
    flagValue(flags.question)}" data-flag-call="${flagValue(flags.call)}" data-flag-contradiction="${flagValue(flags.contradiction)}">
<div class="event-top"><div><h3>${event.title}</h3><div class="date">${showDate(event.date)} · ${event.type}${actor}</div>${chips}</div>
<div class="card-actions"><button type="button" class="tinybtn no-print" data-edit-ev="${event.id}" aria-label="Gebeurtenis ‘${event.title}’ van ${showDate(event.date)} bewerken">Bewerken</button>${
  ''}<button type="button" class="iconbtn no-print" data-del-ev="${event.id}" title="Verwijderen" aria-label="Verwijder gebeurtenis ‘${event.title}’ van ${showDate(event.date)}">✕</button></div></div>
<div class="desc">${multiline(event.desc)}</div>
<div class="tags"><span class="tag ${st.c}">${st.t}</span>${attachments}</div>${followBlock(event, ctx)}
</article>`;
}

const TIMELINE_EMPTY = html`<div class="empty">Geen gebeurtenissen voor deze selectie.</div>`;

/**
 * The timeline: the events the filters let through, in date order, from the dossier's
 * analysis; `edit.editing` names the event whose card is open as a form.
 */
export function timelineList(analysis, filters, edit) {
  const ctx = timelineContext(analysis, edit);
  const events = sortTimeline(filteredEvents(analysis.dossier, filters, ctx.keys, ctx.names, ctx.items));
  if (events.length === 0) return wholeList(TIMELINE_EMPTY);
  return cardList(events, {
    keyOf: (event) => event.id,
    markupOf: (event) => eventCard(event, ctx),
    shell: (cards) => html`<div class="timeline">${cards}</div>`,
  });
}

function signalCell(value, date, extra = '') {
  const s = signal(value);
  const when = text(date) ? html`<div class="mini">${showDate(date)}</div>` : '';
  return html`<td><span class="signal ${s.c}"></span><b>${s.l}</b>${when}${extra}</td>`;
}

/** One row of the communication table. */
function communicationRow(event, dossier, today) {
  return keptRows(event, [today, reminderThresholdOf(dossier)], () => shownCommunicationRow(event, dossier, today));
}

function shownCommunicationRow(event, dossier, today) {
  const pending = text(event.responseStatus) === 'pending'
    ? html`<div class="mini">${openDays(event, today)} dagen open</div>` : '';
  const overdue = isOverdue(event, dossier, today) ? html`<div class="overdue">Herinnering nodig</div>` : '';
  return html`<tr><td>${showDate(event.date)}</td><td><b>${event.title}</b><div class="mini">${event.type}</div></td>${
    signalCell(event.followupSent, event.followupDate)}${
    signalCell(event.responseStatus, event.responseDate, html`${pending}${overdue}`)}</tr>`;
}

const COMMUNICATION_EMPTY = html`<div class="empty">Nog geen opvolging geregistreerd.</div>`;

/** Every event with follow-up, whatever the filters, in timeline order. */
function communicationEvents(dossier) {
  return sortTimeline(dossier.events.filter(hasFollowup));
}

/** The table around the rows (the rows go into its tbody). */
function communicationTable(rows) {
  return html`<div class="table-wrap" role="region" aria-label="Communicatie-overzicht (tabel)" tabindex="0"><table><thead><tr><th>Datum</th><th>Gebeurtenis</th><th>Bevestigd</th><th>Antwoord</th></tr></thead><tbody>${
    rows}</tbody></table></div>`;
}

/** The communication table: one row per event with follow-up (the rows go into its tbody). */
export function communicationList(dossier, today) {
  const events = communicationEvents(dossier);
  if (events.length === 0) return wholeList(COMMUNICATION_EMPTY);
  return cardList(events, {
    keyOf: (event) => event.id,
    markupOf: (event) => communicationRow(event, dossier, today),
    shell: communicationTable,
  });
}
