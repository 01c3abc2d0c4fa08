import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageStorage, STUB, STUB_TEXT, MOVED_MEMBER } from '../../src/page/store.js';
import { buildRecord, KEY } from '../../src/domain/record.js';

test('a blocked local storage still gives a storage, which reads and writes nothing', () => {
  const blocked = {};
  Object.defineProperty(blocked, 'localStorage', { get() { throw new Error('SecurityError'); } });
  const storage = pageStorage(blocked);
  assert.throws(() => storage.getItem(KEY));
  assert.throws(() => storage.setItem(KEY, '{}'));
  const real = { getItem: () => null, setItem: () => {} };
  assert.equal(pageStorage({ localStorage: real }), real);
});

test('what an earlier version finds in local storage after the move is an empty dossier named after where it went', () => {
  // An earlier version builds its record from the text, keeps the extra member and writes it back unchanged.
  const seen = buildRecord(JSON.parse(STUB_TEXT));
  assert.equal(JSON.stringify(seen), STUB_TEXT, 'written back as it was, so the next start knows it for what it is');
  assert.match(seen.caseName, /nieuwere versie van ZELVO Light/);
  assert.deepEqual([seen.events, seen.evidence, seen.tasks, seen.actors, seen.snapshots], [[], [], [], [], []]);
  assert.equal(STUB[MOVED_MEMBER], 'zelvo_light_record_v1');
});
