import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  signal, status, filteredEvents, freshFilters, sortTimeline, buildEvent, deleteEvent, hasFollowup,
} from '../../src/domain/timeline.js';
import { uniqueTags } from '../../src/domain/util.js';
import { ev, dossier } from './analysis-fixtures.js';

test('signal of a follow-up value', () => {
  const cases = [['yes', 'green', 'Ja'], ['no', 'red', 'Nee'], ['pending', 'yellow', 'In afwachting'],
    ['nvt', 'gray', 'N.v.t.'], ['', 'gray', 'N.v.t.'], [undefined, 'gray', 'N.v.t.'], ['YES', 'gray', 'N.v.t.']];
  for (const [value, c, l] of cases) assert.deepEqual(signal(value), { c, l }, String(value));
});

test('status: linked by a non-empty id, the first matching row wins', () => {
  const cases = [
    [{ evidenceId: 'doc_1', confidence: 'vaststaand' }, 'Vaststaand', 'good'],
    [{ evidenceId: 'doc_1', confidence: 'aanwijzing' }, 'Sterke aanwijzing', 'warn'],
    [{ evidenceId: 'doc_1', confidence: 'onbevestigd' }, 'Onbevestigd', 'warn'],
    [{ evidenceId: 'doc_gone', confidence: 'iets anders' }, 'Onbevestigd', 'warn'],
    [{ evidenceId: '', confidence: 'vaststaand' }, 'Geen bewijs gekoppeld', 'missing'],
    [{ evidenceId: undefined, confidence: 'aanwijzing' }, 'Geen bewijs gekoppeld', 'missing'],
  ];
  for (const [fields, t, c] of cases) assert.deepEqual(status(ev(fields)), { t, c }, JSON.stringify(fields));
});

test('hasFollowup: any follow-up value other than empty and "nvt"', () => {
  const cases = [[{}, false], [{ followupSent: 'yes' }, true], [{ responseStatus: 'no' }, true],
    [{ followupSent: '', responseStatus: undefined }, false], [{ followupSent: 'nvt', responseStatus: 'pending' }, true]];
  for (const [fields, expected] of cases) assert.equal(hasFollowup(ev(fields)), expected, JSON.stringify(fields));
});

function filterFixture() {
  return dossier({
    actors: [{ id: 'actor_1', name: 'Consulent Janssens', ref: 'OCJ/2026/117' }, { id: 'actor_2', name: 'School' }],
    evidence: [
      { id: 'doc_1', name: 'beschikking_12032025.pdf', zelvoCode: 'JRB', zelvoNumber: '3', zelvoContent: 'Vonnis hoger beroep',
        zelvoDate: '2025-03-12' },
      { id: 'doc_2', name: 'foto.jpg' },
    ],
    events: [
      ev({ id: 'brief', type: 'Brief', title: 'Brief van de rechtbank', desc: 'Oproeping', tags: ['parket'],
        evidenceId: 'doc_1' }),
      ev({ id: 'call', type: 'Gesprek / telefoon', title: 'Telefoon met consulent', desc: 'Afspraak bevestigd',
        actorId: 'actor_1', followupSent: 'no', evidenceId: '', tags: ['School', 'ocj'] }),
      ev({ id: 'mail', type: 'E-mail', title: 'Mail aan school', desc: 'Vraag om info', actorId: 'actor_2',
        responseStatus: 'pending', tags: 'school, verslag' }),
      ev({ id: 'again1', type: 'Verslag', title: 'Verslag van het CLB', date: '2026-01-01', responseStatus: 'no' }),
      ev({ id: 'again2', type: 'Verslag', title: 'verslag van het clb', date: '2026-02-01' }),
      ev({ id: 'ghost', type: 'Andere', title: 'Onbekende actor', actorId: 'actor_weg' }),
      ev({ id: 'accented', type: 'Andere', title: 'Téléfoon met cônsulent', evidenceId: 'doc_gone' }),
    ],
  });
}

test('filteredEvents: query, actor, tag and flag, in stored order', () => {
  const d = filterFixture();
  const cases = [
    ['nothing set', {}, ['brief', 'call', 'mail', 'again1', 'again2', 'ghost', 'accented']],
    ['type word, small letters and spaces', { query: '  brief ' }, ['brief']],
    ['across title and description', { query: 'consulent afspraak' }, ['call']],
    ['the actor name', { query: 'janssens' }, ['call']],
    ['a tag', { query: 'ocj' }, ['call']],
    ['a text-form tag', { query: 'verslag' }, ['mail', 'again1', 'again2']],
    ['accents aside in the query', { query: 'rechtbánk' }, ['brief']],
    ['accents aside in the text', { query: 'telefoon met consulent' }, ['call', 'accented']],
    ['an accented query finds the plain text too', { query: 'téléfoon' }, ['call', 'accented']],
    ['words in any order and any field', { query: 'bevestigd telefoon janssens' }, ['call']],
    ['every word must occur', { query: 'telefoon rechtbank' }, []],
    ['a word of the event and one of its file', { query: 'oproeping hoger' }, ['brief']],
    ['the date of the linked file, typed day first', { query: '12/03/2025' }, ['brief']],
    ['the event date in each written form', { query: '1-1-2026' }, ['again1']],
    ['the linked file name', { query: 'BESCHIKKING' }, ['brief']],
    ['the linked generated name', { query: 'jrb03-vonnis-hoger-beroep' }, ['brief']],
    ['the linked person reference', { query: 'ocj/2026/117' }, ['call']],
    ['a file no event links', { query: 'foto' }, []],
    ['no match', { query: 'zzz' }, []],
    ['actor', { actor: 'actor_2' }, ['mail']],
    ['deleted actor keeps filtering', { actor: 'actor_deleted' }, []],
    ['tag exact case', { tag: 'school' }, ['mail']],
    ['tag other case', { tag: 'School' }, ['call']],
    ['missing flag', { flag: 'missing' }, ['call']],
    ['unanswered flag', { flag: 'unanswered' }, ['mail', 'again1']],
    ['calls flag', { flag: 'calls' }, ['call']],
    ['contradictions flag', { flag: 'contradictions' }, ['again1', 'again2']],
    ['combined', { query: 'verslag', flag: 'unanswered' }, ['mail', 'again1']],
  ];
  for (const [name, filters, ids] of cases) {
    assert.deepEqual(filteredEvents(d, { ...freshFilters(), ...filters }).map((e) => e.id), ids, name);
  }
});

test('the calls flag needs followupSent "no"', () => {
  const call = (followupSent) => dossier({ events: [ev({ type: 'Gesprek / telefoon', followupSent })] });
  assert.equal(filteredEvents(call('no'), { ...freshFilters(), flag: 'calls' }).length, 1);
  assert.equal(filteredEvents(call('nvt'), { ...freshFilters(), flag: 'calls' }).length, 0);
});

test('sortTimeline: undated first, then by date, ties in stored order, dates that are none last', () => {
  const events = [
    ev({ id: 'b1', date: '2026-05-02' }), ev({ id: 'a', date: '2026-05-01' }), ev({ id: 'b2', date: '2026-05-02' }),
    ev({ id: 'none', date: '' }), ev({ id: 'junk', date: 'mei' }), ev({ id: 'b3', date: '2026-05-02' }),
    ev({ id: 'six', date: '202024-03-09' }), ev({ id: 'old', date: '1899-12-31' }), ev({ id: 'blank', date: '  ' }),
  ];
  assert.deepEqual(sortTimeline(events).map((e) => e.id), ['none', 'blank', 'a', 'b1', 'b2', 'b3', 'junk', 'six', 'old']);
  assert.equal(events[0].id, 'b1', 'the stored list is left alone');
});

test('sortTimeline gives the order anew whenever an event or its date changed, also in place, and a list of its own each time', () => {
  const events = [{ id: 'a', date: '2026-03-01' }, { id: 'b', date: '2026-01-01' }, { id: 'c', date: '2026-02-01' }];
  const ids = (list) => list.map((e) => e.id);
  const first = sortTimeline(events);
  assert.deepEqual(ids(first), ['b', 'c', 'a']);
  first.reverse();
  assert.deepEqual(ids(sortTimeline(events)), ['b', 'c', 'a'], 'what a caller does with its list changes no later answer');
  events[0].date = '2025-12-01';
  assert.deepEqual(ids(sortTimeline(events)), ['a', 'b', 'c'], 'a date changed in place');
  events[1] = { id: 'd', date: '2027-01-01' };
  assert.deepEqual(ids(sortTimeline(events)), ['a', 'c', 'd'], 'an event replaced');
  assert.deepEqual(ids(sortTimeline(events.slice(1))), ['c', 'd'], 'another list of the same events');
  assert.deepEqual(ids(sortTimeline([...events].reverse())), ['a', 'c', 'd']);
  const tie = [{ id: 'x', date: '2026-01-01' }, { id: 'y', date: '2026-01-01' }];
  assert.deepEqual(ids(sortTimeline(tie)), ['x', 'y']);
  assert.deepEqual(ids(sortTimeline([tie[1], tie[0]])), ['y', 'x'], 'equal dates keep the order given');
});

test('buildEvent trims texts, splits tags and keeps the record member order', () => {
  const e = buildEvent({
    date: '2026-08-01', type: 'Brief', title: '  Brief  ', desc: '\n regel 1\nregel 2 \n', actorId: '',
    tags: ' school , ,parket,school ,', evidenceIds: ['doc_1', 'doc_2', 'doc_1', ''], confidence: 'onbevestigd', followupSent: 'nvt',
    followupDate: '', responseStatus: 'nvt', responseDate: '',
  }, 'ev_1');
  assert.deepEqual(Object.keys(e), ['id', 'date', 'type', 'title', 'desc', 'actorId', 'tags', 'evidenceId', 'evidenceIds',
    'confidence', 'followupSent', 'followupDate', 'responseStatus', 'responseDate']);
  assert.deepEqual([e.evidenceId, e.evidenceIds], ['doc_1', ['doc_1', 'doc_2']], 'each document once, the first also as the single link');
  assert.deepEqual([buildEvent({}).evidenceId, buildEvent({}).evidenceIds], ['', []]);
  assert.equal(e.title, 'Brief');
  assert.equal(e.desc, 'regel 1\nregel 2');
  assert.deepEqual(e.tags, ['school', 'parket', 'school']);
  assert.deepEqual(uniqueTags(dossier({ events: [e] })), ['parket', 'school']);
  assert.match(buildEvent({}).id, /^ev_[0-9a-z]+$/);
});

test('deleteEvent removes only that event and leaves tasks linked to it', () => {
  const d = dossier({ events: [ev({ id: 'x' }), ev({ id: 'y' })], tasks: [{ id: 't', eventId: 'x' }] });
  assert.equal(deleteEvent(d, 'x'), true);
  assert.equal(deleteEvent(d, 'x'), false);
  assert.deepEqual(d.events.map((e) => e.id), ['y']);
  assert.equal(d.tasks[0].eventId, 'x');
  const imported = dossier({ events: [ev({ id: 7 })] });
  assert.equal(deleteEvent(imported, '7'), true, 'a numeric id matches its attribute text');
});
