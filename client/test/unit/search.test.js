import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  searchTerms, datesIn, dateOfTerm, eventMatcher, searchEvidence, searchableText, foldedTexts,
} from '../../src/domain/search.js';

test('a query is its words, folded, each once; quotes keep words together; a whole date becomes year-month-day', () => {
  const cases = [
    ['', []],
    ['   ', []],
    ['Agressie  POLITIE', ['agressie', 'politie']],
    ['blauwe plek blauwe', ['blauwe', 'plek']],
    ['"Blauwe plek" école', ['blauwe plek', 'ecole']],
    ['"open quote', ['open quote']],
    ['""', []],
    ['12/03/2025', ['2025-03-12']],
    ['12-03-2025 12.03.2025 2025-03-12 2025/3/12', ['2025-03-12']],
    ['1/3/2025', ['2025-03-01']],
    ['14/03/25', ['2025-03-14']], // as chat exports write it
    ['14.03.25', ['14.03.25']], // dots with a two-digit year are as often a version number
    ['31/02/2025', ['31/02/2025']], // no such day: the text as typed
    ['12/03', ['12/03']],
    ['ocj/2026/117', ['ocj/2026/117']],
  ];
  for (const [query, terms] of cases) assert.deepEqual(searchTerms(query), terms, query);
});

test('dates written day first in a text are found, digits and impossible days aside', () => {
  const cases = [
    ['op 12/03/2025 belde ik, en 1-4-2025', ['2025-03-12', '2025-04-01']],
    ['14/03/25, 09:32 - Tom: ok', ['2025-03-14']],
    ['versie 1.2.25 en ref 2025-03-12', []], // year first is already in its searched form
    ['30/02/2025 en 112/03/2025 en 12/03/20256', []],
  ];
  for (const [value, dates] of cases) assert.deepEqual(datesIn(value), dates, value);
  assert.equal(searchableText(['Op 12/03/2025', 'Éénmalig\n  verslag']), 'op 12/03/2025 eenmalig verslag 2025-03-12');
  assert.equal(dateOfTerm('2025-02-29'), '');
  assert.equal(dateOfTerm('29/02/2024'), '2024-02-29');
});

const DOSSIER = {
  actors: [{ id: 'a1', name: 'Consulent Janssens', ref: 'OCJ/2026/117' }],
  evidence: [
    { id: 'd1', name: 'IMG_20250312_0932.jpg', zelvoCode: 'FOTO', zelvoNumber: '01', zelvoContent: 'blauwe plek', zelvoDate: '2025-03-12' },
    { id: 'd2', name: 'WhatsApp Chat met Tom.txt', zelvoCode: 'CHAT', zelvoNumber: '01', zelvoContent: 'chat met Tom', zelvoDate: '' },
    { id: 'd3', name: 'verslag_école.pdf', zelvoCode: 'SCHOOL', zelvoNumber: '01', zelvoContent: 'verslag', zelvoDate: '2025-04-02' },
  ],
  events: [
    { id: 'e1', date: '2025-03-12', type: 'Politie / parket', title: 'Agressie bij overdracht', desc: 'Politie kwam ter plaatse.',
      actorId: '', tags: ['politie'], evidenceId: 'd1' },
    { id: 'e2', date: '2025-03-20', type: 'Gesprek / telefoon', title: 'Telefoon consulent', desc: 'Afspraak gemaakt',
      actorId: 'a1', tags: [], evidenceIds: ['d2', 'd3'], evidenceId: 'd2' },
    { id: 'e3', date: '2025-04-02', type: 'E-mail', title: 'Mail aan school', desc: 'Vraag om het verslag van 02/04/2025',
      actorId: '', tags: ['school'], evidenceId: '' },
  ],
};

test('the timeline search: each word anywhere in the event, its person or any linked file', () => {
  const cases = [
    ['agressie politie', ['e1']],
    ['POLITIE agressie', ['e1']],
    ['blauwe plek', ['e1']], // the content of the linked photo
    ['foto01', ['e1']],
    ['img_2025', ['e1']],
    ['tom telefoon', ['e2']], // the second file of the list
    ['ecole', ['e2']], // the third file's name, accents aside
    ['janssens ocj/2026/117', ['e2']],
    ['12/03/2025', ['e1']],
    ['2025-04-02', ['e2', 'e3']], // the linked file's date and the event's own
    ['02-04-2025', ['e2', 'e3']],
    ['agressie tom', []],
    ['"plek blauwe"', []],
  ];
  for (const [query, ids] of cases) {
    const matches = eventMatcher(DOSSIER, query);
    assert.deepEqual(DOSSIER.events.filter(matches).map((e) => e.id), ids, query);
  }
  assert.equal(eventMatcher(DOSSIER, '  '), null, 'no words: nothing to test');
});

test('the evidence search: names, code, content, date, the titles of the events supported, and the text read', () => {
  const contents = new Map([['d2', searchableText(['14/03/25 09:32 - Tom: Je krijgt de kinderen niet.'])]]);
  const cases = [
    ['agressie', ['d1']], // the title of the event it supports
    ['overdracht foto', ['d1']],
    ['telefoon', ['d2', 'd3']],
    ['kinderen', ['d2']],
    ['14/03/2025', ['d2']],
    ['kinderen school', []],
    ['02/04/2025 verslag', ['d3']],
    ['politie', []], // the description and tags of a supported event are not the file's
  ];
  for (const [query, ids] of cases) {
    assert.deepEqual(searchEvidence(DOSSIER, query, { contents }).map((i) => i.id), ids, query);
  }
  assert.deepEqual(searchEvidence(DOSSIER, 'kinderen').map((i) => i.id), [], 'without the text read, only the fields');
});

test('"Stuk N" finds that piece alone, and in the timeline the events linked to it', () => {
  const numbered = structuredClone(DOSSIER);
  numbered.evidence.forEach((item, i) => { item.pieceNumber = [1, 19, 10][i]; });
  numbered.evidence.push({ id: 'd4', name: 'stuk 19 uit de vorige bundel.pdf', zelvoCode: 'DOC', zelvoContent: '', zelvoDate: '' });
  const cases = [
    ['Stuk 19', ['d2'], ['e2']],
    ['stuk 1', ['d1'], ['e1']], // not 10 or 19
    ['STUK 01', ['d1'], ['e1']], // as the bundle's copies are numbered
    ['stuk19', ['d2'], ['e2']],
    ['"Stuk 10"', ['d3'], ['e2']],
    ['stuk 10 verslag', ['d3'], ['e2']],
    ['stuk 10 tom', [], ['e2']], // an event: piece 10 and Tom's chat are both linked to it
    ['stuk 3', [], []],
    ['stuk', ['d4'], []], // the word alone is searched as any word
  ];
  for (const [query, items, events] of cases) {
    assert.deepEqual(searchEvidence(numbered, query).map((i) => i.id), items, `evidence: ${query}`);
    assert.deepEqual(numbered.events.filter(eventMatcher(numbered, query)).map((e) => e.id), events, `timeline: ${query}`);
  }
  numbered.evidence[1].pieceNumber = 2; // renumbered in place
  assert.deepEqual(searchEvidence(numbered, 'stuk 19').map((i) => i.id), [], 'a new number is searched as it now reads');
  assert.deepEqual(searchEvidence(numbered, 'stuk 2').map((i) => i.id), ['d2']);
});

test('a record changed in place is searched as it now reads', () => {
  const folded = foldedTexts();
  const record = { title: 'Eerste' };
  assert.equal(folded(record, [record.title]), 'eerste');
  record.title = 'Tweede';
  assert.equal(folded(record, [record.title]), 'tweede');
  const dossier = structuredClone(DOSSIER);
  assert.deepEqual(dossier.events.filter(eventMatcher(dossier, 'blauwe')).map((e) => e.id), ['e1']);
  dossier.evidence[0].zelvoContent = 'rode vlek';
  assert.deepEqual(dossier.events.filter(eventMatcher(dossier, 'blauwe')).map((e) => e.id), []);
  dossier.events[2].evidenceId = 'd1';
  assert.deepEqual(dossier.events.filter(eventMatcher(dossier, 'vlek')).map((e) => e.id), ['e1', 'e3']);
});
