// In long lists an edit touches only what it changed: its own evidence card, the one new option
// of a select; the focus and the form's choice stay where the user left them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useHarness, openApp, storeRecord, saveFromAnotherWindow, openEvidence,
} from './harness.mjs';

const h = useHarness();
const NOW = '2026-08-22T10:00:00';

const iso = (day) => new Date(Date.UTC(2025, 0, 1 + day)).toISOString().slice(0, 10);

function fixture() {
  const events = Array.from({ length: 300 }, (_, i) => ({
    id: `ev${i}`, date: iso(i), type: 'Gesprek', title: `Voorval ${i}`, desc: `Verloop nummer ${i}`,
  }));
  const evidence = Array.from({ length: 60 }, (_, i) => ({
    id: `doc${i}`, name: `stuk-${i}.pdf`, type: 'application/pdf', size: 1000 + i, zelvoContent: `inhoud ${i}`,
  }));
  return { events, evidence, tasks: [], actors: [] };
}

async function openLong() {
  const context = await h.newContext();
  const page = await openApp(context, { now: NOW });
  await storeRecord(page, fixture());
  // Every list filled, the gap list (one card per event without evidence) last.
  await page.waitForFunction(() => document.querySelectorAll('#timeline .event').length === 300
    && document.querySelectorAll('#evidenceList .evidence-item').length === 60
    && document.querySelectorAll('#gapOverview [data-gap-kind="evidence"]').length === 300);
  return page;
}

test('an evidence edit replaces only its own card and the focus moves on to the next field', async () => {
  const page = await openLong();
  await openEvidence(page, 'doc30');
  await page.evaluate(() => {
    window.cardsBefore = [...document.querySelectorAll('#evidenceList .evidence-item')];
  });
  await page.locator('[data-content="doc30"]').fill('nieuwe inhoud');
  await page.keyboard.press('Tab');
  await page.waitForFunction(() => document.querySelector('[data-doc="doc30"]') !== window.cardsBefore[30]);
  const after = await page.evaluate(() => {
    const cards = [...document.querySelectorAll('#evidenceList .evidence-item')];
    return {
      kept: cards.filter((card, i) => card === window.cardsBefore[i]).map((card) => card.dataset.doc),
      focused: document.activeElement.getAttribute('data-date'),
      value: document.querySelector('[data-content="doc30"]').value,
    };
  });
  const others = fixture().evidence.map((item) => item.id).filter((id) => id !== 'doc30');
  assert.deepEqual(after.kept, others);
  assert.equal(after.focused, 'doc30');
  assert.equal(after.value, 'nieuwe inhoud');
});

test('the focused field is carried over the rebuild of its card: the same element, the new card\'s attributes', async () => {
  const page = await openLong();
  const carried = (id, attribute) => page.evaluate(([doc, name]) => {
    const field = document.activeElement;
    const card = document.querySelector(`[data-doc="${doc}"]`);
    return {
      same: field === window.fieldBefore,
      inNewCard: card.contains(field) && card !== window.cardBefore,
      copies: card.querySelectorAll(`[${name}]`).length,
      value: field.value,
      label: field.getAttribute('aria-label'),
    };
  }, [id, attribute]);
  const remember = (selector) => page.evaluate((s) => {
    window.fieldBefore = document.querySelector(s);
    window.cardBefore = window.fieldBefore.closest('[data-doc]');
  }, selector);
  const rebuilt = (id) => page.waitForFunction((doc) => document.querySelector(`[data-doc="${doc}"]`) !== window.cardBefore, id);

  // Tab out of a changed field: the next field keeps the focus through its card's rebuild.
  await openEvidence(page, 'doc30');
  await page.locator('[data-content="doc30"]').fill('nieuwe inhoud');
  await remember('[data-date="doc30"]');
  await page.keyboard.press('Tab');
  await rebuilt('doc30');
  const tabbed = await carried('doc30', 'data-date');
  assert.deepEqual([tabbed.same, tabbed.inNewCard, tabbed.copies], [true, true, 1]);
  assert.equal(tabbed.label, await page.evaluate(() => document.querySelector('[data-doc="doc30"] [data-content]')
    .getAttribute('aria-label').replace(/^Inhoud/, 'Datum')), 'the new card\'s name');

  // A change committed with Enter: the field stays and shows the value as stored.
  await openEvidence(page, 'doc31');
  await page.locator('[data-code="doc31"]').fill('jrb');
  await remember('[data-code="doc31"]');
  await page.keyboard.press('Enter');
  await rebuilt('doc31');
  const entered = await carried('doc31', 'data-code');
  assert.deepEqual([entered.same, entered.inNewCard, entered.copies, entered.value], [true, true, 1, 'JRB']);

  // Another window changes the card while a field of it holds text not yet committed.
  await openEvidence(page, 'doc32');
  await page.locator('[data-code="doc32"]').fill('pv');
  await remember('[data-code="doc32"]');
  await saveFromAnotherWindow(page, (record) => { record.evidence[32].zelvoContent = 'elders gewijzigd'; });
  await rebuilt('doc32');
  const typed = await carried('doc32', 'data-code');
  assert.deepEqual([typed.same, typed.inNewCard, typed.copies, typed.value], [true, true, 1, 'pv']);
  assert.equal(await page.locator('[data-content="doc32"]').inputValue(), 'elders gewijzigd');
});

test('adding an event puts its option into the task form\'s select and keeps the other options and the choice', async () => {
  const page = await openLong();
  await page.selectOption('#taskEvent', 'ev120');
  await page.evaluate(() => { window.optionsBefore = [...document.querySelectorAll('#taskEvent option')]; });
  await page.fill('#eventDate', iso(150));
  await page.fill('#eventTitle', 'Nieuw voorval');
  await page.fill('#eventDesc', 'Kort verloop');
  await page.click('#eventForm button[type=submit]');
  await page.waitForFunction(() => document.querySelectorAll('#taskEvent option').length === 302);
  const after = await page.evaluate(() => {
    const options = [...document.querySelectorAll('#taskEvent option')];
    return {
      fresh: options.filter((option) => !window.optionsBefore.includes(option)).map((option) => option.textContent),
      chosen: document.getElementById('taskEvent').value,
    };
  });
  assert.equal(after.fresh.length, 1);
  assert.match(after.fresh[0], /Nieuw voorval/);
  assert.equal(after.chosen, 'ev120');
});

test('adding an event adds its card and its finding, changes the coverage card and keeps every other element', async () => {
  const page = await openLong();
  const PANELS = ['timeline', 'gapOverview', 'communicationOverview', 'actorList', 'checklist', 'snapshotList', 'duplicateOverview'];
  await page.evaluate((ids) => {
    window.elementsBefore = new Set(ids.flatMap((id) => [...document.getElementById(id).querySelectorAll('*')]));
  }, PANELS);
  await page.fill('#eventDate', iso(150));
  await page.fill('#eventTitle', 'Nieuw voorval');
  await page.fill('#eventDesc', 'Kort verloop');
  await page.click('#eventForm button[type=submit]');
  await page.waitForFunction(() => document.querySelectorAll('#timeline .event').length === 301);
  const fresh = await page.evaluate((ids) => Object.fromEntries(ids.map((id) => {
    const box = document.getElementById(id);
    // The new top-level elements of the panel: every other one is still the element it was.
    const added = [...box.querySelectorAll('*')].filter((el) => !window.elementsBefore.has(el)
      && (el.parentElement === box || window.elementsBefore.has(el.parentElement)));
    return [id, added.map((el) => el.textContent.replace(/\s+/g, ' ').trim().slice(0, 40))];
  })), PANELS);
  assert.equal(fresh.timeline.length, 1);
  assert.match(fresh.timeline[0], /Nieuw voorval/);
  assert.equal(fresh.gapOverview.length, 2);
  assert.match(fresh.gapOverview[0], /Bewijsdekking.*0 van 301/);
  assert.match(fresh.gapOverview[1], /Geen bewijs gekoppeld: Nieuw voorval/);
  for (const id of ['communicationOverview', 'actorList', 'checklist', 'snapshotList', 'duplicateOverview']) assert.deepEqual(fresh[id], [], id);
});

/** How many elements the browser restyles between the action and the frame drawn after it (from a trace). */
async function restyledBy(page, action) {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50))));
  await h.browser.startTracing(page, { categories: ['-*', 'devtools.timeline'] });
  let trace;
  try {
    await action();
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50))));
  } finally {
    trace = JSON.parse((await h.browser.stopTracing()).toString('utf8'));
  }
  return (trace.traceEvents || trace).filter((e) => e.name === 'UpdateLayoutTree')
    .reduce((sum, e) => sum + ((e.args && e.args.elementCount) || 0), 0);
}

test('adding or deleting one card restyles the elements around it, not every card of its list', async () => {
  const page = await openLong();
  await page.fill('#eventDate', iso(150));
  await page.fill('#eventTitle', 'Nieuw voorval');
  await page.fill('#eventDesc', 'Kort verloop');
  const added = await restyledBy(page, async () => {
    await page.click('#eventForm button[type=submit]');
    await page.waitForFunction(() => document.querySelectorAll('#timeline .event').length === 301);
  });
  await page.click('#timeline [data-edit-ev]');
  const deleted = await restyledBy(page, async () => {
    await page.click('#timeline [data-del-ev]');
    await page.waitForFunction(() => document.querySelectorAll('#timeline .event').length === 300);
  });
  // 300 cards in the timeline, 60 in the evidence list: a restyle of a whole list shows at once.
  assert.ok(added < 200, `adding restyled ${added} elements`);
  assert.ok(deleted < 200, `deleting restyled ${deleted} elements`);
});

/** The names of the nodes of a role the browser exposes to screen readers, in the whole page. */
async function exposedNames(cdp, role) {
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  return nodes.filter((node) => !node.ignored && node.role?.value === role).map((node) => node.name?.value ?? '');
}

test('cards far below the window: each is in the accessibility tree, find-in-page and its text reach it, every card and row prints', async () => {
  const context = await h.newContext();
  const page = await openApp(context, { now: NOW });
  const record = fixture();
  // 320 events with follow-up: more than the table shows at first.
  record.events = Array.from({ length: 320 }, (_, i) => ({
    ...record.events[i % 300], id: `ev${i}`, date: iso(i), title: `Voorval ${i}`, desc: `Verloop nummer ${i}`, followupSent: 'yes', responseStatus: 'pending',
  }));
  await storeRecord(page, record);
  await page.waitForFunction(() => document.querySelectorAll('#timeline .event').length === 320
    && document.querySelectorAll('#evidenceList .evidence-item').length === 60
    && document.querySelectorAll('#communicationOverview tbody tr').length === 300);
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  const last = page.locator('#timeline article.event[data-id="ev319"]');
  assert.equal(await last.locator('.desc').evaluate((desc) => desc.checkVisibility({ contentVisibilityAuto: true })), false,
    'the body of a card far below is not laid out');

  // Every card's heading and button, every evidence row's button and every table row reach a screen reader.
  const cdp = await context.newCDPSession(page);
  await cdp.send('Accessibility.enable');
  const headings = new Set(await exposedNames(cdp, 'heading'));
  const buttons = new Set(await exposedNames(cdp, 'button'));
  for (let i = 0; i < 320; i++) {
    assert.ok(headings.has(`Voorval ${i}`), `heading of card ${i}`);
    assert.ok(buttons.has(`Gebeurtenis ‘Voorval ${i}’ van ${iso(i).split('-').reverse().join('/')} bewerken`), `button of card ${i}`);
  }
  for (let i = 0; i < 60; i++) assert.ok(buttons.has(`Stuk ${i + 1}: stuk-${i}.pdf bewerken`), `evidence row ${i}`);
  assert.equal((await exposedNames(cdp, 'cell')).filter((name) => /^Voorval \d+/.test(name)).length, 300);

  // Its text, and find-in-page, reach even what is not laid out.
  assert.match(await last.textContent(), /Voorval 319[^]*Verloop nummer 319/);
  const found = await page.evaluate(() => window.find('Verloop nummer 319')
    && window.getSelection().anchorNode.parentElement.closest('article').dataset.id);
  assert.equal(found, 'ev319');

  // Printing completes the table, and the printed page lays out every card's body.
  await page.evaluate(() => {
    window.addEventListener('beforeprint', () => {
      window.printedRows = document.querySelectorAll('#communicationOverview tbody tr').length;
    });
  });
  await page.pdf();
  assert.equal(await page.evaluate(() => window.printedRows), 320, 'every row of the table is printed');
  assert.equal(await page.locator('#communicationOverview tbody tr').count(), 300, 'after printing, the most recent rows again');
  await page.emulateMedia({ media: 'print' });
  await page.waitForFunction(() => [...document.querySelectorAll('#timeline .desc')]
    .every((desc) => desc.checkVisibility({ contentVisibilityAuto: true })));
});

test('removing a run of cards and adding at both ends keeps the cards in order and evenly spaced', async () => {
  const page = await openLong();
  await page.evaluate(() => {
    window.kept = document.querySelector('#timeline [data-id="ev20"]');
  });
  // As a save in another window does: the page redraws from the stored record.
  await saveFromAnotherWindow(page, (record) => {
    record.events = record.events.filter((event, i) => i < 35 || i >= 85);
    record.events.push({ id: 'evFirst', date: '2024-12-01', type: 'Mail', title: 'Eerste' });
    record.events.push({ id: 'evLast', date: '2026-06-01', type: 'Mail', title: 'Laatste' });
  });
  await page.waitForFunction(() => document.querySelectorAll('#timeline .event').length === 252);
  const seen = await page.evaluate(() => {
    const cards = [...document.querySelectorAll('#timeline .event')];
    const gaps = new Set(cards.slice(1).map((card, i) => Math.round(card.getBoundingClientRect().top
      - cards[i].getBoundingClientRect().bottom)));
    return {
      ids: cards.map((card) => card.dataset.id),
      gaps: [...gaps],
      sameElement: document.querySelector('#timeline [data-id="ev20"]') === window.kept,
      emptyGroups: [...document.querySelectorAll('#timeline .timeline > *')].filter((el) => el.childElementCount === 0).length,
    };
  });
  const expected = ['evFirst', ...fixture().events.map((event) => event.id).filter((id, i) => i < 35 || i >= 85), 'evLast'];
  assert.deepEqual(seen.ids, expected);
  assert.deepEqual(seen.gaps, [12], 'the same space between every two cards');
  assert.equal(seen.sameElement, true, 'a card the change did not touch stays the element it was');
  assert.equal(seen.emptyGroups, 0);
});

test('a card that fails to build while its list fills gives the panel\'s notice, not a list cut short', async () => {
  const context = await h.newContext();
  // A stored value that makes one card's renderer throw (as in finding.test.mjs), far down the list.
  await context.addInitScript(() => {
    const normalize = String.prototype.normalize;
    String.prototype.normalize = function normalizeOrFail(...args) {
      if (String(this).includes('⚡')) throw new RangeError('unreadable');
      return normalize.apply(this, args);
    };
  });
  const page = await openApp(context, { now: NOW });
  const record = fixture();
  Object.assign(record.evidence[50], { zelvoCode: 'JRB', zelvoNumber: '03', zelvoContent: 'onleesbaar-⚡', zelvoDate: '2025-03-12' });
  await storeRecord(page, record);
  await page.waitForFunction(() => document.querySelectorAll('#timeline .event').length === 300);
  await page.locator('#evidenceList [data-panel-error]').waitFor();
  assert.match(await page.textContent('#evidenceList'), /Dit onderdeel kan niet getoond worden/);
  assert.equal(await page.locator('#evidenceList .evidence-item').count(), 0);
});
