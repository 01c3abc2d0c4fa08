// Markup of the gap panel, the signal list and the priority rows.
import { html } from './html.js';
import { NOTHING_URGENT } from '../domain/priority.js';
import { wholeList, cardList } from './lists.js';
import { showDate } from '../domain/followup.js';

function coverageCard({ covered, total, pct }) {
  return html`<div class="gap-card"><div class="gap-head" style="display:flex;justify-content:space-between;gap:12px;align-items:center">
<div><b>Bewijsdekking</b><div class="muted">${covered} van ${total} gebeurtenissen met gekoppeld bewijs</div></div><b>${pct}%</b></div>
<div class="coverage"><div style="width:${pct}%"></div></div></div>`;
}

const GAP_ICONS = { time: '⚫', evidence: '🔴', chain: '🔴' };

function gapCard(finding) {
  return html`<div class="gap-card ${finding.c}" data-gap-kind="${finding.k}"><b>${GAP_ICONS[finding.k]} ${finding.t}</b><div class="muted">${finding.x}</div></div>`;
}

/** Insight-shaped block; only signal blocks carry the text hook the navigation searches. */
function insightBlock(row, withTextHook = false) {
  const hook = withTextHook ? html` data-insight-text="${row.t}"` : '';
  return html`<div class="insight ${row.c}"${hook}><b>${row.t}</b><div>${row.x}</div></div>`;
}

/** The panel when it holds no finding cards; null when it does. */
function gapsWithoutFindings(coverage, findings) {
  const card = coverageCard(coverage);
  if (coverage.total === 0) return html`${card}<div class="empty">Voeg gebeurtenissen toe om gaten te detecteren.</div>`;
  if (findings.length === 0) {
    return html`${card}${insightBlock({ c: 'good', t: 'Geen structurele gaten gevonden', x: 'Volgens de ingestelde regels.' })}`;
  }
  return null;
}

/**
 * The gap panel: the coverage card and the findings' cards, or the coverage card with a note
 * when there are none. The coverage card leads the list as its first item, so a changed count
 * replaces that card alone.
 */
export function gapList(coverage, findings) {
  const whole = gapsWithoutFindings(coverage, findings);
  if (whole) return wholeList(whole);
  return cardList([coverage, ...findings], {
    // A finding belongs to no one record: what it says is its key.
    keyOf: (entry) => (entry === coverage ? 'coverage' : `${entry.k}\n${entry.t}\n${entry.x}`),
    markupOf: (entry) => (entry === coverage ? coverageCard(coverage) : gapCard(entry)),
  });
}

export function insightsMarkup(insights) {
  if (insights.length === 0) return html`<div class="empty">Nog geen signalen.</div>`;
  return html`${insights.map((row) => insightBlock(row, true))}`;
}

function firstStep(step) {
  const done = step.done ? html` done` : '';
  const mark = step.done ? html`<span class="step-done">✓ gedaan</span>` : '';
  return html`<li class="first-step${done}"><button type="button" class="linkbtn" data-first-step="${step.field}">${step.t}</button>${mark}<div class="mini">${step.x}</div></li>`;
}

/** Where an empty dossier starts: the first steps, each a button to its field, and the way into the demo. */
function firstStepsMarkup(steps) {
  return html`<div class="first-steps"><b id="firstStepsTitle">Zo begin je</b>
<ol aria-labelledby="firstStepsTitle">${steps.map(firstStep)}</ol>
<p class="mini">Liever eerst zien hoe het werkt? <button type="button" class="btn ghost" data-demo-start>Bekijk de demo</button> Je eigen dossier blijft apart en ongewijzigd.</p></div>`;
}

/** The priority rows; an empty dossier's first steps lead, and stand in for the all-clear block. */
export function nowListMarkup(rows, steps = null) {
  const start = steps ? firstStepsMarkup(steps) : '';
  if (rows.length === 0 && !steps) return insightBlock(NOTHING_URGENT);
  return html`${start}${rows.map((row) => insightBlock(row))}`;
}

const SHOWN_DATES = 5;

function datesText(dates) {
  const shown = dates.slice(0, SHOWN_DATES).map(showDate).join(', ');
  return dates.length > SHOWN_DATES ? `${shown} en ${dates.length - SHOWN_DATES} meer` : shown;
}

function groupItem(group) {
  const title = group.title.trim();
  const when = html`<span class="mini">${group.count} keer, op ${datesText(group.dates)}</span>`;
  if (group.recurring) {
    return html`<li class="contradiction-group recurring"><div><b>${title}</b> <span class="tag good">Terugkerend</span> ${when}</div>${
      ''}<button type="button" class="btn ghost" data-unrecurring="${group.key}" aria-label="‘${title}’ weer als mogelijke tegenstrijdigheid tellen">Weer als mogelijke tegenstrijdigheid tellen</button></li>`;
  }
  return html`<li class="contradiction-group"><div><b>${title}</b> ${when}</div>${
    ''}<button type="button" class="btn ghost" data-recurring="${group.key}" aria-label="‘${title}’: ${RECURRING_LABEL}">${RECURRING_LABEL}</button></li>`;
}

export const RECURRING_LABEL = 'Terugkerende gebeurtenis, geen tegenstrijdigheid';

/**
 * The groups of the contradiction rule, each with the button that marks it as recurring (or
 * takes the mark away); nothing when there are none.
 */
export function contradictionGroupsMarkup(groups) {
  if (groups.length === 0) return html``;
  return html`<div class="contradiction-groups"><h3 id="contradictionGroupsTitle">Dezelfde titel op verschillende data</h3>
<p class="sub">Gebeurt iets echt telkens opnieuw, zoals een overdracht elke week? Markeer het dan als terugkerend: het telt dan niet meer als mogelijke tegenstrijdigheid.</p>
<ul aria-labelledby="contradictionGroupsTitle">${groups.map(groupItem)}</ul></div>`;
}
