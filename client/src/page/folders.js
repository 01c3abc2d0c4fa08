// The three folder exports: copies of the stored evidence under their generated names, one
// sub-folder per code; the analysis folder with the overview files beside them; and the bundle
// of numbered pieces for the lawyer.
// The dossier and the file store are only read. Every failure is told to the user with
// what was already written, and names the disk would refuse are made safe for the copy.
import { app } from './app.js';
import { $, replaceMarkup } from './dom.js';
import { longJob } from './longjob.js';
import { STALLED_REASON, untilStalled, settledWithin } from './stallwatch.js';
import { getFileBlobs } from './filestore.js';
import { fileDigester, sha256Hex } from './fileread.js';
import { text } from '../domain/util.js';
import { caseNameOf } from '../domain/record.js';
import { displayName, folderCode } from '../domain/naming.js';
import {
  nameMapCSV, timelineCSV, dossierSummaryText, actionListCSV, actorListCSV, checklistCSV, piecesCSV, chronologyCSV,
} from '../domain/formats.js';
import { handoffReportHTML } from '../render/report.js';
import { bundleListHTML } from '../render/pieces.js';
import { piecesInOrder, pieceDigits, pieceFileName } from '../domain/pieces.js';
import { folderCheckHTML } from '../render/foldercheck.js';
import { SUMS_FILE, sha256sumsText, parseSha256sums } from '../domain/checksums.js';
import {
  compareWithManifest, folderCheckReport, checkAnnouncement, manifestPathParts, checkStoppedText, NO_MANIFEST, NAME_REFUSED,
  exportInProgressText, exportFailedText, progressText, bundleStoppedText,
} from '../domain/foldercheck.js';
import {
  createFolderNamer, placedPath, analysisFolderName, bundleFolderName,
  RENAMED_FOLDER, OVERVIEW_FOLDER, NAME_MAP_FILE, BUNDLE_LIST_CSV, BUNDLE_LIST_HTML,
} from '../domain/exportnames.js';
import { definePanel } from './panels.js';

// The status line of the folder runs: the closing line of each, and why one failed.
const FOLDER_STATUS = 'folderStatus';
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

/** At most this many changed names are listed in the closing line; the files list them all. */
const LIST_LIMIT = 10;
/** How long a failed analysis export waits for its status file to say so. */
const STATUS_PATIENCE_MS = 5000;

// --- the browser's file facilities ------------------------------------------------
/** The chosen directory, or null (no picker: told as the job's failure; cancelled or refused: silent). */
async function pickExportDirectory(job, mode = 'readwrite') {
  if (typeof window.showDirectoryPicker !== 'function') {
    job.failed(NO_PICKER);
    return null;
  }
  try {
    return await window.showDirectoryPicker({ mode });
  } catch {
    return null;
  }
}

const exists = (dir, name) => dir.getFileHandle(name).then(() => true, () => false);

/** Whether `dir` holds an entry (a folder or a file) of that name; a refusal other than "none" is thrown. */
async function hasEntry(dir, name) {
  try {
    await dir.getDirectoryHandle(name);
    return true;
  } catch (error) {
    if (error && error.name === 'TypeMismatchError') return true;
    if (error && error.name === 'NotFoundError') return false;
    throw error;
  }
}

/** `name`, or the first of "name (2)", "name (3)" … that `dir` does not hold yet. */
async function unusedFolderName(dir, name) {
  let candidate = name;
  for (let n = 2; await hasEntry(dir, candidate); n++) candidate = `${name} (${n})`;
  return candidate;
}

/**
 * `blob` may also be the bytes themselves. `existed` may be passed by a caller that already
 * knows the folder's contents.
 */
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
 * The running export's record: the step under way (for the failure message), the copies
 * being written (index → step), what already stands on disk, and the job's stall deadline
 * (stallwatch.js), the same as the full backup's: `watch` hears of every step that ends.
 */
function createJournal(title, job) {
  return {
    title, folder: '', step: '', underway: new Map(), files: [], copies: 0, watch: job.watch(), stopped: false, signal: job.signal,
  };
}

/**
 * What `work()` gives, or the stall's rejection once nothing moved for the deadline. A step
 * that never ends is left behind: the journal is marked stopped as the race is settled, so
 * work that goes on after all starts nothing more and tells the page nothing more.
 */
function withinDeadline(journal, work) {
  return untilStalled(work, { watch: journal.watch, onStop: () => { journal.stopped = true; } });
}

const isStall = (error) => Boolean(error) && error.message === STALLED_REASON;

function stopIfStalled(journal) {
  if (journal.stopped) throw new Error(STALLED_REASON);
}

/** Ends a run the user stopped (a job the place's stop button serves). */
function stopIfAsked(journal) {
  journal.signal.throwIfAborted();
}

/** `bytes`: what the step writes, given time at the slowest pace before the deadline trips. */
async function step(journal, description, action, bytes = 0) {
  stopIfStalled(journal);
  journal.step = description;
  journal.watch.expect(bytes);
  const result = await action();
  stopIfStalled(journal);
  journal.watch.expect(0);
  return result;
}

async function writeOverviewFile(journal, dir, prefix, name, content, type) {
  await step(journal, `het bestand "${prefix}${name}" schrijven`, () => writeTextFile(dir, name, content, type), content.length);
  journal.files.push(name);
}

function failureReason(error) {
  if (isStall(error)) return STALLED_REASON;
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
  // Stalled among the copies: the oldest one still under way is the one that hangs.
  const stuck = isStall(error) && journal.underway.size ? journal.underway.values().next().value : journal.step;
  return [
    `${journal.title} werd niet volledig gemaakt.`,
    `Mislukt: ${stuck} — ${failureReason(error)}.`,
    writtenSoFar(journal),
    'De export werd gestopt. Los het probleem op en start de export opnieuw.',
  ].join('\n');
}

// --- copying the evidence -----------------------------------------------------------
/**
 * Reads every item's stored file first (through one connection), so that the names of the
 * copies are known before anything is written and the name list can say where each copy
 * lands. Only items with a stored file take a name; the others are listed as missing. Each copy
 * goes where `placeOf(item)` says (by default into its code's folder under its generated name),
 * in the order of `items`.
 */
async function planCopies(dossier, namer, journal, {
  items = [...dossier.evidence], placeOf = (item) => namer.place(folderCode(item), displayName(item)),
} = {}) {
  const blobs = await step(journal, 'de bewaarde bestanden lezen uit de app', () => getFileBlobs(items.map((item) => item.id)));
  const copies = [];
  const missing = [];
  for (const item of items) {
    const blob = blobs.get(item.id);
    if (!blob) {
      missing.push(displayName(item));
      continue;
    }
    copies.push({ item, blob, placement: placeOf(item) });
  }
  const changed = copies.filter((copy) => copy.placement.changed);
  const placedPaths = changed.length
    ? new Map(copies.map((copy) => [text(copy.item.id), placedPath(copy.placement)]))
    : null;
  return { copies, missing: missing.length, missingNames: missing, changed, placedPaths };
}

/** A code folder (or, for '', the target itself) with the names it already holds, listed once instead of asked per file. */
async function openCodeFolder(target, name) {
  const dir = name === '' ? target : await target.getDirectoryHandle(name, { create: true });
  const names = new Set();
  for await (const entry of dir.keys()) names.add(entry);
  return { dir, names };
}

// A single file write waits mostly on the browser (the copy is written aside and moved into
// place on close), so several run at once. Each holds its file's bytes to hash them while
// they are written; the bytes held at once stay under a budget, and a file larger than the
// budget is copied alone.
const PARALLEL_WRITES = 8;
const BYTES_IN_FLIGHT = 64 * 1024 * 1024;

/**
 * Writes every planned copy and gives the manifest entries of what was written, in the
 * plan's order. `onCopied(done)` follows the progress. A failure lets the writes already
 * started finish, then ends the export with the first failed step.
 */
async function writeCopies(journal, target, plan, onCopied) {
  const folders = new Map();
  const entries = new Array(plan.copies.length);
  let next = 0;
  let inFlight = 0;
  let failure = null;
  const waiting = [];
  // The copies under way get time for their bytes together before the deadline trips.
  const release = (size) => {
    inFlight -= size;
    journal.watch.expect(inFlight);
    while (waiting.length) waiting.shift()();
  };
  const roomFor = async (size) => {
    while (inFlight > 0 && inFlight + size > BYTES_IN_FLIGHT) await new Promise((resume) => waiting.push(resume));
    inFlight += size;
    journal.watch.expect(inFlight);
  };
  const describe = (index, described) => {
    journal.underway.set(index, described);
    return described;
  };

  async function copyOne(index) {
    const { blob, placement } = plan.copies[index];
    const path = placedPath(placement);
    const size = blob.size || 0;
    await roomFor(size);
    let described = describe(index, `de map "${placement.folder}" maken`);
    try {
      if (!folders.has(placement.folder)) folders.set(placement.folder, openCodeFolder(target, placement.folder));
      const folder = await folders.get(placement.folder);
      described = describe(index, `het bewijsbestand "${path}" schrijven`);
      const bytes = await blob.arrayBuffer();
      const [digest] = await Promise.all([
        sha256Hex(bytes),
        writeBlobFile(folder.dir, placement.file, bytes, folder.names.has(placement.file)),
      ]);
      folder.names.add(placement.file);
      if (journal.stopped) return;
      entries[index] = { path, digest };
      journal.copies += 1;
      onCopied(journal.copies);
    } catch (error) {
      if (!failure) failure = { error, described };
    } finally {
      journal.underway.delete(index);
      release(size);
    }
  }

  // Once stopped, the copies under way are written whole and no other one is begun.
  async function worker() {
    while (!failure && !journal.stopped && !journal.signal.aborted && next < plan.copies.length) await copyOne(next++);
  }
  await Promise.all(Array.from({ length: Math.min(PARALLEL_WRITES, plan.copies.length) }, worker));
  stopIfStalled(journal);
  if (!failure) stopIfAsked(journal);
  if (failure) {
    journal.step = failure.described;
    throw failure.error;
  }
  return entries;
}

/**
 * SHA256SUMS.txt beside the code folders, for the copies this run wrote. A run that copied
 * nothing writes none (and leaves an earlier run's, whose copies stay too).
 */
async function writeManifest(journal, target, entries) {
  if (entries.length) await writeOverviewFile(journal, target, '', SUMS_FILE, sha256sumsText(entries));
}

/** The name as the page shows it, where the copy really is, and the file it came from. */
function changeLine({ item, placement }) {
  const original = text(item.name);
  const from = original === placement.wantedName ? '' : ` (origineel: ${original})`;
  return `- ${placement.wantedName} → ${placedPath(placement)}${from}`;
}

function shortList(lines) {
  const shown = lines.slice(0, LIST_LIMIT);
  if (lines.length > LIST_LIMIT) shown.push(`… en ${lines.length - LIST_LIMIT} meer`);
  return shown;
}

function changedNamesList(plan, listedIn) {
  if (!plan.changed.length) return '';
  return [
    '',
    '',
    `${plan.changed.length} bestand(en) kregen in de map een andere naam, omdat hun naam niet toegelaten is als bestandsnaam of al gebruikt werd in dezelfde map (zie ${listedIn}):`,
    ...shortList(plan.changed.map(changeLine)),
  ].join('\n');
}

/** The items whose file is not in this browser's store, by the name the page shows. */
function missingNamesList(plan) {
  if (!plan.missingNames.length) return '';
  return [
    '',
    '',
    'Niet gekopieerd, omdat het bestand niet in deze app bewaard is (voeg het opnieuw toe of importeer een volledige back-up):',
    ...shortList(plan.missingNames.map((name) => `- ${name}`)),
  ].join('\n');
}

// --- one folder run at a time -------------------------------------------------------------
// The three exports and the check are one place's jobs (longjob.js): each disables all four
// buttons from its first click, so a second run (a double click included) cannot start. A change
// of the progress line makes the browser lay the page out again at the next frame, which on a
// large dossier costs more than writing a file: the count is shown a few times a second, not per
// file (its box is also kept out of the page's layout, see the styles).
const folderRun = longJob({
  buttons: ['renameFolderBtn', 'analysisFolderBtn', 'bundleFolderBtn', 'checkFolderBtn'],
  box: 'folderProgress',
  bar: 'folderProgressBar',
  label: 'folderProgressText',
  status: FOLDER_STATUS,
  throttleMs: 200,
  cancel: 'folderCancelBtn',
});

function copyProgress(job, title, total) {
  job.progress(0, total, progressText(title, 0, total));
  return (done) => job.progress(done, total, progressText(title, done, total));
}

// --- the renamed folder -------------------------------------------------------------------
async function exportRenamedFolder(job) {
  job.step('Hernoemde dossiermap: een map kiezen…');
  const root = await pickExportDirectory(job);
  if (!root) return;
  const dossier = app.state;
  const journal = createJournal('De hernoemde dossiermap', job);
  try {
    job.done(await withinDeadline(journal, async () => {
      job.step('Hernoemde dossiermap: de bewaarde bestanden lezen…');
      const plan = await planCopies(dossier, createFolderNamer(), journal);
      journal.folder = RENAMED_FOLDER;
      const target = await step(journal, `de map "${RENAMED_FOLDER}" maken`,
        () => root.getDirectoryHandle(RENAMED_FOLDER, { create: true }));
      const sums = await writeCopies(journal, target, plan, copyProgress(job, 'Hernoemde dossiermap', plan.copies.length));
      await writeOverviewFile(journal, target, '', NAME_MAP_FILE, nameMapCSV(dossier, plan.placedPaths), 'text/csv');
      await writeManifest(journal, target, sums);

      let message = `Klaar. ${journal.copies} bestand(en) gekopieerd en hernoemd.`;
      if (plan.missing > 0) message += ` ${plan.missing} bestand(en) waren niet lokaal beschikbaar.`;
      return message + changedNamesList(plan, NAME_MAP_FILE) + missingNamesList(plan);
    }));
  } catch (error) {
    job.failed(failureMessage(journal, error));
  }
}

// --- the analysis folder ------------------------------------------------------------------
const STATUS_FILE = '09_EXPORTSTATUS.txt';
// Written in this order; the status file first (saying the folder is incomplete) and last.
const OVERVIEW_FILES = [
  '00_LEESMIJ.txt', '01_DOSSIEROVERZICHT.txt', '02_TIJDLIJN.csv', '03_NAAMREGISTER.csv',
  '04_ZELVO_DATA.json', '05_ACTIELIJST.csv', '06_ACTOREN.csv', '07_DOCUMENTCHECKLIST.csv',
  '08_OVERDRACHTSRAPPORT.html', '10_STUKKENLIJST.csv', '11_CHRONOLOGIE.csv',
];

/**
 * [content, type] of each of the overview files, in their order; the dossier data as the export
 * writes it, its snapshots' payloads read from the store.
 */
async function overviewContents(dossier, now, plan) {
  const data = await app.exportText(dossier, now);
  return [
    [README_TEXT, 'text/plain'],
    [dossierSummaryText(dossier, now), 'text/plain'],
    [timelineCSV(dossier), 'text/csv'],
    [nameMapCSV(dossier, plan.placedPaths), 'text/csv'],
    [data, 'application/json'],
    [actionListCSV(dossier), 'text/csv'],
    [actorListCSV(dossier), 'text/csv'],
    [checklistCSV(dossier), 'text/csv'],
    [handoffReportHTML(dossier, now), 'text/html'],
    [piecesCSV(dossier), 'text/csv'],
    [chronologyCSV(dossier), 'text/csv'],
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

async function exportAnalysisFolder(job) {
  job.step('Analysemap: een map kiezen…');
  const root = await pickExportDirectory(job);
  if (!root) return;
  const dossier = app.state;
  const now = new Date();
  const journal = createJournal('De analysemap', job);
  let overview = null;
  try {
    job.done(await withinDeadline(journal, async () => {
      job.step('Analysemap: de bewaarde bestanden lezen…');
      const namer = createFolderNamer();
      for (const name of [...OVERVIEW_FILES, STATUS_FILE]) namer.reserve(OVERVIEW_FOLDER, name);
      const plan = await planCopies(dossier, namer, journal);

      const folderName = analysisFolderName(caseNameOf(dossier), now);
      journal.folder = folderName;
      const target = await step(journal, `de map "${folderName}" maken`,
        () => root.getDirectoryHandle(folderName, { create: true }));
      overview = await step(journal, `de map "${OVERVIEW_FOLDER}" maken`,
        () => target.getDirectoryHandle(OVERVIEW_FOLDER, { create: true }));
      const prefix = `${OVERVIEW_FOLDER}/`;
      // Written first and replaced last: a folder whose export broke off says so.
      await step(journal, `het bestand "${prefix}${STATUS_FILE}" schrijven`,
        () => writeTextFile(overview, STATUS_FILE, exportInProgressText(now.toLocaleString('nl-BE'))));
      const contents = await step(journal, 'de overzichtsbestanden opstellen', () => overviewContents(dossier, now, plan));
      for (let i = 0; i < contents.length; i++) {
        const [content, type] = contents[i];
        await writeOverviewFile(journal, overview, prefix, OVERVIEW_FILES[i], content, type);
      }
      const sums = await writeCopies(journal, target, plan, copyProgress(job, 'Analysemap', plan.copies.length));
      await writeManifest(journal, target, sums);
      await writeOverviewFile(journal, overview, prefix, STATUS_FILE, exportStatusText(journal.copies, plan), 'text/plain');

      let message = `Analysemap gemaakt: ${journal.copies} bewijsbestand(en) + tijdlijn + dossierdata + naamregister.`;
      if (plan.missing > 0) message += ` ${plan.missing} bestand(en) ontbraken lokaal.`;
      return message + changedNamesList(plan, `${prefix}${STATUS_FILE}`) + missingNamesList(plan);
    }));
  } catch (error) {
    const message = failureMessage(journal, error);
    // The status file keeps saying that the folder is incomplete, now with the reason; on a
    // drive that stopped answering it is not waited on for good.
    if (overview) await settledWithin(writeTextFile(overview, STATUS_FILE, exportFailedText(message)).catch(() => {}), STATUS_PATIENCE_MS);
    job.failed(message);
  }
}

// --- the bundle for the lawyer -------------------------------------------------------------
// One folder: a copy of every stored piece named by its number ("Stuk 07 - <name>"), in number
// order, the list of pieces as a table and as a page to print, and SHA256SUMS.txt. It can be
// stopped while it reads and copies the files; the folder then lacks its lists (written once
// every copy stands), and the closing line says it is not to be used.

async function exportBundle(job) {
  job.step('Stukkenbundel: een map kiezen…');
  const root = await pickExportDirectory(job);
  if (!root) return;
  const dossier = app.state;
  const now = new Date();
  const journal = createJournal('De stukkenbundel', job);
  let planned = 0;
  try {
    job.done(await withinDeadline(journal, async () => {
      job.step('Stukkenbundel: de bewaarde bestanden lezen…');
      const namer = createFolderNamer();
      for (const name of [BUNDLE_LIST_CSV, BUNDLE_LIST_HTML, SUMS_FILE]) namer.reserve('', name);
      const digits = pieceDigits(dossier);
      const plan = await planCopies(dossier, namer, journal, {
        items: piecesInOrder(dossier),
        placeOf: (item) => namer.place('', pieceFileName(item, digits)),
      });
      planned = plan.copies.length;
      stopIfAsked(journal);
      const files = new Map(plan.copies.map((copy) => [text(copy.item.id), copy.placement.file]));
      // A bundle is never written over an earlier one: the copies of pieces deleted or renumbered
      // since would lie beside the new list under numbers it gives to other pieces.
      const folderName = await step(journal, 'een naam voor de map kiezen',
        () => unusedFolderName(root, bundleFolderName(caseNameOf(dossier), now)));
      journal.folder = folderName;
      const target = await step(journal, `de map "${folderName}" maken`,
        () => root.getDirectoryHandle(folderName, { create: true }));
      const sums = await writeCopies(journal, target, plan, copyProgress(job, 'Stukkenbundel', plan.copies.length));
      await writeOverviewFile(journal, target, '', BUNDLE_LIST_CSV, piecesCSV(dossier, files), 'text/csv');
      await writeOverviewFile(journal, target, '', BUNDLE_LIST_HTML, bundleListHTML(dossier, now, files), 'text/html');
      await writeManifest(journal, target, sums);

      let message = `Stukkenbundel gemaakt in "${folderName}": ${journal.copies} stuk(ken) gekopieerd + stukkenlijst.`;
      if (plan.missing > 0) message += ` ${plan.missing} bestand(en) ontbraken lokaal.`;
      return message + changedNamesList(plan, BUNDLE_LIST_CSV) + missingNamesList(plan);
    }));
  } catch (error) {
    if (job.signal.aborted && !isStall(error)) job.done(bundleStoppedText(journal.folder, journal.copies, planned));
    else job.failed(failureMessage(journal, error));
  }
}

// --- checking a folder against its SHA256SUMS.txt -------------------------------------------
/** The manifest in `dir`, or null when it has none. */
async function manifestIn(dir) {
  try {
    const handle = await dir.getFileHandle(SUMS_FILE);
    return parseSha256sums(await (await handle.getFile()).text());
  } catch {
    return null;
  }
}

/**
 * The folders to check: the picked one when it holds a manifest, else each folder directly
 * inside it that does (the user may pick the folder the export was written into).
 */
async function foldersToCheck(root) {
  const own = await manifestIn(root);
  if (own) return [{ name: root.name, dir: root, manifest: own }];
  const found = [];
  for await (const [name, handle] of root.entries()) {
    if (handle.kind !== 'directory') continue;
    const manifest = await manifestIn(handle);
    if (manifest) found.push({ name, dir: handle, manifest });
  }
  return found.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
}

/**
 * The digest of the file at `path` inside `dir`: null when it is not there, undefined when
 * unreadable, NAME_REFUSED when the browser will not open a name of its path (it refuses names
 * holding a backslash, a line break and a few more, present or not). `digest` is the check's
 * fileDigester: a large file is never held whole. A stopped check throws the signal's reason.
 */
async function digestAt(dir, path, digest) {
  const parts = manifestPathParts(path);
  if (!parts) return null;
  let file;
  try {
    let folder = dir;
    for (const part of parts.slice(0, -1)) folder = await folder.getDirectoryHandle(part);
    file = await (await folder.getFileHandle(parts[parts.length - 1])).getFile();
  } catch (error) {
    return error instanceof TypeError ? NAME_REFUSED : null;
  }
  try {
    return (await digest(file)).digest;
  } catch (error) {
    if (error && error.name === 'AbortError') throw error;
    return undefined;
  }
}

async function checkOneFolder(job, { name, dir, manifest }, digest, counted) {
  const { entries, invalid } = manifest;
  const digests = new Map();
  for (let i = 0; i < entries.length; i++) {
    job.signal.throwIfAborted();
    job.progress(i, entries.length, progressText(`Controle van "${name}"`, i, entries.length, 'nagerekend'));
    const { path } = entries[i];
    if (!digests.has(path)) digests.set(path, await digestAt(dir, path, digest));
    counted.done += 1;
  }
  return folderCheckReport(name, compareWithManifest(entries, (path) => digests.get(path)), invalid);
}

async function checkFolder(job) {
  job.step('Controle: een map kiezen…');
  const root = await pickExportDirectory(job, 'read');
  if (!root) return;
  let reports;
  const counted = { done: 0, total: 0 };
  try {
    job.step('Controle: de map lezen…');
    const folders = await foldersToCheck(root);
    counted.total = folders.reduce((n, folder) => n + folder.manifest.entries.length, 0);
    // Reading stops within a piece of the file under way once the user stops the check.
    const digest = fileDigester({ signal: job.signal });
    reports = [];
    for (const folder of folders) reports.push(await checkOneFolder(job, folder, digest, counted));
  } catch (error) {
    replaceMarkup($('folderCheckResult'), '');
    if (job.signal.aborted) {
      job.done(checkStoppedText(counted.done, counted.total));
      return;
    }
    // What the check found stays on the page; a check that could not read the folder says so there too.
    job.done(`De map kon niet gecontroleerd worden: ${failureReason(error)}.`);
    return;
  }
  replaceMarkup($('folderCheckResult'), folderCheckHTML(reports, NO_MANIFEST));
  job.done(checkAnnouncement(reports));
}

/** Runs a job the place's stop button can stop, the button named after what it stops. */
function runStoppable(work, stopLabel) {
  if (folderRun.running) return;
  $('folderCancelBtn').textContent = stopLabel;
  folderRun.run(work, { cancellable: true });
}

function wireFolderExports() {
  $('renameFolderBtn').addEventListener('click', () => folderRun.run(exportRenamedFolder));
  $('analysisFolderBtn').addEventListener('click', () => folderRun.run(exportAnalysisFolder));
  $('bundleFolderBtn').addEventListener('click', () => runStoppable(exportBundle, 'Stukkenbundel stoppen'));
  $('checkFolderBtn').addEventListener('click', () => runStoppable(checkFolder, 'Controle stoppen'));
}

export const foldersPanel = definePanel({
  name: 'folders',
  wire: wireFolderExports,
  // The exports and the check only read the dossier and the file store.
  readControls: ['#renameFolderBtn', '#analysisFolderBtn', '#bundleFolderBtn', '#checkFolderBtn', '#folderCancelBtn'],
});
