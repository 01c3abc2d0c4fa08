import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  createRecordWriter, assembleRecord, recordFromSaved, exportTextWithPayloads, hasStoredPayload, chunkedEntries,
  RECORD_STORES, PARTS, ITEMS, SNAPSHOTS, PAYLOADS, PayloadNotLoadedError,
} from '../../src/domain/recordlayout.js';
import { withMembers, replaceItem } from '../../src/domain/util.js';
import { buildRecord, freshDefault, replaceContents } from '../../src/domain/record.js';
import { exportText, makeSnapshot, snapshotText } from '../../src/domain/backup.js';

const NOW = '2026-08-22T10:00:00.000Z';

/** The database as a map per store: a write lands whole, or not at all when its revision check fails. */
function memoryDatabase() {
  const stores = Object.fromEntries(RECORD_STORES.map((name) => [name, new Map()]));
  const id = (key) => JSON.stringify(key);
  return {
    stores,
    apply({ ops }) {
      for (const [op, store, key, value] of ops) {
        if (op === 'put') stores[store].set(id(key), { key, value });
        else if (op === 'delete') stores[store].delete(id(key));
        else if (op === 'clear') stores[store].clear();
        else if (op === 'deleteList') for (const [k, entry] of stores[ITEMS]) if (entry.key[0] === store) stores[ITEMS].delete(k);
      }
      return true;
    },
    read() {
      const entries = (name) => [...stores[name].values()].map(({ key, value }) => [key, value]);
      return { parts: new Map(entries(PARTS)), items: entries(ITEMS), snapshots: entries(SNAPSHOTS) };
    },
    payload: (n) => stores[PAYLOADS].get(id(n))?.value,
    count: (name) => stores[name].size,
  };
}

/** A page's store over the memory database: saves as the page makes them, loads as a start does. */
function pageOver(db) {
  const writer = createRecordWriter();
  const loaded = assembleRecord(db.read());
  writer.adopt(loaded.knowledge);
  const state = loaded.record || freshDefault();
  const written = [];
  return {
    writer,
    state,
    written,
    save(options) {
      const change = writer.changes(state, options);
      if (!change) return null;
      written.push(change);
      if (db.apply(change)) writer.landed(change.revision);
      else writer.lost(change.revision);
      return change;
    },
  };
}

/** The record as JSON text, stand-ins read from the database: what the export would hold. */
const exported = (record, db) => exportTextWithPayloads(record, NOW, (s) => db.payload(s.data.n));

const event = (n, extra = {}) => ({ id: `ev_${n}`, date: `2026-01-${String(n).padStart(2, '0')}`, title: `Gebeurtenis ${n}`, tags: ['school'], ...extra });

test('every kind of change reaches the database, and a later start reads back exactly the live record', () => {
  const db = memoryDatabase();
  const page = pageOver(db);
  const { state } = page;
  const steps = [
    ['the name', () => { state.caseName = 'Dossier 2026-01'; }],
    ['events added', () => state.events.push(event(1), event(2), event(3))],
    ['an event edited', () => replaceItem(state.events, 1, { title: 'Anders', evidenceId: 'doc_1' })],
    ['an event deleted', () => state.events.splice(0, 1)],
    ['evidence, tasks and actors', () => {
      state.evidence.push({ id: 'doc_1', name: 'a.pdf', size: 3, stored: true, hash: 'ab', pieceNumber: 1 });
      state.tasks.push({ id: 'task_1', title: 'Bellen', status: 'open' });
      state.actors.push({ id: 'actor_1', name: 'X' });
    }],
    ['a checklist status', () => { state.checklist = { ...state.checklist, pv: 'present' }; }],
    ['a setting', () => { state.gapThreshold = 60; }],
    ['a snapshot', () => state.snapshots.push(makeSnapshot(state, 'Eerste', new Date(NOW), () => 'snap_1'))],
    ['an extra member and an odd one', () => {
      state.exportedAt = '2026-01-01T00:00:00.000Z';
      Object.defineProperty(state, '__proto__', { value: { x: 1 }, enumerable: true, configurable: true, writable: true });
    }],
    ['the same event twice, and a snapshot without payload', () => {
      state.events.push(state.events[0]);
      state.snapshots.push({ id: 'snap_2', label: 'Leeg', data: 5 });
    }],
    ['the whole record replaced', () => replaceContents(state, buildRecord({
      caseName: 'Ander', events: [event(9)], evidence: [], snapshots: [{ id: 'snap_3', label: 'X', data: { caseName: 'oud', events: [] } }],
    }))],
  ];
  for (const [label, change] of steps) {
    change();
    page.save();
    const reloaded = assembleRecord(db.read());
    assert.equal(reloaded.lost, 0, label);
    assert.equal(exported(reloaded.record, db), exportText(state, NOW), label);
    assert.deepEqual(Object.keys(reloaded.record), Object.keys(state), label);
  }
});

test('a keystroke in the name writes the head alone, however large the record', () => {
  const db = memoryDatabase();
  const first = pageOver(db);
  for (let n = 1; n <= 300; n++) first.state.events.push(event(n));
  for (let s = 0; s < 25; s++) first.state.snapshots.push(makeSnapshot(first.state, `M${s}`, new Date(NOW), () => `snap_${s}`));
  first.save();

  // As after a start: snapshots come back with their payloads left in the database.
  const page = pageOver(db);
  assert.ok(page.state.snapshots.every(hasStoredPayload));
  page.state.caseName = 'D';
  const change = page.save();
  assert.deepEqual(change.ops.map(([op, store, key]) => `${op} ${store} ${key}`), ['put parts head', 'put parts revision']);
  assert.equal(page.save(), null, 'nothing changed, nothing written');

  page.state.events.push(event(301));
  const added = page.save();
  assert.deepEqual(added.ops.map(([op, store]) => `${op} ${store}`), ['put items', 'put parts', 'put parts']);
  assert.ok(!added.ops.some(([, store]) => store === SNAPSHOTS || store === PAYLOADS), 'snapshots are never written again');
  assert.equal(exported(assembleRecord(db.read()).record, db), exported(page.state, db));
});

test('an edit rewrites the one chunk its item lies in, and an undo that brings the earlier item back writes it again', () => {
  const db = memoryDatabase();
  const page = pageOver(db);
  for (let n = 1; n <= 200; n++) page.state.events.push(event(n));
  page.save();
  const chunks = db.count(ITEMS);
  assert.equal(chunks, 4, '200 events in chunks of 64');
  const before = page.writer.saved();
  replaceItem(page.state.events, 150, { title: 'Gewijzigd' });
  const edit = page.save();
  const rewritten = edit.ops.filter(([, store]) => store === ITEMS).map(([op, , key]) => `${op} ${key}`);
  assert.equal(rewritten.length, 1, 'one chunk');
  assert.match(rewritten[0], /^put events,\d+$/);
  replaceContents(page.state, recordFromSaved(before));
  page.save();
  assert.equal(exported(assembleRecord(db.read()).record, db), exportText(page.state, NOW), 'the earlier title is stored again');
  const again = pageOver(db);
  replaceItem(again.state.events, 10, { title: 'Ook' });
  again.save();
  assert.equal(db.count(ITEMS), chunks, 'an edit read back from the database leaves no chunk behind either');
  assert.equal(assembleRecord(db.read()).record.events[10].title, 'Ook');
});

test('items kept one entry each, as the first layout did, go into the chunks the writer makes; a text that is no JSON stays out', () => {
  const db = memoryDatabase();
  const page = pageOver(db);
  for (let n = 1; n <= 150; n++) page.state.events.push(event(n));
  page.state.tasks.push({ id: 'ta_1', title: 'Bellen', status: 'open' });
  page.save();
  const chunks = db.read().items;
  // The same items as the first layout kept them: [list, n] → the item's text.
  const single = chunks.flatMap(([[list], text]) => JSON.parse(text).map(([n, item]) => [[list, n], JSON.stringify(item)]));
  assert.ok(single.length > chunks.length);
  const sorted = (entries) => [...entries].sort((a, b) => JSON.stringify(a[0]).localeCompare(JSON.stringify(b[0])));
  assert.deepEqual(sorted(chunkedEntries(single.reverse())), sorted(chunks));

  const [first] = single.filter(([[list, n]]) => list === 'events' && n === 5);
  const broken = single.map((entry) => (entry === first ? [entry[0], '{"id":"ev_5",'] : entry));
  const converted = memoryDatabase();
  converted.stores[PARTS] = db.stores[PARTS];
  for (const [key, value] of chunkedEntries(broken)) converted.stores[ITEMS].set(JSON.stringify(key), { key, value });
  const { record, lost } = assembleRecord(converted.read());
  assert.equal(lost, 1, 'the one unreadable item is missing, and counted');
  assert.equal(record.events.length, 149);
  assert.ok(!record.events.some((e) => e.id === 'ev_5'));
  assert.deepEqual(record.tasks.map((t) => t.id), ['ta_1']);
});

test('what was saved is frozen: an edit in place throws, and the page edits by replacing', () => {
  const page = pageOver(memoryDatabase());
  page.state.events.push(event(1));
  page.state.checklist = { pv: 'present' };
  page.save();
  assert.throws(() => { page.state.events[0].title = 'x'; }, TypeError);
  assert.throws(() => { page.state.events[0].tags.push('y'); }, TypeError);
  assert.throws(() => { page.state.checklist.pv = 'missing'; }, TypeError);
  const copy = withMembers(page.state.events[0], { title: 'Nieuw', extra: 1 });
  assert.deepEqual(Object.keys(copy), [...Object.keys(page.state.events[0]), 'extra']);
  assert.equal(copy.title, 'Nieuw');
  const odd = JSON.parse('{"__proto__": 1, "a": 2}');
  assert.deepEqual(Object.keys(withMembers(odd, { a: 3 })), ['__proto__', 'a']);
});

test('a write under way is written again by the next one, which stands whole on its own, whether the first lands or not', () => {
  for (const firstLands of [false, true]) {
    const db = memoryDatabase();
    const page = pageOver(db);
    page.state.events.push(event(1));
    page.save();
    page.state.events.push(event(2));
    page.state.snapshots.push(makeSnapshot(page.state, 'M', new Date(NOW), () => 'snap_1'));
    const first = page.writer.changes(page.state);
    page.state.caseName = 'Na';
    const second = page.writer.changes(page.state);
    assert.deepEqual(second.ops.filter(([op]) => op === 'put').map(([, store, key]) => `${store} ${key}`),
      ['items events,0', 'parts order:events', 'snapshots 3', 'payloads 3', 'parts order:snapshots', 'parts head', 'parts revision'],
      'what the first writes, and the name');
    if (firstLands) {
      db.apply(first);
      page.writer.landed(first.revision);
    } else {
      page.writer.lost(first.revision);
    }
    db.apply(second);
    page.writer.landed(second.revision);
    assert.equal(exported(assembleRecord(db.read()).record, db), exportText(page.state, NOW), `first ${firstLands ? 'landed' : 'lost'}`);
    assert.equal(page.save(), null, 'nothing more to write');
  }
});

test('after a write that did not land, the next save writes all that is missing, and only that', () => {
  const db = memoryDatabase();
  const page = pageOver(db);
  page.state.events.push(event(1));
  page.save();
  page.state.events.push(event(2));
  page.state.caseName = 'Na';
  const lost = page.writer.changes(page.state);
  page.writer.lost(lost.revision);
  const again = page.save();
  assert.deepEqual(again.ops.filter(([op]) => op === 'put').map(([, store, key]) => `${store} ${key}`),
    ['items events,0', 'parts order:events', 'parts head', 'parts revision'], 'the chunk of the second event, the order, the name');
  assert.equal(exported(assembleRecord(db.read()).record, db), exportText(page.state, NOW));
});

test('snapshots an undoable change drops stay stored until no undo can bring them back', () => {
  const db = memoryDatabase();
  const first = pageOver(db);
  first.state.events.push(event(1));
  first.state.snapshots.push(makeSnapshot(first.state, 'M', new Date(NOW), () => 'snap_1'));
  first.save();
  const page = pageOver(db);
  const before = page.writer.saved();
  replaceContents(page.state, buildRecord({ events: [], evidence: [] }));
  page.save();
  assert.equal(db.count(PAYLOADS), 1, 'kept while the import can be undone');
  replaceContents(page.state, recordFromSaved(before));
  const undo = page.save();
  assert.ok(!undo.ops.some(([op, store]) => op === 'put' && store === PAYLOADS), 'brought back without being written again');
  assert.equal(exported(assembleRecord(db.read()).record, db), exported(page.state, db));

  replaceContents(page.state, buildRecord({ events: [], evidence: [] }));
  page.save({ collect: true });
  assert.equal(db.count(PAYLOADS), 0);
  assert.equal(db.count(SNAPSHOTS), 0);
});

test('the export of a record whose payloads lie in the database is the export of the record itself, byte for byte', () => {
  const db = memoryDatabase();
  const page = pageOver(db);
  Object.assign(page.state, { caseName: 'Zorg & école', app: 'oud' });
  page.state.events.push(event(1, { desc: 'regel 1\nregel 2 "aangehaald"' }));
  page.state.snapshots.push(
    makeSnapshot(page.state, 'Vóór zitting', new Date(NOW), () => 'snap_1'),
    { id: 'snap_2', label: 'zonder', createdAt: NOW },
    { data: { caseName: 'eerst data', events: [{ a: [1, { b: [] }] }] }, id: 'snap_3', extra: true },
  );
  const expected = exportText(page.state, NOW);
  const snapshotFiles = page.state.snapshots.map(snapshotText);
  page.save();
  const { record } = assembleRecord(db.read());
  assert.deepEqual(record.snapshots.map(hasStoredPayload), [true, false, true]);
  assert.equal(exported(record, db), expected);
  assert.deepEqual(record.snapshots.map((s) => (hasStoredPayload(s) ? db.payload(s.data.n) : snapshotText(s))), snapshotFiles);
  assert.throws(() => exportText(record, NOW), { message: /kan niet als tekst/ });
  assert.throws(() => exportTextWithPayloads(record, NOW, () => undefined), PayloadNotLoadedError);
});

test('a load skips entries that are missing and counts them; what no order lists is removed at the next collecting save', () => {
  const db = memoryDatabase();
  const page = pageOver(db);
  page.state.events.push(event(1), event(2));
  page.save();
  // The first event's entry gone from its chunk, and a chunk that no order lists.
  const [[chunkKey, chunk]] = db.read().items;
  db.stores[ITEMS].set(JSON.stringify(chunkKey), { key: chunkKey, value: JSON.stringify(JSON.parse(chunk).slice(1)) });
  db.stores[ITEMS].set(JSON.stringify(['events', 15]), { key: ['events', 15], value: `[[999,${JSON.stringify(event(7))}]]` });
  const { record, lost } = assembleRecord(db.read());
  assert.equal(lost, 1);
  assert.deepEqual(record.events.map((e) => e.id), ['ev_2']);
  const next = pageOver(db);
  next.state.caseName = 'x';
  next.save({ collect: true });
  assert.deepEqual(db.read().items.map(([key]) => key), [chunkKey]);
});

// --- every odd shape a record may take, as the earlier local-storage writer was tested --------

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

// The database of the case under way: a copy of a snapshot read back from it needs its payload.
let current = null;

/** A saved snapshot is frozen: it is changed by putting a changed copy, with its payload, in its place. */
const changedSnapshot = (s, change) => {
  const copy = {};
  for (const key of Object.keys(s.snapshots[0])) {
    const value = s.snapshots[0][key];
    const plain = hasStoredPayload({ data: value }) ? JSON.parse(current.payload(value.n)) : value;
    Object.defineProperty(copy, key, { value: plain, writable: true, enumerable: true, configurable: true });
  }
  change(copy);
  s.snapshots[0] = copy;
};

const CHANGES = [
  ['nothing changed', () => {}],
  ['another member edited', (s) => { s.caseName = 'Ander dossier'; }],
  ['an event added and one replaced', (s) => { s.events.push({ id: 'ev_3' }); replaceItem(s.events, 0, { title: 'Nieuw' }); }],
  ['a snapshot added', (s) => { s.snapshots.push(makeSnapshot(s, 'Drie', '2026-01-04T10:00:00.000Z', () => 'snap_3')); }],
  ['a snapshot removed', (s) => { s.snapshots.splice(0, 1); }],
  ['a snapshot label set anew', (s) => changedSnapshot(s, (c) => { c.label = 'Hernoemd'; })],
  ['a snapshot payload replaced', (s) => changedSnapshot(s, (c) => { c.data = { caseName: 'Ander', events: [] }; })],
  ['a snapshot member added', (s) => changedSnapshot(s, (c) => { c.note = 'x'; })],
  ['a snapshot member removed', (s) => changedSnapshot(s, (c) => { delete c.note; delete c.fileCount; })],
  ['a snapshot member set to undefined', (s) => changedSnapshot(s, (c) => { c.eventCount = undefined; })],
  ['snapshot members in another order', (s) => changedSnapshot(s, (c) => moveToEnd(c, 'id'))],
  ['record members in another order', (s) => { moveToEnd(s, 'caseName'); moveToEnd(s, 'snapshots'); }],
  ['the same snapshot listed twice', (s) => { s.snapshots.push(s.snapshots[0]); }],
  ['entries that are no objects, and a hole', (s) => {
    s.snapshots.push(null, 5, 'x', [1, { a: 2 }], undefined, () => 1);
    s.snapshots.length += 1;
    s.events.push(7, null);
  }],
  ['a snapshot member that is NaN', (s) => changedSnapshot(s, (c) => { c.eventCount = NaN; })],
  ['a member named __proto__', (s) => {
    changedSnapshot(s, (c) => Object.defineProperty(c, '__proto__', { value: { x: 1 }, enumerable: true, configurable: true, writable: true }));
    Object.defineProperty(s, '__proto__', { value: [1], enumerable: true, configurable: true, writable: true });
  }],
  ['members without JSON form', (s) => { s.extra = undefined; s.fn = () => 1; s.toJSON = 'no function'; }],
  ['snapshots that are no list, then a list again', (s) => { s.snapshots = { a: 1 }; }],
  ['snapshots a list again', (s) => { s.snapshots = [s.events[0]]; }],
  ['events that are no list', (s) => { s.events = 'geen lijst'; }],
  ['another window\'s record adopted', (s) => { replaceContents(s, buildRecord(JSON.parse(JSON.stringify(recordWithSnapshots())))); }],
];

/** The record with the payloads its stand-ins name read back from the database (a shallow copy). */
function withPayloads(record, db) {
  const copy = {};
  for (const key of Object.keys(record)) Object.defineProperty(copy, key, { value: record[key], writable: true, enumerable: true, configurable: true });
  if (Array.isArray(copy.snapshots)) {
    copy.snapshots = copy.snapshots.map((s) => (hasStoredPayload(s) ? { ...s, data: JSON.parse(db.payload(s.data.n)) } : s));
  }
  return copy;
}

/** What a start made of the record's text when it lay in local storage: the standard the database must meet. */
const startOf = (state, db) => JSON.stringify(buildRecord(JSON.parse(JSON.stringify(withPayloads(state, db)))));

/** The loaded record with its payloads read back, as JSON text. */
const loadedText = (db) => JSON.stringify(withPayloads(assembleRecord(db.read()).record, db));

test('through every kind of change, even odd ones, a start reads back what it read when the record was one text', () => {
  for (const [label, change] of CHANGES) {
    // The same change once on a record just saved and once on one read back from the database.
    for (const readBack of [false, true]) {
      const db = memoryDatabase();
      current = db;
      let page = pageOver(db);
      replaceContents(page.state, recordWithSnapshots());
      page.save();
      if (readBack) page = pageOver(db);
      change(page.state);
      page.save();
      assert.equal(loadedText(db), startOf(page.state, db), `${label}${readBack ? ', read back first' : ''}`);
    }
  }
});

test('a record that cannot be written is refused, nothing of it stored, and the next sound save stores all', () => {
  const db = memoryDatabase();
  const page = pageOver(db);
  replaceContents(page.state, recordWithSnapshots());
  page.save();
  const circular = { a: 1 };
  circular.self = circular;
  page.state.snapshots.push({ id: 'snap_circular', label: 'Kring', data: { events: [circular] } });
  page.state.caseName = 'Na';
  assert.throws(() => page.save(), { message: /verwijst naar zichzelf/ });
  page.state.snapshots.pop();
  const next = page.save();
  assert.ok(next.ops.some(([op, store, key]) => op === 'put' && store === PARTS && key === 'head'), 'the name, which the refused save held too');
  assert.equal(loadedText(db), startOf(page.state, db));
});
