// A value far longer than anyone types, with no space to break it at, in any text field of any
// record kind: the page lays it out in time that grows with its length, not with its square
// (one imported tag of a megabyte once took every start a minute).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness, storeRecord, FRESH } from './harness.mjs';
import { EVENT_FORM, TASK_FORM, ACTOR_FORM, EVIDENCE_FIELDS } from '../../src/domain/fields.js';

const h = useHarness();

const LONG = 200000;
const SHORT = LONG / 10;

// Thai, which has no spaces and whose letters and marks the browser shapes together: the run
// it found costliest to break over lines.
const THAI = 'สวัสดีครับ';
const unbroken = (length) => THAI.repeat(Math.ceil(length / THAI.length)).slice(0, length);

/** One record of each kind, linked to each other, so that each value shows wherever the page draws it. */
function dossierWith(kind, member, value) {
  const records = {
    events: {
      id: 'ev_1', date: '2026-01-05', type: 'E-mail', title: 'Mail van de school', desc: 'Vraag om een gesprek.',
      actorId: 'actor_1', tags: ['school'], evidenceId: 'doc_1', evidenceIds: ['doc_1'], confidence: 'vaststaand',
      followupSent: 'yes', followupDate: '2026-01-06', responseStatus: 'pending', responseDate: '',
    },
    tasks: {
      id: 'task_1', title: 'Verslag opvragen', type: 'Document opvragen', deadline: '2026-01-20', eventId: 'ev_1',
      priority: 'high', note: 'Bij de school', status: 'open', createdAt: '2026-01-05T10:00:00.000Z',
    },
    actors: { id: 'actor_1', name: 'Juf An', role: 'Leerkracht', ref: 'Klas 3' },
    evidence: {
      id: 'doc_1', name: 'mail school.pdf', size: 10, type: 'application/pdf', zelvoCode: 'SCHOOL', zelvoNumber: '01',
      zelvoContent: 'mail', zelvoDate: '2026-01-05', stored: false,
    },
    snapshots: { id: 'snap_1', label: 'Voor het gesprek', createdAt: '2026-01-05T10:00:00.000Z', eventCount: 1, fileCount: 1, data: {} },
  };
  const dossier = { ...FRESH, caseName: 'School 2026' };
  for (const [list, record] of Object.entries(records)) dossier[list] = [{ ...record }];
  if (kind === 'dossier') dossier[member] = value;
  else dossier[kind][0][member] = member === 'tags' ? [value] : value;
  return dossier;
}

// Every text a record of each kind holds: its fields (an imported file may put any text in a
// select's member or a date's), and the members drawn that no form fills.
const textFields = (kind, form) => form.fields.filter((field) => !field.linked).map((field) => [kind, field.name]);
const CASES = [
  ...textFields('events', EVENT_FORM),
  ...textFields('tasks', TASK_FORM),
  ['tasks', 'status'],
  ...textFields('actors', ACTOR_FORM),
  ...EVIDENCE_FIELDS.map((field) => ['evidence', field.member]),
  ['evidence', 'name'],
  ['evidence', 'type'],
  ['evidence', 'zelvoNumber'],
  ['snapshots', 'label'],
  ['dossier', 'caseName'],
];

/** The time the page has spent on style and layout since it loaded, in ms. */
async function layoutSoFar(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  const seconds = (name) => metrics.find((metric) => metric.name === name).value;
  return (seconds('LayoutDuration') + seconds('RecalcStyleDuration')) * 1000;
}

/** The time the page spent on style and layout from its load until every panel was drawn, in ms. */
async function layoutTime(page, cdp, dossier) {
  await storeRecord(page, dossier);
  return layoutSoFar(cdp);
}

// The edit form of each kind, opened by its card's button.
const EDIT_BUTTONS = { events: '[data-edit-ev="ev_1"]', tasks: '[data-edit-task="task_1"]', actors: '[data-edit-actor="actor_1"]' };

/** The time the page spent on style and layout to draw the card's edit form, in ms. */
async function editLayoutTime(page, cdp, kind, dossier) {
  await storeRecord(page, dossier);
  const before = await layoutSoFar(cdp);
  await page.click(EDIT_BUTTONS[kind]);
  await page.waitForSelector('form.edit-form');
  // The frame that shows the form: laid out once the next frame's callbacks have run.
  await page.evaluate(() => new Promise((resolve) => { requestAnimationFrame(() => setTimeout(resolve, 0)); }));
  return (await layoutSoFar(cdp)) - before;
}

/**
 * The fields among `cases` whose value at LONG characters is not laid out in time that grows
 * with its length, as `measure(dossier)` gives it: each as a line saying what was measured.
 */
async function notLinear(cases, measure) {
  const slow = [];
  for (const [kind, member] of cases) {
    // Ten times the length: at most ten times the layout, plus what the page costs anyway.
    // Either the extra second or the twentyfold is far from the hundredfold of a square, and
    // each holds on a machine slowed down evenly by other work.
    const short = await measure(kind, dossierWith(kind, member, unbroken(SHORT)));
    const linear = (long) => long - short < 1000 || long < 20 * short;
    // The longer value counts at the quicker of two, so that one pause of a busy machine does
    // not (the second is only needed when the first is slow).
    let long = await measure(kind, dossierWith(kind, member, unbroken(LONG)));
    if (!linear(long)) long = Math.min(long, await measure(kind, dossierWith(kind, member, unbroken(LONG))));
    if (!linear(long)) slow.push(`${kind}.${member}: ${Math.round(short)} ms at ${SHORT} characters, ${Math.round(long)} ms at ${LONG}`);
  }
  return slow;
}

test('a long unbroken value in any text field is laid out in time that grows with its length', async () => {
  const page = await h.open();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  // The browser's counters start afresh with each page load.
  assert.deepEqual(await notLinear(CASES, (kind, dossier) => layoutTime(page, cdp, dossier)), []);
  assert.deepEqual(page.errors, []);
});

test('so is its card\'s edit form, a text area included', async () => {
  const page = await h.open();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const edited = CASES.filter(([kind]) => kind in EDIT_BUTTONS);
  assert.deepEqual(await notLinear(edited, (kind, dossier) => editLayoutTime(page, cdp, kind, dossier)), []);
  assert.deepEqual(page.errors, []);
});
