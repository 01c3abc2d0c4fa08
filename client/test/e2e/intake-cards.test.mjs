// Evidence intake and the evidence cards in real Chromium on the real launcher: linking an
// event from a card, the card search, progress during a slow intake, drag and drop, "Openen",
// availability that follows the file store, and a window closed halfway through an intake.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import {
  useHarness, readRecord, waitForRecord, waitInPage, saveFromAnotherWindow, FRESH, file, statusText, openEvidence, evidenceView,
} from './harness.mjs';

const h = useHarness({ page: { dialogs: [] } });
const NOW = '2026-08-22T10:00:00+02:00';
const OPFS_AS_PICKER = () => { window.showDirectoryPicker = async () => navigator.storage.getDirectory(); };

/**
 * Digests take `ms` each, one after another, as on a slow machine: an intake of small files runs
 * long enough to watch. `window.holdDigests()` makes the next ones wait for `window.releaseDigests()`;
 * `window.digestsDone` counts those finished.
 */
const slowDigest = (ms) => [([delay]) => {
  const digest = crypto.subtle.digest.bind(crypto.subtle);
  let queue = Promise.resolve();
  let gate = null;
  window.digestsDone = 0;
  window.holdDigests = () => {
    let open;
    gate = { promise: new Promise((resolve) => { open = resolve; }), open };
  };
  window.releaseDigests = () => {
    if (gate) gate.open();
    gate = null;
  };
  crypto.subtle.digest = (...args) => {
    queue = queue.then(() => new Promise((resolve) => setTimeout(resolve, delay))).then(() => gate && gate.promise);
    return queue.then(() => digest(...args)).then((result) => {
      window.digestsDone += 1;
      return result;
    });
  };
}, [ms]];

/** An init script with an argument, as addInitScript takes it. */
function initWith([fn, args]) {
  return { content: `(${fn})(${JSON.stringify(args)});` };
}

/** Waits until the live region reads the message. */
const announced = (page, message) => page.waitForFunction((m) => document.getElementById('liveRegion').textContent === m, message);

const evidenceCount = async (page) => (((await readRecord(page)) || { evidence: [] }).evidence || []).length;

async function choose(page, files) {
  const before = await evidenceCount(page);
  await page.setInputFiles('#fileInput', files);
  return waitForRecord(page, (r) => (r || { evidence: [] }).evidence.length === before + files.length);
}

/** The ids the file store holds, read with the platform's own IndexedDB API. */
function storeKeys(page) {
  return page.evaluate(async () => {
    const db = await new Promise((resolve, reject) => {
      const open = indexedDB.open('zelvo_light_files_v1');
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
    try {
      if (!db.objectStoreNames.contains('files')) return [];
      return await new Promise((resolve, reject) => {
        const keys = db.transaction('files').objectStore('files').getAllKeys();
        keys.onsuccess = () => resolve(keys.result.map(String));
        keys.onerror = () => reject(keys.error);
      });
    } finally {
      db.close();
    }
  });
}

const event = (fields) => ({
  id: 'ev', date: '', type: 'E-mail', title: '', desc: '', actorId: '', tags: [], evidenceId: '', confidence: 'vaststaand',
  followupSent: 'nvt', followupDate: '', responseStatus: 'nvt', responseDate: '', ...fields,
});
const item = (fields) => ({
  id: 'doc', name: 'x.pdf', size: 3, type: 'application/pdf', zelvoCode: '', zelvoNumber: '', zelvoContent: '',
  zelvoDate: '', zelvoDateSource: '', stored: true, hash: '', ...fields,
});

// --- linking from the card ------------------------------------------------------------------
const LINK_DOSSIER = {
  ...FRESH,
  events: [
    event({ id: 'ev_b', date: '2026-05-02', title: 'Zitting jeugdrechter' }),
    event({ id: 'ev_a', date: '2026-03-01', title: 'Brief van het CLB' }),
    event({ id: 'ev_c', date: '', title: 'Telefoon zonder datum' }),
  ],
  evidence: [item({ id: 'doc_1', name: 'beschikking.pdf', zelvoCode: 'JRB', zelvoNumber: '01', zelvoContent: 'beschikking', zelvoDate: '2026-05-02', stored: false })],
};

test('an evidence card links an event: options in timeline order, the tag, the card and the CSV follow', async () => {
  const page = await h.open(LINK_DOSSIER, { init: OPFS_AS_PICKER, fixedTime: NOW });
  await openEvidence(page, 'doc_1');
  const select = page.getByRole('combobox', { name: 'Koppel aan gebeurtenis: JRB01-beschikking-2026-05-02.pdf' });
  await select.focus();
  assert.deepEqual(await select.locator('option').allTextContents(), [
    'Koppel aan gebeurtenis…', 'Geen datum · Telefoon zonder datum', '01/03/2026 · Brief van het CLB', '02/05/2026 · Zitting jeugdrechter',
  ]);

  // Walking the closed select with the arrow keys links nothing; Enter links the one chosen.
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.deepEqual((await readRecord(page)).events.map((e) => e.evidenceId), ['', '', '']);
  await page.keyboard.press('Enter');
  await waitForRecord(page, (r) => r.events[1].evidenceId === 'doc_1');
  assert.deepEqual((await readRecord(page)).events.map((e) => e.evidenceId), ['', 'doc_1', '']);
  await announced(page, 'Bewijsstuk ‘beschikking.pdf’ gekoppeld aan gebeurtenis ‘Brief van het CLB’');

  // With the pointer a choice links at once; a second event may link the same item.
  await page.selectOption('[data-link-doc="doc_1"]', 'ev_b');
  await waitForRecord(page, (r) => r.events[0].evidenceId === 'doc_1');
  const record = await readRecord(page);
  assert.deepEqual(record.events.map((e) => e.evidenceId), ['doc_1', 'doc_1', '']);

  const card = await page.locator('[data-doc="doc_1"]').innerText();
  assert.match(card, /Gekoppeld aan: Zitting jeugdrechter\s*✕, Brief van het CLB\s*✕/);
  const tags = await page.locator('#timeline article.event').evaluateAll((cards) => cards.map((c) => c.innerText));
  assert.equal(tags.filter((t) => t.includes('Geen bewijs gekoppeld')).length, 1, 'only the unlinked event lacks evidence');
  await page.focus('[data-link-doc="doc_1"]');
  assert.ok((await page.locator('[data-link-doc="doc_1"] option').allTextContents()).includes('02/05/2026 · Zitting jeugdrechter ✓'));

  // The analysis folder's timeline names the file for both linked events.
  await page.click('#analysisFolderBtn');
  await statusText(page, 'folderStatus');
  const csv = await page.evaluate(async () => {
    const root = await navigator.storage.getDirectory();
    for await (const [name, handle] of root.entries()) {
      if (!name.startsWith('ZELVO_Analysemap')) continue;
      const overview = await handle.getDirectoryHandle('00_OVERZICHT');
      return (await (await overview.getFileHandle('02_TIJDLIJN.csv')).getFile()).text();
    }
    return '';
  });
  const rows = csv.split('\n').filter((line) => line.includes('beschikking'));
  assert.equal(rows.length, 2, csv);
});

// --- searching the cards ----------------------------------------------------------------------
test('typing a linked event\'s date in "Koppel aan gebeurtenis" reaches that event, not the next one of a like date', async () => {
  const dossier = {
    ...FRESH,
    events: [
      event({ id: 'ev_linked', date: '2025-04-02', title: 'Overdracht gemist', evidenceId: 'doc_1', evidenceIds: ['doc_1'] }),
      event({ id: 'ev_later', date: '2025-10-02', title: 'Zitting familierechtbank' }),
    ],
    evidence: [item({ id: 'doc_1', name: 'foto.pdf', pieceNumber: 1 })],
  };
  const page = await h.open(dossier, { fixedTime: NOW });
  await openEvidence(page, 'doc_1');
  await page.focus('[data-link-doc="doc_1"]');
  await page.keyboard.type('02/04/2025');
  assert.equal(await page.inputValue('[data-link-doc="doc_1"]'), 'ev_linked');
  await page.keyboard.press('Enter');
  await announced(page, 'Bewijsstuk ‘foto.pdf’ is al gekoppeld aan gebeurtenis ‘Overdracht gemist’');
  assert.deepEqual((await readRecord(page)).events.map((e) => e.evidenceIds || []), [['doc_1'], []]);
});

test('the evidence search filters the cards by name, generated name, code, content and date, case- and accent-insensitive', async () => {
  const dossier = {
    ...FRESH,
    evidence: [
      item({ id: 'doc_1', name: 'Beschikking_jeugdrechter.pdf', zelvoCode: 'JRB', zelvoNumber: '01', zelvoContent: 'beschikking', zelvoDate: '2026-05-02' }),
      item({ id: 'doc_2', name: 'mail_school.eml', zelvoCode: 'SCH', zelvoNumber: '01', zelvoContent: 'verslag oudercontact', zelvoDate: '2026-03-14' }),
      item({ id: 'doc_3', name: 'scan.jpg', zelvoCode: 'CLB', zelvoNumber: '02', zelvoContent: 'Réunion école', zelvoDate: '' }),
    ],
  };
  const page = await h.open(dossier);
  const cases = [
    ['beschikking', ['doc_1']],
    ['BESCHIKKING_JEUGD', ['doc_1']], // the original name
    ['sch01-verslag', ['doc_2']], // the generated name
    ['clb', ['doc_3']], // the code
    ['reunion ecole', ['doc_3']], // accents ignored in the record
    ['écôle', ['doc_3']], // and in the query
    ['14/03/2026', ['doc_2']], // the date as shown
    ['2026-05', ['doc_1']], // the date as stored
    ['01', ['doc_1', 'doc_2']],
    ['niets van dit', []],
    ['', ['doc_1', 'doc_2', 'doc_3']],
  ];
  for (const [query, expected] of cases) {
    await page.fill('#evidenceSearch', query);
    const shown = await page.locator('#evidenceList [data-doc]').evaluateAll((cards) => cards.map((c) => c.dataset.doc));
    assert.deepEqual(shown, expected, query);
    const list = await page.locator('#evidenceList').innerText();
    if (expected.length === 3) assert.doesNotMatch(list, /van 3 bewijsstukken/, query);
    else assert.match(list, new RegExp(`${expected.length} van 3 bewijsstukken`), query);
    if (!expected.length) assert.match(list, /Geen bewijsstukken gevonden voor "niets van dit"\./);
  }
  // The search is the page's own state: a change elsewhere keeps it, nothing of it is saved.
  await page.fill('#evidenceSearch', 'clb');
  await openEvidence(page, 'doc_3');
  await page.fill('[data-content="doc_3"]', 'nieuwe inhoud');
  await page.press('[data-content="doc_3"]', 'Tab');
  await waitForRecord(page, (r) => r.evidence[2].zelvoContent === 'nieuwe inhoud');
  assert.deepEqual(await page.locator('#evidenceList [data-doc]').evaluateAll((cards) => cards.map((c) => c.dataset.doc)), ['doc_3']);
  assert.ok(!(JSON.stringify(await readRecord(page))).includes('"clb"'));
});

// --- progress, and a window closed halfway -------------------------------------------------
const FILES = Array.from({ length: 6 }, (_, i) => file(`JRB verslag ${i + 1}.pdf`, `inhoud ${i + 1}`));
const MANY = Array.from({ length: 16 }, (_, i) => file(`JRB stuk ${i + 1}.pdf`, `stuk ${i + 1}`));

test('a slow intake shows "Bezig met bestand n van 6…" with a progress bar, the list growing, then the result', async () => {
  const page = await h.open(null, { init: initWith(slowDigest(250)) });
  await page.setInputFiles('#fileInput', FILES);
  const bar = page.getByRole('progressbar', { name: /^Bezig met bestand \d van 6…$/ });
  await bar.waitFor();
  await announced(page, 'Bezig met bestand 1 van 6…');

  // Midway: the label and the bar agree, and the record already holds the files taken in.
  const midway = await waitInPage(page, async () => {
    const label = document.getElementById('intakeLabel').textContent;
    if (label !== 'Bezig met bestand 3 van 6…') return null;
    const bar = document.getElementById('intakeBar');
    const shown = { value: bar.value, max: bar.max };
    // What the record's database lists, read as a start would.
    const saved = await new Promise((resolve) => {
      const open = indexedDB.open('zelvo_light_record_v1');
      open.onsuccess = () => {
        const order = open.result.transaction('parts').objectStore('parts').get('order:evidence');
        order.onsuccess = () => { open.result.close(); resolve((order.result || []).length); };
      };
    });
    return { ...shown, saved };
  });
  assert.deepEqual(midway, { value: 2, max: 6, saved: 2 });
  await page.waitForFunction(() => document.querySelectorAll('#evidenceList [data-doc]').length >= 2
    && document.getElementById('intakeLabel').textContent.startsWith('Bezig'));

  await page.waitForFunction(() => document.getElementById('intakeLabel').textContent === '6 bestanden toegevoegd');
  await announced(page, '6 bestanden toegevoegd');
  const { evidence } = await readRecord(page);
  assert.deepEqual(evidence.map((i) => `${i.name}|${i.zelvoNumber}`), FILES.map((f, i) => `${f.name}|0${i + 1}`));
  assert.deepEqual(evidence.map((i) => i.hash), FILES.map((f) => createHash('sha256').update(f.buffer).digest('hex')));
  assert.deepEqual((await storeKeys(page)).sort(), evidence.map((i) => i.id).sort());
  await page.waitForSelector('#intakeProgress.hidden', { state: 'attached', timeout: 8000 });
});

test('closing the window mid-intake: a warning first, and the items whose files were stored survive', async () => {
  const page = await h.open(null, { init: initWith(slowDigest(500)), dialogs: undefined });
  const context = page.context();
  await page.click('h1'); // a page the user never touched may be left without asking
  await page.setInputFiles('#fileInput', MANY);
  await waitForRecord(page, (r) => (r || { evidence: [] }).evidence.length >= 2);

  // The leave warning comes while the intake runs.
  const warned = new Promise((resolve) => page.once('dialog', async (dialog) => { resolve(dialog.type()); await dialog.dismiss(); }));
  await page.close({ runBeforeUnload: true });
  assert.equal(await warned, 'beforeunload');
  assert.equal(page.isClosed(), false, 'staying was chosen');

  await page.close();
  const again = await context.newPage();
  await again.goto(page.url());
  const { evidence } = await readRecord(again);
  assert.ok(evidence.length >= 2 && evidence.length < MANY.length, `kept ${evidence.length}`);
  assert.deepEqual(evidence.map((i) => i.name), MANY.slice(0, evidence.length).map((f) => f.name), 'the first files, in order');
  const keys = new Set(await storeKeys(again));
  for (const entry of evidence) assert.ok(keys.has(entry.id), `${entry.name} has its file`);
  await evidenceView(again, 'full');
  assert.match(await again.locator('#evidenceList').innerText(), /✓ lokaal beschikbaar/);
});

test('an intake under way appends to the record adopted from another window meanwhile', async () => {
  const page = await h.open(null, { init: initWith(slowDigest(300)) });
  await page.setInputFiles('#fileInput', FILES.slice(0, 4));
  await waitForRecord(page, (r) => (r || { evidence: [] }).evidence.length >= 1);
  // Another window of the page saves a record with an event of its own, and this one adopts it. The
  // intake is held meanwhile, once every file digested so far is in the stored record, so that the
  // other window's record holds every file saved so far (two real windows may each write what the
  // other has not seen yet: keeping one window the editor is another matter).
  await page.evaluate(() => window.holdDigests());
  const done = await page.evaluate(() => window.digestsDone);
  await waitForRecord(page, (r) => r.evidence.length === done);
  await saveFromAnotherWindow(page, (record) => {
    record.events.push({ id: 'ev_other', date: '2026-08-01', type: 'E-mail', title: 'Uit het andere venster', desc: '', actorId: '',
      tags: [], evidenceId: '', confidence: 'vaststaand', followupSent: 'nvt', followupDate: '', responseStatus: 'nvt', responseDate: '' });
  });
  await page.locator('#timeline').filter({ hasText: 'Uit het andere venster' }).waitFor();
  await page.evaluate(() => window.releaseDigests());
  await page.waitForFunction(() => document.getElementById('intakeLabel').textContent === '4 bestanden toegevoegd');
  const record = await readRecord(page);
  assert.deepEqual(record.evidence.map((i) => i.name), FILES.slice(0, 4).map((f) => f.name));
  assert.deepEqual(record.events.map((e) => e.id), ['ev_other']);
});

// --- drag and drop --------------------------------------------------------------------------
/** Dispatches a drag event carrying files on the element; gives whether the page prevented the browser's default. */
function dragFiles(page, selector, type, files) {
  return page.evaluate(([sel, kind, list]) => {
    const transfer = new DataTransfer();
    for (const [name, content, mime] of list) transfer.items.add(new File([content], name, { type: mime }));
    const target = document.querySelector(sel);
    const dragEvent = new DragEvent(kind, { dataTransfer: transfer, bubbles: true, cancelable: true });
    target.dispatchEvent(dragEvent);
    return dragEvent.defaultPrevented;
  }, [selector, type, files]);
}

test('files dropped on the evidence card are taken in as if chosen; a drop anywhere else is refused', async () => {
  const page = await h.open(null);
  const dropped = [['pv_politie_2026-08-01.txt', 'proces-verbaal', 'text/plain'], ['JRB brief.pdf', '%PDF brief', 'application/pdf']];

  // While dragging over the card it shows itself as the drop target; elsewhere a drop is refused.
  assert.equal(await dragFiles(page, '#evidenceList', 'dragover', dropped), true);
  assert.equal(await page.locator('#evidenceCard.drop-target').count(), 1);
  assert.equal(await dragFiles(page, '#timeline', 'dragover', dropped), true);
  assert.equal(await page.locator('#evidenceCard.drop-target').count(), 0);

  for (const outside of ['#timeline', 'body', '#eventTitle']) {
    assert.equal(await dragFiles(page, outside, 'drop', dropped), true, outside);
  }
  await page.waitForTimeout(300);
  assert.equal(await evidenceCount(page), 0, 'nothing taken from a drop outside the card');

  assert.equal(await dragFiles(page, '.evidence-card .file-box', 'drop', dropped), true);
  await waitForRecord(page, (r) => (r || { evidence: [] }).evidence.length === 2);
  assert.equal(await page.locator('#evidenceCard.drop-target').count(), 0);

  // The same files chosen in the input give the same items, but for their ids.
  const viaInput = await h.open(null);
  const chosen = await choose(viaInput, dropped.map(([name, content, mime]) => file(name, content, mime)));
  // Ids differ, and a date taken from the file's own time may differ by the moment it was made.
  const strip = (items) => items.map((entry) => {
    const { zelvoDate, zelvoDateSource, ...rest } = entry;
    return { ...rest, id: '', dated: zelvoDateSource === 'bestandsnaam' ? zelvoDate : '' };
  });
  const { evidence } = await readRecord(page);
  assert.deepEqual(strip(evidence), strip(chosen.evidence));
  assert.deepEqual((await storeKeys(page)).sort(), evidence.map((i) => i.id).sort());
});

// --- "Openen" -------------------------------------------------------------------------------
test('"Openen" shows the stored bytes in a new window; a card without its file has no such button', async () => {
  // Plain text without a declared character set is shown as the bytes stand: ASCII reads back exactly.
  const content = 'Verslag van de zitting\nmet een tweede regel\n';
  const page = await h.open({ ...FRESH, evidence: [item({ id: 'doc_gone', name: 'weg.pdf' })] }, { now: NOW });
  const { evidence } = await choose(page, [file('verslag.txt', content, 'text/plain')]);
  await page.waitForFunction(() => /bestand niet lokaal opgeslagen/.test(document.querySelector('[data-doc="doc_gone"]').innerText));
  await openEvidence(page, 'doc_gone');
  assert.equal(await page.locator('[data-doc="doc_gone"] [data-open-doc]').count(), 0);
  await openEvidence(page, evidence[1].id);

  const context = page.context();
  const [popup] = await Promise.all([
    context.waitForEvent('page'),
    page.getByRole('button', { name: /^Openen: .*verslag/ }).click(),
  ]);
  await popup.waitForLoadState();
  const url = popup.url();
  assert.match(url, /^blob:http:\/\/127\.0\.0\.1:38421\//);
  assert.equal(await popup.evaluate(() => document.body.innerText), content);

  // The address works until it is revoked a minute later; then it opens nothing.
  const opens = async () => {
    const probe = await context.newPage();
    try {
      await probe.goto(url);
      return (await probe.evaluate(() => document.body.innerText)) === content;
    } catch {
      return false;
    } finally {
      await probe.close();
    }
  };
  assert.equal(await opens(), true, 'before the revocation');
  await page.clock.runFor(61000);
  assert.equal(await opens(), false, 'after the revocation');
});

// --- availability that follows the store -----------------------------------------------------
test('after a JSON-only import every file shows as not available, the priority panel says so, the analysis folder agrees', async () => {
  const page = await h.open(null, { init: OPFS_AS_PICKER });
  const chosen = await choose(page, [file('JRB brief.pdf', 'brief'), file('foto.jpg', 'foto', 'image/jpeg')]);
  const kept = chosen.evidence[0];
  // A record from elsewhere: its items claim their files are stored; only one of them is here.
  const imported = {
    ...FRESH,
    evidence: [
      { ...kept },
      item({ id: 'doc_elsewhere_1', name: 'beschikking.pdf', stored: true }),
      item({ id: 'doc_elsewhere_2', name: 'vonnis.pdf' }),
    ],
  };
  await page.setInputFiles('#importFile', { name: 'import.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(imported)) });
  await page.waitForFunction(() => document.querySelectorAll('#evidenceList [data-doc]').length === 3);
  await evidenceView(page, 'full');
  await page.waitForFunction(() => /vonnis/.test(document.getElementById('evidenceList').innerText)
    && /bestand niet lokaal opgeslagen/.test(document.querySelector('[data-doc="doc_elsewhere_1"]').innerText));
  // "Openen" comes with an opened card whose file is here.
  const openButtons = async (id) => {
    await openEvidence(page, id);
    return page.locator('#evidenceList [data-open-doc]').count();
  };
  assert.deepEqual([await openButtons(kept.id), await openButtons('doc_elsewhere_1')], [1, 0]);
  await page.click('#evidenceList [data-close-doc]');
  const lines = await page.locator('#evidenceList [data-doc] .mini:nth-of-type(1)').allInnerTexts();
  assert.deepEqual(lines.map((l) => l.split(' · ').pop()), ['✓ lokaal beschikbaar', '⚠️ bestand niet lokaal opgeslagen', '⚠️ bestand niet lokaal opgeslagen']);
  assert.match(await page.locator('#nowList').innerText(), /2 bewijsstukken hebben geen lokaal bestand\nImporteer een volledige back-up of voeg het bestand opnieuw toe/);
  assert.deepEqual((await readRecord(page)).evidence.map((i) => i.stored), [true, true, true], 'the stored flags stay as recorded');

  await page.click('#analysisFolderBtn');
  assert.match(await statusText(page, 'folderStatus'), /^Analysemap gemaakt: 1 bewijsbestand\(en\) .* 2 bestand\(en\) ontbraken lokaal\./);

  // A start with an empty store: every card says so and the row counts all three.
  await page.evaluate(() => new Promise((resolve) => {
    const request = indexedDB.deleteDatabase('zelvo_light_files_v1');
    request.onsuccess = resolve;
    request.onblocked = resolve;
  }));
  await page.reload();
  await page.waitForFunction(() => /3 bewijsstukken hebben geen lokaal bestand/.test(document.getElementById('nowList').innerText));
  assert.equal(await openButtons(kept.id), 0);
});
