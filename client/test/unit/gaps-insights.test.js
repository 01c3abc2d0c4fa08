import { test } from 'node:test';
import assert from 'node:assert/strict';
import { detectGaps, evidenceCoverage } from '../../src/domain/gaps.js';
import { dossierAnalysis } from '../../src/domain/analysis.js';
import { ev, dossier, demoDossier, DEMO_DAY } from './analysis-fixtures.js';

const TODAY = '2026-08-22';
const timeGapTitles = (d) => detectGaps(dossierAnalysis(d, TODAY)).filter((g) => g.k === 'time').map((g) => g.t);

test('time gaps: the threshold is inclusive and follows the setting', () => {
  const pair = (a, b, settings = {}) => dossier({ ...settings, events: [ev({ date: a }), ev({ date: b })] });
  const cases = [
    ['exactly 30 days, default', pair('2026-01-01', '2026-01-31'), ['Tijdlijn-gat van 30 dagen']],
    ['29 days, default', pair('2026-01-01', '2026-01-30'), []],
    ['threshold 7, 8 days', pair('2026-01-01', '2026-01-09', { gapThreshold: 7 }), ['Tijdlijn-gat van 8 dagen']],
    ['threshold 0 counts as 30', pair('2026-01-01', '2026-01-20', { gapThreshold: 0 }), []],
    ['non-numeric threshold counts as 30', pair('2026-01-01', '2026-01-31', { gapThreshold: 'x' }), ['Tijdlijn-gat van 30 dagen']],
    ['stored order does not matter', pair('2026-03-01', '2026-01-01'), ['Tijdlijn-gat van 59 dagen']],
    ['one dated event', dossier({ events: [ev({ date: '2020-01-01' })] }), []],
    ['only undated events', dossier({ events: [ev({ date: '' }), ev({ date: '' })] }), []],
    ['an unparseable date is left out of the chain',
      dossier({ events: [ev({ date: '2026-01-01' }), ev({ date: 'januari' }), ev({ date: '2026-01-10' })] }), []],
  ];
  for (const [name, d, expected] of cases) assert.deepEqual(timeGapTitles(d), expected, name);
});

test('a gap runs from the last event of a date to the first of the next, named in its explanation', () => {
  const d = dossier({
    events: [
      ev({ title: 'C', date: '2024-03-01' }),
      ev({ title: 'A', date: '2024-01-01' }),
      ev({ title: 'B', date: '2024-01-01' }),
    ],
  });
  const [gap, ...rest] = detectGaps(dossierAnalysis(d, TODAY));
  assert.equal(rest.length, 0);
  assert.deepEqual(gap, {
    k: 'time',
    c: 'warn',
    t: 'Tijdlijn-gat van 60 dagen',
    x: 'Tussen \u201cB\u201d (01/01/2024) en \u201cC\u201d (01/03/2024) staat geen gebeurtenis geregistreerd.',
  });
});

test('per-event findings come after the time gaps, in stored order and fixed order per event', () => {
  const d = dossier({
    events: [
      ev({ title: 'Late', date: '2026-05-01' }),
      ev({ title: 'Onvolledig', date: '', evidenceId: '', followupSent: 'yes', responseStatus: 'yes' }),
      ev({ title: 'Vroeg', date: '2026-01-01', responseStatus: 'yes', responseDate: 'ooit', followupSent: 'yes', followupDate: '2026-01-01' }),
      ev({ title: 'Volledig', date: '2026-01-02', followupSent: 'yes', followupDate: '2026-01-03',
        responseStatus: 'yes', responseDate: '2026-01-04' }),
    ],
  });
  assert.deepEqual(detectGaps(dossierAnalysis(d, TODAY)).map((g) => [g.k, g.c, g.t, g.x]), [
    ['time', 'warn', 'Tijdlijn-gat van 119 dagen',
      'Tussen \u201cVolledig\u201d (02/01/2026) en \u201cLate\u201d (01/05/2026) staat geen gebeurtenis geregistreerd.'],
    ['evidence', 'missing', 'Geen bewijs gekoppeld: Onvolledig',
      'Gebeurtenis van Geen datum heeft nog geen document of andere bron gekoppeld.'],
    ['chain', 'danger', 'Datum opvolgmail ontbreekt: Onvolledig', 'Opvolging is aangeduid, maar de datum ontbreekt.'],
    ['chain', 'danger', 'Datum antwoord ontbreekt: Onvolledig', 'Antwoord is aangeduid, maar de datum ontbreekt.'],
    ['chain', 'danger', 'Datum antwoord ontbreekt: Vroeg', 'Antwoord is aangeduid, maar de datum ontbreekt.'],
  ]);
});

test('evidence coverage rounds halves up from the double-precision share', () => {
  const withEvidence = (covered, total) => dossier({
    events: Array.from({ length: total }, (_, i) => ev({ evidenceId: i < covered ? 'doc_1' : '' })),
  });
  const cases = [[0, 0, 0], [1, 8, 13], [23, 40, 57], [1, 3, 33], [2, 3, 67], [1, 2, 50], [5, 5, 100]];
  for (const [covered, total, pct] of cases) {
    assert.deepEqual(evidenceCoverage(withEvidence(covered, total)), { covered, total, pct }, `${covered}/${total}`);
  }
});

const titles = (list) => list.map((i) => `${i.c}|${i.t}`);

test('signals appear in their fixed order with counts, tones and titles', () => {
  const d = dossier({
    gapThreshold: 7,
    events: [
      ev({ title: 'Zitting jeugdrechter', date: '2026-07-01', evidenceId: '', confidence: 'onbevestigd',
        type: 'E-mail', followupSent: 'no', responseStatus: 'pending' }),
      ev({ title: 'zitting jeugdrechter', date: '2026-08-20', responseStatus: 'pending', followupDate: '2026-08-21' }),
      ev({ title: 'Derde', date: '2026-08-21', responseStatus: 'no', evidenceId: '' }),
    ],
  });
  const list = dossierAnalysis(d, TODAY).insights;
  assert.deepEqual(titles(list), [
    'warn|2 gebeurtenis(sen) zonder gekoppeld bewijs',
    'warn|1 onbevestigde bewering(en)',
    'bad|1 belangrijke gebeurtenis(sen) niet schriftelijk bevestigd',
    'warn|2 antwoord(en) in afwachting',
    'bad|1 openstaand(e) punt(en) voorbij herinneringstermijn',
    'warn|1 opvallend(e) gat(en) in de tijdlijn',
    'bad|1 mogelijke tegenstrijdigheid(en)',
  ]);
  assert.equal(list[4].x, 'Deze staan minstens 14 dagen open.');
  assert.equal(list[6].x, 'Dezelfde of sterk gelijkende gebeurtenistitels komen voor op verschillende data. Controleer of dit echt dezelfde gebeurtenis is.');
});

test('the overdue explanation carries the threshold that applies', () => {
  const cases = [[21, 21], ['', 14], [0, 14], [-3, 14]];
  for (const [setting, shown] of cases) {
    const d = dossier({ reminderThreshold: setting, events: [ev({ responseStatus: 'pending', date: '2026-01-01' })] });
    const overdue = dossierAnalysis(d, TODAY).insights.find((i) => i.t.endsWith('voorbij herinneringstermijn'));
    assert.equal(overdue.x, `Deze staan minstens ${shown} dagen open.`, String(setting));
  }
});

test('all-clear only when events exist and no entry fires; chain findings raise no signal', () => {
  const clean = { evidenceId: 'doc_1', confidence: 'vaststaand', followupSent: 'nvt', responseStatus: 'nvt' };
  const cases = [
    ['no events', [], []],
    ['one clean event', [ev(clean)], ['good|Geen eenvoudige alarmsignalen gevonden']],
    ['only a chain flaw', [ev({ ...clean, followupSent: 'yes', followupDate: '' })], ['good|Geen eenvoudige alarmsignalen gevonden']],
    ['an e-mail not confirmed in writing', [ev({ ...clean, type: 'E-mail', followupSent: 'no' })],
      ['bad|1 belangrijke gebeurtenis(sen) niet schriftelijk bevestigd']],
  ];
  for (const [name, events, expected] of cases) assert.deepEqual(titles(dossierAnalysis(dossier({ events }), TODAY).insights), expected, name);
  const [allClear] = dossierAnalysis(dossier({ events: [ev(clean)] }), TODAY).insights;
  assert.equal(allClear.x, 'Dit betekent niet dat het dossier juridisch volledig is; alleen dat de structuur geen eenvoudige hiaten toont.');
});

test('demo dossier: one evidence gap, coverage 1 of 2, three signals', () => {
  const d = demoDossier();
  assert.deepEqual(evidenceCoverage(d), { covered: 1, total: 2, pct: 50 });
  assert.deepEqual(detectGaps(dossierAnalysis(d, TODAY)).map((g) => [g.k, g.t]), [['evidence', 'Geen bewijs gekoppeld: Vraag om ontbrekend verslag']]);
  const list = dossierAnalysis(d, DEMO_DAY).insights;
  assert.deepEqual(titles(list), [
    'warn|1 gebeurtenis(sen) zonder gekoppeld bewijs',
    'warn|2 antwoord(en) in afwachting',
    'bad|1 openstaand(e) punt(en) voorbij herinneringstermijn',
  ]);
  assert.equal(list[2].x, 'Deze staan minstens 14 dagen open.');
});
