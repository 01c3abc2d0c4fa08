// Markup of the timeline, the communication overview and the filter options.
import { html, markupKeeper } from './html.js';
import { text, eventTags, byId } from '../domain/util.js';
import { openDays, isOverdue, showDate, belongsToContradiction } from '../domain/followup.js';
import { reminderThresholdOf } from '../domain/record.js';
import {
  signal, status, filteredEvents, sortTimeline, actorNames, eventFlags, hasFollowup,
} from '../domain/timeline.js';
import { dossierAnalysis } from '../domain/analysis.js';

/** Options of a select: the empty first choice, then value/label pairs. */
export function optionsMarkup(firstLabel, options) {
  return html`<option value="">${firstLabel}</option>${options.map(
    ({ value, label }) => html`<option value="${value}">${label}</option>`,
  )}`;
}

export function actorOptions(dossier) {
  return dossier.actors.map((actor) => ({ value: text(actor.id), label: text(actor.name) }));
}

/** Line breaks of a description as <br>, every line escaped. */
export function multiline(value) {
  const lines = text(value).split(/\r\n|\r|\n/);
  return lines.map((line, i) => (i === 0 ? html`${line}` : html`<br>${line}`));
}

const flagValue = (on) => (on ? '1' : '0');

/** Everything a render looks up per event, computed once over the whole dossier (from its analysis). */
export function timelineContext({ dossier, today, contradictionKeys }, { editing = '', choices = null } = {}) {
  return {
    dossier,
    today,
    keys: contradictionKeys,
    names: actorNames(dossier),
    items: byId(dossier.evidence),
    editing: text(editing),
    choices,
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

/**
 * Options of an edit form's select with the stored value chosen. A stored value that is none
 * of the options (an imported record) gets an option of its own, so saving an edit of another
 * field never changes it.
 */
export function choiceOptions(choices, stored, unknownLabel = stored) {
  const value = text(stored);
  const known = choices.some((choice) => choice.value === value);
  const extra = known ? [] : [{ value, label: unknownLabel }];
  return html`${[...extra, ...choices].map((choice) => html`<option value="${choice.value}"${
    choice.value === value ? html` selected` : ''}>${choice.label}</option>`)}`;
}

/** One labelled field of an edit form: its control's id is `${prefix}${name}`, its kept-value key names the record. */
function editField(form, name, label, control) {
  return html`<div class="field"><label for="${form.prefix}${name}">${label}</label>${control(`${form.prefix}${name}`, `${form.key}:${name}`)}</div>`;
}

const inputField = (form, name, label, value, { type = 'text', required = false, placeholder = '' } = {}) =>
  editField(form, name, label, (id, key) => html`<input id="${id}" name="${name}" type="${type}" value="${text(value)}"${
    required ? html` required` : ''}${placeholder ? html` placeholder="${placeholder}"` : ''} data-keep="${key}">`);

const selectField = (form, name, label, options) =>
  editField(form, name, label, (id, key) => html`<select id="${id}" name="${name}" data-keep="${key}">${options}</select>`);

/** Save and cancel of an edit form; `what` names the card for screen readers. */
export function editButtons(attribute, id, what) {
  return html`<div class="toolbar"><button type="submit" class="btn" aria-label="${what} opslaan">Opslaan</button>${
    ''}<button type="button" class="btn ghost" data-edit-cancel="${attribute}" aria-label="${what}: annuleren">Annuleren</button></div>`;
}

/** A timeline card turned into a form holding every field of the entry form, filled from the event. */
export function eventEditCard(event, ctx) {
  const flags = eventFlags(event, ctx.keys);
  const { choices } = ctx;
  const form = { prefix: 'editEvent-', key: `event:${text(event.id)}` };
  const tags = eventTags(event).map(text).join(', ');
  const actors = [{ value: '', label: 'Niet gekoppeld' }, ...actorOptions(ctx.dossier)];
  const items = [{ value: '', label: 'Geen document gekoppeld' },
    ...ctx.dossier.evidence.map((item) => ({ value: text(item.id), label: text(item.name) }))];
  return html`<article class="event editing" data-id="${event.id}" data-flag-missing="${flagValue(flags.missing)}" data-flag-question="${
    flagValue(flags.question)}" data-flag-call="${flagValue(flags.call)}" data-flag-contradiction="${flagValue(flags.contradiction)}">
<form class="edit-form" data-event-form="${event.id}" aria-label="Gebeurtenis ‘${event.title}’ bewerken">
<div class="row">${inputField(form, 'date', 'Datum', event.date, { type: 'date', required: true })}${
  selectField(form, 'type', 'Type', choiceOptions(choices.type, event.type))}</div>
${inputField(form, 'title', 'Korte titel', event.title, { required: true })}
${editField(form, 'desc', 'Wat gebeurde er?', (id, key) => html`<textarea id="${id}" name="desc" required data-keep="${key}">${text(event.desc)}</textarea>`)}
<div class="row">${selectField(form, 'actorId', 'Persoon / instantie', choiceOptions(actors, event.actorId, 'Onbekende persoon'))}${
  inputField(form, 'tags', 'Onderwerpen / tags', tags)}</div>
<div class="row">${selectField(form, 'evidenceId', 'Gekoppeld bewijs', choiceOptions(items, event.evidenceId, 'Onbekend document'))}${
  selectField(form, 'confidence', 'Bewijsstatus', choiceOptions(choices.confidence, event.confidence))}</div>
<div class="row">${selectField(form, 'followupSent', 'Schriftelijk bevestigd / opvolgmail gestuurd?', choiceOptions(choices.followupSent, event.followupSent))}${
  inputField(form, 'followupDate', 'Datum opvolging', event.followupDate, { type: 'date' })}</div>
<div class="row">${selectField(form, 'responseStatus', 'Antwoord ontvangen?', choiceOptions(choices.responseStatus, event.responseStatus))}${
  inputField(form, 'responseDate', 'Datum antwoord', event.responseDate, { type: 'date' })}</div>
${editButtons('event', event.id, 'Gebeurtenis')}
</form>
</article>`;
}

const keptCards = markupKeeper();
const keptRows = markupKeeper();

/** One timeline card. */
export function eventCard(event, ctx) {
  if (ctx.editing && ctx.editing === text(event.id)) return eventEditCard(event, ctx);
  // Besides the event, a card reads its person's name, its document's name, whether its title
  // is in a contradiction, and (for its follow-up) today and the reminder threshold.
  const item = ctx.items.get(text(event.evidenceId));
  const inputs = [ctx.names.get(text(event.actorId)), item ? [item.name] : 0, belongsToContradiction(event, ctx.keys),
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
  const item = ctx.items.get(text(event.evidenceId));
  const attachment = item ? html`<span class="tag good">📎 ${item.name}</span>` : '';
  return html`<article class="event" data-id="${event.id}" data-flag-missing="${flagValue(flags.missing)}" data-flag-question="${
    flagValue(flags.question)}" data-flag-call="${flagValue(flags.call)}" data-flag-contradiction="${flagValue(flags.contradiction)}">
<div class="event-top"><div><h3>${event.title}</h3><div class="date">${showDate(event.date)} · ${event.type}${actor}</div>${chips}</div>
<div class="card-actions"><button type="button" class="tinybtn no-print" data-edit-ev="${event.id}" aria-label="Gebeurtenis ‘${event.title}’ van ${showDate(event.date)} bewerken">Bewerken</button>${
  ''}<button type="button" class="iconbtn no-print" data-del-ev="${event.id}" title="Verwijderen" aria-label="Verwijder gebeurtenis ‘${event.title}’ van ${showDate(event.date)}">✕</button></div></div>
<div class="desc">${multiline(event.desc)}</div>
<div class="tags"><span class="tag ${st.c}">${st.t}</span>${attachment}</div>${followBlock(event, ctx)}
</article>`;
}

export const TIMELINE_EMPTY = html`<div class="empty">Geen gebeurtenissen voor deze selectie.</div>`;

/** The events the timeline shows, in date order, and the lookups their cards need; from the dossier's analysis. */
export function timelineView(analysis, filters, edit) {
  const ctx = timelineContext(analysis, edit);
  return { ctx, events: sortTimeline(filteredEvents(analysis.dossier, filters, ctx.keys, ctx.names)) };
}

/** The timeline as filtered by the filter record, in date order. */
export function timelineMarkup(dossier, filters, today) {
  const { ctx, events } = timelineView(dossierAnalysis(dossier, today), filters);
  if (events.length === 0) return TIMELINE_EMPTY;
  return html`<div class="timeline">${events.map((event) => eventCard(event, ctx))}</div>`;
}

function signalCell(value, date, extra = '') {
  const s = signal(value);
  const when = text(date) ? html`<div class="mini">${showDate(date)}</div>` : '';
  return html`<td><span class="signal ${s.c}"></span><b>${s.l}</b>${when}${extra}</td>`;
}

/** One row of the communication table. */
export function communicationRow(event, dossier, today) {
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

export const COMMUNICATION_EMPTY = html`<div class="empty">Nog geen opvolging geregistreerd.</div>`;

/** Every event with follow-up, whatever the filters, in timeline order. */
export function communicationEvents(dossier) {
  return sortTimeline(dossier.events.filter(hasFollowup));
}

/** The table around the rows (the rows go into its tbody). */
export function communicationTable(rows) {
  return html`<div class="table-wrap" role="region" aria-label="Communicatie-overzicht (tabel)" tabindex="0"><table><thead><tr><th>Datum</th><th>Gebeurtenis</th><th>Bevestigd</th><th>Antwoord</th></tr></thead><tbody>${
    rows}</tbody></table></div>`;
}

export function communicationMarkup(dossier, today) {
  const events = communicationEvents(dossier);
  if (events.length === 0) return COMMUNICATION_EMPTY;
  return communicationTable(events.map((event) => communicationRow(event, dossier, today)));
}
