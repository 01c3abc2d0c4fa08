// Moving the record out of local storage, where earlier versions kept it, on real profiles: the
// move at the first start, a move cut off before it committed (made again) and after it
// committed (never made twice), a browser killed while it moves, and what an earlier version
// then finds and saves.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  startLauncher, launchPersistent, openApp, killBrowser, readRecord, IDENTITY_URL, KEY,
} from './harness.mjs';
import { generateDossier } from '../../../bench/lib/generate.mjs';
import { buildRecord } from '../../src/domain/record.js';
import { createRecordWriter, RECORD_DB_NAME, ITEMS } from '../../src/domain/recordlayout.js';
import { STUB_TEXT, OLDER_VERSION_LABEL } from '../../src/page/store.js';

let launcher;
before(async () => { launcher = await startLauncher(); });
after(async () => { if (launcher) await launcher.stop(); });

const stored = (record) => JSON.parse(JSON.stringify(buildRecord(record)));
const earlier = generateDossier({ events: 400, evidence: 60, tasks: 30, actors: 10, snapshots: 4, seed: 3 });

async function withProfile(work) {
  const dir = await mkdtemp(join(tmpdir(), 'zelvo-move-'));
  try {
    await work(dir);
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

/** Local storage of the origin, read or written from a document that runs no page script. */
async function localText(context, text) {
  const page = await context.newPage();
  await page.goto(IDENTITY_URL);
  if (text !== undefined) await page.evaluate(([key, value]) => localStorage.setItem(key, value), [KEY, text]);
  const now = await page.evaluate((key) => localStorage.getItem(key), KEY);
  await page.close();
  return now;
}

/** A profile as an earlier version left it: the record in local storage, written to disk by a browser that closed. */
async function earlierProfile(dir, text = JSON.stringify(earlier)) {
  const context = await launchPersistent(dir);
  await localText(context, text);
  await context.close();
}

async function addEvent(page, title) {
  await page.fill('#eventTitle', title);
  await page.fill('#eventDesc', 'Feitelijk verslag.');
  await page.click('#eventForm button[type="submit"]');
  await page.locator('#timeline').filter({ hasText: title }).waitFor();
}

test('the first start moves the record out of local storage, which then tells an earlier version where it went', async () => {
  await withProfile(async (dir) => {
    await earlierProfile(dir);
    let context = await launchPersistent(dir);
    let page = await openApp(context);
    assert.equal(await page.inputValue('#caseName'), earlier.caseName);
    assert.deepEqual(await readRecord(page), stored(earlier));
    // The old key changes only once the move has committed.
    await page.waitForFunction(([key, stub]) => localStorage.getItem(key) === stub, [KEY, STUB_TEXT]);
    assert.ok(await page.locator('#recoveryNotice').isHidden(), 'a move says nothing');
    await addEvent(page, 'Na de verhuis');
    await context.close();

    context = await launchPersistent(dir);
    page = await openApp(context);
    const record = await readRecord(page);
    assert.deepEqual(record.events.map((e) => e.title), [...earlier.events.map((e) => e.title), 'Na de verhuis']);
    assert.equal(await localText(context), STUB_TEXT, 'moved once');
    await context.close();
  });
});

test('a move cut off before it committed is made again, and one whose old key was never replaced is not made twice', async () => {
  await withProfile(async (dir) => {
    await earlierProfile(dir);
    // The first start's writes to the record's database never land, as when it dies in the middle.
    let context = await launchPersistent(dir);
    await context.addInitScript(() => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function putElsewhere(...args) {
        if (this.transaction.db.name === 'zelvo_light_record_v1') throw new DOMException('onderbroken', 'AbortError');
        return put.apply(this, args);
      };
    });
    let page = await openApp(context);
    assert.equal(await page.inputValue('#caseName'), earlier.caseName, 'shown all the same');
    assert.equal(await readRecord(page), null);
    assert.equal(await localText(context), JSON.stringify(earlier), 'local storage untouched');
    await context.close();

    context = await launchPersistent(dir);
    page = await openApp(context);
    assert.deepEqual(await readRecord(page), stored(earlier), 'moved at the next start');
    await page.waitForFunction(([key, stub]) => localStorage.getItem(key) === stub, [KEY, STUB_TEXT]);
    await addEvent(page, 'Na de verhuis');
    // The browser dies before the replaced key reaches the disk: the old record is back in local storage.
    await localText(context, JSON.stringify(earlier));
    await context.close();

    context = await launchPersistent(dir);
    page = await openApp(context);
    assert.equal((await readRecord(page)).events.at(-1).title, 'Na de verhuis', 'the stale copy is not moved over the newer record');
    await page.locator('#timeline').filter({ hasText: 'Na de verhuis' }).waitFor();
    await page.waitForFunction(([key, stub]) => localStorage.getItem(key) === stub, [KEY, STUB_TEXT]);
    await context.close();
  });
});

test('a browser killed while it moves the record loses nothing', async () => {
  // As large as local storage holds: the move is a large write, under way when the first screen shows.
  const largest = generateDossier();
  await withProfile(async (dir) => {
    await earlierProfile(dir, JSON.stringify(largest));
    let context = await launchPersistent(dir);
    await openApp(context);
    // Wherever the move stands now, the next start must find the whole record.
    await killBrowser(dir);
    await context.close().catch(() => {});

    context = await launchPersistent(dir);
    const again = await openApp(context);
    assert.deepEqual(await readRecord(again), stored(largest));
    await again.waitForFunction(([key, stub]) => localStorage.getItem(key) === stub, [KEY, STUB_TEXT]);
    await context.close();
  });
});

test('what an earlier version saves into the record it found is kept, as snapshots, and said', async () => {
  await withProfile(async (dir) => {
    await earlierProfile(dir);
    let context = await launchPersistent(dir);
    let page = await openApp(context);
    await page.waitForFunction(([key, stub]) => localStorage.getItem(key) === stub, [KEY, STUB_TEXT]);
    await context.close();

    // The earlier version opens the record it finds, adds an event and saves it whole, as it does.
    const older = buildRecord(JSON.parse(STUB_TEXT));
    older.events.push({ id: 'ev_oud', date: '2026-02-02', type: 'Brief', title: 'In de oude versie', desc: 'x', tags: [] });
    context = await launchPersistent(dir);
    await localText(context, JSON.stringify(older));
    await context.close();

    context = await launchPersistent(dir);
    page = await openApp(context);
    const record = await readRecord(page);
    assert.equal(record.events.length, earlier.events.length, 'the dossier itself is the moved one');
    const kept = record.snapshots.at(-1);
    assert.match(kept.label, new RegExp(`^${OLDER_VERSION_LABEL} \\(\\d+/\\d+/\\d{4}\\)$`));
    assert.deepEqual(kept.data.events.map((e) => e.title), ['In de oude versie']);
    assert.ok(!Object.hasOwn(kept.data, 'recordMovedTo'));
    await page.locator('#interruptedText').filter({ hasText: `Ze staan nu bij de momentopnames als ‘${kept.label}’` }).waitFor();
    await page.waitForFunction(([key, stub]) => localStorage.getItem(key) === stub, [KEY, STUB_TEXT]);
    await context.close();
  });
});

/** The operations of the first layout of the record's database: every item an entry of its own. */
function firstLayoutOperations(record) {
  const { ops } = createRecordWriter().changes(JSON.parse(JSON.stringify(record)));
  return ops.flatMap(([op, store, key, value]) => (op === 'put' && store === ITEMS
    ? JSON.parse(value).map(([n, item]) => ['put', ITEMS, [key[0], n], JSON.stringify(item)])
    : [[op, store, key, value]]));
}

test('a database the first layout wrote, an entry per item, opens whole and is then kept in chunks', async () => {
  await withProfile(async (dir) => {
    let context = await launchPersistent(dir);
    const seed = await context.newPage();
    await seed.goto(IDENTITY_URL);
    await seed.evaluate(([name, operations]) => new Promise((resolve, reject) => {
      const request = indexedDB.open(name, 1);
      request.onupgradeneeded = () => {
        for (const store of ['parts', 'items', 'snapshots', 'payloads', 'marks']) request.result.createObjectStore(store);
      };
      request.onsuccess = () => {
        const tx = request.result.transaction(['parts', 'items', 'snapshots', 'payloads', 'marks'], 'readwrite');
        for (const [, store, key, value] of operations) tx.objectStore(store).put(value, key);
        tx.oncomplete = () => { request.result.close(); resolve(); };
        tx.onabort = () => reject(tx.error);
      };
    }), [RECORD_DB_NAME, firstLayoutOperations(stored(earlier))]);
    await context.close();

    context = await launchPersistent(dir);
    try {
      const page = await openApp(context);
      assert.equal(await page.locator('#statEvents').textContent(), String(earlier.events.length));
      assert.deepEqual(await readRecord(page), stored(earlier));
      assert.ok(await page.locator('#recoveryNotice').isHidden(), 'nothing missing');
      await addEvent(page, 'Na de omzetting');
      assert.equal((await readRecord(page)).events.at(-1).title, 'Na de omzetting');
      assert.deepEqual(page.errors, []);
    } finally {
      await context.close();
    }
  });
});
