// The forms of the record kinds, drawn from their field lists (domain/fields.js): the fields
// of an entry form (put into the page's template when it is built), a card's edit-in-place
// form, and the fields on an evidence card.
import { html, join, holdsLongRun } from './html.js';
import { text, eventTags, FIRST_DATE, LAST_DATE } from '../domain/util.js';
import { EVIDENCE_FIELDS, CLEANERS, storedValue } from '../domain/fields.js';
import { taskEventOptions } from '../domain/worklists.js';
import { piecesInOrder, pieceNumberOf, pieceLabel } from '../domain/pieces.js';
import { showDate } from '../domain/followup.js';

/** Options of a select: the empty first choice, then value/label pairs. */
export function optionsMarkup(firstLabel, options) {
  return html`<option value="">${firstLabel}</option>${options.map(
    ({ value, label }) => html`<option value="${value}">${label}</option>`,
  )}`;
}

export function actorOptions(dossier) {
  return dossier.actors.map((actor) => ({ value: text(actor.id), label: text(actor.name) }));
}

/** A document as a form offers it: its piece number and the file name it was registered under; its date beside. */
function evidenceChoice(item) {
  const n = pieceNumberOf(item);
  return { value: text(item.id), label: n ? `${pieceLabel(n)} · ${text(item.name)}` : text(item.name), date: showDate(item.zelvoDate) };
}

/** The choices of a select whose options are records, by the field's `linked`; documents in piece order. */
export const LINKED_CHOICES = {
  actors: actorOptions,
  evidence: (dossier) => piecesInOrder(dossier).map(evidenceChoice),
  events: taskEventOptions,
};

/**
 * One box of a picks field: a checkbox named after the field, its label the choice's, ticked
 * when `checked`; `key` keeps what the user ticked across a redraw. The group is one Tab stop
 * (page/picks.js moves among the boxes by the arrow keys): only the `first` box is in the Tab
 * order. A date stands beside the label, so the box's name stays the label; the box is
 * described by it (`groupId` makes its id unique on the page).
 */
function pickMarkup(field, choice, { key, groupId, checked = false, first = false }) {
  const dateId = `${groupId}-date-${choice.value}`;
  const described = choice.date ? html` aria-describedby="${dateId}"` : '';
  const date = choice.date ? html`<span class="pick-date" id="${dateId}" aria-hidden="true">${choice.date}</span>` : '';
  return html`<div class="doc-pick-row"><label class="doc-pick"><input type="checkbox" name="${field.name}" value="${choice.value}"${
    checked ? html` checked` : ''} tabindex="${first ? '0' : '-1'}"${described} data-keep="${key}"> ${choice.label}</label>${date}</div>`;
}

/** The boxes of a picks field in an entry form (filled by the page): one per record, or the note that there are none. */
export function entryPicksMarkup(field, dossier) {
  const choices = LINKED_CHOICES[field.linked](dossier);
  if (!choices.length) return [html`<p class="mini">${field.none}</p>`];
  return choices.map((choice, i) => pickMarkup(field, choice, { key: `entry:${field.name}:${choice.value}`, groupId: field.id, first: i === 0 }));
}

const PICKS_HINT = 'Met de pijltjestoetsen ga je naar een ander stuk, met de spatiebalk vink je het aan of af.';

/**
 * A picks field: its label as the legend of its group of boxes, the boxes in a box of their own,
 * and how the keyboard goes through them.
 */
const pickedGroup = (id, label, boxes) => html`<fieldset class="field doc-field" aria-describedby="${id}-hint"><legend>${label}</legend>${
  ''}<p id="${id}-hint" class="mini pick-hint">${PICKS_HINT}</p><div id="${id}" class="doc-picks">${boxes}</div></fieldset>`;

/**
 * Options of an edit form's select with the stored value chosen. A stored value that is none
 * of the options (an imported record) gets an option of its own, so saving an edit of another
 * field never changes it.
 */
function choiceOptions(choices, stored, unknownLabel = stored) {
  const value = text(stored);
  const known = choices.some((choice) => choice.value === value);
  const extra = known ? [] : [{ value, label: unknownLabel }];
  return html`${[...extra, ...choices].map((choice) => html`<option value="${choice.value}"${
    choice.value === value ? html` selected` : ''}>${choice.label}</option>`)}`;
}

/** Save and cancel of an edit form, then `more` (the card's other actions); `what` names the card for screen readers. */
function editButtons(attribute, id, what, more) {
  return html`<div class="toolbar"><button type="submit" class="btn" aria-label="${what} opslaan">Opslaan</button>${
    ''}<button type="button" class="btn ghost" data-edit-cancel="${attribute}" aria-label="${what}: annuleren">Annuleren</button>${more}</div>`;
}

/** The fields in rows: a field and those `beside` it share a row; a field without one stands alone. */
function rowsOf(fields) {
  const rows = [];
  for (const field of fields) {
    if (field.beside && rows.length) rows[rows.length - 1].push(field);
    else rows.push([field]);
  }
  return rows;
}

const rowMarkup = (cells) => (cells.length === 1 ? cells[0] : html`<div class="row">${cells}</div>`);

const labelled = (id, label, control) => html`<div class="field"><label for="${id}">${label}</label>${control}</div>`;

const requiredAttribute = (field) => (field.required ? html` required` : '');
const longRuns = (value) => (holdsLongRun(value) ? html` class="long-runs"` : '');
const maxLengthAttribute = (field) => (field.maxLength ? html` maxlength="${field.maxLength}"` : '');

/** A date control refuses, through the browser's validation, a year outside the record's range. */
const DATE_RANGE = html` min="${FIRST_DATE}" max="${LAST_DATE}"`;
const rangeAttributes = (field) => (field.control === 'date' ? DATE_RANGE : '');

// --- entry forms -------------------------------------------------------------------

function entryOptions(field) {
  if (field.linked) return html`<option value="">${field.none}</option>`;
  return field.options.map((option) => html`<option value="${option.value}"${
    option.value === field.start ? html` selected` : ''}>${option.label}</option>`);
}

function entryControl(field) {
  const placeholder = field.placeholder ? html` placeholder="${field.placeholder}"` : '';
  if (field.control === 'select') return html`<select id="${field.id}">${entryOptions(field)}</select>`;
  const limits = html`${requiredAttribute(field)}${maxLengthAttribute(field)}`;
  if (field.control === 'textarea') return html`<textarea id="${field.id}"${limits}${placeholder}></textarea>`;
  return html`<input id="${field.id}" type="${field.control}"${rangeAttributes(field)}${limits}${placeholder}>`;
}

function sectionMarkup(section) {
  return section ? html`<div class="hr"></div>\n<h3>${section.heading}</h3>\n<p class="sub">${section.note}</p>\n` : '';
}

/**
 * The fields of an entry form, row after row, as the page's template holds them: controls
 * by their `id`, selects at their `start`, record choices with only their empty one (the
 * page fills the rest).
 */
export function entryFieldsMarkup(form) {
  return join(rowsOf(form.fields).map((row) => html`${sectionMarkup(row[0].section)}${
    rowMarkup(row.map((field) => (field.control === 'picks'
    ? pickedGroup(field.id, field.label, html`<p class="mini">${field.none}</p>`)
    : labelled(field.id, field.label, entryControl(field)))))}\n`));
}

// --- edit-in-place forms -----------------------------------------------------------

/** The text an edit form shows for the stored value: tags as the entry form takes them. */
function shownValue(field, record) {
  const value = record[field.name];
  return field.clean === 'tags' ? eventTags(record).map(text).join(', ') : text(value);
}

function editOptions(field, record, dossier) {
  if (!field.linked) return choiceOptions(field.options, record[field.name]);
  const choices = [{ value: '', label: field.none }, ...LINKED_CHOICES[field.linked](dossier)];
  return choiceOptions(choices, record[field.name], field.unknown);
}

/**
 * The boxes of a picks field in an edit form: the records linked first, in the order linked
 * (one that is gone under the field's `unknown`, so that saving keeps it), then the others.
 */
function editPicks(field, record, dossier, key, id) {
  const linked = CLEANERS.ids(storedValue(field, record));
  const choices = LINKED_CHOICES[field.linked](dossier);
  const byValue = new Map(choices.map((choice) => [choice.value, choice]));
  const chosen = linked.map((value) => byValue.get(value) || { value, label: field.unknown });
  const others = choices.filter((choice) => !linked.includes(choice.value));
  const boxes = [...chosen.map((choice) => ({ choice, checked: true })), ...others.map((choice) => ({ choice }))]
    .map(({ choice, checked }, i) => pickMarkup(field, choice, { key: `${key}:${choice.value}`, groupId: id, checked, first: i === 0 }));
  return boxes.length ? boxes : html`<p class="mini">${field.none}</p>`;
}

function editControl(field, record, dossier, id, key) {
  const name = field.name;
  if (field.control === 'picks') return editPicks(field, record, dossier, key, id);
  if (field.control === 'select') return html`<select id="${id}" name="${name}" data-keep="${key}">${editOptions(field, record, dossier)}</select>`;
  const required = html`${requiredAttribute(field)}${maxLengthAttribute(field)}`;
  if (field.control === 'textarea') {
    const value = shownValue(field, record);
    return html`<textarea id="${id}" name="${name}"${required}${longRuns(value)} data-keep="${key}">${value}</textarea>`;
  }
  return html`<input id="${id}" name="${name}" type="${field.control}"${rangeAttributes(field)} value="${shownValue(field, record)}"${required} data-keep="${key}">`;
}

/**
 * A card's record as a form holding every field of its entry form, filled from the record:
 * each control's id is the form's `editPrefix` and the field's name, its kept value's key
 * names the record (`event:<id>:title`). `more`: the card's other actions, after save and
 * cancel (the card makes them only while it is open).
 */
export function editFormMarkup(form, record, dossier, more = '') {
  const key = `${form.kind}:${text(record.id)}`;
  const field = (f) => {
    const id = `${form.editPrefix}${f.name}`;
    const control = editControl(f, record, dossier, id, `${key}:${f.name}`);
    return f.control === 'picks' ? pickedGroup(id, f.label, control) : labelled(id, f.label, control);
  };
  const rows = rowsOf(form.fields).map((row) => html`${rowMarkup(row.map(field))}\n`);
  return html`<form class="edit-form" ${form.formAttribute}="${record.id}" aria-label="${form.label} ‘${record[form.titleField]}’ bewerken">
${rows}${editButtons(form.kind, record.id, form.label, more)}
</form>`;
}

// --- the fields on an evidence card ------------------------------------------------

const ID = (item, id) => id;
const WHOSE = (item, id, whose) => whose;

/**
 * The fields of an evidence card as one template, made once per list: the fixed text, escaped
 * here once, between slots for the item's id, a field's value and the item's name. A card then
 * fills it in one pass, as a template literal would (a list draws hundreds of cards at once).
 */
function evidenceTemplate(fields) {
  const strings = [''];
  const slots = [];
  const put = (markup, slot) => {
    strings[strings.length - 1] += markup.source;
    if (!slot) return;
    slots.push(slot);
    strings.push('');
  };
  for (const field of fields) {
    const placeholder = field.placeholder ? html` placeholder="${field.placeholder}"` : '';
    const value = (item) => text(item[field.member]);
    const named = html` aria-label="${field.label} van `;
    if (field.control === 'textarea') {
      put(html`\n      <textarea`, (item) => longRuns(value(item)));
      put(html` data-${field.name}="`, ID);
      put(html`"${placeholder}${named}`, WHOSE);
      put(html`" data-keep="doc:`, ID);
      put(html`:${field.name}">`, value);
      put(html`</textarea>`);
    } else {
      put(html`\n      <input type="${field.control}"${rangeAttributes(field)} data-${field.name}="`, ID);
      put(html`"${placeholder} value="`, value);
      put(html`"${named}`, WHOSE);
      put(html`" data-keep="doc:`, ID);
      put(html`:${field.name}">`);
    }
  }
  return { strings: Object.freeze(strings), slots };
}

const EVIDENCE_TEMPLATE = evidenceTemplate(EVIDENCE_FIELDS);

/** The evidence card's fields; `whose` names the item in each field's accessible name. */
export function evidenceFieldsMarkup(item, whose, fields = EVIDENCE_FIELDS) {
  const { strings, slots } = fields === EVIDENCE_FIELDS ? EVIDENCE_TEMPLATE : evidenceTemplate(fields);
  const id = text(item.id);
  return html(strings, ...slots.map((slot) => slot(item, id, whose)));
}
