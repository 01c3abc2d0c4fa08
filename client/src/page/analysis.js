// Gap panel, signals with the groups of the contradiction rule, health card with its navigation,
// priority panel (with an empty dossier's first steps) and the side counters.
// The time gaps, contradictions and signals come from the render's shared analysis.
import { app, commit } from './app.js';
import { $, delegate, setTexts, setMarkup, replaceMarkup, drawList, completeLists } from './dom.js';
import { focusSection, focusInView } from './focus.js';
import { definePanel } from './panels.js';
import { detectGaps, evidenceCoverage } from '../domain/gaps.js';
import { healthScore } from '../domain/health.js';
import { priorityPanel, dossierStats } from '../domain/priority.js';
import {
  gapList, insightsMarkup, nowListMarkup, contradictionGroupsMarkup,
} from '../render/analysis.js';
import { contradictionGroups } from '../domain/followup.js';
import { markRecurring } from '../domain/recurring.js';
import { elementWith } from './feedback.js';

const HIGHLIGHT_MS = 2000;
const DELAYED_HIGHLIGHT_MS = 120;

function renderGaps({ state, analysis }) {
  drawList($('gapOverview'), gapList(evidenceCoverage(state), detectGaps(analysis)), { targetOf: (box) => box });
}

function renderInsights({ analysis }) {
  setMarkup($('insights'), insightsMarkup(analysis.insights));
}

// A dot's level in words, for those who cannot tell the colours apart or do not see them.
const LEVEL_WORDS = { g: 'In orde: ', o: 'Aandacht: ', r: 'Probleem: ', n: 'Neutraal: ' };

function setDot(id, level) {
  const dot = $(id);
  if (!dot) return;
  const name = `dot ${level}`;
  if (dot.className !== name) dot.className = name;
  const words = dot.querySelector('.visually-hidden');
  const said = LEVEL_WORDS[level] || '';
  if (words && words.textContent !== said) words.textContent = said;
}

function renderHealth({ analysis }) {
  const health = healthScore(analysis);
  setTexts(health.values);
  for (const [id, level] of Object.entries(health.dots)) setDot(id, level);
}

function renderNow({ state, today, reminders = [], available }) {
  const panel = priorityPanel(state, today, reminders, available);
  setTexts(panel.counters);
  // A handful of rows, always rebuilt: refreshing the priority panel alone (after a checklist
  // choice) redraws it for real.
  replaceMarkup($('nowList'), nowListMarkup(panel.rows, panel.steps));
}

function renderStats({ analysis }) {
  setTexts(dossierStats(analysis));
}

function clearTargets() {
  for (const element of document.querySelectorAll('.targeted')) element.classList.remove('targeted');
}

/** Marks the matches and, 2 s later, unmarks exactly those (a later navigation's marks stay). */
function flashTargets(selector) {
  const matched = [...document.querySelectorAll(selector)];
  for (const element of matched) element.classList.add('targeted');
  if (matched.length > 0) {
    setTimeout(() => {
      for (const element of matched) element.classList.remove('targeted');
    }, HIGHLIGHT_MS);
  }
  return matched;
}

/** Scrolls to the section and moves the focus to its heading, so Tab goes on from there. */
function goToSection(id) {
  focusSection(id);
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

// The delayed highlight of the latest navigation; a later navigation cancels it, so it
// never marks cards after that one has run.
let delayedHighlight = null;

function navigateHealth(kind) {
  clearTimeout(delayedHighlight);
  delayedHighlight = null;
  clearTargets();
  const target = Object.hasOwn(NAVIGATION, kind) ? NAVIGATION[kind] : null;
  if (!target) return;
  if (target.flag !== null) {
    app.uiFilters.flag = target.flag;
    $('filterFlag').value = target.flag;
    app.render('timeline');
  }
  // The highlights below must find every card, also those of lists still filling in batches.
  completeLists();
  goToSection(target.section);
  if (target.now) flashTargets(target.now);
  if (target.later) {
    delayedHighlight = setTimeout(() => {
      delayedHighlight = null;
      flashTargets(target.later);
    }, DELAYED_HIGHLIGHT_MS);
  }
}

function activateOnKey(keydown) {
  if (keydown.key !== 'Enter' && keydown.key !== ' ') return;
  keydown.preventDefault();
  navigateHealth(keydown.currentTarget.dataset.nav);
}

function wireHealthNavigation() {
  for (const item of document.querySelectorAll('[data-nav]')) {
    item.addEventListener('click', () => navigateHealth(item.dataset.nav));
    item.addEventListener('keydown', activateOnKey);
  }
}

// --- first steps and recurring groups ----------------------------------------------

/** A first step leads to its field: the focus goes there, so the keyboard goes on from it. */
function goToFirstStep(button) {
  const field = $(button.dataset.firstStep);
  if (field) focusInView(field);
}

const groupButton = (attribute, key) => elementWith($('contradictionGroups'), `[${attribute}]`, attribute, key);

/** Marks a group as recurring, or takes the mark away; undoable, and the focus stays on the group. */
function markGroup(button, recurring) {
  const key = button.getAttribute(recurring ? 'data-recurring' : 'data-unrecurring');
  const group = contradictionGroups(app.state).find((g) => g.key === key);
  if (!group || !markRecurring(app.state, key, recurring)) return;
  const title = group.title.trim();
  commit({ undo: recurring ? `‘${title}’ gemarkeerd als terugkerende gebeurtenis, geen tegenstrijdigheid` : `‘${title}’ telt weer als mogelijke tegenstrijdigheid` });
  const next = groupButton(recurring ? 'data-unrecurring' : 'data-recurring', key);
  if (next) focusInView(next);
}

function wireAnalysis() {
  wireHealthNavigation();
  delegate($('nowList'), '[data-first-step]', 'click', goToFirstStep);
  delegate($('contradictionGroups'), '[data-recurring]', 'click', (button) => markGroup(button, true));
  delegate($('contradictionGroups'), '[data-unrecurring]', 'click', (button) => markGroup(button, false));
}

function renderContradictionGroups({ analysis }) {
  setMarkup($('contradictionGroups'), contradictionGroupsMarkup(analysis.contradictionGroups));
}

// The top of the window when the page opens: the health card, the priorities and the dossier
// card's counters (firstScreen).
export const analysisPanel = definePanel({
  name: 'analysis',
  wire: wireAnalysis,
  renders: [
    { name: 'gaps', draw: renderGaps, places: ['gapOverview'] },
    { name: 'insights', draw: renderInsights, places: ['insights'] },
    { name: 'contradictionGroups', draw: renderContradictionGroups, places: ['contradictionGroups'] },
    { name: 'health', draw: renderHealth, firstScreen: true },
    { name: 'now', draw: renderNow, places: ['nowList'], firstScreen: true },
    { name: 'stats', draw: renderStats, firstScreen: true },
  ],
  readControls: ['[data-nav]'],
});
