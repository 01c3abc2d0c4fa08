// The entry forms' values, read and reset by their field lists; and form errors in words: a
// field the browser refuses is marked invalid and gets a Dutch text under it, tied to it for
// screen readers. The errors are wired once on the document, so forms drawn later (edit forms
// in cards) are served too. The browser's own bubble stays. A text area holding a long run
// without a space is marked so as it is typed (see render/html.js).
import { $ } from './dom.js';
import { startValue } from '../domain/fields.js';
import { holdsLongRun } from '../render/html.js';
import { resetPickGroup } from './picks.js';

/** The values of the boxes ticked inside `root` for a picks field, in the order they stand. */
export function pickedValues(root, field) {
  return Array.from(root.querySelectorAll('input[type="checkbox"]'))
    .filter((box) => box.name === field.name && box.checked).map((box) => box.value);
}

/** An entry form's values by field name, as its controls hold them. */
export function readEntryForm(form) {
  const values = {};
  for (const field of form.fields) values[field.name] = field.control === 'picks' ? pickedValues($(field.id), field) : $(field.id).value;
  return values;
}

/**
 * Empties an entry form for the next entry: each control back at its start value (the reset
 * leaves every box unticked, and a list of boxes starts again at its top).
 */
export function resetEntryForm(form, today) {
  $(form.entryForm).reset();
  for (const field of form.fields) {
    if (field.control === 'picks') resetPickGroup($(field.id));
    else $(field.id).value = startValue(field, today);
  }
}

function labelOf(field) {
  const label = field.id ? document.querySelector(`label[for="${CSS.escape(field.id)}"]`) : null;
  return (label ? label.textContent : field.getAttribute('aria-label') || 'Dit veld').trim();
}

function messageFor(field) {
  const label = labelOf(field);
  const { validity } = field;
  // A date typed in part is empty to the form as well: what is missing is the rest of it.
  if (validity.badInput && field.type === 'date') return `Vul de datum volledig in (dag, maand en jaar): ${label}`;
  if (validity.valueMissing) return `Vul dit veld in: ${label}`;
  if (validity.rangeUnderflow || validity.rangeOverflow) {
    return field.type === 'date' ? `Kies een datum tussen 1900 en 2100: ${label}` : `Deze waarde ligt buiten het toegelaten bereik: ${label}`;
  }
  return `Deze waarde klopt niet: ${label}`;
}

let errorCount = 0;

function errorElementOf(field) {
  const id = field.dataset.errorId;
  const existing = id ? document.getElementById(id) : null;
  if (existing) return existing;
  const element = document.createElement('p');
  errorCount += 1;
  element.id = `fieldError${errorCount}`;
  element.className = 'field-error';
  field.dataset.errorId = element.id;
  field.insertAdjacentElement('afterend', element);
  return element;
}

function describedBy(field, id, on) {
  const ids = (field.getAttribute('aria-describedby') || '').split(/\s+/).filter((x) => x && x !== id);
  if (on) ids.push(id);
  if (ids.length) field.setAttribute('aria-describedby', ids.join(' '));
  else field.removeAttribute('aria-describedby');
}

function markInvalid(field) {
  const error = errorElementOf(field);
  error.textContent = messageFor(field);
  error.hidden = false;
  field.setAttribute('aria-invalid', 'true');
  describedBy(field, error.id, true);
}

function clearError(field) {
  if (field.getAttribute('aria-invalid') !== 'true') return;
  field.removeAttribute('aria-invalid');
  const error = document.getElementById(field.dataset.errorId || '');
  if (!error) return;
  error.hidden = true;
  error.textContent = '';
  describedBy(field, error.id, false);
}

const isField = (target) => target instanceof HTMLInputElement || target instanceof HTMLSelectElement
  || target instanceof HTMLTextAreaElement;

/** A text area keeps its `long-runs` mark (see render/html.js) as its text is typed. */
function markLongRuns(event) {
  const field = event.target;
  if (field instanceof HTMLTextAreaElement) field.classList.toggle('long-runs', holdsLongRun(field.value));
}

export function wireFieldErrors(root = document) {
  root.addEventListener('input', markLongRuns, true);
  // `invalid` does not bubble: caught on the way down.
  root.addEventListener('invalid', (event) => {
    if (isField(event.target)) markInvalid(event.target);
  }, true);
  for (const type of ['input', 'change']) {
    root.addEventListener(type, (event) => {
      if (isField(event.target) && event.target.validity.valid) clearError(event.target);
    }, true);
  }
  // A form that was sent or emptied holds no refused field any more.
  for (const type of ['submit', 'reset']) {
    root.addEventListener(type, (event) => {
      for (const field of event.target.querySelectorAll('[aria-invalid="true"]')) clearError(field);
    }, true);
  }
}
