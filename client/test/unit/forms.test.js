// The field lists are the one place a form's fields are declared: a line added there must be
// one the forms can draw, and every form draws it as its kind of control.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ENTRY_FORMS, EVIDENCE_FIELDS, CLEANERS } from '../../src/domain/fields.js';
import { LINKED_CHOICES, evidenceFieldsMarkup } from '../../src/render/forms.js';

/** What is wrong with one field of a list, or null. */
function fieldProblem(field, { entry }) {
  if (entry && !field.id) return 'no control id';
  if (!field.label) return 'no label';
  if (field.clean !== undefined && !Object.hasOwn(CLEANERS, field.clean)) return `unknown clean ${field.clean}`;
  const controls = entry ? ['text', 'date', 'textarea', 'select', 'picks'] : ['text', 'date', 'textarea'];
  if (!controls.includes(field.control)) return `unknown control ${field.control}`;
  if (field.control === 'picks') {
    if (!Object.hasOwn(LINKED_CHOICES, field.linked)) return `unknown linked list ${field.linked}`;
    return field.none && field.unknown && field.clean === 'ids' && !field.options ? null : 'picks need a linked list, none, unknown and the ids clean';
  }
  if (field.control !== 'select') return field.options || field.linked ? 'options on a control without any' : null;
  if (field.linked) {
    if (!Object.hasOwn(LINKED_CHOICES, field.linked)) return `unknown linked list ${field.linked}`;
    return field.none && field.unknown && !field.options ? null : 'a linked select needs none and unknown, and no options';
  }
  if (!field.options || !field.options.length) return 'a select without options';
  const values = field.options.map((option) => option.value);
  if (new Set(values).size !== values.length) return 'an option value twice';
  if (field.start !== undefined && !values.includes(field.start)) return `start ${field.start} is none of the options`;
  return null;
}

test('every field of every list is one the forms can draw, each name and control id once', () => {
  const ids = [];
  for (const [fields, entry, what] of [...ENTRY_FORMS.map((form) => [form.fields, true, form.kind]), [EVIDENCE_FIELDS, false, 'evidence']]) {
    for (const field of fields) assert.equal(fieldProblem(field, { entry }), null, `${what}.${field.name}`);
    const names = fields.map((field) => field.name);
    assert.equal(new Set(names).size, names.length, `${what}: a name twice`);
    if (entry) ids.push(...fields.map((field) => field.id));
  }
  assert.equal(new Set(ids).size, ids.length, 'a control id twice in the page');
  for (const form of ENTRY_FORMS) assert.ok(form.fields.some((field) => field.name === form.titleField), form.kind);
});

test('a text, a date and a multi-line field on the evidence card are each drawn as their control', () => {
  const fields = [
    { name: 'code', member: 'zelvoCode', label: 'Code', control: 'text', placeholder: 'Code bv. JRB' },
    { name: 'date', member: 'zelvoDate', label: 'Datum', control: 'date' },
    { name: 'note', member: 'note', label: 'Beschrijving', control: 'textarea', placeholder: 'Kort' },
  ];
  const markup = evidenceFieldsMarkup({ id: 'doc_1', zelvoCode: 'JRB', note: 'a <b>\nc' }, 'brief.pdf', fields).source;
  assert.equal(markup, [
    '',
    '<input type="text" data-code="doc_1" placeholder="Code bv. JRB" value="JRB" aria-label="Code van brief.pdf" data-keep="doc:doc_1:code">',
    '<input type="date" min="1900-01-01" max="2100-12-31" data-date="doc_1" value="" aria-label="Datum van brief.pdf" data-keep="doc:doc_1:date">',
    '<textarea data-note="doc_1" placeholder="Kort" aria-label="Beschrijving van brief.pdf" data-keep="doc:doc_1:note">a &lt;b&gt;\nc</textarea>',
  ].join('\n      '));
});
