// The storage budget and the last backup in the backup card, in real Chromium: the database's
// share of the browser's storage quota, the 80 % warning, a snapshot refused before it is
// attempted, persistent storage asked for, and the backup reminder in the priorities.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness, readRecord, download, handleDialogs, dialogMessage } from './harness.mjs';

const MOMENT = '2026-01-05T10:00:00.000Z';
const h = useHarness({ page: { fixedTime: MOMENT } });
const MB = 1048576;

const event = (i) => ({ id: `ev_${i}`, date: '2026-01-02', type: 'E-mail', title: `Gebeurtenis ${i}`, desc: 'x'.repeat(3000), tags: [] });
const big = { events: Array.from({ length: 200 }, (_, i) => event(i)), evidence: [] };

/** The browser answers that the page's database uses `usage` of its `quota` (in bytes). */
const quotaAnswer = (usage, quota) => ({
  content: `navigator.storage.estimate = async () => ({ usage: ${usage}, quota: ${quota}, usageDetails: { indexedDB: ${usage} } });`,
});

test('with the quota nearly used the card warns from 80 %, and a snapshot that cannot fit says what it needs first', async () => {
  const page = await h.open(big, {
    init: [
      quotaAnswer(0.9 * MB, MB),
      () => {
        window.persistAsked = 0;
        navigator.storage.persist = async () => { window.persistAsked += 1; return false; };
      },
    ],
  });
  await page.locator('#budgetWarning').filter({ hasText: 'Let op: het dossier gebruikt' }).waitFor();
  assert.match(await page.textContent('#budgetWarning'), /90 % van de opslag die de browser toestaat\. Nieuwe momentopnames en items passen binnenkort niet meer\. Maak nu een volledige back-up/);
  assert.equal(await page.textContent('#budgetRecord'), 'Opslag in de browser: het dossier en zijn bewijsbestanden gebruiken 0,9 MB van 1,0 MB (90 %).');
  assert.equal(await page.evaluate(() => window.persistAsked), 1);
  assert.match(await page.textContent('#budgetPersistence'), /niet blijvend/);

  const before = JSON.stringify(await readRecord(page));
  page.dialogs = handleDialogs(page);
  await page.click('#snapshotBtn');
  assert.match(await dialogMessage(page, 1),
    /^De momentopname past niet in de opslag van de browser: ze heeft ongeveer 0,7 MB nodig, maar er is nog maar 0,1 MB vrij\. Er is niets veranderd\./);
  assert.equal(JSON.stringify(await readRecord(page)), before);
  assert.ok(await page.locator('#saveWarning').isHidden(), 'it was never attempted');
});

test('below 80 % of the quota the card shows the share and no warning', async () => {
  const page = await h.open(big, { init: quotaAnswer(12.3 * MB, 2048 * MB) });
  await page.locator('#budgetRecord').filter({ hasText: 'Opslag in de browser' }).waitFor();
  assert.equal(await page.textContent('#budgetRecord'), 'Opslag in de browser: het dossier en zijn bewijsbestanden gebruiken 12,3 MB van 2,0 GB (1 %).');
  assert.ok(await page.locator('#budgetWarning').isHidden());
});

test('the last backup is remembered beside the record and the priorities ask for one until it is made', async () => {
  const page = await h.open({ events: [event(1)], evidence: [] });
  await page.locator('#lastBackupLine').filter({ hasText: 'Laatste back-up: nog geen.' }).waitFor();
  await page.locator('#nowList').filter({ hasText: 'Maak een back-up: er is er nog geen' }).waitFor();
  const before = JSON.stringify(await readRecord(page));
  await download(page, 'exportBtn');
  await page.locator('#lastBackupLine').filter({ hasText: 'Laatste back-up: 05/01/2026 om 11:00 (vandaag).' }).waitFor();
  assert.doesNotMatch(await page.textContent('#nowList'), /Maak een back-up/);
  assert.equal(JSON.stringify(await readRecord(page)), before, 'the record itself is untouched');
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('zelvo_light_last_backup_v1'))),
    { at: MOMENT, changes: 0 });
  await page.fill('#caseName', 'Nieuwe naam');
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('zelvo_light_last_backup_v1'))).changes, 1);
  assert.equal((await readRecord(page)).caseName, 'Nieuwe naam');
});
