// Several sources per fact: how an event's links are read (also from older files and from
// files an older version changed), written, added and taken away, and that every rule asking
// whether an event has evidence sees them all.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  linkedEvidenceIds, setEvidenceLinks, addEvidenceLink, removeEvidenceLink, withBothLinks, eventsByItem,
} from '../../src/domain/links.js';
import { buildRecord } from '../../src/domain/record.js';
import { deleteEvidence } from '../../src/domain/worklists.js';
import { exportText } from '../../src/domain/backup.js';
import { isWithoutEvidence } from '../../src/domain/followup.js';
import { status, eventFlags } from '../../src/domain/timeline.js';
import { detectGaps, evidenceCoverage } from '../../src/domain/gaps.js';
import { dossierAnalysis } from '../../src/domain/analysis.js';
import { timelineCSV, structureCounts } from '../../src/domain/formats.js';

test('the linked ids: the list, the single id of an older file, and an older version’s change of that one', () => {
  const cases = [
    [{ evidenceId: 'doc_1' }, ['doc_1'], 'an older file: its one link'],
    [{ evidenceId: '' }, [], 'no link'],
    [{}, [], 'no member at all'],
    [{ evidenceId: 7 }, ['7'], 'ids read as text'],
    [{ evidenceId: 'doc_1', evidenceIds: ['doc_1', 'doc_2', 'doc_1', '', null] }, ['doc_1', 'doc_2'], 'each once, empties dropped'],
    [{ evidenceId: '', evidenceIds: [] }, [], 'written without links'],
    [{ evidenceId: 'doc_9', evidenceIds: ['doc_1', 'doc_2'] }, ['doc_9', 'doc_2'], 'an older version replaced the first link'],
    [{ evidenceId: '', evidenceIds: ['doc_1', 'doc_2'] }, ['doc_2'], 'an older version cleared the first link'],
    [{ evidenceId: 'doc_9', evidenceIds: [] }, ['doc_9'], 'an older version linked one where there was none'],
    [{ evidenceId: 'doc_2', evidenceIds: ['doc_1', 'doc_2'] }, ['doc_2'], 'that change to a later link of the list'],
    [{ evidenceId: 'doc_9', evidenceIds: 'doc_1' }, ['doc_9'], 'no list: the single id stands'],
  ];
  for (const [event, ids, why] of cases) assert.deepEqual(linkedEvidenceIds(event), ids, why);
});

test('links are written as the list beside its first entry, added at the end and taken away, each once', () => {
  const event = { id: 'ev_1', title: 'Overdracht', tags: [], evidenceId: 'doc_1', confidence: 'vaststaand' };
  assert.equal(addEvidenceLink(event, 'doc_2'), true);
  assert.equal(addEvidenceLink(event, 'doc_2'), false, 'a second link to one item is none');
  assert.equal(addEvidenceLink(event, ''), false);
  assert.deepEqual(Object.keys(event), ['id', 'title', 'tags', 'evidenceId', 'evidenceIds', 'confidence'], 'the list stands beside the single id');
  assert.deepEqual([event.evidenceId, event.evidenceIds], ['doc_1', ['doc_1', 'doc_2']]);

  assert.equal(removeEvidenceLink(event, 'doc_1'), true);
  assert.deepEqual([event.evidenceId, event.evidenceIds], ['doc_2', ['doc_2']], 'the next link becomes the one older versions read');
  assert.equal(removeEvidenceLink(event, 'doc_1'), false);
  assert.equal(removeEvidenceLink(event, 'doc_2'), true);
  assert.deepEqual([event.evidenceId, event.evidenceIds], ['', []]);

  const hostile = JSON.parse('{"__proto__": {"x": 1}, "evidenceId": "d"}');
  setEvidenceLinks(hostile, ['d', 'e']);
  assert.deepEqual(Object.keys(hostile), ['__proto__', 'evidenceId', 'evidenceIds'], 'a member named __proto__ stays a member');
});

test('an export writes both members for every event, an older event’s list beside its single id', () => {
  const dossier = buildRecord({
    events: [
      { id: 'old', evidenceId: 'doc_1', confidence: 'vaststaand' },
      { id: 'none', title: 'x' },
      { id: 'changed', evidenceId: 'doc_9', evidenceIds: ['doc_1', 'doc_2'], confidence: 'aanwijzing' },
    ],
    evidence: [],
  });
  const written = JSON.parse(exportText(dossier, '2026-08-21T12:00:00.000Z')).events;
  assert.deepEqual(written, [
    { id: 'old', evidenceId: 'doc_1', evidenceIds: ['doc_1'], confidence: 'vaststaand' },
    { id: 'none', title: 'x', evidenceId: '', evidenceIds: [] },
    { id: 'changed', evidenceId: 'doc_9', evidenceIds: ['doc_9', 'doc_2'], confidence: 'aanwijzing' },
  ]);
  assert.deepEqual(Object.keys(written[0]), ['id', 'evidenceId', 'evidenceIds', 'confidence']);
  assert.deepEqual(dossier.events[0], { id: 'old', evidenceId: 'doc_1', confidence: 'vaststaand' }, 'the record itself is left as it is');
  assert.deepEqual(withBothLinks({ evidenceIds: ['a'], evidenceId: 'a' }), { evidenceIds: ['a'], evidenceId: 'a' });
});

function event(id, links, fields = {}) {
  return {
    id, date: '2026-08-01', type: 'E-mail', title: `Titel ${id}`, desc: '', actorId: '', tags: [],
    evidenceId: links[0] || '', evidenceIds: links, confidence: 'vaststaand', followupSent: 'nvt', followupDate: '',
    responseStatus: 'nvt', responseDate: '', ...fields,
  };
}

const ITEMS = [
  { id: 'd1', name: 'foto.jpg', zelvoCode: 'FOTO', zelvoNumber: '01', zelvoContent: 'overdracht', zelvoDate: '2026-08-01' },
  { id: 'd2', name: 'chat.txt', zelvoCode: 'CHAT', zelvoNumber: '01', zelvoContent: 'chat met Tom', zelvoDate: '2026-08-01' },
  { id: 'd3', name: 'mail.eml' },
];

test('deleting an item takes it out of every event, the other links stay in their order', () => {
  const dossier = buildRecord({
    evidence: ITEMS,
    events: [event('e1', ['d1', 'd2']), event('e2', ['d3', 'd1', 'd2']), event('e3', ['d3']), { id: 'e4', evidenceId: 'd1' }],
  });
  assert.equal(deleteEvidence(dossier, 'd1').id, 'd1');
  assert.deepEqual(dossier.events.map(linkedEvidenceIds), [['d2'], ['d3', 'd2'], ['d3'], []]);
  assert.deepEqual(dossier.events.map((e) => e.evidenceId), ['d2', 'd3', 'd3', '']);
});

test('every rule that asks whether an event has evidence sees all its links', () => {
  // e1 rests on its second link alone (an older version cleared the first); e2 has none.
  const dossier = buildRecord({
    evidence: ITEMS,
    events: [event('e1', ['d1', 'd2'], { evidenceId: '' }), event('e2', []), event('e3', ['d2', 'd3'])],
  });
  const [e1, e2, e3] = dossier.events;
  assert.deepEqual(dossier.events.map(isWithoutEvidence), [false, true, false]);
  assert.deepEqual([status(e1).t, status(e2).t, status(e3).t], ['Vaststaand', 'Geen bewijs gekoppeld', 'Vaststaand']);
  assert.deepEqual(dossier.events.map((e) => eventFlags(e, new Set()).missing), [false, true, false]);
  const analysis = dossierAnalysis(dossier, '2026-08-22');
  assert.deepEqual(detectGaps(analysis).filter((g) => g.k === 'evidence').map((g) => g.t), ['Geen bewijs gekoppeld: Titel e2']);
  assert.deepEqual(evidenceCoverage(dossier).pct, 67);
  assert.equal(structureCounts(dossier).withoutEvidence, 1);
  assert.equal(analysis.insights[0].t, '1 gebeurtenis(sen) zonder gekoppeld bewijs');
  assert.deepEqual([...eventsByItem(dossier.events)].map(([id, events]) => [id, events.map((e) => e.id)]),
    [['d2', ['e1', 'e3']], ['d3', ['e3']]]);
});

test('the timeline CSV joins several names with " | ", leaves out an item that is gone, and is unchanged for one or none', () => {
  const dossier = buildRecord({
    evidence: ITEMS,
    events: [event('e1', ['d2', 'gone', 'd3', 'd1']), event('e2', ['d1']), event('e3', []), { ...event('e4', []), evidenceIds: undefined, evidenceId: 'd3' }],
  });
  const cells = timelineCSV(dossier).split('\n').slice(1).map((row) => row.split('";"')[4]);
  assert.deepEqual(cells, [
    'CHAT01-chat-met-tom-2026-08-01.txt | mail.eml | FOTO01-overdracht-2026-08-01.jpg',
    'FOTO01-overdracht-2026-08-01.jpg',
    '',
    'mail.eml',
  ]);
});
