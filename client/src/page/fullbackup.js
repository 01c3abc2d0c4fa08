// Writing and reading the full backup ZIP. Memory stays bounded whatever the dossier's size:
// one evidence file is in the page at a time (its digest needs the whole content), the ZIP
// goes out in pieces, and a restore reads the chosen ZIP slice by slice.
import { Zip, ZipDeflate, ZipPassThrough, inflateSync } from 'fflate';
import { text } from '../domain/util.js';
import { exportText, exportFileName, recordFromImportText } from '../domain/backup.js';
import {
  evidencePath, itemsWithFiles, storesUncompressed,
} from '../domain/fullbackup.js';
import { SUMS_FILE, sha256sumsText, parseSha256sums } from '../domain/checksums.js';
import { readZipEntries, entryDataRange, ZipFormatError } from '../domain/zipread.js';
import { getFileBlob, storeFileBlob } from './filestore.js';

const CHUNK = 1 << 20;
const BLOB_PART = 8 << 20;
const ZIP_TYPE = 'application/zip';

async function sha256Hex(bytes) {
  const digest = await crypto.subtle.digest('SHA-256', bytes);
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
}

const DOS_EPOCH = Date.UTC(1980, 0, 2);
const DOS_END = Date.UTC(2099, 11, 31);

/** Where the ZIP goes: a file the user picked, or pieces gathered into a download. */
export function downloadSink(fileName) {
  const blobs = [];
  let parts = [];
  let partBytes = 0;
  // Pieces are moved into blobs every few MB, which the browser keeps outside the page.
  const flush = () => {
    if (parts.length) blobs.push(new Blob(parts));
    parts = [];
    partBytes = 0;
  };
  return {
    usingPicker: false,
    async write(chunk) {
      parts.push(chunk);
      partBytes += chunk.length;
      if (partBytes >= BLOB_PART) flush();
    },
    async close() {
      flush();
      const url = URL.createObjectURL(new Blob(blobs, { type: ZIP_TYPE }));
      const link = document.createElement('a');
      link.href = url;
      link.download = fileName;
      link.click();
      // A large download is still reading the blob after the click.
      setTimeout(() => URL.revokeObjectURL(url), 60000);
    },
    async abort() {
      blobs.length = 0;
      parts = [];
    },
  };
}

/** A sink on the file the save-file picker gave; null when the user cancelled, undefined when there is no picker. */
export async function pickerSink(fileName) {
  if (typeof window.showSaveFilePicker !== 'function') return undefined;
  let handle;
  try {
    handle = await window.showSaveFilePicker({
      suggestedName: fileName,
      types: [{ description: 'ZIP-bestand', accept: { [ZIP_TYPE]: ['.zip'] } }],
    });
  } catch (error) {
    if (error && error.name === 'AbortError') return null;
    return undefined;
  }
  const writable = await handle.createWritable();
  return {
    usingPicker: true,
    write: (chunk) => writable.write(chunk),
    close: () => writable.close(),
    abort: () => writable.abort(),
  };
}

class BackupStepError extends Error {
  constructor(message, name) {
    super(message);
    this.fileName = name;
  }
}

/**
 * Writes the full backup of `dossier` into `sink`. `progress(done, total)` runs before each
 * file. Gives { written, skipped }: skipped names the items whose file the store did not hold
 * or could not give. Throws BackupStepError when writing fails; the sink is then aborted.
 */
const UNIX_HOST = 3;
const REGULAR_FILE_ATTRS = 0o100644 << 16;

export async function writeFullBackup(dossier, sink, { now = new Date(), progress = () => {}, readFile = getFileBlob } = {}) {
  const queue = [];
  let zipError = null;
  const zip = new Zip((error, chunk) => {
    if (error) zipError = error;
    else queue.push(chunk);
  });
  const drain = async () => {
    if (zipError) throw zipError;
    while (queue.length) await sink.write(queue.shift());
  };
  const sums = [];
  async function add(path, bytes, { compress, modified }) {
    const entry = compress ? new ZipDeflate(path, { level: 6 }) : new ZipPassThrough(path);
    if (modified >= DOS_EPOCH && modified <= DOS_END) entry.mtime = modified;
    // Made on a Unix host, as a plain rw-r--r-- file: unzip tools read the names of entries
    // from a DOS host in the DOS code page, UTF-8 flag or not, and mangle "é" and the like.
    entry.os = UNIX_HOST;
    entry.attrs = REGULAR_FILE_ATTRS;
    zip.add(entry);
    if (bytes.length === 0) entry.push(bytes, true);
    for (let at = 0; at < bytes.length; at += CHUNK) {
      const end = Math.min(bytes.length, at + CHUNK);
      entry.push(bytes.subarray(at, end), end === bytes.length);
      await drain();
    }
    await drain();
    sums.push({ path, digest: await sha256Hex(bytes) });
  }

  const items = itemsWithFiles(dossier);
  const skipped = [];
  let written = 0;
  let current = '';
  try {
    const record = new TextEncoder().encode(exportText(dossier, now));
    await add(exportFileName(dossier), record, { compress: true, modified: now.getTime() });
    for (let i = 0; i < items.length; i++) {
      const item = items[i];
      current = text(item.name);
      progress(i, items.length);
      let bytes;
      let file;
      try {
        file = await readFile(text(item.id));
        bytes = file ? new Uint8Array(await file.arrayBuffer()) : null;
      } catch {
        bytes = null;
      }
      if (!bytes) {
        skipped.push(current || text(item.id));
        continue;
      }
      await add(evidencePath(item), bytes, { compress: !storesUncompressed(item.name), modified: file.lastModified });
      written += 1;
    }
    current = '';
    progress(items.length, items.length);
    await add(SUMS_FILE, new TextEncoder().encode(sha256sumsText(sums)), { compress: true, modified: now.getTime() });
    zip.end();
    await drain();
    await sink.close();
  } catch (error) {
    try {
      await sink.abort();
    } catch {
      // nothing more can be done about a half-written file
    }
    throw new BackupStepError(error && error.message ? error.message : String(error), current);
  }
  return { written, skipped, total: items.length };
}

export { BackupStepError };

// --- restore ---------------------------------------------------------------------

/** Tells apart a ZIP from a JSON file by its first bytes, whatever its name. */
export async function looksLikeZip(file) {
  const head = new Uint8Array(await file.slice(0, 4).arrayBuffer());
  return head.length === 4 && head[0] === 0x50 && head[1] === 0x4b && head[2] === 3 && head[3] === 4;
}

export class NotAFullBackup extends Error {}

function readerOf(file) {
  return async (offset, length) => new Uint8Array(await file.slice(offset, offset + length).arrayBuffer());
}

async function entryBytes(file, entry) {
  const readAt = readerOf(file);
  const { start, end } = await entryDataRange(readAt, file.size, entry);
  const stored = new Uint8Array(await file.slice(start, end).arrayBuffer());
  if (entry.method === 0) return stored;
  if (entry.method === 8) return inflateSync(stored, { out: new Uint8Array(entry.size) });
  throw new ZipFormatError(`het item ${entry.name} gebruikt een onbekende compressie`);
}

/**
 * Reads what a full backup holds: { record, entries (by path), sums (digest by path) }.
 * Throws ZipFormatError for a damaged ZIP and NotAFullBackup for a ZIP of something else.
 */
export async function openFullBackup(file) {
  const entries = await readZipEntries(readerOf(file), file.size);
  const byPath = new Map(entries.map((entry) => [entry.name, entry]));
  const records = entries.filter((entry) => !entry.name.includes('/') && /\.json$/i.test(entry.name));
  const sumsEntry = byPath.get(SUMS_FILE);
  if (records.length !== 1 || !sumsEntry) throw new NotAFullBackup();
  const decoder = new TextDecoder();
  const { entries: listed } = parseSha256sums(decoder.decode(await entryBytes(file, sumsEntry)));
  const sums = new Map(listed.map(({ path, digest }) => [path, digest]));
  const recordBytes = await entryBytes(file, records[0]);
  const expected = sums.get(records[0].name);
  if (expected && expected !== await sha256Hex(recordBytes)) {
    throw new ZipFormatError(`${records[0].name} is gewijzigd of beschadigd`);
  }
  const record = recordFromImportText(decoder.decode(recordBytes));
  if (!record) throw new NotAFullBackup();
  return { record, entries: byPath, sums };
}

const mimeOf = (item) => (text(item.type).includes('/') ? text(item.type) : '');

/**
 * Puts every file the record lists back into the file store under its item's id, each checked
 * against the item's digest (or, for an item without one, the backup's own list).
 * Gives { missing, different, refused }: names of the files that did not come back.
 */
export async function restoreFiles(file, { record, entries, sums }, progress = () => {}, store = storeFileBlob) {
  const result = { missing: [], different: [], refused: [] };
  const items = itemsWithFiles(record);
  for (let i = 0; i < items.length; i++) {
    progress(i, items.length);
    const item = items[i];
    const path = evidencePath(item);
    const name = text(item.name) || text(item.id);
    const entry = entries.get(path);
    if (!entry) {
      result.missing.push(name);
      continue;
    }
    let bytes;
    try {
      bytes = await entryBytes(file, entry);
    } catch {
      result.different.push(name);
      continue;
    }
    const expected = text(item.hash).toLowerCase() || sums.get(path) || '';
    if (expected && expected !== await sha256Hex(bytes)) {
      result.different.push(name);
      continue;
    }
    const modified = entry.modified || Date.now();
    try {
      await store(text(item.id), new File([bytes], text(item.name), { type: mimeOf(item), lastModified: modified }));
    } catch {
      result.refused.push(name);
    }
  }
  progress(items.length, items.length);
  return result;
}
