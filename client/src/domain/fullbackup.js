// The full backup: one ZIP holding the export file exactly as "Exporteer dossier" gives it,
// every stored evidence file under bestanden/<item id>/<file name>, and SHA256SUMS.txt over
// all of them. What goes where, and what a restore reports, is decided here.
import { text, fmtSize } from './util.js';
import { exportFileName } from './backup.js';
import { countsText } from './undo.js';

export const FILES_FOLDER = 'bestanden';

/** ZELVO_<name as in the export file name>_volledig.zip */
export function fullBackupName(dossier) {
  return exportFileName(dossier).replace(/\.json$/, '_volledig.zip');
}

/** One path part that cannot climb out of its folder nor split into two folders. */
function pathPart(value, fallback) {
  const part = text(value).split(String.fromCharCode(0)).join('_').replace(/[/\\]/g, '_');
  return part === '' || part === '.' || part === '..' ? fallback : part;
}

/** bestanden/<item id>/<file name as registered>; separators inside either become "_". */
export function evidencePath(item) {
  return `${FILES_FOLDER}/${pathPart(item.id, 'zonder-id')}/${pathPart(item.name, 'bestand')}`;
}

/** The items whose file a backup holds or a restore expects: each id once, in the record's order. */
export function itemsWithFiles(dossier) {
  const seen = new Set();
  return dossier.evidence.filter((item) => {
    const id = text(item.id);
    if (!id || item.stored === false || seen.has(id)) return false;
    seen.add(id);
    return true;
  });
}

// Formats that carry their own compression gain nothing from deflate: stored as they are.
const COMPRESSED = new Set([
  'jpg', 'jpeg', 'png', 'gif', 'webp', 'heic', 'heif', 'avif', 'mp4', 'm4v', 'mov', 'avi', 'mkv', 'webm',
  'mp3', 'm4a', 'aac', 'ogg', 'opus', 'flac', 'zip', '7z', 'rar', 'gz', 'bz2', 'xz', 'docx', 'xlsx', 'pptx',
  'odt', 'ods', 'odp', 'pdf', 'epub',
]);

export function storesUncompressed(name) {
  const dot = text(name).lastIndexOf('.');
  return dot >= 0 && COMPRESSED.has(text(name).slice(dot + 1).toLowerCase());
}

// A deflated entry is made in the page, a stored one is the browser's file object passed on.
// A download is one blob of all of them, and Chromium cancels the download of a blob holding
// more than a few hundred MB made in the page: a large file is stored, and a download whose
// deflated files would together pass the cap stores every file.
export const DEFLATE_MAX_FILE = 16 << 20;
export const DOWNLOAD_DEFLATE_MAX = 128 << 20;

/** Whether the file goes into the ZIP deflated. */
export function deflates(name, size) {
  return !storesUncompressed(name) && size <= DEFLATE_MAX_FILE;
}

/**
 * For a download: every entry stored when the deflated ones would together pass the cap.
 * `entries` are { size, compress }; gives the entries with `compress` as it will be.
 */
export function compressionForDownload(entries) {
  const deflated = entries.reduce((sum, entry) => sum + (entry.compress ? entry.size : 0), 0);
  if (deflated <= DOWNLOAD_DEFLATE_MAX) return entries;
  return entries.map((entry) => ({ ...entry, compress: false }));
}

// A plain ZIP counts entries in 16 bits and sizes and offsets in 32: a backup that would pass
// either is refused before anything is written, rather than written as a file that unzip
// tools and this page's restore would read wrong or not at all.
export const ZIP_MAX_ENTRIES = 0xffff;
export const ZIP_MAX_BYTES = 0xffffffff;
const LOCAL_HEADER = 30;
const DESCRIPTOR = 16;
const CENTRAL_HEADER = 46;
const END_RECORD = 22;

/** Deflate never grows data by more than this; a stored entry is its size exactly. */
const worstCase = (size, compressed) => (compressed ? size + Math.ceil(size / 1000) + 64 : size);

/**
 * The largest the ZIP can become: `entries` are { path, size, compress }, path in UTF-8 bytes
 * counted by the caller's encoder. Gives { count, bytes }.
 */
export function zipBounds(entries) {
  const encoder = new TextEncoder();
  let bytes = END_RECORD;
  for (const { path, size, compress } of entries) {
    const name = encoder.encode(path).length;
    bytes += LOCAL_HEADER + name + worstCase(size, compress) + DESCRIPTOR + CENTRAL_HEADER + name;
  }
  return { count: entries.length, bytes };
}

// What a restore reads whole is bounded by what this program writes, so that an entry that
// claims more is refused before a byte of it is read:
// - the record: the export is one text, and the page's engine holds no text longer than
//   2^29 - 24 characters, each at most 3 bytes in UTF-8;
// - SHA256SUMS.txt: at most one line per entry of the ZIP, a digest, two signs, the path
//   (escaped at worst twice as long) and a line end; the room per line takes another writer's
//   CR and the path's leading backslash too.
export const TEXT_MAX_CHARS = 2 ** 29 - 24;
export const RECORD_MAX_BYTES = 3 * TEXT_MAX_CHARS;
const SUMS_LINE_ROOM = 70;
const SUMS_ROOM = 4096;

/** The largest SHA256SUMS.txt this program writes for a ZIP whose entry names are `names`. */
export function sumsMaxBytes(names) {
  const encoder = new TextEncoder();
  return names.reduce((bytes, name) => bytes + SUMS_LINE_ROOM + 2 * encoder.encode(name).length, SUMS_ROOM);
}

/** Why an entry of `size` bytes is refused unread (its name, and that this program never writes one so large). */
export function oversizedReason(name, size) {
  return `${name} zou ${fmtSize(size)} groot zijn, meer dan ZELVO Light er ooit in een volledige back-up schrijft`;
}

/**
 * Whether a file of `size` bytes can be the item's: the intake records each file's size, and a
 * file of another length is not the one the item stands for. An item without a recorded size
 * (older files) takes any.
 */
export function sizeFitsItem(item, size) {
  return typeof item.size !== 'number' || !Number.isFinite(item.size) || item.size === size;
}

const gigabytes = (bytes) => `${(bytes / 1e9).toLocaleString('nl-BE', { maximumFractionDigits: 1 })} GB`;

/** Why the ZIP cannot be made, in Dutch, or null when it fits a plain ZIP. */
export function zipLimitProblem({ count, bytes }) {
  if (count <= ZIP_MAX_ENTRIES && bytes <= ZIP_MAX_BYTES) return null;
  const what = count > ZIP_MAX_ENTRIES
    ? `ze zou ${count.toLocaleString('nl-BE')} bestanden tellen en een ZIP-bestand kan er hoogstens ${ZIP_MAX_ENTRIES.toLocaleString('nl-BE')} bevatten`
    : `ze zou tot ${gigabytes(bytes)} groot worden en een ZIP-bestand kan hoogstens ${gigabytes(ZIP_MAX_BYTES + 1)} bevatten`;
  return `De volledige back-up kan niet gemaakt worden: ${what}. Er werd niets geschreven en je dossier is niet gewijzigd. `
    + 'Bewaar de bestanden met "Maak hernoemde dossiermap" en het dossier met "Exporteer dossier".';
}

const list = (names) => names.map((name) => `"${name}"`).join(', ');

/**
 * The one message after a restore that could not put every file back, or null when all came
 * back: which files were missing from the backup, which differed from their recorded digest,
 * and which the browser refused to store.
 */
export function restoreProblems({ missing = [], different = [], refused = [] }) {
  const parts = [];
  if (missing.length) parts.push(`ontbreekt in de back-up: ${list(missing)}`);
  if (different.length) parts.push(`verschilt van het origineel: ${list(different)}`);
  if (refused.length) parts.push(`kon niet lokaal opgeslagen worden: ${list(refused)}`);
  if (!parts.length) return null;
  const count = missing.length + different.length + refused.length;
  return `Het dossier is teruggezet, maar ${count === 1 ? '1 bestand is' : `${count} bestanden zijn`} niet lokaal beschikbaar (${parts.join('; ')}). `
    + 'Voeg die bestanden opnieuw toe of gebruik een andere volledige back-up.';
}

export function restoredMessage(dossier) {
  return `Volledige back-up teruggezet: ${countsText(dossier)}`;
}

/** What the status line says when a backup is done; `skipped` names the items whose file was not in the store. */
export function backupDoneMessage(written, skipped) {
  const files = written === 1 ? '1 bestand' : `${written} bestanden`;
  const base = `Volledige back-up gemaakt met ${files}.`;
  if (!skipped.length) return base;
  return `${base} Niet in de back-up, want niet lokaal beschikbaar: ${list(skipped)}.`;
}

/** The failure message: what was written before it went wrong, and that the ZIP is unusable. */
export function backupFailedMessage({ done, total, name, reason, usingPicker }) {
  const where = name ? ` bij bestand ${done + 1} van ${total} ("${name}")` : '';
  const after = usingPicker
    ? 'Er werd geen back-upbestand bewaard.'
    : 'Er werd geen back-upbestand gedownload.';
  return `De volledige back-up is mislukt${where}: ${reason}. ${after} Je dossier zelf is niet gewijzigd.`;
}

/**
 * The message after a restore that stopped: where, why, and that the dossier stayed as it
 * was; `undone` tells whether the files already put back were taken out again.
 */
export function restoreFailedMessage({ done, total, name, reason, undone }) {
  const where = name ? ` bij bestand ${done + 1} van ${total} ("${name}")` : '';
  const after = undone
    ? 'Er werd niets teruggezet: je dossier en de opgeslagen bestanden zijn zoals voorheen.'
    : 'Je dossier is niet gewijzigd, maar de bestanden die al teruggezet waren, konden niet weggenomen worden. '
      + 'Voeg waar nodig het juiste bestand opnieuw toe.';
  return `Het terugzetten van de volledige back-up is mislukt${where}: ${reason}. ${after}`;
}
