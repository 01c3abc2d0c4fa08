// The full backup ZIP in real Chromium on the real launcher: made, checked outside the
// browser with unzip and sha256sum, and restored after a wipe to the same record and the
// same file bytes; a backup with a file removed or altered is reported by name.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createHash } from 'node:crypto';
import { zipSync, strToU8 } from 'fflate';
import {
  useHarness, readRecord, waitForRecord, waitInPage, file, download, answerNextDialog, handleDialogs, dialogMessage,
} from './harness.mjs';

const MOMENT = '2026-01-05T10:00:00.000Z';
// The download path is the one under test here: the save-file picker is taken away.
const h = useHarness({ page: { fixedTime: MOMENT, init: () => { window.showSaveFilePicker = undefined; } } });

const FILES = [
  file('JRB verslag 2026-01-02.pdf', 'pdf-inhoud '.repeat(500)),
  file('notitie.txt', 'Een notitie met é en ü.\n'.repeat(100), 'text/plain'),
  file('foto.jpg', Buffer.from(Array.from({ length: 5000 }, (_, i) => (i * 7919) % 256)), 'image/jpeg'),
];

async function dossierWithFiles(page) {
  await page.fill('#caseName', 'Zorg 2026');
  await page.setInputFiles('#fileInput', FILES);
  await waitForRecord(page, (r) => ((r || { evidence: [] }).evidence || []).length === 3);
}

/** Waits until the file store holds exactly this many entries. */
function storeHoldsEntries(page, count) {
  return waitInPage(page, async (expected) => (await new Promise((resolve) => {
    const open = indexedDB.open('zelvo_light_files_v1');
    open.onsuccess = () => {
      const keys = open.result.transaction('files').objectStore('files').getAllKeys();
      keys.onsuccess = () => { open.result.close(); resolve(keys.result.length); };
    };
  })) === expected, count);
}

function storedFiles(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open('zelvo_light_files_v1');
    open.onsuccess = async () => {
      const db = open.result;
      const store = db.transaction('files').objectStore('files');
      const keys = store.getAllKeys();
      const values = store.getAll();
      values.onsuccess = async () => {
        db.close();
        const out = {};
        for (let i = 0; i < keys.result.length; i++) out[keys.result[i]] = Array.from(new Uint8Array(await values.result[i].arrayBuffer()));
        resolve(out);
      };
    };
  }));
}

/** Wipes the dossier for good: the files the wipe keeps for its undo are gone once it can no longer be undone. */
async function wipe(page) {
  const asked = answerNextDialog(page, 'accept');
  await page.click('#clearBtn');
  await asked;
  await waitForRecord(page, (r) => r.evidence.length === 0);
  // Any later save ends the wipe's undo, and the files it kept go.
  await page.fill('#caseName', 'x');
  await page.fill('#caseName', '');
  await page.waitForFunction(() => new Promise((resolve) => {
    const open = indexedDB.open('zelvo_light_files_v1');
    open.onsuccess = () => {
      const count = open.result.transaction('files').objectStore('files').count();
      count.onsuccess = () => { open.result.close(); resolve(count.result === 0); };
    };
  }));
}

async function restore(page, name, bytes) {
  await page.setInputFiles('#importFile', { name, mimeType: 'application/zip', buffer: bytes });
  await page.waitForFunction(() => document.getElementById('importFile').files.length === 0);
}

test('full backup: unzip and sha256sum check it outside the browser; wipe and restore give the same record and bytes', async () => {
  const page = await h.open();
  await dossierWithFiles(page);
  const record = await readRecord(page);
  const files = await storedFiles(page);
  const exported = await download(page, 'exportBtn');

  const zip = await download(page, 'fullBackupBtn');
  assert.equal(zip.name, 'ZELVO_Zorg_2026_volledig.zip');
  await page.locator('#backupStatus').filter({ hasText: 'Volledige back-up gemaakt met 3 bestanden.' }).waitFor();
  await page.locator('#liveRegion').filter({ hasText: 'Volledige back-up gemaakt met 3 bestanden.' }).waitFor();

  const dir = await mkdtemp(join(tmpdir(), 'zelvo-full-'));
  try {
    await writeFile(join(dir, zip.name), zip.bytes);
    const listed = execFileSync('unzip', ['-Z1', zip.name], { cwd: dir, encoding: 'utf8' }).trim().split('\n');
    assert.deepEqual(listed, [
      'ZELVO_Zorg_2026.json',
      ...record.evidence.map((item) => `bestanden/${item.id}/${item.name}`),
      'SHA256SUMS.txt',
    ]);
    execFileSync('unzip', ['-q', zip.name, '-d', 'uit'], { cwd: dir });
    const checked = execFileSync('sha256sum', ['-c', 'SHA256SUMS.txt'], { cwd: join(dir, 'uit'), encoding: 'utf8' });
    assert.equal(checked.trim().split('\n').filter((line) => line.endsWith(': OK')).length, 4);
    assert.equal(await readFile(join(dir, 'uit/ZELVO_Zorg_2026.json'), 'utf8'), exported.text,
      'the record inside is exactly what "Exporteer dossier" gives');
    for (const item of record.evidence) {
      const [digest] = execFileSync('sha256sum', [join(dir, 'uit/bestanden', item.id, item.name)], { encoding: 'utf8' }).split(' ');
      assert.equal(digest, item.hash, item.name);
    }
  } finally {
    await rm(dir, { recursive: true, force: true });
  }

  await wipe(page);
  await restore(page, zip.name, zip.bytes);
  await page.locator('#backupStatus').filter({ hasText: 'Volledige back-up teruggezet' }).waitFor();
  assert.deepEqual(await readRecord(page), { ...record, app: 'ZELVO Light', version: '2.1', exportedAt: MOMENT });
  assert.deepEqual(await storedFiles(page), files);
  assert.deepEqual(page.errors, []);
});

test('a backup with one file removed and one altered restores the rest and names both in one message', async () => {
  const page = await h.open();
  await dossierWithFiles(page);
  const record = await readRecord(page);
  const zip = await download(page, 'fullBackupBtn');
  const dir = await mkdtemp(join(tmpdir(), 'zelvo-full-'));
  let changed;
  try {
    await writeFile(join(dir, 'b.zip'), zip.bytes);
    const [pdf, txt] = record.evidence;
    execFileSync('zip', ['-q', '-d', 'b.zip', `bestanden/${pdf.id}/${pdf.name}`], { cwd: dir });
    execFileSync('unzip', ['-q', 'b.zip', `bestanden/${txt.id}/*`], { cwd: dir });
    await writeFile(join(dir, 'bestanden', txt.id, txt.name), 'veranderd');
    execFileSync('zip', ['-q', 'b.zip', `bestanden/${txt.id}/${txt.name}`], { cwd: dir });
    changed = await readFile(join(dir, 'b.zip'));
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
  await wipe(page);
  page.dialogs = handleDialogs(page);
  await restore(page, 'b.zip', changed);
  await page.waitForFunction(() => document.getElementById('backupStatus').textContent.includes('niet lokaal beschikbaar'));
  const expected = 'Het dossier is teruggezet, maar 2 bestanden zijn niet lokaal beschikbaar (ontbreekt in de back-up: '
    + '"JRB verslag 2026-01-02.pdf"; verschilt van het origineel: "notitie.txt"). Voeg die bestanden opnieuw toe of gebruik een andere volledige back-up.';
  assert.deepEqual(page.dialogs.map((d) => d.message), [expected]);
  assert.equal(await page.textContent('#backupStatus'), expected);
  assert.deepEqual(Object.keys(await storedFiles(page)), [record.evidence[2].id]);
  assert.equal((await readRecord(page)).evidence.length, 3);
});

test('a ZIP that is no full backup, or damaged, is told apart and changes nothing', async () => {
  const page = await h.open();
  await dossierWithFiles(page);
  const before = JSON.stringify(await readRecord(page));
  const zip = await download(page, 'fullBackupBtn');
  const dir = await mkdtemp(join(tmpdir(), 'zelvo-full-'));
  let other;
  try {
    await writeFile(join(dir, 'iets.txt'), 'iets');
    execFileSync('zip', ['-q', 'ander.zip', 'iets.txt'], { cwd: dir });
    other = await readFile(join(dir, 'ander.zip'));
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
  const cases = [
    ['another ZIP', other, /^Dit ZIP-bestand is geen volledige back-up van ZELVO Light\. Er werd niets gewijzigd\.$/],
    ['cut short', zip.bytes.subarray(0, zip.bytes.length - 40), /^Het ZIP-bestand is beschadigd \(.+\) en kan niet teruggezet worden\. Er werd niets gewijzigd\.$/],
    // 40 KB that would unpack to 40 MB of line ends, far more than a list of two files takes.
    ['a list of checksums larger than any this program writes', Buffer.from(zipSync({
      'ZELVO_Zorg_2026.json': strToU8('{"events":[],"evidence":[]}'),
      'SHA256SUMS.txt': strToU8('\n'.repeat(40 << 20)),
    })), /^Het ZIP-bestand is beschadigd \(SHA256SUMS\.txt zou 40\.0 MB groot zijn, meer dan ZELVO Light er ooit in een volledige back-up schrijft\) en kan niet teruggezet worden\. Er werd niets gewijzigd\.$/],
    ['a record whose tags hold a megabyte', Buffer.from(zipSync({
      'ZELVO_Lang.json': strToU8(JSON.stringify({ events: [{ id: 'ev_1', title: 'Lang', tags: ['x'.repeat(1 << 20)] }], evidence: [] })),
      'SHA256SUMS.txt': strToU8(''),
    })), /^Dit dossier kan niet geïmporteerd worden: het veld "Onderwerpen \/ tags" van gebeurtenis ‘Lang’ telt 1\.048\.576 tekens/],
  ];
  for (const [name, bytes, message] of cases) {
    const told = answerNextDialog(page, 'accept');
    await restore(page, 'x.zip', bytes);
    assert.match((await told).message, message, name);
    assert.equal(JSON.stringify(await readRecord(page)), before, name);
  }
});

/** Puts `content` in the store under `id` (null: takes the entry out), as another file under the same id. */
function putStored(page, id, content) {
  return page.evaluate(([key, text]) => new Promise((resolve, reject) => {
    const open = indexedDB.open('zelvo_light_files_v1');
    open.onsuccess = () => {
      const tx = open.result.transaction('files', 'readwrite');
      if (text === null) tx.objectStore('files').delete(key);
      else tx.objectStore('files').put(new File([text], 'ander.pdf'), key);
      tx.oncomplete = () => { open.result.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
  }), [id, content]);
}

test('undoing a restore brings back the files it wrote over, and the store keeps nothing extra once it cannot', async () => {
  const page = await h.open();
  await dossierWithFiles(page);
  const zip = await download(page, 'fullBackupBtn');
  const backedUp = await storedFiles(page);
  // The store moves on: another file under the first id, none under the second.
  const [first, second] = (await readRecord(page)).evidence;
  await putStored(page, first.id, 'een ander bestand');
  await putStored(page, second.id, null);
  await page.reload();
  const recordBefore = JSON.stringify(await readRecord(page));
  const filesBefore = await storedFiles(page);

  const asked = answerNextDialog(page, 'accept');
  await restore(page, zip.name, zip.bytes);
  await asked;
  await page.locator('#undoBar').filter({ hasText: 'Volledige back-up teruggezet' }).waitFor();
  const restored = await storedFiles(page);
  for (const id of Object.keys(backedUp)) assert.deepEqual(restored[id], backedUp[id], id);

  await page.click('#undoBtn');
  await waitForRecord(page, (r) => r !== null);
  assert.equal(JSON.stringify(await readRecord(page)), recordBefore);
  await storeHoldsEntries(page, Object.keys(filesBefore).length);
  assert.deepEqual(await storedFiles(page), filesBefore, 'the store is as it was before the restore, kept copies gone');
  await page.getByText('bestand niet lokaal opgeslagen').first().waitFor();
  assert.equal(await page.getByText('bestand niet lokaal opgeslagen').count(), 1, 'only the item without its file shows so');

  // Restored again and then another change: the copies kept for the undo are dropped.
  const again = answerNextDialog(page, 'accept');
  await restore(page, zip.name, zip.bytes);
  await again;
  await page.locator('#undoBar').filter({ hasText: 'Volledige back-up teruggezet' }).waitFor();
  assert.ok(Object.keys(await storedFiles(page)).length > Object.keys(backedUp).length, 'overwritten files are kept meanwhile');
  await page.fill('#caseName', 'Zorg 2026 bis');
  await page.press('#caseName', 'Tab');
  await storeHoldsEntries(page, Object.keys(backedUp).length);
  assert.deepEqual(await storedFiles(page), backedUp);
  assert.deepEqual(page.errors, []);
});

test('where the browser has the save-file picker the backup is written into the picked file', async () => {
  // Headless Chromium cannot show the picker: an origin-private file stands in for the picked one.
  const page = await h.open(null, {
    init: () => {
      window.showSaveFilePicker = async ({ suggestedName }) => {
        window.pickedName = suggestedName;
        return (await navigator.storage.getDirectory()).getFileHandle('gekozen.zip', { create: true });
      };
    },
  });
  await dossierWithFiles(page);
  const record = await readRecord(page);
  let downloaded = false;
  page.on('download', () => { downloaded = true; });
  await page.click('#fullBackupBtn');
  await page.locator('#backupStatus').filter({ hasText: 'Volledige back-up gemaakt met 3 bestanden.' }).waitFor();
  assert.equal(await page.evaluate(() => window.pickedName), 'ZELVO_Zorg_2026_volledig.zip');
  const bytes = Buffer.from(await page.evaluate(async () => {
    const file = await (await (await navigator.storage.getDirectory()).getFileHandle('gekozen.zip')).getFile();
    return Array.from(new Uint8Array(await file.arrayBuffer()));
  }));
  assert.equal(downloaded, false);
  const dir = await mkdtemp(join(tmpdir(), 'zelvo-full-'));
  try {
    await writeFile(join(dir, 'b.zip'), bytes);
    assert.match(execFileSync('unzip', ['-t', 'b.zip'], { cwd: dir, encoding: 'utf8' }), /No errors detected/);
    execFileSync('unzip', ['-q', 'b.zip', '-d', 'uit'], { cwd: dir });
    const checked = execFileSync('sha256sum', ['-c', 'SHA256SUMS.txt'], { cwd: join(dir, 'uit'), encoding: 'utf8' });
    assert.equal(checked.trim().split('\n').length, 1 + record.evidence.length);
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});

/** Lets two minutes of page clock pass without progress: after one the progress still shows, after two the failure. */
async function stallForTwoMinutes(page) {
  await page.clock.runFor(60 * 1000);
  assert.match(await page.textContent('#backupStatus'), /^Bestand \d van 3/, 'a minute without progress is not yet a stall');
  await page.clock.runFor(61 * 1000);
  await page.locator('#backupStatus').filter({ hasText: 'mislukt' }).waitFor();
}

test('a backup whose write never ends is stopped after two minutes, the picked file left unclosed, and says so', async () => {
  // The picked file's third write never finishes, as a stuck drive's would.
  const page = await h.open(null, {
    now: MOMENT,
    dialogs: [],
    init: () => {
      window.calls = [];
      window.showSaveFilePicker = async () => {
        const handle = await (await navigator.storage.getDirectory()).getFileHandle('vast.zip', { create: true });
        const writable = await handle.createWritable();
        let writes = 0;
        return {
          createWritable: async () => ({
            write: (chunk) => {
              window.calls.push('write');
              return ++writes === 3 ? new Promise(() => {}) : writable.write(chunk);
            },
            close: () => { window.calls.push('close'); return writable.close(); },
            abort: () => { window.calls.push('abort'); return writable.abort(); },
          }),
        };
      };
    },
  });
  await dossierWithFiles(page);
  await page.click('#fullBackupBtn');
  await page.waitForFunction(() => window.calls.length === 3);
  await stallForTwoMinutes(page);
  assert.equal(await page.textContent('#backupStatus'),
    'De volledige back-up is mislukt bij bestand 2 van 3 ("notitie.txt"): er werd 2 minuten lang niets meer gelezen of geschreven. '
    + 'Er werd geen back-upbestand bewaard. Je dossier zelf is niet gewijzigd.');
  assert.deepEqual(await page.evaluate(() => window.calls), ['write', 'write', 'write', 'abort']);
  assert.equal(await dialogMessage(page, 1), await page.textContent('#backupStatus'));
  assert.equal(await page.evaluate(async () => (await (await (await navigator.storage.getDirectory()).getFileHandle('vast.zip')).getFile()).size), 0);
  assert.ok(await page.isEnabled('#fullBackupBtn'), 'a new attempt can be made');
});

test('a restore whose read never ends is stopped after two minutes, the dossier and its files left as they were, and says so', async () => {
  // Files are read through their streams; once armed, the restore's read of its second file never gives a byte.
  const page = await h.open(null, {
    now: MOMENT,
    dialogs: [],
    init: () => {
      window.showSaveFilePicker = undefined;
      const stream = Blob.prototype.stream;
      window.streams = 0;
      window.hangAt = Infinity;
      Blob.prototype.stream = function counted() {
        window.streams += 1;
        return window.streams === window.hangAt ? new ReadableStream({ type: 'bytes', pull: () => new Promise(() => {}) }) : stream.call(this);
      };
    },
  });
  await dossierWithFiles(page);
  const zip = await download(page, 'fullBackupBtn');
  // The dossier and the store move on after the backup, so that a restore would change both.
  await page.fill('#caseName', 'Zorg 2026 bis');
  await page.press('#caseName', 'Tab');
  await putStored(page, (await readRecord(page)).evidence[0].id, 'een ander bestand');
  const recordBefore = JSON.stringify(await readRecord(page));
  const filesBefore = await storedFiles(page);

  await page.evaluate(() => { window.hangAt = window.streams + 2; });
  await page.setInputFiles('#importFile', { name: zip.name, mimeType: 'application/zip', buffer: zip.bytes });
  await page.waitForFunction(() => window.streams >= window.hangAt);
  await stallForTwoMinutes(page);
  assert.equal(await page.textContent('#backupStatus'),
    'Het terugzetten van de volledige back-up is mislukt bij bestand 2 van 3 ("notitie.txt"): er werd 2 minuten lang niets meer '
    + 'gelezen of geschreven. Er werd niets teruggezet: je dossier en de opgeslagen bestanden zijn zoals voorheen.');
  assert.equal(await dialogMessage(page, 2), await page.textContent('#backupStatus'));
  assert.equal(JSON.stringify(await readRecord(page)), recordBefore);
  assert.deepEqual(await storedFiles(page), filesBefore);
  await page.waitForFunction(() => document.getElementById('importFile').files.length === 0);
  assert.ok(await page.isEnabled('#importBtn'), 'a new attempt can be made');
  assert.deepEqual(page.errors, []);
});

/** A full backup made outside the page: `count` tiny text files, each listed in the record with its digest and size. */
function backupOfTinyFiles(count) {
  const evidence = [];
  const entries = {};
  const sums = [];
  for (let i = 0; i < count; i++) {
    const id = `doc_${i}`;
    const name = `notitie ${i}.txt`;
    const content = strToU8(`notitie ${i}`);
    const digest = createHash('sha256').update(content).digest('hex');
    evidence.push({ id, name, size: content.length, type: 'text/plain', stored: true, hash: digest });
    entries[`bestanden/${id}/${name}`] = [content, { level: 0 }];
    sums.push(`${digest}  bestanden/${id}/${name}\n`);
  }
  const record = JSON.stringify({ app: 'ZELVO Light', version: '2.1', caseName: 'Veel', events: [], evidence }, null, 2);
  return Buffer.from(zipSync({ 'ZELVO_Veel.json': strToU8(record), ...entries, 'SHA256SUMS.txt': strToU8(sums.join('')) }));
}

test('a restore of 20,000 small files puts every one of them back', async () => {
  const count = 20000;
  const page = await h.open(null, { dialogs: [] });
  await page.setInputFiles('#importFile', { name: 'veel.zip', mimeType: 'application/zip', buffer: backupOfTinyFiles(count) });
  // A restore whose reads hang ends with the stall's failure after two minutes: no wait here runs out first.
  await page.locator('#backupStatus').filter({ hasText: /back-up teruggezet:|mislukt/ }).waitFor({ timeout: 0 });
  assert.equal(await page.textContent('#backupStatus'), `Volledige back-up teruggezet: 0 gebeurtenissen, ${count} bewijsstukken en 0 acties.`);
  await storeHoldsEntries(page, count);
  assert.deepEqual(page.dialogs, []);
});
