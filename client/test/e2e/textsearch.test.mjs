// Text evidence searchable by what it says: the text of .txt, .eml and .csv files read once from
// the file store into an index beside it, at intake and for files stored before; real Chromium
// on the real launcher, real IndexedDB.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useHarness, readRecord, waitForRecord, waitInPage, file, handleDialogs, download, statusText, evidenceView, removeByCard,
} from './harness.mjs';

const h = useHarness();
const TEXT_DB = 'zelvo_light_text_v1';

const shownNames = (page) => page.locator('#evidenceList [data-doc] .event-top > div > b').allTextContents();

/** Types the query into the evidence search and waits until the list (as full cards, with the files' names) shows what is expected. */
async function searchFinds(page, query, names) {
  await evidenceView(page, 'full');
  await page.fill('#evidenceSearch', query);
  await page.waitForFunction(([expected]) => {
    const shown = [...document.querySelectorAll('#evidenceList [data-doc] .event-top > div > b')].map((b) => b.textContent);
    return JSON.stringify(shown) === JSON.stringify(expected);
  }, [names]).catch(() => {});
  assert.deepEqual(await shownNames(page), names, query);
}

/** The entries of the text index, by id: the words read and whether the file was cut. */
function textEntries(page) {
  return page.evaluate((name) => new Promise((resolve, reject) => {
    const request = indexedDB.open(name);
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains('texts')) {
        db.close();
        resolve({});
        return;
      }
      const out = {};
      const cursor = db.transaction('texts').objectStore('texts').openCursor();
      cursor.onsuccess = () => {
        const at = cursor.result;
        if (!at) {
          db.close();
          resolve(out);
          return;
        }
        out[at.key] = { words: at.value.words, cut: at.value.cut, bytesRead: at.value.bytesRead };
        at.continue();
      };
    };
  }), TEXT_DB);
}

const utf16le = (value) => Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(value, 'utf16le')]);
const MAIL = [
  'From: =?UTF-8?Q?Jo=C3=ABl_Peeters?= <joel@example.org>',
  'To: mama@example.org',
  'Subject: =?UTF-8?B?T3ZlcmRyYWNodCB6b25kYWc=?=',
  'Date: Fri, 14 Mar 2025 09:32:00 +0100',
  'Content-Type: multipart/alternative; boundary="grens"',
  '',
  '--grens',
  'Content-Type: text/plain; charset=utf-8',
  'Content-Transfer-Encoding: quoted-printable',
  '',
  'De kinderen blijven deze week bij mij, na de r=C3=A9union op school.',
  '--grens',
  'Content-Type: text/html; charset=utf-8',
  '',
  '<p>alleen-in-html</p>',
  '--grens--',
].join('\r\n');

const FILES = [
  file('WhatsApp Chat met Tom.txt', '\ufeff14/03/25 09:32 - Tom: Je krijgt de kinderen niet, blauwe plek of niet.\n', 'text/plain'),
  file('berichten.csv', utf16le('datum;bericht\r\n12/03/2025;Reünie met de advocaat\r\n'), 'text/csv'),
  file('RE Afspraak.eml', MAIL, 'message/rfc822'),
  file('verslag.pdf', '%PDF-1.4 kinderen', 'application/pdf'),
];

test('text evidence is found by its content at intake, again after a reload, and the index is bounded', async () => {
  const page = await h.open();
  const big = `${'begin '.repeat(10)}\n${'x'.repeat(4 * 1024 * 1024)}\nnaderhand\n`;
  await page.setInputFiles('#fileInput', [...FILES, file('lang.txt', big, 'text/plain')]);
  await waitForRecord(page, (r) => (r || { evidence: [] }).evidence.length === 5);
  const cases = [
    ['kinderen', ['WhatsApp Chat met Tom.txt', 'RE Afspraak.eml']], // the PDF's bytes are not read
    ['blauwe plek', ['WhatsApp Chat met Tom.txt']],
    ['14/03/2025', ['WhatsApp Chat met Tom.txt', 'RE Afspraak.eml']], // the chat's 14/03/25 and the mail's Date
    ['reunie advocaat', ['berichten.csv']], // UTF-16 with its mark, accents aside
    ['12-03-2025', ['berichten.csv']],
    ['joel overdracht', ['RE Afspraak.eml']], // encoded sender and subject
    ['réunion', ['RE Afspraak.eml']], // the quoted-printable plain part
    ['alleen-in-html', []], // the HTML twin of a plain part is not read
    ['begin', ['lang.txt']],
    ['naderhand', []], // beyond the first 4 MiB
  ];
  for (const [query, names] of cases) await searchFinds(page, query, names);

  const { evidence } = await readRecord(page);
  const entries = await textEntries(page);
  assert.deepEqual(Object.keys(entries).sort(), [evidence[0].id, evidence[1].id, evidence[2].id, evidence[4].id].sort());
  assert.equal(entries[evidence[4].id].cut, true);
  assert.equal(entries[evidence[4].id].bytesRead, 4 * 1024 * 1024);
  assert.equal(entries[evidence[0].id].cut, false);

  // After a reload the index answers: no text is read from the file store again.
  await page.context().addInitScript(() => {
    window.storeReads = 0;
    const get = IDBObjectStore.prototype.get;
    IDBObjectStore.prototype.get = function counted(...args) {
      if (this.name === 'files') window.storeReads += 1;
      return get.apply(this, args);
    };
  });
  await page.reload();
  await searchFinds(page, 'blauwe plek', ['WhatsApp Chat met Tom.txt']);
  await searchFinds(page, 'reunie', ['berichten.csv']);
  assert.equal(await page.evaluate(() => window.storeReads), 0);
  assert.deepEqual(page.errors, []);
});

test('files stored before the index are read once, lazily; a deleted item leaves the index at the next start; a wipe empties it', async () => {
  const page = await h.open();
  await page.setInputFiles('#fileInput', FILES.slice(0, 2));
  await waitForRecord(page, (r) => (r || { evidence: [] }).evidence.length === 2);
  await searchFinds(page, 'kinderen', ['WhatsApp Chat met Tom.txt']);
  // As a dossier of an earlier version: files in the store, no index beside it.
  await page.evaluate((name) => new Promise((resolve) => {
    const request = indexedDB.deleteDatabase(name);
    request.onsuccess = resolve;
    request.onerror = resolve;
    request.onblocked = resolve;
  }), TEXT_DB);
  await page.reload();
  await searchFinds(page, 'kinderen', ['WhatsApp Chat met Tom.txt']);
  await searchFinds(page, 'reunie', ['berichten.csv']);
  const { evidence } = await readRecord(page);
  await waitInPage(page, async ([name, count]) => {
    const db = await new Promise((resolve) => {
      const request = indexedDB.open(name);
      request.onsuccess = () => resolve(request.result);
    });
    const keys = db.objectStoreNames.contains('texts')
      ? await new Promise((resolve) => { db.transaction('texts').objectStore('texts').count().onsuccess = (e) => resolve(e.target.result); })
      : 0;
    db.close();
    return keys === count;
  }, [TEXT_DB, 2]);

  // A delete keeps the text while it can be undone; the next start takes it out with the file.
  await page.fill('#evidenceSearch', '');
  await removeByCard(page, 'doc', evidence[0].id);
  await page.reload();
  await waitInPage(page, async ([name, id]) => {
    const db = await new Promise((resolve) => {
      const request = indexedDB.open(name);
      request.onsuccess = () => resolve(request.result);
    });
    const found = await new Promise((resolve) => { db.transaction('texts').objectStore('texts').getKey(id).onsuccess = (e) => resolve(e.target.result); });
    db.close();
    return found === undefined;
  }, [TEXT_DB, evidence[0].id]);
  assert.deepEqual(Object.keys(await textEntries(page)), [evidence[1].id]);

  page.dialogs = handleDialogs(page, [true]);
  await page.click('#clearBtn');
  await waitForRecord(page, (r) => r.evidence.length === 0);
  await waitInPage(page, async (name) => {
    const db = await new Promise((resolve) => {
      const request = indexedDB.open(name);
      request.onsuccess = () => resolve(request.result);
    });
    const count = await new Promise((resolve) => { db.transaction('texts').objectStore('texts').count().onsuccess = (e) => resolve(e.target.result); });
    db.close();
    return count === 0;
  }, TEXT_DB);
  assert.deepEqual(page.errors, []);
});

test('a full backup restored into a fresh browser profile is found by what its texts say, without a reload', async () => {
  const noSavePicker = () => { window.showSaveFilePicker = undefined; };
  const source = await h.open(null, { init: noSavePicker });
  await source.setInputFiles('#fileInput', FILES.slice(0, 2));
  await waitForRecord(source, (r) => (r || { evidence: [] }).evidence.length === 2);
  const zip = await download(source, 'fullBackupBtn');

  const page = await h.open(null, { init: noSavePicker });
  await page.setInputFiles('#importFile', { name: zip.name, mimeType: 'application/zip', buffer: zip.bytes });
  assert.match(await statusText(page, 'backupStatus'), /^Volledige back-up teruggezet: 0 gebeurtenissen, 2 bewijsstukken/);
  await searchFinds(page, 'blauwe plek', ['WhatsApp Chat met Tom.txt']);
  await searchFinds(page, 'reunie', ['berichten.csv']);
  assert.deepEqual(page.errors, []);
});
