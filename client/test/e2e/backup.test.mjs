// Export, import, snapshots, the wipe and the demo in real Chromium on the real launcher:
// every download is caught and compared byte for byte, the file store is real IndexedDB.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import {
  useHarness, openApp, readRecord, storeRecord, waitForRecord, rawItem, limitStorage, FRESH, ORIGIN, file, download, answerNextDialog,
  markPanels, rebuiltPanels, removeByCard, evidenceView,
} from './harness.mjs';
import { freshExport } from '../fixtures/fresh-export.js';
import { demoDossier } from '../unit/analysis-fixtures.js';

const MOMENT = '2026-01-05T10:00:00.000Z'; // 11:00 in Brussels, so today is 2026-01-05
const h = useHarness({ page: { fixedTime: MOMENT } });
const INVALID = 'Geen geldig ZELVO-exportbestand.';
const WIPE_QUESTION = 'Het hele dossier wissen, met alle bewaarde bestanden?';

/** Waits until a panel shows the text (panels may fill in after the render returns). */
const shows = (page, id, pattern) => page.locator(`#${id}`).filter({ hasText: pattern }).waitFor();
const PANELS_SHOWN = ['taskList', 'actorList', 'checklist', 'timeline', 'communicationOverview', 'gapOverview', 'insights', 'nowList', 'snapshotList'];
async function everyPanelRendered(page) {
  for (const id of PANELS_SHOWN) await page.locator(`#${id} > *`).first().waitFor();
}

/** The stored record as one text: equal texts, equal records down to the order of members. */
const rawRecord = async (page) => JSON.stringify(await readRecord(page));

/**
 * Chooses a file in the import input and waits until the page has dealt with it (input emptied).
 * Over a dossier that holds anything the import asks first: `replacing` is then the question
 * expected, answered with yes.
 */
async function importText(page, content, name = 'backup.json', replacing = null) {
  const asked = replacing === null ? null : answerNextDialog(page, 'accept');
  await page.setInputFiles('#importFile', { name, mimeType: 'application/json', buffer: Buffer.from(content) });
  if (asked) assert.deepEqual(await asked, { type: 'confirm', message: replacing });
  await page.waitForFunction(() => document.getElementById('importFile').files.length === 0);
}
const replacingQuestion = (counts) => `Wil je het huidige dossier met ${counts} vervangen door het gekozen bestand?`;

/** Chooses one evidence file and waits until the intake has saved it (the demo item may already be there). */
async function chooseEvidence(page, name, content) {
  const before = ((await readRecord(page)) || { evidence: [] }).evidence.length;
  await page.setInputFiles('#fileInput', file(name, content));
  await waitForRecord(page, (r) => ((r || { evidence: [] }).evidence || []).length > before);
}

/** Waits until the file store holds no entry (the start's clean-up runs after its first frame). */
function waitForNoFiles(page) {
  return page.waitForFunction(() => new Promise((resolve) => {
    const open = indexedDB.open('zelvo_light_files_v1');
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('files')) { db.close(); resolve(true); return; }
      const count = db.transaction('files').objectStore('files').count();
      count.onsuccess = () => { db.close(); resolve(count.result === 0); };
    };
  }));
}

function fileStoreKeys(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('zelvo_light_files_v1');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('files')) { db.close(); resolve([]); return; }
      const keys = db.transaction('files').objectStore('files').getAllKeys();
      keys.onsuccess = () => { db.close(); resolve(keys.result); };
      keys.onerror = () => { db.close(); reject(keys.error); };
    };
  }));
}

test('a fresh dossier exports as the envelope and the ten default members, byte for byte', async () => {
  const page = await h.open();
  const file = await download(page, () => page.click('#exportBtn'));
  assert.equal(file.name, 'ZELVO_dossier.json');
  assert.equal(file.text, freshExport(MOMENT));
  assert.equal(await readRecord(page), null, 'exporting neither changes nor saves the record');
});

test('export, wipe and import give back the whole dossier, snapshots included', async () => {
  const page = await h.open(demoDossier());
  await chooseEvidence(page, 'verslag_2026-01-02.pdf', 'inhoud van het verslag');
  await page.fill('#caseName', 'Zorg & école');
  await page.selectOption('#gapThreshold', '60');
  await page.fill('#snapshotLabel', 'Vóór zitting 09-09-2026');
  await page.click('#snapshotBtn');
  const before = await readRecord(page);
  assert.equal(before.snapshots.length, 1);
  assert.equal((await fileStoreKeys(page)).length, 1);

  const first = await download(page, () => page.click('#exportBtn'));
  assert.equal(first.name, 'ZELVO_Zorg_cole.json');
  assert.equal(first.text, JSON.stringify({ app: 'ZELVO Light', version: '2.1', exportedAt: MOMENT, ...before }, null, 2));

  const asked = answerNextDialog(page, 'accept');
  await page.click('#clearBtn');
  assert.deepEqual(await asked, { type: 'confirm', message: WIPE_QUESTION });
  await page.waitForFunction(() => document.getElementById('snapshotList').textContent.includes('Nog geen momentopnames.'));
  assert.deepEqual(await readRecord(page), FRESH);
  assert.equal((await fileStoreKeys(page)).length, 1, 'the file stays while the wipe can be undone');
  assert.equal(await page.inputValue('#caseName'), '');
  // Any later save ends the undo, and the file it kept goes.
  await page.fill('#caseName', 'x');
  await page.fill('#caseName', '');
  await waitForNoFiles(page);

  await importText(page, first.text, first.name);
  const after = await readRecord(page);
  assert.deepEqual(after, { ...before, app: 'ZELVO Light', version: '2.1', exportedAt: MOMENT });
  assert.equal(await page.inputValue('#caseName'), 'Zorg & école');
  assert.equal(await page.inputValue('#gapThreshold'), '60');
  assert.match(await page.textContent('#snapshotList'), /Vóór zitting 09-09-2026/);
  assert.match(await page.textContent('#taskList'), /Herinnering sturen over ontbrekend verslag/);

  // Exporting again writes the envelope once, with this export's own values: the same bytes.
  const second = await download(page, () => page.click('#exportBtn'));
  assert.equal(second.text, first.text);
  assert.deepEqual(page.errors, []);
});

test('a snapshot downloads as its payload alone and imports as the frozen dossier, without snapshots', async () => {
  const page = await h.open(demoDossier());
  await page.click('#snapshotBtn');
  await page.fill('#caseName', 'Later veranderd');
  const record = await readRecord(page);
  const [snap] = record.snapshots;
  assert.equal(snap.label, 'Momentopname 5/1/2026');
  assert.deepEqual([snap.eventCount, snap.fileCount, snap.createdAt], [2, 1, MOMENT]);

  const file = await download(page, () => page.click('#snapshotList [data-snapshot-download]'));
  assert.equal(file.name, 'ZELVO_Momentopname_momentopname-5-1-2026.json');
  assert.equal(file.text, JSON.stringify(snap.data, null, 2));
  assert.equal(JSON.parse(file.text).caseName, 'Demo dossier');

  await importText(page, file.text, file.name, replacingQuestion('2 gebeurtenissen, 1 bewijsstuk en 1 actie'));
  assert.deepEqual(await readRecord(page), snap.data);
  assert.equal(await page.inputValue('#caseName'), 'Demo dossier');
  assert.match(await page.textContent('#snapshotList'), /Nog geen momentopnames\./);
});

test('invalid imports alert and change nothing; the same file can be chosen again', async () => {
  const page = await h.open(demoDossier());
  const stored = await rawRecord(page);
  const megabyteOfTags = JSON.stringify({ events: [{ id: 'ev_1', title: 'Lang', tags: ['x'.repeat(1 << 20)] }], evidence: [] });
  const cases = [
    ['a JSON list', '[{"events":[],"evidence":[]}]', INVALID],
    ['an object without evidence', '{"events":[],"caseName":"Nieuw"}', INVALID],
    ['a text that is no JSON', 'Dit is geen JSON {', INVALID],
    ['an empty file', '', INVALID],
    ['an event whose tags hold a megabyte', megabyteOfTags, 'Dit dossier kan niet geïmporteerd worden: het veld "Onderwerpen / tags" '
      + 'van gebeurtenis ‘Lang’ telt 1.048.576 tekens, en ZELVO Light neemt er hoogstens 500. Er werd niets gewijzigd.'],
  ];
  for (const [name, content, message] of cases) {
    for (let attempt = 0; attempt < 2; attempt++) {
      const alerted = answerNextDialog(page, 'accept');
      await page.setInputFiles('#importFile', { name: 'x.json', mimeType: 'application/json', buffer: Buffer.from(content) });
      assert.deepEqual(await alerted, { type: 'alert', message }, name);
      await page.waitForFunction(() => document.getElementById('importFile').files.length === 0);
      assert.equal(await page.textContent('#backupStatus'), message, `${name}: the failure stays on the page`);
    }
    assert.equal(await rawRecord(page), stored, name);
    assert.equal(await page.inputValue('#caseName'), 'Demo dossier', name);
  }
  assert.deepEqual(page.errors, []);
});

test('a file with only events and evidence leaves everything else at its defaults', async () => {
  const page = await h.open(demoDossier());
  // Saved by an editor that writes a byte-order mark: still the same file.
  await importText(page, '\uFEFF{"events":[{"id":"ev_1","date":"2026-01-02","title":"Enige"}],"evidence":[]}', 'backup.json',
    replacingQuestion('2 gebeurtenissen, 1 bewijsstuk en 1 actie'));
  assert.deepEqual(await readRecord(page), { ...FRESH, events: [{ id: 'ev_1', date: '2026-01-02', title: 'Enige' }] });
  assert.match(await page.textContent('#actorList'), /Nog geen personen of instanties toegevoegd\./);
});

test('a declined wipe changes nothing', async () => {
  const page = await h.open(demoDossier());
  await chooseEvidence(page, 'brief.pdf', 'brief');
  const stored = await rawRecord(page);
  const asked = answerNextDialog(page, 'dismiss');
  await page.click('#clearBtn');
  assert.equal((await asked).message, WIPE_QUESTION);
  assert.equal(await rawRecord(page), stored);
  assert.equal((await fileStoreKeys(page)).length, 1);
  await shows(page, 'timeline', 'Telefoongesprek met hulpverlener X');
});

test('a snapshot empties the label and refreshes only the snapshot list, newest on top', async () => {
  const page = await h.open(demoDossier());
  await page.fill('#snapshotLabel', 'Eerste');
  await page.click('#snapshotBtn');
  await markPanels(page);
  await page.fill('#snapshotLabel', '  Tweede <b>vet</b>  ');
  await page.click('#snapshotBtn');
  assert.equal(await page.inputValue('#snapshotLabel'), '');
  assert.deepEqual(await rebuiltPanels(page), ['snapshotList']);
  const rows = await page.$$eval('#snapshotList .snapshot', (list) => list.map((row) => row.innerText));
  assert.equal(rows.length, 2);
  const moment = new Date(MOMENT).toLocaleString('nl-BE', { timeZone: 'Europe/Brussels' });
  assert.match(rows[0], /^Tweede <b>vet<\/b>\n/);
  assert.ok(rows[0].includes(`${moment} · 2 gebeurtenissen · 1 bestanden`), rows[0]);
  assert.match(rows[1], /^Eerste/);
  assert.equal(await page.textContent('#snapshotStatus'), 'Momentopname ‘Tweede <b>vet</b>’ gemaakt', 'said beside the form');
  const record = await readRecord(page);
  assert.deepEqual(record.snapshots.map((s) => s.label), ['Eerste', 'Tweede <b>vet</b>']);
  assert.deepEqual(record.snapshots[1].data.snapshots, [], 'payloads never nest');
  const file = await download(page, () => page.click('#snapshotList .snapshot:first-child [data-snapshot-download]'));
  assert.equal(file.name, 'ZELVO_Momentopname_tweede-b-vet-b.json');
  assert.equal(await page.textContent('#snapshotStatus'), `Momentopname gedownload: ${file.name}`);
});

const HOSTILE = '<img src=x onerror="window.__ran=(window.__ran||0)+1"><script>window.__ran=(window.__ran||0)+1</script>';

test('a backup with markup in every text field shows it as text and never runs it', async () => {
  const page = await h.open();
  const h2 = HOSTILE;
  const hostile = {
    caseName: h2,
    events: [{
      id: h2, date: '2026-01-02', type: h2, title: h2, desc: h2, actorId: 'actor_h', tags: [h2, 'gewoon'],
      evidenceId: 'doc_h', confidence: h2, followupSent: 'no', followupDate: '', responseStatus: 'pending', responseDate: '',
    }, { id: 'ev_2', date: h2, type: 'E-mail', title: h2, desc: h2, tags: h2 }],
    evidence: [
      { id: 'doc_h', name: h2, size: 12, type: h2, zelvoCode: h2, zelvoNumber: h2, zelvoContent: h2, zelvoDate: h2, stored: false, hash: h2 },
      { id: 'doc_h2', name: `${h2}.pdf`, size: 12, type: h2, zelvoCode: h2, zelvoNumber: h2, zelvoContent: h2, zelvoDate: h2, stored: false, hash: h2 },
    ],
    tasks: [{ id: h2, title: h2, type: h2, deadline: h2, eventId: h2, priority: h2, note: h2, status: h2, createdAt: h2 }],
    actors: [{ id: 'actor_h', name: h2, role: h2, ref: h2 }],
    checklist: { pv: h2 },
    snapshots: [{ id: h2, label: h2, createdAt: h2, eventCount: h2, fileCount: h2, data: { events: [], evidence: [] } }],
    gapThreshold: 30, reminderThreshold: 14, financialStatus: h2,
    [h2]: h2,
  };
  await importText(page, JSON.stringify(hostile));
  await page.waitForTimeout(300); // time for a failing image's error handler, had one been made
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  assert.equal(await page.locator('img[src="x"]').count(), 0);
  assert.equal(await page.inputValue('#caseName'), h2);
  for (const id of ['taskList', 'actorList', 'timeline', 'communicationOverview', 'gapOverview', 'nowList', 'evidenceList',
    'duplicateOverview', 'snapshotList']) await shows(page, id, '<img src=x');
  await everyPanelRendered(page);
  assert.equal(await page.evaluate(() => document.querySelectorAll('script').length), 1, 'only the page\'s own script');
  const record = await readRecord(page);
  assert.equal(record[h2], h2, 'kept as it came');
  assert.deepEqual(page.errors, []);
  // Interacting after the import still works on the same record.
  await page.click('#actorList [data-edit-actor]');
  await page.click('#actorList [data-del-actor]');
  assert.deepEqual((await readRecord(page)).actors, []);
  assert.equal(await page.evaluate(() => window.__ran), undefined);
});

test('an odd-shaped backup renders every panel, skips what cannot be shown and keeps the rest', async () => {
  const page = await h.open();
  const odd = {
    caseName: { naam: 'object' },
    events: [5, 'tekst', null, [1, 2],
      { id: 'ev_ok', date: '2026-01-02', type: 'Brief', title: 'Geldige gebeurtenis', desc: 'Blijft staan', tags: ['a'] },
      { id: 'ev_odd', date: 20260103, title: { a: 1 }, desc: ['x', 'y'], tags: { a: 1 }, actorId: 7, evidenceId: {}, followupSent: 1, responseStatus: ['pending'] },
      { id: { toString: 'x' }, title: { toString: 1 }, date: { valueOf: 2 }, tags: [null, 5, { toString: 1 }, ['x']] },
      {}],
    evidence: ['geen object', { id: 'doc_ok', name: 'brief.pdf', size: 'groot', type: 3, stored: 'nee', zelvoCode: ['JRB'], zelvoDate: 5 },
      { id: 'doc_odd', name: { toString: 1 }, hash: { a: 1 }, zelvoNumber: [[]], zelvoContent: null },
      { id: 'doc_num', name: 12345, size: -1, type: null, zelvoCode: 5, zelvoDate: '2026-02-30', zelvoDateSource: {} }],
    tasks: 'geen lijst',
    actors: { id: 'a' },
    checklist: ['pv', 'present'],
    snapshots: [{ id: 'snap_odd', label: { x: 1 }, createdAt: 'gisteren', data: 'geen object' }, 7],
    gapThreshold: 'veel',
    reminderThreshold: -3,
    financialStatus: { s: 1 },
    extra: { kept: [1, 2, 3] },
  };
  await importText(page, JSON.stringify(odd));
  assert.deepEqual(page.errors, []);
  const record = await readRecord(page);
  assert.deepEqual(record.tasks, []);
  assert.deepEqual(record.actors, []);
  assert.deepEqual(record.checklist, {});
  assert.equal(record.events.length, 4, 'entries that are no objects are dropped, the objects kept');
  assert.deepEqual(record.extra, { kept: [1, 2, 3] });
  await shows(page, 'timeline', 'Geldige gebeurtenis');
  // Rows and full cards both draw the odd items.
  await page.locator('#evidenceList [data-edit-doc="doc_num"]').waitFor();
  assert.equal(await page.locator('#evidenceList [data-panel-error]').count(), 0);
  await evidenceView(page, 'full');
  await shows(page, 'evidenceList', 'brief.pdf');
  await shows(page, 'snapshotList', 'gisteren');
  await everyPanelRendered(page);
  // A snapshot without a payload cannot be downloaded: the user is told, nothing is written.
  const told = answerNextDialog(page, 'accept');
  await page.click('#snapshotList [data-snapshot-download]');
  assert.equal((await told).message, 'Deze momentopname bevat geen gegevens om te downloaden.');
  // Lists of the right kind whose entries carry odd values.
  await importText(page, JSON.stringify({
    events: [{ id: 7, date: null, title: 8, desc: null, tags: 'a, ,b', followupDate: {}, responseStatus: 'pending', actorId: 9 }],
    evidence: [],
    tasks: [{ id: 1, title: 2, type: ['x'], deadline: {}, eventId: 7, priority: 3, note: 4, status: 5 }, { title: 'Zonder id' }],
    actors: [{ id: 9, name: 10, role: null, ref: 11 }, {}],
    snapshots: [{ id: 1, label: 2, createdAt: 3, eventCount: 'veel', fileCount: null, data: { events: 'x' } }],
    checklist: { pv: 1, decision: { a: 1 } },
  }), 'backup.json', replacingQuestion('4 gebeurtenissen, 3 bewijsstukken en 0 acties'));
  assert.deepEqual(page.errors, []);
  assert.match(await page.innerText('#taskList'), /2/);
  assert.match(await page.innerText('#actorList'), /10\n\s*· 11/);
  await shows(page, 'timeline', '8');
  await everyPanelRendered(page);
  await removeByCard(page, 'actor', '9', '#actorList');
  assert.equal((await readRecord(page)).events[0].actorId, '', 'a numeric link is cleared with its actor');
  await page.selectOption('#taskList [data-task-status="1"]', 'done');
  assert.equal((await readRecord(page)).tasks[0].status, 'done');

  // The page keeps working: a new task goes into the repaired list.
  await page.fill('#taskTitle', 'Na import');
  await page.click('#taskForm button[type="submit"]');
  assert.equal((await readRecord(page)).tasks.at(-1).title, 'Na import');
  assert.deepEqual(page.errors, []);
});

/** What the browser counts against the origin's quota, in bytes. */
const usageOf = async (cdp) => (await cdp.send('Storage.getUsageAndQuota', { origin: ORIGIN })).usage;

async function waitForUsage(cdp, test, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (let usage = await usageOf(cdp); !test(usage); usage = await usageOf(cdp)) {
    if (Date.now() > deadline) throw new Error(`the storage still counts ${usage} bytes`);
    await new Promise((resolve) => { setTimeout(resolve, 20); });
  }
}

test('a snapshot that the browser\'s storage cannot hold is taken back, with a message, and the label kept', async () => {
  // The browser reports room to spare, so the check before the attempt lets the snapshot
  // through, and the refused save must still be taken back.
  const context = await h.newContext();
  const cdp = await limitStorage(context, 5.4 * (1 << 20));
  const page = await openApp(context, { fixedTime: MOMENT });
  // About 1.5 million characters that no compression shrinks: the record and two snapshots
  // fit in 5.4 MB (4.4 MB measured), a third (6 MB) does not.
  const desc = randomBytes(1125000).toString('base64');
  await storeRecord(page, { ...FRESH, events: [{ id: 'ev_big', date: '2026-01-02', title: 'Groot', desc }] });
  for (const label of ['Een', 'Twee']) {
    await page.fill('#snapshotLabel', label);
    await page.click('#snapshotBtn');
    await page.locator('#snapshotList .snapshot b').filter({ hasText: label }).waitFor();
  }
  assert.equal((await readRecord(page)).snapshots.length, 2);
  const usedByTwo = await usageOf(cdp);
  await page.fill('#snapshotLabel', 'Drie');
  const told = answerNextDialog(page, 'accept');
  await page.click('#snapshotBtn');
  assert.equal((await told).message,
    'De momentopname is niet gemaakt: de lokale opslag van de browser is vol. Maak een export met "Exporteer dossier" om het dossier met zijn momentopnames te bewaren.');
  assert.equal(await page.inputValue('#snapshotLabel'), 'Drie');
  assert.equal(await page.locator('#snapshotList .snapshot').count(), 2);
  assert.deepEqual((await readRecord(page)).snapshots.map((s) => s.label), ['Een', 'Twee']);
  assert.equal(await page.locator('#saveWarning').isHidden(), true, 'the record without it is stored again');
  // Later changes are stored as before, once the browser has let go of what it wrote of the
  // refused snapshot (it counts against the quota until then).
  await waitForUsage(cdp, (usage) => usage <= usedByTwo);
  await page.fill('#caseName', 'Na de melding');
  assert.equal((await readRecord(page)).caseName, 'Na de melding');
});

test('a record nested too deep to write is told: refused as an import, and for the export and a snapshot, and no file is made', async () => {
  const page = await h.open();
  page.on('download', () => page.errors.push('a download was made'));
  const depth = 100000;
  const item = `{"id":"ev_diep","date":"2026-01-02","title":"Diep genest","desc":${'['.repeat(depth)}${']'.repeat(depth)}}`;
  // It cannot be stored, so an import of it is refused before anything changes.
  const refused = answerNextDialog(page, 'accept');
  await importText(page, `{"events":[${item}],"evidence":[]}`);
  assert.equal((await refused).message, 'Het dossier kan niet geïmporteerd worden: een gegeven is te diep genest. Er is niets veranderd.');
  assert.equal(await readRecord(page), null);
  assert.equal(await page.locator('#timeline .event').count(), 0);
  // One that lies stored all the same (written by other means) is shown, and cannot be written out.
  await storeRecord(page, { events: [rawItem(item)], evidence: [] });
  await shows(page, 'timeline', 'Diep genest');
  const cases = [
    ['#exportBtn', 'Het dossier kon niet geëxporteerd worden: een gegeven is te diep genest. Er werd geen bestand gemaakt.', '#backupStatus'],
    ['#snapshotBtn', 'De momentopname kon niet gemaakt worden: een gegeven is te diep genest.', '#snapshotStatus'],
  ];
  for (const [button, message, line] of cases) {
    const told = answerNextDialog(page, 'accept');
    await page.click(button);
    assert.equal((await told).message, message);
    assert.equal(await page.textContent(line), message, `${button}: the failure stays on the page`);
  }
  assert.equal(await page.locator('#snapshotList .snapshot').count(), 0);
  assert.deepEqual(page.errors, []);
});

test('stored numbers that cannot be read as numbers fall back to their defaults and every panel renders', async () => {
  const page = await h.open();
  const unreadable = { toString: 1, valueOf: 1 };
  await importText(page, JSON.stringify({
    gapThreshold: unreadable,
    reminderThreshold: unreadable,
    events: [
      { id: 'ev_1', date: '2025-01-01', title: 'Eerste', evidenceId: 'doc_1', responseStatus: 'pending' },
      { id: 'ev_2', date: '2025-03-01', title: 'Tweede', evidenceId: '', followupSent: { toString: 'x' } },
    ],
    evidence: [{ id: 'doc_1', name: 'brief.pdf', size: unreadable, type: 'application/pdf', zelvoNumber: unreadable }],
    financialStatus: 'constructor',
  }));
  await everyPanelRendered(page);
  assert.deepEqual(page.errors, []);
  assert.deepEqual([await page.inputValue('#gapThreshold'), await page.inputValue('#reminderThreshold')], ['30', '14']);
  await shows(page, 'gapOverview', 'Tijdlijn-gat van 59 dagen');
  await evidenceView(page, 'full');
  await shows(page, 'evidenceList', 'application/pdf · 0 B');
  await shows(page, 'insights', 'Deze staan minstens 14 dagen open.');
  assert.match(await page.innerText('#healthOverall'), /^\d+%$/);
  assert.equal(await page.innerText('#healthFinance'), 'N.v.t.');
});
