import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  probeCeiling, usedByOthers, roomForRecord, recordBudget, backupReminderRow, readLastBackup, sizeWithSnapshot,
} from '../../src/domain/budget.js';
import { buildRecord } from '../../src/domain/record.js';

/** Local storage whose keys and values together may hold `quota` characters, as the browser counts. */
function fakeStorage(quota, entries = {}) {
  const map = new Map(Object.entries(entries));
  const used = (except) => [...map].reduce((n, [k, v]) => (k === except ? n : n + k.length + v.length), 0);
  return {
    map,
    get length() { return map.size; },
    key: (i) => [...map.keys()][i] ?? null,
    getItem: (key) => (map.has(key) ? map.get(key) : null),
    setItem(key, value) {
      if (used(key) + key.length + String(value).length > quota) throw new Error('QuotaExceededError');
      map.set(key, String(value));
    },
    removeItem: (key) => map.delete(key),
  };
}

test('the probed ceiling is the storage quota whatever is stored already, and nothing is left behind', () => {
  for (const [quota, entries] of [
    [5242880, {}],
    [5242880, { zelvo_light_app_v1: 'x'.repeat(3000000), other: 'y' }],
    [100, { a: 'b' }],
    [10485760, {}],
  ]) {
    const storage = fakeStorage(quota, entries);
    assert.equal(probeCeiling(storage), quota, `quota ${quota}`);
    assert.deepEqual([...storage.map.keys()], Object.keys(entries));
  }
  assert.equal(probeCeiling(fakeStorage(5)), null, 'refuses even the empty probe');
  let writes = 0;
  const counted = fakeStorage(5242880, { zelvo_light_app_v1: 'x'.repeat(1000) });
  const setItem = counted.setItem;
  counted.setItem = (...args) => { writes += 1; return setItem(...args); };
  probeCeiling(counted);
  assert.equal(writes, 3, 'the usual ceiling is confirmed with the empty probe and two more');
});

test('the record\'s room is the ceiling less the other entries and its key; the warning starts at 80 %', () => {
  const storage = fakeStorage(1000, { zelvo_light_app_v1: 'x'.repeat(500), zelvo_light_last_backup_v1: '{}' });
  const others = usedByOthers(storage, 'zelvo_light_app_v1');
  assert.equal(others, 'zelvo_light_last_backup_v1'.length + 2);
  const room = roomForRecord(1000, others, 'zelvo_light_app_v1');
  assert.equal(room, 1000 - others - 18);
  const cases = [
    [0.5, false],
    [0.79, false],
    [0.8, true],
    [1, true],
  ];
  for (const [share, warns] of cases) {
    const { warning } = recordBudget(Math.ceil(room * share), room);
    assert.equal(warning !== '', warns, `share ${share}`);
  }
  assert.equal(recordBudget(4200000, 5242862).line, 'Lokale opslag: het dossier gebruikt 4,2 van 5,2 miljoen tekens (80 %).');
  assert.equal(recordBudget(10, null).warning, '', 'no warning before the ceiling is known');
  assert.equal(sizeWithSnapshot(100, 0, 40), 140);
  assert.equal(sizeWithSnapshot(100, 2, 40), 141, 'a comma joins it to the list');
});

test('the backup reminder: never made with items, or seven days old with changes since', () => {
  const day = 86400000;
  const now = Date.UTC(2026, 0, 10, 12);
  const empty = buildRecord(null);
  const full = buildRecord({ events: [{ id: 'ev_1' }], evidence: [] });
  const at = (days) => new Date(now - days * day).toISOString();
  const cases = [
    ['never, empty dossier', { at: '', changes: 5 }, empty, null],
    ['never, one event', { at: '', changes: 0 }, full, 'Maak een back-up: er is er nog geen'],
    ['6 days, changes', { at: at(6), changes: 3 }, full, null],
    ['7 days, changes', { at: at(7), changes: 3 }, full, 'Maak een back-up: de laatste is 7 dagen oud'],
    ['30 days, no changes', { at: at(30), changes: 0 }, full, null],
  ];
  for (const [name, info, dossier, title] of cases) {
    assert.equal(backupReminderRow(info, dossier, now)?.t ?? null, title, name);
  }
  assert.deepEqual(readLastBackup('kapot'), { at: '', changes: 0 });
  assert.deepEqual(readLastBackup('{"at":"2026-01-01T00:00:00.000Z","changes":{"x":1}}'), { at: '2026-01-01T00:00:00.000Z', changes: 0 });
});
