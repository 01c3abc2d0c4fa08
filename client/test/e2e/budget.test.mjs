// The storage budget and the last backup in the backup card, in real Chromium: the record's
// share of the probed local-storage ceiling, the 80 % warning, a snapshot refused before it
// is attempted, persistent storage asked for, and the backup reminder in the priorities.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness, readRecord, KEY, download, handleDialogs, dialogMessage } from './harness.mjs';

const MOMENT = '2026-01-05T10:00:00.000Z';
const h = useHarness({ page: { fixedTime: MOMENT } });

const event = (i) => ({ id: `ev_${i}`, date: '2026-01-02', type: 'E-mail', title: `Gebeurtenis ${i}`, desc: 'x'.repeat(3000), tags: [] });
const big = { events: Array.from({ length: 200 }, (_, i) => event(i)), evidence: [] };

test('with local storage nearly full the card warns from 80 %, and a snapshot that cannot fit says what it needs first', async () => {
  const recordChars = JSON.stringify(big).length;
  // Leave the record room for about 1.2 times itself: over 80 %, and no room for a snapshot.
  const filler = 5242880 - 'filler'.length - 'zelvo_light_last_backup_v1'.length - 40 - KEY.length - Math.round(recordChars * 1.2);
  const page = await h.open(big, {
    init: [
      `if (!localStorage.getItem('filler')) localStorage.setItem('filler', 'f'.repeat(${filler}));`,
      () => {
        window.persistAsked = 0;
        navigator.storage.persist = async () => { window.persistAsked += 1; return false; };
      },
    ],
  });
  await page.locator('#budgetWarning').filter({ hasText: 'Let op: het dossier gebruikt' }).waitFor();
  assert.match(await page.textContent('#budgetWarning'), /Nieuwe momentopnames en items passen binnenkort niet meer\. Maak nu een volledige back-up/);
  assert.match(await page.textContent('#budgetRecord'), /^Lokale opslag: het dossier gebruikt 0,6 van 0,7 miljoen tekens \(8\d %\)\.$/);
  assert.equal(await page.evaluate(() => window.persistAsked), 1);
  assert.match(await page.textContent('#budgetPersistence'), /niet blijvend/);

  const before = await page.evaluate((key) => localStorage.getItem(key), KEY);
  page.dialogs = handleDialogs(page);
  await page.click('#snapshotBtn');
  assert.match(await dialogMessage(page, 1),
    /^De momentopname past niet in de lokale opslag: ze heeft 1,\d miljoen tekens nodig, maar de lokale opslag kan er maar 0,7 miljoen bevatten\. Er is niets veranderd\./);
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), KEY), before);
  assert.ok(await page.locator('#saveWarning').isHidden(), 'it was never attempted');
});

test('the last backup is remembered beside the record and the priorities ask for one until it is made', async () => {
  const page = await h.open({ events: [event(1)], evidence: [] });
  await page.locator('#lastBackupLine').filter({ hasText: 'Laatste back-up: nog geen.' }).waitFor();
  await page.locator('#nowList').filter({ hasText: 'Maak een back-up: er is er nog geen' }).waitFor();
  const before = await page.evaluate((key) => localStorage.getItem(key), KEY);
  await download(page, 'exportBtn');
  await page.locator('#lastBackupLine').filter({ hasText: 'Laatste back-up: 05/01/2026 om 11:00 (vandaag).' }).waitFor();
  assert.doesNotMatch(await page.textContent('#nowList'), /Maak een back-up/);
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), KEY), before, 'the record itself is untouched');
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('zelvo_light_last_backup_v1'))),
    { at: MOMENT, changes: 0 });
  await page.fill('#caseName', 'Nieuwe naam');
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('zelvo_light_last_backup_v1'))).changes, 1);
  assert.equal((await readRecord(page)).caseName, 'Nieuwe naam');
});
