// The health card, priority panel and counters, and the card's navigation, in real
// Chromium on the real launcher with the page clock fixed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness, FRESH, readRecord } from './harness.mjs';
import { demoDossier } from '../unit/analysis-fixtures.js';

const NOW = '2026-08-22T10:00:00';
// From a minute after the start on, no page timer fires unless the test advances the clock.
const h = useHarness({ page: { now: NOW, pauseAt: '2026-08-22T10:01:00' } });

const texts = (page, ids) => page.evaluate((list) => list.map((id) => document.getElementById(id).textContent), ids);
const classes = (page, ids) => page.evaluate((list) => list.map((id) => document.getElementById(id).className), ids);
const targeted = (page) => page.evaluate(() => [...document.querySelectorAll('.targeted')].map((el) =>
  el.dataset.gapKind ? `gap:${el.dataset.gapKind}` : el.dataset.insightText ? `insight:${el.dataset.insightText}`
  : `event:${el.querySelector('h3')?.textContent}`));

/** The section comes to rest at the top of the view, keeping its scroll margin (18 px when anchored). */
async function scrolledTo(page, id) {
  // Page timers may be paused: poll from the test's side until the position holds still.
  const offset = () => page.evaluate((sectionId) => {
    const section = document.getElementById(sectionId);
    return Math.round(section.getBoundingClientRect().top - parseFloat(getComputedStyle(section).scrollMarginTop));
  }, id);
  let last = await offset();
  for (let steady = 0, tries = 0; steady < 3 && tries < 50; tries++) {
    await page.waitForTimeout(150);
    const now = await offset();
    steady = now === last ? steady + 1 : 0;
    last = now;
  }
  assert.ok(Math.abs(last) <= 2, `${id} rests at the top of the view (off by ${last} px)`);
}

function navigationDossier() {
  const d = demoDossier();
  const extra = (fields) => ({
    type: 'Brief', desc: '', actorId: '', tags: [], evidenceId: 'doc_demo', confidence: 'vaststaand',
    followupSent: 'nvt', followupDate: '', responseStatus: 'nvt', responseDate: '', ...fields,
  });
  d.events.push(
    extra({ id: 'ev_a', date: '2026-03-01', title: 'Zitting bij de jeugdrechter' }),
    extra({ id: 'ev_b', date: '2026-05-01', title: 'zitting bij de jeugdrechter', type: 'Gesprek / telefoon', followupSent: 'no' }),
  );
  return d;
}

test('demo dossier on 2026-08-22: health values and dots, priority panel and counters', async () => {
  const page = await h.open(demoDossier());
  assert.deepEqual(await texts(page, ['healthOverall', 'healthTimeline', 'healthEvidence', 'healthMissing', 'healthQuestions',
    'healthCalls', 'healthFinance', 'healthContradictions']), ['67%', '100%', '50%', '1', '2', '0', 'N.v.t.', '0 te controleren']);
  assert.deepEqual(await classes(page, ['dotTimeline', 'dotEvidence', 'dotMissing', 'dotQuestions', 'dotCalls', 'dotFinance',
    'dotContradictions']), ['dot g', 'dot r', 'dot o', 'dot o', 'dot g', 'dot n', 'dot g']);
  assert.deepEqual(await texts(page, ['nowDeadlines', 'nowAnswers', 'nowEvidence', 'nowUnsorted']), ['1', '2', '1', '0']);
  assert.deepEqual(await texts(page, ['statEvents', 'statEvidence', 'statMissing', 'statFlags']), ['2', '1', '1', '3']);
  // The demo's item has no file in this browser: once the file store has been asked, the panel says so
  // first, and the reminder that no backup was ever made comes last. Page timers may be paused: poll
  // from the test's side.
  for (let tries = 0; tries < 100 && await page.locator('#nowList .insight').count() !== 5; tries++) await page.waitForTimeout(50);
  const rows = await page.locator('#nowList .insight').evaluateAll((els) => els.map((el) => `${el.className}|${el.innerText}`));
  assert.deepEqual(rows, [
    'insight bad|1 bewijsstuk heeft geen lokaal bestand\nImporteer een volledige back-up of voeg het bestand opnieuw toe',
    'insight warn|Deadline: Herinnering sturen over ontbrekend verslag\n25/08/2026 · 3 dag(en) resterend',
    'insight bad|Antwoord opvolgen: Telefoongesprek met hulpverlener X\n21 dagen open',
    'insight warn|Bewijs ontbreekt: Vraag om ontbrekend verslag\n20/08/2026',
    // A dossier with an item and no backup made yet is reminded to make one.
    'insight warn|Maak een back-up: er is er nog geen\nGebruik "Volledige back-up (met bestanden)" in de kaart Back-up & rapport.',
  ]);
  assert.match(await page.locator('#gapOverview').textContent(), /1 van 2 gebeurtenissen met gekoppeld bewijs\s*50%/);

  // Changing the finance setting re-scores: "Onvolledig" adds the component 40.
  await page.selectOption('#financialStatus', 'partial');
  assert.deepEqual(await texts(page, ['healthOverall', 'healthFinance']), ['63%', 'Onvolledig']);
  assert.deepEqual(await classes(page, ['dotFinance']), ['dot o']);
});

test('an empty dossier shows zeros, neutral finance, and the first steps in place of the all-clear row', async () => {
  const page = await h.open(null);
  assert.deepEqual(await texts(page, ['healthOverall', 'healthTimeline', 'healthEvidence', 'healthContradictions']),
    ['0%', '0%', '0%', '0 te controleren']);
  assert.deepEqual(await classes(page, ['dotTimeline', 'dotEvidence', 'dotMissing', 'dotQuestions', 'dotCalls', 'dotFinance',
    'dotContradictions']), ['dot n', 'dot n', 'dot g', 'dot g', 'dot g', 'dot n', 'dot g'], 'no red before anything was entered');
  assert.deepEqual(await page.locator('#nowList [data-first-step]').allTextContents(),
    ['Geef je dossier een naam', 'Noteer je eerste gebeurtenis', 'Voeg je eerste bestand toe']);
  assert.doesNotMatch(await page.locator('#nowList').innerText(), /Geen dringende structurele acties/);
  assert.ok(await page.locator('#heroDemoBtn').isVisible(), 'the demo can be started from the top');
  assert.equal(await page.locator('#insights').innerText(), 'Nog geen signalen.');
  assert.match(await page.locator('#gapOverview').textContent(), /0 van 0 gebeurtenissen met gekoppeld bewijs\s*0%\s*Voeg gebeurtenissen toe om gaten te detecteren\./);
});

test('each first step puts the focus on its field; a named dossier shows its step done; an event ends the steps', async () => {
  const page = await h.open(null);
  for (const [step, field] of [['caseName', 'caseName'], ['eventDate', 'eventDate'], ['fileInput', 'fileInput']]) {
    await page.click(`[data-first-step="${step}"]`);
    assert.equal(await page.evaluate(() => document.activeElement.id), field, step);
  }
  await page.click('[data-first-step="caseName"]');
  await page.keyboard.type('Zorg 2026');
  await page.keyboard.press('Tab');
  await page.locator('#nowList .first-step.done [data-first-step="caseName"]').waitFor();
  await page.fill('#eventTitle', 'Eerste');
  await page.fill('#eventDesc', 'Tekst');
  await page.click('#eventForm button[type="submit"]');
  assert.equal(await page.locator('#nowList .first-steps').count(), 0);
  assert.equal(await page.locator('#heroDemoBtn').isVisible(), false);
});

function handoverDossier() {
  const handover = (id, date) => ({
    id, date, type: 'Omgang / overdracht', title: 'Gemiste overdracht station', desc: '', actorId: '', tags: [], evidenceId: 'doc_x',
    confidence: 'vaststaand', followupSent: 'nvt', followupDate: '', responseStatus: 'nvt', responseDate: '',
  });
  // With every member in the record's order, the stored text is what the page itself writes.
  return { ...FRESH, events: [handover('ev_1', '2026-03-01'), handover('ev_2', '2026-03-08'), handover('ev_3', '2026-03-15'), handover('ev_4', '2026-03-22')] };
}

test('a recurring group marked and unmarked: out of the signal, the score, the counter and the filter, and back', async () => {
  const page = await h.open(handoverDossier());
  const raw = async () => JSON.stringify(await readRecord(page));
  const state = async () => ({
    score: await page.textContent('#healthContradictions'),
    overall: await page.textContent('#healthOverall'),
    flags: await page.textContent('#statFlags'),
    signals: await page.locator('#insights .insight b').allTextContents(),
  });
  const contradicting = {
    score: '1 te controleren', overall: '98%', flags: '1', signals: ['1 mogelijke tegenstrijdigheid(en)'],
  };
  const recurring = { score: '0 te controleren', overall: '100%', flags: '0', signals: ['Geen eenvoudige alarmsignalen gevonden'] };
  const filtered = async () => {
    await page.selectOption('#filterFlag', 'contradictions');
    const titles = await page.locator('#timeline article.event h3').allTextContents();
    await page.selectOption('#filterFlag', 'all');
    return titles.length;
  };
  const before = await raw();
  assert.deepEqual(await state(), contradicting);
  assert.equal(await filtered(), 4);
  assert.match(await page.locator('#contradictionGroups').innerText(), /Gemiste overdracht station\s+4 keer, op 01\/03\/2026, 08\/03\/2026/);

  const mark = page.locator('[data-recurring="gemiste overdracht station"]');
  assert.equal(await mark.textContent(), 'Terugkerende gebeurtenis, geen tegenstrijdigheid');
  await mark.click();
  assert.deepEqual(await state(), recurring);
  assert.equal(await filtered(), 0);
  assert.deepEqual(JSON.parse(await raw()).recurringTitles, ['gemiste overdracht station']);
  assert.equal(await page.textContent('#undoText'), '‘Gemiste overdracht station’ gemarkeerd als terugkerende gebeurtenis, geen tegenstrijdigheid');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.unrecurring), 'gemiste overdracht station', 'the focus stays on the group');
  await page.reload();
  assert.deepEqual(await state(), recurring, 'kept after a reload');

  // Unmarked by its button, the group counts again and the record is as before the mark.
  await page.click('[data-unrecurring="gemiste overdracht station"]');
  assert.deepEqual(await state(), contradicting);
  assert.equal(await raw(), before);

  // The mark undone by "Ongedaan maken" gives back the same bytes as well.
  await mark.click();
  await page.click('#undoBtn');
  assert.deepEqual(await state(), contradicting);
  assert.equal(await raw(), before);
});

test('"Ontbrekende documenten" filters, scrolls, highlights at once and 120 ms later, and clears after 2 s', async () => {
  const page = await h.open(navigationDossier());
  await page.fill('#filterQuery', 'verslag');
  await page.click('#healthMissing');
  assert.equal(await page.inputValue('#filterFlag'), 'missing');
  assert.equal(await page.inputValue('#filterQuery'), 'verslag', 'the search text stays');
  assert.deepEqual(await page.locator('#timeline article.event h3').allTextContents(), ['Vraag om ontbrekend verslag']);
  await scrolledTo(page, 'timelineSection');
  assert.deepEqual(await targeted(page), ['event:Vraag om ontbrekend verslag']);

  await page.clock.runFor(119);
  assert.deepEqual(await targeted(page), ['event:Vraag om ontbrekend verslag']);
  await page.clock.runFor(1);
  assert.deepEqual(await targeted(page), ['event:Vraag om ontbrekend verslag', 'gap:evidence']);
  await page.clock.runFor(1880);
  assert.deepEqual(await targeted(page), ['gap:evidence'], 'each highlight ends 2 s after it was set');
  await page.clock.runFor(120);
  assert.deepEqual(await targeted(page), []);

  // "Tijdlijn" afterwards resets only the flag and lights the time gaps.
  await page.click('[data-nav="timeline"]');
  assert.equal(await page.inputValue('#filterFlag'), 'all');
  assert.equal(await page.inputValue('#filterQuery'), 'verslag');
  await scrolledTo(page, 'gapsSection');
  assert.deepEqual(await targeted(page), ['gap:time', 'gap:time']);
});

test('a later navigation cancels the delayed highlight of an earlier one', async () => {
  const page = await h.open(navigationDossier());
  await page.click('[data-nav="missing"]');
  await page.click('[data-nav="calls"]');
  await page.clock.runFor(120);
  assert.deepEqual(await targeted(page), ['event:zitting bij de jeugdrechter'], 'no evidence gap lights up after "calls"');
  await page.click('[data-nav="contradictions"]');
  await page.click('[data-nav="questions"]');
  await page.clock.runFor(120);
  assert.deepEqual(await targeted(page), ['event:Telefoongesprek met hulpverlener X', 'event:Vraag om ontbrekend verslag'],
    'no contradiction signal lights up after "questions"');
});

test('Enter and space on a focused item navigate like a click; other keys do nothing', async () => {
  const cases = [
    ['questions', 'Enter', 'unanswered', 'communicationSection',
      ['event:Telefoongesprek met hulpverlener X', 'event:Vraag om ontbrekend verslag']],
    ['calls', ' ', 'calls', 'timelineSection', ['event:zitting bij de jeugdrechter']],
    ['contradictions', 'Enter', 'contradictions', 'timelineSection',
      ['event:Zitting bij de jeugdrechter', 'event:zitting bij de jeugdrechter']],
  ];
  for (const [kind, key, flag, section, marked] of cases) {
    const page = await h.open(navigationDossier());
    await page.focus(`[data-nav="${kind}"]`);
    await page.keyboard.press('a');
    await page.keyboard.press('Tab');
    await page.focus(`[data-nav="${kind}"]`);
    assert.equal(await page.inputValue('#filterFlag'), 'all', `${kind}: other keys do nothing`);
    await page.keyboard.press(key === ' ' ? 'Space' : key);
    assert.equal(await page.inputValue('#filterFlag'), flag, kind);
    await scrolledTo(page, section);
    assert.deepEqual(await targeted(page), marked, kind);
    if (kind === 'contradictions') {
      await page.clock.runFor(120);
      assert.deepEqual((await targeted(page)).slice(2), ['insight:1 mogelijke tegenstrijdigheid(en)']);
    }
    await page.context().close();
  }
});

test('"Financieel overzicht" changes no filter and scrolls to the settings', async () => {
  const page = await h.open(navigationDossier());
  await page.selectOption('#filterFlag', 'missing');
  await page.click('[data-nav="missing"]');
  await page.click('[data-nav="finance"]');
  assert.equal(await page.inputValue('#filterFlag'), 'missing');
  assert.deepEqual(await targeted(page), [], 'the earlier highlight is cleared');
  await scrolledTo(page, 'settingsCard');
});
