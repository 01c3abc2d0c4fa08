// The findings that several panels share, for one dossier on one day: the time gaps, the
// contradictions (and their title keys) and the signals. A render makes one analysis and
// hands it to every panel, so each finding is worked out once per render, at its first use,
// whichever panel asks first; nothing is kept beyond the analysis itself.
import { contradictionGroups, detectContradictions, titleKeysOf } from './followup.js';
import { timeGaps } from './gaps.js';
import { detectInsights } from './insights.js';

export function dossierAnalysis(dossier, today) {
  const found = {};
  const once = (name, work) => (Object.hasOwn(found, name) ? found[name] : (found[name] = work()));
  const analysis = {
    dossier,
    today,
    get timeGaps() { return once('timeGaps', () => timeGaps(dossier)); },
    /** Every group of the contradiction rule, those marked as recurring included. */
    get contradictionGroups() { return once('contradictionGroups', () => contradictionGroups(dossier)); },
    /** The possible contradictions: the groups not marked as recurring. */
    get contradictions() { return once('contradictions', () => detectContradictions(dossier, analysis.contradictionGroups)); },
    /** The normalised titles of every contradiction; an event belongs to one when its own key is in the set. */
    get contradictionKeys() { return once('contradictionKeys', () => titleKeysOf(analysis.contradictions)); },
    get insights() { return once('insights', () => detectInsights(analysis)); },
  };
  return analysis;
}
