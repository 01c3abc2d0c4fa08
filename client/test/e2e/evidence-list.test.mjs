// The evidence list at a glance: compact rows (a thumbnail for stored pictures, the piece
// number, the generated name, the date and the events each supports) that open their full card
// for editing, or full cards; the choice kept by the browser. Real Chromium on the real launcher.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { crc32, deflateSync } from 'node:zlib';
import {
  useHarness, readRecord, waitForRecord, FRESH, evidenceView, openEvidence,
} from './harness.mjs';

const NOW = '2026-08-22T10:00:00';
const h = useHarness({ page: { fixedTime: NOW } });

const piece = (i) => ({
  id: `doc_${i}`, name: `verslag_school_${i}.pdf`, size: 2048, type: 'application/pdf', zelvoCode: 'SCHOOL',
  zelvoNumber: String(i).padStart(2, '0'), zelvoContent: `verslag leerkracht ${i}`, zelvoDate: `2025-03-${String(i).padStart(2, '0')}`,
  zelvoDateSource: 'bestandsnaam', stored: false, hash: '', pieceNumber: i,
});
const event = (id, title, evidenceIds) => ({
  id, date: '2025-03-20', type: 'E-mail', title, desc: 'x', actorId: '', tags: [], evidenceId: evidenceIds[0], evidenceIds,
  confidence: 'vaststaand', followupSent: 'nvt', followupDate: '', responseStatus: 'nvt', responseDate: '',
});
const TEN = {
  ...FRESH,
  evidence: Array.from({ length: 10 }, (_, i) => piece(i + 1)),
  events: [event('ev_1', 'Mail van de school', ['doc_2', 'doc_5']), event('ev_2', 'Gesprek met de leerkracht', ['doc_5'])],
};

/** Each row as the user reads it. */
const rows = (page) => page.locator('#evidenceList .evidence-row').evaluateAll((all) => all.map((row) => row.textContent));

for (const [width, height] of [[1280, 900], [390, 844]]) {
  test(`at ${width} px the compact list shows a row per piece, opens its card in place, and the choice outlives a reload`, async () => {
    const page = await h.open(TEN);
    await page.setViewportSize({ width, height });
    const stored = await readRecord(page);

    // Compact unless chosen otherwise: the piece number, the generated name, the date, the events.
    const shown = await rows(page);
    assert.equal(shown.length, 10);
    assert.equal(shown[1], 'Stuk 2 SCHOOL02-verslag-leerkracht-2-2025-03-02.pdf02/03/2025 · ⚠️ bestand niet lokaal opgeslagen · Gekoppeld aan: Mail van de school');
    assert.match(shown[4], /^Stuk 5 SCHOOL05-.*Gekoppeld aan: Mail van de school, Gesprek met de leerkracht$/);
    assert.equal(await page.locator('#evidenceList input, #evidenceList select').count(), 0, 'no fields until a card is opened');
    // Ten pieces in about two screens (at 390 px, in less than one).
    const listHeight = await page.locator('#evidenceList').evaluate((list) => list.getBoundingClientRect().height);
    assert.ok(listHeight <= 2 * height, `${listHeight} px for 10 pieces`);

    // A row's name opens its full card for editing in its place, the focus in its first field.
    await page.click('#evidenceList [data-edit-doc="doc_5"]');
    const opened = page.locator('#evidenceList .evidence-item.opened');
    assert.equal(await opened.getAttribute('data-doc'), 'doc_5');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('data-code')), 'doc_5');
    assert.deepEqual(await page.locator('#evidenceList > .list-chunk > *').evaluateAll((all) => all.map((el) => el.dataset.doc)),
      TEN.evidence.map((item) => item.id), 'in its place among the rows');
    await opened.locator('[data-content]').fill('nieuwe inhoud');
    await opened.locator('[data-content]').press('Enter');
    await waitForRecord(page, (record) => record.evidence[4].zelvoContent === 'nieuwe inhoud');
    await page.click('#evidenceList [data-close-doc="doc_5"]');
    assert.match((await rows(page))[4], /^Stuk 5 SCHOOL05-nieuwe-inhoud-2025-03-05\.pdf/);
    assert.equal(await page.evaluate(() => document.activeElement.dataset.editDoc), 'doc_5', 'the focus back on its row');

    // Full cards, kept by the browser across a reload, and not in the dossier.
    await evidenceView(page, 'full');
    const changed = await readRecord(page);
    await page.reload();
    assert.equal(await page.locator('#evidenceList .event.evidence-item').count(), 10);
    assert.equal(await page.locator('[data-evidence-view="full"]').getAttribute('aria-pressed'), 'true');
    assert.match(await page.locator('#evidenceList [data-doc="doc_2"]').textContent(), /verslag_school_2\.pdf[^]*Nummer: 02/);
    await evidenceView(page, 'compact');
    await page.reload();
    assert.equal((await rows(page)).length, 10);
    assert.deepEqual(await readRecord(page), changed, 'switching saved nothing into the dossier');
    assert.notDeepEqual(changed, stored, 'only the edit did');
    assert.deepEqual(page.errors, []);
  });
}

test('a piece\'s "Omschrijving" shows on its full card and prints on its opened card; an empty one prints no line', async () => {
  const described = { ...TEN, evidence: TEN.evidence.slice(0, 2).map((item, i) => ({ ...item, description: i ? '' : 'Rapport na het oudergesprek' })) };
  const page = await h.open(described);
  await evidenceView(page, 'full');
  const cardText = (id) => page.locator(`#evidenceList [data-doc="${id}"]`).textContent();
  assert.match(await cardText('doc_1'), /Omschrijving: Rapport na het oudergesprek/);
  assert.doesNotMatch(await cardText('doc_2'), /Omschrijving/);
  const printed = async (id) => {
    await page.emulateMedia({ media: 'screen' });
    await openEvidence(page, id);
    await page.emulateMedia({ media: 'print' });
    return page.locator(`#evidenceList [data-description="${id}"]`).evaluate((input) => input.getClientRects().length > 0);
  };
  assert.deepEqual([await printed('doc_1'), await printed('doc_2')], [true, false]);
});

/** A PNG of one colour, made here: a canvas in the page can take a second or more per picture
 * to give its bytes when the browser's drawing process is busy or just started. */
function solidPng(width, height, [r, g, b]) {
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const typed = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(typed));
    return Buffer.concat([length, typed, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8); // 8 bits per channel, RGB
  const row = Buffer.concat([Buffer.from([0]), Buffer.from(Array.from({ length: width }, () => [r, g, b]).flat())]);
  const pixels = deflateSync(Buffer.concat(Array.from({ length: height }, () => row)));
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', pixels), chunk('IEND', Buffer.alloc(0))]);
}

/** Takes in `count` pictures of 400 × 300, each its own colour, as if chosen in the file input. */
function takePictures(page, count) {
  const pictures = Array.from({ length: count }, (_, i) => ({
    name: `IMG_202503${String(10 + (i % 18)).padStart(2, '0')}_09${String(i).padStart(2, '0')}.png`,
    mimeType: 'image/png',
    buffer: solidPng(400, 300, [(i * 37) % 256, (i * 91) % 256, 200]),
  }));
  return page.setInputFiles('#fileInput', pictures);
}

test('a stored picture\'s row shows a thumbnail drawn small from the stored file, only once the row is near the window', async () => {
  const page = await h.open(null);
  await page.setViewportSize({ width: 390, height: 844 });
  await takePictures(page, 30);
  await page.waitForFunction(() => document.querySelectorAll('#evidenceList img.thumb').length === 30);
  const sources = () => page.locator('#evidenceList img.thumb').evaluateAll((all) => all.map((img) => img.getAttribute('src') || ''));
  // The list stands far below the top of a narrow window: nothing is drawn yet.
  assert.deepEqual((await sources()).filter(Boolean), []);

  await page.locator('#evidenceList .evidence-row').first().scrollIntoViewIfNeeded();
  await page.waitForFunction(() => document.querySelector('#evidenceList img.thumb').complete
    && document.querySelector('#evidenceList img.thumb').naturalHeight > 0);
  const first = await page.locator('#evidenceList img.thumb').first().evaluate((img) => ({
    src: img.src, width: img.naturalWidth, height: img.naturalHeight, shown: [img.width, img.height],
  }));
  assert.match(first.src, /^blob:http:\/\/127\.0\.0\.1:38421\//);
  assert.deepEqual([first.width, first.height, first.shown], [107, 80, [40, 40]], 'drawn at 80 px high, shown at 40');
  const drawn = (await sources()).map(Boolean);
  assert.equal(drawn.at(-1), false, 'a row far below is not drawn');

  // A redraw of the list keeps what was drawn; the address goes with the item.
  const firstId = await page.locator('#evidenceList .evidence-row').first().getAttribute('data-doc');
  await page.locator('#evidenceList .evidence-row').last().scrollIntoViewIfNeeded();
  await page.waitForFunction(() => [...document.querySelectorAll('#evidenceList img.thumb')].at(-1).naturalHeight > 0);
  await page.click(`#evidenceList [data-edit-doc="${firstId}"]`);
  await page.click(`#evidenceList [data-del-doc="${firstId}"]`);
  await waitForRecord(page, (record) => record.evidence.length === 29);
  const loads = await page.evaluate((url) => new Promise((resolve) => {
    const img = new Image();
    img.onload = () => resolve(true);
    img.onerror = () => resolve(false);
    img.src = url;
  }), first.src);
  assert.equal(loads, false, 'the thumbnail of a deleted item is revoked');
  assert.equal((await readRecord(page)).evidence.every((item) => item.type === 'image/png'), true);
  assert.deepEqual(page.errors, []);
});

test('a picture the browser cannot draw keeps its plain tile; an opened card reopens after a reload as a row', async () => {
  const page = await h.open(null);
  await page.evaluate(() => {
    const transfer = new DataTransfer();
    transfer.items.add(new File(['geen beeld'], 'IMG_20250312_0932.jpg', { type: 'image/jpeg' }));
    const input = document.getElementById('fileInput');
    input.files = transfer.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));
  });
  await page.locator('#evidenceList img.thumb').waitFor({ state: 'attached' });
  await page.locator('#evidenceList .evidence-row').scrollIntoViewIfNeeded();
  await page.locator('#evidenceList img.thumb-failed').waitFor({ state: 'attached' });
  assert.equal(await page.locator('#evidenceList img.thumb').getAttribute('src'), null);
  const [item] = (await readRecord(page)).evidence;
  await openEvidence(page, item.id);
  await page.reload();
  assert.equal(await page.locator('#evidenceList .opened').count(), 0);
  assert.equal(await page.locator('#evidenceList .evidence-row').count(), 1);
  assert.deepEqual(page.errors, []);
});
