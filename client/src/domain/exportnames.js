// Names for what the folder exports write. Codes and file names come from the
// user or an imported file and may hold characters or forms that Windows or Linux
// refuse; they are made safe here for the export only, the record keeps its own.
import { text } from './util.js';
import { safePart } from './naming.js';

/** Characters that Windows refuses in names (Linux refuses "/" and NUL, covered too). */
// eslint-disable-next-line no-control-regex -- the control characters are what it finds
const REFUSED_CHARACTERS = /[\\/:*?"<>|\u0000-\u001f\u007f]/g;
/**
 * Bidirectional controls (embeddings, overrides, isolates and the marks) reorder what a
 * file manager shows: "x\u202Efdp.exe" reads as "xexe.pdf". They are dropped, not replaced.
 */
const BIDI_CONTROLS = /\p{Bidi_Control}/gu;
/** Windows device names, refused with or without an extension ("CON", "lpt1.pdf"). */
const DEVICE_NAME = /^(con|prn|aux|nul|com[0-9¹²³]|lpt[0-9¹²³])$/i;
/** Both systems cap one name at 255 units; room is left for a " (n)" suffix. */
export const MAX_NAME_BYTES = 240;

const encoder = new TextEncoder();
const byteLength = (value) => encoder.encode(value).length;

/** Splits "name.ext" at its last dot; a leading dot (".hidden") is no extension. */
export function splitExtension(name) {
  const dot = name.lastIndexOf('.');
  if (dot <= 0) return { stem: name, ext: '' };
  return { stem: name.slice(0, dot), ext: name.slice(dot) };
}

function avoidDeviceName(name) {
  const dot = name.indexOf('.');
  const head = dot < 0 ? name : name.slice(0, dot);
  const base = head.replace(/ +$/, '');
  if (!DEVICE_NAME.test(base)) return name;
  return `${base}_${name.slice(base.length)}`;
}

/** Shortens by whole characters, keeping a short extension, until the name fits. */
function fitLength(name) {
  if (byteLength(name) <= MAX_NAME_BYTES) return name;
  let { stem, ext } = splitExtension(name);
  if (byteLength(ext) > 32) {
    stem = name;
    ext = '';
  }
  const chars = [...stem];
  while (chars.length > 1 && byteLength(chars.join('') + ext) > MAX_NAME_BYTES) chars.pop();
  return chars.join('').replace(/[. ]+$/, '') + ext;
}

/**
 * A name both file systems accept: bidirectional controls go, refused characters become
 * "_", trailing dots and spaces go (Windows drops them itself, so "a." would silently be
 * "a"), device names get a "_", over-long names are shortened; an empty result (also "."
 * and "..") is `fallback`.
 */
export function safeName(value, fallback) {
  let name = text(value).replace(BIDI_CONTROLS, '').replace(REFUSED_CHARACTERS, '_').replace(/[. ]+$/, '');
  if (!name) return fallback;
  name = fitLength(avoidDeviceName(name));
  return name || fallback;
}

/** Windows and macOS compare names without regard to case: so do we. */
const nameKey = (name) => name.toLowerCase();

/**
 * Hands out the names under which copies land, one folder at a time, so that two
 * items never share one name: the later gets " (2)", " (3)" … before its extension.
 * `reserve` marks names that the export writes itself in a folder.
 */
export function createFolderNamer() {
  const taken = new Map();
  const namesIn = (folder) => {
    const key = nameKey(folder);
    if (!taken.has(key)) taken.set(key, new Set());
    return taken.get(key);
  };

  function reserve(folder, name) {
    namesIn(folder).add(nameKey(name));
  }

  function uniqueIn(folder, name) {
    const names = namesIn(folder);
    let candidate = name;
    if (names.has(nameKey(candidate))) {
      const { stem, ext } = splitExtension(name);
      for (let n = 2; names.has(nameKey(candidate)); n++) candidate = `${stem} (${n})${ext}`;
    }
    names.add(nameKey(candidate));
    return candidate;
  }

  /** Where one copy goes: the safe folder ('' stays '': the export's own folder) and a name not yet used in it. */
  function place(wantedFolder, wantedName) {
    const folder = wantedFolder === '' ? '' : safeName(wantedFolder, 'OVERIG');
    const file = uniqueIn(folder, safeName(wantedName, 'bestand'));
    return {
      folder,
      file,
      wantedFolder,
      wantedName,
      changed: folder !== wantedFolder || file !== wantedName,
    };
  }

  return { reserve, place };
}

/** "FOLDER/file" of a placement (the file alone in the export's own folder), as a reader of the export folder finds it. */
export const placedPath = (placement) => (placement.folder ? `${placement.folder}/${placement.file}` : placement.file);

/** The export date: the UTC calendar date of the moment, not the local one. */
export function dateStamp(now = new Date()) {
  return now.toISOString().slice(0, 10);
}

/** The case name reduced for file and folder names; "dossier" when nothing is left. */
export function casePart(caseName) {
  return safePart(text(caseName) || 'dossier') || 'dossier';
}

/** <prefix><case part>_<UTC date>; a very long case name is cut so the name still fits (the case part is ASCII). */
function datedFolderName(prefix, caseName, now) {
  const suffix = `_${dateStamp(now)}`;
  const room = MAX_NAME_BYTES - prefix.length - suffix.length;
  const part = casePart(caseName).slice(0, room).replace(/-+$/, '');
  return `${prefix}${part}${suffix}`;
}

export function analysisFolderName(caseName, now = new Date()) {
  return datedFolderName('ZELVO_Analysemap_', caseName, now);
}

/** The folder of the bundle for the lawyer: ZELVO_Stukkenbundel_<case>_<UTC date>. */
export function bundleFolderName(caseName, now = new Date()) {
  return datedFolderName('ZELVO_Stukkenbundel_', caseName, now);
}

/** The list of pieces in the bundle, as a table and as a page to print; they sort before the copies. */
export const BUNDLE_LIST_CSV = '00_STUKKENLIJST.csv';
export const BUNDLE_LIST_HTML = '00_STUKKENLIJST.html';

export function handoffReportFileName(caseName) {
  return `ZELVO_Overdrachtsrapport_${casePart(caseName)}.html`;
}

export const RENAMED_FOLDER = 'ZELVO_Hernoemd_Dossier';
export const OVERVIEW_FOLDER = '00_OVERZICHT';
export const NAME_MAP_FILE = 'ZELVO_naamoverzicht.csv';
