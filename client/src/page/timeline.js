// Event entry, the filter bar, the timeline and the communication overview.
import { app, commit } from './app.js';
import { $, delegate, setMarkup, fillList, completeLists, setTexts } from './dom.js';
import { announce } from './announce.js';
import { cardIndex, focusAfterRemoval } from './focus.js';
import { showAdded, wireAddedStatus, elementWith } from './feedback.js';
import { choicesOf, wireEdits } from './editing.js';
import { findById, uniqueTags } from '../domain/util.js';
import { buildEvent, deleteEvent, editEvent, freshFilters, filtersActive } from '../domain/timeline.js';
import { removedMessage } from '../domain/undo.js';
import { html } from '../render/html.js';
import {
  optionsMarkup, actorOptions, timelineView, eventCard, TIMELINE_EMPTY, communicationEvents, communicationRow,
  communicationTable, COMMUNICATION_EMPTY,
} from '../render/timeline.js';

const FORM_FIELDS = {
  date: 'eventDate',
  type: 'eventType',
  title: 'eventTitle',
  desc: 'eventDesc',
  actorId: 'eventActor',
  tags: 'eventTags',
  evidenceId: 'eventEvidence',
  confidence: 'eventConfidence',
  followupSent: 'followupSent',
  followupDate: 'followupDate',
  responseStatus: 'responseStatus',
  responseDate: 'responseDate',
};

function readEventForm() {
  const fields = {};
  for (const [name, id] of Object.entries(FORM_FIELDS)) fields[name] = $(id).value;
  return fields;
}

function resetEventForm() {
  for (const id of Object.values(FORM_FIELDS)) {
    const control = $(id);
    if (control.tagName === 'SELECT') control.selectedIndex = 0;
    else control.value = '';
  }
  $('eventConfidence').value = 'onbevestigd';
  $('followupSent').value = 'nvt';
  $('responseStatus').value = 'nvt';
  $('eventDate').value = app.today();
}

const eventCardOf = (id) => {
  completeLists();
  return elementWith($('timeline'), 'article.event', 'data-id', id);
};

/** The new event's card; following the link clears filters that hide it (`quiet`: only look). */
function locateEvent(id, { quiet = false } = {}) {
  const card = eventCardOf(id);
  if (card || quiet || !filtersActive(app.uiFilters)) return card;
  resetFilters();
  return eventCardOf(id);
}

function addEvent(submit) {
  submit.preventDefault();
  const event = buildEvent(readEventForm());
  app.state.events.push(event);
  resetEventForm();
  commit();
  showAdded('eventAdded', 'Gebeurtenis toegevoegd', (options) => locateEvent(event.id, options));
}

function removeEvent(button) {
  const list = $('timeline');
  const event = findById(app.state.events, button.dataset.delEv);
  const index = cardIndex(list, '.event', button);
  if (!event || !deleteEvent(app.state, button.dataset.delEv)) return;
  commit({ undo: removedMessage('Gebeurtenis', event.title) });
  completeLists();
  focusAfterRemoval(list, { cardSelector: '.event', controlSelector: '[data-del-ev]', index });
}

function resetFilters() {
  Object.assign(app.uiFilters, freshFilters());
  $('filterQuery').value = '';
  $('filterFlag').value = 'all';
  app.render('filterOptions', 'timeline');
  announceCount();
}

// Read out once typing pauses (the live region takes only the last of quick announcements).
function announceCount() {
  announce($('filterCount').textContent);
}

function filterOn(id, event, field) {
  $(id).addEventListener(event, (e) => {
    app.uiFilters[field] = e.target.value;
    app.render('timeline');
    announceCount();
  });
}

// --- edit in place ------------------------------------------------------------

let eventChoices = null;

function wireEventEdits(timeline) {
  eventChoices = {
    type: choicesOf($('eventType')),
    confidence: choicesOf($('eventConfidence')),
    followupSent: choicesOf($('followupSent')),
    responseStatus: choicesOf($('responseStatus')),
  };
  wireEdits(timeline, {
    kind: 'event',
    open: 'data-edit-ev',
    form: 'data-event-form',
    fields: Object.keys(FORM_FIELDS),
    apply: (id, fields) => editEvent(app.state, id, fields),
    panel: 'timeline',
    titleField: 'title',
    label: 'Gebeurtenis',
  });
}

export function wireEventEntry() {
  $('eventForm').addEventListener('submit', addEvent);
  wireAddedStatus('eventAdded', $('eventForm'));
  filterOn('filterQuery', 'input', 'query');
  filterOn('filterActor', 'change', 'actor');
  filterOn('filterTag', 'change', 'tag');
  filterOn('filterFlag', 'change', 'flag');
  $('resetFilters').addEventListener('click', resetFilters);
  delegate($('timeline'), '[data-del-ev]', 'click', removeEvent);
  wireEventEdits($('timeline'));
  window.addEventListener('beforeprint', completeLists);
}

export function renderFilterOptions({ state, filters }) {
  const actors = actorOptions(state);
  const actorFilter = $('filterActor');
  setMarkup(actorFilter, optionsMarkup('Alle personen / instanties', actors));
  actorFilter.value = filters.actor;
  keepingChoice($('eventActor'), (select) => setMarkup(select, optionsMarkup('Niet gekoppeld', actors)));
  const tagFilter = $('filterTag');
  setMarkup(tagFilter, optionsMarkup('Alle tags', uniqueTags(state).map((tag) => ({ value: tag, label: tag }))));
  tagFilter.value = filters.tag;
}

/** A half-filled form keeps its choice across a rebuild of the options, while that option exists. */
function keepingChoice(select, rebuild) {
  const previous = select.value;
  rebuild(select);
  if (previous && Array.prototype.some.call(select.options, (option) => option.value === previous)) select.value = previous;
}

function renderFilterState(shown, total, active) {
  setTexts({ filterCount: `${shown} van ${total} ${total === 1 ? 'gebeurtenis' : 'gebeurtenissen'}` });
  $('filtersActive').classList.toggle('hidden', !active);
  $('filterSection').classList.toggle('filters-on', active);
}

export function renderTimeline({ analysis, filters, editing }) {
  const container = $('timeline');
  const { ctx, events } = timelineView(analysis, filters, { editing: editing.event, choices: eventChoices });
  renderFilterState(events.length, analysis.dossier.events.length, filtersActive(filters));
  if (events.length === 0) {
    setMarkup(container, TIMELINE_EMPTY);
    return;
  }
  fillList(container, {
    shell: (cards) => html`<div class="timeline">${cards}</div>`,
    items: events,
    markupOf: (event) => eventCard(event, ctx),
    targetOf: (box) => box.firstElementChild,
  });
}

export function renderCommunication({ state, today }) {
  const container = $('communicationOverview');
  const events = communicationEvents(state);
  if (events.length === 0) {
    setMarkup(container, COMMUNICATION_EMPTY);
    return;
  }
  fillList(container, {
    shell: communicationTable,
    items: events,
    markupOf: (event) => communicationRow(event, state, today),
    targetOf: (box) => box.querySelector('tbody'),
    rows: true,
  });
}
