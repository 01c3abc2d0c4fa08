// The one step offered when a document gets linked to an event still marked "Onbevestigd /
// eigen herinnering": "Markeer als vaststaand / rechtstreeks gedocumenteerd". One click marks it,
// and the mark can be undone; the page never marks it by itself, since a linked document need
// not prove what the event says. Offered where the link was made: the entry form's status line
// after an add, and the undo bar after a link on an evidence card or in an edit form.
import { app, commit } from './app.js';
import { findById, indexById, replaceItem, text } from '../domain/util.js';
import { awaitsConfirmation } from '../domain/timeline.js';

export const CONFIRM_LABEL = 'Markeer als vaststaand / rechtstreeks gedocumenteerd';

function markConfirmed(id) {
  const at = indexById(app.state.events, id);
  const event = app.state.events[at];
  // Edited, relinked or deleted since the offer: the offer no longer applies.
  if (!awaitsConfirmation(event)) return;
  replaceItem(app.state.events, at, { confidence: 'vaststaand' });
  commit({ undo: `Gebeurtenis ‘${text(event.title).trim()}’ gemarkeerd als vaststaand / rechtstreeks gedocumenteerd` });
}

/** The offer for the event with the id (see showOffer in tell.js), or null when it does not await one. */
export function confirmationOffer(id) {
  const event = findById(app.state.events, id);
  if (!awaitsConfirmation(event)) return null;
  const eventId = text(event.id);
  return { label: CONFIRM_LABEL, name: `${CONFIRM_LABEL}: ‘${text(event.title).trim()}’`, act: () => markConfirmed(eventId) };
}
