// Event entry, the filter bar, the timeline and the communication overview.
import { app, commit } from './app.js';
import { $, delegate, setMarkup, drawList, completeLists, setTexts } from './dom.js';
import { announce } from './tell.js';
import { cardIndex, focusAfterRemoval } from './focus.js';
import { showAdded, wireAddedStatus, elementWith } from './feedback.js';
import { wireEdits } from './editing.js';
import { readEntryForm, resetEntryForm } from './forms.js';
import { findById, uniqueTags } from '../domain/util.js';
import { linkedEvidenceIds } from '../domain/links.js';
import {
  buildEvent, deleteEvent, editEvent, freshFilters, filtersActive, addedEventMessage, hasFollowup,
} from '../domain/timeline.js';
import { confirmationOffer } from './confirmoffer.js';
import { EVENT_FORM, fieldOf } from '../domain/fields.js';
import { removedMessage } from '../domain/undo.js';
import { optionsMarkup, actorOptions } from '../render/forms.js';
import { definePanel } from './panels.js';
import { timelineList, communicationList } from '../render/timeline.js';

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
  const event = buildEvent(readEntryForm(EVENT_FORM));
  app.state.events.push(event);
  resetEntryForm(EVENT_FORM, app.today());
  // The next entry starts where this one began, at its date: from the submit button or the last
  // field, getting back there took many Shift+Tabs, and typing before that landed elsewhere.
  // Moved before the page is drawn anew, the focus does not make the browser lay out the whole
  // new page at once, in the handler, and then again for the frame.
  $(EVENT_FORM.fields[0].id).focus();
  commit();
  showAdded('eventAdded', addedEventMessage(event), (options) => locateEvent(event.id, options), confirmationOffer(event.id));
}

/** The delete button is on the card opened for editing; the focus goes on to the next card's "Bewerken". */
function removeEvent(button) {
  const list = $('timeline');
  const event = findById(app.state.events, button.dataset.delEv);
  const index = cardIndex(list, '.event', button);
  if (!event || !deleteEvent(app.state, button.dataset.delEv)) return;
  app.editing.event = '';
  commit({ undo: removedMessage('Gebeurtenis', event.title) });
  completeLists();
  focusAfterRemoval(list, { cardSelector: '.event', controlSelector: '[data-edit-ev]', index });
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

/** The ids of the items the event links to; none when the id names no event. */
const linksOf = (id) => {
  const event = findById(app.state.events, id);
  return event ? linkedEvidenceIds(event) : [];
};

function wireEventEdits(timeline) {
  let linksBefore = [];
  wireEdits(timeline, {
    record: EVENT_FORM,
    open: 'data-edit-ev',
    apply: (id, fields) => {
      linksBefore = linksOf(id);
      return editEvent(app.state, id, fields);
    },
    // A document linked anew to an event still marked unconfirmed: the undo bar offers the mark.
    offerAfter: (id) => (linksOf(id).some((link) => !linksBefore.includes(link)) ? confirmationOffer(id) : null),
    panel: 'timeline',
  });
}

function wireEventEntry() {
  $('eventForm').addEventListener('submit', addEvent);
  wireAddedStatus('eventAdded', $('eventForm'));
  filterOn('filterQuery', 'input', 'query');
  filterOn('filterActor', 'change', 'actor');
  filterOn('filterTag', 'change', 'tag');
  filterOn('filterFlag', 'change', 'flag');
  $('resetFilters').addEventListener('click', resetFilters);
  delegate($('timeline'), '[data-del-ev]', 'click', removeEvent);
  wireEventEdits($('timeline'));
  wireCommunicationRows();
  wirePrinting();
  $('eventDate').value = app.today();
}

function renderFilterOptions({ state, filters }) {
  const actors = actorOptions(state);
  const actorFilter = $('filterActor');
  setMarkup(actorFilter, optionsMarkup('Alle personen / instanties', actors));
  actorFilter.value = filters.actor;
  keepingChoice($('eventActor'), (select) => setMarkup(select, optionsMarkup(fieldOf(EVENT_FORM, 'actorId').none, actors)));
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

function renderTimeline({ analysis, filters, editing }) {
  const list = timelineList(analysis, filters, { editing: editing.event });
  renderFilterState(list.items.length, analysis.dossier.events.length, filtersActive(filters));
  drawList($('timeline'), list, { targetOf: (box) => box.firstElementChild });
}

function renderCommunication({ state, today, allRows }) {
  const list = communicationList(state, today, { all: allRows });
  setMarkup($('communicationRows'), list.note);
  drawList($('communicationOverview'), list, { targetOf: (box) => box.querySelector('tbody'), rows: true });
}

/** "Toon alle N rijen": the whole table, the focus on it (the button is gone with the note). */
function wireCommunicationRows() {
  delegate($('communicationRows'), '[data-show-all-rows]', 'click', () => {
    app.allCommunicationRows = true;
    app.render('communication');
    const table = $('communicationOverview').querySelector('.table-wrap');
    if (table) table.focus({ preventScroll: true });
    announce(`Alle ${app.state.events.filter(hasFollowup).length} rijen van het communicatie-overzicht getoond`);
  });
}

/** A printout holds every card and every row: the lists are completed, the table drawn whole for the print. */
function wirePrinting() {
  window.addEventListener('beforeprint', () => {
    app.printing = true;
    if (!app.allCommunicationRows) app.render('communication');
    completeLists();
  });
  window.addEventListener('afterprint', () => {
    app.printing = false;
    if (!app.allCommunicationRows) app.render('communication');
  });
}

export const timelinePanel = definePanel({
  name: 'timeline',
  wire: wireEventEntry,
  renders: [
    { name: 'filterOptions', draw: renderFilterOptions },
    { name: 'timeline', draw: renderTimeline, places: ['timeline'] },
    { name: 'communication', draw: renderCommunication, places: ['communicationOverview'] },
  ],
  // Filtering only reads.
  readControls: ['#filterSection *'],
});
