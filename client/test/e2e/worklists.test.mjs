// Actions, people, the checklist, the dossier's name, the settings and the print button in
// real Chromium on the real launcher, with the page's clock fixed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useHarness, readRecord, storeRecord, waitForRecord, FRESH, markPanels, rebuiltPanels, removeByCard,
} from './harness.mjs';

const MOMENT = '2026-03-27T10:00:00.000Z'; // 11:00 in Brussels: today is 2026-03-27
const h = useHarness({ page: { fixedTime: MOMENT } });
const event = (id, date, title, more = {}) => ({
  id, date, type: 'E-mail', title, desc: 'Beschrijving', actorId: '', tags: [], evidenceId: '',
  confidence: 'onbevestigd', followupSent: 'nvt', followupDate: '', responseStatus: 'nvt', responseDate: '', ...more,
});

async function addTask(page, { title, type, deadline, eventId, priority, note }) {
  const count = ((await readRecord(page)) || FRESH).tasks.length;
  await page.fill('#taskTitle', title);
  if (type) await page.selectOption('#taskType', type);
  if (deadline) await page.fill('#taskDeadline', deadline);
  if (eventId) await page.selectOption('#taskEvent', eventId);
  if (priority) await page.selectOption('#taskPriority', priority);
  if (note) await page.fill('#taskNote', note);
  await page.click('#taskForm button[type="submit"]');
  await waitForRecord(page, (r) => r.tasks.length === count + 1);
}

/** Each task card as the user sees it: its classes, title, small line and tags in order. */
function taskCards(page) {
  return page.$$eval('#taskList .task', (cards) => cards.map((card) => ({
    cls: card.className,
    title: card.querySelector('.task-head b').textContent,
    line: card.querySelector('.task-head .mini').textContent,
    tags: [...card.querySelectorAll('.task-meta .tag')].map((tag) => `${tag.className}: ${tag.textContent}`),
    status: card.querySelector('[data-task-status]').value,
  })));
}


test('tasks: the form adds, resets and links; the list sorts, tags and follows status changes', async () => {
  const page = await h.open({ ...FRESH, events: [event('ev_b', '2026-03-20', 'Zitting'), event('ev_a', '', 'Zonder datum')] });
  assert.match(await page.textContent('#taskList'), /Nog geen acties\. Maak van een aandachtspunt een concrete volgende stap\./);
  assert.deepEqual(await page.$$eval('#taskEvent option', (list) => list.map((o) => [o.value, o.textContent])), [
    ['', 'Niet gekoppeld'], ['ev_a', 'Geen datum — Zonder datum'], ['ev_b', '20/03/2026 — Zitting'],
  ]);

  await addTask(page, { title: 'Zonder deadline' });
  await addTask(page, { title: 'Klaar maar laat', deadline: '2026-03-24', type: 'Datum controleren', priority: 'low' });
  await addTask(page, { title: 'Over tien dagen', deadline: '2026-04-06', type: 'Herinnering sturen' });
  await addTask(page, { title: '  Vandaag  ', deadline: '2026-03-27', type: 'Bewijs zoeken', eventId: 'ev_b', priority: 'high', note: ' Kopie vragen ' });

  // The form is back at its defaults after every addition.
  assert.deepEqual(await page.evaluate(() => ['taskTitle', 'taskType', 'taskDeadline', 'taskEvent', 'taskPriority', 'taskNote']
    .map((id) => document.getElementById(id).value)), ['', 'Document opvragen', '', '', 'normal', '']);

  const stored = (await readRecord(page)).tasks;
  assert.deepEqual(Object.keys(stored[3]), ['id', 'title', 'type', 'deadline', 'eventId', 'priority', 'note', 'status', 'createdAt']);
  assert.match(stored[3].id, /^task_[0-9a-z]+$/);
  assert.deepEqual({ ...stored[3], id: '' }, {
    id: '', title: 'Vandaag', type: 'Bewijs zoeken', deadline: '2026-03-27', eventId: 'ev_b', priority: 'high',
    note: 'Kopie vragen', status: 'open', createdAt: MOMENT,
  });

  const byTitle = async (title) => page.locator('#taskList .task', { has: page.locator('b', { hasText: title }) });
  await (await byTitle('Klaar maar laat')).locator('[data-task-status]').selectOption('done');
  await (await byTitle('Over tien dagen')).locator('[data-task-status]').selectOption('doing');

  assert.deepEqual(await taskCards(page), [
    { cls: 'task soon', title: 'Vandaag', line: 'Bewijs zoeken · 20/03/2026 Zitting', tags: ['tag bad: Hoog', 'tag warn: vandaag'], status: 'open' },
    { cls: 'task', title: 'Over tien dagen', line: 'Herinnering sturen', tags: ['tag warn: Normaal', 'tag good: over 10 dag(en)'], status: 'doing' },
    { cls: 'task', title: 'Zonder deadline', line: 'Document opvragen', tags: ['tag warn: Normaal', 'tag good: geen deadline'], status: 'open' },
    { cls: 'task done', title: 'Klaar maar laat', line: 'Datum controleren', tags: ['tag missing: Laag', 'tag good: 3 dag(en) te laat'], status: 'done' },
  ]);
  assert.equal(await page.textContent('#taskList .task.soon .desc'), 'Kopie vragen');
  assert.deepEqual((await readRecord(page)).tasks.map((t) => t.status), ['open', 'done', 'doing', 'open']);

  // A status moves freely back; deleting (from the card opened for editing) takes effect at once.
  await (await byTitle('Klaar maar laat')).locator('[data-task-status]').selectOption('open');
  assert.equal((await taskCards(page))[0].title, 'Klaar maar laat', 'open again and overdue: first');
  assert.equal((await taskCards(page))[0].cls, 'task over');
  await (await byTitle('Zonder deadline')).locator('[data-edit-task]').click();
  await page.locator('#taskList [data-del-task]').click();
  assert.deepEqual((await readRecord(page)).tasks.map((t) => t.title), ['Klaar maar laat', 'Over tien dagen', 'Vandaag']);

  // The linked event is deleted: the task keeps its eventId but its line names no event.
  await removeByCard(page, 'ev', 'ev_b', '#timeline');
  assert.equal((await taskCards(page)).find((c) => c.title === 'Vandaag').line, 'Bewijs zoeken');
  assert.equal((await readRecord(page)).tasks.find((t) => t.title === 'Vandaag').eventId, 'ev_b');
  assert.deepEqual(page.errors, []);
});

test('tasks: an empty action is refused by the form, spaces alone are stored as empty', async () => {
  const page = await h.open();
  await page.click('#taskForm button[type="submit"]');
  assert.equal(await page.evaluate(() => document.getElementById('taskTitle').validity.valueMissing), true);
  assert.equal(await readRecord(page), null, 'nothing added, nothing saved');
  await addTask(page, { title: '    ' });
  const [task] = (await readRecord(page)).tasks;
  assert.equal(task.title, '');
  assert.equal(await page.textContent('#taskList .task-head b'), '');
});

test('people: added trimmed, listed in order, and deleting one clears its links everywhere', async () => {
  const page = await h.open({ ...FRESH,
    actors: [{ id: 'actor_1', name: 'Consulent Y', role: 'OCJ', ref: 'R-7' }],
    events: [event('ev_1', '2026-03-01', 'Gesprek', { actorId: 'actor_1' }), event('ev_2', '2026-03-02', 'Mail', { actorId: 'actor_1' })],
  });
  await page.fill('#actorName', '  Advocaat Z ');
  await page.fill('#actorRole', ' advocaat ');
  await page.click('#actorForm button[type="submit"]');
  await waitForRecord(page, (r) => r.actors.length === 2);
  const [, added] = (await readRecord(page)).actors;
  assert.deepEqual(Object.entries({ ...added, id: 'x' }), Object.entries({ id: 'x', name: 'Advocaat Z', role: 'advocaat', ref: '' }));
  assert.deepEqual(await page.evaluate(() => ['actorName', 'actorRole', 'actorRef'].map((id) => document.getElementById(id).value)), ['', '', '']);
  // The name and its line; the card's button ("Bewerken") follows them.
  assert.deepEqual(await page.$$eval('#actorList .actor', (list) => list.map((a) => a.firstElementChild.innerText)),
    ['Consulent Y\nOCJ · R-7', 'Advocaat Z\nadvocaat']);
  await page.locator('#timeline', { hasText: 'Consulent Y' }).waitFor();

  await removeByCard(page, 'actor', 'actor_1', '#actorList');
  const record = await readRecord(page);
  assert.deepEqual(record.events.map((e) => e.actorId), ['', '']);
  assert.deepEqual(record.actors.map((a) => a.name), ['Advocaat Z']);
  await page.locator('#timeline', { hasText: 'Mail' }).waitFor();
  assert.doesNotMatch(await page.textContent('#timeline'), /Consulent Y/);
  for (const select of ['#eventActor', '#filterActor']) {
    const labels = await page.$$eval(`${select} option`, (list) => list.map((o) => o.textContent));
    assert.ok(!labels.includes('Consulent Y'), `${select}: ${labels}`);
    assert.ok(labels.includes('Advocaat Z'), `${select}: ${labels}`);
  }
  assert.deepEqual(page.errors, []);
});

test('checklist: a choice is stored, survives a reload, and rebuilds only the priority panel', async () => {
  const page = await h.open({ ...FRESH, events: [event('ev_1', '2026-03-01', 'Gesprek')] });
  assert.deepEqual(await page.$$eval('#checklist .check-row b', (list) => list.map((b) => b.textContent)), [
    'Vonnis / beslissing', 'PV / proces-verbaal', 'Bewijs van verzending / ontvangst', 'Belangrijke e-mails / brieven',
    'Verslagen van hulpverlening / instanties', 'Medische stukken indien relevant', "Foto's / video / andere media",
    'Financiële stukken indien relevant', 'Eerdere / gewijzigde documentversies', 'Dossierinventaris / stukkenlijst',
  ]);
  await markPanels(page);
  await page.selectOption('#checklist [data-check="pv"]', 'present');
  assert.deepEqual((await readRecord(page)).checklist, { pv: 'present' });
  assert.deepEqual(await rebuiltPanels(page), ['nowList']);

  await page.reload();
  assert.equal(await page.inputValue('#checklist [data-check="pv"]'), 'present');
  assert.equal(await page.inputValue('#checklist [data-check="decision"]'), 'unknown');
  assert.equal(await page.$eval('#checklist [data-check="decision"] option:checked', (o) => o.textContent), 'Nog controleren');
  await page.selectOption('#checklist [data-check="decision"]', 'unknown');
  assert.deepEqual((await readRecord(page)).checklist, { pv: 'present', decision: 'unknown' }, 'an explicit choice is stored');
});

test('the dossier name is saved at every keystroke as typed and re-renders nothing', async () => {
  const page = await h.open({ ...FRESH, events: [event('ev_1', '2026-03-01', 'Gesprek')] });
  await markPanels(page);
  await page.focus('#caseName');
  let typed = '';
  for (const key of [' ', 'Z', 'o', 'r', 'g', ' ']) {
    await page.keyboard.type(key);
    typed += key;
    assert.equal((await readRecord(page)).caseName, typed);
  }
  assert.deepEqual(await rebuiltPanels(page), []);
  await page.reload();
  assert.equal(await page.inputValue('#caseName'), ' Zorg ');
});

test('settings are stored as numbers and codes and re-render at once; an odd stored value shows no choice', async () => {
  const page = await h.open({ ...FRESH,
    events: [event('ev_1', '2026-03-01', 'Eerste'), event('ev_2', '2026-03-11', 'Tweede')],
  });
  const timeGaps = () => page.locator('#gapOverview [data-gap-kind="time"]').count();
  assert.equal(await page.inputValue('#gapThreshold'), '30');
  assert.equal(await timeGaps(), 0);
  const healthBefore = await page.textContent('#healthTimeline');

  await page.selectOption('#gapThreshold', '7');
  assert.equal(await timeGaps(), 1);
  assert.match(await page.textContent('#gapOverview'), /Tijdlijn-gat van 10 dagen/);
  assert.notEqual(await page.textContent('#healthTimeline'), healthBefore);
  await page.selectOption('#reminderThreshold', '21');
  await page.selectOption('#financialStatus', 'partial');
  const record = await readRecord(page);
  assert.deepEqual([record.gapThreshold, record.reminderThreshold, record.financialStatus], [7, 21, 'partial']);

  await storeRecord(page, { ...record, gapThreshold: 45, reminderThreshold: 0 });
  assert.equal(await page.inputValue('#gapThreshold'), '', 'no option matches 45');
  assert.equal(await page.inputValue('#reminderThreshold'), '14', 'zero counts as the default');
  assert.equal(await timeGaps(), 0, 'the odd value still governs the gaps');
  assert.deepEqual(page.errors, []);
});

test('the print button opens the print dialog', async () => {
  const page = await h.open(null, { init: () => { window.print = () => { window.__printed = (window.__printed || 0) + 1; }; } });
  await page.click('#printBtn');
  assert.equal(await page.evaluate(() => window.__printed), 1);
});
