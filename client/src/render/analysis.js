// Markup of the gap panel, the signal list and the priority rows.
import { html } from './html.js';
import { NOTHING_URGENT } from '../domain/priority.js';

export function coverageCard({ covered, total, pct }) {
  return html`<div class="gap-card"><div class="gap-head" style="display:flex;justify-content:space-between;gap:12px;align-items:center">
<div><b>Bewijsdekking</b><div class="muted">${covered} van ${total} gebeurtenissen met gekoppeld bewijs</div></div><b>${pct}%</b></div>
<div class="coverage"><div style="width:${pct}%"></div></div></div>`;
}

const GAP_ICONS = { time: '⚫', evidence: '🔴', chain: '🔴' };

export function gapCard(finding) {
  return html`<div class="gap-card ${finding.c}" data-gap-kind="${finding.k}"><b>${GAP_ICONS[finding.k]} ${finding.t}</b><div class="muted">${finding.x}</div></div>`;
}

/** Insight-shaped block; only signal blocks carry the text hook the navigation searches. */
export function insightBlock(row, withTextHook = false) {
  const hook = withTextHook ? html` data-insight-text="${row.t}"` : '';
  return html`<div class="insight ${row.c}"${hook}><b>${row.t}</b><div>${row.x}</div></div>`;
}

/** The panel when it holds no finding cards; null when it does. */
export function gapsWithoutFindings(coverage, findings) {
  const card = coverageCard(coverage);
  if (coverage.total === 0) return html`${card}<div class="empty">Voeg gebeurtenissen toe om gaten te detecteren.</div>`;
  if (findings.length === 0) {
    return html`${card}${insightBlock({ c: 'good', t: 'Geen structurele gaten gevonden', x: 'Volgens de ingestelde regels.' })}`;
  }
  return null;
}

export function gapsMarkup(coverage, findings) {
  return gapsWithoutFindings(coverage, findings) || html`${coverageCard(coverage)}${findings.map(gapCard)}`;
}

export function insightsMarkup(insights) {
  if (insights.length === 0) return html`<div class="empty">Nog geen signalen.</div>`;
  return html`${insights.map((row) => insightBlock(row, true))}`;
}

export function nowListMarkup(rows) {
  if (rows.length === 0) return insightBlock(NOTHING_URGENT);
  return html`${rows.map((row) => insightBlock(row))}`;
}
