// What the user has typed but not committed yet survives a rebuild of the markup around it.
// A control marked `data-keep="<key>"` keeps its value (and the focus) when a container is
// rebuilt, as long as the new markup has a control with the same key; the focused field of a
// list is carried over the rebuild itself.

// Controls with `data-keep` that the user has typed in or changed, by key. Only these are
// looked at when a container is rebuilt, so a list of thousands of cards costs nothing extra.
const touchedFields = new Map();
let watching = false;

/**
 * Starts following what the user types into `data-keep` controls; the page calls it once as
 * it starts. A field outside a form is committed by its change (the record then holds its
 * value), unless the browser refuses the value (a date outside its range: the record does not
 * take it, and it stays to be corrected); a field of a form only by the form's submit, so there
 * a change keeps it uncommitted.
 */
export function watchTypedValues(doc = document) {
  if (watching) return;
  watching = true;
  for (const type of ['input', 'change']) {
    doc.addEventListener(type, ({ target }) => {
      const key = target && target.dataset ? target.dataset.keep : undefined;
      if (!key) return;
      if (type === 'change' && !target.form && !(target.validity && !target.validity.valid)) touchedFields.delete(key);
      else touchedFields.set(key, target);
    }, true);
  }
}

const isCheckbox = (control) => control.tagName === 'INPUT' && control.type === 'checkbox';

function isUncommitted(control) {
  if (isCheckbox(control)) return control.checked !== control.defaultChecked;
  if (control.tagName === 'SELECT') {
    const preset = Array.prototype.findIndex.call(control.options, (option) => option.defaultSelected);
    return control.selectedIndex !== (preset < 0 ? 0 : preset);
  }
  return control.value !== control.defaultValue;
}

/** The uncommitted values inside the container, before it is rebuilt. */
function takeKept(container) {
  const kept = [];
  for (const [key, control] of touchedFields) {
    if (!control.isConnected) {
      touchedFields.delete(key);
    } else if (container.contains(control) && isUncommitted(control)) {
      const focused = document.activeElement === control;
      let selection = null;
      try {
        selection = focused && control.selectionStart !== null ? [control.selectionStart, control.selectionEnd] : null;
      } catch {
        // date and select controls have no text selection
      }
      // A field marked as refused (forms.js) is marked again once its value is back.
      kept.push({
        key, value: isCheckbox(control) ? control.checked : control.value, focused, selection,
        marked: control.getAttribute('aria-invalid') === 'true',
      });
    }
  }
  return kept;
}

const keptControl = (container, key) =>
  Array.prototype.find.call(container.querySelectorAll('[data-keep]'), (el) => el.dataset.keep === key);

/**
 * The control with this key in the rebuilt container. `completeList()` puts in the cards a
 * list still has to come, and says whether there were any: a field being typed in cannot
 * wait for a later batch.
 */
function controlAfterRebuild(container, key, completeList) {
  const control = keptControl(container, key);
  if (control || !completeList()) return control;
  return keptControl(container, key);
}

/** Gives the control the focus it had, with its text selection. */
function refocus(control, selection) {
  if (document.activeElement === control) return;
  control.focus({ preventScroll: true });
  try {
    if (selection) control.setSelectionRange(...selection);
  } catch {
    // not a text control
  }
}

/** Puts the values takeKept took back into the rebuilt container's controls of the same keys. */
function putKept(container, kept, completeList = () => false) {
  for (const { key, value, focused, selection, marked } of kept) {
    const control = controlAfterRebuild(container, key, completeList);
    if (!control) continue;
    if (isCheckbox(control)) {
      control.checked = value === true;
    } else {
      const fits = control.tagName !== 'SELECT' || Array.prototype.some.call(control.options, (o) => o.value === value);
      if (fits && control.value !== value) control.value = value;
    }
    if (marked && !control.validity.valid) control.checkValidity();
    touchedFields.set(key, control);
    if (focused) refocus(control, selection);
  }
}

// A list rebuilt around the focused field would leave the focus to be given back to the field's
// new copy, and giving it makes the browser style and lay out the page at once. So the focused
// field itself is carried over the rebuild: moved out of the list (a move keeps the focus, its
// text and its selection), then put in place of its new copy, taking that copy's attributes, or
// back where it stood when its card did not change.
function holdFocusedField(container) {
  const field = document.activeElement;
  const place = container.parentNode;
  if (!field || field.tagName !== 'INPUT' || !field.dataset.keep || !container.contains(field)) return null;
  if (!place || typeof place.moveBefore !== 'function') return null;
  const held = {
    field,
    home: { parent: field.parentNode, next: field.nextSibling },
    typed: touchedFields.get(field.dataset.keep) === field && isUncommitted(field),
  };
  try {
    place.moveBefore(field, null);
  } catch {
    return null;
  }
  return held;
}

function takeAttributes(field, copy) {
  for (const { name } of Array.from(field.attributes)) if (!copy.hasAttribute(name)) field.removeAttribute(name);
  for (const { name, value } of Array.from(copy.attributes)) if (field.getAttribute(name) !== value) field.setAttribute(name, value);
}

/** The held field back where it stood when its card stayed as it was; gone with its card otherwise. */
function putBack(container, { field, home }) {
  if (container.contains(home.parent) && (home.next === null || home.next.parentNode === home.parent)) {
    home.parent.moveBefore(field, home.next);
  } else {
    field.remove();
  }
}

const textSelection = (field) => {
  try {
    return field.selectionStart === null ? null : [field.selectionStart, field.selectionEnd];
  } catch {
    // date fields have no text selection
    return null;
  }
};

/** The held field in place of its new copy, with the copy's attributes. */
function takePlaceOf(copy, { field, typed }) {
  const selection = textSelection(field);
  takeAttributes(field, copy);
  // What the user typed and has not committed stays; otherwise the field shows what the record holds now.
  if (isCheckbox(field)) {
    if (!typed) field.checked = copy.checked;
  } else if (!typed && field.value !== copy.value) {
    field.value = copy.value;
    try {
      if (selection) field.setSelectionRange(...selection);
    } catch {
      // not a text field
    }
  }
  copy.parentNode.moveBefore(field, copy);
  copy.remove();
}

/** Puts the field holdFocusedField took in place of its new copy, or back where it stood. */
function putHeld(container, held, completeList = () => false) {
  const { field, typed } = held;
  const copy = controlAfterRebuild(container, field.dataset.keep, completeList);
  if (!copy) {
    putBack(container, held);
  } else if (copy.tagName !== 'INPUT' || copy.type !== field.type) {
    // Its copy is another kind of control now: that one takes the value typed and the focus.
    field.remove();
    if (typed) copy.value = field.value;
    copy.focus({ preventScroll: true });
  } else {
    takePlaceOf(copy, held);
  }
}

/**
 * Runs a rebuild of the container with the user's uncommitted values (and, with `carryFocus`,
 * the focused field of a list) carried over it; `completeList` as for putKept.
 */
export function keepingTyped(container, rebuild, { carryFocus = false, completeList } = {}) {
  const held = carryFocus ? holdFocusedField(container) : null;
  const kept = touchedFields.size > 0 ? takeKept(container) : [];
  let result;
  try {
    result = rebuild();
  } finally {
    if (held) putHeld(container, held, completeList);
  }
  if (kept.length > 0) putKept(container, kept, completeList);
  return result;
}
