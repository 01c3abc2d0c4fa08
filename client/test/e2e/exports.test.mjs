// Downloads and folder exports in real Chromium on the real launcher. The
// origin-private file system stands in for the folder that the user picks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useHarness, readRecord, storeRecord, waitForRecord, rawItem, file, download, dialogMessage, statusText, evidenceView,
} from './harness.mjs';

// The expected texts below are built in this process: format dates as the page does.
process.env.TZ = 'Europe/Brussels';
const { buildRecord } = await import('../../src/domain/record.js');
const { generatedZelvoName, displayName } = await import('../../src/domain/naming.js');
const { nameMapCSV, timelineCSV, actionListCSV, actorListCSV, checklistCSV, dossierSummaryText, piecesCSV, chronologyCSV } =
  await import('../../src/domain/formats.js');
const { handoffReportHTML } = await import('../../src/render/report.js');
const { exportText, addDemo } = await import('../../src/domain/backup.js');
const { pieceFileName, pieceDigits } = await import('../../src/domain/pieces.js');

const h = useHarness();

const BOM = Buffer.from([0xef, 0xbb, 0xbf]);
const OPFS_AS_PICKER = () => { window.showDirectoryPicker = async () => navigator.storage.getDirectory(); };

// --- helpers --------------------------------------------------------------------
function newPage({ picker = OPFS_AS_PICKER, initScripts = [], fixedTime } = {}) {
  return h.open(null, { init: [picker, ...initScripts].filter(Boolean), dialogs: [], fixedTime });
}

const OTHER = 'application/octet-stream';

/** The closing line of the folder run just started: the status line under the buttons. */
const folderOutcome = (page) => statusText(page, 'folderStatus');

/** Registers the files through the evidence input and waits until the intake has saved them. */
async function registerFiles(page, files) {
  const before = (await readRecord(page))?.evidence.length ?? 0;
  await page.setInputFiles('#fileInput', files);
  await waitForRecord(page, (r) => ((r || { evidence: [] }).evidence || []).length >= before + files.length);
  return readRecord(page);
}

/** Changes the stored record (the file store keeps its entries) and reloads the page. */
async function patchRecord(page, change) {
  const record = await readRecord(page);
  change(record);
  await storeRecord(page, record);
  return record;
}

/** Every entry of the origin-private file system: folders as "path/" → null, files → bytes. */
async function readTree(page) {
  const entries = await page.evaluate(async () => {
    const out = {};
    const toBase64 = (bytes) => {
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(s);
    };
    async function walk(dir, prefix) {
      for await (const [name, handle] of dir.entries()) {
        if (handle.kind === 'directory') {
          out[`${prefix}${name}/`] = null;
          await walk(handle, `${prefix}${name}/`);
        } else {
          out[prefix + name] = toBase64(new Uint8Array(await (await handle.getFile()).arrayBuffer()));
        }
      }
    }
    await walk(await navigator.storage.getDirectory(), '');
    return out;
  });
  const tree = new Map();
  for (const path of Object.keys(entries).sort()) {
    tree.set(path, entries[path] === null ? null : Buffer.from(entries[path], 'base64'));
  }
  return tree;
}

const utf8 = (text) => Buffer.from(text, 'utf8');

// --- fixtures -----------------------------------------------------------------------
const JRB_FILE = file('JRB_verslag_2026-08-01.pdf', '%PDF-1.4 verslag \u0000\u00ff bytes', 'application/pdf');
const PARKET_FILE = file('PARKET_pv_2026-07-15.pdf', '%PDF-1.4 pv van het parket', 'application/pdf');
const PHOTO_FILE = file('foto.jpg', Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 1, 2, 3, 254, 255]), 'image/jpeg');

/** Three stored files (one left without code) and the demo item, which has no stored file. */
async function dossierWithEvidence(page) {
  await registerFiles(page, [JRB_FILE, PARKET_FILE, PHOTO_FILE]);
  return patchRecord(page, (record) => {
    addDemo(record, new Date());
    record.evidence[2].zelvoCode = '';
  });
}

// --- downloads ------------------------------------------------------------------------

const HOSTILE = {
  caseName: 'Zorg & école <b>',
  actors: [{ id: 'actor_1', name: '<img src=x onerror="window.pwned=1">', role: 'CLB', ref: '' }],
  evidence: [{ id: 'doc_1', name: 'scan "1".pdf', size: 3, type: 'application/pdf', zelvoCode: 'JRB',
    zelvoNumber: '01', zelvoContent: 'verslag; "kort"', zelvoDate: '2026-08-01', stored: false }],
  events: [{ id: 'ev_1', date: '2026-08-01', type: 'E-mail', title: '<script>window.pwned=1</script>',
    desc: 'zei "ja";\nnee', actorId: 'actor_1', tags: [], evidenceId: 'doc_1', confidence: 'vaststaand',
    followupSent: 'nvt', followupDate: '', responseStatus: 'pending', responseDate: '' }],
  tasks: [{ id: 'task_1', title: 'Bellen', type: 'Andere', deadline: '2026-08-25', eventId: 'ev_1',
    priority: 'high', note: '', status: 'open', createdAt: '2026-08-01T10:00:00.000Z' }],
  checklist: { decision: 'unknown' },
};

test('the report and the name list download byte for byte, and the report shows markup as text', async () => {
  const moment = '2026-08-21T12:05:09.000Z';
  const page = await newPage({ fixedTime: moment });
  await storeRecord(page, HOSTILE);
  const record = buildRecord(HOSTILE);

  const report = await download(page, 'handoffReportBtn');
  assert.equal(report.name, 'ZELVO_Overdrachtsrapport_zorg-ecole-b.html');
  assert.equal(report.bytes.toString('utf8'), handoffReportHTML(record, new Date(moment)));
  assert.ok(report.bytes.toString('utf8').includes('<b>Gemaakt:</b> 21/08/2026 om 14:05'));

  const names = await download(page, 'nameMapBtn');
  assert.equal(names.name, 'ZELVO_naamoverzicht.csv');
  assert.deepEqual(names.bytes, Buffer.concat([BOM, utf8(
    '"Originele bestandsnaam";"ZELVO-naam";"Code";"Nummer";"Inhoud";"Datum"\n'
    + '"scan ""1"".pdf";"JRB01-verslag-kort-2026-08-01.pdf";"JRB";"01";"verslag; ""kort""";"2026-08-01"',
  )]));

  // Opened in a browser, the report runs nothing and shows the imported texts literally.
  const viewer = await page.context().newPage();
  await viewer.setContent(report.bytes.toString('utf8'));
  const seen = await viewer.evaluate(() => ({
    pwned: window.pwned === 1,
    scripts: document.scripts.length,
    images: document.images.length,
    title: document.title,
    cells: [...document.querySelectorAll('td')].map((td) => td.textContent),
    dossier: document.querySelector('p').textContent,
  }));
  assert.deepEqual(seen, {
    pwned: false,
    scripts: 0,
    images: 0,
    title: 'ZELVO overdrachtsrapport',
    cells: ['01/08/2026', '<script>window.pwned=1</script>E-mail · <img src=x onerror="window.pwned=1">',
      'stuk 1', 'Schriftelijk bevestigd: Niet van toepassingAntwoord ontvangen: Nog in afwachting', 'zei "ja";nee',
      'Stuk 1', '01/08/2026', 'verslag-kort', 'JRB01-verslag-kort-2026-08-01.pdf', 'JRB',
      '01/08/2026 <script>window.pwned=1</script>', 'SHA-256: —'],
    dossier: 'Dossier: Zorg & école <b>Gemaakt: 21/08/2026 om 14:05',
  });
});

// --- the renamed folder -------------------------------------------------------------------
test('renamed folder: copies equal to the registered bytes, one folder per code, demo item missing', async () => {
  const page = await newPage();
  const record = await dossierWithEvidence(page);
  const [jrb, parket, photo, demo] = record.evidence;

  await page.click('#renameFolderBtn');
  const outcome = [
    'Klaar. 3 bestand(en) gekopieerd en hernoemd. 1 bestand(en) waren niet lokaal beschikbaar.',
    '',
    'Niet gekopieerd, omdat het bestand niet in deze app bewaard is (voeg het opnieuw toe of importeer een volledige back-up):',
    `- ${displayName(demo)}`,
  ].join('\n');
  assert.equal(await folderOutcome(page), outcome);
  // Said where the user looks, without a dialog, and read out in the same words.
  await page.waitForFunction((text) => document.getElementById('liveRegion').textContent === text, outcome);
  assert.deepEqual(page.dialogs, []);
  assert.ok(await page.isVisible('#folderStatus'));

  const root = 'ZELVO_Hernoemd_Dossier/';
  const tree = await readTree(page);
  assert.deepEqual([...tree.keys()], [
    root,
    `${root}JRB/`,
    `${root}JRB/${generatedZelvoName(jrb)}`,
    `${root}OVERIG/`,
    `${root}OVERIG/foto.jpg`,
    `${root}PARKET/`,
    `${root}PARKET/${generatedZelvoName(parket)}`,
    `${root}SHA256SUMS.txt`,
    `${root}ZELVO_naamoverzicht.csv`,
  ]);
  assert.equal(generatedZelvoName(jrb), 'JRB01-verslag-2026-08-01.pdf');
  assert.deepEqual(tree.get(`${root}JRB/${generatedZelvoName(jrb)}`), JRB_FILE.buffer);
  assert.deepEqual(tree.get(`${root}PARKET/${generatedZelvoName(parket)}`), PARKET_FILE.buffer);
  assert.deepEqual(tree.get(`${root}OVERIG/${photo.name}`), PHOTO_FILE.buffer);
  assert.equal(tree.get(`${root}ZELVO_naamoverzicht.csv`).toString('utf8'), nameMapCSV(buildRecord(record)));
  assert.deepEqual(await readRecord(page), record, 'the export changes nothing in the record');
});

test('renamed folder of a dossier without evidence holds only the header of the name list', async () => {
  const page = await newPage();
  await page.click('#renameFolderBtn');
  assert.equal(await folderOutcome(page), 'Klaar. 0 bestand(en) gekopieerd en hernoemd.');
  const tree = await readTree(page);
  assert.deepEqual([...tree.keys()], ['ZELVO_Hernoemd_Dossier/', 'ZELVO_Hernoemd_Dossier/ZELVO_naamoverzicht.csv']);
  assert.deepEqual(tree.get('ZELVO_Hernoemd_Dossier/ZELVO_naamoverzicht.csv'),
    Buffer.concat([BOM, utf8('"Originele bestandsnaam";"ZELVO-naam";"Code";"Nummer";"Inhoud";"Datum"')]));
});

// --- the analysis folder ------------------------------------------------------------------
test('analysis folder at 00:30 Brussels summer time: UTC date, twelve overview files, copies beside them', async () => {
  const moment = '2026-08-02T00:30:00+02:00';
  const page = await newPage({ fixedTime: moment });
  const stored = await dossierWithEvidence(page);
  const record = await patchRecord(page, (r) => { r.caseName = 'Dossier Éénmalig 2026'; });
  const now = new Date(moment);
  const [jrb, parket, , demo] = record.evidence;

  await page.click('#analysisFolderBtn');
  const outcome = await folderOutcome(page);
  assert.equal(outcome.split('\n\n')[0],
    'Analysemap gemaakt: 3 bewijsbestand(en) + tijdlijn + dossierdata + naamregister. 1 bestand(en) ontbraken lokaal.');
  assert.ok(outcome.endsWith(`\n- ${displayName(demo)}`), 'the item without a stored file is named');
  assert.deepEqual(page.dialogs, []);

  const root = 'ZELVO_Analysemap_dossier-eenmalig-2026_2026-08-01/';
  const ov = `${root}00_OVERZICHT/`;
  const tree = await readTree(page);
  assert.deepEqual([...tree.keys()], [
    root, ov,
    ...['00_LEESMIJ.txt', '01_DOSSIEROVERZICHT.txt', '02_TIJDLIJN.csv', '03_NAAMREGISTER.csv', '04_ZELVO_DATA.json',
      '05_ACTIELIJST.csv', '06_ACTOREN.csv', '07_DOCUMENTCHECKLIST.csv', '08_OVERDRACHTSRAPPORT.html',
      '09_EXPORTSTATUS.txt', '10_STUKKENLIJST.csv', '11_CHRONOLOGIE.csv'].map((name) => ov + name),
    `${root}JRB/`, `${root}JRB/${generatedZelvoName(jrb)}`,
    `${root}OVERIG/`, `${root}OVERIG/foto.jpg`,
    `${root}PARKET/`, `${root}PARKET/${generatedZelvoName(parket)}`,
    `${root}SHA256SUMS.txt`,
  ]);
  const textOf = (name) => tree.get(ov + name).toString('utf8');
  assert.equal(textOf('00_LEESMIJ.txt'), [
    'ZELVO ANALYSEMAP', '', 'Deze map werd automatisch gemaakt door ZELVO Light.',
    'Originele bestanden op het brontoestel werden niet gewijzigd.', '', 'Voor uitgebreide analyse bevat deze map:',
    '- dossieroverzicht', '- tijdlijn CSV', '- volledige ZELVO-data JSON', '- naamregister',
    '- bewijsbestanden in submappen per dossiercode', '', 'Belangrijk: ZELVO Light geeft geen juridisch oordeel.',
  ].join('\n'));
  assert.equal(textOf('09_EXPORTSTATUS.txt'), 'Bewijsbestanden gekopieerd: 3\nNiet beschikbaar: 1\n\n'
    + 'WAARSCHUWING: 1 bestand(en) konden niet worden meegekopieerd omdat de inhoud niet lokaal in deze app beschikbaar was.');

  const d = buildRecord(record);
  assert.equal(textOf('01_DOSSIEROVERZICHT.txt'), dossierSummaryText(d, now));
  assert.ok(textOf('01_DOSSIEROVERZICHT.txt').includes('\nExportdatum: 2/8/2026, 00:30:00\n'));
  assert.equal(textOf('02_TIJDLIJN.csv'), timelineCSV(d));
  assert.equal(textOf('03_NAAMREGISTER.csv'), nameMapCSV(d));
  assert.equal(textOf('04_ZELVO_DATA.json'), exportText(d, now));
  assert.equal(JSON.parse(textOf('04_ZELVO_DATA.json')).exportedAt, '2026-08-01T22:30:00.000Z');
  assert.equal(textOf('05_ACTIELIJST.csv'), actionListCSV(d));
  assert.equal(textOf('06_ACTOREN.csv'), actorListCSV(d));
  assert.equal(textOf('07_DOCUMENTCHECKLIST.csv'), checklistCSV(d));
  assert.equal(textOf('08_OVERDRACHTSRAPPORT.html'), handoffReportHTML(d, now));
  assert.equal(textOf('10_STUKKENLIJST.csv'), piecesCSV(d));
  assert.equal(textOf('11_CHRONOLOGIE.csv'), chronologyCSV(d));
  for (const csv of ['02_TIJDLIJN.csv', '03_NAAMREGISTER.csv', '05_ACTIELIJST.csv', '10_STUKKENLIJST.csv', '11_CHRONOLOGIE.csv']) {
    assert.deepEqual(tree.get(ov + csv).subarray(0, 3), BOM, csv);
  }
  assert.deepEqual(tree.get(`${root}JRB/${generatedZelvoName(jrb)}`), JRB_FILE.buffer);
  assert.deepEqual(tree.get(`${root}OVERIG/foto.jpg`), PHOTO_FILE.buffer);
  assert.equal(stored.evidence.length, 4);
});

test('a second analysis export of the day writes into the same folder and keeps copies of deleted items', async () => {
  const page = await newPage();
  await dossierWithEvidence(page);
  await page.click('#analysisFolderBtn');
  await folderOutcome(page);
  await patchRecord(page, (r) => { r.evidence.splice(0, 1); });
  await page.click('#analysisFolderBtn');
  assert.equal((await folderOutcome(page)).split('\n\n')[0],
    'Analysemap gemaakt: 2 bewijsbestand(en) + tijdlijn + dossierdata + naamregister. 1 bestand(en) ontbraken lokaal.');
  const tree = await readTree(page);
  const folders = [...tree.keys()].filter((p) => /^[^/]+\/$/.test(p));
  assert.equal(folders.length, 1);
  const root = folders[0];
  assert.ok(tree.has(`${root}JRB/JRB01-verslag-2026-08-01.pdf`));
  assert.equal(tree.get(`${root}00_OVERZICHT/09_EXPORTSTATUS.txt`).toString('utf8').split('\n')[0],
    'Bewijsbestanden gekopieerd: 2');
});

// --- the picker ---------------------------------------------------------------------------
test('a cancelled picker writes nothing and says nothing; no picker at all is explained', async () => {
  // The real headless picker rejects with AbortError, as a cancel does.
  const watchPicker = () => {
    const real = window.showDirectoryPicker;
    window.showDirectoryPicker = (...args) => {
      window.pickerCalls = (window.pickerCalls || 0) + 1;
      return real.apply(window, args).finally(() => { window.pickerSettled = (window.pickerSettled || 0) + 1; });
    };
  };
  const page = await newPage({ picker: watchPicker });
  await registerFiles(page, [JRB_FILE]);
  await page.click('#renameFolderBtn');
  await page.click('#analysisFolderBtn');
  await page.waitForFunction(() => window.pickerSettled === 2);
  await page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
  assert.deepEqual(page.dialogs, []);
  assert.equal((await readTree(page)).size, 0);

  const noPicker = await newPage({ picker: () => { delete window.showDirectoryPicker; delete Window.prototype.showDirectoryPicker; } });
  await noPicker.click('#analysisFolderBtn');
  assert.equal(await dialogMessage(noPicker, 1),
    'Deze functie werkt momenteel in recente versies van Chrome en Edge. Gebruik daar de geïnstalleerde ZELVO-app of de websiteversie.');
  assert.equal(await noPicker.textContent('#folderStatus'), noPicker.dialogs[0].message, 'the failure stays on the page');
  assert.equal((await readTree(noPicker)).size, 0);
});

// --- names the disk refuses, names that collide, writes that fail ---------------------------
test('refused codes and colliding names are made distinct for the export only, and every change is told', async () => {
  const page = await newPage();
  await registerFiles(page, [
    JRB_FILE,
    file('JRB_verslag_2026-08-01 kopie.pdf', 'tweede versie', OTHER),
    file('brief.txt', 'brief', OTHER),
    file('con.txt', 'apparaat', OTHER),
    file('scan.pdf', 'eerste scan', OTHER),
    file('scan.pdf', 'tweede scan', OTHER),
  ]);
  const record = await patchRecord(page, (r) => {
    r.evidence[1].zelvoNumber = '01'; // same generated name as the first
    Object.assign(r.evidence[2], { zelvoCode: 'A/B', zelvoDate: '2026/08/01' });
    r.evidence[3].zelvoCode = 'CON';
    r.evidence[4].zelvoCode = '';
    r.evidence[5].zelvoCode = '';
  });
  const [first, second, , device] = record.evidence;
  assert.equal(generatedZelvoName(first), generatedZelvoName(second));

  await page.click('#renameFolderBtn');
  const outcome = await folderOutcome(page);
  const conName = generatedZelvoName(device);
  const expectedChanges = [
    `- JRB01-verslag-2026-08-01.pdf → JRB/JRB01-verslag-2026-08-01 (2).pdf (origineel: ${second.name})`,
    '- A/B01-brief-2026/08/01.txt → A_B/A_B01-brief-2026_08_01.txt (origineel: brief.txt)',
    `- ${conName} → CON_/${conName} (origineel: con.txt)`,
    '- scan.pdf → OVERIG/scan (2).pdf',
  ];
  assert.equal(outcome, [
    'Klaar. 6 bestand(en) gekopieerd en hernoemd.',
    '',
    '4 bestand(en) kregen in de map een andere naam, omdat hun naam niet toegelaten is als bestandsnaam of al gebruikt werd in dezelfde map (zie ZELVO_naamoverzicht.csv):',
    ...expectedChanges,
  ].join('\n'));

  const root = 'ZELVO_Hernoemd_Dossier/';
  const tree = await readTree(page);
  const expectedCopies = {
    'JRB/JRB01-verslag-2026-08-01.pdf': JRB_FILE.buffer,
    'JRB/JRB01-verslag-2026-08-01 (2).pdf': utf8('tweede versie'),
    'A_B/A_B01-brief-2026_08_01.txt': utf8('brief'),
    [`CON_/${conName}`]: utf8('apparaat'),
    'OVERIG/scan.pdf': utf8('eerste scan'),
    'OVERIG/scan (2).pdf': utf8('tweede scan'),
  };
  for (const [path, bytes] of Object.entries(expectedCopies)) assert.deepEqual(tree.get(root + path), bytes, path);
  assert.equal([...tree.keys()].filter((p) => tree.get(p) !== null).length, 8, 'six copies, the name list, SHA256SUMS.txt');

  const csv = tree.get(`${root}ZELVO_naamoverzicht.csv`).toString('utf8').split('\n');
  assert.equal(csv[0], '\uFEFF"Originele bestandsnaam";"ZELVO-naam";"Code";"Nummer";"Inhoud";"Datum";"Bestand in deze map"');
  assert.ok(csv[2].endsWith(';"JRB/JRB01-verslag-2026-08-01 (2).pdf"'));
  assert.ok(csv[3].startsWith('"brief.txt";"A/B01-brief-2026/08/01.txt";"A/B";'));
  assert.ok(csv[3].endsWith(';"A_B/A_B01-brief-2026_08_01.txt"'));
  assert.ok(csv[6].endsWith(';"OVERIG/scan (2).pdf"'));

  await page.click('#analysisFolderBtn');
  assert.match(await folderOutcome(page), /^Analysemap gemaakt: 6 bewijsbestand\(en\) \+ tijdlijn \+ dossierdata \+ naamregister\.\n\n4 bestand\(en\) kregen/);
  const analysis = await readTree(page);
  const status = [...analysis.entries()].find(([p]) => p.endsWith('/09_EXPORTSTATUS.txt'))[1].toString('utf8');
  assert.equal(status, [
    'Bewijsbestanden gekopieerd: 6',
    'Niet beschikbaar: 0',
    '',
    'AANGEPASTE NAMEN: 4 bestand(en) kregen in deze map een andere naam, omdat hun naam niet toegelaten is als bestandsnaam of al gebruikt werd in dezelfde map (ook vermeld in 03_NAAMREGISTER.csv):',
    ...expectedChanges,
  ].join('\n'));

  assert.deepEqual(await readRecord(page), record, 'codes and names in the record stay as they were');
});

test('a write that fails part-way stops with a message naming the failure and what was written', async () => {
  const failParketWrites = () => {
    const real = FileSystemFileHandle.prototype.createWritable;
    FileSystemFileHandle.prototype.createWritable = function createWritable(...args) {
      if (this.name.startsWith('PARKET')) return Promise.reject(new DOMException('disk full', 'QuotaExceededError'));
      return real.apply(this, args);
    };
  };
  const page = await newPage({ initScripts: [failParketWrites], fixedTime: '2026-08-02T10:00:00+02:00' });
  const record = await dossierWithEvidence(page);
  const parketName = generatedZelvoName(record.evidence[1]);
  // Copies are written several at a time: the two beside the failing one are finished.

  await page.click('#analysisFolderBtn');
  const root = 'ZELVO_Analysemap_demo-dossier_2026-08-02';
  assert.equal(await dialogMessage(page, 1), [
    'De analysemap werd niet volledig gemaakt.',
    `Mislukt: het bewijsbestand "PARKET/${parketName}" schrijven — er is niet genoeg vrije ruimte op de schijf.`,
    `Al geschreven in "${root}": 00_LEESMIJ.txt, 01_DOSSIEROVERZICHT.txt, 02_TIJDLIJN.csv, 03_NAAMREGISTER.csv, `
      + '04_ZELVO_DATA.json, 05_ACTIELIJST.csv, 06_ACTOREN.csv, 07_DOCUMENTCHECKLIST.csv, 08_OVERDRACHTSRAPPORT.html, '
      + '10_STUKKENLIJST.csv, 11_CHRONOLOGIE.csv, 2 bewijsbestand(en).',
    'De export werd gestopt. Los het probleem op en start de export opnieuw.',
  ].join('\n'));
  const tree = await readTree(page);
  assert.ok(tree.has(`${root}/JRB/JRB01-verslag-2026-08-01.pdf`));
  assert.ok(tree.has(`${root}/OVERIG/foto.jpg`));
  assert.ok(!tree.has(`${root}/PARKET/${parketName}`), 'no empty file poses as the failed copy');
  assert.ok(!tree.has(`${root}/SHA256SUMS.txt`), 'no manifest vouches for an incomplete folder');
  assert.equal(tree.get(`${root}/00_OVERZICHT/09_EXPORTSTATUS.txt`).toString('utf8'),
    `EXPORT MISLUKT: DEZE MAP IS ONVOLLEDIG\n\n${page.dialogs[0].message}`);
  assert.equal(await statusText(page, 'folderStatus'), page.dialogs[0].message, 'the failure stays on the page once dismissed');

  await page.click('#renameFolderBtn');
  assert.match(await dialogMessage(page, 2),
    /^De hernoemde dossiermap werd niet volledig gemaakt\.\nMislukt: het bewijsbestand "PARKET\/[^"]+" schrijven — er is niet genoeg vrije ruimte op de schijf\.\nAl geschreven in "ZELVO_Hernoemd_Dossier": 2 bewijsbestand\(en\)\.\n/);
});

test('a permission withdrawn before the first folder is told, with nothing written', async () => {
  const refuseFolders = () => {
    FileSystemDirectoryHandle.prototype.getDirectoryHandle = () =>
      Promise.reject(new DOMException('permission revoked', 'NotAllowedError'));
  };
  const page = await newPage({ initScripts: [refuseFolders] });
  await registerFiles(page, [JRB_FILE]);
  await page.click('#renameFolderBtn');
  assert.equal(await dialogMessage(page, 1), [
    'De hernoemde dossiermap werd niet volledig gemaakt.',
    'Mislukt: de map "ZELVO_Hernoemd_Dossier" maken — ZELVO heeft geen toestemming (meer) om in deze map te schrijven.',
    'Er werd nog geen bestand geschreven.',
    'De export werd gestopt. Los het probleem op en start de export opnieuw.',
  ].join('\n'));
});

/**
 * The picked folder stands in for a drive that stops answering: a copy whose name holds
 * PARKET never gets its writable (counted in `window.stuck`); everything else is written into
 * the origin-private file system.
 */
const STUCK_PARKET_WRITES = () => {
  window.stuck = 0;
  const stuckFile = (handle) => ({
    kind: 'file',
    name: handle.name,
    getFile: () => handle.getFile(),
    createWritable: () => new Promise(() => { window.stuck += 1; }),
  });
  const folder = (dir) => ({
    kind: 'directory',
    name: dir.name,
    getDirectoryHandle: async (name, options) => folder(await dir.getDirectoryHandle(name, options)),
    getFileHandle: async (name, options) => {
      const handle = await dir.getFileHandle(name, options);
      return name.includes('PARKET') ? stuckFile(handle) : handle;
    },
    keys: () => dir.keys(),
    entries: () => dir.entries(),
    removeEntry: (...args) => dir.removeEntry(...args),
  });
  window.showDirectoryPicker = async () => folder(await navigator.storage.getDirectory());
};

const OVERVIEW_WRITTEN = '00_LEESMIJ.txt, 01_DOSSIEROVERZICHT.txt, 02_TIJDLIJN.csv, 03_NAAMREGISTER.csv, 04_ZELVO_DATA.json, '
  + '05_ACTIELIJST.csv, 06_ACTOREN.csv, 07_DOCUMENTCHECKLIST.csv, 08_OVERDRACHTSRAPPORT.html, 10_STUKKENLIJST.csv, 11_CHRONOLOGIE.csv, ';

const STALLED_EXPORTS = [
  // name, button, title of the failure, the folder written into, where the stuck copy goes,
  // what it says was written, whether it has a status file
  ['the renamed folder', 'renameFolderBtn', 'De hernoemde dossiermap', /^ZELVO_Hernoemd_Dossier\/$/,
    (record) => `PARKET/${generatedZelvoName(record.evidence[1])}`, '2 bewijsbestand(en)', false],
  ['the analysis folder', 'analysisFolderBtn', 'De analysemap', /^ZELVO_Analysemap_[^/]+\/$/,
    (record) => `PARKET/${generatedZelvoName(record.evidence[1])}`, `${OVERVIEW_WRITTEN}2 bewijsbestand(en)`, true],
  ['the bundle for the lawyer', 'bundleFolderBtn', 'De stukkenbundel', /^ZELVO_Stukkenbundel_[^/]+\/$/,
    (record) => pieceFileName(record.evidence[1], pieceDigits(record)), '2 bewijsbestand(en)', false],
];

for (const [name, button, title, folderPattern, stuckPath, written, hasStatusFile] of STALLED_EXPORTS) {
  test(`${name} whose write never ends is stopped after two minutes like the full backup, and says so`, async () => {
    const page = await h.open(null, { init: STUCK_PARKET_WRITES, dialogs: [], now: '2026-08-02T10:00:00+02:00' });
    const record = await registerFiles(page, [JRB_FILE, PARKET_FILE, PHOTO_FILE]);
    const buttons = ['renameFolderBtn', 'analysisFolderBtn', 'bundleFolderBtn', 'checkFolderBtn'];
    await page.click(`#${button}`);
    await page.waitForFunction(() => window.stuck === 1);

    await page.clock.runFor(60 * 1000);
    assert.deepEqual(page.dialogs, [], 'a minute without progress is not yet a stall');
    for (const id of buttons) assert.equal(await page.isDisabled(`#${id}`), true, `${id} still disabled while it may move on`);
    await page.clock.runFor(61 * 1000);

    const message = await dialogMessage(page, 1);
    const tree = await readTree(page);
    const root = [...tree.keys()].find((path) => folderPattern.test(path)).slice(0, -1);
    assert.equal(message, [
      `${title} werd niet volledig gemaakt.`,
      `Mislukt: het bewijsbestand "${stuckPath(record)}" schrijven — `
        + 'er werd 2 minuten lang niets meer gelezen of geschreven.',
      `Al geschreven in "${root}": ${written}.`,
      'De export werd gestopt. Los het probleem op en start de export opnieuw.',
    ].join('\n'));
    assert.equal(await statusText(page, 'folderStatus'), message, 'the failure stays on the page once dismissed');
    for (const id of buttons) assert.equal(await page.isEnabled(`#${id}`), true, `${id} enabled again for a new attempt`);
    assert.equal(await page.isVisible('#folderProgress'), false);
    assert.ok(!tree.has(`${root}/SHA256SUMS.txt`), 'no manifest vouches for an incomplete folder');
    if (hasStatusFile) {
      assert.equal(tree.get(`${root}/00_OVERZICHT/09_EXPORTSTATUS.txt`).toString('utf8'),
        `EXPORT MISLUKT: DEZE MAP IS ONVOLLEDIG\n\n${message}`, 'the status file says the folder is incomplete, and why');
    }
    assert.equal(page.dialogs.length, 1);
    assert.deepEqual(page.errors, []);
  });
}

test('a record nested too deep to write stops the analysis folder with a message saying why', async () => {
  const page = await newPage();
  const depth = 100000;
  const deep = `{"id":"ev_diep","date":"2026-01-02","title":"Diep","desc":${'['.repeat(depth)}${']'.repeat(depth)}}`;
  await storeRecord(page, { events: [rawItem(deep)], evidence: [] });
  await page.click('#analysisFolderBtn');
  assert.match(await dialogMessage(page, 1), new RegExp([
    '^De analysemap werd niet volledig gemaakt\\.',
    'Mislukt: de overzichtsbestanden opstellen — een gegeven is te diep genest\\.',
    'Er werd nog geen bestand geschreven\\.',
  ].join('\n')));
});

// --- integrity, progress and interrupted exports ---------------------------------------------
const { execFileSync } = await import('node:child_process');
const { mkdtemp, mkdir, writeFile, readFile, rm, open } = await import('node:fs/promises');
const { tmpdir } = await import('node:os');
const { join, dirname, basename } = await import('node:path');

/** Writes the tree read from the page to a temporary folder on disk; gives its path. */
async function treeToDisk(tree) {
  const dir = await mkdtemp(join(tmpdir(), 'zelvo-export-'));
  for (const [path, bytes] of tree) {
    if (bytes === null) continue;
    await mkdir(join(dir, dirname(path)), { recursive: true });
    await writeFile(join(dir, path), bytes);
  }
  return dir;
}

/** `sha256sum -c` in the folder: its report lines, sorted; throws when any line fails. */
function sha256sumCheck(folder) {
  return execFileSync('sha256sum', ['--check', '--strict', 'SHA256SUMS.txt'], { cwd: folder, encoding: 'utf8' })
    .trim().split('\n').sort();
}

const ALSO_NAMED = [
  file('scan.pdf', 'eerste scan', OTHER),
  file('scan.pdf', 'tweede scan', OTHER),
  file('brief école.txt', 'brief met accent', OTHER),
];

/** Registers the files and clears their codes: they land in OVERIG under their own names. */
async function withoutCodes(page, files) {
  const before = (await registerFiles(page, files)).evidence.length - files.length;
  return patchRecord(page, (r) => {
    for (const item of r.evidence.slice(before)) item.zelvoCode = '';
  });
}

test('SHA256SUMS.txt of both folder exports lists every copy they wrote and passes sha256sum -c', async () => {
  const page = await newPage({ fixedTime: '2026-08-02T10:00:00+02:00' });
  await dossierWithEvidence(page);
  await withoutCodes(page, ALSO_NAMED);
  await page.click('#renameFolderBtn');
  await folderOutcome(page);
  await page.click('#analysisFolderBtn');
  await folderOutcome(page);

  const disk = await treeToDisk(await readTree(page));
  try {
    const copies = ['JRB/JRB01-verslag-2026-08-01.pdf', 'OVERIG/brief école.txt', 'OVERIG/foto.jpg',
      'OVERIG/scan (2).pdf', 'OVERIG/scan.pdf', 'PARKET/PARKET01-pv-2026-07-15.pdf'];
    const expected = copies.map((path) => `${path}: OK`).sort();
    assert.deepEqual(sha256sumCheck(join(disk, 'ZELVO_Hernoemd_Dossier')), expected);
    assert.deepEqual(sha256sumCheck(join(disk, 'ZELVO_Analysemap_demo-dossier_2026-08-02')), expected,
      'the overview files are not evidence copies and are not listed');
  } finally {
    await rm(disk, { recursive: true, force: true });
  }
});

/** Replaces one file's bytes and removes another, inside the origin-private folder. */
function tamper(page, { alter, remove }) {
  return page.evaluate(async ([alterPath, removePath]) => {
    const at = async (path) => {
      const parts = path.split('/');
      let dir = await navigator.storage.getDirectory();
      for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part);
      return { dir, name: parts[parts.length - 1] };
    };
    const altered = await at(alterPath);
    const writable = await (await altered.dir.getFileHandle(altered.name)).createWritable();
    await writable.write('gewijzigd na de export');
    await writable.close();
    const removed = await at(removePath);
    await removed.dir.removeEntry(removed.name);
  }, [alter, remove]);
}

test('"Controleer map" re-hashes what SHA256SUMS.txt lists and names the changed and the missing file', async () => {
  const page = await newPage({ fixedTime: '2026-08-02T10:00:00+02:00' });
  await dossierWithEvidence(page);
  await withoutCodes(page, ALSO_NAMED);
  await page.click('#renameFolderBtn');
  await folderOutcome(page);

  // The picker gives the folder the export was written into: the check finds the export inside it.
  await page.click('#checkFolderBtn');
  await page.waitForFunction(() => document.getElementById('folderCheckResult').textContent.trim() !== '');
  assert.equal(await page.textContent('#folderStatus'), 'Controle van "ZELVO_Hernoemd_Dossier": alle 6 bestanden zijn intact.');

  const root = 'ZELVO_Hernoemd_Dossier';
  await tamper(page, { alter: `${root}/OVERIG/scan (2).pdf`, remove: `${root}/JRB/JRB01-verslag-2026-08-01.pdf` });
  await page.click('#checkFolderBtn');
  const summary = 'Controle van "ZELVO_Hernoemd_Dossier": 4 van 6 bestanden zijn intact, 1 is gewijzigd en 1 ontbreekt.';
  await page.waitForFunction((text) => document.getElementById('folderStatus').textContent === text, summary);
  const report = await page.$$eval('#folderCheckResult p, #folderCheckResult li', (els) => els.map((el) => el.textContent));
  assert.deepEqual(report, [summary, 'Gewijzigd:', 'OVERIG/scan (2).pdf', 'Ontbreekt:', 'JRB/JRB01-verslag-2026-08-01.pdf']);
  await page.waitForFunction((text) => document.getElementById('liveRegion').textContent === text, summary);
  assert.deepEqual(page.dialogs, [], 'the export and the check report on the page, not in a dialog');

  // A folder without any manifest says what to pick instead.
  await page.evaluate(async () => {
    const opfs = await navigator.storage.getDirectory();
    await opfs.removeEntry('ZELVO_Hernoemd_Dossier', { recursive: true });
  });
  await page.click('#checkFolderBtn');
  await page.waitForFunction(() => document.getElementById('folderStatus').textContent.startsWith('In deze map staat geen SHA256SUMS.txt.'));
});

/** Makes every evidence copy's write wait: `ms` milliseconds, or until the page is left (ms = null). */
const slowCopies = (ms) => `(() => {
  const real = FileSystemFileHandle.prototype.createWritable;
  FileSystemFileHandle.prototype.createWritable = async function createWritable(...args) {
    if (!/^\\d\\d_|^SHA256SUMS|^ZELVO_/.test(this.name)) {
      await new Promise((resume) => { if (${ms} !== null) setTimeout(resume, ${ms}); });
    }
    return real.apply(this, args);
  };
  const pick = window.showDirectoryPicker;
  window.showDirectoryPicker = (...a) => { window.pickerCalls = (window.pickerCalls || 0) + 1; return pick(...a); };
})()`;

test('a folder export shows files written out of total, disables the folder buttons, and a double click runs it once', async () => {
  const page = await newPage({ initScripts: [slowCopies(400)] });
  await registerFiles(page, [JRB_FILE, PARKET_FILE, PHOTO_FILE]);
  const buttons = ['renameFolderBtn', 'analysisFolderBtn', 'checkFolderBtn'];

  await page.dblclick('#analysisFolderBtn');
  await page.waitForFunction(() => /^Analysemap: bestand [0-3] van 3 geschreven…$/.test(document.getElementById('folderProgressText').textContent));
  const during = await page.evaluate((ids) => ({
    disabled: ids.map((id) => document.getElementById(id).disabled),
    shown: !document.getElementById('folderProgress').classList.contains('hidden'),
    max: document.getElementById('folderProgressBar').max,
  }), buttons);
  assert.deepEqual(during, { disabled: [true, true, true], shown: true, max: 3 });
  const bar = await page.getByRole('progressbar', { name: /Voortgang van de mapexport/ });
  assert.equal(await bar.count(), 1);

  assert.equal(await folderOutcome(page), 'Analysemap gemaakt: 3 bewijsbestand(en) + tijdlijn + dossierdata + naamregister.');
  await page.waitForFunction((ids) => ids.every((id) => !document.getElementById(id).disabled), buttons);
  await page.evaluate(() => new Promise((resume) => setTimeout(resume, 800)));
  assert.equal(await page.evaluate(() => window.pickerCalls), 1, 'one export');
  assert.equal(await page.isVisible('#folderProgress'), false);
  await page.reload();
  assert.deepEqual(page.dialogs, [], 'no closing dialog, and an export that ended leaves nothing to warn about');
});

test('leaving the page mid-export asks first, and the interrupted folder says it is incomplete', async () => {
  const page = await newPage({ initScripts: [slowCopies(null)] });
  await registerFiles(page, [JRB_FILE, PARKET_FILE]);
  await page.click('#analysisFolderBtn');
  await page.waitForFunction(() => document.getElementById('folderProgressText').textContent === 'Analysemap: bestand 0 van 2 geschreven…');

  await page.reload();
  assert.deepEqual(page.dialogs.map((d) => d.type), ['beforeunload']);
  const tree = await readTree(page);
  const status = [...tree.entries()].find(([path]) => path.endsWith('/00_OVERZICHT/09_EXPORTSTATUS.txt'));
  assert.ok(status, 'the status file is written before anything else');
  const lines = status[1].toString('utf8').split('\n');
  assert.equal(lines[0], 'EXPORT BEZIG OF ONDERBROKEN: DEZE MAP IS ONVOLLEDIG');
  assert.ok(lines.includes('Zolang deze tekst hier staat, zijn niet alle bestanden geschreven.'));
  assert.ok(![...tree.keys()].some((path) => path.endsWith('SHA256SUMS.txt')));
});

test('"Controleer map" reads the SHA256SUMS.txt of an unpacked full backup too', async () => {
  const noSavePicker = () => { window.showSaveFilePicker = undefined; };
  const page = await newPage({ initScripts: [noSavePicker] });
  await withoutCodes(page, ALSO_NAMED);
  const backup = await download(page, 'fullBackupBtn');

  // Unpacked outside the browser with the standard tool (which must read the UTF-8 names as
  // written), then put into the folder the picker gives.
  const disk = await mkdtemp(join(tmpdir(), 'zelvo-unpacked-'));
  try {
    await writeFile(join(disk, 'backup.zip'), backup.bytes);
    execFileSync('unzip', ['-q', 'backup.zip', '-d', 'uitgepakt'], { cwd: disk });
    const listed = execFileSync('sha256sum', ['--check', '--strict', 'SHA256SUMS.txt'], { cwd: join(disk, 'uitgepakt'), encoding: 'utf8' })
      .trim().split('\n');
    const files = [];
    for (const line of (await readFile(join(disk, 'uitgepakt', 'SHA256SUMS.txt'), 'utf8')).trim().split('\n')) {
      const path = line.slice(66);
      files.push([path, (await readFile(join(disk, 'uitgepakt', path))).toString('base64')]);
    }
    files.push(['SHA256SUMS.txt', (await readFile(join(disk, 'uitgepakt', 'SHA256SUMS.txt'))).toString('base64')]);
    await page.evaluate(async (entries) => {
      let root = await navigator.storage.getDirectory();
      root = await root.getDirectoryHandle('uitgepakt', { create: true });
      for (const [path, base64] of entries) {
        const parts = path.split('/');
        let dir = root;
        for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part, { create: true });
        const writable = await (await dir.getFileHandle(parts[parts.length - 1], { create: true })).createWritable();
        await writable.write(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));
        await writable.close();
      }
    }, files);

    await page.click('#checkFolderBtn');
    const summary = `Controle van "uitgepakt": alle ${listed.length} bestanden zijn intact.`;
    await page.waitForFunction((text) => document.getElementById('folderStatus').textContent === text, summary);

    const evidencePath = files.find(([path]) => path.startsWith('bestanden/'))[0];
    await tamper(page, { alter: `uitgepakt/${evidencePath}`, remove: `uitgepakt/${files.find(([p]) => p.startsWith('bestanden/') && p !== evidencePath)[0]}` });
    await page.click('#checkFolderBtn');
    await page.waitForFunction(() => / 1 is gewijzigd en 1 ontbreekt\.$/.test(document.getElementById('folderStatus').textContent));
    assert.equal((await page.$$eval('#folderCheckResult li', (els) => els.map((el) => el.textContent)))[0], evidencePath);
  } finally {
    await rm(disk, { recursive: true, force: true });
  }
});

/**
 * Makes the folder picker give the folder `dir` on this computer's disk: headless Chromium
 * shows no picker, but a folder dropped on the page gives the same kind of handle.
 */
async function pickFolderOnDisk(page, dir) {
  await page.evaluate(() => {
    const take = (event) => {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (event.type === 'dragover') event.dataTransfer.dropEffect = 'copy';
    };
    window.droppedFolder = new Promise((resolve) => {
      const drop = (event) => {
        take(event);
        for (const type of ['dragenter', 'dragover']) window.removeEventListener(type, take, true);
        resolve(event.dataTransfer.items[0].getAsFileSystemHandle());
      };
      for (const type of ['dragenter', 'dragover']) window.addEventListener(type, take, true);
      window.addEventListener('drop', drop, { capture: true, once: true });
    });
    window.showDirectoryPicker = () => window.droppedFolder;
  });
  const cdp = await page.context().newCDPSession(page);
  const data = { items: [], files: [dir], dragOperationsMask: 1 };
  for (const type of ['dragEnter', 'dragOver', 'drop']) await cdp.send('Input.dispatchDragEvent', { type, x: 10, y: 10, data });
  await page.evaluate(async () => { await window.droppedFolder; });
  await cdp.detach();
}

test('"Controleer map" on a folder on disk tells a name with a backslash or a line break as not checkable, not as missing', async () => {
  const disk = await mkdtemp(join(tmpdir(), 'zelvo-check-'));
  try {
    const names = ['gewoon.txt', 'back\\slash.txt', 'twee\nregels.txt', 'weg.txt'];
    for (const name of names) await writeFile(join(disk, name), `inhoud van ${name}`);
    // The tool writes the two odd names escaped: a backslash first, then \\ and \n in the name.
    const sums = execFileSync('sha256sum', names, { cwd: disk, encoding: 'utf8' });
    assert.equal(sums.split('\n').filter((line) => line.startsWith('\\')).length, 2);
    await writeFile(join(disk, 'SHA256SUMS.txt'), sums);
    await rm(join(disk, 'weg.txt'));

    const page = await newPage();
    await pickFolderOnDisk(page, disk);
    await page.click('#checkFolderBtn');
    const summary = `Controle van "${basename(disk)}": 1 van 4 bestand is intact, 0 zijn gewijzigd, 1 ontbreekt en 2 konden niet nagekeken worden. `
      + 'De browser opent geen bestanden met zo\'n naam (met een \\ of een regeleinde erin, bijvoorbeeld); kijk die na met een ander programma.';
    assert.equal(await folderOutcome(page), summary);
    const report = await page.$$eval('#folderCheckResult p, #folderCheckResult li', (els) => els.map((el) => el.textContent));
    assert.deepEqual(report, [summary, 'Ontbreekt:', 'weg.txt', 'Niet na te kijken:', 'back\\slash.txt', 'twee\nregels.txt']);
  } finally {
    await rm(disk, { recursive: true, force: true });
  }
});

/** Counts the bytes every byte reader of the page gives, and the count when the check's stop button is pressed. */
const countedReads = () => {
  window.bytesRead = 0;
  window.bytesAtStop = null;
  const read = ReadableStreamBYOBReader.prototype.read;
  ReadableStreamBYOBReader.prototype.read = async function counted(...args) {
    const result = await read.apply(this, args);
    if (result.value) window.bytesRead += result.value.byteLength;
    return result;
  };
  document.addEventListener('click', (event) => {
    if (event.target.id === 'folderCancelBtn') window.bytesAtStop = window.bytesRead;
  }, true);
};

test('"Controleer map" on a file of 8 GB stops within a piece of it when stopped, and says how far it came', async () => {
  const disk = await mkdtemp(join(tmpdir(), 'zelvo-check-'));
  try {
    // Sparse: 8 GB of zeros that take no room on the disk.
    const big = await open(join(disk, 'video.mp4'), 'w');
    await big.truncate(8 * 2 ** 30);
    await big.close();
    await writeFile(join(disk, 'brief.txt'), 'brief');
    await writeFile(join(disk, 'SHA256SUMS.txt'), `${'0'.repeat(64)}  video.mp4\n${'1'.repeat(64)}  brief.txt\n`);

    const page = await newPage({ initScripts: [countedReads] });
    await pickFolderOnDisk(page, disk);
    await page.click('#checkFolderBtn');
    await page.waitForFunction(() => window.bytesRead > 0);
    const stop = page.getByRole('button', { name: 'Controle stoppen' });
    assert.ok(await stop.isVisible(), 'the stop button shows while the check runs');
    await stop.click();
    assert.equal(await folderOutcome(page), 'Controle gestopt na 0 van 2 bestanden. Start "Controleer map" opnieuw om alles na te kijken.');
    // The read under way may end, but none after it starts: a piece is 1 MB.
    const { bytesRead, bytesAtStop } = await page.evaluate(() => ({ bytesRead: window.bytesRead, bytesAtStop: window.bytesAtStop }));
    assert.ok(bytesRead - bytesAtStop <= 2 * 2 ** 20, `${bytesRead - bytesAtStop} bytes read after the stop`);
    assert.equal(await stop.isVisible(), false);
    assert.ok(await page.isEnabled('#checkFolderBtn'));
    assert.equal(await page.textContent('#folderCheckResult'), '');
    assert.deepEqual(page.dialogs, []);
  } finally {
    await rm(disk, { recursive: true, force: true });
  }
});

test('phone and mail files get their own codes, a second chat export is a version, and each code its own folder', async () => {
  const page = await newPage();
  const files = [
    file('IMG_20250314_0932.jpg', Buffer.from([0xff, 0xd8, 0xff, 1]), 'image/jpeg'),
    file('Screenshot_20250315-101500_WhatsApp.jpg', Buffer.from([0xff, 0xd8, 0xff, 2]), 'image/jpeg'),
    file('WhatsApp Chat met Tom.txt', '14/03/25 09:32 - Tom: ok', 'text/plain'),
    file('WhatsApp Chat met Tom (2).txt', '14/03/25 09:32 - Tom: ok\n15/03/25 - Tom: nee', 'text/plain'),
    file('RE Afspraak 2025-03-16.eml', 'Subject: RE Afspraak', 'message/rfc822'),
    file('bericht.msg', 'outlook', OTHER),
    JRB_FILE,
  ];
  const record = await registerFiles(page, files);
  const names = record.evidence.map((item) => generatedZelvoName(item));
  // Names without a date take the file's own date.
  const modified = record.evidence[2].zelvoDate;
  assert.match(modified, /^\d{4}-\d{2}-\d{2}$/);
  assert.deepEqual(names, [
    'FOTO01-foto-2025-03-14.jpg',
    'SCHERM01-whatsapp-2025-03-15.jpg',
    `CHAT01-chat-met-tom-${modified}.txt`,
    `CHAT02-chat-met-tom-${modified}.txt`,
    'MAIL01-re-afspraak-2025-03-16.eml',
    `MAIL02-bericht-${modified}.msg`,
    'JRB01-verslag-2026-08-01.pdf',
  ]);
  await evidenceView(page, 'full');
  const shown = await page.locator('#evidenceList .generated-name').allInnerTexts();
  assert.deepEqual(shown, names.map((name) => `ZELVO: ${name}`));
  const versions = await page.locator('#versionOverview .doc-alert').allInnerTexts();
  assert.deepEqual(versions.slice(1).map((v) => v.trim()), [`${names[2]}\n${names[3]}`]);

  await page.click('#renameFolderBtn');
  const root = 'ZELVO_Hernoemd_Dossier/';
  assert.equal(await folderOutcome(page), 'Klaar. 7 bestand(en) gekopieerd en hernoemd.');
  const tree = await readTree(page);
  const expected = [root];
  for (const [i, item] of record.evidence.entries()) {
    expected.push(`${root}${item.zelvoCode}/`, `${root}${item.zelvoCode}/${names[i]}`);
  }
  expected.push(`${root}SHA256SUMS.txt`, `${root}ZELVO_naamoverzicht.csv`);
  assert.deepEqual([...tree.keys()], [...new Set(expected)].sort());
  for (const [i, item] of record.evidence.entries()) {
    assert.deepEqual(tree.get(`${root}${item.zelvoCode}/${names[i]}`), files[i].buffer, item.name);
  }
});
