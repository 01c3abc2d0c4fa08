// "Ongedaan maken" in real Chromium on the real launcher: every undoable change comes back
// byte for byte in local storage, by the button or by Ctrl+Z, and the offer closes after
// about ten seconds. The import over a dossier asks first.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useHarness, readRecord, waitForRecord, file, answerNextDialog, removeByCard, openEvidence,
} from './harness.mjs';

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
  ['an event', (page) => removeByCard(page, 'ev', 'ev_1', '#timeline'), 'Gebeurtenis ‘Gesprek’ verwijderd', 'button'],
  ['an evidence item, with the event link it cleared', (page) => removeByCard(page, 'doc', 'doc_1'), 'Bewijsstuk ‘verslag.pdf’ verwijderd', 'keys'],
  ['a task', (page) => removeByCard(page, 'task', 'task_1'), 'Actie ‘Bellen’ verwijderd', 'keys'],
  ['a person, with both events\' links', (page) => removeByCard(page, 'actor', 'actor_1'), 'Persoon ‘Hulpverlener X’ verwijderd', 'button'],
];

test('each delete can be undone, by the button or Ctrl+Z, back to the same stored bytes', async () => {
  for (const [what, act, message, how] of KINDS) {
    const page = await h.open(DOSSIER);
    await page.locator('#timeline .event').first().waitFor();
    const before = await rawRecord(page);
    await act(page);
    assert.notEqual(await rawRecord(page), before, what);
    assert.equal(await barText(page), message, what);
    assert.equal(await page.locator('#undoBar').getAttribute('role'), 'status');
    await page.locator('#liveRegion').filter({ hasText: message }).waitFor();
    await undoBy(page, how);
    assert.equal(await rawRecord(page), before, what);
    assert.equal(await barText(page), `Ongedaan gemaakt: ${message[0].toLowerCase()}${message.slice(1)}.`, what);
    assert.deepEqual(page.errors, [], what);
  }
});

test('three deletes in a row are undone newest first; the offer then closes after ten seconds', async () => {
  const page = await h.open(DOSSIER);
  await page.locator('#timeline .event').first().waitFor();
  const states = [await rawRecord(page)];
  for (const [kind, id] of [['task', 'task_1'], ['ev', 'ev_2'], ['ev', 'ev_1']]) {
    await removeByCard(page, kind, id);
    states.push(await rawRecord(page));
  }
  await undoBy(page, 'keys');
  assert.equal(await rawRecord(page), states[2]);
  assert.equal(await barText(page), 'Ongedaan gemaakt: gebeurtenis ‘Gesprek’ verwijderd. Nog ongedaan te maken: gebeurtenis ‘Mail’ verwijderd.');
  await page.clock.runFor(9000);
  assert.ok(await barShown(page), 'still offered 9 s after the last undo');
  await page.clock.runFor(1500);
  assert.equal(await barShown(page), false);
  await undoBy(page, 'keys');
  assert.equal(await rawRecord(page), states[2], 'Ctrl+Z does nothing once the offer has closed');
});

test('another change closes the offer, so an undo can never throw that change away', async () => {
  const page = await h.open(DOSSIER);
  await removeByCard(page, 'task', 'task_1');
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
  await removeByCard(page, 'ev', 'ev_1', '#timeline');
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
  await removeByCard(page, 'doc', item.id);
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

/** Every file-store key. */
function fileKeys(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open('zelvo_light_files_v1');
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('files')) { db.close(); resolve([]); return; }
      const keys = db.transaction('files').objectStore('files').getAllKeys();
      keys.onsuccess = () => { db.close(); resolve(keys.result); };
    };
  }));
}

test('the wipe asks in plain Dutch and can be undone; its files stay while it can, and go once it cannot', async () => {
  const page = await h.open(DOSSIER);
  await page.setInputFiles('#fileInput', file('JRB vonnis.pdf', 'vonnis'));
  await waitForRecord(page, (r) => r.evidence.length === 2);
  const before = await rawRecord(page);
  const [, item] = (await readRecord(page)).evidence;
  const wipe = async () => {
    const asked = answerNextDialog(page, 'accept');
    await page.click('#clearBtn');
    assert.deepEqual(await asked, { type: 'confirm', message: 'Het hele dossier wissen, met alle bewaarde bestanden?' });
  };
  await wipe();
  assert.deepEqual((await readRecord(page)).events, []);
  assert.equal(await barText(page), 'Dossier gewist');
  assert.deepEqual(await fileKeys(page), [item.id], 'kept while the wipe can be undone');
  await undoBy(page, 'keys');
  assert.equal(await rawRecord(page), before);
  await openEvidence(page, item.id);
  await page.locator(`[data-open-doc="${item.id}"]`).waitFor();

  await wipe();
  await page.clock.runFor(10500);
  assert.equal(await barShown(page), false);
  await page.waitForFunction(() => new Promise((resolve) => {
    const open = indexedDB.open('zelvo_light_files_v1');
    open.onsuccess = () => {
      const count = open.result.transaction('files').objectStore('files').count();
      count.onsuccess = () => { open.result.close(); resolve(count.result === 0); };
    };
  }));
});

const RECURRING = {
  ...DOSSIER,
  events: [event('ev_1', 'Gemiste overdracht station', '', 'doc_1'), { ...event('ev_2', 'Gemiste overdracht station', '', ''), date: '2026-01-04' }],
};
const TWO_DOCUMENTS = {
  ...DOSSIER,
  evidence: [...DOSSIER.evidence, { ...DOSSIER.evidence[0], id: 'doc_2', name: 'brief.pdf', zelvoContent: 'brief', pieceNumber: 2 }],
};

// Numbered 07 where it is the first of its code: renaming all gives it 01.
const MISNUMBERED = { ...DOSSIER, evidence: [{ ...DOSSIER.evidence[0], zelvoNumber: '07' }] };

async function linkOnCard(page, doc, eventId) {
  await openEvidence(page, doc);
  await page.focus(`[data-link-doc="${doc}"]`);
  await page.selectOption(`[data-link-doc="${doc}"]`, eventId);
}

const CHANGES = [
  ['a link added on an evidence card', DOSSIER, (page) => linkOnCard(page, 'doc_1', 'ev_2'),
    'Bewijsstuk ‘verslag.pdf’ gekoppeld aan gebeurtenis ‘Mail’'],
  ['a second link added on an evidence card', TWO_DOCUMENTS, (page) => linkOnCard(page, 'doc_2', 'ev_1'),
    'Bewijsstuk ‘brief.pdf’ gekoppeld aan gebeurtenis ‘Gesprek’'],
  ['a link replaced in the edit form', TWO_DOCUMENTS, async (page) => {
    await page.click('[data-edit-ev="ev_1"]');
    await page.locator('[data-event-form="ev_1"] input[name="evidenceIds"][value="doc_1"]').uncheck();
    await page.locator('[data-event-form="ev_1"] input[name="evidenceIds"][value="doc_2"]').check();
    await page.click('[data-event-form="ev_1"] button[type="submit"]');
  }, 'Gebeurtenis ‘Gesprek’ gewijzigd'],
  ['a link removed in the edit form', DOSSIER, async (page) => {
    await page.click('[data-edit-ev="ev_1"]');
    await page.locator('[data-event-form="ev_1"] input[name="evidenceIds"][value="doc_1"]').uncheck();
    await page.click('[data-event-form="ev_1"] button[type="submit"]');
  }, 'Gebeurtenis ‘Gesprek’ gewijzigd'],
  ['"Benoem alles automatisch", after saying how many names change', MISNUMBERED, async (page) => {
    const asked = answerNextDialog(page, 'accept');
    await page.click('#autoNameAllBtn');
    assert.deepEqual(await asked, { type: 'confirm', message: '1 van de 1 naam verandert. Alles automatisch benoemen?' });
  }, 'Automatisch benoemd: 1 naam gewijzigd'],
  ['a group marked as recurring', RECURRING, (page) => page.click('[data-recurring="gemiste overdracht station"]'),
    '‘Gemiste overdracht station’ gemarkeerd als terugkerende gebeurtenis, geen tegenstrijdigheid'],
  ['the mark offered after a link', DOSSIER, async (page) => {
    await linkOnCard(page, 'doc_1', 'ev_2');
    await page.click('#undoOfferBtn');
  }, 'Gebeurtenis ‘Mail’ gemarkeerd als vaststaand / rechtstreeks gedocumenteerd'],
];

test('links added, replaced or removed, automatic names, a recurring mark and the offered mark are each undone', async () => {
  for (const [what, record, change, message] of CHANGES) {
    // Described (an edit form requires it) and not confirmed (so a new link offers the mark).
    const unconfirmed = { ...record, events: record.events.map((e) => ({ ...e, desc: 'Verslag.', confidence: 'onbevestigd' })) };
    const page = await h.open(unconfirmed);
    await page.locator('#timeline .event').first().waitFor();
    const before = await rawRecord(page);
    await change(page);
    await page.locator('#undoText').filter({ hasText: message }).waitFor();
    assert.notEqual(await rawRecord(page), before, what);
    await undoBy(page, 'button');
    // The offered mark is undone first; the link it followed is one more step back.
    if (what === 'the mark offered after a link') await undoBy(page, 'button');
    assert.equal(await rawRecord(page), before, what);
    assert.deepEqual(page.errors, [], what);
  }
});
