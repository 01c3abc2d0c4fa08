// Cards whose markup is kept between renders: a kept card must read exactly as one built anew
// from the same dossier, whatever changed in place since.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { timelineList, communicationList } from '../../src/render/timeline.js';
import { evidenceList } from '../../src/render/evidence.js';
import { dossierAnalysis } from '../../src/domain/analysis.js';
import { freshFilters } from '../../src/domain/timeline.js';
import { markupKeeper } from '../../src/render/html.js';
import { taskEventOptionList, taskList } from '../../src/render/worklists.js';
import { ev, dossier } from './analysis-fixtures.js';
import { listMarkup, cardSources } from './list-markup.js';

const TODAY = '2026-08-22';

/** Every card and row of the dossier, as text, the way a render on that day draws them. */
function drawn(d, today = TODAY, available = null) {
  return [
    ...cardSources(timelineList(dossierAnalysis(d, today), freshFilters())),
    ...cardSources(communicationList(d, today)),
    ...cardSources(evidenceList(d, { available })),
    ...taskEventOptionList(d).map(String),
    listMarkup(taskList(d, today)).source,
  ];
}

/** The same dossier as new objects, so nothing can be kept for it. */
const copied = (d) => JSON.parse(JSON.stringify(d));

test('after every change made in place, kept cards read as cards built from a copy', () => {
  const d = dossier({
    events: [
      ev({ id: 'e1', title: 'Zitting', actorId: 'a1', evidenceId: 'd1', followupSent: 'yes', responseStatus: 'pending', date: '2026-07-01' }),
      ev({ id: 'e2', title: 'zitting', date: '2026-07-05', evidenceId: '' }),
      ev({ id: 'e3', title: 'Gesprek', date: '2026-08-01' }),
    ],
    evidence: [{ id: 'd1', name: 'verslag.pdf', type: 'application/pdf', size: 10, stored: true }],
    actors: [{ id: 'a1', name: 'Consulent' }],
    tasks: [{ id: 't1', title: 'Bellen', eventId: 'e3', deadline: '2026-09-01', status: 'open' }],
  });
  const changes = [
    ['nothing', () => {}],
    ['an event title, in place', () => { d.events[2].title = 'Ander gesprek'; }],
    ['a title that ends a contradiction', () => { d.events[1].title = 'Iets anders'; }],
    ['the person renamed', () => { d.actors[0].name = 'Nieuwe consulent'; }],
    ['the document renamed', () => { d.evidence[0].name = 'hernoemd.pdf'; }],
    ['the document unlinked', () => { d.events[0].evidenceId = ''; }],
    ['an item field, in place', () => { d.evidence[0].zelvoCode = 'JRB'; }],
    ['the reminder threshold', () => { d.reminderThreshold = 200; }],
    ['a tag list changed inside', () => { d.events[2].tags.push('school'); }],
    ['a tag replaced inside its list', () => { d.events[2].tags[0] = 'werk'; }],
    ['a tag list of the same length put in its place', () => { d.events[2].tags = ['gezin']; }],
    ['the description removed', () => { delete d.events[2].desc; }],
    ['an event moved to another day', () => { d.events[2].date = '2026-06-30'; }],
    ['a task deadline moved, in place', () => { d.tasks[0].deadline = '2026-08-25'; }],
    ['a task marked done, in place', () => { d.tasks[0].status = 'done'; }],
    ['the task linked to another event', () => { d.tasks[0].eventId = 'e1'; }],
    ['the linked event retitled, in place', () => { d.events[0].title = 'Zitting rechtbank'; }],
  ];
  drawn(d);
  for (const [name, change] of changes) {
    change();
    assert.deepEqual(drawn(d), drawn(copied(d)), name);
  }
  // Another day and another file availability are inputs too.
  assert.deepEqual(drawn(d, '2026-12-01'), drawn(copied(d), '2026-12-01'), 'another day');
  assert.deepEqual(drawn(d, TODAY, new Set()), drawn(copied(d), TODAY, new Set()), 'file no longer in the store');
});

test('a keeper hands back the very same markup while the inputs read the same, and builds when they do not', () => {
  const kept = markupKeeper();
  const record = { title: 'a' };
  let builds = 0;
  const build = () => ({ built: (builds += 1) });
  const first = kept(record, [record, 1], build);
  assert.equal(kept(record, [record, 1], build), first);
  record.title = 'b';
  assert.notEqual(kept(record, [record, 1], build), first);
  kept(record, [record, 2], build);
  assert.equal(builds, 3);
  // Inputs made anew at every render (a list of the document's name) but reading the same.
  const name = ['brief.pdf'];
  const withName = kept(record, [name, undefined, false], build);
  assert.equal(kept(record, [['brief.pdf'], undefined, false], build), withName);
  name[0] = 'verslag.pdf';
  assert.notEqual(kept(record, [name, undefined, false], build), withName, 'an input list changed in place');
  assert.equal(builds, 5);
  // Inputs without a JSON form are never kept.
  const cyclic = {};
  cyclic.self = cyclic;
  kept(cyclic, [cyclic], build);
  kept(cyclic, [cyclic], build);
  assert.equal(builds, 7);
});

test('a keeper compares the object member by member, nested values included', () => {
  const kept = markupKeeper();
  const record = { title: 'a', tags: ['x', 'y'], extra: { n: 1, list: [1] }, mixed: ['x', { n: 1 }] };
  let builds = 0;
  const build = () => ({ built: (builds += 1) });
  kept(record, [], build);
  const changes = [
    ['a plain member', () => { record.title = 'b'; }],
    ['an item of a list of plain values', () => { record.tags[1] = 'z'; }],
    ['an item added to that list', () => { record.tags.push('w'); }],
    ['a value deep inside an object member', () => { record.extra.list[0] = 2; }],
    ['an object inside a list', () => { record.mixed[1].n = 2; }],
    ['a member added', () => { record.added = ''; }],
    ['a member removed', () => { delete record.added; }],
    ['a plain value turned into a list of it', () => { record.title = ['b']; }],
    ['members in another order', () => { const { title } = record; delete record.title; record.title = title; }],
  ];
  for (const [name, change] of changes) {
    const before = builds;
    const unchanged = kept(record, [], build);
    assert.equal(kept(record, [], build), unchanged, `${name}: kept while nothing changed`);
    change();
    kept(record, [], build);
    assert.equal(builds, before + 1, name);
  }
});
