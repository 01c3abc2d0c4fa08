import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  storageBudget, databaseUsage, bytesText, snapshotTooLarge, backupReminderRow, readLastBackup,
} from '../../src/domain/budget.js';
import { buildRecord } from '../../src/domain/record.js';

const MB = 1048576;

test('the budget line is the database\'s share of the browser\'s quota, and the warning starts at 80 %', () => {
  const cases = [
    [0.5, false],
    [0.79, false],
    [0.8, true],
    [1, true],
  ];
  for (const [share, warns] of cases) {
    const { warning } = storageBudget({ usage: share * 1000 * MB, quota: 1000 * MB });
    assert.equal(warning !== '', warns, `share ${share}`);
  }
  assert.equal(storageBudget({ usage: 12.34 * MB, quota: 2048 * MB }).line,
    'Opslag in de browser: het dossier en zijn bewijsbestanden gebruiken 12,3 MB van 2,0 GB (1 %).');
  assert.match(storageBudget({ usage: 0.85 * MB, quota: MB }).warning, /^Let op: het dossier gebruikt 85 % van de opslag die de browser toestaat\./);
  assert.deepEqual(storageBudget(null), { line: '', warning: '' }, 'nothing before the browser answered');
  assert.deepEqual(storageBudget({ usage: 3 * MB }), { line: 'Opslag in de browser: het dossier en zijn bewijsbestanden gebruiken 3,0 MB.', warning: '' });
  assert.deepEqual(databaseUsage({ usage: 9, quota: 20, usageDetails: { indexedDB: 7, caches: 2 } }), { usage: 7, quota: 20 });
  assert.deepEqual(databaseUsage({ usage: 9, quota: 20 }), { usage: 9, quota: 20 });
  assert.equal(bytesText(0), '0,0 MB');
  assert.equal(bytesText(1.5 * 1073741824), '1,5 GB');
  assert.match(snapshotTooLarge(2 * MB, -5), /ongeveer 2,0 MB nodig, maar er is nog maar 0,0 MB vrij\. Er is niets veranderd\./);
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
