// A container's whole content from markup: always rebuilt (replaceMarkup), or kept when it
// would come out unchanged (setMarkup).
import { keepingTyped } from './kept.js';
import { dropPending } from './slices.js';
import { lastWritten, remember, forget } from './written.js';

/** Sets the container's content, whatever it held; drops any batches still pending for it. */
export function replaceMarkup(container, markup) {
  keepingTyped(container, () => {
    dropPending(container);
    forget(container);
    container.innerHTML = String(markup);
  });
}

/** What a rebuild would leave in the form controls: each back at the value its markup gives. */
function resetSelect(select) {
  const preset = Array.prototype.findIndex.call(select.options, (option) => option.defaultSelected);
  const index = preset < 0 ? 0 : preset;
  if (select.selectedIndex !== index) select.selectedIndex = index;
}

function resetControls(container) {
  if (container.tagName === 'SELECT') {
    resetSelect(container);
    return;
  }
  for (const select of container.querySelectorAll('select')) resetSelect(select);
  for (const input of container.querySelectorAll('input')) {
    if (input.value !== input.defaultValue) input.value = input.defaultValue;
  }
}

/**
 * Sets a container's content, unless it already holds exactly this markup: then its elements
 * (and the focus among them) are kept and only its controls are put back to their markup values.
 * True when the content was rebuilt.
 */
export function setMarkup(container, markup) {
  return keepingTyped(container, () => setMarkupNow(container, markup));
}

function setMarkupNow(container, markup) {
  const source = String(markup);
  if (container.firstChild && lastWritten(container, 'markup') === source) {
    resetControls(container);
    return false;
  }
  dropPending(container);
  container.innerHTML = source;
  remember(container, 'markup', source);
  return true;
}
