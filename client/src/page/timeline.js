// Event entry, the filter bar, the timeline and the communication overview.
import { app, $ } from './app.js';
import { uniqueTags } from '../domain/util.js';
import { buildEvent, deleteEvent, freshFilters } from '../domain/timeline.js';
import { html, Markup } from '../render/html.js';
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
  // One listener for every card's delete button, present and future.
  $('timeline').addEventListener('click', removeEvent);
  window.addEventListener('beforeprint', completeLists);
}

// Counts full renders: renderFilterOptions comes first in every one, so the analysis panels
// can tell one render from the next, even two in the same task.
let renderPass = 0;
export const currentRenderPass = () => renderPass;

export function renderFilterOptions() {
  renderPass += 1;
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
  const button = click.target.closest('[data-del-ev]');
  if (!button || !deleteEvent(app.state, button.dataset.delEv)) return;
  app.save();
  app.render();
}

// Long lists are filled in batches: the first (a screenful and more) at once, the rest in following tasks,
// so a render of thousands of events returns quickly and the page stays responsive.
// A newer render of the same list drops the batches still pending for the older one.
const FIRST_BATCH = 50;
const LATER_BATCH = 200;
const pendingLists = new Map();
const batchChannel = new MessageChannel();
batchChannel.port1.onmessage = ({ data: id }) => appendBatch(pendingLists.get(id));

function appendBatch(job) {
  if (!job) return;
  const { target, sources } = job;
  const end = Math.min(sources.length, job.next + LATER_BATCH);
  target.insertAdjacentHTML('beforeend', sources.slice(job.next, end).join(''));
  job.next = end;
  if (end < sources.length) batchChannel.port2.postMessage(job.id);
  else if (pendingLists.get(job.id) === job) pendingLists.delete(job.id);
}

/** Runs every pending batch now: before printing, and when a caller needs the whole list. */
export function completeLists() {
  for (const job of [...pendingLists.values()]) {
    while (job.next < job.sources.length) appendBatch(job);
  }
  pendingLists.clear();
}

// The markup each container was last given. Most renders change a few records only, and
// rebuilding an unchanged list of hundreds of cards or thousands of options costs far more
// than comparing its markup.
const lastMarkup = new WeakMap();

/** What a rebuild would leave in the form controls: each back at the value its markup gives. */
function resetSelect(select) {
  const preset = Array.prototype.findIndex.call(select.options, (option) => option.defaultSelected);
  const index = preset < 0 ? 0 : preset;
  if (select.selectedIndex !== index) select.selectedIndex = index;
}

function resetControls(container) {
  if (container.tagName === 'SELECT') {
    resetSelect(container);
    return;
  }
  for (const select of container.querySelectorAll('select')) resetSelect(select);
  for (const input of container.querySelectorAll('input')) {
    if (input.value !== input.defaultValue) input.value = input.defaultValue;
  }
}

/**
 * Sets a container's content, unless it already holds exactly this markup: then its elements
 * (and the focus among them) are kept and only its controls are put back to their markup values.
 */
export function setMarkup(container, markup) {
  const source = String(markup);
  if (container.firstChild && lastMarkup.get(container) === source) {
    resetControls(container);
    return false;
  }
  container.innerHTML = source;
  lastMarkup.set(container, source);
  return true;
}

// What each batched list was last filled with: its shell and the markup of every item.
const lastFill = new WeakMap();

const sameSources = (a, b) => a.length === b.length && a.every((source, i) => source === b[i]);

/** Content that needs no batches; drops any still pending for the container. */
export function setListContent(container, markup) {
  pendingLists.delete(container.id);
  lastFill.delete(container);
  container.innerHTML = markup.source;
}

/**
 * In a complete list (one element per item, after the shell's own elements) replaces only the
 * run between the items that stayed the same at the start and at the end: an edit, an addition
 * or a removal touches a few cards instead of thousands. False when the run is too long to
 * insert at once, or the list does not hold the elements it was filled with.
 */
function replaceChangedRun(target, before, after) {
  if (!target) return false;
  const offset = target.children.length - before.length;
  if (offset < 0) return false;
  let head = 0;
  while (head < before.length && head < after.length && before[head] === after[head]) head += 1;
  let tail = 0;
  while (tail < before.length - head && tail < after.length - head
    && before[before.length - 1 - tail] === after[after.length - 1 - tail]) tail += 1;
  const inserted = after.slice(head, after.length - tail);
  if (inserted.length > FIRST_BATCH) return false;
  const elements = target.children;
  const removed = before.length - head - tail;
  if (removed > 0) {
    const range = document.createRange();
    range.setStartBefore(elements[offset + head]);
    range.setEndAfter(elements[offset + head + removed - 1]);
    range.deleteContents();
  }
  const next = elements[offset + head];
  const markup = inserted.join('');
  if (!markup) return true;
  if (next) next.insertAdjacentHTML('beforebegin', markup);
  else target.insertAdjacentHTML('beforeend', markup);
  return true;
}

/**
 * Fills a container: shell(first markups) as its content, later items appended to targetOf(container).
 * A list that would come out exactly as it stands is left alone, its pending batches included.
 */
export function fillList(container, shell, items, markupOf, targetOf) {
  const sources = items.map((item) => markupOf(item).source);
  const frame = shell([]).source;
  const last = lastFill.get(container);
  if (last && container.firstChild && last.frame === frame) {
    if (sameSources(last.sources, sources)) return;
    if (!pendingLists.has(container.id) && replaceChangedRun(targetOf(container), last.sources, sources)) {
      lastFill.set(container, { frame, sources });
      return;
    }
  }
  lastFill.set(container, { frame, sources });
  pendingLists.delete(container.id);
  const first = Math.min(sources.length, FIRST_BATCH);
  container.innerHTML = shell(new Markup(sources.slice(0, first).join(''))).source;
  if (first === sources.length) return;
  const job = { id: container.id, target: targetOf(container), sources, next: first };
  pendingLists.set(job.id, job);
  batchChannel.port2.postMessage(job.id);
}

export function renderTimeline() {
  const container = $('timeline');
  const { ctx, events } = timelineView(app.state, app.uiFilters, app.today());
  if (events.length === 0) {
    setListContent(container, TIMELINE_EMPTY);
    return;
  }
  fillList(container, (cards) => html`<div class="timeline">${cards}</div>`, events,
    (event) => eventCard(event, ctx), (box) => box.firstElementChild);
}

export function renderCommunication() {
  const container = $('communicationOverview');
  const events = communicationEvents(app.state);
  if (events.length === 0) {
    setListContent(container, COMMUNICATION_EMPTY);
    return;
  }
  const today = app.today();
  fillList(container, communicationTable, events, (event) => communicationRow(event, app.state, today),
    (box) => box.querySelector('tbody'));
}
