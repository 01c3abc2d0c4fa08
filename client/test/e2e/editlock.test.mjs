// One editing window, with two pages of one browser context standing in for two app windows
// (they share the Web Locks and the storage of the origin).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useHarness, openApp, readRecord, waitForRecord, writeRecord, file,
} from './harness.mjs';

const h = useHarness();
const BANNER = 'Dit dossier is geopend in een ander venster';

const bannerShown = (page) => page.locator('#lockBanner').isVisible();
const eventCount = async (page) => ((await readRecord(page)) || { events: [] }).events.length;

async function addEvent(page, title) {
  await page.fill('#eventTitle', title);
  await page.fill('#eventDesc', 'Feitelijk verslag.');
  await page.click('#eventForm button[type="submit"]');
}

test('a second window reads only, follows the first, and continuing there takes over after the intake in flight', async () => {
  const context = await h.newContext();
  const first = await openApp(context);
  await first.waitForFunction(() => document.getElementById('lockBanner').classList.contains('hidden'));
  const second = await openApp(context);
  await second.locator('#lockBanner').filter({ hasText: BANNER }).waitFor();
  assert.equal(await bannerShown(first), false);
  assert.ok(await second.locator('#eventForm button[type="submit"]').isDisabled(), 'no adding here');
  assert.ok(await second.locator('#filterQuery').isEnabled(), 'filters still work');
  assert.ok(await second.locator('#exportBtn').isEnabled(), 'exports still work');

  await addEvent(first, 'Uit het eerste venster');
  await second.locator('#timeline').filter({ hasText: 'Uit het eerste venster' }).waitFor();

  // The first window takes in eight files while the second asks to continue.
  const files = Array.from({ length: 8 }, (_, i) => file(`JRB stuk ${i + 1}.pdf`, Buffer.alloc(4 << 20, i + 1)));
  await first.setInputFiles('#fileInput', files);
  await second.click('#takeOverBtn');
  await second.waitForFunction(() => document.getElementById('lockBanner').classList.contains('hidden'), null, { timeout: 60000 });
  await first.locator('#lockBanner').filter({ hasText: BANNER }).waitFor();
  const record = await readRecord(second);
  assert.equal(record.evidence.length, 8, 'every file of the intake landed in the record that continues');
  assert.equal(await second.locator('#evidenceList [data-edit-doc]').count(), 8);

  await addEvent(second, 'Uit het tweede venster');
  assert.equal(await eventCount(second), 2);
  await first.locator('#timeline').filter({ hasText: 'Uit het tweede venster' }).waitFor();
  assert.ok(await first.locator('#eventForm button[type="submit"]').isDisabled());
  // A read-only window that somehow runs a change still writes nothing.
  await first.evaluate(() => document.getElementById('eventForm').requestSubmit());
  assert.equal(await eventCount(first), 2);
  assert.deepEqual([...first.errors, ...second.errors], []);
});

test('closing the editing window lets the other continue with the latest record', async () => {
  const context = await h.newContext();
  const first = await openApp(context);
  await first.waitForFunction(() => document.getElementById('lockBanner').classList.contains('hidden'));
  const second = await openApp(context);
  await second.locator('#lockBanner').waitFor();
  await addEvent(first, 'Laatste');
  await first.close();
  await second.click('#takeOverBtn');
  await second.waitForFunction(() => document.getElementById('lockBanner').classList.contains('hidden'));
  await addEvent(second, 'Daarna');
  assert.deepEqual((await readRecord(second)).events.map((e) => e.title), ['Laatste', 'Daarna']);
});

test('at start, stored files that no item lists are kept, and offered back', async () => {
  const context = await h.newContext();
  const page = await openApp(context);
  await page.setInputFiles('#fileInput', [file('a.pdf', 'a'), file('b.pdf', 'b')]);
  const record = await waitForRecord(page, (r) => r && r.evidence.length === 2);
  const [kept, dropped] = record.evidence;
  // As if the page had been closed while the delete could still be undone.
  record.evidence = record.evidence.filter((item) => item.id !== dropped.id);
  await writeRecord(page, record);
  await page.reload();
  await page.locator('#unlistedText').filter({ hasText: '1 bestand staat nog in de opslag maar niet in het dossier' }).waitFor();
  const keys = await page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open('zelvo_light_files_v1');
    open.onsuccess = () => {
      const all = open.result.transaction('files').objectStore('files').getAllKeys();
      all.onsuccess = () => { open.result.close(); resolve(all.result); };
    };
  }));
  assert.deepEqual(keys.sort(), [kept.id, dropped.id].sort());
});
