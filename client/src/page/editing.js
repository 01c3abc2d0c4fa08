// Edit in place: a card's "Bewerken" turns it into a form (drawn by the list's renderer while
// `app.editing[kind]` holds its id); "Opslaan" or Enter in a one-line field saves through the
// form's own validation, and the saved edit can be undone like a delete; "Annuleren" or Escape
// puts the card back unchanged. The focus follows.
import { app, commit } from './app.js';
import { delegate } from './dom.js';
import { announce } from './tell.js';
import { elementWith } from './feedback.js';
import { focusInView } from './focus.js';
import { text } from '../domain/util.js';
import { pickedValues } from './forms.js';

/** What the undo bar says after an edit: "Gebeurtenis ‘Zitting’ gewijzigd". */
export function changedMessage(label, title) {
  const name = text(title).trim();
  return name ? `${label} ‘${name}’ gewijzigd` : `${label} gewijzigd`;
}

/**
 * Wires the edits of one list. `record`: the kind's form (domain/fields.js), which names the
 * edit forms' attribute, their fields and the field naming the record to the user; `open`:
 * attribute of the "Bewerken" buttons; `apply(id, values)` changes the record and gives
 * whether the id still named one; `offerAfter(id)`, optional: a next step the undo bar offers
 * after the saved edit (see showOffer in tell.js), or null; `panel`: what to redraw when
 * nothing is saved.
 */
export function wireEdits(container, { record, open, apply, offerAfter = () => null, panel }) {
  const { kind, formAttribute: form, titleField, label } = record;
  const openButton = (id) => elementWith(container, `[${open}]`, open, id);
  const formOf = (id) => elementWith(container, `[${form}]`, form, id);
  const focus = (element) => {
    if (element) focusInView(element);
  };

  const close = (id) => {
    app.editing[kind] = '';
    app.render(panel);
    focus(openButton(id));
  };

  delegate(container, `[${open}]`, 'click', (button) => {
    const id = button.getAttribute(open);
    app.editing[kind] = id;
    app.render(panel);
    const opened = formOf(id);
    focus(opened && opened.querySelector('input, select, textarea'));
  });
  delegate(container, `form[${form}]`, 'submit', (element, submit) => {
    submit.preventDefault();
    const id = element.getAttribute(form);
    const values = {};
    for (const field of record.fields) {
      values[field.name] = field.control === 'picks' ? pickedValues(element, field) : element.elements[field.name].value;
    }
    app.editing[kind] = '';
    if (apply(id, values)) {
      // The undo bar says what changed and reads it out.
      commit({ undo: changedMessage(label, values[titleField]), offer: offerAfter(id) });
    } else {
      app.render(panel);
      announce('Dit item bestaat niet meer (verwijderd in een ander venster); er is niets opgeslagen.');
    }
    focus(openButton(id));
  });
  delegate(container, `form[${form}] [data-edit-cancel]`, 'click', (button) => close(button.form.getAttribute(form)));
  delegate(container, `form[${form}]`, 'keydown', (element, key) => {
    if (key.key !== 'Escape') return;
    key.preventDefault();
    close(element.getAttribute(form));
  });
}
