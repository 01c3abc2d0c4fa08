import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  KEY, DEFAULT, RECORD_MEMBERS, freshDefault, buildRecord, replaceContents,
  gapThresholdOf, reminderThresholdOf, financialStatusOf, caseNameOf, checklistItems,
} from '../../src/domain/record.js';

const TEN = ['caseName', 'events', 'evidence', 'tasks', 'actors', 'checklist', 'snapshots',
  'gapThreshold', 'reminderThreshold', 'financialStatus'];

test('nothing stored gives the defaults, with the ten members in their order', () => {
  assert.equal(KEY, 'zelvo_light_app_v1');
  assert.deepEqual(RECORD_MEMBERS, TEN);
  for (const loaded of [null, undefined, 'tekst', 42, [1, 2]]) {
    const record = buildRecord(loaded);
    assert.deepEqual(Object.keys(record), TEN);
    assert.deepEqual(record, {
      caseName: '', events: [], evidence: [], tasks: [], actors: [], checklist: {}, snapshots: [],
      gapThreshold: 30, reminderThreshold: 14, financialStatus: 'nvt',
    });
  }
});

test('start-up repair empties missing and false-like containers and keeps the rest as stored', () => {
  const stored = {
    financialStatus: 'partial', tasks: null, events: [{ id: 'ev_1', title: 'A' }],
    actors: 0, evidence: '', snapshots: false, caseName: 'Dossier 2026-01',
  };
  const record = buildRecord(stored);
  assert.deepEqual(Object.keys(record), TEN, 'default order whatever the stored order');
  assert.deepEqual(record.tasks, []);
  assert.deepEqual(record.actors, []);
  assert.deepEqual(record.evidence, []);
  assert.deepEqual(record.snapshots, []);
  assert.deepEqual(record.checklist, {});
  assert.deepEqual(record.events, [{ id: 'ev_1', title: 'A' }]);
  assert.equal(record.caseName, 'Dossier 2026-01');
  assert.equal(record.financialStatus, 'partial');
});

test('containers of the wrong kind become empty and list entries that are no objects are dropped', () => {
  const record = buildRecord({
    events: [null, 'tekst', { id: 'ev_1' }, [1], 7], tasks: { id: 'task_1' }, checklist: ['decision'],
  });
  assert.deepEqual(record.events, [{ id: 'ev_1' }]);
  assert.deepEqual(record.tasks, []);
  assert.deepEqual(record.checklist, {});
});

test('extra top-level members are kept after the ten, in their stored order', () => {
  const record = buildRecord({ app: 'ZELVO Light', events: [], version: '2.1', exportedAt: 'x', caseName: 'D' });
  assert.deepEqual(Object.keys(record), [...TEN, 'app', 'version', 'exportedAt']);
  const again = buildRecord(JSON.parse(JSON.stringify(record)));
  assert.deepEqual(Object.keys(again), [...TEN, 'app', 'version', 'exportedAt'], 'survives a save and a load');
  assert.equal(again.app, 'ZELVO Light');
});

test('a member named __proto__ stays an ordinary member and never changes the prototype', () => {
  const loaded = JSON.parse('{"__proto__": {"polluted": true}, "caseName": "D"}');
  const record = buildRecord(loaded);
  assert.equal(Object.getPrototypeOf(record), Object.prototype);
  assert.equal(record.polluted, undefined);
  assert.match(JSON.stringify(record), /"__proto__":\{"polluted":true\}/);

  const state = freshDefault();
  replaceContents(state, record);
  assert.equal(Object.getPrototypeOf(state), Object.prototype);
  assert.match(JSON.stringify(state), /"__proto__":\{"polluted":true\}/);
});

test('changes to a built record never reach DEFAULT or a later fresh record', () => {
  const record = buildRecord(null);
  record.events.push({ id: 'ev_1' });
  record.tasks.push({ id: 'task_1' });
  record.checklist.decision = 'present';
  record.snapshots.push({ id: 'snap_1' });
  record.caseName = 'Gewijzigd';
  assert.throws(() => DEFAULT.events.push({}), TypeError);
  assert.deepEqual(buildRecord(null), freshDefault());
  assert.equal(DEFAULT.events.length, 0);
  assert.deepEqual(DEFAULT.checklist, {});
  assert.notEqual(buildRecord(null).events, buildRecord(null).events);
});

test('replaceContents swaps the contents of the live record in place', () => {
  const state = buildRecord({ caseName: 'Oud', extra: 1, events: [{ id: 'ev_old' }] });
  const holder = { state };
  const next = buildRecord({ caseName: 'Nieuw', events: [{ id: 'ev_new' }] });
  const result = replaceContents(state, next);
  assert.equal(result, state);
  assert.equal(holder.state.caseName, 'Nieuw');
  assert.deepEqual(holder.state.events, [{ id: 'ev_new' }]);
  assert.equal('extra' in state, false, 'nothing of the previous record remains');
  assert.deepEqual(Object.keys(state), TEN);
});

test('settings read missing, zero, empty and unusable values as their defaults', () => {
  const cases = [
    [{}, 30, 14, 'nvt', ''],
    [{ gapThreshold: 0, reminderThreshold: 0, financialStatus: '', caseName: null }, 30, 14, 'nvt', ''],
    [{ gapThreshold: '', reminderThreshold: 'x', financialStatus: null }, 30, 14, 'nvt', ''],
    [{ gapThreshold: 7, reminderThreshold: '21', financialStatus: 'complete', caseName: 'D' }, 7, 21, 'complete', 'D'],
    [{ gapThreshold: 45, caseName: 2026 }, 45, 14, 'nvt', '2026'],
  ];
  for (const [d, gap, reminder, finance, name] of cases) {
    assert.equal(gapThresholdOf(d), gap, JSON.stringify(d));
    assert.equal(reminderThresholdOf(d), reminder, JSON.stringify(d));
    assert.equal(financialStatusOf(d), finance, JSON.stringify(d));
    assert.equal(caseNameOf(d), name, JSON.stringify(d));
  }
});

test('checklistItems gives the ten items in their order, as fresh copies', () => {
  const items = checklistItems();
  assert.deepEqual(items.map((i) => i.id),
    ['decision', 'pv', 'send', 'emails', 'reports', 'medical', 'media', 'finance', 'versions', 'inventory']);
  assert.equal(items[6].label, "Foto's / video / andere media");
  assert.equal(items[7].label, 'Financiële stukken indien relevant');
  items[0].label = 'veranderd';
  assert.equal(checklistItems()[0].label, 'Vonnis / beslissing');
});
