import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  taskDeadlineClass, sortTasks, priorityTag, deadlineTag, taskStatusValue, taskLine,
  taskEventOptions, actorLine, checklistStatus, newTask, newActor, deleteActor, deleteTask, setTaskStatus,
} from '../../src/domain/worklists.js';
import { buildRecord } from '../../src/domain/record.js';

const TODAY = '2026-03-27';

test('tasks are listed not-done first, dated before undated, by deadline, ties in stored order', () => {
  const tasks = [
    { id: 'undated', status: 'open', deadline: '' },
    { id: 'done-yesterday', status: 'done', deadline: '2026-03-26' },
    { id: 'doing-in-ten', status: 'doing', deadline: '2026-04-06' },
    { id: 'open-today', status: 'open', deadline: TODAY },
    { id: 'done-undated', status: 'done' },
    { id: 'open-today-2', status: 'open', deadline: TODAY },
    { id: 'undated-2', status: 'open' },
  ];
  assert.deepEqual(sortTasks(tasks).map((t) => t.id), [
    'open-today', 'open-today-2', 'doing-in-ten', 'undated', 'undated-2', 'done-yesterday', 'done-undated',
  ]);
  assert.equal(tasks[0].id, 'undated', 'sorts a copy');
});

test('deadline class and tags', async (t) => {
  // [deadline, status, class, deadline tone, deadline text]
  const cases = [
    ['2026-03-27', 'open', 'soon', 'warn', 'vandaag'],
    ['2026-04-03', 'open', 'soon', 'warn', 'over 7 dag(en)'],
    ['2026-04-04', 'open', '', 'good', 'over 8 dag(en)'],
    ['2026-03-26', 'doing', 'over', 'bad', '1 dag(en) te laat'],
    ['2026-03-24', 'done', 'done', 'good', '3 dag(en) te laat'],
    ['', 'open', '', 'good', 'geen deadline'],
    ['', 'done', 'done', 'good', 'geen deadline'],
    // Across the spring clock change (29 March 2026 in Brussels) a day is still a day.
    ['2026-03-30', 'open', 'soon', 'warn', 'over 3 dag(en)'],
  ];
  for (const [deadline, status, cls, tone, label] of cases) {
    await t.test(`${status} ${deadline || 'zonder deadline'}`, () => {
      const task = { deadline, status };
      assert.equal(taskDeadlineClass(task, TODAY), cls);
      assert.deepEqual(deadlineTag(task, TODAY), { tone, text: label });
    });
  }
});

test('the priority tag shows the form\'s word for the stored code, a value of its own as it stands', () => {
  const cases = [['high', 'bad', 'Hoog'], ['normal', 'warn', 'Normaal'], ['low', 'missing', 'Laag'], ['', 'warn', 'Normaal'], ['urgent', 'warn', 'urgent']];
  for (const [priority, tone, label] of cases) {
    assert.deepEqual(priorityTag({ priority }), { tone, text: label }, priority);
  }
});

test('a status outside the three shows as open', () => {
  assert.deepEqual(['open', 'doing', 'done', 'klaar', undefined].map((status) => taskStatusValue({ status })),
    ['open', 'doing', 'done', 'open', 'open']);
});

test('the task line names its event only while that event exists', () => {
  const dossier = buildRecord({ events: [{ id: 'ev_1', date: '2026-01-05', title: 'Zitting' }, { id: '', title: 'Zonder id' }], evidence: [] });
  assert.equal(taskLine(dossier, { type: 'Bewijs zoeken', eventId: 'ev_1' }), 'Bewijs zoeken · 05/01/2026 Zitting');
  assert.equal(taskLine(dossier, { type: '', eventId: 'ev_gone' }), 'Actie');
  assert.equal(taskLine(dossier, { type: 'Andere', eventId: '' }), 'Andere', 'an empty link matches no id-less event');
});

test('event choices are sorted by date, undated first, stored order on ties', () => {
  const dossier = buildRecord({
    events: [
      { id: 'b', date: '2026-02-01', title: 'B' },
      { id: 'u', date: '', title: 'Zonder' },
      { id: 'a', date: '2026-01-01', title: 'A' },
      { id: 'b2', date: '2026-02-01', title: 'B2' },
    ],
    evidence: [],
  });
  assert.deepEqual(taskEventOptions(dossier), [
    { value: 'u', label: 'Geen datum — Zonder' },
    { value: 'a', label: '01/01/2026 — A' },
    { value: 'b', label: '01/02/2026 — B' },
    { value: 'b2', label: '01/02/2026 — B2' },
  ]);
});

test('actor line and checklist status', () => {
  assert.equal(actorLine({ role: 'Consulent', ref: 'OCJ-12' }), 'Consulent · OCJ-12');
  assert.equal(actorLine({ role: 'Consulent', ref: '' }), 'Consulent');
  assert.equal(actorLine({ role: '', ref: 'R1' }), ' · R1');
  const dossier = buildRecord({ events: [], evidence: [], checklist: { pv: 'present', send: '' } });
  assert.deepEqual(['pv', 'send', 'decision', 'toString'].map((id) => checklistStatus(dossier, id)),
    ['present', 'unknown', 'unknown', 'unknown']);
});

test('new tasks and actors trim their texts; spaces alone become empty', () => {
  const task = newTask({ title: '  Verslag opvragen ', type: 'Document opvragen', deadline: '', eventId: '', priority: 'normal', note: '   ' }, 'task_1', '2026-03-27T10:00:00.000Z');
  assert.deepEqual(Object.entries(task), Object.entries({
    id: 'task_1', title: 'Verslag opvragen', type: 'Document opvragen', deadline: '', eventId: '',
    priority: 'normal', note: '', status: 'open', createdAt: '2026-03-27T10:00:00.000Z',
  }));
  assert.deepEqual(Object.entries(newActor({ name: ' X ', role: ' Rol', ref: '' }, 'actor_1')),
    Object.entries({ id: 'actor_1', name: 'X', role: 'Rol', ref: '' }));
});

test('deleting an actor clears its event links only; deleting or changing a gone task does nothing', () => {
  const dossier = buildRecord({
    events: [{ id: 'e1', actorId: 'a1' }, { id: 'e2', actorId: 'a2' }, { id: 'e3' }],
    evidence: [],
    actors: [{ id: 'a1' }, { id: 'a2' }],
    tasks: [{ id: 't1', status: 'open', eventId: 'e1' }],
  });
  assert.equal(deleteActor(dossier, 'a1'), true);
  assert.deepEqual(dossier.events, [{ id: 'e1', actorId: '' }, { id: 'e2', actorId: 'a2' }, { id: 'e3' }]);
  assert.deepEqual(dossier.actors, [{ id: 'a2' }]);
  assert.equal(deleteActor(dossier, 'a1'), false);

  assert.equal(setTaskStatus(dossier, 't1', 'done'), true);
  assert.equal(dossier.tasks[0].status, 'done');
  assert.equal(setTaskStatus(dossier, 'gone', 'doing'), false);
  assert.equal(deleteTask(dossier, 'gone'), false);
  assert.equal(deleteTask(dossier, 't1'), true);
  assert.deepEqual(dossier.tasks, []);
});
