// Follow-up and contradiction rules shared by the timeline, signals, health score,
// priority panel and summary. Pure functions of a dossier and today's date.
import {
  text, localNoon, isoDateOf, daysBetween, fmtDate, memoByText, FIRST_DATE, LAST_DATE,
} from './util.js';
import { reminderThresholdOf } from './record.js';
import { hasEvidenceLink } from './links.js';
import { recurringKeys } from './recurring.js';

// A render asks about the same dates and titles many times (sort, flags, cards, panels), and
// local-time Date arithmetic is slow: the answers are kept per text.
const validDates = memoByText((iso) => {
  if (iso < FIRST_DATE || iso > LAST_DATE) return '';
  const noon = localNoon(iso);
  return noon && isoDateOf(noon) === iso ? iso : '';
});

export const INVALID_DATE = 'Ongeldige datum';
// Enough of a stored text to recognise it by; an imported file may hold any length.
const SHOWN_RAW_LENGTH = 30;

/** A stored text that is not a date, as the user is shown it: cut short, blanks folded. */
export function rawDateText(value) {
  const raw = text(value).trim().replace(/\s+/g, ' ');
  return raw.length > SHOWN_RAW_LENGTH ? `${raw.slice(0, SHOWN_RAW_LENGTH)}…` : raw;
}

const shownDates = memoByText((value) => {
  if (validDates(value)) return fmtDate(value);
  const raw = rawDateText(value);
  return raw ? `${INVALID_DATE} (${raw})` : 'Geen datum';
});

const dayDistances = memoByText((pair) => {
  const [from, to] = pair.split('|');
  return daysBetween(from, to);
});

/** Whole days between two calendar dates (see calendarDate); NaN when either is none. */
export function daysFromTo(from, to) {
  return dayDistances(`${from}|${to}`);
}

/**
 * The date text when it names a real calendar day from 1900 to 2100, else the empty text.
 * Imported files may carry other texts ("gisteren", "2026-02-30", "202024-03-09"); those
 * count as absent in every rule.
 */
export function calendarDate(value) {
  return validDates(text(value));
}

/** True for a stored date that is neither empty nor a calendar date (see calendarDate). */
export function isInvalidDate(value) {
  return text(value).trim() !== '' && !calendarDate(value);
}

/** A date for display: a real date through fmtDate, "Geen datum", or "Ongeldige datum (…)" naming what is stored. */
export function showDate(value) {
  return shownDates(text(value));
}

/** Days the follow-up has been open: from the follow-up date, else the event date; never negative. */
export function openDays(event, today) {
  const start = calendarDate(event.followupDate) || calendarDate(event.date);
  if (!start) return 0;
  const days = daysFromTo(start, calendarDate(today));
  return Number.isFinite(days) && days > 0 ? days : 0;
}

export function isOverdue(event, dossier, today) {
  return text(event.responseStatus) === 'pending' && openDays(event, today) >= reminderThresholdOf(dossier);
}

/** Comparison form of a title: lower case, accents dropped, only a-z, 0-9 and single inner spaces. */
export function normalizeTitle(value) {
  return normalizedTitles(text(value));
}

const normalizedTitles = memoByText((title) =>
  title
    .toLowerCase()
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^a-z0-9 ]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim());

/** Shorter keys recur by chance ("Gesprek", "Mail 12") and never take part. */
const MIN_KEY_LENGTH = 8;

/** No link at all; a link to an item that is gone still counts as one. */
export const isWithoutEvidence = (event) => !hasEvidenceLink(event);

export function isUnanswered(event) {
  const status = text(event.responseStatus);
  return status === 'pending' || status === 'no';
}

export const isCall = (event) => text(event.type).toLowerCase().includes('gesprek');

export const isUnconfirmedCall = (event) => isCall(event) && text(event.followupSent) === 'no';

/**
 * Every group of events whose normalised titles match while their dates differ, in the order
 * their keys first occur: { key, title, dates, count, recurring }, `recurring` when the user
 * marked the group as an event that happens again and again (see recurring.js).
 */
export function contradictionGroups(dossier) {
  const groups = new Map();
  for (const event of dossier.events) {
    const key = normalizeTitle(event.title);
    if (key.length < MIN_KEY_LENGTH) continue;
    let group = groups.get(key);
    if (!group) {
      group = { key, title: text(event.title), count: 0, dates: new Set() };
      groups.set(key, group);
    }
    group.count += 1;
    const date = calendarDate(event.date);
    if (date) group.dates.add(date);
  }
  const marked = recurringKeys(dossier);
  const found = [];
  for (const group of groups.values()) {
    if (group.count > 1 && group.dates.size > 1) found.push({ ...group, dates: [...group.dates], recurring: marked.has(group.key) });
  }
  return found;
}

/**
 * The possible contradictions: the groups of contradictionGroups that are not marked as
 * recurring, as { title, dates }. Every count, flag and filter reads these.
 */
export function detectContradictions(dossier, groups = contradictionGroups(dossier)) {
  return groups.filter((group) => !group.recurring).map(({ title, dates }) => ({ title, dates }));
}

/** The keys of the contradictions given; an event belongs to one when its own key is in the set. */
export function titleKeysOf(contradictions) {
  return new Set(contradictions.map((c) => normalizeTitle(c.title)));
}

/** The keys of every contradiction of the dossier. */
export function contradictionKeys(dossier) {
  return titleKeysOf(detectContradictions(dossier));
}

export const belongsToContradiction = (event, keys) => keys.has(normalizeTitle(event.title));
