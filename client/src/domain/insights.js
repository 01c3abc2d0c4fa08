// The short, ordered list of signals that deserve attention.
import { text } from './util.js';
import { reminderThresholdOf } from './record.js';
import { isWithoutEvidence, isOverdue } from './followup.js';

const ALL_CLEAR = {
  c: 'good',
  t: 'Geen eenvoudige alarmsignalen gevonden',
  x: 'Dit betekent niet dat het dossier juridisch volledig is; alleen dat de structuur geen eenvoudige hiaten toont.',
};

function signalCounts({ dossier, today, timeGaps, contradictions }) {
  const counts = { missing: 0, unconfirmed: 0, notInWriting: 0, pending: 0, overdue: 0 };
  for (const event of dossier.events) {
    if (isWithoutEvidence(event)) counts.missing += 1;
    if (text(event.confidence) === 'onbevestigd') counts.unconfirmed += 1;
    if (text(event.followupSent) === 'no') counts.notInWriting += 1;
    if (text(event.responseStatus) === 'pending') counts.pending += 1;
    if (isOverdue(event, dossier, today)) counts.overdue += 1;
  }
  counts.timeGaps = timeGaps.length;
  counts.contradictions = contradictions.length;
  return counts;
}

/**
 * Signals in their fixed order; the all-clear one when events exist and nothing else shows.
 * Read from the dossier's analysis (dossierAnalysis), whose time gaps and contradictions they count.
 */
export function detectInsights(analysis) {
  const { dossier } = analysis;
  if (dossier.events.length === 0) return [];
  const n = signalCounts(analysis);
  const rules = [
    [n.missing, 'warn', 'gebeurtenis(sen) zonder gekoppeld bewijs',
      'Controleer of je een mail, brief, verslag, foto of andere primaire bron hebt.'],
    [n.unconfirmed, 'warn', 'onbevestigde bewering(en)',
      'Markeer duidelijk wat nog niet door documenten wordt ondersteund.'],
    [n.notInWriting, 'bad', 'belangrijke gebeurtenis(sen) niet schriftelijk bevestigd',
      'Na mondeling overleg kan een korte feitelijke bevestigingsmail later discussie beperken.'],
    [n.pending, 'warn', 'antwoord(en) in afwachting', 'Hou openstaande communicatie zichtbaar.'],
    [n.overdue, 'bad', 'openstaand(e) punt(en) voorbij herinneringstermijn',
      `Deze staan minstens ${reminderThresholdOf(dossier)} dagen open.`],
    [n.timeGaps, 'warn', 'opvallend(e) gat(en) in de tijdlijn',
      'Controleer of in die periodes mails, gesprekken, afspraken, verslagen of beslissingen ontbreken.'],
    [n.contradictions, 'bad', 'mogelijke tegenstrijdigheid(en)',
      'Dezelfde of sterk gelijkende gebeurtenistitels komen voor op verschillende data. Controleer of dit echt dezelfde gebeurtenis is.'],
  ];
  const found = rules
    .filter(([count]) => count > 0)
    .map(([count, c, title, x]) => ({ c, t: `${count} ${title}`, x }));
  return found.length > 0 ? found : [{ ...ALL_CLEAR }];
}
