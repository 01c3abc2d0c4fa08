import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  unlistedIds, unlistedText, unlistedLines, intakeMessage, restoreMessage, importMessage,
} from '../../src/domain/recovery.js';

test('files offered back are those the store holds that no item lists, less those kept on purpose', () => {
  const dossier = { evidence: [{ id: 'doc_a' }, { id: 5 }] };
  const available = new Set(['doc_a', '5', 'doc_b', 'doc_c', 'doc_d']);
  assert.deepEqual(unlistedIds(available, dossier), ['doc_b', 'doc_c', 'doc_d']);
  assert.deepEqual(unlistedIds(available, dossier, new Set(['doc_c']), new Set(['doc_d'])), ['doc_b'], 'kept for an undo, or by an intake under way');
  assert.deepEqual(unlistedIds(null, dossier), [], 'not asked yet');
  assert.equal(unlistedText(1), '1 bestand staat nog in de opslag maar niet in het dossier');
  assert.equal(unlistedText(12), '12 bestanden staan nog in de opslag maar niet in het dossier');
});

test('the notice names the first few unlisted files with their sizes, and says which hold the bytes of a listed item', () => {
  const dossier = { evidence: [{ id: 'doc_a', name: 'verslag.pdf', hash: 'h1' }, { id: 'doc_b', name: 'zonder digest.pdf', hash: '' }] };
  const described = new Map([
    ['doc_1', { name: 'brief.pdf', size: 2048, hash: 'h9' }],
    ['doc_2', { name: 'kopie verslag.pdf', size: 10, hash: 'h1' }],
    ['doc_3', { name: 'oud.txt', size: 3, hash: '' }],
    ['doc_4', { name: 'foto.jpg', size: 3145728, hash: 'h8' }],
    ['doc_5', { name: 'e.txt', size: 1, hash: 'h7' }],
    ['doc_6', { name: 'f.txt', size: 1, hash: 'h6' }],
  ]);
  const cases = [
    [['doc_1'], ['brief.pdf (2.0 KB)']],
    // An entry without a digest is no copy of an item without one.
    [['doc_2', 'doc_3'], ['kopie verslag.pdf (10 B): dezelfde inhoud als ‘verslag.pdf’ in het dossier', 'oud.txt (3 B)']],
    [['doc_1', 'doc_2', 'doc_3', 'doc_4', 'doc_5', 'doc_6', 'doc_7'], [
      'brief.pdf (2.0 KB)', 'kopie verslag.pdf (10 B): dezelfde inhoud als ‘verslag.pdf’ in het dossier', 'oud.txt (3 B)',
      'foto.jpg (3.0 MB)', 'e.txt (1 B)', 'en nog 2']],
    // Not read from the store yet (or gone from it): counted only.
    [['doc_8', 'doc_9'], []],
    [['doc_8', 'doc_1'], ['brief.pdf (2.0 KB)', 'en nog 1']],
  ];
  for (const [ids, lines] of cases) assert.deepEqual(unlistedLines(ids, described, dossier), lines, ids.join(' '));
});

test('an interrupted intake is told by what became of its files; one that ended says nothing', () => {
  const ids = ['d1', 'd2', 'd3', 'd4', 'd5'];
  const cases = [
    // [total, ids stored, listed, still stored, message]
    [5, ids, ids, ids, null],
    [300, ids, ['d1', 'd2', 'd3'], ids, 'Het toevoegen van bewijsbestanden werd onderbroken. Van de 300 gekozen bestanden staan er 3 in het dossier. '
      + '2 bestanden staan nog in de opslag: haal ze hieronder terug. 295 bestanden werden niet opgeslagen: kies die bestanden opnieuw.'],
    [6, ids, ids.slice(0, 4), ids, 'Het toevoegen van bewijsbestanden werd onderbroken. Van de 6 gekozen bestanden staan er 4 in het dossier. '
      + '1 bestand staat nog in de opslag: haal het hieronder terug. 1 bestand werd niet opgeslagen: kies dat bestand opnieuw.'],
    [2, ['d1'], [], ['d1'], 'Het toevoegen van bewijsbestanden werd onderbroken. Van de 2 gekozen bestanden staat er nog geen in het dossier. '
      + '1 bestand staat nog in de opslag: haal het hieronder terug. 1 bestand werd niet opgeslagen: kies dat bestand opnieuw.'],
    [1, [], [], [], 'Het toevoegen van bewijsbestanden werd onderbroken. 1 bestand werd niet opgeslagen: kies dat bestand opnieuw.'],
    // A stored file removed since (deleted with its item) counts as not stored.
    [3, ['d1', 'd2'], ['d1'], ['d1'], 'Het toevoegen van bewijsbestanden werd onderbroken. Van de 3 gekozen bestanden staat er 1 in het dossier. '
      + '2 bestanden werden niet opgeslagen: kies die bestanden opnieuw.'],
  ];
  for (const [total, stored, listed, still, message] of cases) {
    assert.equal(intakeMessage({ total, ids: stored }, new Set(listed), new Set(still)), message, `${total} ${stored.length}`);
  }
  assert.equal(intakeMessage({ ids: 'kapot' }, new Set(), new Set()), null, 'an unreadable mark tells nothing');
});

test('an interrupted restore or import names its file when it has one', () => {
  assert.equal(restoreMessage({ name: 'a.zip' }, true),
    'Het terugzetten van de volledige back-up ‘a.zip’ werd onderbroken. Het dossier en de bewijsbestanden zijn gebleven zoals ze waren vóór het terugzetten.');
  assert.match(restoreMessage({}, false), /^Het terugzetten van de volledige back-up werd onderbroken\. Het dossier is gebleven zoals het was, maar niet alle/);
  assert.equal(importMessage({ name: 'x.json' }), 'Het importeren van ‘x.json’ werd onderbroken. Het dossier is gebleven zoals het was: importeer het bestand opnieuw.');
  assert.equal(importMessage(null), 'Het importeren werd onderbroken. Het dossier is gebleven zoals het was: importeer het bestand opnieuw.');
});
