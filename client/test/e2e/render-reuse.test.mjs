// Renders keep the cards that stay the same and replace only what changed: after every kind
// of change the lists must read exactly as a freshly loaded page shows the same dossier.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useHarness, openApp, readRecord, seedRecord, saveFromAnotherWindow, removeByCard,
} from './harness.mjs';

const h = useHarness();
const NOW = '2026-08-22T10:00:00';
const LISTS = ['timeline', 'communicationOverview', 'gapOverview', 'taskList', 'taskEvent', 'evidenceList', 'eventEvidence',
  'actorList', 'checklist', 'insights', 'snapshotList', 'duplicateOverview', 'versionOverview', 'filterActor', 'filterTag'];

const iso = (day) => new Date(Date.UTC(2026, 0, 1 + day)).toISOString().slice(0, 10);

/** Enough events that the timeline fills in batches; every third has a follow-up; one long gap. */
function fixture() {
  const events = Array.from({ length: 120 }, (_, i) => ({
    id: `ev${i}`,
    date: iso(i * 2 + (i >= 100 ? 60 : 0)),
    type: 'Gesprek',
    title: `Gebeurtenis ${i}`,
    desc: `Regel ${i}`,
    evidenceId: i % 4 === 0 ? `doc${i % 10}` : '',
    followupSent: i % 3 === 0 ? 'ja' : 'nvt',
    responseStatus: i % 3 === 0 ? 'pending' : 'nvt',
  }));
  const evidence = Array.from({ length: 10 }, (_, i) => ({ id: `doc${i}`, name: `stuk-${i}.pdf`, type: 'application/pdf', size: 1000 + i }));
  const tasks = [{ id: 't1', title: 'Bellen', eventId: 'ev60', deadline: '2026-09-01', status: 'open' }];
  return { events, evidence, tasks, actors: [] };
}

/**
 * The lists' markup once every batch has landed. Cards are grouped in chunks for the browser's
 * sake, and where a chunk ends depends on the edits that led there: the markup is read without
 * those wrappers, every card as it stands.
 */
async function listsOf(page) {
  return page.evaluate(async (ids) => {
    const markupOf = (id) => {
      const copy = document.getElementById(id).cloneNode(true);
      for (const chunk of copy.querySelectorAll('.list-chunk')) chunk.replaceWith(...chunk.childNodes);
      return copy.innerHTML;
    };
    const snapshot = () => ids.map(markupOf).join('\u0000');
    // Lists fill a slice after each frame: unchanged over three frames, they are whole.
    const afterNextFrame = () => new Promise((resolve) => {
      const observer = new ResizeObserver(() => {
        observer.disconnect();
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(null);
      });
      observer.observe(document.documentElement);
    });
    let before = '';
    for (let still = 0; still < 3;) {
      await afterNextFrame();
      const now = snapshot();
      still = now === before ? still + 1 : 0;
      before = now;
    }
    return Object.fromEntries(ids.map((id) => [id, markupOf(id)]));
  }, LISTS);
}

/** Stores the record and tells the page, the way a save in another window does. */
async function changeElsewhere(page, change) {
  // eslint-disable-next-line no-new-func
  await saveFromAnotherWindow(page, (record) => new Function('record', change)(record));
}

/**
 * Opens the stored record in a browser of its own: a second window of the same one would
 * only read (one window edits at a time), and its locked controls would differ in markup.
 * The page takes another window's save over once it has read it: its lists are compared
 * until they settle on the fresh page's, or the time runs out.
 */
async function assertSameAsFreshPage(page, step) {
  const stored = await readRecord(page);
  const freshContext = await h.newContext();
  await seedRecord(freshContext, stored);
  const fresh = await openApp(freshContext, { now: NOW });
  const expected = await listsOf(fresh);
  await freshContext.close();
  const deadline = Date.now() + 20000;
  let shown = await listsOf(page);
  while (LISTS.some((id) => shown[id] !== expected[id]) && Date.now() < deadline) shown = await listsOf(page);
  for (const id of LISTS) assert.equal(shown[id], expected[id], `${step}: #${id}`);
}

test('after edits, additions and removals the lists read as a fresh page shows them', async () => {
  const context = await h.newContext();
  await seedRecord(context, fixture());
  const page = await openApp(context, { now: NOW });
  await listsOf(page);

  const steps = [
    ['title edited in the middle', "record.events[60].title = 'Gewijzigd <b>&</b>';"],
    ['event added between others', "record.events.push({ id: 'evNew', date: '2026-03-03', type: 'Mail', title: 'Nieuw', followupSent: 'ja', responseStatus: 'pending' });"],
    ['first and last events removed', 'record.events.sort((a, b) => (a.date < b.date ? -1 : 1)); record.events.shift(); record.events.pop();'],
    ['evidence renamed and a follow-up answered', "record.evidence[0].name = 'hernoemd.pdf'; record.events[3].responseStatus = 'ja';"],
    ['the long gap split by a new event', `record.events.push({ id: 'evGap', date: '${iso(99 * 2 + 30)}', type: 'Gesprek', title: 'Tussenin' });`],
    ['cards far apart edited and one added', "record.events[5].title = 'Vooraan'; record.events[110].title = 'Achteraan'; record.events.push({ id: 'evLast', date: '2026-12-30', type: 'Mail', title: 'Laatste' });"],
    ['unchanged dossier', ''],
  ];
  for (const [step, change] of steps) {
    await changeElsewhere(page, change);
    await assertSameAsFreshPage(page, step);
  }

  // A removal through the opened card's own button, then a filter that leaves few cards.
  await removeByCard(page, 'ev', 'ev30', '#timeline');
  await assertSameAsFreshPage(page, 'deleted by its button');
  // Quoted, the two words must stand together.
  await page.fill('#filterQuery', '"Gebeurtenis 1"');
  const filtered = await listsOf(page);
  const titles = await page.locator('#timeline article.event h3').allTextContents();
  assert.ok(titles.length > 0 && titles.every((t) => t.includes('Gebeurtenis 1')), filtered.timeline.slice(0, 200));
  await page.fill('#filterQuery', '');
  await assertSameAsFreshPage(page, 'filter cleared');
  await context.close();
});
