// "Ongedaan maken" in real Chromium on the real launcher: every undoable change comes back
// byte for byte in local storage, by the button or by Ctrl+Z, and the offer closes after
// about ten seconds. The import over a dossier asks first.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness, readRecord, waitForRecord, file, answerNextDialog } from './harness.mjs';

const NOW = '2026-01-05T11:00:00+01:00';
const h = useHarness({ page: { now: NOW } });

/** The stored record as one text: equal texts, equal records down to the order of members. */
const rawRecord = async (page) => JSON.stringify(await readRecord(page));

const event = (id, title, actorId, evidenceId) => ({
  id, date: '2026-01-02', type: 'E-mail', title, desc: '', actorId, tags: ['x'], evidenceId,
  confidence: 'vaststaand', followupSent: 'nvt', followupDate: '', responseStatus: 'nvt', responseDate: '',
});
/** Items that refer to each other, so each delete also clears references that must come back. */
const DOSSIER = {
  caseName: 'Zorg',
  events: [event('ev_1', 'Gesprek', 'actor_1', 'doc_1'), event('ev_2', 'Mail', 'actor_1', '')],
  evidence: [{ id: 'doc_1', name: 'verslag.pdf', size: 3, type: 'application/pdf', zelvoCode: 'JRB', zelvoNumber: '01', zelvoContent: 'verslag', zelvoDate: '2026-01-02', zelvoDateSource: '', stored: false, hash: '', pieceNumber: 1 }],
  tasks: [{ id: 'task_1', title: 'Bellen', type: 'Actie', deadline: '', eventId: 'ev_2', priority: 'normal', note: '', status: 'open', createdAt: '2026-01-01T00:00:00.000Z' }],
  actors: [{ id: 'actor_1', name: 'Hulpverlener X', role: 'Hulpverlening', ref: '' }],
  checklist: { pv: 'present' },
  snapshots: [],
  gapThreshold: 30,
  reminderThreshold: 14,
  financialStatus: 'nvt',
};

const barText = (page) => page.locator('#undoText').innerText();
const barShown = (page) => page.locator('#undoBar').isVisible();

async function undoBy(page, how) {
  if (how === 'button') await page.click('#undoBtn');
  else {
    await page.locator('body').focus();
    await page.keyboard.press('Control+z');
  }
}

const KINDS = [
  ['an event', '#timeline [data-del-ev="ev_1"]', 'Gebeurtenis ‘Gesprek’ verwijderd', 'button'],
  ['an evidence item, with the event link it cleared', '[data-del-doc="doc_1"]', 'Bewijsstuk ‘verslag.pdf’ verwijderd', 'keys'],
  ['a task', '[data-del-task="task_1"]', 'Actie ‘Bellen’ verwijderd', 'keys'],
  ['a person, with both events\' links', '[data-del-actor="actor_1"]', 'Persoon ‘Hulpverlener X’ verwijderd', 'button'],
];

test('each delete can be undone, by the button or Ctrl+Z, back to the same stored bytes', async () => {
  for (const [what, control, message, how] of KINDS) {
    const page = await h.open(DOSSIER);
    await page.locator('#timeline .event').first().waitFor();
    const before = await rawRecord(page);
    await page.click(control);
    assert.notEqual(await rawRecord(page), before, what);
    assert.equal(await barText(page), message, what);
    assert.equal(await page.locator('#undoBar').getAttribute('role'), 'status');
    await page.locator('#liveRegion').filter({ hasText: message }).waitFor();
    await undoBy(page, how);
    assert.equal(await rawRecord(page), before, what);
    assert.equal(await barText(page), 'Ongedaan gemaakt.', what);
    assert.deepEqual(page.errors, [], what);
  }
});

test('three deletes in a row are undone newest first; the offer then closes after ten seconds', async () => {
  const page = await h.open(DOSSIER);
  await page.locator('#timeline .event').first().waitFor();
  const states = [await rawRecord(page)];
  for (const control of ['[data-del-task="task_1"]', '#timeline [data-del-ev="ev_2"]', '#timeline [data-del-ev="ev_1"]']) {
    await page.click(control);
    states.push(await rawRecord(page));
  }
  await undoBy(page, 'keys');
  assert.equal(await rawRecord(page), states[2]);
  assert.match(await barText(page), /^Ongedaan gemaakt\. Gebeurtenis ‘Mail’ verwijderd$/);
  await page.clock.runFor(9000);
  assert.ok(await barShown(page), 'still offered 9 s after the last undo');
  await page.clock.runFor(1500);
  assert.equal(await barShown(page), false);
  await undoBy(page, 'keys');
  assert.equal(await rawRecord(page), states[2], 'Ctrl+Z does nothing once the offer has closed');
});

test('another change closes the offer, so an undo can never throw that change away', async () => {
  const page = await h.open(DOSSIER);
  await page.click('[data-del-task="task_1"]');
  assert.ok(await barShown(page));
  await page.fill('#actorName', 'Nieuwe persoon');
  await page.click('#actorForm button[type="submit"]');
  assert.equal(await barShown(page), false);
  await undoBy(page, 'keys');
  const record = await readRecord(page);
  assert.deepEqual(record.tasks, []);
  assert.equal(record.actors.length, 2);
});

test('the offer stays while the keyboard focus is on it, and Ctrl+Z in a text field undoes the typing only', async () => {
  const page = await h.open(DOSSIER);
  await page.click('#timeline [data-del-ev="ev_1"]');
  await page.focus('#undoBtn');
  await page.clock.runFor(30000);
  assert.ok(await barShown(page), 'held while focused');
  await page.focus('#eventTitle');
  await page.keyboard.type('abc');
  await page.keyboard.press('Control+z');
  assert.equal((await readRecord(page)).events.length, 1, 'the delete stays');
  await page.clock.runFor(10500);
  assert.equal(await barShown(page), false, 'closed ten seconds after the focus left');
});

test('an evidence file stays in the store while its delete can be undone, and comes back with the item', async () => {
  const page = await h.open();
  await page.setInputFiles('#fileInput', file('JRB brief.pdf', 'inhoud'));
  await waitForRecord(page, (r) => ((r || { evidence: [] }).evidence || []).length === 1);
  const [item] = (await readRecord(page)).evidence;
  await page.click(`[data-del-doc="${item.id}"]`);
  await undoBy(page, 'button');
  await page.clock.runFor(20000);
  const text = await page.evaluate((id) => new Promise((resolve) => {
    const open = indexedDB.open('zelvo_light_files_v1');
    open.onsuccess = () => {
      const get = open.result.transaction('files').objectStore('files').get(id);
      get.onsuccess = () => { open.result.close(); resolve(get.result ? get.result.text() : null); };
    };
  }), item.id);
  assert.equal(text, 'inhoud');
  assert.equal((await readRecord(page)).evidence[0].id, item.id);
});

test('an import over a dossier asks first naming the counts; declined changes nothing, accepted can be undone', async () => {
  const page = await h.open(DOSSIER);
  await page.locator('#timeline .event').first().waitFor();
  const before = await rawRecord(page);
  const chosen = { name: 'ander.json', mimeType: 'application/json', buffer: Buffer.from('{"caseName":"Ander","events":[],"evidence":[]}') };
  const question = 'Wil je het huidige dossier met 2 gebeurtenissen, 1 bewijsstuk en 1 actie vervangen door het gekozen bestand?';

  for (const answer of ['dismiss', 'accept']) {
    const asked = answerNextDialog(page, answer);
    await page.setInputFiles('#importFile', chosen);
    assert.deepEqual(await asked, { type: 'confirm', message: question });
    await page.waitForFunction(() => document.getElementById('importFile').files.length === 0);
    if (answer === 'dismiss') assert.equal(await rawRecord(page), before);
  }
  assert.equal((await readRecord(page)).caseName, 'Ander');
  assert.equal(await barText(page), 'Dossier geïmporteerd');
  await undoBy(page, 'button');
  assert.equal(await rawRecord(page), before);
  assert.equal(await page.inputValue('#caseName'), 'Zorg');
});

test('the wipe still asks and cannot be undone', async () => {
  const page = await h.open(DOSSIER);
  await page.click('[data-del-task="task_1"]');
  const asked = answerNextDialog(page, 'accept');
  await page.click('#clearBtn');
  await asked;
  await page.waitForFunction(() => document.getElementById('undoBar').classList.contains('hidden'));
  await undoBy(page, 'keys');
  assert.deepEqual((await readRecord(page)).events, []);
});
