import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  unlistedIds, unlistedText, intakeMessage, restoreMessage, importMessage,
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
