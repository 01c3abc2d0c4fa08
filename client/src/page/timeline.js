// Event entry, the filter bar, the timeline and the communication overview.
import { app, $ } from './app.js';
import { uniqueTags } from '../domain/util.js';
import { buildEvent, deleteEvent, freshFilters } from '../domain/timeline.js';
import {
  optionsMarkup, actorOptions, timelineMarkup, communicationMarkup,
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
  app.save();
  resetEventForm();
  app.render();
}

function resetFilters() {
  Object.assign(app.uiFilters, freshFilters());
  $('filterQuery').value = '';
  $('filterFlag').value = 'all';
  renderFilterOptions();
  renderTimeline();
}

function filterOn(id, event, field) {
  $(id).addEventListener(event, (e) => {
    app.uiFilters[field] = e.target.value;
    renderTimeline();
  });
}

export function wireEventEntry() {
  $('eventForm').addEventListener('submit', addEvent);
  filterOn('filterQuery', 'input', 'query');
  filterOn('filterActor', 'change', 'actor');
  filterOn('filterTag', 'change', 'tag');
  filterOn('filterFlag', 'change', 'flag');
  $('resetFilters').addEventListener('click', resetFilters);
}

export function renderFilterOptions() {
  const actors = actorOptions(app.state);
  const actorFilter = $('filterActor');
  actorFilter.innerHTML = optionsMarkup('Alle personen / instanties', actors).source;
  actorFilter.value = app.uiFilters.actor;
  $('eventActor').innerHTML = optionsMarkup('Niet gekoppeld', actors).source;
  const tagFilter = $('filterTag');
  tagFilter.innerHTML = optionsMarkup('Alle tags', uniqueTags(app.state).map((tag) => ({ value: tag, label: tag }))).source;
  tagFilter.value = app.uiFilters.tag;
}

function removeEvent(click) {
  if (deleteEvent(app.state, click.currentTarget.dataset.delEv)) {
    app.save();
    app.render();
  }
}

export function renderTimeline() {
  const container = $('timeline');
  container.innerHTML = timelineMarkup(app.state, app.uiFilters, app.today()).source;
  for (const button of container.querySelectorAll('[data-del-ev]')) button.addEventListener('click', removeEvent);
}

export function renderCommunication() {
  $('communicationOverview').innerHTML = communicationMarkup(app.state, app.today()).source;
}
