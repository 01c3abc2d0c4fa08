// The fields of each kind of record the user fills in, declared once. The entry forms (built
// into the page), the edit-in-place forms of the cards, the fields on an evidence card, the
// record made from a form's values and the browser's validation of a form (`required`, the
// kind of control) all read these lists. A new field is one line in its kind's list, a new
// option one line in its options; the field's name is the record member it fills, which
// records stored before it simply lack.
//
// A field: `name` (the record member and the edit form's field name), `id` (the entry form's
// control), `label`, `control` ('text', 'date', 'textarea', 'select', or 'picks': a box for
// each record of a `linked` list, any number ticked, stored as the list of their ids; a date
// control takes only the dates from FIRST_DATE to LAST_DATE), `required`,
// `placeholder` (entry form only), `maxLength` (the most characters the control takes, and the
// most an import may hold in the member), `clean` (how the value is stored: 'trim', 'tags',
// 'code'; else as it stands), `beside` (shares a row with the field before it), `section` (a heading
// and note the entry form puts above the field), `start` (what the entry form holds for a new
// entry; 'today' for a date, else the empty text). A select has either `options` and `start`
// (the choice a new entry starts at; the first option when none is named) or `linked` (its options are the records of that list:
// 'actors', 'evidence', 'events'), `none` (the label of its empty first choice) and `unknown`
// (what an edit form calls a stored link that names no record). A field may also fill
// `firstAs`, the member that keeps the first of its list for files read by older versions, and
// `read(record)`, how its stored value is read where that is not the member alone.
import { text, splitTags } from './util.js';
import { linkedEvidenceIds } from './links.js';

/** Options stored as their own text (event and task types). */
const named = (...labels) => Object.freeze(labels.map((label) => Object.freeze({ value: label, label })));

/** Options stored as a code: [value, label] pairs. */
const coded = (...pairs) => Object.freeze(pairs.map(([value, label]) => Object.freeze({ value, label })));

export const EVENT_TYPES = named(
  'Gesprek / telefoon',
  'E-mail',
  'Brief',
  'Verslag',
  'Beslissing',
  'Medisch',
  'Politie / parket',
  'School / hulpverlening',
  'Bericht (sms, WhatsApp, chat)',
  'Omgang / overdracht',
  'Andere',
);

export const CONFIDENCES = coded(
  ['vaststaand', 'Vaststaand / rechtstreeks gedocumenteerd'],
  ['aanwijzing', 'Sterke aanwijzing'],
  ['onbevestigd', 'Onbevestigd / eigen herinnering'],
);

export const FOLLOWUP_SENT = coded(
  ['nvt', 'Niet van toepassing'],
  ['yes', 'Ja'],
  ['no', 'Nee'],
);

export const RESPONSE_STATUSES = coded(
  ['nvt', 'Niet van toepassing'],
  ['yes', 'Ja'],
  ['pending', 'Nog in afwachting'],
  ['no', 'Nee'],
);

export const TASK_TYPES = named(
  'Document opvragen',
  'Herinnering sturen',
  'Bewijs zoeken',
  'Datum controleren',
  'Bespreken met advocaat/hulpverlener',
  'Andere',
);

export const TASK_PRIORITIES = coded(
  ['high', 'Hoog'],
  ['normal', 'Normaal'],
  ['low', 'Laag'],
);

// An event's tags, as the field shows them (joined by ", "): a few words each. A tag is drawn as a
// chip on the card and as an option of the timeline's filter, so one of a megabyte costs every
// start dearly; a few hundred characters leave room for many tags.
export const TAGS_MAX_LENGTH = 500;

const FOLLOWUP_SECTION = { heading: 'Opvolging', note: 'Vooral nuttig na telefoongesprekken, vragen en belangrijke mails.' };

/**
 * A record kind's form: `kind` (the key of `app.editing`, of kept values and of the cancel
 * button), `entryForm` (the id of its entry form in the page), `label` (the record's name in the edit form and the undo bar), `titleField` (the
 * field naming the record to the user), `editPrefix` (of the edit form's control ids),
 * `formAttribute` (the edit form's, carrying the record's id) and its fields in record order.
 */
const recordForm = (form) => Object.freeze({ ...form, fields: Object.freeze(form.fields.map(Object.freeze)) });

export const EVENT_FORM = recordForm({
  kind: 'event',
  entryForm: 'eventForm',
  label: 'Gebeurtenis',
  titleField: 'title',
  editPrefix: 'editEvent-',
  formAttribute: 'data-event-form',
  fields: [
    { name: 'date', id: 'eventDate', label: 'Datum', control: 'date', required: true, start: 'today' },
    { name: 'type', id: 'eventType', label: 'Type', control: 'select', options: EVENT_TYPES, start: 'Gesprek / telefoon', beside: true },
    { name: 'title', id: 'eventTitle', label: 'Korte titel', control: 'text', required: true, placeholder: 'Bijv. telefoongesprek met hulpverlener X', clean: 'trim' },
    { name: 'desc', id: 'eventDesc', label: 'Wat gebeurde er?', control: 'textarea', required: true, placeholder: 'Kort en feitelijk. Wat werd gezegd, gevraagd of beslist?', clean: 'trim' },
    { name: 'actorId', id: 'eventActor', label: 'Persoon / instantie', control: 'select', linked: 'actors', none: 'Niet gekoppeld', unknown: 'Onbekende persoon' },
    { name: 'tags', id: 'eventTags', label: 'Onderwerpen / tags', control: 'text', placeholder: 'Bijv. school, medische zorg, parket', clean: 'tags', maxLength: TAGS_MAX_LENGTH, beside: true },
    { name: 'evidenceIds', id: 'eventEvidence', label: 'Gekoppeld bewijs', control: 'picks', linked: 'evidence', none: 'Nog geen bewijsstukken geregistreerd.', unknown: 'Onbekend document', clean: 'ids', firstAs: 'evidenceId', read: linkedEvidenceIds },
    { name: 'confidence', id: 'eventConfidence', label: 'Bewijsstatus', control: 'select', options: CONFIDENCES, start: 'onbevestigd', beside: true },
    { name: 'followupSent', id: 'followupSent', label: 'Schriftelijk bevestigd / opvolgmail gestuurd?', control: 'select', options: FOLLOWUP_SENT, start: 'nvt', section: FOLLOWUP_SECTION },
    { name: 'followupDate', id: 'followupDate', label: 'Datum opvolging', control: 'date', beside: true },
    { name: 'responseStatus', id: 'responseStatus', label: 'Antwoord ontvangen?', control: 'select', options: RESPONSE_STATUSES, start: 'nvt' },
    { name: 'responseDate', id: 'responseDate', label: 'Datum antwoord', control: 'date', beside: true },
  ],
});

export const TASK_FORM = recordForm({
  kind: 'task',
  entryForm: 'taskForm',
  label: 'Actie',
  titleField: 'title',
  editPrefix: 'editTask-',
  formAttribute: 'data-task-form',
  fields: [
    { name: 'title', id: 'taskTitle', label: 'Actie', control: 'text', required: true, placeholder: 'Bijv. ontbrekend verslag opvragen', clean: 'trim' },
    { name: 'type', id: 'taskType', label: 'Type', control: 'select', options: TASK_TYPES, start: 'Document opvragen', beside: true },
    { name: 'deadline', id: 'taskDeadline', label: 'Deadline', control: 'date' },
    { name: 'eventId', id: 'taskEvent', label: 'Koppel aan gebeurtenis', control: 'select', linked: 'events', none: 'Niet gekoppeld', unknown: 'Onbekende gebeurtenis', beside: true },
    { name: 'priority', id: 'taskPriority', label: 'Prioriteit', control: 'select', options: TASK_PRIORITIES, start: 'normal' },
    { name: 'note', id: 'taskNote', label: 'Notitie', control: 'text', placeholder: 'Kort wat nog nodig is', clean: 'trim', beside: true },
  ],
});

export const ACTOR_FORM = recordForm({
  kind: 'actor',
  entryForm: 'actorForm',
  label: 'Persoon',
  titleField: 'name',
  editPrefix: 'editActor-',
  formAttribute: 'data-actor-form',
  fields: [
    { name: 'name', id: 'actorName', label: 'Naam', control: 'text', required: true, placeholder: 'Bijv. OCJ / contactpersoon X', clean: 'trim' },
    { name: 'role', id: 'actorRole', label: 'Rol / instantie', control: 'text', placeholder: 'Bijv. consulent, advocaat, parket', clean: 'trim' },
    { name: 'ref', id: 'actorRef', label: 'Referentie / dossiernummer', control: 'text', placeholder: 'Optioneel', clean: 'trim' },
  ],
});

/**
 * The fields on every evidence card, always editable: each is a control carrying
 * `data-<name>` with the item's id, named "<label> van <the item's name>" for screen readers,
 * and fills the item's `member`. A change of one that `renumbers` gives the item the next
 * free number of its code.
 */
export const EVIDENCE_FIELDS = Object.freeze([
  { name: 'code', member: 'zelvoCode', label: 'Code', control: 'text', placeholder: 'Code bv. JRB', clean: 'code', renumbers: true },
  { name: 'content', member: 'zelvoContent', label: 'Inhoud', control: 'text', placeholder: 'Inhoud bv. verhoor Wendo', clean: 'trim' },
  { name: 'date', member: 'zelvoDate', label: 'Datum', control: 'date' },
  { name: 'description', member: 'description', label: 'Omschrijving', control: 'text', placeholder: 'Omschrijving voor de stukkenlijst (optioneel)', clean: 'trim' },
].map(Object.freeze));

/**
 * A stored code in the words the page shows for it ("pending" → "Nog in afwachting"); a value
 * that is none of the options (an imported file's own) as it stands.
 */
export function labelOf(options, code) {
  const value = text(code);
  const option = options.find((o) => o.value === value);
  return option ? option.label : value;
}

/** The record kinds whose entry form the page's template holds. */
export const ENTRY_FORMS = Object.freeze([EVENT_FORM, TASK_FORM, ACTOR_FORM]);

/** Ids as text, each once, in the order given; one id alone counts as a list of one. */
function idList(value) {
  const ids = Array.isArray(value) ? value : [value];
  return [...new Set(ids.map(text).filter(Boolean))];
}

export const CLEANERS = {
  trim: (value) => text(value).trim(),
  tags: splitTags,
  code: (value) => text(value).trim().toUpperCase(),
  ids: idList,
};

/** A field's value as the record stores it. */
export function cleanValue(field, value) {
  const clean = CLEANERS[field.clean];
  return clean ? clean(value) : text(value);
}

/** A field's value as stored in the record (a picks field's through its own read). */
export function storedValue(field, record) {
  return field.read ? field.read(record) : record[field.name];
}

/** What an entry form's control holds for a new entry. */
export function startValue(field, today) {
  if (field.control === 'picks') return [];
  if (field.control === 'select') return field.linked ? '' : field.start ?? field.options[0].value;
  return field.start === 'today' ? today : '';
}

export const fieldNames = (form) => form.fields.map((field) => field.name);

/** The field of a form by its name. */
export function fieldOf(form, name) {
  const field = form.fields.find((f) => f.name === name);
  if (!field) throw new Error(`${form.kind} has no field ${name}`);
  return field;
}

/** The members a form's values give a record, in the fields' order. */
export function recordValues(form, values) {
  const record = {};
  for (const field of form.fields) {
    const value = cleanValue(field, values[field.name]);
    if (field.firstAs) record[field.firstAs] = value[0] || '';
    record[field.name] = value;
  }
  return record;
}
