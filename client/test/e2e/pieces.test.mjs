// Several sources per fact and the numbered list of pieces in real Chromium on the real
// launcher: documents picked in the event form and the edit form, links added and taken away
// from the evidence card (each undoable and announced), every output naming all links and the
// pieces (cards, CSV files, report, the two folder exports, the bundle for the lawyer, checked
// outside the browser), a full backup and its restore, an older file with single links, and
// piece numbers that stay across deletes, imports and a renumbering with its undo, the number
// of a deleted highest piece included.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, mkdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import {
  useHarness, readRecord, storeRecord, file, download, statusText, answerNextDialog, openEvidence, removeByCard,
} from './harness.mjs';

process.env.TZ = 'Europe/Brussels';
const { buildRecord } = await import('../../src/domain/record.js');
const { timelineCSV, piecesCSV, chronologyCSV, nameMapCSV } = await import('../../src/domain/formats.js');
const { handoffReportHTML } = await import('../../src/render/report.js');
const { bundleListHTML } = await import('../../src/render/pieces.js');
const { exportText } = await import('../../src/domain/backup.js');
const { displayName } = await import('../../src/domain/naming.js');

const NOW = '2026-08-22T10:00:00+02:00';
const OPFS_AS_PICKER = () => { window.showDirectoryPicker = async () => navigator.storage.getDirectory(); };
const h = useHarness({ page: { dialogs: [], fixedTime: NOW, init: OPFS_AS_PICKER } });

/** The saved record once it passes `holds` (the page's policy allows no code sent as text, so it is read until then). */
async function saved(page, holds, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const record = await readRecord(page);
    if (record && holds(record)) return record;
    if (Date.now() > deadline) throw new Error(`the saved record never came to pass: ${holds}`);
    await new Promise((resolve) => { setTimeout(resolve, 20); });
  }
}

const links = (record) => record.events.map((event) => [event.title, event.evidenceId, event.evidenceIds]);
/** The "📎" tags of a timeline card: one per linked file (read as text: a card's body is laid out only near the window). */
const attachments = async (card) => (await card.locator('.tag').allTextContents()).filter((tag) => tag.startsWith('📎'));
const undoText = (page) => page.locator('#undoText').innerText();

/** "Koppel aan gebeurtenis" on an item's card opened for editing: its options are filled when it takes the focus. */
async function linkFromCard(page, itemId, eventId) {
  const select = `[data-link-doc="${itemId}"]`;
  if (!(await page.locator(select).count())) await openEvidence(page, itemId);
  await page.focus(select);
  await page.selectOption(select, eventId);
}

const FILES = [
  file('IMG_20260301_0932.jpg', Buffer.from([0xff, 0xd8, 0xff, 1, 2, 3]), 'image/jpeg'),
  file('WhatsApp Chat met Tom.txt', '01/03/2026, 09:40 - Tom: ik kom niet', 'text/plain'),
  file('mail getuige.eml', 'From: buur\nSubject: overdracht\n\nIk zag het.', 'message/rfc822'),
  file('JRB beschikking 2026-02-10.pdf', '%PDF-1.4 beschikking', 'application/pdf'),
];

async function registerFiles(page, files = FILES) {
  await page.setInputFiles('#fileInput', files);
  return saved(page, (r) => r.evidence.length === files.length);
}

/** Ticks the boxes of the entry form's documents by their labels and adds the event. */
async function addEvent(page, { title, date, documents }) {
  await page.fill('#eventDate', date);
  await page.fill('#eventTitle', title);
  await page.fill('#eventDesc', `Wat er gebeurde: ${title}`);
  for (const name of documents) await page.locator('#eventEvidence').getByLabel(name).check();
  await page.click('#eventForm button[type="submit"]');
}

test('several documents per event: picked in the event form and the edit form, added and taken away from a card, each undoable', async () => {
  const page = await h.open();
  const { evidence } = await registerFiles(page);
  const [photo, chat, mail, decision] = evidence;
  assert.deepEqual(evidence.map((item) => item.pieceNumber), [1, 2, 3, 4], 'numbered as they joined');
  assert.deepEqual(await page.locator('#eventEvidence label').allInnerTexts(), [
    'Stuk 1 · IMG_20260301_0932.jpg', 'Stuk 2 · WhatsApp Chat met Tom.txt', 'Stuk 3 · mail getuige.eml', 'Stuk 4 · JRB beschikking 2026-02-10.pdf',
  ]);

  await addEvent(page, { title: 'Overdracht gemist', date: '2026-03-01', documents: ['Stuk 1 · IMG_20260301_0932.jpg', 'Stuk 2 · WhatsApp Chat met Tom.txt'] });
  let record = await saved(page, (r) => r.events.length === 1);
  assert.deepEqual(links(record), [['Overdracht gemist', photo.id, [photo.id, chat.id]]]);
  assert.equal(await page.locator('#eventEvidence input:checked').count(), 0, 'the form starts empty again');
  const card = page.locator('#timeline article.event').first();
  assert.deepEqual(await attachments(card), ['📎 IMG_20260301_0932.jpg', '📎 WhatsApp Chat met Tom.txt']);

  // A box ticked in the form stays ticked while the page redraws around it (here: one more file).
  await page.locator('#eventEvidence').getByLabel('Stuk 4 · JRB beschikking 2026-02-10.pdf').check();
  await page.setInputFiles('#fileInput', [file('later.pdf', 'later')]);
  await saved(page, (r) => r.evidence.length === 5);
  await page.locator('#eventEvidence').getByLabel('Stuk 5 · later.pdf').waitFor();
  assert.deepEqual(await page.locator('#eventEvidence input:checked').evaluateAll((boxes) => boxes.map((b) => b.value)), [decision.id]);
  await addEvent(page, { title: 'Beschikking', date: '2026-02-10', documents: [] });
  record = await saved(page, (r) => r.events.length === 2);
  const [missed, ruling] = record.events;
  assert.deepEqual(links(record)[1], ['Beschikking', decision.id, [decision.id]], 'the kept box went with the event');

  // "Koppel aan gebeurtenis" on the mail's card adds a third link to the missed hand-over.
  await linkFromCard(page, mail.id, missed.id);
  record = await saved(page, (r) => r.events[0].evidenceIds.length === 3);
  assert.deepEqual(links(record)[0], ['Overdracht gemist', photo.id, [photo.id, chat.id, mail.id]], 'added, nothing replaced');
  assert.equal(await undoText(page), 'Bewijsstuk ‘mail getuige.eml’ gekoppeld aan gebeurtenis ‘Overdracht gemist’');
  await page.click('#undoBtn');
  await saved(page, (r) => r.events[0].evidenceIds.length === 2);
  await linkFromCard(page, mail.id, missed.id);
  await saved(page, (r) => r.events[0].evidenceIds.length === 3);
  // Linking again what is linked changes nothing and says so.
  await linkFromCard(page, mail.id, missed.id);
  await page.waitForFunction(() => document.getElementById('liveRegion').textContent.includes('is al gekoppeld'));
  assert.equal((await readRecord(page)).events[0].evidenceIds.length, 3);

  // The photo's card, opened, names the event; its "✕" takes that one link away, undoably.
  await openEvidence(page, photo.id);
  const photoCard = page.locator(`[data-doc="${photo.id}"]`);
  assert.match(await photoCard.locator('.linked-events').innerText(), /^Gekoppeld aan: Overdracht gemist/);
  const unlink = photoCard.locator(`[data-unlink-ev="${missed.id}"]`);
  assert.match(await unlink.getAttribute('aria-label'), /^Koppeling van ‘.+’ met gebeurtenis ‘Overdracht gemist’ verwijderen$/);
  await unlink.click();
  record = await saved(page, (r) => r.events[0].evidenceIds.length === 2);
  assert.deepEqual(links(record)[0], ['Overdracht gemist', chat.id, [chat.id, mail.id]], 'the next link is the one older versions read');
  assert.match(await undoText(page), /^Koppeling tussen bewijsstuk ‘IMG_20260301_0932\.jpg’ en gebeurtenis ‘Overdracht gemist’ verwijderd$/);
  assert.equal(await photoCard.locator('.linked-events').count(), 0);
  await page.keyboard.press('Control+z');
  record = await saved(page, (r) => r.events[0].evidenceIds.length === 3);
  assert.deepEqual(record.events[0].evidenceIds, [photo.id, chat.id, mail.id], 'undone: back in its place');

  // The edit form shows the links first, in their order; unticking one and ticking another saves both changes.
  await page.click(`[data-edit-ev="${missed.id}"]`);
  const form = page.locator(`form[data-event-form="${missed.id}"]`);
  assert.deepEqual(await form.locator('.doc-pick').allInnerTexts(), [
    'Stuk 1 · IMG_20260301_0932.jpg', 'Stuk 2 · WhatsApp Chat met Tom.txt', 'Stuk 3 · mail getuige.eml',
    'Stuk 4 · JRB beschikking 2026-02-10.pdf', 'Stuk 5 · later.pdf',
  ]);
  await form.getByLabel('Stuk 2 · WhatsApp Chat met Tom.txt').uncheck();
  await form.getByLabel('Stuk 4 · JRB beschikking 2026-02-10.pdf').check();
  await form.getByRole('button', { name: 'Gebeurtenis opslaan' }).click();
  record = await saved(page, (r) => r.events[0].evidenceIds.includes(r.evidence[3].id));
  assert.deepEqual(record.events[0].evidenceIds, [photo.id, mail.id, decision.id]);
  assert.equal(await undoText(page), 'Gebeurtenis ‘Overdracht gemist’ gewijzigd');

  // Deleting a piece takes it out of every event, undoably, and leaves its number unused.
  await linkFromCard(page, photo.id, ruling.id);
  await saved(page, (r) => r.events[1].evidenceIds.length === 2);
  await removeByCard(page, 'doc', photo.id);
  record = await saved(page, (r) => r.evidence.length === 4);
  assert.deepEqual(links(record), [['Overdracht gemist', mail.id, [mail.id, decision.id]], ['Beschikking', decision.id, [decision.id]]]);
  assert.deepEqual(record.evidence.map((item) => item.pieceNumber), [2, 3, 4, 5]);
  await page.click('#undoBtn');
  record = await saved(page, (r) => r.evidence.length === 5);
  assert.deepEqual(links(record), [['Overdracht gemist', photo.id, [photo.id, mail.id, decision.id]], ['Beschikking', decision.id, [decision.id, photo.id]]]);
  assert.deepEqual(page.errors, []);
});

// --- every output ---------------------------------------------------------------------------

/** Every entry of the origin-private file system under `prefix`: folders as "path/" → null, files → bytes. */
async function readTree(page, prefix = '') {
  const entries = await page.evaluate(async () => {
    const out = {};
    const toBase64 = (bytes) => {
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(s);
    };
    async function walk(dir, path) {
      for await (const [name, handle] of dir.entries()) {
        if (handle.kind === 'directory') {
          out[`${path}${name}/`] = null;
          await walk(handle, `${path}${name}/`);
        } else {
          out[path + name] = toBase64(new Uint8Array(await (await handle.getFile()).arrayBuffer()));
        }
      }
    }
    await walk(await navigator.storage.getDirectory(), '');
    return out;
  });
  const tree = new Map();
  for (const path of Object.keys(entries).sort()) {
    if (path.startsWith(prefix) && path !== prefix) tree.set(path.slice(prefix.length), entries[path] === null ? null : Buffer.from(entries[path], 'base64'));
  }
  return tree;
}

/** Writes the tree into a folder on disk and runs `sha256sum -c` there: the lines it gives. */
async function checkedOnDisk(tree) {
  const dir = await mkdtemp(join(tmpdir(), 'zelvo-bundle-'));
  try {
    for (const [path, bytes] of tree) {
      if (bytes === null) continue;
      await mkdir(join(dir, dirname(path)), { recursive: true });
      await writeFile(join(dir, path), bytes);
    }
    return execFileSync('sha256sum', ['-c', 'SHA256SUMS.txt'], { cwd: dir, encoding: 'utf8' }).trim().split('\n');
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

const event = (id, date, title, ids, fields = {}) => ({
  id, date, type: 'E-mail', title, desc: `Beschrijving van ${title}`, actorId: '', tags: [], evidenceId: ids[0] || '', evidenceIds: ids,
  confidence: 'vaststaand', followupSent: 'yes', followupDate: date, responseStatus: 'pending', responseDate: '', ...fields,
});

/** The four files registered, then events resting on several of them (the missed hand-over on three). */
async function linkedDossier(page) {
  const { evidence } = await registerFiles(page);
  const [photo, chat, mail, decision] = evidence.map((item) => item.id);
  const record = await readRecord(page);
  record.caseName = 'Omgangsregeling 2026';
  record.evidence[2].description = 'Mail van de buurman die de overdracht zag';
  record.events = [
    event('ev_1', '2026-03-01', 'Overdracht gemist', [photo, chat, mail], { type: 'Gesprek / telefoon', followupSent: 'no' }),
    event('ev_2', '2026-02-10', 'Beschikking jeugdrechter', [decision], { responseStatus: 'yes', responseDate: '2026-02-12' }),
    { ...event('ev_3', '2026-03-05', 'Oude koppeling', []), evidenceIds: undefined, evidenceId: chat },
    event('ev_4', '2026-03-09', 'Zonder bewijs', [], { followupSent: 'nvt', responseStatus: 'nvt' }),
  ];
  await storeRecord(page, record);
  return readRecord(page);
}

test('every output names all links and the pieces: cards, CSV files, report, both folder exports and the bundle', async () => {
  const page = await h.open();
  const record = await linkedDossier(page);
  const d = buildRecord(record);
  const now = new Date(NOW);
  const [photo, chat, mail] = record.evidence;

  // The cards: one tag per linked file; each piece names the events it supports.
  const missedCard = page.locator('#timeline article.event[data-id="ev_1"]');
  assert.deepEqual(await attachments(missedCard), [`📎 ${photo.name}`, `📎 ${chat.name}`, `📎 ${mail.name}`]);
  assert.deepEqual(await attachments(page.locator('#timeline article.event[data-id="ev_3"]')), [`📎 ${chat.name}`], 'an older single link');
  await openEvidence(page, chat.id);
  assert.match(await page.locator(`[data-doc="${chat.id}"] .linked-events`).innerText(), /Gekoppeld aan: Overdracht gemist\s*✕, Oude koppeling\s*✕/);
  assert.equal(await page.locator(`[data-doc="${mail.id}"] .piece-badge`).innerText(), 'Stuk 3');

  // The list of pieces in the evidence panel, drawn when opened.
  assert.equal(await page.locator('#pieceList').innerHTML(), '');
  await page.click('#pieceListBox summary');
  await page.locator('#pieceList table').waitFor();
  const rows = await page.locator('#pieceList tbody.piece').evaluateAll((bodies) => bodies.map((body) => [...body.rows].map((tr) => [...tr.cells].map((td) => td.innerText))));
  assert.deepEqual(rows.map(([line]) => line[0]), ['Stuk 1', 'Stuk 2', 'Stuk 3', 'Stuk 4']);
  assert.equal(rows[2][0][2], 'Mail van de buurman die de overdracht zag');
  assert.equal(rows[0][1][0], `SHA-256: ${photo.hash.slice(0, 12)}…`, 'the digest short on screen');
  assert.deepEqual(rows[1][0][5].split('\n'), ['01/03/2026 Overdracht gemist', '05/03/2026 Oude koppeling']);

  // The report, downloaded.
  const report = await download(page, 'handoffReportBtn');
  assert.equal(report.text, handoffReportHTML(d, now));
  assert.ok(report.text.includes('<td><b>Overdracht gemist</b><div class="mini">Gesprek / telefoon</div></td><td>stukken 1, 2, 3</td>'));

  // The analysis folder: the timeline joins the names, the two new files beside the others.
  await page.click('#analysisFolderBtn');
  assert.match(await statusText(page, 'folderStatus'), /^Analysemap gemaakt: 4 bewijsbestand\(en\)/);
  const analysis = await readTree(page, 'ZELVO_Analysemap_omgangsregeling-2026_2026-08-22/');
  const overview = (name) => analysis.get(`00_OVERZICHT/${name}`).toString('utf8');
  assert.equal(overview('02_TIJDLIJN.csv'), timelineCSV(d));
  assert.ok(overview('02_TIJDLIJN.csv').includes(`"Overdracht gemist";"Beschrijving van Overdracht gemist";"FOTO01-`));
  assert.match(overview('02_TIJDLIJN.csv'), /"[^"]+\.jpg \| CHAT01-[^"]+\.txt \| MAIL01-[^"]+\.eml"/);
  assert.equal(overview('10_STUKKENLIJST.csv'), piecesCSV(d));
  assert.equal(overview('11_CHRONOLOGIE.csv'), chronologyCSV(d));
  assert.equal(overview('08_OVERDRACHTSRAPPORT.html'), handoffReportHTML(d, now));
  assert.equal(overview('04_ZELVO_DATA.json'), exportText(d, now));
  assert.deepEqual(JSON.parse(overview('04_ZELVO_DATA.json')).events[2].evidenceIds, [chat.id], 'the older link written as a list too');

  // The renamed folder as before: the copies by code and the name list.
  await page.click('#renameFolderBtn');
  await page.waitForFunction(() => document.getElementById('folderStatus').textContent.startsWith('Klaar.'));
  const renamed = await readTree(page, 'ZELVO_Hernoemd_Dossier/');
  assert.equal(renamed.get('ZELVO_naamoverzicht.csv').toString('utf8'), nameMapCSV(d));
  assert.equal([...renamed.keys()].filter((path) => path.endsWith('/')).length, 4, 'one folder per code');

  // The bundle: the copies by number, the list as CSV and as a page, the manifest; checked outside the browser.
  await page.click('#bundleFolderBtn');
  assert.equal(await statusText(page, 'folderStatus'),
    'Stukkenbundel gemaakt in "ZELVO_Stukkenbundel_omgangsregeling-2026_2026-08-22": 4 stuk(ken) gekopieerd + stukkenlijst.');
  const bundle = await readTree(page, 'ZELVO_Stukkenbundel_omgangsregeling-2026_2026-08-22/');
  const copies = [...bundle.keys()].filter((path) => path.startsWith('Stuk '));
  assert.deepEqual(copies, record.evidence.map((item) => `Stuk 0${item.pieceNumber} - ${displayName(item)}`));
  assert.deepEqual([...bundle.keys()].filter((path) => !path.startsWith('Stuk ')), ['00_STUKKENLIJST.csv', '00_STUKKENLIJST.html', 'SHA256SUMS.txt']);
  for (const [i, copy] of copies.entries()) assert.deepEqual(bundle.get(copy), FILES[i].buffer, copy);
  const files = new Map(record.evidence.map((item, i) => [item.id, copies[i]]));
  assert.equal(bundle.get('00_STUKKENLIJST.csv').toString('utf8'), piecesCSV(d, files));
  assert.equal(bundle.get('00_STUKKENLIJST.html').toString('utf8'), bundleListHTML(d, now, files));
  assert.deepEqual(await checkedOnDisk(bundle), copies.map((copy) => `${copy}: OK`));

  // The bundle's page runs nothing and holds every piece with its whole digest.
  const viewer = await page.context().newPage();
  await viewer.setContent(bundle.get('00_STUKKENLIJST.html').toString('utf8'));
  const cells = await viewer.locator('tbody.piece').evaluateAll((bodies) => bodies.map((body) => [body.rows[0].cells[0].innerText, body.rows[0].cells[6].innerText, body.rows[1].innerText]));
  assert.deepEqual(cells, record.evidence.map((item, i) => [`Stuk ${i + 1}`, copies[i], `SHA-256: ${item.hash}`]));
  await viewer.close();

  // "Controleer map" reads the bundle's manifest like the others', and its hint (the button's description) says so.
  assert.match(await page.textContent('#checkFolderHint'), /een hernoemde dossiermap, een analysemap, een stukkenbundel of een uitgepakte volledige back-up\.$/);
  await page.click('#checkFolderBtn');
  await page.waitForFunction(() => document.getElementById('folderCheckResult').textContent.includes('Stukkenbundel'));
  assert.match(await page.textContent('#folderCheckResult'), /Controle van "ZELVO_Stukkenbundel_omgangsregeling-2026_2026-08-22": alle 4 bestanden zijn intact\./);
  assert.deepEqual([page.errors, page.dialogs], [[], []]);
});

// --- backup, restore and older files ----------------------------------------------------------

async function wipe(page) {
  const asked = answerNextDialog(page, 'accept');
  await page.click('#clearBtn');
  await asked;
  await saved(page, (r) => r.evidence.length === 0);
}

test('a second bundle on the same day goes into a folder of its own: no copy of a deleted or renumbered piece lies beside the new list', async () => {
  const page = await h.open(null, { dialogs: undefined });
  await registerFiles(page);
  const first = 'ZELVO_Stukkenbundel_dossier_2026-08-22';
  await page.click('#bundleFolderBtn');
  assert.equal(await statusText(page, 'folderStatus'), `Stukkenbundel gemaakt in "${first}": 4 stuk(ken) gekopieerd + stukkenlijst.`);
  const before = await readTree(page, `${first}/`);

  // Piece 2 goes and the numbers close up: piece 3 becomes "Stuk 2".
  const [, second] = (await readRecord(page)).evidence;
  await removeByCard(page, 'doc', second.id);
  await page.click('#pieceListBox summary');
  const asked = answerNextDialog(page, 'accept');
  await page.click('#renumberPiecesBtn');
  await asked;
  const record = await saved(page, (r) => r.evidence.map((item) => item.pieceNumber).join() === '1,2,3');

  await page.click('#bundleFolderBtn');
  assert.equal(await statusText(page, 'folderStatus'), `Stukkenbundel gemaakt in "${first} (2)": 3 stuk(ken) gekopieerd + stukkenlijst.`);
  const again = await readTree(page, `${first} (2)/`);
  const copies = record.evidence.map((item) => `Stuk 0${item.pieceNumber} - ${displayName(item)}`);
  assert.deepEqual([...again.keys()].filter((path) => path.startsWith('Stuk ')), copies);
  assert.deepEqual(await checkedOnDisk(again), copies.map((copy) => `${copy}: OK`));
  assert.deepEqual(await readTree(page, `${first}/`), before, 'the first bundle is left as it was');
  assert.deepEqual(page.errors, []);
});

/** The OPFS as the picked folder; the copies of pieces after the first two wait until `letCopiesGo()`. */
const HOLD_BUNDLE_COPIES = () => {
  window.showDirectoryPicker = async () => navigator.storage.getDirectory();
  window.copiesBegun = 0;
  window.copiesHeld = 0;
  const mayGo = new Promise((resolve) => { window.letCopiesGo = resolve; });
  const createWritable = FileSystemFileHandle.prototype.createWritable;
  FileSystemFileHandle.prototype.createWritable = async function held(...args) {
    if (this.name.startsWith('Stuk ')) {
      window.copiesBegun += 1;
      if (window.copiesBegun > 2) {
        window.copiesHeld += 1;
        await mayGo;
      }
    }
    return createWritable.apply(this, args);
  };
};

test('the bundle can be stopped: the copies under way end whole, no other begins, and the folder is said to be incomplete', async () => {
  const page = await h.open(null, { init: HOLD_BUNDLE_COPIES });
  const files = Array.from({ length: 20 }, (_, i) => file(`brief ${i + 1}.pdf`, `%PDF-1.4 brief ${i + 1}`, 'application/pdf'));
  const { evidence } = await registerFiles(page, files);
  await page.click('#bundleFolderBtn');
  // Two copies stand; the eight writers each wait on the next one.
  await page.waitForFunction(() => window.copiesHeld === 8);
  const stop = page.getByRole('button', { name: 'Stukkenbundel stoppen' });
  await stop.click();
  await page.evaluate(() => window.letCopiesGo());
  const folder = 'ZELVO_Stukkenbundel_dossier_2026-08-22';
  assert.equal(await statusText(page, 'folderStatus'), `Stukkenbundel gestopt na 10 van 20 stukken. De map "${folder}" is onvolledig: `
    + 'de stukkenlijst en SHA256SUMS.txt ontbreken. Geef die map niet aan je advocaat; maak de stukkenbundel opnieuw wanneer je hem nodig hebt.');
  const tree = await readTree(page, `${folder}/`);
  const copies = evidence.slice(0, 10).map((item) => `Stuk ${String(item.pieceNumber).padStart(2, '0')} - ${displayName(item)}`);
  assert.deepEqual([...tree.keys()], copies, 'the ten begun, each whole; no list and no SHA256SUMS.txt');
  assert.deepEqual([...tree.values()].map(String), files.slice(0, 10).map((f) => String(f.buffer)));
  assert.equal(await page.evaluate(() => window.copiesBegun), 10, 'none begun after the stop');
  assert.equal(await stop.isVisible(), false);
  assert.ok(await page.isEnabled('#bundleFolderBtn'));

  // The next bundle is whole, in a folder of its own; the check's button is named for the check again.
  await page.click('#bundleFolderBtn');
  assert.equal(await statusText(page, 'folderStatus'), `Stukkenbundel gemaakt in "${folder} (2)": 20 stuk(ken) gekopieerd + stukkenlijst.`);
  assert.equal((await checkedOnDisk(await readTree(page, `${folder} (2)/`))).length, 20);
  await page.click('#checkFolderBtn');
  assert.match(await statusText(page, 'folderStatus'), new RegExp(`^Controle van "${folder} \\(2\\)": alle 20 bestanden zijn intact\\.`));
  assert.equal(await page.textContent('#folderCancelBtn'), 'Controle stoppen');
  assert.deepEqual([page.errors, page.dialogs], [[], []]);
});

/** The lines each piece's number and date take in the panel's list (text rectangles with distinct tops). */
function numberAndDateLines(page) {
  return page.locator('#pieceList tbody.piece tr:first-child').evaluateAll((rows) => rows.map((row) => [...row.cells].slice(0, 2).map((cell) => {
    const range = document.createRange();
    range.selectNodeContents(cell);
    return [cell.innerText, new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size];
  })));
}

test('the list of pieces in the evidence panel keeps each number and date on one line, at a phone\'s width and a desktop\'s', async () => {
  const page = await h.open();
  await registerFiles(page);
  await page.click('#pieceListBox summary');
  await page.locator('#pieceList table').waitFor();
  for (const width of [390, 1280]) {
    await page.setViewportSize({ width, height: 900 });
    const cells = await numberAndDateLines(page);
    assert.deepEqual(cells.map(([[number]]) => number), ['Stuk 1', 'Stuk 2', 'Stuk 3', 'Stuk 4']);
    assert.deepEqual(cells, cells.map(([[number], [date]]) => [[number, 1], [date, 1]]), `at ${width} px`);
  }
  assert.deepEqual(page.errors, []);
});

test('a full backup restores every link and number; an older file with single links is read, numbered and written with both', async () => {
  // The backup goes to a download: the save-file picker is taken away.
  const page = await h.open(null, { dialogs: undefined, init: [OPFS_AS_PICKER, () => { window.showSaveFilePicker = undefined; }] });
  const record = await linkedDossier(page);
  const zip = await download(page, 'fullBackupBtn');
  await wipe(page);
  await page.setInputFiles('#importFile', { name: zip.name, mimeType: 'application/zip', buffer: zip.bytes });
  await page.locator('#backupStatus').filter({ hasText: 'Volledige back-up teruggezet' }).waitFor();
  const restored = await readRecord(page);
  assert.deepEqual(restored.evidence, record.evidence);
  assert.deepEqual([record.highestPieceNumber, restored.highestPieceNumber], [4, 4], 'the highest number given comes back');
  assert.deepEqual(links(restored), links(record).map(([title, id, ids], i) => [title, id, i === 2 ? [record.events[2].evidenceId] : ids]),
    'the older link comes back as a list too: the backup holds the export');
  assert.deepEqual(await attachments(page.locator('#timeline article.event[data-id="ev_1"]')), record.evidence.slice(0, 3).map((item) => `📎 ${item.name}`));

  // A file of an older version: one link per event, no piece numbers.
  const old = {
    app: 'ZELVO Light', version: '2.1', exportedAt: '2026-01-01T10:00:00.000Z', caseName: 'Oud dossier',
    events: [
      { id: 'ev_a', date: '2026-01-02', type: 'E-mail', title: 'Mail school', desc: '', actorId: '', tags: [], evidenceId: 'doc_b',
        confidence: 'vaststaand', followupSent: 'nvt', followupDate: '', responseStatus: 'nvt', responseDate: '' },
      { id: 'ev_b', date: '2026-01-03', type: 'Brief', title: 'Brief CLB', desc: '', actorId: '', tags: [], evidenceId: '',
        confidence: 'onbevestigd', followupSent: 'nvt', followupDate: '', responseStatus: 'nvt', responseDate: '' },
    ],
    evidence: [
      { id: 'doc_a', name: 'a.pdf', size: 1, type: 'application/pdf', zelvoCode: 'JRB', zelvoNumber: '01', zelvoContent: 'a', zelvoDate: '', stored: false, hash: '' },
      { id: 'doc_b', name: 'b.pdf', size: 1, type: 'application/pdf', zelvoCode: 'SCHOOL', zelvoNumber: '01', zelvoContent: 'b', zelvoDate: '', stored: false, hash: '' },
    ],
  };
  const asked = answerNextDialog(page, 'accept');
  await page.setInputFiles('#importFile', { name: 'oud.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(old)) });
  await asked;
  const imported = await saved(page, (r) => r.caseName === 'Oud dossier');
  assert.deepEqual(imported.evidence.map((item) => [item.id, item.pieceNumber]), [['doc_a', 1], ['doc_b', 2]], 'numbered in stored order');
  assert.deepEqual(await attachments(page.locator('#timeline article.event[data-id="ev_a"]')), ['📎 b.pdf']);
  assert.equal(await page.locator('#timeline article.event[data-id="ev_b"]').getAttribute('data-flag-missing'), '1');
  const exported = JSON.parse((await download(page, 'exportBtn')).text);
  assert.deepEqual(exported.events.map((e) => [e.evidenceId, e.evidenceIds]), [['doc_b', ['doc_b']], ['', []]]);
  assert.deepEqual(Object.keys(exported.events[0]).slice(7, 9), ['evidenceId', 'evidenceIds']);
  assert.deepEqual(page.errors, []);
});

test('piece numbers stay across a delete, an import and a renumbering, which asks first and can be undone', async () => {
  const page = await h.open(null, { dialogs: undefined });
  await registerFiles(page);
  const [, second] = (await readRecord(page)).evidence;
  await removeByCard(page, 'doc', second.id);
  await saved(page, (r) => r.evidence.length === 3);
  await page.setInputFiles('#fileInput', [file('nieuw.pdf', 'nieuw')]);
  const record = await saved(page, (r) => r.evidence.length === 4);
  assert.deepEqual(record.evidence.map((item) => item.pieceNumber), [1, 3, 4, 5], 'a deleted piece leaves its number unused');

  // Its own export read back: the same numbers.
  const exported = await download(page, 'exportBtn');
  const asked = answerNextDialog(page, 'accept');
  await page.setInputFiles('#importFile', { name: exported.name, mimeType: 'application/json', buffer: exported.bytes });
  await asked;
  await page.locator('#undoText').filter({ hasText: 'Dossier geïmporteerd' }).waitFor();
  assert.deepEqual((await readRecord(page)).evidence.map((item) => item.pieceNumber), [1, 3, 4, 5]);

  // Declined, nothing changes; accepted, the gaps close; undone, the numbers come back.
  await page.click('#pieceListBox summary');
  const declined = answerNextDialog(page, 'dismiss');
  await page.click('#renumberPiecesBtn');
  assert.match((await declined).message, /^Stukken hernummeren\? /);
  assert.deepEqual((await readRecord(page)).evidence.map((item) => item.pieceNumber), [1, 3, 4, 5]);
  const accepted = answerNextDialog(page, 'accept');
  await page.click('#renumberPiecesBtn');
  await accepted;
  await saved(page, (r) => r.evidence.map((item) => item.pieceNumber).join() === '1,2,3,4');
  assert.equal(await undoText(page), 'Stukken hernummerd: 3 stukken kregen een ander nummer');
  assert.deepEqual(await page.locator('#pieceList tbody.piece tr:first-child td:first-child').allInnerTexts(), ['Stuk 1', 'Stuk 2', 'Stuk 3', 'Stuk 4']);
  await page.click('#undoBtn');
  await saved(page, (r) => r.evidence.map((item) => item.pieceNumber).join() === '1,3,4,5');
  await page.locator('#pieceList tbody.piece tr:first-child td:first-child').filter({ hasText: 'Stuk 5' }).waitFor();

  // Without gaps there is nothing to ask.
  const again = answerNextDialog(page, 'accept');
  await page.click('#renumberPiecesBtn');
  await again;
  await saved(page, (r) => r.evidence.map((item) => item.pieceNumber).join() === '1,2,3,4');
  let dialogs = 0;
  page.on('dialog', () => { dialogs += 1; });
  await page.click('#renumberPiecesBtn');
  await page.locator('#pieceListStatus').filter({ hasText: 'De nummers sluiten al aan: er is niets te hernummeren.' }).waitFor();
  assert.equal(dialogs, 0);
  assert.deepEqual(page.errors, []);
});

test('the number of a deleted highest piece is not given to the next file; a renumbering frees it, and its undo takes it back', async () => {
  const page = await h.open(null, { dialogs: undefined });
  const { evidence } = await registerFiles(page);
  const piecesOf = (record) => [record.evidence.map((item) => item.pieceNumber), record.highestPieceNumber];
  const badge = (id) => page.locator(`[data-doc="${id}"] .piece-badge`).innerText();
  await removeByCard(page, 'doc', evidence[3].id);
  await saved(page, (r) => r.evidence.length === 3);
  await page.setInputFiles('#fileInput', [file('nieuw.pdf', 'nieuw')]);
  const taken = await saved(page, (r) => r.evidence.length === 4);
  assert.deepEqual(piecesOf(taken), [[1, 2, 3, 5], 5], 'stuk 4 stays the deleted file’s');
  assert.equal(await badge(taken.evidence[3].id), 'Stuk 5');
  const exported = JSON.parse((await download(page, 'exportBtn')).text);
  assert.equal(exported.highestPieceNumber, 5);

  // Renumbered, the new file takes the 4 and the next file would get 5; undone, both come back.
  await page.click('#pieceListBox summary');
  const asked = answerNextDialog(page, 'accept');
  await page.click('#renumberPiecesBtn');
  assert.match((await asked).message, /^Stukken hernummeren\? De stukken krijgen de nummers 1, 2, 3/);
  assert.deepEqual(piecesOf(await saved(page, (r) => r.highestPieceNumber === 4)), [[1, 2, 3, 4], 4]);
  assert.equal(await undoText(page), 'Stukken hernummerd: 1 stuk kreeg een ander nummer');
  await page.click('#undoBtn');
  assert.deepEqual(piecesOf(await saved(page, (r) => r.highestPieceNumber === 5)), [[1, 2, 3, 5], 5]);
  await page.locator(`[data-doc="${taken.evidence[3].id}"] .piece-badge`).filter({ hasText: 'Stuk 5' }).waitFor();

  // Stuk 5 deleted too: no piece changes its number, yet a renumbering frees 4 and 5, once asked.
  await removeByCard(page, 'doc', taken.evidence[3].id);
  await saved(page, (r) => r.evidence.length === 3);
  const freed = answerNextDialog(page, 'accept');
  await page.click('#renumberPiecesBtn');
  assert.match((await freed).message, /^Stukken hernummeren\? De stukken houden hun nummer, .* het volgende nieuwe stuk krijgt nummer 4 in plaats van 6\./);
  await saved(page, (r) => r.highestPieceNumber === 3);
  assert.equal(await undoText(page), 'Stukken hernummerd: geen stuk kreeg een ander nummer, het volgende nieuwe stuk krijgt nummer 4');
  await page.setInputFiles('#fileInput', [file('later.pdf', 'later')]);
  assert.deepEqual(piecesOf(await saved(page, (r) => r.evidence.length === 4)), [[1, 2, 3, 4], 4]);
  assert.deepEqual(page.errors, []);
});
