import { test } from 'node:test';
import assert from 'node:assert/strict';
import { taskList, taskEventOptionList, actorsHTML, checklistHTML } from '../../src/render/worklists.js';
import { snapshotsHTML } from '../../src/render/snapshots.js';
import { html } from '../../src/render/html.js';
import { listMarkup } from './list-markup.js';
import { buildRecord } from '../../src/domain/record.js';

const TODAY = '2026-03-27';
const HOSTILE = `<img src=x onerror="alert('x')">&`;
const ESCAPED = '&lt;img src=x onerror=&quot;alert(&#039;x&#039;)&quot;&gt;&amp;';
const dossierOf = (members) => buildRecord({ events: [], evidence: [], ...members });
const s = (markup) => String(markup);
const tasksHTML = (dossier, today, edit = null) => listMarkup(taskList(dossier, today, edit));
const taskEventOptionsHTML = (dossier) => html`${taskEventOptionList(dossier)}`;

test('empty lists show their empty notes', () => {
  const empty = dossierOf({});
  assert.match(s(tasksHTML(empty, TODAY)), /class="empty">Nog geen acties\. Maak van een aandachtspunt een concrete volgende stap\.</);
  assert.match(s(actorsHTML(empty)), /class="empty">Nog geen personen of instanties toegevoegd\.</);
  assert.match(s(snapshotsHTML(empty)), /class="empty">Nog geen momentopnames\.</);
});

test('a task card carries its classes, tags, event line, note and selected status', () => {
  const dossier = dossierOf({
    events: [{ id: 'ev_1', date: '2026-03-20', title: 'Gesprek' }],
    tasks: [
      { id: 'task_a', title: 'Later', type: 'Andere', deadline: '2026-04-10', priority: 'low', status: 'doing', note: '' },
      { id: 'task_b', title: 'Vandaag', type: '', deadline: TODAY, eventId: 'ev_1', priority: 'high', status: 'open', note: 'Bellen\nen mailen' },
    ],
  });
  const out = s(tasksHTML(dossier, TODAY));
  const cards = out.split(/<div class="task(?=[ "])/).slice(1);
  assert.equal(cards.length, 2);
  assert.match(cards[0], /^ soon">/);
  assert.match(cards[0], /<b>Vandaag<\/b><button [^>]*data-edit-task="task_b" aria-label="Actie ‘Vandaag’ bewerken">Bewerken<\/button>\s*<div class="mini">Actie · 20\/03\/2026 Gesprek<\/div>/);
  assert.match(cards[0], /<div class="desc">Bellen\nen mailen<\/div>/);
  assert.match(cards[0], /<span class="tag bad">Hoog<\/span>\s*<span class="tag warn">vandaag<\/span>/);
  assert.doesNotMatch(cards[0], /data-del-task/, 'the delete button comes with the opened card');
  assert.match(s(tasksHTML(dossier, TODAY, { id: 'task_b' })), /<form [^]*data-del-task="task_b" aria-label="Verwijder actie ‘Vandaag’">Verwijder<\/button><\/div>\n<\/form>/);
  assert.match(cards[0], /<option value="open" selected>Open<\/option>/);
  assert.match(cards[1], /^">/, 'no deadline class: just "task"');
  assert.doesNotMatch(cards[1], /class="desc"/, 'an empty note is left out');
  assert.match(cards[1], /<span class="tag missing">Laag<\/span>\s*<span class="tag good">over 14 dag\(en\)<\/span>/);
  assert.match(cards[1], /data-task-status="task_a"[^>]*><option value="open">Open<\/option><option value="doing" selected>Bezig/);
});

test('every value from the record is escaped, odd shapes are shown as text', () => {
  const dossier = dossierOf({
    events: [{ id: HOSTILE, date: HOSTILE, title: HOSTILE }],
    tasks: [{ id: HOSTILE, title: HOSTILE, type: HOSTILE, note: { nested: 1 }, priority: HOSTILE, eventId: HOSTILE, deadline: 42 }],
    actors: [{ id: HOSTILE, name: HOSTILE, role: ['a', 'b'], ref: HOSTILE }, { id: 'a2', name: { toString: 1 }, role: { toString: 'x' } }],
    checklist: { pv: HOSTILE },
    snapshots: [{ id: HOSTILE, label: HOSTILE, createdAt: HOSTILE, eventCount: HOSTILE, fileCount: { n: 1 } }],
  });
  const all = [tasksHTML(dossier, TODAY), tasksHTML(dossier, TODAY, { id: HOSTILE }), taskEventOptionsHTML(dossier), actorsHTML(dossier),
    actorsHTML(dossier, HOSTILE), checklistHTML(dossier), snapshotsHTML(dossier)].map(s).join('\n');
  assert.doesNotMatch(all, /<img/);
  assert.ok(!all.includes(`'x'`));
  assert.ok(all.includes(`<b>${ESCAPED}</b>`));
  assert.ok(all.includes(`data-del-task="${ESCAPED}"`));
  assert.ok(all.includes(`data-del-actor="${ESCAPED}"`));
  assert.ok(all.includes(`data-snapshot-download="${ESCAPED}"`));
  assert.ok(all.includes('<div class="desc">[object Object]</div>'));
  assert.ok(all.includes('<div class="mini">a,b · '));
  assert.ok(all.includes('<b></b><div class="mini"></div>'), 'an object that cannot become text shows as empty');
});

test('the event select starts with "Niet gekoppeld" chosen, then the events by date', () => {
  const dossier = dossierOf({ events: [{ id: 'e2', date: '2026-02-01', title: 'Twee' }, { id: 'e1', date: '', title: 'Een' }] });
  assert.equal(s(taskEventOptionsHTML(dossier)),
    '<option value="" selected>Niet gekoppeld</option><option value="e1">Geen datum — Een</option><option value="e2">01/02/2026 — Twee</option>');
});

test('actors show role and reference in stored order', () => {
  const dossier = dossierOf({ actors: [{ id: 'a2', name: 'Zoë', role: 'Consulent', ref: 'R-1' }, { id: 'a1', name: 'Anna', role: '', ref: '' }] });
  const out = s(actorsHTML(dossier));
  assert.ok(out.indexOf('Zoë') < out.indexOf('Anna'));
  assert.match(out, /<b>Zoë<\/b><div class="mini">Consulent · R-1<\/div>/);
  assert.match(out, /<b>Anna<\/b><div class="mini"><\/div>/);
});

test('the checklist lists the ten items in order, each on its stored status or "Nog controleren"', () => {
  const out = s(checklistHTML(dossierOf({ checklist: { pv: 'present', media: 'nvt' } })));
  const ids = [...out.matchAll(/data-check="([a-z]+)"/g)].map((m) => m[1]);
  assert.deepEqual(ids, ['decision', 'pv', 'send', 'emails', 'reports', 'medical', 'media', 'finance', 'versions', 'inventory']);
  const selected = [...out.matchAll(/<option value="([a-z]+)" selected>/g)].map((m) => m[1]);
  assert.deepEqual(selected, ['unknown', 'present', 'unknown', 'unknown', 'unknown', 'unknown', 'nvt', 'unknown', 'unknown', 'unknown']);
  assert.match(out, /<b>Foto&#039;s \/ video \/ andere media<\/b>/);
});

test('snapshots are listed newest first with their moment in local nl-BE form and their counts', () => {
  const dossier = dossierOf({ snapshots: [
    { id: 'snap_1', label: 'Eerste', createdAt: '2026-01-05T13:03:04.512Z', eventCount: 2, fileCount: 1 },
    { id: 'snap_2', label: 'Tweede', createdAt: '2026-01-06T08:00:00.000Z', eventCount: 0, fileCount: 0 },
  ] });
  const out = s(snapshotsHTML(dossier));
  assert.ok(out.indexOf('Tweede') < out.indexOf('Eerste'));
  const moment = new Date('2026-01-05T13:03:04.512Z').toLocaleString('nl-BE');
  assert.ok(out.includes(`<b>Eerste</b><div class="mini">${moment} · 2 gebeurtenissen · 1 bestanden</div>`));
  assert.ok(out.includes('class="tinybtn" data-snapshot-download="snap_1" aria-label="Download momentopname ‘Eerste’">Download<'));
  // A moment that is no date shows as it stands.
  const odd = s(snapshotsHTML(dossierOf({ snapshots: [{ id: 'snap_3', label: 'Oud', createdAt: 'gisteren', eventCount: 1, fileCount: 0 }] })));
  assert.ok(odd.includes('<div class="mini">gisteren · 1 gebeurtenissen'));
});
