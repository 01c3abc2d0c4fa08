// Event entry, filters, delete and escaping, in real Chromium on the real launcher.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness, readRecord, removeByCard } from './harness.mjs';
import { demoDossier } from '../unit/analysis-fixtures.js';

const NOW = '2026-08-22T10:00:00';
const h = useHarness({ page: { now: NOW } });

// Cards off screen may skip layout, so their text is read as textContent, not innerText.
const cardTitles = (page) => page.locator('#timeline article.event h3').allTextContents();

async function fillEvent(page, { date, type, title, desc, tags, confidence, followupSent, responseStatus } = {}) {
  if (date !== undefined) await page.fill('#eventDate', date);
  if (type) await page.selectOption('#eventType', type);
  if (title !== undefined) await page.fill('#eventTitle', title);
  if (desc !== undefined) await page.fill('#eventDesc', desc);
  if (tags !== undefined) await page.fill('#eventTags', tags);
  if (confidence) await page.selectOption('#eventConfidence', confidence);
  if (followupSent) await page.selectOption('#followupSent', followupSent);
  if (responseStatus) await page.selectOption('#responseStatus', responseStatus);
}

const submit = (page) => page.click('#eventForm button[type="submit"]');

test('the entry form adds an event, enforces its required fields and resets to its defaults', async () => {
  const page = await h.open(null);
  assert.equal(await page.inputValue('#eventDate'), '2026-08-22');

  // Each required field left empty in turn: the browser blocks the submit.
  for (const missing of ['eventTitle', 'eventDesc', 'eventDate']) {
    await fillEvent(page, { date: '2026-08-10', title: 'Titel', desc: 'Tekst' });
    await page.fill(`#${missing}`, '');
    await submit(page);
    assert.equal(await page.$eval(`#${missing}`, (el) => el.validity.valueMissing), true, missing);
    assert.equal(await readRecord(page), null, `nothing stored without ${missing}`);
  }

  await fillEvent(page, {
    date: '2026-08-10', type: 'Brief', title: '  Brief van de school  ', desc: ' Eerste regel\nTweede regel ',
    tags: ' school , ,parket, school', confidence: 'aanwijzing', followupSent: 'yes', responseStatus: 'pending',
  });
  await page.fill('#followupDate', '2026-08-11');
  await submit(page);

  const [stored] = (await readRecord(page)).events;
  assert.match(stored.id, /^ev_[0-9a-z]+$/);
  assert.deepEqual({ ...stored, id: undefined }, {
    id: undefined, date: '2026-08-10', type: 'Brief', title: 'Brief van de school', desc: 'Eerste regel\nTweede regel',
    actorId: '', tags: ['school', 'parket', 'school'], evidenceId: '', evidenceIds: [], confidence: 'aanwijzing', followupSent: 'yes',
    followupDate: '2026-08-11', responseStatus: 'pending', responseDate: '',
  });

  const card = page.locator('#timeline article.event');
  assert.equal(await card.count(), 1);
  assert.equal(await card.locator('.date').textContent(), '10/08/2026 · Brief');
  assert.deepEqual(await card.locator('.tag-chip').allTextContents(), ['school', 'parket', 'school']);
  assert.equal(await card.locator('.tag.missing').textContent(), 'Geen bewijs gekoppeld');
  assert.equal(await card.locator('.desc').innerHTML(), 'Eerste regel\nTweede regel');
  assert.match(await card.locator('.follow').textContent(), /11 dagen open/);
  assert.deepEqual(await page.locator('#filterTag option').allTextContents(), ['Alle tags', 'parket', 'school']);
  assert.match(await page.locator('#gapOverview').textContent(), /Geen bewijs gekoppeld: Brief van de school/);

  const form = await page.evaluate(() => {
    const shown = (id) => document.getElementById(id).selectedOptions[0]?.textContent;
    const value = (id) => document.getElementById(id).value;
    return {
      date: value('eventDate'), type: shown('eventType'), actor: shown('eventActor'),
      evidence: document.querySelectorAll('#eventEvidence input:checked').length,
      confidence: shown('eventConfidence'), followupSent: shown('followupSent'), responseStatus: shown('responseStatus'),
      texts: ['eventTitle', 'eventDesc', 'eventTags', 'followupDate', 'responseDate'].map(value),
    };
  });
  assert.deepEqual(form, {
    date: '2026-08-22', type: 'Gesprek / telefoon', actor: 'Niet gekoppeld', evidence: 0,
    confidence: 'Onbevestigd / eigen herinnering', followupSent: 'Niet van toepassing',
    responseStatus: 'Niet van toepassing', texts: ['', '', '', '', ''],
  });
});

function filterDossier() {
  const d = demoDossier();
  d.actors.push({ id: 'actor_school', name: 'Directie school', role: '', ref: '' });
  const extra = (fields) => ({
    id: `ev_${fields.title.length}_${fields.date}`, type: 'Brief', desc: '', actorId: '', tags: [], evidenceId: 'doc_demo',
    confidence: 'vaststaand', followupSent: 'nvt', followupDate: '', responseStatus: 'nvt', responseDate: '', ...fields,
  });
  d.events.push(
    extra({ date: '2026-07-01', title: 'Brief van de jeugdrechtbank', desc: 'Oproeping voor zitting', tags: ['School'] }),
    extra({ date: '2026-07-15', title: 'Gesprek met directie', type: 'Gesprek / telefoon', followupSent: 'no',
      actorId: 'actor_school', tags: ['school'] }),
    extra({ date: '2026-06-01', title: 'brief van de jeugdrechtbank!', desc: 'Tweede versie' }),
  );
  return d;
}

test('search and filters narrow only the timeline, and "Filters wissen" restores everything', async () => {
  const page = await h.open(filterDossier());
  const all = ['brief van de jeugdrechtbank!', 'Brief van de jeugdrechtbank', 'Gesprek met directie',
    'Telefoongesprek met hulpverlener X', 'Vraag om ontbrekend verslag'];
  assert.deepEqual(await cardTitles(page), all);

  const cases = [
    ['query: a type word with spaces', { query: '  brief ' }, ['brief van de jeugdrechtbank!', 'Brief van de jeugdrechtbank']],
    ['query: end of title + start of description', { query: 'verslag per mail' }, ['Vraag om ontbrekend verslag']],
    ['query: actor name', { query: 'directie school' }, ['Gesprek met directie']],
    ['tag: lower case', { tag: 'school' }, ['Gesprek met directie']],
    ['tag: capital', { tag: 'School' }, ['Brief van de jeugdrechtbank']],
    ['actor', { actor: 'actor_school' }, ['Gesprek met directie']],
    ['flag missing', { flag: 'missing' }, ['Vraag om ontbrekend verslag']],
    ['flag unanswered', { flag: 'unanswered' }, ['Telefoongesprek met hulpverlener X', 'Vraag om ontbrekend verslag']],
    ['flag calls', { flag: 'calls' }, ['Gesprek met directie']],
    ['flag contradictions', { flag: 'contradictions' }, ['brief van de jeugdrechtbank!', 'Brief van de jeugdrechtbank']],
    ['query and flag together', { query: 'verslag', flag: 'missing' }, ['Vraag om ontbrekend verslag']],
    ['no match', { query: 'bestaat niet' }, []],
  ];
  for (const [name, f, expected] of cases) {
    await page.click('#resetFilters');
    if (f.query) await page.fill('#filterQuery', f.query);
    if (f.tag) await page.selectOption('#filterTag', f.tag);
    if (f.actor) await page.selectOption('#filterActor', f.actor);
    if (f.flag) await page.selectOption('#filterFlag', f.flag);
    assert.deepEqual(await cardTitles(page), expected, name);
  }
  assert.equal(await page.locator('#timeline .empty').textContent(), 'Geen gebeurtenissen voor deze selectie.');
  // Other panels keep counting every event.
  assert.equal(await page.textContent('#statEvents'), '5');
  assert.equal(await page.locator('#communicationOverview tbody tr').count(), 3);

  await page.click('#resetFilters');
  assert.deepEqual(await cardTitles(page), all);
  assert.equal(await page.inputValue('#filterQuery'), '');
  assert.equal(await page.inputValue('#filterFlag'), 'all');
  assert.equal(await page.inputValue('#filterTag'), '');

  // A filter survives a full re-render caused by a data change.
  await page.selectOption('#filterFlag', 'calls');
  await fillEvent(page, { date: '2026-08-21', type: 'Gesprek / telefoon', title: 'Nieuw gesprek', desc: 'x', followupSent: 'no' });
  await submit(page);
  assert.deepEqual(await cardTitles(page), ['Gesprek met directie', 'Nieuw gesprek']);
  assert.equal(await readRecord(page).then((r) => r.events.length), 6);

  // Filtering on a person who is then deleted: the filter stays in force, its select shows no choice.
  await page.click('#resetFilters');
  await page.selectOption('#filterActor', 'actor_school');
  await removeByCard(page, 'actor', 'actor_school');
  assert.equal(await page.locator('#timeline .empty').textContent(), 'Geen gebeurtenissen voor deze selectie.');
  assert.equal(await page.$eval('#filterActor', (el) => el.selectedIndex), -1);
  await page.click('#resetFilters');
  assert.equal(await page.locator('#timeline article.event').count(), 6);
});

test('the delete button of the opened card removes the event at once and a linked task keeps its link', async () => {
  const page = await h.open(demoDossier());
  const mailCard = page.locator('#timeline article.event', { hasText: 'Vraag om ontbrekend verslag' });
  await mailCard.locator('[data-edit-ev]').click();
  await page.locator('#timeline [data-del-ev]').click();
  assert.deepEqual(await cardTitles(page), ['Telefoongesprek met hulpverlener X']);
  const record = await readRecord(page);
  assert.deepEqual(record.events.map((e) => e.id), ['ev_demo1']);
  assert.equal(record.tasks[0].eventId, 'ev_demo2');
  assert.equal(await page.textContent('#statEvents'), '1');
  assert.equal(await page.textContent('#healthMissing'), '0');
});

test('follow-up block and communication overview on a fixed day', async () => {
  const page = await h.open(demoDossier());
  const call = page.locator('#timeline article.event', { hasText: 'Telefoongesprek met hulpverlener X' });
  const follow = await call.locator('.follow').textContent();
  assert.match(follow, /Schriftelijk bevestigd\s*Ja · 01\/08\/2026/);
  assert.match(follow, /Antwoord ontvangen\s*In afwachting/);
  assert.equal(await call.locator('.follow .muted').textContent(), '21 dagen open');
  assert.equal(await call.locator('.overdue').textContent(), '🔴 21 dagen open — herinnering nodig');
  assert.equal(await call.locator('.tag.good', { hasText: '📎' }).textContent(), '📎 bevestiging_telefoongesprek_01-08-2026.pdf');

  const rows = page.locator('#communicationOverview tbody tr');
  assert.equal(await rows.count(), 2);
  assert.match(await rows.nth(0).innerText(), /01\/08\/2026\s+Telefoongesprek met hulpverlener X\s+Gesprek \/ telefoon\s+Ja\s+01\/08\/2026\s+In afwachting\s+21 dagen open\s+Herinnering nodig/);
  assert.equal(await rows.nth(1).locator('.overdue').count(), 0);
  assert.match(await rows.nth(1).innerText(), /2 dagen open/);
});

test('hostile titles and descriptions show as text everywhere and never run', async () => {
  const page = await h.open(null);
  const hostile = `<img src=x onerror="window.__ran=1"><script>window.__ran=2</script>"'&`;
  const dialogs = [];
  page.on('dialog', async (dialog) => { dialogs.push(dialog.message()); await dialog.dismiss(); });
  for (const date of ['2026-06-01', '2026-08-01']) {
    await fillEvent(page, { date, title: hostile, desc: `${hostile}\n<b>vet</b>`, tags: `<i>tag</i>, ${hostile}`, followupSent: 'no', responseStatus: 'pending' });
    await submit(page);
  }
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  assert.deepEqual(dialogs, []);
  assert.equal(await page.locator('#timeline img, #timeline script, #timeline i, #timeline .desc b').count(), 0);
  assert.deepEqual(await cardTitles(page), [hostile, hostile]);
  assert.equal(await page.locator('#timeline .desc').first().textContent(), `${hostile}\n<b>vet</b>`);
  assert.ok((await page.locator('#communicationOverview').innerText()).includes(hostile));
  assert.ok((await page.locator('#gapOverview').textContent()).includes(`Geen bewijs gekoppeld: ${hostile}`));
  assert.ok((await page.locator('#gapOverview').textContent()).includes(`Tussen \u201c${hostile}\u201d`));
  assert.ok((await page.locator('#nowList').innerText()).includes(`Bewijs ontbreekt: ${hostile}`));
  assert.ok((await page.locator('#filterTag').innerText()).includes('<i>tag</i>'));
  assert.equal(await page.locator('#gapOverview img, #nowList img, #insights img, #communicationOverview img').count(), 0);
  // The two events share a title on different dates: flagged through the escaped text too.
  assert.equal(await page.locator('#timeline article[data-flag-contradiction="1"]').count(), 2);
});

test('a long timeline fills in batches: complete, in order, no repeats, and its later cards work', async () => {
  const d = demoDossier();
  const day = (i) => `2025-${String(1 + (i % 12)).padStart(2, '0')}-${String(1 + (i % 28)).padStart(2, '0')}`;
  for (let i = 0; i < 450; i++) {
    d.events.push({ ...d.events[1], id: `ev_bulk${i}`, title: `Bulk ${String(i).padStart(3, '0')}`, date: day(i), evidenceId: i % 3 ? 'doc_demo' : '' });
  }
  const page = await h.open(d);
  const cards = page.locator('#timeline article.event');
  await page.waitForFunction(() => document.querySelectorAll('#timeline article.event').length === 452);
  const dates = await cards.evaluateAll((els) => els.map((el) => el.querySelector('.date').textContent.slice(0, 10)));
  const iso = dates.map((t) => t.split('/').reverse().join('-'));
  assert.deepEqual(iso, [...iso].sort(), 'date order across batches');
  assert.equal(new Set(await cards.evaluateAll((els) => els.map((el) => el.dataset.id))).size, 452);
  // The lists below the timeline fill after it, a slice per frame; the table its most recent rows.
  await page.waitForFunction(() => document.querySelectorAll('#communicationOverview tbody tr').length >= 300
    && document.querySelectorAll('#gapOverview [data-gap-kind="evidence"]').length >= 151);
  const rows = page.locator('#communicationOverview tbody tr');
  assert.equal(await rows.count(), 300);
  assert.equal(await page.locator('#gapOverview [data-gap-kind="evidence"]').count(), 151);
  const lastRows = (await readRecord(page)).events.filter((e) => e.followupSent !== 'nvt' || e.responseStatus !== 'nvt')
    .sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0)).slice(-300).map((e) => e.title);
  assert.deepEqual(await rows.evaluateAll((trs) => trs.map((tr) => tr.querySelector('b').textContent)), lastRows, 'the most recent 300');
  assert.equal(await page.textContent('#communicationRows'), 'De 300 meest recente van 452 rijen. Toon alle 452 rijen');
  await page.click('#communicationRows [data-show-all-rows]');
  await page.waitForFunction(() => document.querySelectorAll('#communicationOverview tbody tr').length === 452);
  assert.equal(await page.evaluate(() => document.activeElement.matches('#communicationOverview .table-wrap')), true, 'the focus on the table');
  assert.equal(await page.textContent('#communicationRows'), '');

  // Typing re-renders while batches are pending: the newest selection wins, with no leftovers.
  await page.fill('#filterQuery', 'bulk');
  await page.fill('#filterQuery', '"bulk 4"');
  await page.waitForTimeout(300);
  assert.equal(await cards.count(), 50);

  // A card from a later batch deletes through the shared handler.
  await page.fill('#filterQuery', '');
  await page.waitForFunction(() => document.querySelectorAll('#timeline article.event').length === 452);
  const last = cards.last();
  const lastId = await last.getAttribute('data-id');
  await last.locator('[data-edit-ev]').click();
  await page.locator('#timeline [data-del-ev]').click();
  assert.equal((await readRecord(page)).events.some((e) => e.id === lastId), false);
  await page.waitForFunction(() => document.querySelectorAll('#timeline article.event').length === 451);

  // The health navigation fills the filtered list at once, so every flagged card lights up.
  await page.click('[data-nav="missing"]');
  const flagged = await page.evaluate(() => [document.querySelectorAll('#timeline article.event').length,
    document.querySelectorAll('#timeline article.event.targeted').length]);
  assert.equal(flagged[0], (await readRecord(page)).events.filter((e) => !e.evidenceId).length);
  assert.equal(flagged[1], flagged[0]);
  await page.waitForFunction(() => document.querySelectorAll('#gapOverview .gap-card.targeted').length > 0);
  assert.equal(await page.locator('#gapOverview .gap-card.targeted').count(), flagged[0], 'every evidence gap card lights up');
});
