import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createStore, loadFrom } from '../../src/page/store.js';
import { KEY, buildRecord } from '../../src/domain/record.js';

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
