// Event entry, the filter bar, the timeline and the communication overview.
import { app, commit } from './app.js';
import { $, delegate, replaceMarkup, fillList, completeLists } from './dom.js';
import { announce } from './announce.js';
import { cardIndex, focusAfterRemoval } from './focus.js';
import { text, findById, uniqueTags } from '../domain/util.js';
import { buildEvent, deleteEvent, freshFilters } from '../domain/timeline.js';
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

function addEvent(submit) {
  submit.preventDefault();
  app.state.events.push(buildEvent(readEventForm()));
  resetEventForm();
  commit();
  announce('Gebeurtenis toegevoegd');
}

function removeEvent(button) {
  const list = $('timeline');
  const event = findById(app.state.events, button.dataset.delEv);
  const index = cardIndex(list, '.event', button);
  if (!event || !deleteEvent(app.state, button.dataset.delEv)) return;
  commit();
  completeLists();
  focusAfterRemoval(list, { cardSelector: '.event', controlSelector: '[data-del-ev]', index });
  announce(`Gebeurtenis ‘${text(event.title)}’ verwijderd`);
}

function resetFilters() {
  Object.assign(app.uiFilters, freshFilters());
  $('filterQuery').value = '';
  $('filterFlag').value = 'all';
  app.render('filterOptions', 'timeline');
}

function filterOn(id, event, field) {
  $(id).addEventListener(event, (e) => {
    app.uiFilters[field] = e.target.value;
    app.render('timeline');
  });
}

export function wireEventEntry() {
  $('eventForm').addEventListener('submit', addEvent);
  filterOn('filterQuery', 'input', 'query');
  filterOn('filterActor', 'change', 'actor');
  filterOn('filterTag', 'change', 'tag');
  filterOn('filterFlag', 'change', 'flag');
  $('resetFilters').addEventListener('click', resetFilters);
  delegate($('timeline'), '[data-del-ev]', 'click', removeEvent);
  window.addEventListener('beforeprint', completeLists);
}

export function renderFilterOptions({ state, filters }) {
  const actors = actorOptions(state);
  const actorFilter = $('filterActor');
  replaceMarkup(actorFilter, optionsMarkup('Alle personen / instanties', actors));
  actorFilter.value = filters.actor;
  replaceMarkup($('eventActor'), optionsMarkup('Niet gekoppeld', actors));
  const tagFilter = $('filterTag');
  replaceMarkup(tagFilter, optionsMarkup('Alle tags', uniqueTags(state).map((tag) => ({ value: tag, label: tag }))));
  tagFilter.value = filters.tag;
}

export function renderTimeline({ analysis, filters }) {
  const container = $('timeline');
  const { ctx, events } = timelineView(analysis, filters);
  if (events.length === 0) {
    replaceMarkup(container, TIMELINE_EMPTY);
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
    replaceMarkup(container, COMMUNICATION_EMPTY);
    return;
  }
  fillList(container, {
    shell: communicationTable,
    items: events,
    markupOf: (event) => communicationRow(event, state, today),
    targetOf: (box) => box.querySelector('tbody'),
  });
}
