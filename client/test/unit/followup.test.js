import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  openDays, isOverdue, normalizeTitle, detectContradictions, contradictionKeys, calendarDate,
  isWithoutEvidence, isUnanswered, isCall, isUnconfirmedCall, showDate, isInvalidDate,
} from '../../src/domain/followup.js';
import { ev, dossier, demoDossier, DEMO_DAY } from './analysis-fixtures.js';

const TODAY = '2026-08-22';

test('openDays counts from the follow-up date, else the event date, never below zero', () => {
  const cases = [
    ['follow-up date wins', { date: '2026-07-01', followupDate: '2026-08-08' }, 14],
    ['event date when no follow-up date', { date: '2026-08-12', followupDate: '' }, 10],
    ['future follow-up date', { date: '2026-08-01', followupDate: '2026-09-01' }, 0],
    ['future event date', { date: '2026-12-24', followupDate: '' }, 0],
    ['neither date', { date: '', followupDate: '' }, 0],
    ['unparseable follow-up date falls back to the date', { date: '2026-08-12', followupDate: 'gisteren' }, 10],
    ['impossible calendar day counts as absent', { date: '2026-02-30', followupDate: '' }, 0],
    ['members missing altogether', { date: undefined, followupDate: undefined }, 0],
    ['across the spring clock change', { date: '2026-03-28', followupDate: '' }, 2, '2026-03-30'],
  ];
  for (const [name, fields, expected, today = TODAY] of cases) {
    assert.equal(openDays(ev(fields), today), expected, name);
  }
});

test('isOverdue: only a pending answer, open for at least the reminder threshold', () => {
  const cases = [
    ['14 days, default threshold', {}, { responseStatus: 'pending', followupDate: '2026-08-08' }, true],
    ['13 days, default threshold', {}, { responseStatus: 'pending', followupDate: '2026-08-09' }, false],
    ['"no" is never overdue', {}, { responseStatus: 'no', followupDate: '2026-01-01' }, false],
    ['threshold 7, 10 days from the date', { reminderThreshold: 7 }, { responseStatus: 'pending', date: '2026-08-12' }, true],
    ['threshold 7, follow-up 3 days ago', { reminderThreshold: 7 },
      { responseStatus: 'pending', date: '2026-08-12', followupDate: '2026-08-19' }, false],
    ['threshold 0 counts as 14', { reminderThreshold: 0 }, { responseStatus: 'pending', followupDate: '2026-08-10' }, false],
    ['empty threshold counts as 14', { reminderThreshold: '' }, { responseStatus: 'pending', followupDate: '2026-08-08' }, true],
    ['negative threshold counts as 14', { reminderThreshold: -5 }, { responseStatus: 'pending', followupDate: '2026-08-10' }, false],
    ['non-numeric threshold counts as 14', { reminderThreshold: 'veel' }, { responseStatus: 'pending', followupDate: '2026-08-08' }, true],
    ['threshold stored as text', { reminderThreshold: '21' }, { responseStatus: 'pending', followupDate: '2026-08-08' }, false],
  ];
  for (const [name, settings, fields, expected] of cases) {
    assert.equal(isOverdue(ev(fields), dossier(settings), TODAY), expected, name);
  }
});

test('normalizeTitle folds case, accents, punctuation and spacing', () => {
  const cases = [
    ['Zitting bij de Rechtér!', 'zitting bij de rechter'],
    ['  Verslag (CLB)  ', 'verslag clb'],
    ['verslag clb', 'verslag clb'],
    ['Straße\tnaar\nØstergaard', 'stra e naar stergaard'],
    ['Ça, c’est   ÉÉN  brief…', 'ca c est een brief'],
    [undefined, ''],
    [null, ''],
    [2026, '2026'],
  ];
  for (const [input, expected] of cases) assert.equal(normalizeTitle(input), expected, String(input));
});

test('detectContradictions groups by key and needs two distinct dates', () => {
  const t = (title, date) => ev({ title, date });
  const cases = [
    ['same title, different dates, case and punctuation differ',
      [t('Telefoongesprek met hulpverlener X', '2026-08-01'), t('telefoongesprek met hulpverlener x.', '2026-08-05')],
      [{ title: 'Telefoongesprek met hulpverlener X', dates: ['2026-08-01', '2026-08-05'] }]],
    ['same title, same date', [t('Zitting jeugdrechter', '2026-08-01'), t('Zitting jeugdrechter', '2026-08-01')], []],
    ['three events on two dates',
      [t('Zitting jeugdrechter', '2026-08-05'), t('Zitting jeugdrechter', '2026-08-01'), t('Zitting jeugdrechter', '2026-08-05')],
      [{ title: 'Zitting jeugdrechter', dates: ['2026-08-05', '2026-08-01'] }]],
    ['dated and undated', [t('Zitting jeugdrechter', '2026-08-01'), t('Zitting jeugdrechter', '')], []],
    ['a non-date counts as undated', [t('Zitting jeugdrechter', '2026-08-01'), t('Zitting jeugdrechter', 'ooit')], []],
    ['keys below eight characters never group',
      [t('Gesprek', '2026-08-01'), t('Gesprek', '2026-08-02'), t('Mail 12', '2026-08-01'), t('Mail 12', '2026-08-03')], []],
    ['nine characters do', [t('Gesprek 2', '2026-08-01'), t('gesprek 2', '2026-08-02')],
      [{ title: 'Gesprek 2', dates: ['2026-08-01', '2026-08-02'] }]],
    ['groups in order of first occurrence',
      [t('Brief van school', '2026-01-01'), t('Verslag van OCJ', '2026-01-02'),
        t('Verslag van OCJ', '2026-01-03'), t('Brief van school', '2026-01-04')],
      [{ title: 'Brief van school', dates: ['2026-01-01', '2026-01-04'] },
        { title: 'Verslag van OCJ', dates: ['2026-01-02', '2026-01-03'] }]],
    ['all distinct', [t('Brief van school', '2026-01-01'), t('Verslag van OCJ', '2026-01-02')], []],
    ['empty dossier', [], []],
  ];
  for (const [name, events, expected] of cases) {
    assert.deepEqual(detectContradictions(dossier({ events })), expected, name);
  }
});

test('contradictionKeys holds the normalised key, which an undated namesake shares', () => {
  const d = dossier({
    events: [
      ev({ title: 'Zitting Jeugdrechter', date: '2026-08-01' }),
      ev({ title: 'zitting jeugdrechter!', date: '2026-08-09' }),
      ev({ title: 'ZITTING jeugdrechter', date: '' }),
    ],
  });
  const keys = contradictionKeys(d);
  assert.deepEqual([...keys], ['zitting jeugdrechter']);
  assert.ok(d.events.every((e) => keys.has(normalizeTitle(e.title))));
});

test('shared predicates', () => {
  const cases = [
    ['no evidence id', { evidenceId: '' }, { without: true, unanswered: false, call: false, unconfirmed: false }],
    ['missing evidence member', { evidenceId: undefined }, { without: true, unanswered: false, call: false, unconfirmed: false }],
    ['pending answer', { responseStatus: 'pending' }, { without: false, unanswered: true, call: false, unconfirmed: false }],
    ['answer "no"', { responseStatus: 'no' }, { without: false, unanswered: true, call: false, unconfirmed: false }],
    ['built-in call type, not confirmed', { type: 'Gesprek / telefoon', followupSent: 'no' },
      { without: false, unanswered: false, call: true, unconfirmed: true }],
    ['own type holding the word', { type: 'Telefoongesprek OCJ', followupSent: 'no' },
      { without: false, unanswered: false, call: true, unconfirmed: true }],
    ['call confirmed in writing', { type: 'Gesprek / telefoon', followupSent: 'yes' },
      { without: false, unanswered: false, call: true, unconfirmed: false }],
    ['e-mail not confirmed is no call', { type: 'E-mail', followupSent: 'no' },
      { without: false, unanswered: false, call: false, unconfirmed: false }],
  ];
  for (const [name, fields, expected] of cases) {
    const e = ev(fields);
    assert.deepEqual({
      without: isWithoutEvidence(e), unanswered: isUnanswered(e), call: isCall(e), unconfirmed: isUnconfirmedCall(e),
    }, expected, name);
  }
});

test('calendarDate accepts only real calendar days from 1900 to 2100', () => {
  const cases = [['2026-08-01', '2026-08-01'], ['2024-02-29', '2024-02-29'], ['2026-02-29', ''],
    ['2026-13-01', ''], ['1-2-2026', ''], ['2026-08-01T10:00', ''], ['', ''], [undefined, ''], [20260801, ''],
    ['1900-01-01', '1900-01-01'], ['1899-12-31', ''], ['2100-12-31', '2100-12-31'], ['2101-01-01', ''],
    ['202024-03-09', ''], ['0002-03-09', '']];
  for (const [input, expected] of cases) assert.equal(calendarDate(input), expected, String(input));
});

test('showDate: a date, "Geen datum", or "Ongeldige datum" with what is stored, cut short', () => {
  const cases = [
    ['2025-03-12', '12/03/2025', false],
    ['', 'Geen datum', false],
    ['   ', 'Geen datum', false],
    [undefined, 'Geen datum', false],
    ['202024-03-09', 'Ongeldige datum (202024-03-09)', true],
    ['1850-06-01', 'Ongeldige datum (1850-06-01)', true],
    [' gisteren\n ', 'Ongeldige datum (gisteren)', true],
    ['x'.repeat(500), `Ongeldige datum (${'x'.repeat(30)}…)`, true],
  ];
  for (const [value, shown, invalid] of cases) {
    assert.equal(showDate(value), shown, String(value));
    assert.equal(isInvalidDate(value), invalid, String(value));
  }
});

test('an event whose date is no date counts as undated in every rule', () => {
  const d = dossier({ events: [ev({ date: '202024-03-09', responseStatus: 'pending', followupDate: '' })] });
  assert.equal(openDays(d.events[0], TODAY), 0);
  assert.equal(isOverdue(d.events[0], d, TODAY), false);
});

test('a group marked as recurring is no contradiction; unmarked it is one again, and the member goes', async () => {
  const { markRecurring, RECURRING_MEMBER } = await import('../../src/domain/recurring.js');
  const { contradictionGroups } = await import('../../src/domain/followup.js');
  const handovers = ['2026-03-01', '2026-03-08', '2026-03-15', '2026-03-22']
    .map((date) => ev({ title: 'Gemiste overdracht station', date }));
  const d = dossier({ events: [...handovers, ev({ title: 'Verslag van school', date: '2026-01-01' }), ev({ title: 'verslag van school!', date: '2026-02-01' })] });
  assert.equal(detectContradictions(d).length, 2);

  assert.equal(markRecurring(d, 'gemiste overdracht station', true), true);
  assert.equal(markRecurring(d, 'gemiste overdracht station', true), false, 'marking twice changes nothing');
  assert.deepEqual(d[RECURRING_MEMBER], ['gemiste overdracht station']);
  assert.deepEqual(detectContradictions(d), [{ title: 'Verslag van school', dates: ['2026-01-01', '2026-02-01'] }]);
  assert.deepEqual([...contradictionKeys(d)], ['verslag van school']);
  assert.deepEqual(contradictionGroups(d).map((g) => [g.key, g.count, g.recurring]),
    [['gemiste overdracht station', 4, true], ['verslag van school', 2, false]]);

  assert.equal(markRecurring(d, 'gemiste overdracht station', false), true);
  assert.equal(Object.hasOwn(d, RECURRING_MEMBER), false, 'the last mark taken away takes the member');
  assert.equal(detectContradictions(d).length, 2);
});

test('a recurring member of another shape (an imported file) marks nothing, and a mark replaces it', async () => {
  const { markRecurring, recurringKeys } = await import('../../src/domain/recurring.js');
  for (const odd of ['gemiste overdracht station', 7, null, { 0: 'x' }, [3, null, '']]) {
    const d = dossier({ events: [ev({ title: 'Gemiste overdracht station', date: '2026-03-01' }), ev({ title: 'Gemiste overdracht station', date: '2026-03-08' })], recurringTitles: odd });
    assert.equal(detectContradictions(d).length, 1, JSON.stringify(odd));
    markRecurring(d, 'gemiste overdracht station', true);
    assert.deepEqual([...recurringKeys(d)].filter((k) => k === 'gemiste overdracht station'), ['gemiste overdracht station']);
    assert.equal(detectContradictions(d).length, 0, JSON.stringify(odd));
  }
});

test('demo dossier on its reference day', () => {
  const d = demoDossier();
  const [call, mail] = d.events;
  assert.equal(openDays(call, DEMO_DAY), 21);
  assert.equal(isOverdue(call, d, DEMO_DAY), true);
  assert.equal(openDays(mail, DEMO_DAY), 2);
  assert.equal(isOverdue(mail, d, DEMO_DAY), false);
  assert.deepEqual(detectContradictions(d), []);
});
