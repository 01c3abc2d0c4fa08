// The evidence register in real Chromium on the real launcher: intake through the file
// input into IndexedDB, naming, document control, the card handlers and a failing store.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  useHarness, openApp, readRecord, storeRecord, waitForRecord, file, openEvidence, evidenceView, removeByCard,
} from './harness.mjs';

const h = useHarness();
const NOW = '2026-08-22T10:00:00+02:00';

/** sha256sum of the same bytes, as the reference for the page's digest. */
function sha256sumOf(buffers) {
  const dir = mkdtempSync(join(tmpdir(), 'zelvo-digest-'));
  try {
    const paths = buffers.map((buffer, i) => {
      const path = join(dir, String(i));
      writeFileSync(path, buffer);
      return path;
    });
    return execFileSync('sha256sum', paths, { encoding: 'utf8' }).trim().split('\n').map((line) => line.split(/\s+/)[0]);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

async function choose(page, files) {
  const before = ((await readRecord(page)) || { evidence: [] }).evidence.length;
  await page.setInputFiles('#fileInput', files);
  await waitForRecord(page, (r) => ((r || { evidence: [] }).evidence || []).length === before + files.length);
}

/** The file-store entry under an id, read with the platform's own IndexedDB API. */
function storedEntry(page, id) {
  return page.evaluate(async (key) => {
    const db = await new Promise((resolve, reject) => {
      const open = indexedDB.open('zelvo_light_files_v1');
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
    try {
      const value = await new Promise((resolve, reject) => {
        const get = db.transaction('files').objectStore('files').get(key);
        get.onsuccess = () => resolve(get.result);
        get.onerror = () => reject(get.error);
      });
      if (value === undefined) return null;
      return { isFile: value instanceof File, name: value.name, type: value.type, size: value.size, lastModified: value.lastModified, text: await value.text() };
    } finally {
      db.close();
    }
  }, id);
}

/** The text of every card, the list shown as full cards. */
async function cardTexts(page) {
  await evidenceView(page, 'full');
  return page.locator('#evidenceList .event').allInnerTexts();
}

test('several files at once: numbers, types, digests, stored copies and document control', async () => {
  const context = await h.newContext();
  const page = await openApp(context, { now: NOW });
  const chosen = [
    file('JRB verslag zitting 2024-03-14.pdf', 'verslag van de zitting'),
    file('jrb_brief.pdf', 'brief aan de jeugdrechtbank'),
    file('pv_politie_jrb.txt', 'proces-verbaal', 'text/plain'),
    file('lege notitie.txt', '', 'text/plain'),
    file('lege notitie kopie.txt', '', 'text/plain'),
  ];
  await choose(page, chosen);
  // Without a MIME type (which setInputFiles always supplies) the type comes from the name;
  // these two also carry chosen modification times.
  const march12 = Date.UTC(2024, 2, 12, 9, 0); // 10:00 in Brussels
  await page.evaluate((modified) => {
    const input = document.getElementById('fileInput');
    const transfer = new DataTransfer();
    transfer.items.add(new File(['mail'], 'bericht.msg', { type: '', lastModified: modified }));
    transfer.items.add(new File(['lees'], 'LEESMIJ', { type: '', lastModified: 0 }));
    input.files = transfer.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }, march12);
  await waitForRecord(page, (r) => r && r.evidence.length === 7);
  assert.equal(await page.$eval('#fileInput', (input) => input.files.length), 0, 'input emptied');

  // The very same file once more: a new choice, a new item with the same digest.
  await choose(page, [chosen[1]]);

  const { evidence } = await readRecord(page);
  assert.deepEqual(
    evidence.map((i) => [i.name, i.zelvoCode, i.zelvoNumber, i.type, i.size, i.stored]),
    [
      ['JRB verslag zitting 2024-03-14.pdf', 'JRB', '01', 'application/pdf', 22, true],
      ['jrb_brief.pdf', 'JRB', '02', 'application/pdf', 27, true],
      ['pv_politie_jrb.txt', 'JRB', '03', 'text/plain', 14, true],
      ['lege notitie.txt', 'DOC', '01', 'text/plain', 0, true],
      ['lege notitie kopie.txt', 'DOC', '02', 'text/plain', 0, true],
      ['bericht.msg', 'MAIL', '01', 'MSG', 4, true],
      ['LEESMIJ', 'DOC', '03', 'LEESMIJ', 4, true],
      ['jrb_brief.pdf', 'JRB', '04', 'application/pdf', 27, true],
    ],
  );
  assert.equal(new Set(evidence.map((i) => i.id)).size, evidence.length);
  for (const item of evidence) assert.match(item.id, /^doc_[0-9a-z]{10,}$/);
  const allChosen = [...chosen, file('bericht.msg', 'mail', ''), file('LEESMIJ', 'lees', ''), chosen[1]];
  assert.deepEqual(evidence.map((i) => i.hash), sha256sumOf(allChosen.map((f) => f.buffer)));
  const dates = evidence.map((i) => [i.zelvoDate, i.zelvoDateSource]);
  assert.deepEqual(dates[0], ['2024-03-14', 'bestandsnaam']);
  assert.deepEqual(dates[5], ['2024-03-12', 'bestandsdatum']);
  assert.deepEqual(dates[6], ['', 'handmatig'], 'a modification time of 0 counts as none');
  const briefDate = evidence[1].zelvoDate;
  assert.match(briefDate, /^\d{4}-\d{2}-\d{2}$/);
  assert.equal(evidence[1].zelvoDateSource, 'bestandsdatum');
  assert.deepEqual(Object.keys(evidence[0]), [
    'id', 'name', 'size', 'type', 'zelvoCode', 'zelvoNumber', 'zelvoContent', 'zelvoDate', 'zelvoDateSource', 'stored', 'hash', 'pieceNumber',
  ]);
  assert.deepEqual(evidence.map((i) => i.pieceNumber), [1, 2, 3, 4, 5, 6, 7, 8], 'numbered as they joined');

  // The copies outlive a reload, with their content and properties.
  await page.reload();
  for (const [i, f] of allChosen.entries()) {
    const entry = await storedEntry(page, evidence[i].id);
    assert.deepEqual(
      { isFile: entry.isFile, name: entry.name, type: entry.type, text: entry.text },
      { isFile: true, name: f.name, type: f.mimeType, text: f.buffer.toString() },
      f.name,
    );
  }
  assert.equal((await storedEntry(page, evidence[5].id)).lastModified, march12);

  const cards = await cardTexts(page);
  assert.equal(cards.length, 8);
  assert.match(cards[1], /application\/pdf · 27 B · ✓ lokaal beschikbaar/);
  assert.match(cards[1], new RegExp(`SHA-256: ${evidence[1].hash.slice(0, 12)}…`));
  assert.ok(cards[1].includes(`ZELVO: JRB02-brief-${briefDate}.pdf`));
  assert.match(cards[3], /text\/plain · 0 B/);
  assert.match(cards[5], /MSG · 4 B/);
  assert.match(cards[6], /LEESMIJ · 4 B/);

  const duplicates = await page.locator('#duplicateOverview .doc-alert').allInnerTexts();
  assert.equal(duplicates.length, 3);
  assert.match(duplicates[0], /🔴 2 groep\(en\) identieke bestanden/);
  assert.equal(duplicates[1].trim(), `JRB02-brief-${briefDate}.pdf\nJRB04-brief-${evidence[7].zelvoDate}.pdf`);
  assert.match(duplicates[2], /DOC01-lege-notitie-/);
  assert.match(duplicates[2], /DOC02-lege-notitie-/);
  const versions = await page.locator('#versionOverview .doc-alert').allInnerTexts();
  assert.equal(versions.length, 2, 'only the two notes are versions; the brief twice is not');
  assert.match(versions[0], /🟠 1 mogelijke versiegroep\(en\)/);

  const options = await page.locator('#eventEvidence label').allInnerTexts();
  assert.deepEqual(options, evidence.map((i) => `Stuk ${i.pieceNumber} · ${i.name}`));
});

test('a file larger than what is read whole is digested piece by piece, with the digest sha256sum gives', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'zelvo-large-'));
  try {
    // Just over 32 MB, in a pattern no piece of which repeats at the piece boundaries.
    const large = Buffer.alloc((32 << 20) + 12345);
    for (let i = 0; i + 4 <= large.length; i += 4) large.writeUInt32LE((i * 2654435761) >>> 0, i);
    const path = join(dir, 'OCJ opname zitting 2024-03-14.mp4');
    writeFileSync(path, large);
    const page = await openApp(await h.newContext(), { now: NOW });
    await page.setInputFiles('#fileInput', path);
    const [item] = (await waitForRecord(page, (record) => (record?.evidence || []).length === 1)).evidence;
    assert.deepEqual([item.size, item.hash, item.stored], [large.length, sha256sumOf([large])[0], true]);
    const storedSize = await page.evaluate((id) => new Promise((resolve) => {
      const open = indexedDB.open('zelvo_light_files_v1');
      open.onsuccess = () => {
        const get = open.result.transaction('files').objectStore('files').get(id);
        get.onsuccess = () => { open.result.close(); resolve(get.result ? get.result.size : -1); };
      };
    }), item.id);
    assert.equal(storedSize, large.length, 'the copy is the whole file');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('an empty panel shows its notes, and choosing nothing registers nothing', async () => {
  const page = await openApp(await h.newContext());
  await page.setInputFiles('#fileInput', []);
  await page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
  assert.equal(((await readRecord(page)) || { evidence: [] }).evidence.length, 0);
  assert.equal((await page.locator('#evidenceList').innerText()).trim(), 'Nog geen bewijsstukken geregistreerd.');
  assert.match(await page.locator('#duplicateOverview').innerText(), /🟢 Geen identieke bestanden gevonden/);
  assert.match(await page.locator('#versionOverview').innerText(), /🟢 Geen duidelijke versiegroepen gevonden/);
});

const doc = (id, fields) => ({
  id, name: `${id}.pdf`, size: 10, type: 'application/pdf', zelvoCode: '', zelvoNumber: '', zelvoContent: '', zelvoDate: '',
  zelvoDateSource: '', stored: true, hash: '', ...fields,
});

test('card inputs and buttons change the item, save and re-render', async () => {
  const context = await h.newContext();
  const page = await openApp(context, { now: NOW });
  await storeRecord(page, {
    evidence: [
      doc('doc_a', { zelvoCode: 'OCJ', zelvoNumber: '01', zelvoContent: 'brief' }),
      doc('doc_b', { zelvoCode: 'OCJ', zelvoNumber: '03' }),
      doc('doc_c', { name: 'verslag.pdf', zelvoCode: 'JRB', zelvoNumber: '05', zelvoContent: 'eigen tekst', zelvoDate: '2024-03-12', zelvoDateSource: 'bestandsdatum' }),
      doc('doc_d', { zelvoCode: 'JRB', zelvoNumber: '01' }),
      doc('doc_e', { zelvoCode: 'JRB', zelvoNumber: '02' }),
    ],
  });
  const item = async (id) => (await readRecord(page)).evidence.find((i) => i.id === id);
  const card = page.locator('#evidenceList [data-doc="doc_c"]');

  // The card stays open across each change it saves.
  await openEvidence(page, 'doc_c');
  await page.click('[data-auto="doc_c"]');
  assert.equal((await item('doc_c')).zelvoNumber, '03', 'renumbering can lower a number');

  await page.fill('[data-code="doc_c"]', ' ocj ');
  await page.press('[data-code="doc_c"]', 'Enter');
  await page.waitForFunction(() => document.querySelector('[data-code="doc_c"]').value === 'OCJ');
  assert.deepEqual([(await item('doc_c')).zelvoCode, (await item('doc_c')).zelvoNumber], ['OCJ', '04']);

  await page.fill('[data-content="doc_c"]', '  nieuwe inhoud ');
  await page.locator('[data-content="doc_c"]').blur();
  await page.fill('[data-date="doc_c"]', '2024-05-06');
  await page.locator('[data-date="doc_c"]').blur();
  await page.waitForFunction(() => document.querySelector('#evidenceList').innerText.includes('OCJ04-nieuwe-inhoud-2024-05-06.pdf'));
  assert.deepEqual(
    [(await item('doc_c')).zelvoContent, (await item('doc_c')).zelvoDate, (await item('doc_c')).zelvoDateSource],
    ['nieuwe inhoud', '2024-05-06', 'bestandsdatum'],
  );

  await page.click('[data-auto-fill="doc_c"]');
  const refilled = await item('doc_c');
  assert.deepEqual(
    [refilled.zelvoCode, refilled.zelvoNumber, refilled.zelvoContent, refilled.zelvoDate, refilled.zelvoDateSource],
    ['DOC', '04', 'verslag', '', 'handmatig'],
  );
  assert.match(await card.innerText(), /Nummer: 04 · datumvoorstel: handmatig · Originele naam blijft bewaard\./);
  await page.click('[data-auto="doc_c"]');
  assert.equal((await item('doc_c')).zelvoNumber, '01');

  // A code of blanks is no code: no number, no generated name, no copy button.
  await openEvidence(page, 'doc_b');
  await page.fill('[data-code="doc_b"]', '   ');
  await page.press('[data-code="doc_b"]', 'Enter');
  await page.waitForFunction(() => !document.querySelector('[data-copy-name="doc_b"]'));
  const blank = await item('doc_b');
  assert.deepEqual([blank.zelvoCode, blank.zelvoNumber], ['', '']);
  const blankCard = await page.locator('#evidenceList [data-doc="doc_b"]').innerText();
  assert.match(blankCard, /Nummer: — /);
  assert.doesNotMatch(blankCard, /ZELVO: /);
});

test('moving on from an edited field keeps the focus, the next click and every typed digit', async () => {
  const page = await openApp(await h.newContext(), { now: NOW });
  await storeRecord(page, {
    evidence: [
      doc('doc_a', { zelvoCode: 'JRB', zelvoNumber: '05', zelvoContent: 'oud' }),
      doc('doc_b', { zelvoCode: 'JRB', zelvoNumber: '02' }),
    ],
  });
  const focused = () => page.evaluate(() => {
    const el = document.activeElement;
    return ['data-code', 'data-content', 'data-date'].map((a) => el.getAttribute(a) && `${a}=${el.getAttribute(a)}`).find(Boolean) || el.tagName;
  });
  const itemA = async () => (await readRecord(page)).evidence[0];

  // Tab from the code field lands in the content field of the same card, after the re-render.
  await openEvidence(page, 'doc_a');
  await page.click('[data-code="doc_a"]');
  await page.keyboard.press('End');
  await page.keyboard.type('x');
  await page.keyboard.press('Tab');
  await page.waitForFunction(() => document.querySelector('[data-code="doc_a"]').value === 'JRBX');
  assert.equal(await focused(), 'data-content=doc_a');

  // Typing and then pressing a button of the card: both take effect. (Tab selected the
  // field's text, as it does without a re-render, so the typing replaces it.)
  await page.keyboard.type('nieuw');
  await page.click('[data-auto="doc_a"]');
  assert.deepEqual([(await itemA()).zelvoContent, (await itemA()).zelvoNumber], ['nieuw', '01']);

  // The content field's change rebuilds the list once the click is over, from a zero-delay
  // timer; digits typed before that rebuild would go into a field that is about to be replaced.
  await timersQueuedSoFarHaveRun(page);

  // The browser reports a change at every digit of the year; the date must come out whole.
  // Day and month are equal, so the field's order of day and month does not matter.
  await page.focus('[data-date="doc_a"]');
  await page.keyboard.type('05052024', { delay: 20 });
  assert.equal(await focused(), 'data-date=doc_a', 'still typing in the same field');
  await page.click('#evidenceList .opened b'); // leaving the field
  await page.waitForFunction(() => document.querySelector('#evidenceList').innerText.includes('2024-05-05'));
  assert.equal((await itemA()).zelvoDate, '2024-05-05');
});

test('"Benoem alles automatisch" says how many names change, then fills the gaps and renumbers per code', async () => {
  const page = await openApp(await h.newContext(), { now: NOW, dialogs: [] });
  await storeRecord(page, {
    evidence: [
      doc('doc_1', { zelvoCode: 'JRB', zelvoNumber: '07', zelvoContent: 'eigen', zelvoDate: '2024-01-01', zelvoDateSource: 'bestandsdatum' }),
      doc('doc_2', { name: 'verslag OCJ 2024-02-03.pdf' }),
      doc('doc_3', { zelvoCode: 'jrb ', zelvoNumber: '07' }),
      doc('doc_4', { zelvoCode: '  ' }),
    ],
  });
  await page.click('#autoNameAllBtn');
  await waitForRecord(page, (r) => r.evidence[0].zelvoNumber === '01');
  assert.deepEqual(page.dialogs.map((d) => [d.type, d.message]), [['confirm', '4 van de 4 namen veranderen. Alles automatisch benoemen?']]);
  const { evidence } = await readRecord(page);
  assert.deepEqual(
    evidence.map((i) => [i.zelvoCode, i.zelvoNumber, i.zelvoContent, i.zelvoDate, i.zelvoDateSource]),
    [
      ['JRB', '01', 'eigen', '2024-01-01', 'handmatig'],
      ['OCJ', '01', 'verslag', '2024-02-03', 'bestandsnaam'],
      ['JRB', '02', 'document', '', 'handmatig'], // 'doc_3' is a noise word with its digit
      ['DOC', '01', 'document', '', 'handmatig'],
    ],
  );
});

test('copying the generated name: clipboard with its 1200 ms label, else the prompt', async (t) => {
  const record = { evidence: [doc('doc_a', { zelvoCode: 'OCJ', zelvoNumber: '01', zelvoContent: 'brief', zelvoDate: '2024-03-14' })] };
  const name = 'OCJ01-brief-2024-03-14.pdf';

  await t.test('clipboard available', async () => {
    const context = await h.newContext();
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: 'http://127.0.0.1:38421' });
    const page = await openApp(context, { now: NOW });
    await storeRecord(page, record);
    await openEvidence(page, 'doc_a');
    const button = page.locator('[data-copy-name="doc_a"]');
    const storedBefore = JSON.stringify(await readRecord(page));
    await page.clock.pauseAt(new Date('2026-08-22T10:05:00+02:00'));
    await button.click();
    await page.waitForFunction(() => document.querySelector('[data-copy-name="doc_a"]').textContent === 'Gekopieerd ✓');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), name);
    await page.clock.runFor(1100);
    assert.equal(await button.textContent(), 'Gekopieerd ✓');
    await page.clock.runFor(150);
    assert.equal(await button.textContent(), 'Kopieer ZELVO-naam');
    assert.equal(JSON.stringify(await readRecord(page)), storedBefore, 'nothing saved');
  });

  await t.test('clipboard refused', async () => {
    const context = await h.newContext();
    await context.addInitScript(() => {
      navigator.clipboard.writeText = () => Promise.reject(new DOMException('refused', 'NotAllowedError'));
    });
    const page = await openApp(context, { now: NOW, dialogs: ['dismiss'] });
    await storeRecord(page, record);
    await openEvidence(page, 'doc_a');
    await page.click('[data-copy-name="doc_a"]');
    await assertEventually(() => page.dialogs.length === 1);
    assert.deepEqual(page.dialogs[0], { type: 'prompt', message: 'Kopieer deze naam:', defaultValue: name });
    await page.clock.runFor(1300);
    assert.equal(await page.locator('[data-copy-name="doc_a"]').textContent(), 'Kopieer ZELVO-naam');
  });
});

/** Resolves once every page timer already due has fired (timers of equal delay run in order). */
function timersQueuedSoFarHaveRun(page) {
  return page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

async function assertEventually(condition, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  while (!condition()) {
    if (Date.now() > deadline) assert.fail('condition not reached in time');
    await new Promise((r) => setTimeout(r, 25));
  }
}

test('deleting an item clears its event links and the select, and its stored file once the undo has closed', async () => {
  const context = await h.newContext();
  const page = await openApp(context, { now: NOW });
  await choose(page, [file('JRB bewijs.pdf', 'bewijs'), file('OCJ ander.pdf', 'ander')]);
  const record = await readRecord(page);
  const [gone, kept] = record.evidence;
  const event = (id, evidenceId) => ({
    id, date: '2026-08-01', type: 'E-mail', title: id, desc: 'x', actorId: '', tags: [], evidenceId,
    confidence: 'vaststaand', followupSent: 'nvt', followupDate: '', responseStatus: 'nvt', responseDate: '',
  });
  record.events = [event('ev_1', gone.id), event('ev_2', gone.id), event('ev_3', kept.id)];
  await storeRecord(page, record);
  await page.locator(`#eventEvidence input[value="${gone.id}"]`).check();
  assert.ok(await storedEntry(page, gone.id));

  await removeByCard(page, 'doc', gone.id);
  await waitForRecord(page, (r) => r.evidence.length === 1);
  const after = await readRecord(page);
  assert.deepEqual(after.evidence.map((i) => i.id), [kept.id]);
  assert.deepEqual(after.events.map((e) => e.evidenceId), ['', '', kept.id]);
  assert.deepEqual(await page.$$eval('#eventEvidence input', (boxes) => boxes.map((b) => [b.value, b.checked])), [[kept.id, false]]);
  assert.ok(await storedEntry(page, gone.id), 'kept while the delete can be undone');
  await page.clock.runFor(10000);
  await page.waitForFunction(() => document.getElementById('undoBar').classList.contains('hidden'));
  await page.waitForFunction((id) => new Promise((resolve) => {
    const open = indexedDB.open('zelvo_light_files_v1');
    open.onsuccess = () => {
      const get = open.result.transaction('files').objectStore('files').get(id);
      get.onsuccess = () => { open.result.close(); resolve(get.result === undefined); };
    };
  }), gone.id);
  assert.ok(await storedEntry(page, kept.id));
});

// The file store's failures only: the record has a database of its own.
const STORE_FAILURES = [
  ['the database cannot be opened', () => {
    const open = IDBFactory.prototype.open;
    IDBFactory.prototype.open = function openUnlessFiles(name, ...rest) {
      if (name === 'zelvo_light_files_v1') throw new DOMException('geblokkeerd', 'SecurityError');
      return open.call(this, name, ...rest);
    };
  }],
  ['every write is refused', () => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function putUnlessFiles(...args) {
      if (this.transaction.db.name === 'zelvo_light_files_v1') throw new DOMException('vol', 'QuotaExceededError');
      return put.apply(this, args);
    };
  }],
];

for (const [label, breakStore] of STORE_FAILURES) {
  test(`when ${label}, every file is registered unstored and the page stays usable`, async () => {
    const context = await h.newContext();
    await context.addInitScript(breakStore);
    const page = await openApp(context, { now: NOW, dialogs: [] });
    const chosen = [file('JRB a.pdf', 'a'), file('JRB b.pdf', 'b'), file('c.txt', 'c', 'text/plain')];
    await choose(page, chosen);
    const { evidence } = await readRecord(page);
    assert.deepEqual(evidence.map((i) => [i.zelvoCode, i.zelvoNumber, i.stored]), [['JRB', '01', false], ['JRB', '02', false], ['DOC', '01', false]]);
    assert.deepEqual(evidence.map((i) => i.hash), sha256sumOf(chosen.map((f) => f.buffer)));
    for (const text of await cardTexts(page)) assert.match(text, /⚠️ bestand niet lokaal opgeslagen/);
    await assertEventually(() => page.dialogs.length === 1);
    assert.equal(page.dialogs[0].type, 'alert');
    assert.match(page.dialogs[0].message, /3 van 3 bestanden konden niet lokaal in de app opgeslagen worden/);
    assert.equal(await page.textContent('#evidenceStatus'), page.dialogs[0].message, 'the failure stays on the card');

    // Still usable: deleting (its file-store step fails too) and renaming work.
    await removeByCard(page, 'doc', evidence[2].id);
    await waitForRecord(page, (r) => r.evidence.length === 2);
    await page.click('#autoNameAllBtn');
    assert.deepEqual((await readRecord(page)).evidence.map((i) => i.zelvoNumber), ['01', '02']);
  });
}

/** The file-store module itself, bundled and loaded into the app's origin. */
async function loadFileStore(page) {
  const { build } = await import('esbuild');
  const entry = new URL('../../src/page/filestore.js', import.meta.url).pathname;
  const { outputFiles } = await build({ entryPoints: [entry], bundle: true, format: 'iife', globalName: 'fileStoreModule', write: false, logLevel: 'silent' });
  await page.evaluate(`window.fileStore = (function () { ${outputFiles[0].text}; return fileStoreModule; })()`);
}

test('file store operations: create, replace, read back, delete, clear', async () => {
  const page = await openApp(await h.newContext());
  await loadFileStore(page);
  const result = await page.evaluate(async () => {
    const fs = window.fileStore;
    const db = await fs.openFileDB();
    const shape = { name: db.name, version: db.version, stores: [...db.objectStoreNames] };
    db.close();
    await fs.storeFileBlob('doc_1', new File(['eerste'], 'a.pdf', { type: 'application/pdf', lastModified: 1700000000000 }));
    await fs.storeFileBlob('doc_1', new File(['tweede'], 'b.pdf', { type: 'application/pdf', lastModified: 1710000000000 }));
    await fs.storeFileBlob('doc_2', new File(['x'], 'c.txt', { type: 'text/plain' }));
    const back = await fs.getFileBlob('doc_1');
    const read = { isFile: back instanceof File, name: back.name, type: back.type, lastModified: back.lastModified, text: await back.text() };
    const missing = await fs.getFileBlob('doc_none');
    await fs.deleteFileBlob('doc_none');
    await fs.deleteFileBlob('doc_1');
    const afterDelete = [await fs.getFileBlob('doc_1'), (await fs.getFileBlob('doc_2')) !== null];
    await fs.clearFileDB();
    const afterClear = await fs.getFileBlob('doc_2');
    return { names: [fs.DB_NAME, fs.DB_STORE], shape, read, missing, afterDelete, afterClear };
  });
  assert.deepEqual(result, {
    names: ['zelvo_light_files_v1', 'files'],
    shape: { name: 'zelvo_light_files_v1', version: 2, stores: ['digests', 'files', 'marks'] },
    read: { isFile: true, name: 'b.pdf', type: 'application/pdf', lastModified: 1710000000000, text: 'tweede' },
    missing: null,
    afterDelete: [null, true],
    afterClear: null,
  });
});

test('file store operations reject when the database has no store or a newer version', async () => {
  const cases = [
    ['version 2 without the stores', 2],
    ['a newer version', 3],
  ];
  for (const [label, version] of cases) {
    const page = await openApp(await h.newContext());
    await loadFileStore(page);
    const outcome = await page.evaluate(async (v) => {
      await new Promise((resolve, reject) => {
        const open = indexedDB.open('zelvo_light_files_v1', v);
        open.onsuccess = () => { open.result.close(); resolve(); };
        open.onerror = () => reject(open.error);
      });
      const fs = window.fileStore;
      const settle = (p) => p.then(() => 'resolved', (e) => `rejected ${e && e.name}`);
      return [
        await settle(fs.storeFileBlob('doc_1', new File(['x'], 'x.txt'))),
        await settle(fs.getFileBlob('doc_1')),
        await settle(fs.deleteFileBlob('doc_1')),
        await settle(fs.clearFileDB()),
      ];
    }, version);
    for (const result of outcome) assert.match(result, /^rejected \w+Error$/, label);
  }
});
