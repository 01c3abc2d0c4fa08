// Events as the timeline shows them: follow-up signals, evidence status, the
// filters and the date order. Pure: the dossier and the filter record come in.
import { text, uid, eventTags, sortByDate, byId, indexById, replaceRecord } from './util.js';
import { EVENT_FORM, recordValues } from './fields.js';
import { eventMatcher } from './search.js';
import {
  calendarDate, isInvalidDate, showDate, contradictionKeys, belongsToContradiction, isWithoutEvidence, isUnanswered,
  isUnconfirmedCall,
} from './followup.js';

export const INITIAL_FILTERS = Object.freeze({ query: '', actor: '', tag: '', flag: 'all' });

export function freshFilters() {
  return { ...INITIAL_FILTERS };
}

const SIGNALS = {
  yes: { c: 'green', l: 'Ja' },
  no: { c: 'red', l: 'Nee' },
  pending: { c: 'yellow', l: 'In afwachting' },
};
const NO_SIGNAL = { c: 'gray', l: 'N.v.t.' };

/** Dot colour and label of a follow-up value (followupSent or responseStatus). */
export function signal(value) {
  const code = text(value);
  // Own members only: a stored "__proto__" or "constructor" is no follow-up value.
  return Object.hasOwn(SIGNALS, code) ? SIGNALS[code] : NO_SIGNAL;
}

/** Evidence status tag; a non-empty evidenceId counts as linked even when the item is gone. */
export function status(event) {
  const confidence = text(event.confidence);
  if (isWithoutEvidence(event)) return { t: 'Geen bewijs gekoppeld', c: 'missing' };
  if (confidence === 'vaststaand') return { t: 'Vaststaand', c: 'good' };
  if (confidence === 'aanwijzing') return { t: 'Sterke aanwijzing', c: 'warn' };
  return { t: 'Onbevestigd', c: 'warn' };
}

const hasValue = (code) => code !== '' && code !== 'nvt';

/** Whether the event carries any follow-up: it then gets the follow-up block and a communication row. */
export function hasFollowup(event) {
  return hasValue(text(event.followupSent)) || hasValue(text(event.responseStatus));
}

// Sorts after every date: a text that is no date must not lead the timeline as if it came first.
const AFTER_EVERY_DATE = '\uffff';

// One render asks for the date order of the same events in several panels (the timeline, the
// event choices of tasks and evidence): the last few orders are kept, each with the events and
// dates it was worked out from, and given again while every event and its date are the same.
const KEPT_ORDERS = 4;
const keptOrders = [];

const sameEvents = (kept, events) => kept.events.length === events.length
  && events.every((event, i) => event === kept.events[i] && event.date === kept.dates[i]);

/** Date order: undated first, then by date, then those whose date is no date; equal dates in stored order. */
export function sortTimeline(events) {
  const kept = keptOrders.find((order) => sameEvents(order, events));
  if (kept) return kept.sorted.slice();
  const sorted = sortByDate(events, (event) => calendarDate(event.date) || (isInvalidDate(event.date) ? AFTER_EVERY_DATE : ''));
  keptOrders.unshift({ events: events.slice(), dates: events.map((event) => event.date), sorted });
  keptOrders.length = Math.min(keptOrders.length, KEPT_ORDERS);
  return sorted.slice();
}

/** Actor id → name, built once per render so no card scans the actor list. */
export function actorNames(dossier) {
  const names = new Map();
  for (const [id, actor] of byId(dossier.actors)) names.set(id, text(actor.name));
  return names;
}

/** The four markers a timeline card carries and the navigation looks for. */
export function eventFlags(event, keys) {
  return {
    missing: isWithoutEvidence(event),
    question: isUnanswered(event),
    call: isUnconfirmedCall(event),
    contradiction: belongsToContradiction(event, keys),
  };
}

const FLAG_TESTS = {
  all: () => true,
  missing: (flags) => flags.missing,
  unanswered: (flags) => flags.question,
  calls: (flags) => flags.call,
  contradictions: (flags) => flags.contradiction,
};

/** Whether any filter narrows the timeline; the query counts once it holds more than spaces. */
export function filtersActive(filters) {
  return text(filters.query).trim() !== '' || text(filters.actor) !== '' || text(filters.tag) !== ''
    || (text(filters.flag) || 'all') !== 'all';
}

/**
 * The events that pass the filters, in stored order. The contradiction keys, actor names and
 * items by id may be handed in so one render computes them once.
 */
export function filteredEvents(dossier, filters, keys = contradictionKeys(dossier), names = actorNames(dossier), items = null) {
  const matches = eventMatcher(dossier, filters.query, { names, items });
  const actor = text(filters.actor);
  const tag = text(filters.tag);
  // An unknown flag value cannot come from the select; it filters nothing out.
  const flagTest = FLAG_TESTS[text(filters.flag)] || FLAG_TESTS.all;
  return dossier.events.filter((event) => {
    if (matches && !matches(event)) return false;
    if (actor && text(event.actorId) !== actor) return false;
    if (tag && !eventTags(event).some((t) => text(t) === tag)) return false;
    return flagTest(eventFlags(event, keys));
  });
}

/** A new Event from the entry form's values, members in record order (the field list's). */
export function buildEvent(fields, id = uid('ev')) {
  return { id, ...recordValues(EVENT_FORM, fields) };
}

/** An Event edited from its form, built as a new one with the same id; false when the id names none. */
export function editEvent(dossier, id, fields) {
  return replaceRecord(dossier.events, id, (old) => buildEvent(fields, old.id));
}

/**
 * True for an event with a document linked while it is still marked "Onbevestigd / eigen
 * herinnering": the page then offers to mark it as established, and never does so itself.
 */
export function awaitsConfirmation(event) {
  return Boolean(event) && !isWithoutEvidence(event) && text(event.confidence) === 'onbevestigd';
}

/** "Gebeurtenis van 12/03/2025 ‘Zitting’ toegevoegd": what an added event was stored as. */
export function addedEventMessage(event) {
  const title = text(event.title).trim();
  return `Gebeurtenis van ${showDate(event.date)}${title ? ` ‘${title}’` : ''} toegevoegd`;
}

/** Removes the event with the id; true when one was there. Tasks keep their eventId. */
export function deleteEvent(dossier, id) {
  const index = indexById(dossier.events, id);
  if (index < 0) return false;
  dossier.events.splice(index, 1);
  return true;
}
