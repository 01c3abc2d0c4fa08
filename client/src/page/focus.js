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

// Once a scroll ends it may have to be put right: the cards of the long lists are laid out only as
// they come near the window (content-visibility), so a card the scroll passed may be taller or
// shorter than the size it stood in for, and the place aimed at moves. A scroll the user takes
// over meanwhile is left alone.
const TAKEN_OVER = ['wheel', 'touchstart', 'pointerdown', 'keydown'];
const MAX_CORRECTIONS = 3;

/** How far the element stands from where `block` puts it (start: its scroll margin below the top; center). */
function offPlace(element, block) {
  const box = element.getBoundingClientRect();
  if (block === 'center') return box.top + box.height / 2 - window.innerHeight / 2;
  return box.top - (parseFloat(getComputedStyle(element).scrollMarginTop) || 0);
}

/** Scrolls the element into view at `block` and, each time the scroll ends away from that place, puts it there. */
export function scrollIntoPlace(element, { behavior = scrollBehavior(), block = 'start' } = {}) {
  element.scrollIntoView({ behavior, block });
  let corrections = 0;
  const stop = () => {
    window.removeEventListener('scrollend', settle);
    for (const type of TAKEN_OVER) window.removeEventListener(type, stop, true);
  };
  const settle = () => {
    if (!element.isConnected || Math.abs(offPlace(element, block)) <= 1 || corrections >= MAX_CORRECTIONS) {
      stop();
      return;
    }
    corrections += 1;
    const before = window.scrollY;
    element.scrollIntoView({ behavior: 'instant', block });
    // The page can scroll no further: nothing more to put right.
    if (window.scrollY === before) stop();
  };
  window.addEventListener('scrollend', settle);
  for (const type of TAKEN_OVER) window.addEventListener(type, stop, true);
}

/**
 * Scrolls the section to the top of the view and puts the focus on its heading, so that the
 * next Tab continues inside it. Does nothing for an id the page does not hold.
 */
export function focusSection(id) {
  const section = document.getElementById(id);
  if (!section) return;
  scrollIntoPlace(section);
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
