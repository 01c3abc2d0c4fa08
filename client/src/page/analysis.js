// Gap panel, signals, health card with its navigation, priority panel and the side counters.
import { app, $ } from './app.js';
import { detectContradictions } from '../domain/followup.js';
import { detectGaps, evidenceCoverage, timeGaps } from '../domain/gaps.js';
import { detectInsights } from '../domain/insights.js';
import { healthScore } from '../domain/health.js';
import { priorityPanel, dossierStats } from '../domain/priority.js';
import { html } from '../render/html.js';
import {
  coverageCard, gapCard, gapsWithoutFindings, insightsMarkup, nowListMarkup,
} from '../render/analysis.js';
import {
  renderTimeline, fillList, setListContent, completeLists, currentRenderPass,
} from './timeline.js';

const HIGHLIGHT_MS = 2000;
const DELAYED_HIGHLIGHT_MS = 120;

// The panels of one render ask for the same time gaps, contradictions and signals: they are
// worked out once per render and recomputed at the next one (and at least once per task).
let shared = null;

function sharedAnalysis() {
  const state = app.state;
  const today = app.today();
  const pass = currentRenderPass();
  if (shared && shared.state === state && shared.today === today && shared.pass === pass) return shared;
  const known = { timeGaps: timeGaps(state), contradictions: detectContradictions(state) };
  shared = { state, today, pass, known, insights: detectInsights(state, today, known) };
  queueMicrotask(() => { shared = null; });
  return shared;
}

export function renderGaps() {
  const container = $('gapOverview');
  const coverage = evidenceCoverage(app.state);
  const findings = detectGaps(app.state, sharedAnalysis().known);
  const whole = gapsWithoutFindings(coverage, findings);
  if (whole) {
    setListContent(container, whole);
    return;
  }
  const card = coverageCard(coverage);
  fillList(container, (cards) => html`${card}${cards}`, findings, gapCard, (box) => box);
}

export function renderInsights() {
  $('insights').innerHTML = insightsMarkup(sharedAnalysis().insights).source;
}

export function setDot(id, level) {
  const dot = $(id);
  if (dot) dot.className = `dot ${level}`;
}

export function renderHealth() {
  const health = healthScore(app.state, sharedAnalysis().known);
  for (const [id, value] of Object.entries(health.values)) $(id).textContent = value;
  for (const [id, level] of Object.entries(health.dots)) setDot(id, level);
}

export function renderNow() {
  const panel = priorityPanel(app.state, app.today());
  for (const [id, count] of Object.entries(panel.counters)) $(id).textContent = String(count);
  $('nowList').innerHTML = nowListMarkup(panel.rows).source;
}

export function renderStats() {
  const stats = dossierStats(app.state, app.today(), sharedAnalysis().insights);
  for (const [id, count] of Object.entries(stats)) $(id).textContent = String(count);
}

export function clearTargets() {
  for (const element of document.querySelectorAll('.targeted')) element.classList.remove('targeted');
}

/** Marks the matches and, 2 s later, unmarks exactly those (a later navigation's marks stay). */
export function flashTargets(selector) {
  const matched = [...document.querySelectorAll(selector)];
  for (const element of matched) element.classList.add('targeted');
  if (matched.length > 0) {
    setTimeout(() => {
      for (const element of matched) element.classList.remove('targeted');
    }, HIGHLIGHT_MS);
  }
  return matched;
}

export function goToSection(id) {
  const section = $(id);
  if (section) section.scrollIntoView({ behavior: 'smooth', block: 'start' });
}

/** Kind → flag filter, section, immediate and delayed highlight. */
const NAVIGATION = {
  timeline: { flag: 'all', section: 'gapsSection', now: '.gap-card[data-gap-kind="time"]' },
  missing: {
    flag: 'missing', section: 'timelineSection', now: '.event[data-flag-missing="1"]',
    later: '.gap-card[data-gap-kind="evidence"]',
  },
  questions: { flag: 'unanswered', section: 'communicationSection', now: '.event[data-flag-question="1"]' },
  calls: { flag: 'calls', section: 'timelineSection', now: '.event[data-flag-call="1"]' },
  finance: { flag: null, section: 'settingsCard' },
  contradictions: {
    flag: 'contradictions', section: 'timelineSection', now: '.event[data-flag-contradiction="1"]',
    later: '.insight[data-insight-text*="tegenstrijdigheid"]',
  },
};

export function navigateHealth(kind) {
  clearTargets();
  const target = Object.hasOwn(NAVIGATION, kind) ? NAVIGATION[kind] : null;
  if (!target) return;
  if (target.flag !== null) {
    app.uiFilters.flag = target.flag;
    $('filterFlag').value = target.flag;
    renderTimeline();
  }
  // The highlights below must find every card, also those of lists still filling in batches.
  completeLists();
  goToSection(target.section);
  if (target.now) flashTargets(target.now);
  if (target.later) setTimeout(() => flashTargets(target.later), DELAYED_HIGHLIGHT_MS);
}

function activateOnKey(keydown) {
  if (keydown.key !== 'Enter' && keydown.key !== ' ') return;
  keydown.preventDefault();
  navigateHealth(keydown.currentTarget.dataset.nav);
}

export function wireHealthNavigation() {
  for (const item of document.querySelectorAll('[data-nav]')) {
    item.addEventListener('click', () => navigateHealth(item.dataset.nav));
    item.addEventListener('keydown', activateOnKey);
  }
}
