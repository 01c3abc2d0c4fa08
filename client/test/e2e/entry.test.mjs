// Entering a case as it happens, in real Chromium on the real launcher: the date typed from the
// keyboard, dates outside 1900–2100 refused in every date field, an imported date that is none,
// the event types for messages and hand-overs, and the offer to mark a newly linked event as
// established.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useHarness, readRecord, waitForRecord, openEvidence,
} from './harness.mjs';

const NOW = '2026-08-22T10:00:00';
const h = useHarness({ page: { now: NOW } });

const rawRecord = async (page) => JSON.stringify(await readRecord(page));
const focusedId = (page) => page.evaluate(() => document.activeElement.id);

const event = (id, title, fields = {}) => ({
  id, date: '2026-08-01', type: 'Brief', title, desc: 'Kort verslag.', actorId: '', tags: [], evidenceId: '', confidence: 'onbevestigd',
  followupSent: 'nvt', followupDate: '', responseStatus: 'nvt', responseDate: '', ...fields,
});
const item = (id, name) => ({
  id, name, size: 3, type: 'application/pdf', zelvoCode: 'JRB', zelvoNumber: '01', zelvoContent: 'vonnis', zelvoDate: '2026-08-01',
  zelvoDateSource: 'handmatig', stored: false, hash: '',
});

/** Tab past the date field: its calendar button inside it is one more Tab stop. */
async function leaveDateField(page, selector) {
  const inField = () => page.evaluate((s) => document.activeElement.matches(s), selector);
  for (let i = 0; i < 3 && await inField(); i++) await page.keyboard.press('Tab');
  assert.equal(await inField(), false, 'Tab leaves the date field');
}

async function tabTo(page, id, max = 250) {
  for (let i = 0; i < max; i++) {
    if (await focusedId(page) === id) return;
    await page.keyboard.press('Tab');
  }
  assert.fail(`Tab never reached #${id}`);
}

/** From the date field (already focused): date digits, type by its first letters, title and text; sent with Enter in the title. */
async function typeEvent(page, { digits, typeLetters, title, desc }) {
  await page.keyboard.type(digits);
  await leaveDateField(page, '#eventDate');
  assert.equal(await focusedId(page), 'eventType');
  await page.keyboard.type(typeLetters);
  await page.keyboard.press('Tab');
  await page.keyboard.type(title);
  await page.keyboard.press('Tab');
  await page.keyboard.type(desc);
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Enter');
}

test('from the first Tab, two events go in by keyboard: each date as typed, the status line saying what was stored', async () => {
  const page = await h.open(null);
  assert.deepEqual((await page.locator('#eventType option').allTextContents()).slice(-4),
    ['School / hulpverlening', 'Bericht (sms, WhatsApp, chat)', 'Omgang / overdracht', 'Andere']);
  await page.keyboard.press('Tab');
  await tabTo(page, 'eventDate');
  // Day and month are equal, so the field's order of day and month does not matter.
  await typeEvent(page, { digits: '03032025', typeLetters: 'Om', title: 'Overdracht aan het station', desc: 'Niet opgedaagd.' });
  const said = 'Gebeurtenis van 03/03/2025 ‘Overdracht aan het station’ toegevoegd';
  await page.locator('#eventAddedText').filter({ hasText: said }).waitFor();
  await page.locator('#liveRegion').filter({ hasText: said }).waitFor();
  assert.equal(await focusedId(page), 'eventDate', 'the next entry starts at its date');

  await typeEvent(page, { digits: '04042025', typeLetters: 'Ber', title: 'Sms van moeder', desc: 'Komt later.' });
  await page.locator('#eventAddedText').filter({ hasText: 'Gebeurtenis van 04/04/2025 ‘Sms van moeder’ toegevoegd' }).waitFor();
  const { events } = await readRecord(page);
  assert.deepEqual(events.map((e) => [e.date, e.type, e.title, e.desc]), [
    ['2025-03-03', 'Omgang / overdracht', 'Overdracht aan het station', 'Niet opgedaagd.'],
    ['2025-04-04', 'Bericht (sms, WhatsApp, chat)', 'Sms van moeder', 'Komt later.'],
  ]);
});

test('the documents of an event are one Tab stop: arrows move among them, Space ticks, each shows its date, and the next entry starts at the top', async () => {
  const day = (i) => `2026-0${1 + (i % 8)}-1${i % 10}`;
  const evidence = Array.from({ length: 30 }, (_, i) => ({ ...item(`doc_${i + 1}`, `stuk-${i + 1}.pdf`), zelvoDate: day(i), pieceNumber: i + 1 }));
  const page = await h.open({ events: [], evidence });
  const boxes = page.locator('#eventEvidence input[type="checkbox"]');
  await boxes.nth(29).waitFor({ state: 'attached' });
  const focusedBox = () => page.evaluate(() => document.activeElement.value || document.activeElement.id);

  // From the tags, one Tab into the group and one out of it, whichever box was last in focus.
  await page.focus('#eventTags');
  await page.keyboard.press('Tab');
  assert.equal(await focusedBox(), 'doc_1');
  await page.keyboard.press('Tab');
  assert.equal(await focusedId(page), 'eventConfidence', 'past 30 documents in one Tab');
  await page.keyboard.press('Shift+Tab');
  for (const [key, box] of [['ArrowDown', 'doc_2'], ['ArrowDown', 'doc_3'], ['ArrowUp', 'doc_2'], ['End', 'doc_30'], ['ArrowDown', 'doc_30'],
    ['Home', 'doc_1'], ['ArrowRight', 'doc_2'], ['ArrowDown', 'doc_3'], ['ArrowDown', 'doc_4']]) {
    await page.keyboard.press(key);
    assert.equal(await focusedBox(), box, key);
  }
  await page.keyboard.press('Space');
  await page.keyboard.press('End');
  await page.keyboard.press('Space');
  await page.keyboard.press('Tab');
  assert.equal(await focusedId(page), 'eventConfidence');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focusedBox(), 'doc_30', 'back to the box last in focus');
  assert.equal(await page.locator('#eventEvidence [tabindex="0"]').count(), 1, 'one box in the Tab order');

  // The date beside each box, read out as its description; the name stays number and file name.
  const fourth = boxes.nth(3);
  assert.equal(await page.locator('#eventEvidence label').nth(3).innerText(), 'Stuk 4 · stuk-4.pdf');
  const describedBy = await fourth.getAttribute('aria-describedby');
  assert.equal(await page.locator(`[id="${describedBy}"]`).innerText(), '13/04/2026');
  assert.ok(await page.locator(`[id="${describedBy}"]`).isVisible());

  // Added: the two ticked go with the event, and the list is back at its top with the first box as its Tab stop.
  const list = page.locator('#eventEvidence');
  assert.ok(await list.evaluate((element) => element.scrollTop > 0), 'scrolled down to the last box');
  await page.fill('#eventTitle', 'Overdracht');
  await page.fill('#eventDesc', 'Niet opgedaagd.');
  await page.click('#eventForm button[type="submit"]');
  await waitForRecord(page, (r) => r && r.events.length === 1);
  assert.deepEqual((await readRecord(page)).events[0].evidenceIds, ['doc_4', 'doc_30']);
  assert.equal(await list.evaluate((element) => element.scrollTop), 0);
  assert.equal(await boxes.first().getAttribute('tabindex'), '0');
  assert.equal(await page.locator('#eventEvidence [tabindex="0"]').count(), 1);
});

test('a six-digit year cannot be typed: the year part takes four digits, in the whole date or on its own', async () => {
  const page = await h.open(null);
  for (const [where, before] of [['the whole date', []], ['the year part', ['ArrowRight', 'ArrowRight']]]) {
    await page.focus('#eventDate');
    for (const key of before) await page.keyboard.press(key);
    await page.keyboard.type('0303202024');
    assert.match(await page.inputValue('#eventDate'), /^\d{4}-\d{2}-\d{2}$/, where);
  }
  // The year part typed as the whole date: a year of four digits outside 1900–2100 is refused.
  await page.fill('#eventTitle', 'Titel');
  await page.fill('#eventDesc', 'Tekst');
  await page.$eval('#eventDate', (input) => { input.value = '0303-03-03'; });
  await page.click('#eventForm button[type="submit"]');
  assert.equal(await page.getAttribute('#eventDate', 'aria-invalid'), 'true');
  assert.equal(await readRecord(page), null, 'nothing stored');
});

const REFUSED = [
  ['the entry form', '#eventDate', async (page) => {
    await page.fill('#eventTitle', 'Titel');
    await page.fill('#eventDesc', 'Tekst');
    await page.click('#eventForm button[type="submit"]');
  }, 'Datum'],
  ['an edit form', '#editEvent-date', (page) => page.click('[data-event-form="ev_1"] button[type="submit"]'), 'Datum', (page) => page.click('[data-edit-ev="ev_1"]')],
  ['the task form', '#taskDeadline', async (page) => {
    await page.fill('#taskTitle', 'Bellen');
    await page.click('#taskForm button[type="submit"]');
  }, 'Deadline'],
  ['an evidence card', '[data-date="doc_1"]', (page) => page.dispatchEvent('[data-date="doc_1"]', 'change'), 'Datum van JRB01-vonnis-2026-08-01.pdf',
    (page) => openEvidence(page, 'doc_1')],
];

test('every date field refuses a year outside 1900–2100: marked invalid, told in Dutch, never stored', async () => {
  for (const [where, field, send, label, open = async () => {}] of REFUSED) {
    for (const date of ['202024-03-09', '1899-12-31', '2101-01-01']) {
      const page = await h.open({ events: [event('ev_1', 'Zitting')], evidence: [item('doc_1', 'vonnis.pdf')] });
      await open(page);
      const before = await rawRecord(page);
      await page.$eval(field, (input, value) => { input.value = value; }, date);
      await send(page);
      const control = page.locator(field);
      assert.equal(await control.getAttribute('aria-invalid'), 'true', `${where}, ${date}`);
      const message = page.locator(`#${await control.getAttribute('aria-describedby')}`);
      assert.equal(await message.textContent(), `Kies een datum tussen 1900 en 2100: ${label}`, `${where}, ${date}`);
      assert.equal(await rawRecord(page), before, `${where}, ${date}: nothing stored`);
    }
  }
});

test('an evidence card\'s date is marked only once the field is left, and a valid date typed then is stored', async () => {
  const page = await h.open({ events: [], evidence: [item('doc_1', 'vonnis.pdf')] });
  await openEvidence(page, 'doc_1');
  const field = page.locator('[data-date="doc_1"]');
  await field.focus();
  await page.keyboard.type('0505');
  await page.keyboard.type('2');
  assert.equal(await field.getAttribute('aria-invalid'), null, 'not marked while the year is typed');
  await field.evaluate((input) => { input.dataset.drawnBefore = '1'; });
  await leaveDateField(page, '[data-date="doc_1"]');
  assert.equal(await field.getAttribute('aria-invalid'), 'true', 'marked once left with the year 0002');
  // Day and month went in while the year was still the old one; the year 0002 did not.
  assert.equal((await readRecord(page)).evidence[0].zelvoDate, '2026-05-05');
  // The next field of the card changed: the card is drawn anew, the refused date stays, marked.
  await page.fill('[data-content="doc_1"]', 'vonnis jeugdrechter');
  await page.dispatchEvent('[data-content="doc_1"]', 'change');
  await page.waitForFunction(() => !document.querySelector('[data-date="doc_1"]').dataset.drawnBefore);
  assert.equal(await field.inputValue(), '0002-05-05', 'the refused date stays in the field to be corrected');
  assert.equal(await field.getAttribute('aria-invalid'), 'true', 'and stays marked when the card is drawn again');
  await field.focus();
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.type('2024');
  await leaveDateField(page, '[data-date="doc_1"]');
  await waitForRecord(page, (r) => r.evidence[0].zelvoDate === '2024-05-05');
  assert.equal(await field.getAttribute('aria-invalid'), null);
});

test('an imported date that is no date shows "Ongeldige datum" on its card, sorts last and gets a priority row', async () => {
  const page = await h.open({
    events: [event('ev_bad', 'Zes cijfers', { date: '202024-03-09' }), event('ev_ok', 'Gewoon'), event('ev_none', 'Zonder datum', { date: '' })],
    evidence: [],
  });
  assert.deepEqual(await page.locator('#timeline article.event h3').allTextContents(), ['Zonder datum', 'Gewoon', 'Zes cijfers']);
  assert.equal(await page.locator('#timeline article.event[data-id="ev_bad"] .date').textContent(), 'Ongeldige datum (202024-03-09) · Brief');
  const rows = await page.locator('#nowList .insight').evaluateAll((els) => els.map((el) => `${el.className}|${el.innerText}`));
  assert.equal(rows[0], 'insight bad|Ongeldige datum: Zes cijfers\nDatum “202024-03-09” is geen datum tussen 1900 en 2100. Pas de datum aan in de tijdlijn.');
});

// --- "Markeer als vaststaand / rechtstreeks gedocumenteerd" ---------------------------------

const OFFER = 'Markeer als vaststaand / rechtstreeks gedocumenteerd';
const confidences = async (page) => (await readRecord(page)).events.map((e) => e.confidence);

test('an event added with a document while unconfirmed: its line offers the mark; one click marks it, and it can be undone', async () => {
  const page = await h.open({ events: [], evidence: [item('doc_1', 'vonnis.pdf')] });
  await page.fill('#eventTitle', 'Vonnis jeugdrechter');
  await page.fill('#eventDesc', 'Uitspraak.');
  await page.locator('#eventEvidence input[value="doc_1"]').check();
  await page.click('#eventForm button[type="submit"]');
  const offer = page.locator('#eventAddedOffer');
  await offer.waitFor();
  assert.equal(await offer.textContent(), OFFER);
  assert.equal(await offer.getAttribute('aria-label'), `${OFFER}: ‘Vonnis jeugdrechter’`);
  assert.deepEqual(await confidences(page), ['onbevestigd'], 'never marked by itself');
  const before = await rawRecord(page);
  await offer.click();
  assert.deepEqual(await confidences(page), ['vaststaand']);
  assert.equal(await offer.isVisible(), false, 'offered once');
  assert.equal(await page.textContent('#undoText'), 'Gebeurtenis ‘Vonnis jeugdrechter’ gemarkeerd als vaststaand / rechtstreeks gedocumenteerd');
  await page.click('#undoBtn');
  assert.equal(await rawRecord(page), before);
});

async function linkOnCard(page) {
  await openEvidence(page, 'doc_1');
  await page.focus('[data-link-doc="doc_1"]'); // the options are filled as the select is reached
  await page.selectOption('[data-link-doc="doc_1"]', 'ev_1');
}

test('a link made on an evidence card or in an edit form offers the mark in the undo bar, only to an unconfirmed event', async () => {
  const cases = [
    ['card, unconfirmed', 'onbevestigd', linkOnCard, true],
    ['card, a strong indication', 'aanwijzing', linkOnCard, false],
    ['edit form, unconfirmed', 'onbevestigd', async (page) => {
      await page.click('[data-edit-ev="ev_1"]');
      await page.locator('[data-event-form="ev_1"] input[name="evidenceIds"][value="doc_1"]').check();
      await page.click('[data-event-form="ev_1"] button[type="submit"]');
    }, true],
  ];
  for (const [what, confidence, link, offered] of cases) {
    const page = await h.open({ events: [event('ev_1', 'Zitting', { confidence })], evidence: [item('doc_1', 'vonnis.pdf')] });
    await link(page);
    await waitForRecord(page, (r) => r.events[0].evidenceId === 'doc_1');
    const offer = page.locator('#undoOfferBtn');
    assert.equal(await offer.isVisible(), offered, what);
    assert.deepEqual(await confidences(page), [confidence], `${what}: nothing marked by itself`);
    if (!offered) continue;
    assert.equal(await offer.textContent(), OFFER, what);
    await offer.click();
    assert.deepEqual(await confidences(page), ['vaststaand'], what);
    await page.click('#undoBtn');
    assert.deepEqual(await confidences(page), ['onbevestigd'], `${what}: the mark undone, the link kept`);
    assert.equal((await readRecord(page)).events[0].evidenceId, 'doc_1', what);
  }
});
