// Where the keyboard focus goes when the page moves it: to a section's heading after a jump,
// to the neighbouring card after a delete. Shared by the panels, like announce().

const reducedMotion = () => window.matchMedia('(prefers-reduced-motion: reduce)').matches;

/** Smooth scrolling, unless the user asked the system for less motion. */
export const scrollBehavior = () => (reducedMotion() ? 'auto' : 'smooth');

/** The section's own heading, made focusable from script only (it is no Tab stop). */
function headingOf(section) {
  const heading = section.querySelector('h2') || section;
  if (!heading.hasAttribute('tabindex')) heading.setAttribute('tabindex', '-1');
  return heading;
}

/**
 * Scrolls the section to the top of the view and puts the focus on its heading, so that the
 * next Tab continues inside it. Does nothing for an id the page does not hold.
 */
export function focusSection(id) {
  const section = document.getElementById(id);
  if (!section) return;
  section.scrollIntoView({ behavior: scrollBehavior(), block: 'start' });
  headingOf(section).focus({ preventScroll: true });
}

/**
 * Focuses the element and brings it into view if it is not. A focus that scrolls by itself lays
 * the whole page out at once, right after a render changed it; the scroll here waits for the
 * next frame, which lays the page out anyway.
 */
export function focusInView(element) {
  element.focus({ preventScroll: true });
  requestAnimationFrame(() => {
    if (document.activeElement === element) element.scrollIntoView({ block: 'nearest' });
  });
}

/** Position of the card that holds `element` among the list's cards (`cardSelector`); -1 when none. */
export function cardIndex(list, cardSelector, element) {
  const card = element.closest(cardSelector);
  return card ? [...list.querySelectorAll(cardSelector)].indexOf(card) : -1;
}

/**
 * After the card at `index` was removed and the list redrawn: the focus goes to the same
 * control (`controlSelector`) of the card now at that place, else of the card before it, else
 * to the heading of the list's section.
 */
export function focusAfterRemoval(list, { cardSelector, controlSelector, index }) {
  const cards = [...list.querySelectorAll(cardSelector)];
  const card = cards[index] || cards[index - 1];
  const control = card && (card.querySelector(controlSelector) || card);
  if (control) {
    focusInView(control);
    return;
  }
  const section = list.closest('section');
  if (section) headingOf(section).focus({ preventScroll: true });
}
