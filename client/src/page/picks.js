// A group of boxes to tick (the documents of an event) is one Tab stop: the arrow keys, Home
// and End move among its boxes, Space ticks the one in focus, and Tab goes on to the next
// field. The box last in focus is the group's Tab stop; the others stay out of the Tab order.
// Wired once on the document, so the edit forms drawn later in cards are served too.
const GROUP = '.doc-picks';
const BOX = 'input[type="checkbox"]';

const boxesOf = (group) => Array.from(group.querySelectorAll(BOX));

/** Makes `box` the one box of its group that Tab reaches. */
function makeTabStop(group, box) {
  for (const other of boxesOf(group)) other.tabIndex = other === box ? 0 : -1;
}

const STEPS = {
  ArrowDown: (i) => i + 1,
  ArrowRight: (i) => i + 1,
  ArrowUp: (i) => i - 1,
  ArrowLeft: (i) => i - 1,
  Home: () => 0,
  End: (i, count) => count - 1,
};

function moveAmongBoxes(keydown) {
  const step = STEPS[keydown.key];
  if (!step || keydown.altKey || keydown.ctrlKey || keydown.metaKey || keydown.shiftKey) return;
  const box = keydown.target;
  const group = box instanceof HTMLInputElement && box.matches(BOX) ? box.closest(GROUP) : null;
  if (!group) return;
  keydown.preventDefault();
  const boxes = boxesOf(group);
  const next = boxes[Math.max(0, Math.min(boxes.length - 1, step(boxes.indexOf(box), boxes.length)))];
  if (!next || next === box) return;
  makeTabStop(group, next);
  next.focus();
}

function followFocus(focusin) {
  const box = focusin.target;
  const group = box instanceof HTMLInputElement && box.matches(BOX) ? box.closest(GROUP) : null;
  if (group) makeTabStop(group, box);
}

export function wirePickGroups(root = document) {
  root.addEventListener('keydown', moveAmongBoxes);
  root.addEventListener('focusin', followFocus);
}

/** A group back at its start, for the next entry: its first box the Tab stop, the list scrolled to the top. */
export function resetPickGroup(group) {
  const [first] = boxesOf(group);
  if (first) makeTabStop(group, first);
  group.scrollTop = 0;
}

/**
 * In a window that only reads, the boxes are disabled and out of the Tab order: a list of them
 * that scrolls is then a Tab stop of its own, so the keyboard can still scroll through it.
 */
export function syncPickGroups(readOnly, root = document) {
  for (const group of root.querySelectorAll(GROUP)) {
    if (readOnly && !group.hasAttribute('tabindex')) {
      const legend = group.closest('fieldset')?.querySelector('legend');
      group.tabIndex = 0;
      group.setAttribute('role', 'region');
      group.setAttribute('aria-label', legend ? legend.textContent : 'Lijst');
    } else if (!readOnly && group.hasAttribute('tabindex')) {
      for (const name of ['tabindex', 'role', 'aria-label']) group.removeAttribute(name);
    }
  }
}
