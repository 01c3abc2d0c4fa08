// Feedback after an add, the filter count, search over linked records, panels that fail
// alone and half-filled forms across re-renders: real Chromium on the real launcher.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useHarness, openApp, readRecord, FRESH, removeByCard, openEvidence, evidenceView,
} from './harness.mjs';

const NOW = '2026-08-22T10:00:00';
const h = useHarness({ page: { now: NOW } });

const cardTitles = (page) => page.locator('#timeline article.event h3').allTextContents();
const liveText = (page) => page.waitForFunction(() => document.getElementById('liveRegion').textContent)
  .then((handle) => handle.jsonValue());

function dossier() {
  return {
    ...FRESH,
    actors: [
      { id: 'actor_1', name: 'Consulent Janssens', role: 'OCJ', ref: 'OCJ/2026/117' },
      { id: 'actor_2', name: 'Juf Sara', role: 'School', ref: '' },
    ],
    evidence: [{
      id: 'doc_1', name: 'beschikking_12032025.pdf', size: 10, type: 'application/pdf', zelvoCode: 'JRB',
      zelvoNumber: '03', zelvoContent: 'vonnis', zelvoDate: '2025-03-12', zelvoDateSource: 'bestandsnaam', stored: true, hash: '',
    }],
    events: [
      { id: 'ev_1', date: '2025-03-12', type: 'Beslissing', title: 'Uitspraak jeugdrechter', desc: 'Verblijfsregeling',
        actorId: '', tags: [], evidenceId: 'doc_1', confidence: 'vaststaand', followupSent: 'nvt', followupDate: '',
        responseStatus: 'nvt', responseDate: '' },
      { id: 'ev_2', date: '2025-04-01', type: 'Gesprek / telefoon', title: 'Telefoon consulent', desc: 'Afspraak',
        actorId: 'actor_1', tags: ['ocj'], evidenceId: '', confidence: 'onbevestigd', followupSent: 'no', followupDate: '',
        responseStatus: 'nvt', responseDate: '' },
      { id: 'ev_3', date: '2025-05-01', type: 'E-mail', title: 'Mail aan school', desc: 'Vraag om verslag',
        actorId: 'actor_2', tags: ['school'], evidenceId: '', confidence: 'onbevestigd', followupSent: 'nvt',
        followupDate: '', responseStatus: 'pending', responseDate: '' },
    ],
  };
}

test('after an add the status line says so, is announced, and its link scrolls to the lit-up new card', async () => {
  const page = await h.open(dossier());
  const cases = [
    {
      fill: async () => {
        await page.fill('#eventTitle', 'Zitting');
        await page.fill('#eventDesc', 'Eerste zitting');
        await page.fill('#eventDate', '2025-01-02');
      },
      submit: '#eventForm button[type="submit"]', status: 'eventAdded', message: 'Gebeurtenis van 02/01/2025 ‘Zitting’ toegevoegd',
      card: (record) => `#timeline article.event[data-id="${record.events.at(-1).id}"]`,
    },
    {
      fill: () => page.fill('#taskTitle', 'Verslag opvragen'),
      submit: '#taskForm button[type="submit"]', status: 'taskAdded', message: 'Actie toegevoegd',
      card: (record) => `#taskList .task:has([data-edit-task="${record.tasks.at(-1).id}"])`,
    },
    {
      fill: () => page.fill('#actorName', 'Advocaat Peeters'),
      submit: '#actorForm button[type="submit"]', status: 'actorAdded', message: 'Persoon toegevoegd',
      card: (record) => `#actorList .actor:has([data-edit-actor="${record.actors.at(-1).id}"])`,
    },
  ];
  for (const { fill, submit, status, message, card } of cases) {
    assert.equal(await page.isVisible(`#${status}`), false, `${status} hidden before the add`);
    await fill();
    await page.click(submit);
    assert.equal(await page.textContent(`#${status}Text`), message);
    assert.equal(await page.isVisible(`#${status}`), true);
    assert.equal(await liveText(page), message);
    const selector = card(await readRecord(page));
    assert.equal(await page.locator(selector).count(), 1, `${message}: the new card`);

    await page.evaluate(() => window.scrollTo(0, 0));
    await page.click(`#${status}Link`);
    await page.waitForFunction((s) => {
      const el = document.querySelector(s);
      const box = el.getBoundingClientRect();
      return el.classList.contains('targeted') && box.top >= 0 && box.bottom <= window.innerHeight;
    }, selector);
    assert.equal(await page.evaluate((s) => document.activeElement === document.querySelector(s), selector), true,
      `${message}: the focus moves to the card`);
    await page.clock.runFor(2500);
    assert.equal(await page.$eval(selector, (el) => el.classList.contains('targeted')), false, `${message}: brief`);
  }

  // A new entry being typed clears the line; a card hidden by the filters is shown when the link is followed.
  await page.fill('#eventTitle', 'x');
  assert.equal(await page.isVisible('#eventAdded'), false);
  await page.fill('#filterQuery', 'consulent');
  await page.fill('#eventTitle', 'Brief advocaat');
  await page.fill('#eventDesc', 'Over de zitting');
  await page.click('#eventForm button[type="submit"]');
  assert.deepEqual(await cardTitles(page), ['Telefoon consulent']);
  await page.click('#eventAddedLink');
  assert.equal(await page.inputValue('#filterQuery'), '');
  const id = (await readRecord(page)).events.at(-1).id;
  await page.waitForFunction((i) => document.querySelector(`article.event[data-id="${i}"]`)?.classList.contains('targeted'), id);
  assert.deepEqual(page.errors, []);
});

test('the filter bar counts the shown events and marks any active filter, reset in one click', async () => {
  const page = await h.open(dossier());
  const state = () => page.evaluate(() => ({
    count: document.getElementById('filterCount').textContent,
    active: !document.getElementById('filtersActive').classList.contains('hidden'),
  }));
  assert.deepEqual(await state(), { count: '3 van 3 gebeurtenissen', active: false });
  const steps = [
    [() => page.fill('#filterQuery', '   '), { count: '3 van 3 gebeurtenissen', active: false }],
    [() => page.fill('#filterQuery', 'mail'), { count: '1 van 3 gebeurtenissen', active: true }],
    [() => page.fill('#filterQuery', ''), { count: '3 van 3 gebeurtenissen', active: false }],
    [() => page.selectOption('#filterActor', 'actor_1'), { count: '1 van 3 gebeurtenissen', active: true }],
    [() => page.click('#resetFilters'), { count: '3 van 3 gebeurtenissen', active: false }],
    [() => page.selectOption('#filterTag', 'school'), { count: '1 van 3 gebeurtenissen', active: true }],
    [() => page.click('#resetFilters'), { count: '3 van 3 gebeurtenissen', active: false }],
    [() => page.selectOption('#filterFlag', 'missing'), { count: '2 van 3 gebeurtenissen', active: true }],
    [() => page.fill('#filterQuery', 'zzz'), { count: '0 van 3 gebeurtenissen', active: true }],
    // A data change keeps the filters and counts anew.
    [async () => {
      await page.fill('#eventTitle', 'zzz nieuw');
      await page.fill('#eventDesc', 'tekst');
      await page.click('#eventForm button[type="submit"]');
    }, { count: '1 van 4 gebeurtenissen', active: true }],
    [() => page.click('#resetFilters'), { count: '4 van 4 gebeurtenissen', active: false }],
    // The health card's navigation sets a flag filter: the bar says so.
    [() => page.click('[data-nav="calls"]'), { count: '1 van 4 gebeurtenissen', active: true }],
  ];
  for (const [step, expected] of steps) {
    await step();
    assert.deepEqual(await state(), expected);
  }
  // Filter changes are read out in the same words.
  await page.fill('#filterQuery', 'mail');
  await page.waitForFunction(() => document.getElementById('liveRegion').textContent === '0 van 4 gebeurtenissen');
  assert.deepEqual(page.errors, []);
});

/** The dossier of a parent with phone evidence: photos, a chat export and mails linked to events. */
function phoneDossier() {
  const base = dossier();
  const doc = (id, name, zelvoCode, zelvoContent, zelvoDate) => ({
    id, name, size: 10, type: '', zelvoCode, zelvoNumber: '01', zelvoContent, zelvoDate, zelvoDateSource: 'bestandsnaam',
    stored: true, hash: '',
  });
  base.evidence.push(
    doc('doc_2', 'IMG_20250312_0932.jpg', 'FOTO', 'blauwe plek', '2025-03-12'),
    doc('doc_3', 'WhatsApp Chat met Tom.txt', 'CHAT', 'chat met Tom', '2025-04-01'),
    doc('doc_4', 'RE Afspraak école.eml', 'MAIL', 'RE Afspraak école', '2025-05-02'),
  );
  base.events.push({
    id: 'ev_4', date: '2025-03-12', type: 'Politie / parket', title: 'Agressie bij de overdracht',
    desc: 'De politie kwam ter plaatse op 12/03/2025.', actorId: '', tags: ['politie'], evidenceId: 'doc_2',
    confidence: 'aanwijzing', followupSent: 'nvt', followupDate: '', responseStatus: 'nvt', responseDate: '',
  });
  base.events[1].evidenceId = 'doc_3';
  base.events[2].evidenceId = 'doc_4';
  return base;
}

test('the timeline search: words in any order and any field, accents aside, linked files and people, dates as typed', async () => {
  const page = await h.open(phoneDossier());
  const count = () => page.textContent('#filterCount');
  // Cards in timeline (date) order.
  const cases = [
    ['agressie politie', ['Agressie bij de overdracht']],
    ['politie agressie', ['Agressie bij de overdracht']],
    ['blauwe plek', ['Agressie bij de overdracht']], // the content of the linked photo
    ['FOTO01', ['Agressie bij de overdracht']],
    ['beschikking', ['Uitspraak jeugdrechter']],
    ['JRB03-VONNIS', ['Uitspraak jeugdrechter']],
    ['ocj/2026/117', ['Telefoon consulent']],
    ['janssens afspraak', ['Telefoon consulent']],
    ['tom telefoon', ['Telefoon consulent']], // the chat export's name and the event's title
    ['télefoon', ['Telefoon consulent']],
    ['ECOLE mail', ['Mail aan school']],
    ['12/03/2025', ['Uitspraak jeugdrechter', 'Agressie bij de overdracht']],
    ['12-03-2025', ['Uitspraak jeugdrechter', 'Agressie bij de overdracht']],
    ['2025-03-12', ['Uitspraak jeugdrechter', 'Agressie bij de overdracht']],
    ['01/04/2025', ['Telefoon consulent']],
    ['agressie school', []],
    ['nergens', []],
  ];
  for (const [query, titles] of cases) {
    await page.fill('#filterQuery', query);
    assert.deepEqual(await cardTitles(page), titles, query);
    assert.equal(await count(), `${titles.length} van 4 gebeurtenissen`, query);
  }
  assert.deepEqual(page.errors, []);
});

test('the evidence search: words anywhere in the file, the titles of the events it supports, dates as typed', async () => {
  const page = await h.open(phoneDossier());
  // Full cards show each file's own name.
  await evidenceView(page, 'full');
  const shownNames = () => page.locator('#evidenceList [data-doc] .event-top > div > b').allTextContents();
  const summary = () => page.locator('#evidenceList .search-count').allTextContents();
  const cases = [
    ['blauwe plek', ['IMG_20250312_0932.jpg']],
    ['agressie', ['IMG_20250312_0932.jpg']], // the event the photo supports
    ['overdracht foto', ['IMG_20250312_0932.jpg']],
    ['telefoon', ['WhatsApp Chat met Tom.txt']],
    ['uitspraak vonnis', ['beschikking_12032025.pdf']],
    ['ecole', ['RE Afspraak école.eml']],
    ['école afspraak', ['RE Afspraak école.eml']],
    ['12/03/2025', ['beschikking_12032025.pdf', 'IMG_20250312_0932.jpg']],
    ['2025-05-02', ['RE Afspraak école.eml']],
    ['02-05-2025', ['RE Afspraak école.eml']],
    ['tom agressie', []],
  ];
  for (const [query, names] of cases) {
    await page.fill('#evidenceSearch', query);
    assert.deepEqual(await shownNames(), names, query);
    assert.deepEqual(await summary(), [`${names.length} van 4 bewijsstukken`], query);
  }
  await page.fill('#evidenceSearch', '');
  assert.equal((await shownNames()).length, 4);
  assert.deepEqual(await summary(), []);
  assert.deepEqual(page.errors, []);
});

test('a panel that fails to draw shows a notice in its place; the others draw and new events are shown', async () => {
  // A stored value that makes one renderer throw: the document's content goes into the generated
  // name, whose accent folding is made to fail for it.
  const record = dossier();
  record.evidence[0].zelvoContent = 'onleesbaar-⚡';
  const page = await h.open(record, {
    init: () => {
      const normalize = String.prototype.normalize;
      String.prototype.normalize = function normalizeOrFail(...args) {
        if (String(this).includes('⚡')) throw new RangeError('unreadable');
        return normalize.apply(this, args);
      };
    },
  });
  assert.match(await page.textContent('#evidenceList'), /Dit onderdeel kan niet getoond worden/);
  assert.equal(await page.locator('#evidenceList [data-panel-error]').count(), 1);
  assert.deepEqual(await cardTitles(page), ['Uitspraak jeugdrechter', 'Telefoon consulent', 'Mail aan school']);
  assert.equal(await page.textContent('#statEvents'), '3');
  assert.notEqual(await page.textContent('#healthOverall'), '0%');

  await page.fill('#eventTitle', 'Nieuwe afspraak');
  await page.fill('#eventDesc', 'Op school');
  await page.click('#eventForm button[type="submit"]');
  assert.equal((await readRecord(page)).events.length, 4);
  assert.equal((await cardTitles(page)).at(-1), 'Nieuwe afspraak');
  assert.equal(await page.textContent('#statEvents'), '4');
  assert.equal(await page.locator('#evidenceList [data-panel-error]').count(), 1);

  await page.reload();
  assert.equal((await cardTitles(page)).length, 4, 'a later start shows the dossier too');
});

test('half-filled forms keep their choices and typed fields when another window saves', async () => {
  const record = dossier();
  record.evidence.push({ ...record.evidence[0], id: 'doc_2', name: 'verslag.pdf', zelvoContent: 'verslag' });
  const first = await h.open(record);
  const second = await openApp(first.context(), { now: NOW });

  await first.fill('#eventTitle', 'Half ingevuld');
  await first.selectOption('#eventActor', 'actor_2');
  await first.locator('#eventEvidence input[value="doc_2"]').check();
  await first.selectOption('#taskEvent', 'ev_3');
  await first.fill('#taskTitle', 'Half taak');
  await openEvidence(first, 'doc_1');
  const content = first.locator('#evidenceList [data-content="doc_1"]');
  await content.click();
  await content.fill('nog niet bevestigd');

  // Another window adds a person, an event and a file: every list in this window is redrawn.
  // One window edits at a time: each continues there before its change.
  const continueIn = async (page) => {
    await page.click('#takeOverBtn');
    await page.waitForFunction(() => document.getElementById('lockBanner').classList.contains('hidden'));
  };
  await continueIn(second);
  await second.fill('#actorName', 'Nieuwe persoon');
  await second.click('#actorForm button[type="submit"]');
  await second.fill('#eventTitle', 'Van het andere venster');
  await second.fill('#eventDesc', 'tekst');
  await second.click('#eventForm button[type="submit"]');
  await first.waitForFunction(() => document.querySelectorAll('#timeline article.event').length === 4);
  await first.waitForFunction(() => document.querySelectorAll('#actorList .actor').length === 3);

  const form = await first.evaluate(() => ({
    actor: document.getElementById('eventActor').value,
    evidence: [...document.querySelectorAll('#eventEvidence input:checked')].map((box) => box.value).join(),
    taskEvent: document.getElementById('taskEvent').value,
    title: document.getElementById('eventTitle').value,
    content: document.querySelector('#evidenceList [data-content="doc_1"]').value,
    focused: document.activeElement.getAttribute('data-content'),
  }));
  assert.deepEqual(form, {
    actor: 'actor_2', evidence: 'doc_2', taskEvent: 'ev_3', title: 'Half ingevuld', content: 'nog niet bevestigd', focused: 'doc_1',
  });

  // The next event of this window is saved with its person and evidence, over the other window's record.
  await continueIn(first);
  await first.fill('#eventDesc', 'tekst');
  await first.click('#eventForm button[type="submit"]');
  const stored = (await readRecord(first)).events;
  assert.deepEqual(stored.map((e) => e.title), ['Uitspraak jeugdrechter', 'Telefoon consulent', 'Mail aan school',
    'Van het andere venster', 'Half ingevuld']);
  assert.deepEqual([stored.at(-1).actorId, stored.at(-1).evidenceId], ['actor_2', 'doc_2']);
  // A choice whose option is gone falls back to none.
  await first.selectOption('#eventActor', 'actor_1');
  await continueIn(second);
  await removeByCard(second, 'actor', 'actor_1', '#actorList');
  await first.waitForFunction(() => document.querySelectorAll('#actorList .actor').length === 2);
  assert.equal(await first.inputValue('#eventActor'), '');
  assert.equal((await readRecord(first)).actors.length, 2);
  assert.deepEqual([...first.errors, ...second.errors], []);
});
