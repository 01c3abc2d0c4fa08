import { test } from 'node:test';
import assert from 'node:assert/strict';
import { healthScore, componentScores, financeOf } from '../../src/domain/health.js';
import { priorityPanel, dossierStats, invalidDateRows } from '../../src/domain/priority.js';
import { markRecurring } from '../../src/domain/recurring.js';
import { dossierAnalysis } from '../../src/domain/analysis.js';
import { ev, dossier, demoDossier, DEMO_DAY } from './analysis-fixtures.js';

const TODAY = '2026-08-22';
const list = (s) => [s.timelinePct, s.evidencePct, s.missingScore, s.unansweredScore, s.callsScore, s.contradictionScore];

test('worked example: 10 events give 81% with the documented dots', () => {
  // Dates 31 days apart only between the 5th and 6th event: exactly one time gap.
  const dates = ['2026-01-01', '2026-01-02', '2026-01-03', '2026-01-04', '2026-01-05',
    '2026-02-05', '2026-02-06', '2026-02-07', '2026-02-08', '2026-02-09'];
  const events = dates.map((date, i) => ev({
    date,
    title: i < 2 ? 'Zitting bij de jeugdrechter' : `Gebeurtenis nummer ${i}`,
    evidenceId: i < 7 ? 'doc_1' : '',
    responseStatus: i === 2 || i === 3 ? 'pending' : 'nvt',
    type: i >= 6 ? 'Gesprek / telefoon' : 'Brief',
    followupSent: i === 6 ? 'no' : 'nvt',
  }));
  const h = healthScore(dossierAnalysis(dossier({ events, financialStatus: 'complete' }), TODAY));
  assert.deepEqual(list(h.scores), [88, 70, 70, 76, 75, 85]);
  assert.equal(h.scores.financeScore, 100);
  assert.equal(h.values.healthOverall, '81%');
  assert.equal(h.values.healthContradictions, '1 te controleren');
  assert.deepEqual(h.dots, {
    dotTimeline: 'g', dotEvidence: 'o', dotMissing: 'o', dotQuestions: 'o', dotCalls: 'o', dotContradictions: 'o', dotFinance: 'g',
  });
});

test('edge dossiers of the health score', () => {
  const bare = { evidenceId: '' };
  const cases = [
    ['empty', {}, [0, 0, 0, 0, 100, 0], '0%'],
    ['one event without evidence', { events: [ev(bare)] }, [100, 0, 0, 100, 100, 100], '67%'],
    ['same with finance partial', { events: [ev(bare)], financialStatus: 'partial' }, [100, 0, 0, 100, 100, 100], '63%'],
    ['two undated events', { events: [ev({ date: '' }), ev({ date: '' })] }, [100, 100, 100, 100, 100, 100], '100%'],
    ['eight events, one with evidence',
      { events: Array.from({ length: 8 }, (_, i) => ev({ evidenceId: i === 0 ? 'doc' : '' })) },
      [100, 13, 12, 100, 100, 100], '71%'],
  ];
  for (const [name, fields, scores, overall] of cases) {
    const h = healthScore(dossierAnalysis(dossier(fields), TODAY));
    assert.deepEqual(list(h.scores), scores, name);
    assert.equal(h.values.healthOverall, overall, name);
  }
});

test('component caps: timeline, unanswered and contradictions floor at 0', () => {
  const q = (fields) => ({
    total: 6, evidenceCovered: 6, missingDocs: 0, unanswered: 0, callBase: 0, unconfirmedCalls: 0, timeGaps: 0, contradictions: 0, ...fields,
  });
  const none = financeOf(dossier({}));
  const cases = [
    ['8 gaps', { timeGaps: 8 }, 'timelinePct', 4],
    ['9 gaps', { timeGaps: 9 }, 'timelinePct', 0],
    ['4 of 6 unanswered: 80 → 20', { unanswered: 4 }, 'unansweredScore', 20],
    ['5 of 6 unanswered reaches 100', { unanswered: 5 }, 'unansweredScore', 0],
    ['6 contradictions', { contradictions: 6 }, 'contradictionScore', 10],
    ['7 contradictions', { contradictions: 7 }, 'contradictionScore', 0],
    ['no calls', { callBase: 0 }, 'callsScore', 100],
    ['1 of 3 calls unconfirmed', { callBase: 3, unconfirmedCalls: 1 }, 'callsScore', 67],
  ];
  for (const [name, fields, key, expected] of cases) assert.equal(componentScores(q(fields), none)[key], expected, name);
});

test('dot thresholds', () => {
  const dotsFor = (fields) => healthScore(dossierAnalysis(dossier(fields), TODAY)).dots;
  const nEvents = (n, fields = () => ({})) => Array.from({ length: n }, (_, i) => ev({ date: '', ...fields(i) }));
  const cases = [
    ['3 unanswered is orange', { events: nEvents(10, (i) => ({ responseStatus: i < 3 ? 'no' : 'nvt' })) }, 'dotQuestions', 'o'],
    ['4 unanswered is red', { events: nEvents(10, (i) => ({ responseStatus: i < 4 ? 'no' : 'nvt' })) }, 'dotQuestions', 'r'],
    ['2 unconfirmed calls orange', { events: nEvents(4, (i) => ({ type: 'Gesprek', followupSent: i < 2 ? 'no' : 'yes' })) }, 'dotCalls', 'o'],
    ['3 unconfirmed calls red', { events: nEvents(4, (i) => ({ type: 'Gesprek', followupSent: i < 3 ? 'no' : 'yes' })) }, 'dotCalls', 'r'],
    ['4 missing red', { events: nEvents(4, () => ({ evidenceId: '' })) }, 'dotMissing', 'r'],
    ['evidence 60% orange', { events: nEvents(5, (i) => ({ evidenceId: i < 3 ? 'd' : '' })) }, 'dotEvidence', 'o'],
    ['evidence 40% red', { events: nEvents(5, (i) => ({ evidenceId: i < 2 ? 'd' : '' })) }, 'dotEvidence', 'r'],
    ['finance partial', { financialStatus: 'partial' }, 'dotFinance', 'o'],
    ['finance unknown code', { financialStatus: 'half' }, 'dotFinance', 'n'],
    // Nothing entered yet: the two shares of events say nothing, their 0% stays neutral.
    ['timeline without events', { events: [] }, 'dotTimeline', 'n'],
    ['evidence without events', { events: [] }, 'dotEvidence', 'n'],
    ['timeline of one event', { events: nEvents(1) }, 'dotTimeline', 'g'],
    ['evidence of one event without evidence', { events: nEvents(1, () => ({ evidenceId: '' })) }, 'dotEvidence', 'r'],
  ];
  for (const [name, fields, dot, level] of cases) assert.equal(dotsFor(fields)[dot], level, name);
});

test('demo dossier health: 67% with its values and dots', () => {
  const h = healthScore(dossierAnalysis(demoDossier(), DEMO_DAY));
  assert.deepEqual(list(h.scores), [100, 50, 50, 0, 100, 100]);
  assert.equal(h.scores.financeScore, null);
  assert.deepEqual(h.values, {
    healthOverall: '67%', healthTimeline: '100%', healthEvidence: '50%', healthMissing: '1', healthQuestions: '2',
    healthCalls: '0', healthFinance: 'N.v.t.', healthContradictions: '0 te controleren',
  });
  assert.deepEqual(h.dots, {
    dotTimeline: 'g', dotEvidence: 'r', dotMissing: 'o', dotQuestions: 'o', dotCalls: 'g', dotContradictions: 'g', dotFinance: 'n',
  });
});

const task = (fields) => ({ id: `task_${Math.random()}`, title: 'Taak', status: 'open', deadline: '', ...fields });
const rowsOf = (d) => priorityPanel(d, TODAY).rows.map((r) => `${r.c}|${r.t}|${r.x}`);

test('deadline rows: the seven-day window, lateness and done tasks', () => {
  const cases = [
    ['today', task({ title: 'Vandaag', deadline: '2026-08-22' }), ['warn|Deadline: Vandaag|22/08/2026 · 0 dag(en) resterend']],
    ['in 7 days', task({ title: 'Week', deadline: '2026-08-29' }), ['warn|Deadline: Week|29/08/2026 · 7 dag(en) resterend']],
    ['in 8 days', task({ title: 'Later', deadline: '2026-08-30' }), []],
    ['yesterday', task({ title: 'Gisteren', deadline: '2026-08-21' }), ['bad|Deadline: Gisteren|21/08/2026 · 1 dag(en) te laat']],
    ['done and late', task({ deadline: '2026-01-01', status: 'done' }), []],
    ['no deadline', task({ deadline: '' }), []],
    ['unparseable deadline', task({ deadline: 'asap' }), []],
  ];
  for (const [name, t, expected] of cases) {
    const d = dossier({ tasks: [t] });
    assert.deepEqual(rowsOf(d).filter((r) => r.includes('|Deadline: ')), expected, name);
    assert.equal(priorityPanel(d, TODAY).counters.nowDeadlines, expected.length, name);
  }
});

test('each group is capped (3/3/3/2) and in order, counters are not', () => {
  const d = dossier({
    tasks: ['2026-08-27', '2026-08-23', '2026-08-25', '2026-08-23', '2026-08-10'].map((deadline, i) => task({ title: `T${i}`, deadline })),
    events: Array.from({ length: 5 }, (_, i) => ev({ title: `E${i}`, evidenceId: '', responseStatus: 'pending', date: '2026-07-01' })),
    evidence: Array.from({ length: 4 }, (_, i) => ({ id: `doc_${i}`, name: `f${i}.pdf`, zelvoCode: 'DOC', zelvoContent: 'x', zelvoDate: '' })),
  });
  const panel = priorityPanel(d, TODAY);
  assert.deepEqual(panel.counters, { nowDeadlines: 5, nowAnswers: 5, nowEvidence: 5, nowUnsorted: 4 });
  assert.deepEqual(panel.rows.map((r) => r.t), [
    'Deadline: T4', 'Deadline: T1', 'Deadline: T3',
    'Antwoord opvolgen: E0', 'Antwoord opvolgen: E1', 'Antwoord opvolgen: E2',
    'Bewijs ontbreekt: E0', 'Bewijs ontbreekt: E1', 'Bewijs ontbreekt: E2',
    'Document categoriseren: f0.pdf', 'Document categoriseren: f1.pdf',
  ]);
  assert.equal(panel.rows[3].x, '52 dagen open');
  assert.equal(panel.rows[9].x, 'Code, inhoud of datum ontbreekt');
});

test('an answer marked "no" counts as open but gets no follow-up row; undated missing evidence', () => {
  const d = dossier({ events: [ev({ title: 'Nee', responseStatus: 'no', date: '2026-01-01' }), ev({ title: 'Zonder', date: '', evidenceId: '' })] });
  const panel = priorityPanel(d, TODAY);
  assert.equal(panel.counters.nowAnswers, 1);
  assert.deepEqual(rowsOf(d), ['warn|Bewijs ontbreekt: Zonder|Geen datum']);
});

test('empty dossier: all counters 0, no rows, and the three first steps', () => {
  const d = dossier({});
  const { steps, ...panel } = priorityPanel(d, TODAY);
  assert.deepEqual(panel, { counters: { nowDeadlines: 0, nowAnswers: 0, nowEvidence: 0, nowUnsorted: 0 }, rows: [] });
  assert.deepEqual(steps.map((step) => [step.field, step.done]), [['caseName', false], ['eventDate', false], ['fileInput', false]]);
  assert.deepEqual(dossierStats(dossierAnalysis(d, TODAY)), { statEvents: 0, statEvidence: 0, statMissing: 0, statFlags: 0 });
});

test('a recurring group no longer counts in the health score, the signals or the side counter', () => {
  const d = dossier({ events: ['2026-03-01', '2026-03-08', '2026-03-15', '2026-03-22'].map((date) => ev({ title: 'Gemiste overdracht station', date })) });
  const before = dossierAnalysis(d, TODAY);
  assert.equal(healthScore(before).values.healthContradictions, '1 te controleren');
  assert.ok(before.insights.some((row) => row.t === '1 mogelijke tegenstrijdigheid(en)'));
  assert.equal(dossierStats(before).statFlags, 1);
  markRecurring(d, 'gemiste overdracht station', true);
  const after = dossierAnalysis(d, TODAY);
  assert.equal(healthScore(after).values.healthContradictions, '0 te controleren');
  assert.equal(healthScore(after).scores.contradictionScore, 100);
  assert.deepEqual(after.insights.map((row) => row.t), ['Geen eenvoudige alarmsignalen gevonden']);
  assert.equal(dossierStats(after).statFlags, 0);
  assert.deepEqual(after.contradictionGroups.map((g) => g.recurring), [true]);
});

test('dates that are no dates get a row each (events, tasks, evidence), three at most, first', () => {
  const d = dossier({
    events: [
      ev({ title: 'Zes cijfers', date: '202024-03-09' }),
      ev({ title: 'Goed', date: '2026-03-09' }),
      ev({ title: 'Opvolging', date: '2026-03-09', followupDate: '1850-01-01' }),
    ],
    tasks: [task({ title: 'Bellen', deadline: 'asap' })],
    evidence: [{ id: 'doc_1', name: 'brief.pdf', zelvoCode: 'JRB', zelvoContent: 'brief', zelvoDate: '2101-01-01' }],
  });
  const rows = priorityPanel(d, TODAY, [], new Set(['doc_1'])).rows;
  assert.deepEqual(rows.slice(0, 3), [
    { c: 'bad', t: 'Ongeldige datum: Zes cijfers', x: 'Datum “202024-03-09” is geen datum tussen 1900 en 2100. Pas de datum aan in de tijdlijn.' },
    { c: 'bad', t: 'Ongeldige datum: Opvolging', x: 'Datum opvolging “1850-01-01” is geen datum tussen 1900 en 2100. Pas de datum aan in de tijdlijn.' },
    { c: 'bad', t: 'Ongeldige datum: Bellen', x: 'Deadline “asap” is geen datum tussen 1900 en 2100. Pas de datum aan in de actielijst.' },
  ]);
  assert.equal(rows.filter((r) => r.t.startsWith('Ongeldige datum')).length, 3);
  assert.equal(invalidDateRows(d)[3].t, 'Ongeldige datum: brief.pdf');
  assert.match(invalidDateRows(d)[3].x, /bij de bewijsstukken\.$/);
});

test('first steps: only while the dossier holds no event and no file; a named dossier has its step done', () => {
  const cases = [
    ['empty', {}, [false, false, false]],
    ['named, with a task', { caseName: 'Zorg', tasks: [task({})] }, [true, false, false]],
    ['blank name', { caseName: '   ' }, [false, false, false]],
    ['one event', { events: [ev({})] }, null],
    ['one file', { evidence: [{ id: 'doc_1', name: 'a.pdf' }] }, null],
  ];
  for (const [name, fields, done] of cases) {
    const { steps } = priorityPanel(dossier(fields), TODAY);
    assert.deepEqual(steps && steps.map((step) => step.done), done, name);
  }
});

test('the all-clear signal is not counted among the side card signals', () => {
  const d = dossier({ events: [ev({})] });
  assert.equal(dossierStats(dossierAnalysis(d, TODAY)).statFlags, 0);
});

test('demo dossier priorities and side counters', () => {
  const d = demoDossier();
  const panel = priorityPanel(d, DEMO_DAY);
  assert.deepEqual(panel.counters, { nowDeadlines: 1, nowAnswers: 2, nowEvidence: 1, nowUnsorted: 0 });
  assert.deepEqual(panel.rows, [
    { c: 'warn', t: 'Deadline: Herinnering sturen over ontbrekend verslag', x: '25/08/2026 · 3 dag(en) resterend' },
    { c: 'bad', t: 'Antwoord opvolgen: Telefoongesprek met hulpverlener X', x: '21 dagen open' },
    { c: 'warn', t: 'Bewijs ontbreekt: Vraag om ontbrekend verslag', x: '20/08/2026' },
  ]);
  assert.deepEqual(dossierStats(dossierAnalysis(d, DEMO_DAY)), { statEvents: 2, statEvidence: 1, statMissing: 1, statFlags: 3 });
});
