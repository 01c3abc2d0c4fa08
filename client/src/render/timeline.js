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

// A card is a few elements more than its text: the follow-up block is one grid whose rows are
// a label and its value, the signal's dot drawn before the value (styles.css), and a
// description keeps its line breaks by its white space, not by <br>.
function followRow(label, value, date) {
  const s = signal(value);
  const when = text(date) ? html` · ${showDate(date)}` : '';
  return html`${label} <b class="${s.c}">${s.l}${when}</b>
`;
}

function followBlock(event, ctx) {
  if (!hasFollowup(event)) return '';
  const days = openDays(event, ctx.today);
  const pending = text(event.responseStatus) === 'pending'
    ? html`<div class="muted">${days} dagen open</div>` : '';
  const overdue = isOverdue(event, ctx.dossier, ctx.today)
    ? html`<div class="overdue">🔴 ${days} dagen open — herinnering nodig</div>` : '';
  return html`<div class="follow">
${followRow('Schriftelijk bevestigd', event.followupSent, event.followupDate)}${
    followRow('Antwoord ontvangen', event.responseStatus, event.responseDate)}${pending}${overdue}</div>`;
}

/** What names an event to the user in its card's controls: "‘Zitting’ van 05/01/2026". */
const eventName = (event) => html`‘${event.title}’ van ${showDate(event.date)}`;

/**
 * A timeline card turned into a form holding every field of the entry form, filled from the
 * event; its delete button is made here, with the form, not on every card.
 */
function eventEditCard(event, ctx) {
  const flags = eventFlags(event, ctx.keys);
  const remove = html`<button type="button" class="btn danger" data-del-ev="${event.id}" aria-label="Verwijder gebeurtenis ${eventName(event)}">Verwijder</button>`;
  return html`<article class="event editing" data-id="${event.id}" data-flag-missing="${flagValue(flags.missing)}" data-flag-question="${
    flagValue(flags.question)}" data-flag-call="${flagValue(flags.call)}" data-flag-contradiction="${flagValue(flags.contradiction)}">
${editFormMarkup(EVENT_FORM, event, ctx.dossier, remove)}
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
  // The head (title, its button, date line, topics) is laid out on every card; the body only
  // once it comes near the window (styles.css), so a long list costs little more than its heads.
  return html`<article class="event" data-id="${event.id}" data-flag-missing="${flagValue(flags.missing)}" data-flag-question="${
    flagValue(flags.question)}" data-flag-call="${flagValue(flags.call)}" data-flag-contradiction="${flagValue(flags.contradiction)}">
<h3>${event.title}</h3><button type="button" class="tinybtn no-print" data-edit-ev="${event.id}" aria-label="Gebeurtenis ${eventName(event)} bewerken">Bewerken</button>
<div class="date">${showDate(event.date)} · ${event.type}${actor}</div>${chips}
<div class="event-body${hasFollowup(event) ? ' with-follow' : ''}"><div class="desc">${text(event.desc)}</div>
<div class="tags"><span class="tag ${st.c}">${st.t}</span>${attachments}</div>${followBlock(event, ctx)}</div>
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
  return html`<td><b class="${s.c}">${s.l}</b>${when}${extra}</td>`;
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

// A table's rows cannot be laid out on their own: every row added lays the whole table out
// again. It shows its most recent rows until the user asks for all of them (or prints).
export const RECENT_ROWS = 300;

/** The note above a table that shows only its most recent rows, with the button that shows them all; empty otherwise. */
function rowsNote(shown, total) {
  if (shown === total) return html``;
  return html`De ${shown} meest recente van ${total} rijen. <button type="button" class="linkbtn" data-show-all-rows>Toon alle ${total} rijen</button>`;
}

/**
 * The communication table: one row per event with follow-up (the rows go into its tbody), the
 * most recent RECENT_ROWS of them unless `all`; `note` says how many it shows.
 */
export function communicationList(dossier, today, { all = false } = {}) {
  const events = communicationEvents(dossier);
  if (events.length === 0) return { ...wholeList(COMMUNICATION_EMPTY), note: html`` };
  const shown = all ? events : events.slice(-RECENT_ROWS);
  return {
    ...cardList(shown, {
      keyOf: (event) => event.id,
      markupOf: (event) => communicationRow(event, dossier, today),
      shell: communicationTable,
    }),
    note: rowsNote(shown.length, events.length),
  };
}
