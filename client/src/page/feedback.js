// What the user just added, shown where they look: a status line beside the form ("Gebeurtenis
// toegevoegd", through tell.js, so it is read out too) whose link scrolls to the new card,
// which lights up briefly.
import { $ } from './dom.js';
import { statusLine } from './tell.js';
import { scrollIntoPlace } from './focus.js';

const HIGHLIGHT_MS = 2000;
const locators = new Map();
const highlightTimers = new WeakMap();

/** Starts the card's flash, or starts it over: the animation is rewound, which needs no reflow. */
function flash(card) {
  clearTimeout(highlightTimers.get(card));
  if (card.classList.contains('targeted')) {
    for (const animation of card.getAnimations()) animation.currentTime = 0;
  } else {
    card.classList.add('targeted');
  }
  highlightTimers.set(card, setTimeout(() => card.classList.remove('targeted'), HIGHLIGHT_MS));
}

/**
 * Lights the card up; with `move`, also scrolls to it and gives it the focus (for keyboard
 * users). False when there is no card.
 */
export function revealCard(card, { move = true } = {}) {
  if (!card) return false;
  flash(card);
  if (!move) return true;
  if (!card.hasAttribute('tabindex')) card.setAttribute('tabindex', '-1');
  card.focus({ preventScroll: true });
  scrollIntoPlace(card, { block: 'center' });
  return true;
}

/**
 * Wires the status line `statusId` (its text in `${statusId}Text`, its link `${statusId}Link`)
 * inside `form`: the link reveals the card the last report pointed at; typing a new entry
 * clears the line, so it never speaks of an older entry.
 */
export function wireAddedStatus(statusId, form) {
  $(`${statusId}Link`).addEventListener('click', (click) => {
    click.preventDefault();
    const locate = locators.get(statusId);
    if (locate) revealCard(locate());
  });
  form.addEventListener('input', () => $(statusId).classList.add('hidden'));
}

// The card lit up as just added. The user's next change ends its light: it marks what was
// just done, and a list that keeps its unchanged cards would otherwise keep it lit.
let addedCard = null;

/** Ends the light of the card last added, if it still has it. */
export function endAddedHighlight() {
  if (!addedCard) return;
  clearTimeout(highlightTimers.get(addedCard));
  addedCard.classList.remove('targeted');
  addedCard = null;
}

/**
 * Shows and announces `message`; `locate()` finds the new card when the link is followed.
 * The card lights up at once too, for a user who scrolls to it without the link. `offer`, when
 * given, is a next step on the line's own button (see showOffer in tell.js).
 */
export function showAdded(statusId, message, locate, offer = null) {
  statusLine(statusId, message, { offer });
  locators.set(statusId, locate);
  const card = locate({ quiet: true });
  if (revealCard(card, { move: false })) addedCard = card;
}

/** The first element matching `selector` inside `container` whose `attribute` reads as `value` (no selector built from data). */
export function elementWith(container, selector, attribute, value) {
  return Array.prototype.find.call(container.querySelectorAll(selector), (el) => el.getAttribute(attribute) === value) || null;
}
