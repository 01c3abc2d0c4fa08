// The two folder exports: copies of the stored evidence under their generated names,
// one sub-folder per code, and the analysis folder with the overview files beside them.
// The dossier and the file store are only read. Every failure is told to the user with
// what was already written, and names the disk would refuse are made safe for the copy.
import { app } from './app.js';
import { $ } from './dom.js';
import { getFileBlob } from './filestore.js';
import { text } from '../domain/util.js';
import { caseNameOf } from '../domain/record.js';
import { displayName, folderCode } from '../domain/naming.js';
import { exportText } from '../domain/backup.js';
import {
  nameMapCSV, timelineCSV, dossierSummaryText, actionListCSV, actorListCSV, checklistCSV,
} from '../domain/formats.js';
import { handoffReportHTML } from '../render/report.js';
import {
  createFolderNamer, placedPath, analysisFolderName,
  RENAMED_FOLDER, OVERVIEW_FOLDER, NAME_MAP_FILE,
} from '../domain/exportnames.js';

const NO_PICKER = 'Deze functie werkt momenteel in recente versies van Chrome en Edge. Gebruik daar de geïnstalleerde ZELVO-app of de websiteversie.';

const README_TEXT = [
  'ZELVO ANALYSEMAP',
  '',
  'Deze map werd automatisch gemaakt door ZELVO Light.',
  'Originele bestanden op het brontoestel werden niet gewijzigd.',
  '',
  'Voor uitgebreide analyse bevat deze map:',
  '- dossieroverzicht',
  '- tijdlijn CSV',
  '- volledige ZELVO-data JSON',
  '- naamregister',
  '- bewijsbestanden in submappen per dossiercode',
  '',
  'Belangrijk: ZELVO Light geeft geen juridisch oordeel.',
].join('\n');

/** At most this many changed names are listed in an alert; the files list them all. */
const ALERT_LIST_LIMIT = 10;

// --- the browser's file facilities ------------------------------------------------
/** The chosen directory, or null (no picker: told; cancelled or refused: silent). */
export async function pickExportDirectory() {
  if (typeof window.showDirectoryPicker !== 'function') {
    alert(NO_PICKER);
    return null;
  }
  try {
    return await window.showDirectoryPicker({ mode: 'readwrite' });
  } catch {
    return null;
  }
}

const exists = (dir, name) => dir.getFileHandle(name).then(() => true, () => false);

/** `existed` may be passed by a caller that already knows the folder's contents. */
export async function writeBlobFile(dir, name, blob, existed = undefined) {
  if (existed === undefined) existed = await exists(dir, name);
  const handle = await dir.getFileHandle(name, { create: true });
  let writable = null;
  try {
    writable = await handle.createWritable();
    await writable.write(blob);
    await writable.close();
  } catch (error) {
    // An earlier copy stays whole (the stream writes aside); a file this write created
    // is taken away again, so that no empty file poses as a copy.
    if (writable) await writable.abort().catch(() => {});
    if (!existed) await dir.removeEntry(name).catch(() => {});
    throw error;
  }
}

export function writeTextFile(dir, name, content, type = 'text/plain') {
  return writeBlobFile(dir, name, new Blob([content], { type }));
}

// --- keeping track of what was written --------------------------------------------
/**
 * The running export's record: the step under way (for the failure message) and
 * what already stands on disk.
 */
function createJournal(title) {
  return { title, folder: '', step: '', files: [], copies: 0 };
}

async function step(journal, description, action) {
  journal.step = description;
  return action();
}

async function writeOverviewFile(journal, dir, prefix, name, content, type) {
  await step(journal, `het bestand "${prefix}${name}" schrijven`, () => writeTextFile(dir, name, content, type));
  journal.files.push(name);
}

function failureReason(error) {
  switch (error && error.name) {
    case 'QuotaExceededError':
      return 'er is niet genoeg vrije ruimte op de schijf';
    case 'NotAllowedError':
    case 'SecurityError':
      return 'ZELVO heeft geen toestemming (meer) om in deze map te schrijven';
    case 'NotFoundError':
      return 'de map bestaat niet meer (verplaatst of verwijderd?)';
    case 'TypeMismatchError':
      return 'er staat al een bestand of map met dezelfde naam';
    case 'TypeError':
    case 'InvalidCharacterError':
      return 'het bestandssysteem weigert deze naam';
    case 'RecordNotSerializableError':
      return error.message;
    case 'NoModificationAllowedError':
    case 'InvalidStateError':
    case 'InvalidModificationError':
      return 'het bestand is in gebruik of vergrendeld';
    default:
      return `onverwachte fout${error && error.message ? `: ${error.message}` : ''}`;
  }
}

function writtenSoFar(journal) {
  const parts = [...journal.files];
  if (journal.copies > 0) parts.push(`${journal.copies} bewijsbestand(en)`);
  if (!parts.length) return 'Er werd nog geen bestand geschreven.';
  return `Al geschreven in "${journal.folder}": ${parts.join(', ')}.`;
}

function failureMessage(journal, error) {
  return [
    `${journal.title} werd niet volledig gemaakt.`,
    `Mislukt: ${journal.step} — ${failureReason(error)}.`,
    writtenSoFar(journal),
    'De export werd gestopt. Los het probleem op en start de export opnieuw.',
  ].join('\n');
}

// --- copying the evidence -----------------------------------------------------------
/**
 * Reads every item's stored file first, so that the names of the copies are known
 * before anything is written and the name list can say where each copy lands.
 * Only items with a stored file take a name.
 */
async function planCopies(dossier, namer, journal) {
  const copies = [];
  let missing = 0;
  for (const item of [...dossier.evidence]) {
    const shown = displayName(item);
    const blob = await step(journal, `het bewaarde bestand van "${shown}" lezen uit de app`, () => getFileBlob(item.id));
    if (!blob) {
      missing += 1;
      continue;
    }
    copies.push({ item, blob, placement: namer.place(folderCode(item), shown) });
  }
  const changed = copies.filter((copy) => copy.placement.changed);
  const placedPaths = changed.length
    ? new Map(copies.map((copy) => [text(copy.item.id), placedPath(copy.placement)]))
    : null;
  return { copies, missing, changed, placedPaths };
}

/** A code folder with the names it already holds, listed once instead of asked per file. */
async function openCodeFolder(target, name) {
  const dir = await target.getDirectoryHandle(name, { create: true });
  const names = new Set();
  for await (const entry of dir.keys()) names.add(entry);
  return { dir, names };
}

async function writeCopies(journal, target, plan) {
  const folders = new Map();
  for (const { blob, placement } of plan.copies) {
    let folder = folders.get(placement.folder);
    if (!folder) {
      folder = await step(journal, `de map "${placement.folder}" maken`, () => openCodeFolder(target, placement.folder));
      folders.set(placement.folder, folder);
    }
    await step(journal, `het bewijsbestand "${placedPath(placement)}" schrijven`,
      () => writeBlobFile(folder.dir, placement.file, blob, folder.names.has(placement.file)));
    journal.copies += 1;
  }
}

/** The name as the page shows it, where the copy really is, and the file it came from. */
function changeLine({ item, placement }) {
  const original = text(item.name);
  const from = original === placement.wantedName ? '' : ` (origineel: ${original})`;
  return `- ${placement.wantedName} → ${placedPath(placement)}${from}`;
}

function changedNamesForAlert(plan, listedIn) {
  if (!plan.changed.length) return '';
  const lines = plan.changed.slice(0, ALERT_LIST_LIMIT).map(changeLine);
  if (plan.changed.length > ALERT_LIST_LIMIT) lines.push(`… en ${plan.changed.length - ALERT_LIST_LIMIT} meer`);
  return [
    '',
    '',
    `${plan.changed.length} bestand(en) kregen in de map een andere naam, omdat hun naam niet toegelaten is als bestandsnaam of al gebruikt werd in dezelfde map (zie ${listedIn}):`,
    ...lines,
  ].join('\n');
}

// --- the renamed folder -------------------------------------------------------------------
export async function exportRenamedFolder() {
  const root = await pickExportDirectory();
  if (!root) return;
  const dossier = app.state;
  const journal = createJournal('De hernoemde dossiermap');
  try {
    const plan = await planCopies(dossier, createFolderNamer(), journal);
    journal.folder = RENAMED_FOLDER;
    const target = await step(journal, `de map "${RENAMED_FOLDER}" maken`,
      () => root.getDirectoryHandle(RENAMED_FOLDER, { create: true }));
    await writeCopies(journal, target, plan);
    await writeOverviewFile(journal, target, '', NAME_MAP_FILE, nameMapCSV(dossier, plan.placedPaths), 'text/csv');

    let message = `Klaar. ${journal.copies} bestand(en) gekopieerd en hernoemd.`;
    if (plan.missing > 0) message += ` ${plan.missing} bestand(en) waren niet lokaal beschikbaar.`;
    alert(message + changedNamesForAlert(plan, NAME_MAP_FILE));
  } catch (error) {
    alert(failureMessage(journal, error));
  }
}

// --- the analysis folder ------------------------------------------------------------------
const OVERVIEW_FILES = [
  '00_LEESMIJ.txt', '01_DOSSIEROVERZICHT.txt', '02_TIJDLIJN.csv', '03_NAAMREGISTER.csv',
  '04_ZELVO_DATA.json', '05_ACTIELIJST.csv', '06_ACTOREN.csv', '07_DOCUMENTCHECKLIST.csv',
  '08_OVERDRACHTSRAPPORT.html', '09_EXPORTSTATUS.txt',
];

function overviewContents(dossier, now, plan) {
  return [
    [README_TEXT, 'text/plain'],
    [dossierSummaryText(dossier, now), 'text/plain'],
    [timelineCSV(dossier), 'text/csv'],
    [nameMapCSV(dossier, plan.placedPaths), 'text/csv'],
    [exportText(dossier, now), 'application/json'],
    [actionListCSV(dossier), 'text/csv'],
    [actorListCSV(dossier), 'text/csv'],
    [checklistCSV(dossier), 'text/csv'],
    [handoffReportHTML(dossier, now), 'text/html'],
  ];
}

export function exportStatusText(copied, plan) {
  const lines = [`Bewijsbestanden gekopieerd: ${copied}`, `Niet beschikbaar: ${plan.missing}`];
  if (plan.missing > 0) {
    lines.push('', `WAARSCHUWING: ${plan.missing} bestand(en) konden niet worden meegekopieerd omdat de inhoud niet lokaal in deze app beschikbaar was.`);
  }
  if (plan.changed.length) {
    lines.push('', `AANGEPASTE NAMEN: ${plan.changed.length} bestand(en) kregen in deze map een andere naam, omdat hun naam niet toegelaten is als bestandsnaam of al gebruikt werd in dezelfde map (ook vermeld in 03_NAAMREGISTER.csv):`,
      ...plan.changed.map(changeLine));
  }
  return lines.join('\n');
}

export async function exportAnalysisFolder() {
  const root = await pickExportDirectory();
  if (!root) return;
  const dossier = app.state;
  const now = new Date();
  const journal = createJournal('De analysemap');
  try {
    const namer = createFolderNamer();
    for (const name of OVERVIEW_FILES) namer.reserve(OVERVIEW_FOLDER, name);
    const plan = await planCopies(dossier, namer, journal);

    const folderName = analysisFolderName(caseNameOf(dossier), now);
    journal.folder = folderName;
    const target = await step(journal, `de map "${folderName}" maken`,
      () => root.getDirectoryHandle(folderName, { create: true }));
    const overview = await step(journal, `de map "${OVERVIEW_FOLDER}" maken`,
      () => target.getDirectoryHandle(OVERVIEW_FOLDER, { create: true }));
    const prefix = `${OVERVIEW_FOLDER}/`;
    const contents = await step(journal, 'de overzichtsbestanden opstellen', () => overviewContents(dossier, now, plan));
    for (let i = 0; i < contents.length; i++) {
      const [content, type] = contents[i];
      await writeOverviewFile(journal, overview, prefix, OVERVIEW_FILES[i], content, type);
    }
    await writeCopies(journal, target, plan);
    await writeOverviewFile(journal, overview, prefix, OVERVIEW_FILES[9], exportStatusText(journal.copies, plan), 'text/plain');

    let message = `Analysemap gemaakt: ${journal.copies} bewijsbestand(en) + tijdlijn + dossierdata + naamregister.`;
    if (plan.missing > 0) message += ` ${plan.missing} bestand(en) ontbraken lokaal.`;
    alert(message + changedNamesForAlert(plan, `${prefix}09_EXPORTSTATUS.txt`));
  } catch (error) {
    alert(failureMessage(journal, error));
  }
}

export function wireFolderExports() {
  $('renameFolderBtn').addEventListener('click', exportRenamedFolder);
  $('analysisFolderBtn').addEventListener('click', exportAnalysisFolder);
}
