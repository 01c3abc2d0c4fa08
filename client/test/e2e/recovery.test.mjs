// Nothing is deleted that could still be recovered, in real Chromium: files the store holds
// that no item lists are offered back ("Terughalen") or removed with undo ("Verwijderen"),
// files kept for a pending undo are not offered, and after a browser killed in the middle of
// an intake, a restore or an import the next start says what was interrupted and what was kept.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  useHarness, launchPersistent, openApp, killBrowser, readRecord, storeRecord, waitForRecord, waitInPage, download, file, removeByCard,
} from './harness.mjs';
import { intakeMessage } from '../../src/domain/recovery.js';

const NOW = '2026-08-22T10:00:00+02:00';
const h = useHarness({ page: { dialogs: [] } });
const sha256 = (content) => createHash('sha256').update(content).digest('hex');

const FILES = [
  file('JRB verslag 2026-01-02.pdf', 'pdf-inhoud'),
  file('notitie.txt', 'een notitie', 'text/plain'),
  file('foto.jpg', 'beeld', 'image/jpeg'),
];

async function choose(page, files) {
  const before = ((await readRecord(page)) || { evidence: [] }).evidence.length;
  await page.setInputFiles('#fileInput', files);
  return waitForRecord(page, (r) => r && r.evidence.length === before + files.length);
}

/** The file store's entries: key → { name, type, size } of the stored file, and its kept digest. */
const storeEntries = (page) => page.evaluate(() => new Promise((resolve) => {
  const open = indexedDB.open('zelvo_light_files_v1');
  open.onsuccess = () => {
    const db = open.result;
    const tx = db.transaction(['files', 'digests']);
    const keys = tx.objectStore('files').getAllKeys();
    const files = tx.objectStore('files').getAll();
    const digestKeys = tx.objectStore('digests').getAllKeys();
    const digests = tx.objectStore('digests').getAll();
    tx.oncomplete = () => {
      db.close();
      const hashes = new Map(digestKeys.result.map((key, i) => [key, digests.result[i].hash]));
      resolve(Object.fromEntries(keys.result.map((key, i) => [key, {
        name: files.result[i].name ?? null, type: files.result[i].type, size: files.result[i].size, hash: hashes.get(key) ?? null,
      }])));
    };
  };
}));

/** Puts an entry into the file store as an earlier version did: the file object alone, no digest beside it. */
const putOldEntry = (page, key, blob) => page.evaluate(([id, { content, name, type }]) => new Promise((resolve) => {
  const open = indexedDB.open('zelvo_light_files_v1');
  open.onsuccess = () => {
    const tx = open.result.transaction('files', 'readwrite');
    tx.objectStore('files').put(name ? new File([content], name, { type }) : new Blob([content], { type }), id);
    tx.oncomplete = () => { open.result.close(); resolve(); };
  };
}), [key, blob]);

const notice = (page) => page.locator('#unlistedText');
const namedFiles = (page) => page.locator('#unlistedList li').allTextContents();

/** Waits until the database's `marks` store holds the mark `key` of the work under way. */
function waitForMark(page, database, key) {
  return waitInPage(page, ([name, mark]) => new Promise((resolve) => {
    const open = indexedDB.open(name);
    open.onsuccess = () => {
      const read = open.result.transaction('marks').objectStore('marks').get(mark);
      read.onsuccess = () => { open.result.close(); resolve(Boolean(read.result)); };
    };
  }), [database, key]);
}

test('the notice counts every unlisted file and names them with their sizes, copies of listed files marked as such', async () => {
  const page = await h.open(null, { now: NOW });
  const copies = [file('kopie verslag.pdf', 'pdf-inhoud'), file('kopie notitie.txt', 'een notitie', 'text/plain')];
  const { evidence } = await choose(page, [...FILES, ...copies]);
  // Three the dossier no longer lists, two of them the very bytes of files it does.
  const record = await readRecord(page);
  record.evidence = evidence.slice(0, 2);
  await storeRecord(page, record);
  await notice(page).filter({ hasText: '3 bestanden staan nog in de opslag maar niet in het dossier' }).waitFor();
  await page.locator('#unlistedList li').nth(2).waitFor();
  const byId = new Map(evidence.map((item, i) => [item.id, i]));
  const order = evidence.slice(2).map((item) => item.id).sort().map((id) => byId.get(id));
  const line = {
    2: 'foto.jpg (5 B)',
    3: 'kopie verslag.pdf (10 B): dezelfde inhoud als ‘JRB verslag 2026-01-02.pdf’ in het dossier',
    4: 'kopie notitie.txt (11 B): dezelfde inhoud als ‘notitie.txt’ in het dossier',
  };
  assert.deepEqual(await namedFiles(page), order.map((i) => line[i]));

  // Beyond five, the rest are counted.
  const more = Array.from({ length: 4 }, (_, i) => file(`extra ${i}.pdf`, `extra ${i}`));
  await choose(page, more);
  const fewer = await readRecord(page);
  fewer.evidence = fewer.evidence.slice(0, 2);
  await storeRecord(page, fewer);
  await notice(page).filter({ hasText: '7 bestanden staan nog' }).waitFor();
  await page.locator('#unlistedList li').filter({ hasText: 'en nog 2' }).waitFor();
  assert.equal((await namedFiles(page)).length, 6);
  assert.deepEqual(page.errors, []);
});

test('files the dossier no longer lists are offered back, each as the item it was, with its digest', async () => {
  const page = await h.open(null, { now: NOW });
  const { evidence } = await choose(page, FILES);
  await putOldEntry(page, 'doc_oud', { content: 'oud', name: 'oud.txt', type: 'text/plain' });
  await putOldEntry(page, 'doc_kaal', { content: 'kaal', name: null, type: '' });
  // As if the page had closed while deleting two of them could still be undone.
  const record = await readRecord(page);
  record.evidence = [evidence[0]];
  await storeRecord(page, record);
  await notice(page).filter({ hasText: '4 bestanden staan nog in de opslag maar niet in het dossier' }).waitFor();
  assert.equal((await readRecord(page)).evidence.length, 1, 'the start removes nothing and adds nothing');

  await page.click('#recoverFilesBtn');
  await page.locator('#undoText').filter({ hasText: '4 bestanden teruggehaald in het dossier' }).waitFor();
  assert.ok(await page.locator('#recoveryNotice').isHidden());
  const back = new Map((await readRecord(page)).evidence.map((item) => [item.id, item]));
  assert.equal(back.size, 5);
  for (const original of evidence.slice(1)) {
    const item = back.get(original.id);
    assert.deepEqual([item.name, item.size, item.type, item.hash, item.stored], [original.name, original.size, original.type, original.hash, true]);
  }
  const old = back.get('doc_oud');
  assert.deepEqual([old.name, old.size, old.type, old.hash], ['oud.txt', 3, 'text/plain', sha256('oud')], 'digested anew: none was kept');
  const bare = back.get('doc_kaal');
  assert.deepEqual([bare.name, bare.size, bare.hash], ['doc_kaal', 4, sha256('kaal')], 'a bare blob goes by its key');
  assert.equal(old.zelvoCode, 'DOC', 'named as an intake names it');
  assert.match(old.zelvoNumber, /^\d\d$/);
  // Each joins with a number of its own after the highest given: 2 and 3 stay those of the items that went.
  const recovered = [...back.values()].filter((item) => item.id !== evidence[0].id);
  assert.deepEqual(recovered.map((item) => item.pieceNumber).sort((a, b) => a - b), [4, 5, 6, 7]);
  assert.equal((await readRecord(page)).highestPieceNumber, 7);
  assert.deepEqual(page.errors, []);
});

test('"Verwijderen" removes unlisted files only once it can no longer be undone; files kept for an undo are not offered', async () => {
  const page = await h.open(null, { now: NOW });
  const { evidence } = await choose(page, FILES);
  const record = await readRecord(page);
  record.evidence = [evidence[0]];
  await storeRecord(page, record);
  await notice(page).filter({ hasText: '2 bestanden staan nog' }).waitFor();

  // A delete that can still be undone keeps its file, which is not offered meanwhile.
  await removeByCard(page, 'doc', evidence[0].id);
  await page.locator('#undoText').filter({ hasText: 'verwijderd' }).waitFor();
  assert.equal(await notice(page).textContent(), '2 bestanden staan nog in de opslag maar niet in het dossier');

  await page.click('#discardFilesBtn');
  await page.locator('#undoText').filter({ hasText: '2 bestanden verwijderd uit de opslag' }).waitFor();
  assert.ok(await page.locator('#recoveryNotice').isHidden());
  assert.equal(Object.keys(await storeEntries(page)).length, 3, 'nothing removed while it can be undone');
  await page.click('#undoBtn');
  await notice(page).filter({ hasText: '2 bestanden staan nog' }).waitFor();

  await page.click('#discardFilesBtn');
  // Anchored: the bar after the undo names the discard it undid.
  await page.locator('#undoText').filter({ hasText: /^2 bestanden verwijderd uit de opslag/ }).waitFor();
  // Once nothing can be undone any more, the files go: the two discarded, and the deleted item's.
  await page.clock.runFor(10500);
  await page.waitForFunction(() => document.getElementById('undoBar').classList.contains('hidden'));
  await waitInPage(page, async () => (await new Promise((resolve) => {
    const open = indexedDB.open('zelvo_light_files_v1');
    open.onsuccess = () => {
      const keys = open.result.transaction('files').objectStore('files').getAllKeys();
      keys.onsuccess = () => { open.result.close(); resolve(keys.result.length); };
    };
  })) === 0);
  assert.deepEqual((await readRecord(page)).evidence, []);
  assert.ok(await page.locator('#recoveryNotice').isHidden());
});

// --- a browser killed in the middle of work ----------------------------------------------------

/**
 * Runs `work(dir, launch)` on a profile folder of its own; `launch()` starts a browser on it.
 * Every browser started is closed and the folder removed, whatever the work ended with.
 */
async function withProfile(work) {
  const dir = await mkdtemp(join(tmpdir(), 'zelvo-profile-'));
  const opened = [];
  const launch = async () => {
    const context = await launchPersistent(dir);
    opened.push(context);
    return context;
  };
  try {
    await work(dir, launch);
  } finally {
    for (const context of opened) await context.close().catch(() => {});
    await rm(dir, { recursive: true, force: true });
  }
}

/** Digests take a while each, so that an intake of small files is still under way when the browser dies. */
const slowDigests = () => {
  const digest = crypto.subtle.digest.bind(crypto.subtle);
  let queue = Promise.resolve();
  crypto.subtle.digest = (...args) => {
    queue = queue.then(() => new Promise((resolve) => { setTimeout(resolve, 40); }));
    return queue.then(() => digest(...args));
  };
};

test('after a browser killed in the middle of an intake the start says what was kept, and every stored file can come back', async () => {
  await withProfile(async (dir, launch) => {
    const chosen = Array.from({ length: 300 }, (_, i) => file(`JRB stuk ${i + 1}.pdf`, `inhoud ${i + 1}`));
    let context = await launch();
    await context.addInitScript(slowDigests);
    let page = await openApp(context);
    await page.setInputFiles('#fileInput', chosen);
    await waitForRecord(page, (r) => r && r.evidence.length >= 20);
    await killBrowser(dir);
    await context.close().catch(() => {});

    context = await launch();
    page = await openApp(context);
    const message = page.locator('#interruptedText');
    await message.filter({ hasText: 'Het toevoegen van bewijsbestanden werd onderbroken.' }).waitFor();
    const listed = (await readRecord(page)).evidence.map((item) => item.id);
    const stored = Object.keys(await storeEntries(page));
    assert.ok(listed.length >= 20 && listed.length < 300, `kept ${listed.length}`);
    for (const id of listed) assert.ok(stored.includes(id), 'every item kept has its file');
    assert.equal(await message.textContent(), intakeMessage({ total: 300, ids: stored }, new Set(listed), new Set(stored)));
    const loose = stored.length - listed.length;
    if (loose > 0) {
      await notice(page).filter({ hasText: `${loose === 1 ? '1 bestand staat' : `${loose} bestanden staan`} nog in de opslag` }).waitFor();
      await page.click('#recoverFilesBtn');
      await waitForRecord(page, (r) => r.evidence.length === stored.length);
    }
    await context.close();

    // Said once: the mark is gone.
    context = await launch();
    page = await openApp(context);
    await page.locator('#nowList').waitFor();
    assert.ok(await page.locator('#interruptedText').isHidden());
    await context.close();
  });
});

/** The file store's contents: key → text. */
const storedTexts = (page) => page.evaluate(() => new Promise((resolve) => {
  const open = indexedDB.open('zelvo_light_files_v1');
  open.onsuccess = () => {
    const store = open.result.transaction('files').objectStore('files');
    const keys = store.getAllKeys();
    const values = store.getAll();
    values.onsuccess = async () => {
      open.result.close();
      resolve(Object.fromEntries(await Promise.all(keys.result.map(async (key, i) => [key, await values.result[i].text()]))));
    };
  };
}));

test('after a browser killed in the middle of a restore the start puts the files back and says the dossier stayed as it was', async () => {
  await withProfile(async (dir, launch) => {
    let context = await launch();
    // Files are read through their streams; once armed, the restore's read of a late file never gives a byte.
    await context.addInitScript(() => {
      // The backup comes as a download (headless, the save-file picker is always cancelled).
      window.showSaveFilePicker = undefined;
      const stream = Blob.prototype.stream;
      window.streams = 0;
      window.hangAt = Infinity;
      Blob.prototype.stream = function counted() {
        window.streams += 1;
        return window.streams === window.hangAt ? new ReadableStream({ type: 'bytes', pull: () => new Promise(() => {}) }) : stream.call(this);
      };
    });
    let page = await openApp(context, { dialogs: [] });
    // More files than one of the restore's batches holds, so that some are written before it stops.
    await page.fill('#caseName', 'Zorg 2026');
    await choose(page, Array.from({ length: 70 }, (_, i) => file(`stuk ${i + 1}.pdf`, `inhoud ${i + 1}`)));
    const zip = await download(page, 'fullBackupBtn');
    // The dossier and the store move on after the backup, so that a restore would change both.
    await page.fill('#caseName', 'Zorg 2026 bis');
    const first = (await readRecord(page)).evidence[0];
    await removeByCard(page, 'doc', first.id);
    await page.click('#undoBtn');
    await waitForRecord(page, (r) => r.caseName === 'Zorg 2026 bis' && r.evidence.length === 70);
    const recordBefore = await readRecord(page);
    const filesBefore = await storedTexts(page);

    await page.evaluate(() => { window.hangAt = window.streams + 68; });
    await page.setInputFiles('#importFile', { name: zip.name, mimeType: 'application/zip', buffer: zip.bytes });
    await page.waitForFunction(() => window.streams >= window.hangAt, null, { timeout: 60000 });
    // The first batch of files is written over the store by now.
    await waitForMark(page, 'zelvo_light_files_v1', 'restore');
    await killBrowser(dir);
    await context.close().catch(() => {});

    context = await launch();
    page = await openApp(context);
    await page.locator('#interruptedText').filter({
      hasText: `Het terugzetten van de volledige back-up ‘${zip.name}’ werd onderbroken. Het dossier en de bewijsbestanden zijn gebleven zoals ze waren vóór het terugzetten.`,
    }).waitFor();
    assert.deepEqual(await readRecord(page), recordBefore);
    // The store is put back before the mark goes.
    await waitInPage(page, async () => (await new Promise((resolve) => {
      const open = indexedDB.open('zelvo_light_files_v1');
      open.onsuccess = () => {
        const mark = open.result.transaction('marks').objectStore('marks').get('restore');
        mark.onsuccess = () => { open.result.close(); resolve(!mark.result); };
      };
    })));
    assert.deepEqual(await storedTexts(page), filesBefore, 'every file as it was, the kept copies gone');
    await context.close();
  });
});

test('after a browser killed in the middle of an import the start says so, and the dossier is as it was', async () => {
  await withProfile(async (dir, launch) => {
    let context = await launch();
    // The chosen file is never read to its end, as a file on a stalled drive.
    await context.addInitScript(() => {
      File.prototype.text = () => new Promise(() => {});
    });
    let page = await openApp(context, { dialogs: [] });
    await page.fill('#caseName', 'Blijft');
    await waitForRecord(page, (r) => r && r.caseName === 'Blijft');
    await page.setInputFiles('#importFile', { name: 'groot.json', mimeType: 'application/json', buffer: Buffer.from('{"events":[],"evidence":[]}') });
    await waitForMark(page, 'zelvo_light_record_v1', 'import');
    await killBrowser(dir);
    await context.close().catch(() => {});

    context = await launch();
    page = await openApp(context);
    await page.locator('#interruptedText').filter({
      hasText: 'Het importeren van ‘groot.json’ werd onderbroken. Het dossier is gebleven zoals het was: importeer het bestand opnieuw.',
    }).waitFor();
    assert.equal((await readRecord(page)).caseName, 'Blijft');
    await page.click('#closeInterruptedBtn');
    assert.ok(await page.locator('#recoveryNotice').isHidden());
    await context.close();
  });
});
