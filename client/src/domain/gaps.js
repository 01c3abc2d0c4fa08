// Structural gaps of the dossier: silences between dated events, events without
// evidence, and follow-up chains marked as done without their date.
import { text, sortByDate, roundedShare } from './util.js';
import { gapThresholdOf } from './record.js';
import { calendarDate, daysFromTo, showDate, isWithoutEvidence } from './followup.js';

/** Silences of at least the gap threshold between neighbours in date order. */
export function timeGaps(dossier) {
  const dated = sortByDate(
    dossier.events.filter((event) => calendarDate(event.date)),
    (event) => event.date,
  );
  const threshold = gapThresholdOf(dossier);
  const found = [];
  for (let i = 1; i < dated.length; i++) {
    const earlier = dated[i - 1];
    const later = dated[i];
    const days = daysFromTo(earlier.date, later.date);
    if (days < threshold) continue;
    found.push({
      k: 'time',
      c: 'warn',
      t: `Tijdlijn-gat van ${days} dagen`,
      x: `Tussen \u201c${text(earlier.title)}\u201d (${showDate(earlier.date)}) en \u201c${text(later.title)}\u201d (${showDate(later.date)}) staat geen gebeurtenis geregistreerd.`,
    });
  }
  return found;
}

function eventFindings(event) {
  const title = text(event.title);
  const found = [];
  if (isWithoutEvidence(event)) {
    found.push({
      k: 'evidence',
      c: 'missing',
      t: `Geen bewijs gekoppeld: ${title}`,
      x: `Gebeurtenis van ${showDate(event.date)} heeft nog geen document of andere bron gekoppeld.`,
    });
  }
  if (text(event.followupSent) === 'yes' && !calendarDate(event.followupDate)) {
    found.push({
      k: 'chain',
      c: 'danger',
      t: `Datum opvolgmail ontbreekt: ${title}`,
      x: 'Opvolging is aangeduid, maar de datum ontbreekt.',
    });
  }
  if (text(event.responseStatus) === 'yes' && !calendarDate(event.responseDate)) {
    found.push({
      k: 'chain',
      c: 'danger',
      t: `Datum antwoord ontbreekt: ${title}`,
      x: 'Antwoord is aangeduid, maar de datum ontbreekt.',
    });
  }
  return found;
}

/** Time gaps first (date order), then each event's own findings in stored order; from the dossier's analysis. */
export function detectGaps({ dossier, timeGaps: silences }) {
  return [...silences, ...dossier.events.flatMap(eventFindings)];
}

export function evidenceCoverage(dossier) {
  const total = dossier.events.length;
  const covered = dossier.events.filter((event) => !isWithoutEvidence(event)).length;
  return { covered, total, pct: total === 0 ? 0 : roundedShare(covered, total, 100) };
}
