// The numbered list of pieces: numbers given as items join (also those of older files), never
// changed by a delete nor given again after one, the gaps closed only by a renumbering, and the
// list's texts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  pieceNumberOf, nextPieceNumber, takePieceNumber, withPieceNumbers, renumberPieces, piecesInOrder, piecesWithoutGaps,
  piecesToRenumber, piecesText, pieceNumbersOf, pieceDescription, pieceFileName, pieceDigits,
} from '../../src/domain/pieces.js';
import { buildRecord } from '../../src/domain/record.js';
import { recordFromImportText, addDemo, exportText } from '../../src/domain/backup.js';
import { deleteEvidence } from '../../src/domain/worklists.js';
import { byId } from '../../src/domain/util.js';

const numbers = (dossier) => dossier.evidence.map((item) => [item.id, item.pieceNumber]);

test('items of an older file are numbered in stored order after the highest number in use, the file left as it was', () => {
  const items = [
    { id: 'a' }, { id: 'b', pieceNumber: 4 }, { id: 'c', pieceNumber: 'x' }, { id: 'd', pieceNumber: 4 },
    { id: 'e', pieceNumber: 2 }, { id: 'f', pieceNumber: 0 }, { id: 'g', pieceNumber: 2.5 }, { id: 'h', pieceNumber: '7' },
    { id: 'i', pieceNumber: true },
  ];
  const imported = recordFromImportText(JSON.stringify({ events: [], evidence: items }));
  // b, e and h keep theirs ("7" as a hand-edited file wrote it); d's 4 is b's already.
  assert.deepEqual(numbers(imported), [
    ['a', 8], ['b', 4], ['c', 9], ['d', 10], ['e', 2], ['f', 11], ['g', 12], ['h', '7'], ['i', 13],
  ]);
  assert.equal(items[0].pieceNumber, undefined, 'the items given are not changed');
  const numbered = withPieceNumbers([{ id: 'x', pieceNumber: 1 }]);
  assert.equal(numbered[0].pieceNumber, 1);
  assert.deepEqual(Object.keys(imported.evidence[0]), ['id', 'pieceNumber'], 'a new member after the item’s own');
});

test('numbers stay across deletes, an import of the own export and an undo; the next item takes the next after the highest', () => {
  const dossier = buildRecord({ evidence: [{ id: 'a' }, { id: 'b' }, { id: 'c' }, { id: 'd' }], events: [] });
  assert.deepEqual(numbers(dossier), [['a', 1], ['b', 2], ['c', 3], ['d', 4]]);
  deleteEvidence(dossier, 'b');
  assert.deepEqual(numbers(dossier), [['a', 1], ['c', 3], ['d', 4]], 'a deleted piece leaves its number unused');
  assert.equal(nextPieceNumber(dossier), 5);
  assert.equal(piecesWithoutGaps(dossier), false);
  const again = buildRecord(JSON.parse(JSON.stringify(dossier)));
  assert.deepEqual(numbers(again), numbers(dossier), 'read back (an import, a start, an undo): the same numbers');
  assert.equal(nextPieceNumber(buildRecord(null)), 1);
});

test('renumbering closes the gaps in the current order and changes nothing more', () => {
  const dossier = buildRecord({
    evidence: [{ id: 'a', pieceNumber: 7 }, { id: 'b', pieceNumber: 2 }, { id: 'c', pieceNumber: 5 }, { id: 'd', pieceNumber: 1 }],
    events: [],
  });
  assert.deepEqual(piecesInOrder(dossier).map((item) => item.id), ['d', 'b', 'c', 'a']);
  assert.equal(renumberPieces(dossier), 2);
  assert.deepEqual(numbers(dossier), [['a', 4], ['b', 2], ['c', 3], ['d', 1]]);
  assert.equal(piecesWithoutGaps(dossier), true);
  assert.equal(renumberPieces(dossier), 0, 'without gaps nothing changes');
});

test('the highest number given, as a file keeps it: never a number in use given twice, whatever the file holds', () => {
  // Three numbered items and one an older version added without a number.
  const file = (highestPieceNumber) => JSON.stringify({
    events: [],
    evidence: [{ id: 'a', pieceNumber: 1 }, { id: 'b', pieceNumber: 2 }, { id: 'c', pieceNumber: 3 }, { id: 'd' }],
    ...(highestPieceNumber === undefined ? {} : { highestPieceNumber }),
  });
  const cases = [
    // [kept as, d numbered, next]
    [undefined, 4, 5], // an older file: the highest in use counts
    [40, 41, 42], // 4 … 40 were given to pieces deleted since
    ['40', 41, 42],
    [2, 4, 5], // below the highest in use (a hand-edited file): no duplicate
    [3, 4, 5],
    [2.5, 4, 5],
    [0, 4, 5],
    [-7, 4, 5],
    ['veertig', 4, 5],
    [null, 4, 5],
    [true, 4, 5],
    [{ valueOf: 40 }, 4, 5],
    [[40], 4, 5],
    [1e12, 4, 5], // beyond any number a list shows
  ];
  for (const [kept, d, next] of cases) {
    const record = recordFromImportText(file(kept));
    const label = JSON.stringify(kept);
    assert.deepEqual(numbers(record), [['a', 1], ['b', 2], ['c', 3], ['d', d]], label);
    assert.equal(nextPieceNumber(record), next, label);
    assert.equal(takePieceNumber(record), next, label);
    assert.equal(record.highestPieceNumber, next, `${label}: the number given is kept`);
  }
});

test('a deleted highest piece leaves its number unused, through an export and its import, until a renumbering', () => {
  // Numbered on reading: the record keeps no highest number yet.
  const dossier = buildRecord({ evidence: [{ id: 'a' }, { id: 'b' }, { id: 'c' }], events: [] });
  assert.equal(dossier.highestPieceNumber, undefined);
  deleteEvidence(dossier, 'c');
  assert.equal(nextPieceNumber(dossier), 4, 'the number of the deleted highest piece is not given again');
  const back = recordFromImportText(exportText(dossier));
  assert.equal(JSON.parse(exportText(dossier)).highestPieceNumber, 3, 'the export carries it');
  assert.equal(nextPieceNumber(back), 4, 'the import reads it');
  addDemo(back, new Date('2026-08-01T10:00:00Z'), (prefix) => `${prefix}_1`);
  assert.deepEqual(numbers(back), [['a', 1], ['b', 2], ['doc_1', 4]]);
  assert.equal(back.highestPieceNumber, 4);

  // Only a renumbering frees the numbers: 4 becomes 3, and the next is 4.
  assert.equal(piecesWithoutGaps(back), false);
  assert.equal(renumberPieces(back), 1);
  assert.deepEqual([numbers(back), back.highestPieceNumber, nextPieceNumber(back)], [[['a', 1], ['b', 2], ['doc_1', 3]], 3, 4]);
  assert.equal(piecesWithoutGaps(back), true);

  // The highest deleted again: no piece changes its number, yet a renumbering frees the 3.
  deleteEvidence(back, 'doc_1');
  assert.deepEqual([piecesToRenumber(back), piecesWithoutGaps(back), nextPieceNumber(back)], [0, false, 4]);
  assert.equal(renumberPieces(back), 0);
  assert.deepEqual([back.highestPieceNumber, nextPieceNumber(back), piecesWithoutGaps(back)], [2, 3, true]);

  // Every piece deleted: the numbers given still count, until a renumbering.
  deleteEvidence(back, 'a');
  deleteEvidence(back, 'b');
  assert.deepEqual([nextPieceNumber(back), piecesWithoutGaps(back)], [3, false]);
  renumberPieces(back);
  assert.equal(nextPieceNumber(back), 1);
});

test('the demo item joins with the next number', () => {
  const dossier = buildRecord({ evidence: [{ id: 'a', pieceNumber: 3 }], events: [] });
  let n = 0;
  addDemo(dossier, new Date('2026-08-01T10:00:00Z'), (prefix) => `${prefix}_${++n}`);
  assert.deepEqual(numbers(dossier), [['a', 3], ['doc_1', 4]]);
  assert.deepEqual([dossier.events[0].evidenceId, dossier.events[0].evidenceIds], ['doc_1', ['doc_1']]);
});

test('an event names its pieces by number, ascending, an item that is gone left out', () => {
  const items = byId([{ id: 'a', pieceNumber: 12 }, { id: 'b', pieceNumber: 3 }, { id: 'c', pieceNumber: 7 }, { id: 'n' }]);
  const cases = [
    [['a', 'b', 'c'], 'stukken 3, 7, 12'],
    [['c', 'gone'], 'stuk 7'],
    [['gone', 'n'], ''],
    [[], ''],
  ];
  for (const [ids, words] of cases) {
    assert.equal(piecesText(pieceNumbersOf({ evidenceId: ids[0] || '', evidenceIds: ids }, items)), words, ids.join());
  }
  assert.equal(pieceNumberOf(undefined), 0);
});

test('a piece’s description is the user’s own, else the content part of its generated name', () => {
  const cases = [
    [{ description: '  Foto van de blauwe plek ', zelvoCode: 'FOTO', zelvoContent: 'blauwe plek' }, 'Foto van de blauwe plek'],
    [{ description: '', zelvoCode: 'FOTO', zelvoContent: 'Blauwe plek é' }, 'blauwe-plek-e'],
    [{ zelvoCode: 'FOTO', zelvoContent: '' }, ''], // "inhoud" stands in the name, but says nothing
    [{ zelvoCode: '', zelvoContent: 'chat' }, ''], // no generated name, no content part
  ];
  for (const [item, description] of cases) assert.equal(pieceDescription(item), description, JSON.stringify(item));
});

test('a copy in the bundle is named by its number, padded to the widest number, and its name', () => {
  const item = { pieceNumber: 7, name: 'IMG_1.jpg', zelvoCode: 'FOTO', zelvoNumber: '1', zelvoContent: 'plek', zelvoDate: '2026-03-12' };
  assert.equal(pieceFileName(item, 2), 'Stuk 07 - FOTO01-plek-2026-03-12.jpg');
  assert.equal(pieceFileName({ pieceNumber: 7, name: 'scan.pdf' }, 3), 'Stuk 007 - scan.pdf');
  assert.equal(pieceDigits(buildRecord({ evidence: [{ id: 'a', pieceNumber: 4 }] })), 2);
  assert.equal(pieceDigits(buildRecord({ evidence: [{ id: 'a', pieceNumber: 120 }] })), 3);
});

test('the bundle’s page names SHA256SUMS.txt only where the bundle wrote one, and says which pieces the folder lacks', async () => {
  const { bundleListHTML } = await import('../../src/render/pieces.js');
  const dossier = buildRecord({ events: [], evidence: [{ id: 'a', name: 'a.pdf' }, { id: 'b', name: 'b.pdf' }] });
  const words = (files) => bundleListHTML(dossier, new Date('2026-03-10T09:00:00Z'), new Map(files))
    .replace(/<style[\s\S]*?<\/style>/, '').replace(/<[^>]+>/g, ' ').replace(/\s+/g, ' ');
  const cases = [
    ['every piece copied', [['a', 'Stuk 01 - a.pdf'], ['b', 'Stuk 02 - b.pdf']], true, null],
    ['one piece not stored', [['a', 'Stuk 01 - a.pdf']], true, '1 stuk staat wel in de lijst, maar niet in deze map: het bestand was niet in de app bewaard.'],
    ['no piece stored', [], false, 'Geen enkel stuk staat in deze map: de bestanden waren niet in de app bewaard.'],
  ];
  for (const [label, files, sums, note] of cases) {
    const page = words(files);
    assert.equal(page.includes('SHA256SUMS.txt bevat de controlegetallen van alle bestanden'), sums, label);
    if (note) assert.ok(page.includes(note), `${label}: ${page}`);
    else assert.ok(!page.includes('niet in deze map'), label);
  }
});
