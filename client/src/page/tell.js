// Every way the page tells the user something goes through here:
//   statusLine    a line near the action: what just happened, or why it did not; it stays
//                 on screen until that place has something new to say
//   announce      the one polite live region: what a status line shows is also read out to
//                 screen-reader users, in the same words
//   tellFailure   a failure the user must not miss: its status line and a dialog
//   ask           a question the user must answer before anything changes
//   offerToCopy   a text the user copies by hand (where the clipboard refuses)
// Successes and progress never block: a dialog is kept for a decision or for a failure. The
// save-failure warning is not announced here: it is an alert region of its own and interrupts.
import { $ } from './dom.js';

const REGION_ID = 'liveRegion';
let pending = null;

/**
 * Announces `message`. The region is emptied first and filled a moment later, so the same
 * message announced twice in a row (two deletes, say) is read out twice.
 */
export function announce(message) {
  const region = $(REGION_ID);
  if (!region) return;
  region.textContent = '';
  if (pending !== null) clearTimeout(pending);
  pending = setTimeout(() => {
    pending = null;
    region.textContent = String(message);
  }, 50);
}

/**
 * Puts a next step on its button, or hides the button when there is none. An offer is
 * { label, name, act }: the button's text, its accessible name (naming what it acts on) and
 * what a click does; the button acts once.
 */
export function showOffer(button, offer) {
  if (!button) return;
  button.classList.toggle('hidden', !offer);
  button.onclick = null;
  if (!offer) return;
  button.textContent = offer.label;
  button.setAttribute('aria-label', offer.name || offer.label);
  button.onclick = () => {
    showOffer(button, null);
    offer.act();
  };
}

/**
 * Shows `message` in the status line `id` (in its element `${id}Text` where it has one, beside
 * a link of its own) and announces it, unless `quiet`; an empty message hides the line. A line
 * with a button `${id}Offer` shows `offer` on it (see showOffer), and hides it without one.
 */
export function statusLine(id, message, { quiet = false, offer = null } = {}) {
  const line = $(id);
  if (!line) return;
  const text = String(message);
  const place = $(`${id}Text`) || line;
  if (place.textContent !== text) place.textContent = text;
  line.classList.toggle('hidden', text === '');
  showOffer($(`${id}Offer`), text ? offer : null);
  if (!quiet && text) announce(text);
}

/**
 * A failure the user must not miss: it stays in the status line `id` and is shown in a dialog.
 * The dialog is what a screen reader reads out, so the line itself is not announced as well.
 */
export function tellFailure(id, message) {
  statusLine(id, message, { quiet: true });
  window.alert(message);
}

/** True when the user confirms `question`. */
export function ask(question) {
  return window.confirm(question);
}

/** Shows `value` selected under `message`, for the user to copy by hand. */
export function offerToCopy(message, value) {
  window.prompt(message, value);
}
