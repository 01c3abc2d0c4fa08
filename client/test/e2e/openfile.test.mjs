// "Openen" on an evidence card in real Chromium on the real launcher: a kind of file the
// browser shows itself opens in a window of its own, any other kind is handed over as a
// download under its own name, not under the object address's.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import {
  useHarness, readRecord, waitForRecord, file, openEvidence,
} from './harness.mjs';

const h = useHarness();

const MAIL = 'From: politie@example.be\r\nSubject: Ontvangstbevestiging aangifte\r\n\r\nUw aangifte werd geregistreerd.\r\n';
const FILES = [
  file('Melding politie Gent.eml', MAIL, 'message/rfc822'),
  file('Kostenoverzicht 2025.csv', 'Datum;Bedrag\n03/01/2025;84,50\n', 'text/csv'),
  file('WhatsApp Chat met Tom.txt', '14/09/24, 18:02 - Tom: Ik kom Lotte vandaag niet halen.\n', 'text/plain'),
];

/** The "Openen" button of the file of that name, on its card opened for editing. */
async function openButton(page, name) {
  const { id } = (await readRecord(page)).evidence.find((item) => item.name === name);
  await openEvidence(page, id);
  return page.locator(`#evidenceList [data-open-doc="${id}"]`);
}

test('"Openen" shows a text in a window, and hands a mail and a CSV file over as downloads under their own names', async () => {
  const page = await h.open();
  await page.setInputFiles('#fileInput', FILES);
  await waitForRecord(page, (r) => (r || { evidence: [] }).evidence.length === FILES.length);

  for (const [i, { name, buffer }] of FILES.slice(0, 2).entries()) {
    const pages = page.context().pages().length;
    const [download] = await Promise.all([page.waitForEvent('download'), (await openButton(page, name)).click()]);
    assert.equal(download.suggestedFilename(), name, `file ${i + 1}`);
    assert.deepEqual(await readFile(await download.path()), buffer);
    await page.locator('#evidenceStatus').filter({ hasText: name }).waitFor();
    assert.equal(await page.textContent('#evidenceStatus'),
      `Bewijsstuk ‘${name}’ is gedownload: de browser toont dit soort bestand niet zelf. Open het vanuit je downloads.`);
    assert.equal(page.context().pages().length, pages, 'no empty window is left open');
  }

  const [shown] = await Promise.all([page.context().waitForEvent('page'), (await openButton(page, FILES[2].name)).click()]);
  await shown.waitForLoadState();
  assert.match(await shown.textContent('body'), /Ik kom Lotte vandaag niet halen/);
  assert.deepEqual(page.errors, []);
});
