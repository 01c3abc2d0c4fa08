// The demo as a visit, in real Chromium on the real launcher with the real file store: the own
// dossier, its record byte for byte and its files, is exactly as before once the demo is left,
// also when the window closed during the visit; nothing of the demo stays behind.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useHarness, readRecord, readRecordEntries, waitForRecord, file, openApp, statusText, openEvidence,
} from './harness.mjs';

const NOW = '2026-08-22T10:00:00';
const DEMO_KEY = 'zelvo_light_demo_v1';
const h = useHarness({ page: { now: NOW, dialogs: [] } });

const demoStored = (page) => page.evaluate((key) => localStorage.getItem(key), DEMO_KEY);
/** Every entry of the own dossier's database, as it lies there: a write of any kind changes it. */
const ownEntries = async (page) => JSON.stringify(await readRecordEntries(page));

/** Every file-store entry: key → its bytes as text. */
function storedFiles(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('zelvo_light_files_v1');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('files')) { db.close(); resolve({}); return; }
      const store = db.transaction('files').objectStore('files');
      const keys = store.getAllKeys();
      const values = store.getAll();
      values.onsuccess = async () => {
        db.close();
        const out = {};
        for (let i = 0; i < keys.result.length; i++) out[keys.result[i]] = await values.result[i].text();
        resolve(out);
      };
    };
  }));
}

async function chooseEvidence(page, chosen) {
  const count = await page.locator('#evidenceList .evidence-item').count();
  await page.setInputFiles('#fileInput', chosen);
  await page.locator('#evidenceList .evidence-item').nth(count).waitFor();
  await page.waitForFunction(() => document.querySelector('#intakeBar[aria-busy="true"]') === null);
}

const bannerShown = (page) => page.locator('#demoBanner').isVisible();

/** An own dossier with a name, an event and two stored files. */
async function ownDossier(page) {
  await page.fill('#caseName', 'Zorg 2026');
  await page.fill('#eventTitle', 'Overdracht bij het station');
  await page.fill('#eventDesc', 'Niet opgedaagd.');
  await page.click('#eventForm button[type="submit"]');
  await chooseEvidence(page, [file('JRB vonnis 2026-03-01.pdf', 'vonnis'), file('sms moeder.txt', 'kom later')]);
  await waitForRecord(page, (r) => r.evidence.length === 2);
}

test('the demo is a visit: the own dossier and its files come back exactly, and the demo leaves nothing behind', async () => {
  const page = await h.open();
  await ownDossier(page);
  const record = await ownEntries(page);
  const files = await storedFiles(page);
  assert.equal(Object.keys(files).length, 2);

  await page.click('#demoBtn');
  await page.locator('#demoBanner').waitFor();
  assert.equal(await page.evaluate(() => document.activeElement.id), 'leaveDemoBtn');
  assert.equal(await page.inputValue('#caseName'), 'Demo dossier');
  assert.match(await page.locator('#timeline').innerText(), /Telefoongesprek met hulpverlener X/);
  assert.doesNotMatch(await page.locator('#timeline').innerText(), /Overdracht bij het station/);
  assert.equal(await ownEntries(page), record, 'the own record is not touched');

  // Working in the demo: an event, a file, a delete; the wipe and the import are refused.
  await page.fill('#eventTitle', 'Proef in de demo');
  await page.fill('#eventDesc', 'Even kijken.');
  await page.click('#eventForm button[type="submit"]');
  await chooseEvidence(page, file('demo foto.jpg', 'foto', 'image/jpeg'));
  // Undo works inside the demo: a delete there comes back.
  const titles = () => page.locator('#timeline article.event h3').allTextContents();
  const shown = await titles();
  const deleteFirst = async () => {
    await page.click('#timeline [data-edit-ev]');
    await page.click('#timeline [data-del-ev]');
  };
  await deleteFirst();
  assert.equal((await titles()).length, shown.length - 1);
  await page.click('#undoBtn');
  assert.deepEqual(await titles(), shown);
  await deleteFirst();
  for (const button of ['#clearBtn', '#importBtn']) {
    await page.click(button);
    assert.match(await statusText(page, 'backupStatus'), /^Je bekijkt nu de demo\. Kies eerst "Demo verlaten"/, button);
  }
  assert.deepEqual(page.dialogs, [], 'nothing asked: nothing is wiped or imported');
  assert.equal(await ownEntries(page), record);
  assert.equal(JSON.parse(await demoStored(page)).events.length, 2);
  assert.equal(Object.keys(await storedFiles(page)).length, 3);

  await page.click('#leaveDemoBtn');
  await page.locator('#demoBanner').waitFor({ state: 'hidden' });
  await page.locator('#liveRegion').filter({ hasText: 'Demo verlaten: je eigen dossier is terug, zoals het was.' }).waitFor();
  await page.waitForFunction(async () => (await new Promise((resolve) => {
    const open = indexedDB.open('zelvo_light_files_v1');
    open.onsuccess = () => {
      const count = open.result.transaction('files').objectStore('files').count();
      count.onsuccess = () => { open.result.close(); resolve(count.result); };
    };
  })) === 2);
  assert.equal(await ownEntries(page), record, 'the own record byte for byte');
  assert.equal(await demoStored(page), null);
  assert.deepEqual(await storedFiles(page), files, 'the own files, and only those');
  assert.equal(await page.inputValue('#caseName'), 'Zorg 2026');
  assert.deepEqual(await page.locator('#timeline article.event h3').allTextContents(), ['Overdracht bij het station']);
  const ids = await page.locator('#evidenceList [data-doc]').evaluateAll((items) => items.map((item) => item.dataset.doc));
  assert.equal(ids.length, 2);
  for (const id of ids) {
    await openEvidence(page, id);
    assert.equal(await page.locator(`#evidenceList [data-open-doc="${id}"]`).count(), 1, 'both files can be opened');
  }
  assert.deepEqual(page.errors, []);
});

test('a window closed during the visit opens again in the demo, with the way back; the start keeps the own files', async () => {
  const first = await h.open();
  await ownDossier(first);
  const record = await ownEntries(first);
  const files = await storedFiles(first);
  await first.click('#demoBtn');
  await first.locator('#demoBanner').waitFor();
  const context = first.context();
  await first.close();

  // The next start: the demo again with its bar, the own files kept by the start's clean-up.
  const again = await openApp(context, { now: NOW });
  assert.equal(await bannerShown(again), true);
  assert.equal(await again.inputValue('#caseName'), 'Demo dossier');
  await again.waitForFunction(() => document.querySelector('#evidenceList .evidence-item') !== null);
  assert.deepEqual(await storedFiles(again), files);
  // Once the file store has been asked (the demo's item has no file there), the own files are not
  // offered as files no item lists.
  await again.locator('#nowList .insight', { hasText: '1 bewijsstuk heeft geen lokaal bestand' }).waitFor();
  assert.equal(await again.locator('#unlistedFiles').isVisible(), false);

  await again.click('#leaveDemoBtn');
  await again.locator('#demoBanner').waitFor({ state: 'hidden' });
  assert.equal(await ownEntries(again), record);
  assert.deepEqual(await storedFiles(again), files);
  await again.reload();
  assert.equal(await bannerShown(again), false, 'left for good');
  assert.equal(await again.inputValue('#caseName'), 'Zorg 2026');
});

test('on an empty dossier the demo starts from the top; left, the empty dossier and its first steps come back', async () => {
  const page = await h.open();
  await page.click('#heroDemoBtn');
  await page.locator('#demoBanner').waitFor();
  assert.equal(await page.locator('#heroDemoBtn').isVisible(), false, 'no way into the demo while it is shown');
  assert.equal(await page.locator('#nowList .first-steps').count(), 0);
  await page.click('#leaveDemoBtn');
  await page.locator('#liveRegion').filter({ hasText: 'Demo verlaten: je eigen dossier is terug' }).waitFor();
  assert.equal(await page.locator('#demoBanner').isVisible(), false);
  assert.equal(await readRecord(page), null, 'still nothing stored of the own dossier');
  assert.equal(await page.locator('#nowList .first-steps').count(), 1);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'heroDemoBtn', 'the focus back where the visit began');
});

test('a second window follows the visit read-only, and takes it over with its way back', async () => {
  const first = await h.open();
  await first.fill('#caseName', 'Eigen');
  const second = await openApp(first.context(), { now: NOW });
  await second.locator('#lockBanner').waitFor();
  await first.click('#demoBtn');
  await second.locator('#demoBanner').waitFor();
  assert.equal(await second.inputValue('#caseName'), 'Demo dossier');
  assert.equal(await second.locator('#leaveDemoBtn').isDisabled(), true, 'only the editing window leaves it');
  await first.close();
  await second.click('#takeOverBtn');
  await second.locator('#lockBanner').waitFor({ state: 'hidden' });
  assert.equal(await second.locator('#leaveDemoBtn').isDisabled(), false);
  await second.click('#leaveDemoBtn');
  await second.locator('#demoBanner').waitFor({ state: 'hidden' });
  assert.equal(await second.inputValue('#caseName'), 'Eigen');
  assert.equal((await readRecord(second)).caseName, 'Eigen');
});
