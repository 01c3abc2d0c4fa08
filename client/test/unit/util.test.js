import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import {
  text, uid, esc, fmtDate, fmtSize, daysBetween, todayISO, dueDays, roundedShare,
  actorName, eventTags, uniqueTags, sortByDate, nowMoment,
} from '../../src/domain/util.js';

const UTIL = fileURLToPath(new URL('../../src/domain/util.js', import.meta.url));

test('fmtSize switches units at 1024 and 1048576 bytes, one decimal with a point', () => {
  const cases = [
    [0, '0 B'], [1023, '1023 B'], [1024, '1.0 KB'], [1536, '1.5 KB'],
    [1048575, '1024.0 KB'], [1048576, '1.0 MB'], [5 * 1073741824, '5120.0 MB'],
    [undefined, '0 B'], ['2048', '2.0 KB'], ['x', '0 B'],
  ];
  for (const [bytes, shown] of cases) assert.equal(fmtSize(bytes), shown, `fmtSize(${bytes})`);
});

test('fmtDate shows nl-BE day/month/year, "Geen datum" when empty, other texts as they stand', () => {
  assert.equal(fmtDate('2026-01-05'), '05/01/2026');
  assert.equal(fmtDate(''), 'Geen datum');
  assert.equal(fmtDate(null), 'Geen datum');
  assert.equal(fmtDate(undefined), 'Geen datum');
  assert.equal(fmtDate('gisteren'), 'gisteren');
  assert.equal(fmtDate('2026-13-45'), '2026-13-45');
  assert.equal(fmtDate('2026-02-30'), '2026-02-30', 'no roll-over into March');
  assert.equal(fmtDate('2024-02-29'), '29/02/2024');
});

// The zone is fixed when a process starts, so every zone gets a process of its own.
test('dates keep their calendar day in every time zone, also across daylight-saving changes', () => {
  const script = `
    import(${JSON.stringify(UTIL)}).then((u) => console.log(JSON.stringify({
      shown: u.fmtDate('2026-01-05'),
      spring: u.daysBetween('2026-03-28', '2026-03-30'),
      autumn: u.daysBetween('2026-10-24', '2026-10-26'),
      acrossYear: u.daysBetween('2025-12-31', '2026-01-01'),
      lateEvening: u.todayISO(new Date(2026, 0, 5, 23, 59, 30)),
      earlyMorning: u.todayISO(new Date(2026, 0, 5, 0, 0, 30)),
    })));`;
  for (const zone of ['UTC', 'Europe/Brussels', 'America/Los_Angeles', 'Pacific/Kiritimati', 'Pacific/Pago_Pago', 'Asia/Kolkata']) {
    const out = execFileSync(process.execPath, ['--input-type=module', '-e', script], {
      env: { ...process.env, TZ: zone }, encoding: 'utf8',
    });
    assert.deepEqual(JSON.parse(out), {
      shown: '05/01/2026', spring: 2, autumn: 2, acrossYear: 1,
      lateEvening: '2026-01-05', earlyMorning: '2026-01-05',
    }, zone);
  }
});

test('daysBetween counts whole days from a to b and gives NaN without two dates', () => {
  assert.equal(daysBetween('2026-08-01', '2026-08-01'), 0);
  assert.equal(daysBetween('2026-08-01', '2026-08-22'), 21);
  assert.equal(daysBetween('2026-08-22', '2026-08-01'), -21);
  assert.equal(daysBetween('2024-02-28', '2024-03-01'), 2);
  assert.ok(Number.isNaN(daysBetween('', '2026-08-01')));
  assert.ok(Number.isNaN(daysBetween('2026-08-01', 'morgen')));
  assert.ok(Number.isNaN(daysBetween('2026-02-30', '2026-03-02')));
});

test('dueDays is 0 for today, negative for the past, null without a valid date', () => {
  const today = '2026-08-22';
  assert.equal(dueDays(today, today), 0);
  assert.equal(dueDays('2026-08-25', today), 3);
  assert.equal(dueDays('2026-08-21', today), -1);
  assert.equal(dueDays('', today), null);
  assert.equal(dueDays(undefined, today), null);
  assert.equal(dueDays('volgende week', today), null);
  assert.equal(dueDays(todayISO()), 0);
});

test('uid: prefix, underscore, time in base 36 and up to six random base-36 characters', () => {
  assert.equal(uid('ev', 1767225600000, 0.123456789), `ev_${(1767225600000).toString(36)}${(0.123456789).toString(36).slice(2, 8)}`);
  assert.equal(uid('doc', 36, 0.5), 'doc_10i'); // 0.5 is "0.i" in base 36: one character only
  assert.match(uid(), /^id_[0-9a-z]{8,9}[0-9a-z]{0,6}$/);
  assert.match(uid('snap'), /^snap_[0-9a-z]{10,15}$/);
  assert.notEqual(uid('ev'), uid('ev'));
});

test('esc replaces all five special characters and gives the empty text for null and undefined', () => {
  assert.equal(esc(`<a href="x" title='y'>&amp;</a>`), '&lt;a href=&quot;x&quot; title=&#039;y&#039;&gt;&amp;amp;&lt;/a&gt;');
  assert.equal(esc(null), '');
  assert.equal(esc(undefined), '');
  assert.equal(esc(0), '0');
  assert.equal(esc(false), 'false');
  assert.equal(esc('Zorg & école'), 'Zorg &amp; école');
  assert.equal(text(null), '');
  assert.equal(text(12), '12');
});

test('eventTags accepts a list (unchanged) and a comma-separated text (trimmed, empties dropped)', () => {
  const cases = [
    [{ tags: ['a ', '', 'b'] }, ['a ', '', 'b']],
    [{ tags: ' a, ,b ' }, ['a', 'b']],
    [{ tags: 'school,school' }, ['school', 'school']],
    [{ tags: '' }, []],
    [{}, []],
    [{ tags: null }, []],
    [{ tags: 42 }, ['42']],
    [undefined, []],
  ];
  for (const [event, tags] of cases) assert.deepEqual(eventTags(event), tags, JSON.stringify(event));
});

test('uniqueTags removes exact duplicates only and sorts by Dutch collation', () => {
  const dossier = {
    events: [
      { tags: ['school', 'parket'] },
      { tags: 'School, parket' },
      { tags: ['été'] },
      { tags: ['ezel', 'Eten'] },
      {},
    ],
  };
  assert.deepEqual(uniqueTags(dossier), ['été', 'Eten', 'ezel', 'parket', 'school', 'School']);
  assert.deepEqual(uniqueTags({ events: [] }), []);
});

test('actorName gives the name of an existing actor and the empty text otherwise', () => {
  const dossier = { actors: [{ id: 'actor_1', name: 'Hulpverlener X' }, { id: 'actor_2' }] };
  assert.equal(actorName(dossier, 'actor_1'), 'Hulpverlener X');
  assert.equal(actorName(dossier, 'actor_2'), '');
  assert.equal(actorName(dossier, 'actor_gone'), '');
  assert.equal(actorName(dossier, ''), '');
  assert.equal(actorName({}, 'actor_1'), '');
});

test('sortByDate puts undated first and keeps the stored order of equal dates', () => {
  const list = [
    { id: 1, date: '2026-02-01' }, { id: 2, date: '' }, { id: 3, date: '2026-01-01' },
    { id: 4, date: '2026-02-01' }, { id: 5 }, { id: 6, date: '2026-01-01' },
  ];
  assert.deepEqual(sortByDate(list).map((x) => x.id), [2, 5, 3, 6, 1, 4]);
  assert.equal(list[0].id, 1, 'the input list stays as it was');
});

test('roundedShare rounds the double-precision result halves up', () => {
  assert.equal(roundedShare(1, 8, 100), 13);
  assert.equal(roundedShare(23, 40, 100), 57); // 57.49999999999999 in doubles
  assert.equal(roundedShare(2, 10, 120), 24);
});

test('nowMoment is ISO 8601 in UTC with milliseconds', () => {
  assert.equal(nowMoment(new Date(Date.UTC(2026, 7, 25, 9, 14, 3, 512))), '2026-08-25T09:14:03.512Z');
  assert.match(nowMoment(), /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
});
