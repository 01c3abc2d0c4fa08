// Accessibility in real Chromium on the real launcher: axe-core (WCAG 2.2 A/AA and best
// practice) on every state the page can be in, a keyboard journey from the first Tab, and
// the live region after adds, deletes and imports.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import AxeBuilder from '@axe-core/playwright';
import { useHarness, download } from './harness.mjs';
import { demoDossier } from '../unit/analysis-fixtures.js';
import { sampleDossier } from '../../tools/screenshots.mjs';

const NOW = '2026-08-22T10:00:00';
const h = useHarness({ page: { fixedTime: NOW } });

const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa', 'best-practice'];

/** Every violation axe finds, of any impact, as readable lines (rule, impact, the nodes' targets). */
async function axeViolations(page) {
  const { violations } = await new AxeBuilder({ page }).withTags(TAGS).analyze();
  return violations.map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

async function assertClean(page, what) {
  assert.deepEqual(await axeViolations(page), [], `axe finds nothing on ${what}`);
}

/** Local storage refuses every write from now on, as a full disk would. */
const refuseWrites = (page) => page.evaluate(() => {
  Storage.prototype.setItem = () => { throw new DOMException('vol', 'QuotaExceededError'); };
});

test('axe finds nothing on any state of the page, in both colour schemes, nor on the handover report', async (t) => {
  const cases = [
    { name: 'the empty page', record: null },
    { name: 'the demo', record: demoDossier() },
    { name: 'a dossier with every kind of card', record: sampleDossier() },
  ];
  for (const scheme of ['light', 'dark']) {
    for (const { name, record } of cases) {
      await t.test(`${name}, ${scheme}`, async () => {
        const page = await h.open(record);
        await page.emulateMedia({ colorScheme: scheme });
        await assertClean(page, `${name} (${scheme})`);
      });
    }
    await t.test(`the save warning shown, ${scheme}`, async () => {
      const page = await h.open(sampleDossier());
      await page.emulateMedia({ colorScheme: scheme });
      await refuseWrites(page);
      await page.fill('#caseName', 'Niet bewaard');
      await page.locator('#saveWarning').waitFor({ state: 'visible' });
      await assertClean(page, `the save warning (${scheme})`);
    });
  }
  await t.test('the downloaded handover report', async () => {
    const page = await h.open(sampleDossier());
    const report = await download(page, 'handoffReportBtn');
    const reportPage = await page.context().newPage();
    await reportPage.setContent(report.text);
    assert.equal(await reportPage.getAttribute('html', 'lang'), 'nl-BE');
    await assertClean(reportPage, 'the handover report');
  });
});

// --- keyboard ----------------------------------------------------------------------------

const focused = (page) => page.evaluate(() => {
  const el = document.activeElement;
  return {
    id: el.id, tag: el.tagName, text: el.textContent.trim().slice(0, 60),
    label: el.getAttribute('aria-label') || '', section: el.closest('section')?.id || '',
  };
});

/** Presses Tab until the focused element matches the selector; fails after `max` presses. */
async function tabTo(page, selector, max = 250) {
  for (let i = 0; i < max; i++) {
    if (await page.evaluate((s) => document.activeElement?.matches(s), selector)) return i;
    await page.keyboard.press('Tab');
  }
  assert.fail(`Tab never reached ${selector}; stuck at ${JSON.stringify(await focused(page))}`);
}

const liveText = (page) => page.locator('#liveRegion').textContent();
async function announced(page, expected) {
  await page.waitForFunction((t) => document.getElementById('liveRegion').textContent === t, expected, { timeout: 3000 })
    .catch(() => {});
  assert.equal(await liveText(page), expected);
}

/** Contrast ratio of two CSS rgb() colours. */
function contrast(a, b) {
  const lum = (rgb) => {
    const [r, g, bl] = rgb.match(/[\d.]+/g).slice(0, 3).map(Number).map((v) => {
      const c = v / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

test('keyboard journey: skip link, event form, a health item, an evidence card, the export buttons', async () => {
  const page = await h.open(sampleDossier());
  await page.keyboard.press('Tab');
  assert.deepEqual(await focused(page).then((f) => f.text), 'Naar de inhoud', 'the skip link is the first Tab stop');
  await page.keyboard.press('Enter');
  assert.equal((await focused(page)).id, 'mainContent', 'the skip link lands in the main landmark');

  // The event form, refused first: the empty title is marked and explained in words.
  await tabTo(page, '#eventTitle');
  await tabTo(page, '#eventForm button[type="submit"]');
  await page.keyboard.press('Enter');
  const title = page.locator('#eventTitle');
  assert.equal(await title.getAttribute('aria-invalid'), 'true');
  const errorId = await title.getAttribute('aria-describedby');
  assert.equal(await page.locator(`#${errorId}`).textContent(), 'Korte titel: vul dit veld in.');
  assert.equal(await page.locator(`#${errorId}`).isVisible(), true);
  await title.focus();
  await page.keyboard.type('Gesprek met de school');
  assert.equal(await title.getAttribute('aria-invalid'), null, 'typing a valid title clears the mark');
  await page.keyboard.press('Tab');
  await page.keyboard.type('Per telefoon besproken.');
  await tabTo(page, '#eventForm button[type="submit"]');
  await page.keyboard.press('Enter');
  await announced(page, 'Gebeurtenis toegevoegd');
  assert.equal(await page.locator('.event h3', { hasText: 'Gesprek met de school' }).count(), 1);

  // A health item is a button; activating it puts the focus on the target section's heading.
  await tabTo(page, '[data-nav="questions"]');
  assert.equal(await page.locator('[data-nav="questions"]').getAttribute('role'), 'button');
  await page.keyboard.press('Enter');
  assert.deepEqual(await focused(page).then((f) => [f.tag, f.section]), ['H2', 'communicationSection']);
  await page.keyboard.press('Tab');
  assert.equal((await focused(page)).section, 'communicationSection', 'Tab goes on inside the section');

  // An evidence card's fields, then its delete: the focus moves to the next card's delete.
  await tabTo(page, '[data-code="doc_s2"]');
  assert.match((await focused(page)).label, /^Code van /);
  await page.keyboard.type('VK');
  await page.keyboard.press('Tab');
  assert.match((await focused(page)).label, /^Inhoud van /);
  await tabTo(page, '[data-del-doc="doc_s2"]');
  await page.keyboard.press('Enter');
  await announced(page, 'Bewijsstuk ‘verslag school juni.docx’ verwijderd');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.delDoc), 'doc_s3', 'focus on the next card');

  // The export buttons, with a visible focus indicator of at least 3:1 on the card.
  await tabTo(page, '#exportBtn');
  const ring = await page.evaluate(() => {
    const style = getComputedStyle(document.activeElement);
    const card = getComputedStyle(document.activeElement.closest('.card'));
    return { width: parseFloat(style.outlineWidth), kind: style.outlineStyle, color: style.outlineColor, behind: card.backgroundColor };
  });
  assert.ok(ring.width >= 2 && ring.kind !== 'none', `outline ${ring.width}px ${ring.kind}`);
  assert.ok(contrast(ring.color, ring.behind) >= 3, `focus ring ${ring.color} on ${ring.behind}`);
  const exported = await download(page, () => page.keyboard.press('Enter'));
  assert.match(exported.name, /\.json$/);
  await tabTo(page, '#handoffReportBtn');
});

test('deleting the last card moves the focus back, the only card to the list heading', async () => {
  const record = sampleDossier();
  record.actors = record.actors.slice(0, 2);
  const page = await h.open(record);
  // The last of two: the focus goes to the card before it.
  await page.focus('[data-del-actor="actor_s2"]');
  await page.keyboard.press('Enter');
  await announced(page, 'Persoon ‘Mr. Peeters’ verwijderd');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.delActor), 'actor_s1');
  // The only one left: the focus goes to the section's heading.
  await page.keyboard.press('Enter');
  assert.deepEqual(await focused(page).then((f) => [f.tag, f.text, f.section]), ['H2', 'Personen & instanties', 'actorsCard']);
});

test('every repeated control names its card', async () => {
  const page = await h.open(sampleDossier());
  const names = await page.evaluate(() => [...document.querySelectorAll(
    '#timeline button, #taskList button, #taskList select, #actorList button, #evidenceList input, #evidenceList button, #snapshotList button',
  )].map((el) => el.getAttribute('aria-label') || el.textContent.trim()));
  const repeated = names.filter((name, i) => names.indexOf(name) !== i);
  assert.deepEqual(repeated, [], 'no two controls share a name');
  for (const name of ['Verwijder gebeurtenis ‘Oudercontact school’ van 02/06/2026', 'Verwijder actie ‘Verslag school opvragen’',
    'Status van actie ‘Verslag school opvragen’', 'Verwijder persoon ‘Hulpverlener X’',
    'Verwijder bewijsstuk ‘verslag school juni.docx’', 'Code van JRB01-bevestiging-telefoongesprek-2026-08-01.pdf',
    'Download momentopname ‘Vóór zitting 09-09-2026’']) {
    assert.ok(names.includes(name), name);
  }
});

test('the live region announces an add, a delete and an import in the screen\'s words', async () => {
  const page = await h.open(sampleDossier());
  const region = page.locator('#liveRegion');
  assert.deepEqual([await region.getAttribute('role'), await region.getAttribute('aria-live')], ['status', 'polite']);
  const cases = [
    ['a task added', async () => {
      await page.fill('#taskTitle', 'Verslag opvragen');
      await page.click('#taskForm button[type="submit"]');
    }, 'Actie toegevoegd'],
    ['a person added', async () => {
      await page.fill('#actorName', 'Juf Ilse');
      await page.click('#actorForm button[type="submit"]');
    }, 'Persoon toegevoegd'],
    ['a task deleted', () => page.click('[data-del-task="task_s1"]'), 'Actie ‘Herinnering sturen over ontbrekend verslag’ verwijderd'],
    ['an event deleted', () => page.click('[data-del-ev="ev_s3"]'), 'Gebeurtenis ‘Vraag om ontbrekend verslag’ verwijderd'],
    ['the same message twice in a row', () => page.click('[data-del-ev="ev_s1"]'), 'Gebeurtenis ‘Oudercontact school’ verwijderd'],
  ];
  for (const [what, act, expected] of cases) {
    await act();
    await announced(page, expected);
    assert.equal(await liveText(page), expected, what);
  }
  const exported = await download(page, 'exportBtn');
  await announced(page, `Dossier geëxporteerd: ${exported.name}`);
  await page.setInputFiles('#importFile', { name: exported.name, mimeType: 'application/json', buffer: exported.bytes });
  await announced(page, 'Dossier geïmporteerd');
});
