import { test } from 'node:test';
import assert from 'node:assert/strict';
import { duplicateGroups, versionKey, versionGroups } from '../../src/domain/doccontrol.js';

const H1 = 'a'.repeat(64);
const H2 = 'b'.repeat(64);
const ids = (groups) => groups.map((g) => g.map((i) => i.id));

test('duplicateGroups groups equal hashes in list order and skips empty or missing ones', () => {
  const dossier = {
    evidence: [
      { id: '1', name: 'a.pdf', hash: H2 },
      { id: '2', name: 'b.pdf', hash: H1 },
      { id: '3', name: 'c.pdf', hash: '' },
      { id: '4', name: 'd.pdf' },
      { id: '5', name: 'e.pdf', hash: H1 },
      { id: '6', name: 'f.pdf', hash: H2 },
      { id: '7', name: 'g.pdf', hash: '' },
      { id: '8', name: 'h.pdf', hash: 'c'.repeat(64) },
    ],
  };
  assert.deepEqual(ids(duplicateGroups(dossier)), [['1', '6'], ['2', '5']]);
  assert.deepEqual(duplicateGroups({ evidence: [] }), []);
});

test('versionKey strips extension, case, accents, separators and whole-word markers', () => {
  const cases = [
    ['Verslag JRB v1.pdf', 'verslag jrb'],
    ['Verslag JRB versie 2.pdf', 'verslag jrb'],
    ['verslag_v1.pdf', 'verslag'],
    ['verslag_definitief.docx', 'verslag'],
    ['verslag-v1.pdf', 'verslag'],
    ['verslag v3.pdf', 'verslag'],
    ['Verslag rev 4 revisie2 Gecorrigeerd.pdf', 'verslag'],
    ['Éénmalig__verslag--KOPIE.pdf', 'eenmalig verslag'],
    ['brief.pdf', 'brief'],
    ['memo v2.pdf', ''], // 'memo' is too short
    ['verslag finale.pdf', 'verslag finale'],
    ['concepten.pdf', 'concepten'],
    ['rapportv2.pdf', 'rapportv2'],
    ['verslag v2b.pdf', 'verslag v2b'],
    ['a.tar.gz', 'a.tar'], // only the last dot-part is the extension; 5 characters suffice
    ['scan 2026-01-05.pdf', 'scan 2026 01 05'],
    ['verslag.', 'verslag.'], // a trailing dot is no extension
    ['WhatsApp Chat met Tom (2).txt', 'whatsapp chat met tom'], // the counter of a second copy
    ['brief ( 12 ).pdf', 'brief'],
    ['jaarverslag (2024).pdf', 'jaarverslag (2024)'], // a year is no copy counter
    ['', ''],
  ];
  for (const [name, key] of cases) assert.equal(versionKey({ name }), key, name);
  assert.equal(versionKey({}), '');
});

test('versionGroups need equal keys and more than one distinct name', () => {
  const dossier = {
    evidence: [
      { id: '1', name: 'Verslag JRB v1.pdf' },
      { id: '2', name: 'brief.pdf' },
      { id: '3', name: 'memo.pdf' },
      { id: '4', name: 'same name.pdf' },
      { id: '5', name: 'Verslag JRB versie 2.pdf' },
      { id: '6', name: 'brief.docx' },
      { id: '7', name: 'memo v2.pdf' },
      { id: '8', name: 'same name.pdf' },
      { id: '9', name: 'scan 2026-01-05.pdf' },
      { id: '10', name: 'scan 2026-01-06.pdf' },
      { id: '11', name: 'brief.docx' },
      { id: '12', name: 'WhatsApp Chat met Tom.txt' },
      { id: '13', name: 'WhatsApp Chat met Tom (2).txt' },
    ],
  };
  assert.deepEqual(ids(versionGroups(dossier)), [['1', '5'], ['2', '6', '11'], ['12', '13']]);
});

test('the same file twice is identical but no version; renamed identical files can be both', () => {
  const twice = { evidence: [{ id: '1', name: 'brief.pdf', hash: H1 }, { id: '2', name: 'brief.pdf', hash: H1 }] };
  assert.equal(duplicateGroups(twice).length, 1);
  assert.equal(versionGroups(twice).length, 0);
  const renamed = { evidence: [{ id: '1', name: 'brief v1.pdf', hash: H1 }, { id: '2', name: 'brief v2.pdf', hash: H1 }] };
  assert.equal(duplicateGroups(renamed).length, 1);
  assert.equal(versionGroups(renamed).length, 1);
  const unrelated = { evidence: [{ id: '1', name: 'brief.pdf', hash: H1 }, { id: '2', name: 'foto zee.jpg', hash: H1 }] };
  assert.equal(versionGroups(unrelated).length, 0);
});
