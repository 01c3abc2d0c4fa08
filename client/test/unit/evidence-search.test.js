import { test } from 'node:test';
import assert from 'node:assert/strict';
import { searchEvidence, isFileAvailable, foldForSearch } from '../../src/domain/evidencesearch.js';
import { priorityPanel } from '../../src/domain/priority.js';
import { evidenceList, linkOptionsMarkup } from '../../src/render/evidence.js';
import { listMarkup } from './list-markup.js';

const item = (fields) => ({
  id: 'doc', name: 'x.pdf', size: 1, type: 'application/pdf', zelvoCode: '', zelvoNumber: '', zelvoContent: '',
  zelvoDate: '', zelvoDateSource: '', stored: true, hash: '', ...fields,
});
const dossier = (evidence, events = []) => ({ events, evidence, tasks: [], actors: [], checklist: {}, snapshots: [] });

test('availability: the file store decides once asked; before that the stored flag stands in', () => {
  const cases = [
    // [item fields, ids the store holds (null: not asked yet), available]
    [{ id: 'doc_1', stored: true }, null, true],
    [{ id: 'doc_1', stored: undefined }, null, true],
    [{ id: 'doc_1', stored: false }, null, false],
    [{ id: 'doc_1', stored: true }, [], false],
    [{ id: 'doc_1', stored: false }, ['doc_1'], true],
    [{ id: 42, stored: true }, ['42'], true], // an imported number id finds its text key
  ];
  for (const [fields, ids, expected] of cases) {
    assert.equal(isFileAvailable(item(fields), ids && new Set(ids)), expected, JSON.stringify([fields, ids]));
  }
});

test('the priority panel has one row for every item without its file, only once the store was asked', () => {
  const d = dossier([item({ id: 'a' }), item({ id: 'b', stored: false }), item({ id: 'c' })]);
  const rows = (ids) => priorityPanel(d, '2026-08-22', [], ids).rows.filter((r) => /lokaal bestand/.test(r.t));
  assert.deepEqual(rows(null), []);
  assert.deepEqual(rows(new Set(['a', 'b', 'c'])), []);
  assert.deepEqual(rows(new Set(['a'])), [{ c: 'bad', t: '2 bewijsstukken hebben geen lokaal bestand', x: 'Importeer een volledige back-up of voeg het bestand opnieuw toe' }]);
  assert.equal(rows(new Set(['a', 'c']))[0].t, '1 bewijsstuk heeft geen lokaal bestand');
  assert.equal(priorityPanel(d, '2026-08-22', [], new Set()).rows[0].t, '3 bewijsstukken hebben geen lokaal bestand', 'first of the rows');
});

test('evidence search: any field, case and accents folded, whole query as one piece', () => {
  const d = dossier([
    item({ id: 'a', name: 'Beschikking_Jeugdrechter.pdf', zelvoCode: 'JRB', zelvoNumber: '01', zelvoContent: 'beschikking', zelvoDate: '2026-05-02' }),
    item({ id: 'b', name: 'mail.eml', zelvoCode: 'SCH', zelvoNumber: '02', zelvoContent: 'Réunion école', zelvoDate: '2026-03-14' }),
    item({ id: 'c', name: 'scan.jpg' }),
  ]);
  const cases = [
    ['', ['a', 'b', 'c']],
    ['   ', ['a', 'b', 'c']],
    ['jeugdRECHTER', ['a']],
    ['jrb01-beschikking-2026-05-02', ['a']],
    ['ECOLE', ['b']],
    ['réunion école', ['b']],
    ['14/03/2026', ['b']],
    ['sch02', ['b']],
    ['.jpg', ['c']],
    ['école jrb', []],
  ];
  for (const [query, expected] of cases) assert.deepEqual(searchEvidence(d, query).map((i) => i.id), expected, query);
  assert.equal(foldForSearch('Ëën Œuvre'), 'een œuvre');
  // A hostile stored value is no text to search: it does not stop the search.
  const hostile = dossier([item({ id: 'h', name: { toString() { throw new Error('x'); } } }), item({ id: 'ok', name: 'ok.pdf' })]);
  assert.deepEqual(searchEvidence(hostile, 'ok').map((i) => i.id), ['ok']);
});

test('cards: availability line and "Openen" follow the store, the count shows while searching, link options in timeline order', () => {
  const d = dossier([item({ id: 'a', name: 'a.pdf' }), item({ id: 'b', name: 'b.pdf' })], [
    { id: 'e2', date: '2026-05-02', title: 'Later', evidenceId: 'a' },
    { id: 'e1', date: '2026-03-01', title: 'Eerder <b>', evidenceId: '' },
    { id: 'e0', date: '', title: 'Zonder datum', evidenceId: 'a' },
  ]);
  // Each card opened for editing, where its controls are.
  const openedCard = (id) => listMarkup(evidenceList(d, { available: new Set(['b']), opened: id })).source
    .split('<div class="event evidence-item').find((card) => card.includes(`data-doc="${id}"`));
  const cards = [openedCard('a'), openedCard('b')];
  assert.match(cards[0], /⚠️ bestand niet lokaal opgeslagen/);
  assert.doesNotMatch(cards[0], /data-open-doc/);
  assert.equal(cards[0].match(/Gekoppeld aan: .*<\/div>/)[0].replace(/<button[^>]*>✕<\/button>|<[^>]+>/g, ''), 'Gekoppeld aan: Later, Zonder datum');
  assert.match(cards[0], /data-unlink-doc="a" data-unlink-ev="e0"/, 'each link can be taken away');
  assert.match(cards[1], /✓ lokaal beschikbaar/);
  assert.match(cards[1], /aria-label="Openen: b.pdf">Openen</);
  assert.doesNotMatch(cards[1], /Gekoppeld aan/);
  assert.match(listMarkup(evidenceList(d, { query: 'b.pdf' })).source, /^<div class="mini search-count">1 van 2 bewijsstukken<\/div>/);

  const options = [...linkOptionsMarkup(d, 'a').source.matchAll(/<option value="([^"]*)">([^<]*(?:<[^/][^<]*)*)<\/option>/g)]
    .map(([, value, label]) => `${value}|${label}`);
  assert.deepEqual(options, ['|Koppel aan gebeurtenis…', 'e0|Geen datum · Zonder datum ✓', 'e1|01/03/2026 · Eerder &lt;b&gt;', 'e2|02/05/2026 · Later ✓']);
});
