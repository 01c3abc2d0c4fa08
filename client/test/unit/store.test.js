import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createStore, loadFrom, createRecordWriter } from '../../src/page/store.js';
import { KEY, buildRecord, replaceContents } from '../../src/domain/record.js';
import { makeSnapshot } from '../../src/domain/backup.js';

/** Local storage with an optional quota in characters; getItem/setItem may be made to fail. */
function fakeStorage({ quota = Infinity, failRead = false } = {}) {
  const map = new Map();
  return {
    map,
    getItem(key) {
      if (failRead) throw new Error('SecurityError');
      return map.has(key) ? map.get(key) : null;
    },
    setItem(key, value) {
      const used = [...map].reduce((n, [k, v]) => (k === key ? n : n + k.length + v.length), 0);
      if (used + key.length + value.length > quota) throw new Error('QuotaExceededError');
      map.set(key, String(value));
    },
  };
}

function fakeWindow() {
  const listeners = [];
  return {
    addEventListener(type, fn) { if (type === 'storage') listeners.push(fn); },
    fire(event) { for (const fn of listeners) fn(event); },
  };
}

test('load gives null for no entry, invalid JSON and a failing read; the state is then the default', () => {
  const cases = [
    ['no entry', fakeStorage()],
    ['invalid JSON', (() => { const s = fakeStorage(); s.map.set(KEY, '{"events": ['); return s; })()],
    ['failing read', fakeStorage({ failRead: true })],
  ];
  for (const [name, storage] of cases) {
    assert.equal(loadFrom(storage), null, name);
    assert.deepEqual(createStore(storage, () => {}).buildState(), buildRecord(null), name);
  }
});

test('save writes the whole record as compact JSON under KEY and a later start reads it back', () => {
  const storage = fakeStorage();
  const store = createStore(storage, () => {});
  const state = store.buildState();
  state.caseName = 'Dossier 2026-01';
  state.events.push({ id: 'ev_1', title: 'Gesprek', tags: ['school'] });
  state.extra = { kept: true };
  assert.equal(store.save(state), true);
  assert.equal(storage.map.get(KEY), JSON.stringify(state));
  assert.ok(!storage.map.get(KEY).includes('\n'));
  const reloaded = createStore(storage, () => {}).buildState();
  assert.deepEqual(reloaded, state);
  assert.deepEqual(Object.keys(reloaded).slice(-1), ['extra']);
});

test('a refused save returns false and is reported until a save succeeds again', () => {
  const storage = fakeStorage({ quota: 400 });
  const reports = [];
  const store = createStore(storage, (stored) => reports.push(stored));
  const state = store.buildState();
  assert.equal(store.save(state), true);
  const before = storage.map.get(KEY);
  state.events.push({ id: 'ev_1', desc: 'x'.repeat(500) });
  assert.equal(store.save(state), false);
  assert.equal(storage.map.get(KEY), before, 'the stored text stays the last one that fitted');
  assert.equal(state.events.length, 1, 'the change stays in memory');
  state.events.pop();
  assert.equal(store.save(state), true);
  assert.deepEqual(reports, [true, false, true]);
});

test('a save made by another window is adopted in place and re-rendered', () => {
  const storage = fakeStorage();
  const win = fakeWindow();
  const store = createStore(storage, () => {});
  const app = { state: store.buildState(), renders: 0, render() { this.renders += 1; } };
  const live = app.state;
  store.adoptChangesOfOtherWindows(app, win);

  const newer = { caseName: 'Van het andere venster', events: [{ id: 'ev_9' }], tasks: null, extra: 1 };
  win.fire({ key: KEY, newValue: JSON.stringify(newer), storageArea: storage });
  assert.equal(app.state, live, 'the same live object');
  assert.equal(live.caseName, 'Van het andere venster');
  assert.deepEqual(live.events, [{ id: 'ev_9' }]);
  assert.deepEqual(live.tasks, [], 'repaired like at start');
  assert.equal(live.extra, 1);
  assert.equal(app.renders, 1);
});

test('storage events that carry no usable record of this key are ignored', () => {
  const storage = fakeStorage();
  const other = fakeStorage();
  const win = fakeWindow();
  const store = createStore(storage, () => {});
  const app = { state: store.buildState(), renders: 0, render() { this.renders += 1; } };
  app.state.caseName = 'Eigen';
  store.adoptChangesOfOtherWindows(app, win);
  const events = [
    { key: 'iets_anders', newValue: '{"caseName":"X"}', storageArea: storage },
    { key: KEY, newValue: null, storageArea: storage }, // entry removed: keep our copy
    { key: null, newValue: null, storageArea: storage }, // storage cleared
    { key: KEY, newValue: '{kapot', storageArea: storage },
    { key: KEY, newValue: '{"caseName":"X"}', storageArea: other }, // another storage area
  ];
  for (const event of events) win.fire(event);
  assert.equal(app.state.caseName, 'Eigen');
  assert.equal(app.renders, 0);
});

test('a blocked local storage still gives a store: empty at start, every save reported as failed', async () => {
  const { pageStorage } = await import('../../src/page/store.js');
  const blocked = {};
  Object.defineProperty(blocked, 'localStorage', { get() { throw new Error('SecurityError'); } });
  const reports = [];
  const store = createStore(pageStorage(blocked), (stored) => reports.push(stored));
  const state = store.buildState();
  assert.deepEqual(state, buildRecord(null));
  assert.equal(store.save(state), false);
  assert.deepEqual(reports, [false]);
  const real = fakeStorage();
  assert.equal(pageStorage({ localStorage: real }), real);
});

// --- the record's text: snapshots written once, reused while unchanged ---------------

function recordWithSnapshots() {
  const state = buildRecord({
    caseName: 'Dossier',
    events: [{ id: 'ev_1', date: '2026-01-02', title: 'Gesprek', tags: ['school'] }],
    evidence: [{ id: 'doc_1', name: 'brief.pdf', size: 12 }],
  });
  let n = 0;
  const ids = (prefix) => `${prefix}_${++n}`;
  state.snapshots.push(makeSnapshot(state, 'Een', '2026-01-02T10:00:00.000Z', ids));
  state.events.push({ id: 'ev_2', date: '2026-01-03', title: 'Brief' });
  state.snapshots.push(makeSnapshot(state, 'Twee', '2026-01-03T10:00:00.000Z', ids));
  return state;
}

const moveToEnd = (object, key) => {
  const value = object[key];
  delete object[key];
  object[key] = value;
};

const CHANGES = [
  ['nothing changed', () => {}],
  ['another member edited', (s) => { s.caseName = 'Ander dossier'; }],
  ['an event added and one edited in place', (s) => { s.events.push({ id: 'ev_3' }); s.events[0].title = 'Nieuw'; }],
  ['a snapshot added', (s) => { s.snapshots.push(makeSnapshot(s, 'Drie', '2026-01-04T10:00:00.000Z', () => 'snap_3')); }],
  ['a snapshot removed', (s) => { s.snapshots.splice(0, 1); }],
  ['a snapshot label edited', (s) => { s.snapshots[0].label = 'Hernoemd'; }],
  ['a snapshot payload replaced', (s) => { s.snapshots[0].data = { caseName: 'Ander', events: [] }; }],
  ['a snapshot member added', (s) => { s.snapshots[0].note = 'x'; }],
  ['a snapshot member removed', (s) => { delete s.snapshots[0].note; delete s.snapshots[0].fileCount; }],
  ['a snapshot member set to undefined', (s) => { s.snapshots[0].eventCount = undefined; }],
  ['snapshot members in another order', (s) => { moveToEnd(s.snapshots[0], 'id'); }],
  ['record members in another order', (s) => { moveToEnd(s, 'caseName'); moveToEnd(s, 'snapshots'); }],
  ['the same snapshot listed twice', (s) => { s.snapshots.push(s.snapshots[0]); }],
  ['entries that are no objects, and a hole', (s) => {
    s.snapshots.push(null, 5, 'x', [1, { a: 2 }], undefined, () => 1);
    s.snapshots.length += 1;
  }],
  ['a snapshot member that is NaN', (s) => { s.snapshots[0].eventCount = NaN; }],
  ['a member named __proto__', (s) => {
    Object.defineProperty(s.snapshots[0], '__proto__', { value: { x: 1 }, enumerable: true, configurable: true, writable: true });
    Object.defineProperty(s, '__proto__', { value: [1], enumerable: true, configurable: true, writable: true });
  }],
  ['members without JSON form', (s) => { s.extra = undefined; s.fn = () => 1; s.toJSON = 'no function'; }],
  ['snapshots that are no list, then a list again', (s) => { s.snapshots = { a: 1 }; }],
  ['snapshots a list again', (s) => { s.snapshots = [s.events[0]]; }],
  ['another window\'s record adopted', (s) => { replaceContents(s, buildRecord(JSON.parse(JSON.stringify(recordWithSnapshots())))); }],
];

test('the record text is JSON.stringify(record) byte for byte through every kind of change', () => {
  const state = recordWithSnapshots();
  const recordText = createRecordWriter();
  assert.equal(recordText(state), JSON.stringify(state), 'first save');
  for (const [change, apply] of CHANGES) {
    apply(state);
    assert.equal(recordText(state), JSON.stringify(state), change);
    assert.equal(recordText(state), JSON.stringify(state), `${change}, saved again`);
  }
});

test('an unchanged snapshot is written once; one whose member was set anew is written again', () => {
  let written = 0;
  const state = recordWithSnapshots();
  state.snapshots[0].data.marker = { toJSON: () => { written += 1; return 'm'; } };
  const recordText = createRecordWriter();
  recordText(state);
  state.caseName = 'Ander';
  recordText(state);
  recordText(state);
  assert.equal(written, 1);
  state.snapshots[0].label = 'Hernoemd';
  assert.equal(recordText(state), JSON.stringify(state));
  assert.equal(written, 3, 'written again, and once by the comparison');
});

test('after a save a snapshot payload cannot be edited in place, while the live record stays editable', () => {
  const state = recordWithSnapshots();
  const recordText = createRecordWriter();
  const before = recordText(state);
  const [snapshot] = state.snapshots;
  const edits = [
    () => { snapshot.data.caseName = 'x'; },
    () => { snapshot.data.events[0].title = 'x'; },
    () => { snapshot.data.events.push({}); },
    () => { delete snapshot.data.evidence; },
  ];
  for (const edit of edits) assert.throws(edit, TypeError);
  assert.equal(recordText(state), before);
  assert.equal(before, JSON.stringify(state));
  state.events[0].title = 'Bewerkt';
  state.evidence[0].size = 13;
  state.snapshots[0].label = 'Hernoemd';
  assert.equal(recordText(state), JSON.stringify(state));
});

test('a record that cannot be written is refused by save, and the next sound save succeeds', () => {
  const storage = fakeStorage();
  const reports = [];
  const store = createStore(storage, (stored) => reports.push(stored));
  const state = recordWithSnapshots();
  const circular = { a: 1 };
  circular.self = circular;
  state.snapshots.push({ id: 'snap_circular', label: 'Kring', data: { events: [circular] } });
  assert.equal(store.save(state), false);
  state.snapshots.pop();
  assert.equal(store.save(state), true);
  assert.equal(storage.map.get(KEY), JSON.stringify(state));
  assert.deepEqual(reports, [false, true]);
});
