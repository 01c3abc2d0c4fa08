// Accessibility in real Chromium on the real launcher: axe-core (WCAG 2.2 A/AA and best
// practice) on every state the page can be in, a keyboard journey from the first Tab, and
// the live region after adds, deletes and imports.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import AxeBuilder from '@axe-core/playwright';
import {
  useHarness, download, answerNextDialog, openApp, removeByCard, openEvidence,
} from './harness.mjs';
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

/** The browser's storage refuses every write from now on, as a full disk would. */
const refuseWrites = (page) => page.evaluate(() => {
  IDBObjectStore.prototype.put = () => { throw new DOMException('vol', 'QuotaExceededError'); };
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
    await t.test(`edit forms open and status lines after adds, ${scheme}`, async () => {
      const page = await h.open(sampleDossier());
      await page.emulateMedia({ colorScheme: scheme });
      await page.fill('#eventTitle', 'Nieuw gesprek');
      await page.fill('#eventDesc', 'Kort verslag.');
      await page.click('#eventForm button[type="submit"]');
      await page.fill('#taskTitle', 'Nieuwe actie');
      await page.click('#taskForm button[type="submit"]');
      await page.fill('#actorName', 'Nieuwe persoon');
      await page.click('#actorForm button[type="submit"]');
      for (const id of ['eventAdded', 'taskAdded', 'actorAdded']) await page.locator(`#${id}`).waitFor({ state: 'visible' });
      for (const button of ['[data-edit-ev="ev_s2"]', '[data-edit-task="task_s1"]', '[data-edit-actor="actor_s1"]', '[data-edit-doc="doc_s1"]']) {
        await page.click(button);
      }
      assert.equal(await page.locator('#timeline form, #timeline [data-edit-cancel]').count() > 0, true, 'an event edit form is open');
      await page.fill('#filterQuery', 'school');
      await assertClean(page, `open edit forms, status lines and an active filter (${scheme})`);
    });
    await t.test(`the undo message after a delete, ${scheme}`, async () => {
      const page = await h.open(sampleDossier());
      await page.emulateMedia({ colorScheme: scheme });
      await removeByCard(page, 'task', 'task_s1');
      await page.locator('#undoBar').waitFor({ state: 'visible' });
      await assertClean(page, `the undo message (${scheme})`);
    });
    await t.test(`a folder check that found a missing file, ${scheme}`, async () => {
      const page = await h.open(sampleDossier(), {
        dialogs: [], init: () => { window.showDirectoryPicker = async () => navigator.storage.getDirectory(); },
      });
      await page.emulateMedia({ colorScheme: scheme });
      await page.click('#analysisFolderBtn');
      await page.waitForFunction(() => window.document.getElementById('analysisFolderBtn').disabled === false
        && document.getElementById('folderStatus').textContent !== '');
      // One overview file goes missing after the export, so the check has something to report.
      await page.evaluate(async () => {
        let root = null;
        for await (const [name, handle] of (await navigator.storage.getDirectory()).entries()) {
          if (name.startsWith('ZELVO_Analysemap_')) root = handle;
        }
        const overview = await root.getDirectoryHandle('00_OVERZICHT');
        for await (const [name, handle] of overview.entries()) {
          if (handle.kind === 'file' && name.endsWith('.csv')) {
            await overview.removeEntry(name);
            break;
          }
        }
      });
      await page.click('#checkFolderBtn');
      await page.waitForFunction(() => document.getElementById('folderCheckResult').textContent.trim() !== '');
      await assertClean(page, `a folder check result (${scheme})`);
    });
    await t.test(`a second window that only reads, under its banner, ${scheme}`, async () => {
      const first = await h.open(sampleDossier());
      await first.waitForFunction(() => document.getElementById('lockBanner').classList.contains('hidden'));
      const second = await openApp(first.context());
      await second.emulateMedia({ colorScheme: scheme });
      await second.locator('#lockBanner').waitFor({ state: 'visible' });
      await assertClean(second, `the read-only window (${scheme})`);
    });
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

/** Presses Tab (Shift+Tab with `back`) until the focused element matches the selector; fails after `max` presses. */
async function tabTo(page, selector, { max = 250, back = false } = {}) {
  for (let i = 0; i < max; i++) {
    if (await page.evaluate((s) => document.activeElement?.matches(s), selector)) return i;
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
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
  assert.equal(await page.locator(`#${errorId}`).textContent(), 'Vul dit veld in: Korte titel');
  assert.equal(await page.locator(`#${errorId}`).isVisible(), true);
  await title.focus();
  await page.keyboard.type('Gesprek met de school');
  assert.equal(await title.getAttribute('aria-invalid'), null, 'typing a valid title clears the mark');
  await page.keyboard.press('Tab');
  await page.keyboard.type('Per telefoon besproken.');
  await tabTo(page, '#eventForm button[type="submit"]');
  await page.keyboard.press('Enter');
  await announced(page, 'Gebeurtenis van 22/08/2026 ‘Gesprek met de school’ toegevoegd');
  assert.equal(await page.locator('.event h3', { hasText: 'Gesprek met de school' }).count(), 1);
  assert.equal((await focused(page)).id, 'eventDate', 'the next entry starts at its date');

  // A health item is a button; activating it puts the focus on the target section's heading.
  await tabTo(page, '[data-nav="questions"]');
  assert.equal(await page.locator('[data-nav="questions"]').getAttribute('role'), 'button');
  await page.keyboard.press('Enter');
  assert.deepEqual(await focused(page).then((f) => [f.tag, f.section]), ['H2', 'communicationSection']);
  await page.keyboard.press('Tab');
  assert.equal((await focused(page)).section, 'communicationSection', 'Tab goes on inside the section');

  // An evidence row opens its card with the focus in its first field; the fields, then its delete
  // (before the fields, beside its name): the focus moves to the next item's row.
  await tabTo(page, '[data-edit-doc="doc_s2"]');
  await page.keyboard.press('Enter');
  assert.match((await focused(page)).label, /^Code van /);
  await page.keyboard.type('VK');
  await page.keyboard.press('Tab');
  assert.match((await focused(page)).label, /^Inhoud van /);
  await tabTo(page, '[data-del-doc="doc_s2"]', { back: true });
  await page.keyboard.press('Enter');
  await announced(page, 'Bewijsstuk ‘verslag school juni.docx’ verwijderd');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.editDoc), 'doc_s3', 'focus on the next item');

  // Escape closes an opened card, the focus back on the row that opened it.
  await page.keyboard.press('Enter');
  assert.match((await focused(page)).label, /^Code van /);
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.editDoc), 'doc_s3', 'focus back on its row');
  assert.equal(await page.locator('#evidenceList .opened').count(), 0);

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
  // The last of two, deleted from its opened card: the focus goes to the card before it.
  await page.focus('[data-edit-actor="actor_s2"]');
  await page.keyboard.press('Enter');
  await tabTo(page, '[data-del-actor="actor_s2"]');
  await page.keyboard.press('Enter');
  await announced(page, 'Persoon ‘Mr. Peeters’ verwijderd');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.editActor), 'actor_s1');
  // The only one left: the focus goes to the section's heading.
  await page.keyboard.press('Enter');
  await tabTo(page, '[data-del-actor="actor_s1"]');
  await page.keyboard.press('Enter');
  assert.deepEqual(await focused(page).then((f) => [f.tag, f.text, f.section]), ['H2', 'Personen & instanties', 'actorsCard']);
});

test('every repeated control names its card; a health item names its dot\'s level in words', async () => {
  const page = await h.open(sampleDossier());
  // The sample scores timeline "g", evidence "o" (75 %) and finance "o" (partial).
  for (const [nav, level] of [['timeline', 'In orde'], ['finance', 'Aandacht'], ['calls', 'In orde']]) {
    const name = await page.locator(`[data-nav="${nav}"]`).evaluate((el) => el.textContent.replace(/\s+/g, ' ').trim());
    assert.ok(name.startsWith(`${level}: `), `${nav}: ${name}`);
  }
  const empty = await h.open(null);
  assert.match(await empty.locator('[data-nav="timeline"]').textContent(), /Neutraal: /, 'an empty dossier scores the timeline neutral, not red');
  const controlNames = () => page.evaluate(() => [...document.querySelectorAll(
    '#timeline button, #taskList button, #taskList select, #actorList button, #evidenceList input, #evidenceList button, #snapshotList button',
  )].map((el) => el.getAttribute('aria-label') || el.textContent.trim()));
  const assertNamed = (names, expected, what) => {
    const repeated = names.filter((name, i) => names.indexOf(name) !== i);
    assert.deepEqual(repeated, [], `no two controls share a name ${what}`);
    for (const name of expected) assert.ok(names.includes(name), `${name} ${what}`);
  };
  // Each card's one button, and every control of the cards opened for editing.
  assertNamed(await controlNames(), ['Gebeurtenis ‘Oudercontact school’ van 02/06/2026 bewerken', 'Actie ‘Verslag school opvragen’ bewerken',
    'Status van actie ‘Verslag school opvragen’', 'Persoon ‘Hulpverlener X’ bewerken', 'Stuk 2: DOC01-inhoud-datum.docx bewerken',
    'Download momentopname ‘Vóór zitting 09-09-2026’'], 'on the cards');
  for (const opener of ['[data-edit-ev="ev_s1"]', '[data-edit-task="task_s2"]', '[data-edit-actor="actor_s1"]']) await page.click(opener);
  await openEvidence(page, 'doc_s2');
  assertNamed(await controlNames(), ['Verwijder gebeurtenis ‘Oudercontact school’ van 02/06/2026', 'Verwijder actie ‘Verslag school opvragen’',
    'Verwijder persoon ‘Hulpverlener X’', 'Verwijder bewijsstuk ‘verslag school juni.docx’',
    'Bewijsstuk ‘verslag school juni.docx’ sluiten', 'Code van DOC01-inhoud-datum.docx', 'Stuk 1: JRB01-bevestiging-telefoongesprek-2026-08-01.pdf bewerken'],
  'with the cards opened');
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
    ['a task deleted', () => removeByCard(page, 'task', 'task_s1'), 'Actie ‘Herinnering sturen over ontbrekend verslag’ verwijderd'],
    ['an event deleted', () => removeByCard(page, 'ev', 'ev_s3'), 'Gebeurtenis ‘Vraag om ontbrekend verslag’ verwijderd'],
    ['the same message twice in a row', () => removeByCard(page, 'ev', 'ev_s1'), 'Gebeurtenis ‘Oudercontact school’ verwijderd'],
  ];
  for (const [what, act, expected] of cases) {
    await act();
    await announced(page, expected);
    assert.equal(await liveText(page), expected, what);
  }
  const exported = await download(page, 'exportBtn');
  await announced(page, `Dossier geëxporteerd: ${exported.name}`);
  // Over a dossier that holds anything, the import asks first.
  const asked = answerNextDialog(page, 'accept');
  await page.setInputFiles('#importFile', { name: exported.name, mimeType: 'application/json', buffer: exported.bytes });
  assert.equal((await asked).type, 'confirm');
  await announced(page, 'Dossier geïmporteerd');
});

// --- layout ------------------------------------------------------------------------------

test('at 320 CSS px nothing runs off the right edge; the wide table scrolls in its own labelled box', async () => {
  const page = await h.open(sampleDossier());
  await page.setViewportSize({ width: 320, height: 800 });
  const overflow = await page.evaluate(() => {
    const width = document.documentElement.clientWidth;
    return [...document.querySelectorAll('body *')]
      .filter((el) => el.getClientRects().length && !el.closest('.table-wrap, .section-menu ul, .visually-hidden'))
      .filter((el) => el.getBoundingClientRect().right > width + 1)
      .map((el) => el.id || el.className || el.tagName);
  });
  assert.deepEqual(overflow, []);
  assert.equal(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), true);
  const box = page.locator('#communicationOverview .table-wrap');
  assert.deepEqual([await box.getAttribute('role'), await box.getAttribute('aria-label'), await box.getAttribute('tabindex')],
    ['region', 'Communicatie-overzicht (tabel)', '0']);
  assert.equal(await box.evaluate((el) => el.scrollWidth > el.clientWidth), true, 'the table scrolls inside it');
  await assertClean(page, 'the page at 320 px');
});

test('the section menu is the navigation landmark, sticky on a narrow window, and takes the focus to each card', async () => {
  const page = await h.open(sampleDossier());
  await page.setViewportSize({ width: 600, height: 800 });
  const links = await page.$$eval('nav#sectionMenu a', (as) => as.map((a) => a.getAttribute('href').slice(1)));
  assert.ok(links.includes('timelineSection') && links.includes('evidenceCard'));
  const menuTop = () => page.evaluate(() => document.getElementById('sectionMenu').getBoundingClientRect().top);
  for (const id of links) {
    await page.click(`nav#sectionMenu a[href="#${id}"]`);
    const focus = await page.evaluate(() => [document.activeElement.closest('section')?.id, document.activeElement.tagName]);
    assert.deepEqual(focus, [id, 'H2'], `${id}: focus on its heading`);
    // The jump scrolls smoothly: only where it ends does the position say anything. It ends where
    // the section's scroll margin meets the top edge, or where the page can scroll no further.
    await page.waitForFunction((sectionId) => {
      const section = document.getElementById(sectionId);
      const margin = parseFloat(getComputedStyle(section).scrollMarginTop) || 0;
      const end = Math.min(section.getBoundingClientRect().top + window.scrollY - margin,
        document.documentElement.scrollHeight - window.innerHeight);
      return Math.abs(window.scrollY - Math.max(0, end)) <= 1;
    }, id);
    // There, the heading sits below the sticky menu, not under it (or the page ends).
    const placed = await page.evaluate((sectionId) => {
      const top = document.getElementById(sectionId).querySelector('h2').getBoundingClientRect().top;
      const bottom = document.getElementById('sectionMenu').getBoundingClientRect().bottom;
      return top >= bottom - 1 || window.scrollY + window.innerHeight >= document.documentElement.scrollHeight - 1;
    }, id);
    assert.ok(placed, `${id}: heading below the menu`);
  }
  assert.equal(await menuTop(), 0, 'far down the page the menu stays at the top edge');
});

test('print reads like a document, always light: title block, values instead of controls, no buttons', async () => {
  const page = await h.open(sampleDossier());
  await page.emulateMedia({ media: 'print', colorScheme: 'dark' });
  const title = page.locator('#printTitle');
  assert.equal(await title.isVisible(), true);
  assert.equal(await title.innerText(), 'ZELVO Light\nDossier 2026-01\nAfgedrukt op 22/08/2026');
  const firstPrinted = await page.evaluate(() => {
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const parent = node.parentElement;
      if (node.textContent.trim() && parent.getClientRects().length && !parent.closest('.visually-hidden')) {
        return parent.closest('#printTitle') !== null;
      }
    }
    return false;
  });
  assert.equal(firstPrinted, true, 'the title block comes first');
  // The names of the compact evidence rows are their buttons, printed as plain text.
  const visibleButtons = await page.$$eval('button, [role="button"]:not(.health-item)', (all) =>
    all.filter((b) => b.getClientRects().length).map((b) => {
      const style = getComputedStyle(b);
      return b.matches('.row-open') && style.borderTopStyle === 'none' && style.backgroundColor === 'rgba(0, 0, 0, 0)' ? 'text' : b.textContent.trim();
    }).filter((shown) => shown !== 'text'));
  assert.deepEqual(visibleButtons, []);
  const controls = await page.$$eval('#taskList select, #checklist select, #caseName, #evidenceList input', (all) =>
    all.filter((c) => c.getClientRects().length).map((c) => {
      const style = getComputedStyle(c);
      return `${style.borderTopStyle}/${style.appearance}`;
    }));
  assert.ok(controls.length > 0 && controls.every((c) => c === 'none/none'), `controls drawn as values: ${controls}`);
  const colours = await page.evaluate(() => [getComputedStyle(document.body).backgroundColor, getComputedStyle(document.body).color]);
  assert.deepEqual(colours, ['rgb(255, 255, 255)', 'rgb(23, 33, 29)'], 'print is light whatever the scheme');
  const breaks = await page.evaluate(() => ['#timelineSection', '.event', '.task'].map((s) =>
    getComputedStyle(document.querySelector(s)).breakInside));
  assert.deepEqual(breaks, ['auto', 'avoid', 'avoid'], 'long cards may break, their small cards do not');
});

test('less motion when asked: no smooth scrolling, no highlight animation', async () => {
  const page = await h.open(sampleDossier());
  const motion = () => page.evaluate(() => {
    document.querySelector('.event').classList.add('targeted');
    const result = [getComputedStyle(document.documentElement).scrollBehavior,
      getComputedStyle(document.querySelector('.event')).animationName];
    document.querySelector('.event').classList.remove('targeted');
    return result;
  });
  assert.deepEqual(await motion(), ['smooth', 'targeted-flash']);
  await page.emulateMedia({ reducedMotion: 'reduce' });
  assert.deepEqual(await motion(), ['auto', 'none']);
  // The health navigation then jumps at once.
  await page.click('[data-nav="finance"]');
  const top = await page.evaluate(() => Math.round(document.getElementById('settingsCard').getBoundingClientRect().top));
  assert.ok(Math.abs(top) <= 2, `settings card at the top at once (${top})`);
});
