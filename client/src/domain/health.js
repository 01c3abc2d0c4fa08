// The structural health score: seven components, their dots and the overall mean.
import { roundedShare } from './util.js';
import { financialStatusOf } from './record.js';
import { isWithoutEvidence, isUnanswered, isCall, isUnconfirmedCall } from './followup.js';

/** The counts the scores are made of, from the dossier's analysis (dossierAnalysis). */
export function healthQuantities({ dossier, timeGaps, contradictions }) {
  const q = {
    total: dossier.events.length,
    evidenceCovered: 0,
    missingDocs: 0,
    unanswered: 0,
    callBase: 0,
    unconfirmedCalls: 0,
  };
  for (const event of dossier.events) {
    if (isWithoutEvidence(event)) q.missingDocs += 1;
    else q.evidenceCovered += 1;
    if (isUnanswered(event)) q.unanswered += 1;
    if (isCall(event)) q.callBase += 1;
    if (isUnconfirmedCall(event)) q.unconfirmedCalls += 1;
  }
  q.timeGaps = timeGaps.length;
  q.contradictions = contradictions.length;
  return q;
}

const FINANCE = {
  complete: { text: 'Compleet', score: 100, dot: 'g' },
  partial: { text: 'Onvolledig', score: 40, dot: 'o' },
};
const NO_FINANCE = { text: 'N.v.t.', score: null, dot: 'n' };

export function financeOf(dossier) {
  const code = financialStatusOf(dossier);
  // Own members only: a stored "constructor" or "toString" is no status.
  return Object.hasOwn(FINANCE, code) ? FINANCE[code] : NO_FINANCE;
}

export function componentScores(q, finance) {
  const n = q.total;
  const none = n === 0;
  return {
    timelinePct: none ? 0 : n === 1 ? 100 : Math.max(0, 100 - 12 * q.timeGaps),
    evidencePct: none ? 0 : roundedShare(q.evidenceCovered, n, 100),
    missingScore: none ? 0 : Math.max(0, 100 - roundedShare(q.missingDocs, n, 100)),
    unansweredScore: none ? 0 : 100 - Math.min(100, roundedShare(q.unanswered, n, 120)),
    callsScore: q.callBase === 0 ? 100 : Math.max(0, 100 - roundedShare(q.unconfirmedCalls, q.callBase, 100)),
    contradictionScore: none ? 0 : 100 - Math.min(100, 15 * q.contradictions),
    financeScore: finance.score,
  };
}

/** Rounded mean (halves up) of six components, seven when finance has a score. */
export function overallScore(total, s) {
  if (total === 0) return 0;
  const parts = [s.timelinePct, s.evidencePct, s.missingScore, s.unansweredScore, s.callsScore, s.contradictionScore];
  if (s.financeScore !== null) parts.push(s.financeScore);
  return roundedShare(parts.reduce((sum, v) => sum + v, 0), parts.length, 1);
}

const pctDot = (pct) => (pct >= 85 ? 'g' : pct >= 60 ? 'o' : 'r');
// Before the first event a share of events is no finding: its 0% is shown without a red dot.
const shareDot = (pct, total) => (total === 0 ? 'n' : pctDot(pct));
const countDot = (count, orangeUpTo) => (count === 0 ? 'g' : count <= orangeUpTo ? 'o' : 'r');

/** Everything the health card shows: element id → text, dot id → level, and the scores; from the dossier's analysis. */
export function healthScore(analysis) {
  const q = healthQuantities(analysis);
  const finance = financeOf(analysis.dossier);
  const scores = componentScores(q, finance);
  const overall = overallScore(q.total, scores);
  return {
    quantities: q,
    scores,
    overall,
    values: {
      healthOverall: `${overall}%`,
      healthTimeline: `${scores.timelinePct}%`,
      healthEvidence: `${scores.evidencePct}%`,
      healthMissing: String(q.missingDocs),
      healthQuestions: String(q.unanswered),
      healthCalls: String(q.unconfirmedCalls),
      healthFinance: finance.text,
      healthContradictions: `${q.contradictions} te controleren`,
    },
    dots: {
      dotTimeline: shareDot(scores.timelinePct, q.total),
      dotEvidence: shareDot(scores.evidencePct, q.total),
      dotMissing: countDot(q.missingDocs, 3),
      dotQuestions: countDot(q.unanswered, 3),
      dotCalls: countDot(q.unconfirmedCalls, 2),
      dotContradictions: countDot(q.contradictions, 3),
      dotFinance: finance.dot,
    },
  };
}
