// Edit in place: events, tasks and people turn into forms on their cards, save in the shape
// of a new record under the same id, and everything that reads them follows. Real Chromium
// on the real launcher.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import AxeBuilder from '@axe-core/playwright';
import { useHarness, readRecord, download, statusText, FRESH } from './harness.mjs';

const NOW = '2026-08-22T10:00:00';
const OPFS_AS_PICKER = () => { window.showDirectoryPicker = async () => navigator.storage.getDirectory(); };
const h = useHarness({ page: { now: NOW, init: OPFS_AS_PICKER, dialogs: [] } });

const cardTitles = (page) => page.locator('#timeline article.event h3').allTextContents();
const eventCard = (id) => `#timeline article.event[data-id="${id}"]`;

const event = (id, fields) => ({
  id, date: '2026-03-01', type: 'E-mail', title: id, desc: 'tekst', actorId: '', tags: [], evidenceId: '',
  confidence: 'onbevestigd', followupSent: 'nvt', followupDate: '', responseStatus: 'nvt', responseDate: '', ...fields,
});

function dossier() {
  return {
    ...FRESH,
    caseName: 'Dossier Edit',
    actors: [{ id: 'actor_1', name: 'Consulent Janssens', role: 'OCJ', ref: 'OCJ/1' }],
    evidence: [{
      id: 'doc_1', name: 'verslag_school.pdf', size: 10, type: 'application/pdf', zelvoCode: 'SCHOOL', zelvoNumber: '01',
      zelvoContent: 'verslag', zelvoDate: '2026-03-05', zelvoDateSource: 'handmatig', stored: false, hash: '', pieceNumber: 1,
    }],
    events: [
      event('ev_a', { date: '2026-01-10', title: 'Gesprek consulent', type: 'Gesprek / telefoon', actorId: 'actor_1', tags: ['ocj'] }),
      event('ev_b', { date: '2026-02-10', title: 'Mail aan school' }),
      event('ev_c', { date: '2026-04-10', title: 'Verslag ontvangen' }),
    ],
    tasks: [{
      id: 'task_1', title: 'Verslag opvragen', type: 'Document opvragen', deadline: '', eventId: '', priority: 'normal',
      note: '', status: 'doing', createdAt: '2026-01-01T09:00:00.000Z',
    }],
  };
}

async function analysisTimelineCSV(page) {
  await page.click('#analysisFolderBtn');
  assert.match(await statusText(page, 'folderStatus'), /^Analysemap gemaakt/);
  return page.evaluate(async () => {
    const root = await navigator.storage.getDirectory();
    for await (const [name, folder] of root.entries()) {
      if (!name.startsWith('ZELVO_Analysemap')) continue;
      const overview = await folder.getDirectoryHandle('00_OVERZICHT');
      return (await (await overview.getFileHandle('02_TIJDLIJN.csv')).getFile()).text();
    }
    return null;
  });
}

test('editing an event\'s title, date and evidence moves its card and the score, CSV and report follow', async () => {
  const page = await h.open(dossier());
  const before = await readRecord(page);
  const score = await page.textContent('#healthEvidence');
  assert.equal(score, '0%');

  await page.click(`${eventCard('ev_b')} [data-edit-ev]`);
  const form = page.locator(`${eventCard('ev_b')} form[data-event-form]`);
  assert.equal(await form.count(), 1);
  // The form is filled from the event, and the focus is in it.
  assert.deepEqual(await form.evaluate((f) => ({
    title: f.elements.title.value, date: f.elements.date.value, type: f.elements.type.value,
    focus: document.activeElement.name, options: f.elements.type.options.length,
  })), { title: 'Mail aan school', date: '2026-02-10', type: 'E-mail', focus: 'date', options: 11 });

  await form.locator('[name="title"]').fill('Verslag van de school');
  await form.locator('[name="date"]').fill('2026-03-05');
  await form.getByLabel('Stuk 1 · verslag_school.pdf').check();
  await form.locator('[name="confidence"]').selectOption('vaststaand');
  await form.locator('[name="title"]').press('Enter');

  assert.deepEqual(await cardTitles(page), ['Gesprek consulent', 'Verslag van de school', 'Verslag ontvangen']);
  assert.equal(await page.locator('#timeline form').count(), 0, 'the card is a card again');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.editEv), 'ev_b', 'the focus returns to its button');
  assert.match(await page.textContent(`${eventCard('ev_b')} .tags`), /Vaststaand.*📎 verslag_school\.pdf/s);
  assert.equal(await page.textContent('#healthEvidence'), '33%');

  const stored = (await readRecord(page)).events;
  assert.deepEqual(stored.map((e) => e.id), ['ev_a', 'ev_b', 'ev_c'], 'same id, same place in the record');
  assert.deepEqual(stored[1], {
    ...before.events[1], title: 'Verslag van de school', date: '2026-03-05', evidenceId: 'doc_1', evidenceIds: ['doc_1'], confidence: 'vaststaand',
  });
  // An event stored with its one link gains the list beside it, as a new one has.
  const members = Object.keys(before.events[1]);
  members.splice(members.indexOf('evidenceId') + 1, 0, 'evidenceIds');
  assert.deepEqual(Object.keys(stored[1]), members);

  const csv = await analysisTimelineCSV(page);
  assert.deepEqual(csv.split('\n').slice(1).map((row) => row.split(';').slice(0, 6).join(';')), [
    '"2026-01-10";"Gesprek / telefoon";"Gesprek consulent";"tekst";"";"onbevestigd"',
    '"2026-03-05";"E-mail";"Verslag van de school";"tekst";"SCHOOL01-verslag-2026-03-05.pdf";"vaststaand"',
    '"2026-04-10";"E-mail";"Verslag ontvangen";"tekst";"";"onbevestigd"',
  ]);
  const report = (await download(page, 'handoffReportBtn')).text;
  assert.match(report, /Verslag van de school/);
  assert.doesNotMatch(report, /Mail aan school/);
  assert.deepEqual(page.errors, []);
});

test('cancel and Escape leave the event as it was; required fields are required; other cards keep working', async () => {
  const page = await h.open(dossier());
  const before = await readRecord(page);
  const form = page.locator(`${eventCard('ev_a')} form`);
  for (const close of [() => form.locator('[data-edit-cancel]').click(), () => form.locator('[name="desc"]').press('Escape')]) {
    await page.click(`${eventCard('ev_a')} [data-edit-ev]`);
    await form.locator('[name="title"]').fill('Niet bewaren');
    await form.locator('[name="actorId"]').selectOption('');
    await close();
    assert.equal(await form.count(), 0);
    assert.equal(await page.textContent(`${eventCard('ev_a')} h3`), 'Gesprek consulent');
    assert.match(await page.textContent(`${eventCard('ev_a')} .date`), /Consulent Janssens/);
    assert.deepEqual(await readRecord(page), before);
    assert.equal(await page.evaluate(() => document.activeElement.dataset.editEv), 'ev_a');
  }

  await page.click(`${eventCard('ev_a')} [data-edit-ev]`);
  for (const required of ['title', 'desc', 'date']) {
    await form.locator(`[name="${required}"]`).fill('');
    await form.locator('button[type="submit"]').click();
    assert.equal(await form.locator(`[name="${required}"]`).evaluate((el) => el.validity.valueMissing), true, required);
    assert.deepEqual(await readRecord(page), before, `nothing saved without ${required}`);
    await form.locator(`[name="${required}"]`).fill(required === 'date' ? '2026-01-10' : 'x');
  }
  // Enter in the description adds a line instead of saving; the typed description survives a re-render.
  await form.locator('[name="desc"]').fill('eerste');
  await form.locator('[name="desc"]').press('Enter');
  await form.locator('[name="desc"]').type('tweede');
  await page.fill('#actorName', 'Nieuwe persoon');
  await page.click('#actorForm button[type="submit"]');
  assert.equal(await form.locator('[name="desc"]').inputValue(), 'eerste\ntweede');
  await form.locator('[name="tags"]').fill('ocj, school');
  await form.locator('[name="tags"]').press('Enter');
  const saved = (await readRecord(page)).events[0];
  assert.deepEqual([saved.desc, saved.tags, saved.actorId], ['eerste\ntweede', ['ocj', 'school'], 'actor_1']);

  const axe = await new AxeBuilder({ page }).include('#timeline').withTags(['wcag2a', 'wcag2aa', 'wcag22aa']).analyze();
  assert.deepEqual(axe.violations.map((v) => v.id), [], 'the cards with their buttons');
  await page.click(`${eventCard('ev_c')} [data-edit-ev]`);
  const axeForm = await new AxeBuilder({ page }).include('#timeline').withTags(['wcag2a', 'wcag2aa', 'wcag22aa']).analyze();
  assert.deepEqual(axeForm.violations.map((v) => v.id), [], 'the edit form');
  assert.deepEqual(page.errors, []);
});

test('a task and a person are edited in place; the changes show wherever they are read', async () => {
  const page = await h.open(dossier());
  const before = await readRecord(page);

  await page.click('#taskList [data-edit-task="task_1"]');
  const taskForm = page.locator('#taskList form[data-task-form="task_1"]');
  assert.deepEqual(await taskForm.evaluate((f) => ['title', 'type', 'deadline', 'eventId', 'priority', 'note'].map((n) => f.elements[n].value)),
    ['Verslag opvragen', 'Document opvragen', '', '', 'normal', '']);
  await taskForm.locator('[name="title"]').fill('Verslag opvragen bij school');
  await taskForm.locator('[name="deadline"]').fill('2026-08-20');
  await taskForm.locator('[name="eventId"]').selectOption('ev_b');
  await taskForm.locator('[name="priority"]').selectOption('high');
  await taskForm.locator('[name="note"]').fill('  via mail ');
  await taskForm.locator('button[type="submit"]').click();

  const [task] = (await readRecord(page)).tasks;
  assert.deepEqual(task, {
    ...before.tasks[0], title: 'Verslag opvragen bij school', deadline: '2026-08-20', eventId: 'ev_b', priority: 'high', note: 'via mail',
  });
  assert.deepEqual(Object.keys(task), Object.keys(before.tasks[0]));
  const taskCard = await page.textContent('#taskList .task');
  assert.match(taskCard, /Verslag opvragen bij school.*10\/02\/2026 Mail aan school.*via mail.*Hoog.*2 dag\(en\) te laat/s);
  assert.equal(await page.textContent('#nowDeadlines'), '1');

  // The person: an empty name is refused, a cancelled edit changes nothing, a saved one renames everywhere.
  await page.click('#actorList [data-edit-actor="actor_1"]');
  const actorForm = page.locator('#actorList form[data-actor-form="actor_1"]');
  await actorForm.locator('[name="name"]').fill('');
  await actorForm.locator('[name="name"]').press('Enter');
  assert.equal(await actorForm.locator('[name="name"]').evaluate((el) => el.validity.valueMissing), true);
  await actorForm.locator('[name="name"]').press('Escape');
  assert.deepEqual((await readRecord(page)).actors, before.actors);

  await page.click('#actorList [data-edit-actor="actor_1"]');
  await actorForm.locator('[name="name"]').fill(' Consulent Peeters ');
  await actorForm.locator('[name="ref"]').fill('OCJ/2026/9');
  await actorForm.locator('[name="role"]').press('Enter');
  assert.deepEqual((await readRecord(page)).actors, [{ id: 'actor_1', name: 'Consulent Peeters', role: 'OCJ', ref: 'OCJ/2026/9' }]);
  assert.match(await page.textContent('#actorList'), /Consulent Peeters.*OCJ · OCJ\/2026\/9/s);
  assert.match(await page.textContent(`${eventCard('ev_a')} .date`), /Consulent Peeters/);
  assert.deepEqual(await page.$$eval('#filterActor option', (o) => o.map((x) => x.textContent)),
    ['Alle personen / instanties', 'Consulent Peeters']);
  await page.fill('#filterQuery', 'ocj/2026/9');
  assert.deepEqual(await cardTitles(page), ['Gesprek consulent']);
  assert.deepEqual(page.errors, []);
});

test('a saved edit of an event, a task or a person is undone back to the same stored bytes', async () => {
  const kinds = [
    ['event', '#timeline [data-edit-ev="ev_b"]', '#timeline form[data-event-form="ev_b"]', 'Gebeurtenis ‘Brief aan school’ gewijzigd'],
    ['task', '#taskList [data-edit-task="task_1"]', '#taskList form[data-task-form="task_1"]', 'Actie ‘Brief aan school’ gewijzigd'],
    ['person', '#actorList [data-edit-actor="actor_1"]', '#actorList form[data-actor-form="actor_1"]', 'Persoon ‘Brief aan school’ gewijzigd'],
  ];
  for (const [what, open, form, message] of kinds) {
    const page = await h.open(dossier());
    const raw = async () => JSON.stringify(await readRecord(page));
    const before = await raw();
    await page.click(open);
    const field = page.locator(`${form} [name="${what === 'person' ? 'name' : 'title'}"]`);
    await field.fill('Brief aan school');
    await field.press('Enter');
    assert.notEqual(await raw(), before, what);
    assert.equal(await page.locator('#undoText').innerText(), message);
    await page.locator('#liveRegion').filter({ hasText: message }).waitFor();
    await page.click('#undoBtn');
    assert.equal(await raw(), before, `${what}: the record as it was`);
    assert.equal(await page.locator('#timeline, #taskList, #actorList').filter({ hasText: 'Brief aan school' }).count(), 0, what);
    assert.deepEqual(page.errors, []);
  }
});
