// How the Dossier lies in the browser's database, and what one save writes.
//
// The record is kept in parts: the members other than the lists in one entry (the head),
// each item of the four lists in an entry of its own, each snapshot in an entry of its own
// with its payload (the text of its download) in another, and the order of each list in an
// entry of its own. A save writes the entries of what changed, and only those, in one
// transaction that first checks the revision the previous save left: the stored record is
// whole after every commit, whatever was cut off in the middle.
//
// What changed is told by identity, never by content, so a save costs what the change costs
// and not what the record weighs: every item, snapshot and head value that has been written is
// frozen, an edit replaces the item (`withMembers`), and a list whose slots all hold the
// objects last written is unchanged. A changed list rewrites its order and the chunks of
// items that changed; an item that takes the place of another (an edit) takes its entry number
// too, so its chunk is the one rewritten. Snapshots read back from the database keep their payload
// there and carry a stand-in (`StoredPayload`) in memory: hundreds of them would not fit.
import { buildRecord, freshDefault } from './record.js';
import { jsonText, exportText } from './backup.js';

export const RECORD_DB_NAME = 'zelvo_light_record_v1';
/** 2: items in chunks (version 1 kept one entry per item; see chunkedEntries). */
export const RECORD_DB_VERSION = 2;
/** 'head', 'revision', 'order:<list>' and the store's own notes ('migration'). */
export const PARTS = 'parts';
/**
 * [list, c] → the JSON text of `[[n, item], …]`: the items of the list whose entry number n
 * falls in chunk c (`chunkOf(n)`), in order of n. Items are kept in chunks rather than one by
 * one: a start reads a few dozen entries instead of thousands, which costs it a third of the time.
 */
export const ITEMS = 'items';
export const CHUNK_ITEMS = 64;
export const chunkOf = (n) => Math.floor(n / CHUNK_ITEMS);
/** n → { text, payload }: the snapshot's JSON text, its payload left out when `payload`. */
export const SNAPSHOTS = 'snapshots';
/** n → the snapshot's payload as its download's text. */
export const PAYLOADS = 'payloads';
/** Work under way that the next start must know of (an import, a restore). */
export const MARKS = 'marks';
export const RECORD_STORES = Object.freeze([PARTS, ITEMS, SNAPSHOTS, PAYLOADS, MARKS]);

export const ITEM_LISTS = Object.freeze(['events', 'evidence', 'tasks', 'actors']);
const SNAPSHOT_LIST = 'snapshots';
const HEAD = 'head';
const REVISION = 'revision';
export const orderKey = (list) => `order:${list}`;

const isPlainObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const isStoredList = (name, value) => Array.isArray(value) && (name === SNAPSHOT_LIST || ITEM_LISTS.includes(name));

/** Sets an own member even under the name "__proto__" (possible in parsed JSON). */
function putMember(target, name, value) {
  Object.defineProperty(target, name, { value, writable: true, enumerable: true, configurable: true });
}

/** Freezes every object reachable from the value, without recursion (a record may nest deep). */
export function freezeDeep(value) {
  const pending = [value];
  while (pending.length) {
    const next = pending.pop();
    if (next === null || typeof next !== 'object' || Object.isFrozen(next)) continue;
    Object.freeze(next);
    for (const key of Object.keys(next)) pending.push(next[key]);
  }
  return value;
}

// --- snapshot payloads kept in the database --------------------------------------------------

export class PayloadNotLoadedError extends Error {
  constructor() {
    super('A snapshot payload kept in the database was written as JSON without being read first');
    this.name = 'PayloadNotLoadedError';
  }
}

/**
 * Stands in a snapshot's `data` for a payload that lies in the database under `n`. It has no
 * JSON form of its own: the exports read the payload's text (`exportTextWithPayloads`), and
 * writing the stand-in any other way throws instead of writing a wrong file.
 */
export class StoredPayload {
  constructor(n) {
    this.n = n;
    Object.freeze(this);
  }

  toJSON() {
    throw new PayloadNotLoadedError();
  }
}

export const hasStoredPayload = (snapshot) => Boolean(snapshot) && snapshot.data instanceof StoredPayload;

const indent = (text, spaces) => text.replaceAll('\n', `\n${' '.repeat(spaces)}`);

/** A snapshot as the export writes it, at the top level (two-space indentation), its payload read. */
function snapshotExportText(snapshot, payloadText) {
  if (!hasStoredPayload(snapshot)) return jsonText(snapshot, 2);
  const copy = {};
  for (const name of Object.keys(snapshot)) putMember(copy, name, name === 'data' ? null : snapshot[name]);
  // A line break is never part of a JSON string, so the member line at the top level is unique.
  const text = jsonText(copy, 2);
  const at = text.indexOf('\n  "data": null');
  const value = payloadText(snapshot);
  if (at < 0 || typeof value !== 'string') throw new PayloadNotLoadedError();
  return `${text.slice(0, at)}\n  "data": ${indent(value, 2)}${text.slice(at + '\n  "data": null'.length)}`;
}

/**
 * The export file's exact text (`exportText` of backup.js) for a record whose snapshots may
 * keep their payloads in the database: `payloadText(snapshot)` gives a stand-in's payload as
 * its download's text, which the export holds re-indented. Throws RecordNotSerializableError
 * or PayloadNotLoadedError.
 */
export function exportTextWithPayloads(dossier, now, payloadText) {
  const snapshots = Array.isArray(dossier.snapshots) ? dossier.snapshots : [];
  if (!snapshots.some(hasStoredPayload)) return exportText(dossier, now);
  const without = {};
  for (const name of Object.keys(dossier)) putMember(without, name, name === SNAPSHOT_LIST ? [] : dossier[name]);
  const text = exportText(without, now);
  const member = '\n  "snapshots": []';
  const at = text.indexOf(member);
  const list = `[\n${snapshots.map((s) => `    ${indent(snapshotExportText(s, payloadText), 4)}`).join(',\n')}\n  ]`;
  return `${text.slice(0, at)}\n  "snapshots": ${list}${text.slice(at + member.length)}`;
}

// --- writing ------------------------------------------------------------------------------

/** The entries a snapshot is written as: its JSON text and, when it has one, its payload's download text. */
function snapshotEntries(snapshot) {
  if (hasStoredPayload(snapshot)) return null;
  if (!isPlainObject(snapshot.data)) return { meta: { text: jsonText(snapshot), payload: false }, payload: null };
  const copy = {};
  for (const name of Object.keys(snapshot)) putMember(copy, name, name === 'data' ? 0 : snapshot[name]);
  return { meta: { text: jsonText(copy), payload: true }, payload: jsonText(snapshot.data, 2) };
}

/**
 * Keeps what the database holds (as far as this page wrote or read it) and turns each save
 * into the operations that bring the database up to the live record:
 *   ['put', store, key, value]   ['delete', store, key]   ['clear', store]   ['deleteList', list]
 * `changes(state)` gives null when nothing changed, else { ops, revision }. Every write goes
 * from what the writes that landed left (`landed`) to the live record, and so also rewrites
 * whatever the writes still under way wrote: it is whole on its own, whether those land or
 * not, and it may commit at once, without waiting for them. `landed(revision)` and
 * `lost(revision)` report how a write ended. Undoing goes back to `saved()`.
 *
 * What it knows is never changed in place: { head, lists, unlisted, garbage }, `head`
 * { keys, lists, values } as last written (null before anything was), `lists` name →
 * { items, keys } (the objects as written, and their entry numbers), `unlisted` the snapshot
 * entries no order lists, kept while an undo may bring them back, `garbage` item keys no
 * order lists, found at a load.
 */
export function createRecordWriter() {
  const texts = new WeakMap(); // item → its JSON text, as written or read
  const numbers = new WeakMap(); // item or snapshot → its entry number, for as long as it lives
  const EMPTY = Object.freeze({ head: null, lists: new Map(), unlisted: new Set(), garbage: [] });
  let landed = EMPTY;
  let latest = EMPTY; // what the last save saw: what undo goes back to
  let issued = EMPTY; // what the last write issued brings the database to; null after a lost one
  // revision → { after, wrote }: what the database holds once that write lands, and what it wrote
  const pending = new Map();
  let next = 1;
  let revision = 0;

  function itemText(item) {
    let text = texts.get(item);
    if (text === undefined) {
      text = jsonText(item);
      freezeDeep(item);
      texts.set(item, text);
    }
    return text;
  }

  function numberOf(object) {
    let n = numbers.get(object);
    if (n === undefined) {
      n = next++;
      numbers.set(object, n);
    }
    return n;
  }

  function unchanged(list, was) {
    if (!was || list.length !== was.items.length) return false;
    for (let i = 0; i < list.length; i++) if (list[i] !== was.items[i]) return false;
    return true;
  }

  /** What the writes under way wrote, together: { lists, head, puts } (puts: list name → entry numbers). */
  function underWay() {
    const lists = new Set();
    const puts = new Map();
    let head = false;
    for (const { wrote } of pending.values()) {
      for (const name of wrote.lists) lists.add(name);
      for (const [name, ns] of wrote.puts) {
        if (!puts.has(name)) puts.set(name, new Set());
        for (const n of ns) puts.get(name).add(n);
      }
      head = head || wrote.head;
    }
    return { lists, head, puts };
  }

  /**
   * An item new to the list that stands where one that left it stood (an edit's copy) takes
   * that one's entry number: its chunk is then the one rewritten, and the chunks stay full.
   */
  function numbersInPlace(list, was) {
    if (!was) return;
    const stays = new Set(list);
    const taken = new Set();
    list.forEach((item, i) => {
      if (!isPlainObject(item) || numbers.has(item) || i >= was.items.length) return;
      const before = was.items[i];
      const n = was.keys[i];
      if (stays.has(before) || taken.has(n)) return;
      numbers.set(item, n);
      taken.add(n);
    });
  }

  const chunkText = (entries) => `[${entries.map(([n, item]) => `[${n},${itemText(item)}]`).join(',')}]`;

  function itemListOps(name, list, was, flying, ops, wrote) {
    // Entry number → the object the database holds under it (as far as the writes that landed go).
    const stored = new Map((was ? was.keys : []).map((n, i) => [n, was.items[i]]));
    numbersInPlace(list, was);
    const keys = [];
    const now = new Map();
    const touched = new Set(flying || []);
    for (const item of list) {
      // What is no object is dropped by every start (buildRecord), so it is not written either.
      if (!isPlainObject(item)) continue;
      const n = numberOf(item);
      keys.push(n);
      if (now.has(n)) continue;
      now.set(n, item);
      if (stored.get(n) !== item) touched.add(chunkOf(n));
    }
    for (const n of stored.keys()) if (!now.has(n)) touched.add(chunkOf(n));
    const byChunk = new Map([...touched].map((c) => [c, []]));
    for (const [n, item] of now) {
      const entries = byChunk.get(chunkOf(n));
      if (entries) entries.push([n, item]);
    }
    for (const [c, entries] of byChunk) {
      if (entries.length === 0) {
        ops.push(['delete', ITEMS, [name, c]]);
        continue;
      }
      entries.sort((a, b) => a[0] - b[0]);
      ops.push(['put', ITEMS, [name, c], chunkText(entries)]);
    }
    ops.push(['put', PARTS, orderKey(name), keys]);
    wrote.puts.set(name, touched);
    return { items: list.slice(), keys };
  }

  /** Snapshots are written once; one dropped from the list stays stored until `collect`. */
  function snapshotListOps(list, was, unlisted, flying, ops, wrote) {
    const present = new Set([...(was ? was.keys : []), ...unlisted]);
    const keys = [];
    const put = new Set();
    for (const snapshot of list) {
      if (!isPlainObject(snapshot)) continue;
      const n = numberOf(snapshot);
      if (!present.has(n) && !put.has(n)) {
        const entries = snapshotEntries(snapshot);
        // A stand-in whose entries are gone: nothing can bring its payload back.
        if (!entries) throw new PayloadNotLoadedError();
        ops.push(['put', SNAPSHOTS, n, entries.meta]);
        if (entries.payload !== null) ops.push(['put', PAYLOADS, n, entries.payload]);
        freezeDeep(snapshot);
        put.add(n);
      }
      keys.push(n);
    }
    const listed = new Set(keys);
    // Entries the database holds, or may hold, that the list leaves out.
    const left = new Set([...present, ...(flying || [])].filter((n) => !listed.has(n)));
    ops.push(['put', PARTS, orderKey(SNAPSHOT_LIST), keys]);
    wrote.puts.set(SNAPSHOT_LIST, put);
    return { list: { items: list.slice(), keys }, unlisted: left };
  }

  const sameNames = (a, b) => a.length === b.length && a.every((name, i) => name === b[i]);

  function headChanged(head, keys, listNames, state) {
    if (!head || !sameNames(keys, head.keys) || !sameNames(listNames, head.lists)) return true;
    return keys.some((key) => !head.lists.includes(key) && state[key] !== head.values.get(key));
  }

  function headOps(keys, listNames, state, ops) {
    const members = {};
    const values = new Map();
    for (const key of keys) {
      if (listNames.includes(key)) continue;
      const value = freezeDeep(state[key]);
      putMember(members, key, value);
      values.set(key, value);
    }
    ops.push(['put', PARTS, HEAD, { keys, lists: listNames, text: jsonText(members) }]);
    return { keys, lists: listNames, values };
  }

  /** Nothing changed since the last write issued, which is still to land or landed. */
  function sameAsIssued(state) {
    if (!issued || !issued.head) return false;
    const keys = Object.keys(state);
    const listNames = keys.filter((key) => isStoredList(key, state[key]));
    if (headChanged(issued.head, keys, listNames, state)) return false;
    return listNames.every((name) => unchanged(state[name], issued.lists.get(name)));
  }

  function changes(state, { collect = false } = {}) {
    const collecting = collect && (landed.unlisted.size > 0 || landed.garbage.length > 0);
    if (!collecting && sameAsIssued(state)) return null;
    const ops = [];
    const flying = underWay();
    const wrote = { lists: new Set(), head: false, puts: new Map() };
    const keys = Object.keys(state);
    const listNames = keys.filter((key) => isStoredList(key, state[key]));
    const lists = new Map();
    let unlisted = landed.unlisted;
    for (const name of listNames) {
      const was = landed.lists.get(name);
      if (!flying.lists.has(name) && unchanged(state[name], was)) {
        lists.set(name, was);
        continue;
      }
      wrote.lists.add(name);
      if (name === SNAPSHOT_LIST) {
        const made = snapshotListOps(state[name], was, unlisted, flying.puts.get(name), ops, wrote);
        lists.set(name, made.list);
        unlisted = made.unlisted;
      } else {
        lists.set(name, itemListOps(name, state[name], was, flying.puts.get(name), ops, wrote));
      }
    }
    for (const name of new Set([...landed.lists.keys(), ...flying.lists])) {
      if (lists.has(name)) continue;
      // A list member that is gone or no list any more.
      if (name === SNAPSHOT_LIST) {
        unlisted = new Set([...unlisted, ...(landed.lists.get(name)?.keys || []), ...(flying.puts.get(name) || [])]);
      } else {
        ops.push(['deleteList', name]);
      }
      ops.push(['delete', PARTS, orderKey(name)]);
      wrote.lists.add(name);
    }
    let head = landed.head;
    if (flying.head || headChanged(landed.head, keys, listNames, state)) {
      head = headOps(keys, listNames, state, ops);
      wrote.head = true;
    }
    let garbage = landed.garbage;
    if (collect && (unlisted.size || garbage.length)) {
      // What no undo can bring back any more: snapshots left out of the order, items found unlisted.
      for (const n of unlisted) ops.push(['delete', SNAPSHOTS, n], ['delete', PAYLOADS, n]);
      for (const key of garbage) ops.push(['delete', ITEMS, key]);
      unlisted = new Set();
      garbage = [];
    }
    if (ops.length === 0) return null;
    revision += 1;
    ops.push(['put', PARTS, REVISION, revision]);
    const after = { head, lists, unlisted, garbage };
    latest = after;
    issued = after;
    pending.set(revision, { after, wrote });
    return { ops, revision };
  }

  return {
    changes,
    /** The write that left `revision` landed: every one before it has ended too (they run in order). */
    landed(done) {
      const write = pending.get(done);
      if (!write) return;
      for (const r of [...pending.keys()]) if (r <= done) pending.delete(r);
      landed = write.after;
    },
    /** The write that left `revision` did not land: the next one writes what it should have. */
    lost(failed) {
      pending.delete(failed);
      issued = null;
    },
    /** Takes over what a load found (see `assembleRecord`). */
    adopt(found) {
      for (const [object, n] of found.numbers) numbers.set(object, n);
      for (const [item, text] of found.texts) texts.set(item, text);
      next = Math.max(next, found.next);
      revision = Math.max(revision, found.revision);
      landed = Object.freeze({
        head: found.head, lists: found.lists, unlisted: new Set(found.unlistedSnapshots), garbage: [...found.garbage],
      });
      latest = landed;
      issued = landed;
      pending.clear();
    },
    /** The record as last saved, for an undo to go back to; null when nothing was ever stored. */
    saved() {
      if (!latest.head) return null;
      const listsNow = {};
      for (const [name, was] of latest.lists) listsNow[name] = was.items;
      return Object.freeze({ keys: latest.head.keys, values: latest.head.values, lists: listsNow });
    },
    /** Whether every write issued has ended: the database then holds what the last one wrote. */
    get settled() {
      return pending.size === 0;
    },
  };
}

/** The live record a `saved()` view stands for, with lists of its own (its items are shared: they are frozen). */
export function recordFromSaved(view) {
  if (!view) return freshDefault();
  const record = {};
  for (const key of view.keys) {
    if (Object.hasOwn(view.lists, key)) putMember(record, key, view.lists[key].slice());
    else if (view.values.has(key)) putMember(record, key, view.values.get(key));
  }
  return buildRecord(record);
}

// --- reading --------------------------------------------------------------------------------

/**
 * The record from what a load read: `parts` a Map of the PARTS entries, `items` [key, text]
 * pairs of ITEMS, `snapshots` [n, entry] pairs of SNAPSHOTS. Gives { record, knowledge, lost },
 * `record` null when nothing was stored; `lost` counts listed entries that were missing
 * (none, unless two pages wrote at once). Items and snapshots come out frozen. With `asStored`,
 * `record` is the record as it lies stored, not yet built as a start builds it (buildRecord).
 */
export function assembleRecord({ parts, items, snapshots }, { asStored = false } = {}) {
  const headEntry = parts.get(HEAD);
  const revision = Number(parts.get(REVISION)) || 0;
  const texts = new Map();
  const numbers = new Map();
  let next = 1;
  // list → entry number → the item (parsed, frozen), and which chunk held each number.
  const byList = new Map();
  const chunkKeys = [];
  let unreadable = 0;
  for (const [key, text] of items) {
    const [list, c] = key;
    if (!byList.has(list)) byList.set(list, new Map());
    const entries = parsed(text);
    if (!Array.isArray(entries)) {
      unreadable += 1;
      continue;
    }
    chunkKeys.push({ key, list, numbers: [] });
    for (const entry of entries) {
      if (!Array.isArray(entry) || entry.length !== 2 || !Number.isInteger(entry[0]) || chunkOf(entry[0]) !== c) continue;
      const [n, item] = entry;
      byList.get(list).set(n, freezeDeep(item));
      chunkKeys.at(-1).numbers.push(n);
      next = Math.max(next, n + 1);
    }
  }
  const snapshotEntriesByNumber = new Map(snapshots);
  for (const [n] of snapshots) next = Math.max(next, n + 1);
  const empty = {
    head: null, lists: new Map(), unlistedSnapshots: [...snapshotEntriesByNumber.keys()], garbage: chunkKeys.map(({ key }) => key), next, revision, texts, numbers,
  };
  // An unreadable chunk (never written so) loses its items: counted, as a missing one is.
  let lost = unreadable;
  if (!headEntry) return { record: null, knowledge: empty, lost: 0 };

  const loaded = {};
  const used = new Set();
  let members = {};
  try {
    members = JSON.parse(headEntry.text);
  } catch {
    // An unreadable head: the lists still load, the other members take their defaults.
    lost += 1;
  }
  const orders = new Map();
  for (const key of headEntry.keys) {
    if (!headEntry.lists.includes(key)) {
      if (Object.hasOwn(members, key)) putMember(loaded, key, members[key]);
      continue;
    }
    const order = (parts.get(orderKey(key)) || []).filter((n) => {
      const present = key === SNAPSHOT_LIST ? snapshotEntriesByNumber.has(n) : Boolean(byList.get(key) && byList.get(key).has(n));
      if (!present) lost += 1;
      return present;
    });
    const read = key === SNAPSHOT_LIST ? readSnapshots(order, snapshotEntriesByNumber, numbers) : order.map((n) => byList.get(key).get(n));
    for (const n of order) used.add(key === SNAPSHOT_LIST ? `s${n}` : `${key}/${n}`);
    // buildRecord keeps exactly the plain objects: the order of what it keeps, for the writer.
    const kept = read.map((item, i) => [item, order[i]]).filter(([item]) => {
      if (item === undefined) lost += 1;
      return item !== null && typeof item === 'object' && !Array.isArray(item);
    });
    const list = kept.map(([item]) => item);
    orders.set(key, { list, order: kept.map(([, n]) => n) });
    putMember(loaded, key, list);
  }
  if (asStored) return { record: loaded, lost, knowledge: null };
  const record = buildRecord(loaded);
  const lists = new Map();
  for (const [name, { list, order }] of orders) {
    list.forEach((item, i) => numbers.set(item, order[i]));
    lists.set(name, { items: record[name].slice(), keys: order });
  }
  const values = new Map();
  for (const key of Object.keys(record)) {
    if (!lists.has(key)) values.set(key, freezeDeep(record[key]));
  }
  const headKeys = Object.keys(record);
  const listNames = headKeys.filter((key) => lists.has(key));
  return {
    record,
    lost,
    knowledge: {
      head: { keys: headKeys, lists: listNames, values },
      lists,
      unlistedSnapshots: [...snapshotEntriesByNumber.keys()].filter((n) => !used.has(`s${n}`)),
      // Chunks none of whose items any order lists (an unreadable one is left as it is).
      garbage: chunkKeys.filter(({ list, numbers: ns }) => !ns.some((n) => used.has(`${list}/${n}`))).map(({ key }) => key),
      next,
      revision,
      texts,
      numbers,
    },
  };
}

/** An entry's JSON text parsed, or undefined when it cannot be (counted as lost by the caller). */
/**
 * The entries of the items store as version 1 kept them, [list, n] → the item's JSON text, as
 * chunks ([list, chunkOf(n)] → the chunk's text). A text that is no JSON is left out: a load of
 * version 1 skipped it too (and counted it missing), and in a chunk it would take the others along.
 */
export function chunkedEntries(entries) {
  const chunks = new Map();
  for (const [key, text] of entries) {
    if (!Array.isArray(key) || key.length !== 2 || !Number.isInteger(key[1]) || typeof text !== 'string') continue;
    if (parsed(text) === undefined) continue;
    const [list, n] = key;
    const chunkKey = [list, chunkOf(n)];
    const id = JSON.stringify(chunkKey);
    if (!chunks.has(id)) chunks.set(id, { key: chunkKey, items: [] });
    chunks.get(id).items.push([n, text]);
  }
  return [...chunks.values()].map(({ key, items }) => [key, `[${items.sort((a, b) => a[0] - b[0]).map(([n, text]) => `[${n},${text}]`).join(',')}]`]);
}

function parsed(text) {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function readSnapshots(order, stored, numbers) {
  const made = new Map();
  return order.map((n) => {
    if (made.has(n)) return made.get(n);
    const entry = stored.get(n);
    const snapshot = entry && parsed(entry.text);
    if (snapshot === null || typeof snapshot !== 'object' || Array.isArray(snapshot)) return undefined;
    if (entry.payload) putMember(snapshot, 'data', new StoredPayload(n));
    freezeDeep(snapshot);
    numbers.set(snapshot, n);
    made.set(n, snapshot);
    return snapshot;
  });
}
