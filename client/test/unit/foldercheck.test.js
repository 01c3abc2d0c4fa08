// Checking an exported folder against its manifest: sorting the files, the Dutch report,
// and which manifest paths may be followed at all.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  compareWithManifest, folderCheckReport, manifestPathParts, checkAnnouncement, NO_MANIFEST, NAME_REFUSED,
} from '../../src/domain/foldercheck.js';
import { parseSha256sums, sha256sumsText } from '../../src/domain/checksums.js';

const A = 'a'.repeat(64);
const B = 'b'.repeat(64);
const C = 'c'.repeat(64);

test('each listed file is intact, changed, missing, unreadable or under a name the browser refuses, compared by its own digest', () => {
  const manifest = parseSha256sums(sha256sumsText([
    { path: 'JRB/verslag.pdf', digest: A },
    { path: 'PARKET/pv.pdf', digest: B },
    { path: 'OVERIG/foto.jpg', digest: C },
    { path: 'OVERIG/scan (2).pdf', digest: A },
    { path: 'OVERIG/brief\\kopie.pdf', digest: B },
  ]));
  const onDisk = { 'JRB/verslag.pdf': A, 'PARKET/pv.pdf': A, 'OVERIG/scan (2).pdf': undefined, 'OVERIG/brief\\kopie.pdf': NAME_REFUSED };
  const found = compareWithManifest(manifest.entries, (path) => (path in onDisk ? onDisk[path] : null));
  assert.deepEqual(found, {
    intact: ['JRB/verslag.pdf'],
    changed: ['PARKET/pv.pdf'],
    missing: ['OVERIG/foto.jpg'],
    unreadable: ['OVERIG/scan (2).pdf'],
    refused: ['OVERIG/brief\\kopie.pdf'],
  });
});

test('the report counts in Dutch and names what needs looking at', () => {
  const cases = [
    {
      found: { intact: ['a', 'b', 'c'], changed: [], missing: [], unreadable: [] },
      summary: 'Controle van "Map": alle 3 bestanden zijn intact.',
      ok: true, groups: [],
    },
    {
      found: { intact: ['a'], changed: [], missing: [], unreadable: [] },
      summary: 'Controle van "Map": het enige bestand is intact.',
      ok: true, groups: [],
    },
    {
      found: { intact: ['a', 'b'], changed: ['JRB/x.pdf'], missing: ['PARKET/y.pdf'], unreadable: [] },
      summary: 'Controle van "Map": 2 van 4 bestanden zijn intact, 1 is gewijzigd en 1 ontbreekt.',
      ok: false, groups: [['Gewijzigd', ['JRB/x.pdf']], ['Ontbreekt', ['PARKET/y.pdf']]],
    },
    {
      found: { intact: [], changed: [], missing: ['p', 'q'], unreadable: ['r'] },
      summary: 'Controle van "Map": 0 van 3 bestanden zijn intact, 0 zijn gewijzigd, 2 ontbreken en 1 kon niet gelezen worden.',
      ok: false, groups: [['Ontbreekt', ['p', 'q']], ['Onleesbaar', ['r']]],
    },
    {
      found: { intact: ['a'], changed: [], missing: [], unreadable: [], refused: ['b\\c', 'd\ne'] },
      summary: 'Controle van "Map": 1 van 3 bestand is intact, 0 zijn gewijzigd, 0 ontbreken en 2 konden niet nagekeken worden. '
        + 'De browser opent geen bestanden met zo\'n naam (met een \\ of een regeleinde erin, bijvoorbeeld); kijk die na met een ander programma.',
      ok: false, groups: [['Niet na te kijken', ['b\\c', 'd\ne']]],
    },
    {
      found: { intact: [], changed: [], missing: [], unreadable: [] },
      summary: 'Controle van "Map": SHA256SUMS.txt vermeldt geen bestanden.',
      ok: false, groups: [],
    },
    {
      found: { intact: ['a'], changed: [], missing: [], unreadable: [] }, invalid: [2, 5],
      summary: 'Controle van "Map": het enige bestand is intact. 2 regels van SHA256SUMS.txt zijn onleesbaar (regel 2, 5).',
      ok: false, groups: [],
    },
  ];
  for (const { found, invalid, summary, ok, groups } of cases) {
    const report = folderCheckReport('Map', found, invalid);
    assert.equal(report.summary, summary);
    assert.equal(report.ok, ok, summary);
    assert.deepEqual(report.groups.map((g) => [g.label, g.paths]), groups, summary);
  }
  assert.equal(checkAnnouncement([]), NO_MANIFEST);
  // It names every kind of folder this program writes a SHA256SUMS.txt into.
  for (const folder of ['hernoemde dossiermap', 'analysemap', 'stukkenbundel', 'uitgepakte volledige back-up']) assert.ok(NO_MANIFEST.includes(folder), folder);
});

test('only paths that stay inside the checked folder are followed', () => {
  const cases = [
    ['JRB/JRB01-verslag.pdf', ['JRB', 'JRB01-verslag.pdf']],
    ['bestanden/doc_1/scan (2).pdf', ['bestanden', 'doc_1', 'scan (2).pdf']],
    ['foto.jpg', ['foto.jpg']],
    ['../buiten.txt', null],
    ['/etc/passwd', null],
    ['JRB//x.pdf', null],
    ['./x.pdf', null],
    ['JRB/', null],
  ];
  for (const [path, parts] of cases) assert.deepEqual(manifestPathParts(path), parts, path);
});
