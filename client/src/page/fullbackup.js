// Writing and reading the full backup ZIP. Memory stays bounded whatever the dossier's size:
// a backup reads one evidence file at a time, through buffers it keeps for the next file, for
// its digest and CRC (a large file piece by piece, never whole), and a stored file goes into
// the ZIP as the browser's own file object rather than as bytes copied through the page; a
// restore reads the chosen ZIP slice by slice, reading the next files while it digests and
// checks the current one, a large stored entry piece by piece where it lies.
import { Zip, ZipDeflate, inflateSync } from 'fflate';
import { text } from '../domain/util.js';
import { exportText, exportFileName, recordFromImportText } from '../domain/backup.js';
import {
  evidencePath, itemsWithFiles, deflates, compressionForDownload, zipBounds, zipLimitProblem,
} from '../domain/fullbackup.js';
import { SUMS_FILE, sha256sumsText, parseSha256sums } from '../domain/checksums.js';
import { readZipEntries, entryDataRange, ZipFormatError } from '../domain/zipread.js';
import { getFileBlobs } from './filestore.js';
import {
  fileDigester, digestOf, pacer, readerState, sha256Hex, WHOLE_MAX,
} from './fileread.js';

const CHUNK = 1 << 20;
const BLOB_PART = 8 << 20;
const ZIP_TYPE = 'application/zip';
// Bytes read ahead of the file being worked on; a file larger than this is read alone.
const READ_AHEAD = 8 << 20;
// A backup that moves no byte for this long is stuck below the page (a read or write the
// browser never finishes): it is stopped and said so rather than left hanging for good.
export const STALL_MS = 2 * 60 * 1000;
// A single write of a large file reports nothing until it ends: it gets extra time at the
// pace of the slowest USB stick, so that only a write that has really stopped trips.
const SLOWEST_BYTES_PER_MS = 256;
export const STALLED_REASON = `er werd ${STALL_MS / 60000} minuten lang niets meer gelezen of geschreven`;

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
      if (chunk instanceof Blob) {
        flush();
        blobs.push(chunk);
        return;
      }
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
      // The download reads the blob after the click, a large one for minutes: the address
      // stays until the page closes, as revoking it meanwhile cancels the download.
      window.addEventListener('pagehide', () => URL.revokeObjectURL(url), { once: true });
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

/**
 * What `promise` gives, or `otherwise` once `ms` passed without it: a step of the browser's
 * that may never end (an abort behind a stuck write, a store that no longer answers) is not
 * waited on for good.
 */
export async function settledWithin(promise, ms, otherwise) {
  let timer;
  try {
    return await Promise.race([promise, new Promise((resolve) => { timer = setTimeout(resolve, ms, otherwise); })]);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * A deadline that every sign of progress puts off: `alive()` whenever bytes moved,
 * `expect(bytes)` as a step starts that reports nothing until it ends (it gets time for its
 * size at the slowest pace, 0 once it ended). `stalled` rejects once nothing moved for
 * `stallMs` plus that time.
 */
function stallWatch(stallMs) {
  let timer = null;
  let allowance = 0;
  let trip;
  const stalled = new Promise((resolve, reject) => { trip = reject; });
  stalled.catch(() => {});
  const alive = () => {
    clearTimeout(timer);
    timer = setTimeout(() => trip(new Error(STALLED_REASON)), stallMs + allowance);
  };
  alive();
  return {
    stalled,
    alive,
    expect(bytes) {
      allowance = bytes / SLOWEST_BYTES_PER_MS;
      alive();
    },
    stop: () => clearTimeout(timer),
  };
}

class BackupStepError extends Error {
  constructor(message, name, index) {
    super(message);
    this.fileName = name;
    this.fileIndex = index;
  }
}

/** The backup would not fit a plain ZIP; `message` says so in Dutch. Nothing was written. */
export class BackupTooLarge extends Error {}

const UNIX_HOST = 3;
const REGULAR_FILE_ATTRS = 0o100644 << 16;

function entryFields(entry, modified) {
  if (modified >= DOS_EPOCH && modified <= DOS_END) entry.mtime = modified;
  // Made on a Unix host, as a plain rw-r--r-- file: unzip tools read the names of entries
  // from a DOS host in the DOS code page, UTF-8 flag or not, and mangle "é" and the like.
  entry.os = UNIX_HOST;
  entry.attrs = REGULAR_FILE_ATTRS;
  return entry;
}

/**
 * What a full backup of `dossier` will hold, from the store's file objects (no content read
 * yet): { items: [{ item, path, file, compress }], skipped, problem }. `problem` is the Dutch
 * refusal when the ZIP would pass a plain ZIP's limits, else null.
 */
export async function planFullBackup(dossier, { now = new Date(), readFiles = getFileBlobs } = {}) {
  const wanted = itemsWithFiles(dossier);
  let files;
  try {
    files = await readFiles(wanted.map((item) => text(item.id)));
  } catch {
    files = new Map();
  }
  const items = [];
  const skipped = [];
  for (const item of wanted) {
    const file = files.get(text(item.id));
    if (!file) skipped.push(text(item.name) || text(item.id));
    else items.push({ item, path: evidencePath(item), file, size: file.size, compress: deflates(item.name, file.size) });
  }
  const record = new TextEncoder().encode(exportText(dossier, now));
  const bounds = zipBounds([
    { path: exportFileName(dossier), size: record.length, compress: true },
    ...items.map(({ path, file, compress }) => ({ path, size: file.size, compress })),
    // One line per file: a 64-digit digest, two spaces, the path (escaped at worst twice as long), LF.
    { path: SUMS_FILE, size: items.reduce((n, { path }) => n + 67 + 2 * path.length, 200), compress: true },
  ]);
  return { dossier, now, record, items, skipped, total: wanted.length, problem: zipLimitProblem(bounds) };
}

/**
 * The whole content of `blob` in `buffer` when it is large enough (else in a new one), read
 * piece by piece into it: { bytes, buffer }, `buffer` being the one to use again. Reading
 * into the same few buffers keeps the page's memory flat: a fresh buffer per file would
 * pile up as garbage far faster than the collector clears it.
 */
async function readInto(blob, buffer, onBytes = () => {}) {
  const size = blob.size;
  let target = buffer && buffer.byteLength >= size ? buffer : new ArrayBuffer(Math.max(size, 1 << 16));
  let reader;
  try {
    reader = blob.stream().getReader({ mode: 'byob' });
  } catch {
    const bytes = new Uint8Array(await blob.arrayBuffer());
    onBytes(bytes.length);
    return { bytes, buffer: target };
  }
  let filled = 0;
  while (filled < size) {
    const { value, done } = await reader.read(new Uint8Array(target, filled, size - filled));
    if (done) break;
    target = value.buffer;
    filled += value.byteLength;
    onBytes(value.byteLength);
  }
  // Ended rather than left to the collector: an open stream holds its pipe's buffer.
  await reader.cancel().catch(() => {});
  if (filled !== size) throw new Error('het bestand kon niet volledig gelezen worden');
  return { bytes: new Uint8Array(target, 0, size), buffer: target };
}

/**
 * Reads the blobs `blobOf(item)` gives for `items`, in order, up to READ_AHEAD bytes ahead of
 * the one being worked on, so the disk is busy while the page digests. Each next() gives
 * { bytes } (null for an item without a blob) or { error }; the bytes stay valid until the
 * following next(), when their buffer is taken for a read further on. `onBytes(n)` runs as
 * each piece arrives.
 */
export function readAhead(items, blobOf, onBytes) {
  const pending = [];
  const spare = [];
  let inUse = null;
  let next = 0;
  let ahead = 0;
  const take = (size) => {
    const fits = spare.findIndex((buffer) => buffer.byteLength >= size);
    if (fits >= 0) return spare.splice(fits, 1)[0];
    // None large enough: the largest spare one is let go, so the buffers stay few.
    spare.sort((x, y) => x.byteLength - y.byteLength);
    spare.pop();
    return null;
  };
  const fill = () => {
    while (next < items.length) {
      const blob = blobOf(items[next]);
      const size = blob ? blob.size : 0;
      if (pending.length > 0 && ahead + size > READ_AHEAD) break;
      ahead += size;
      const reading = blob
        ? readInto(blob, take(size), onBytes).then((read) => ({ ...read, size }), (error) => ({ error, size }))
        : Promise.resolve({ bytes: null, size });
      pending.push(reading);
      next += 1;
    }
  };
  return async () => {
    if (inUse) spare.push(inUse);
    inUse = null;
    fill();
    const result = await pending.shift();
    ahead -= result.size;
    if (result.buffer) inUse = result.buffer;
    fill();
    return result.error ? { error: result.error } : { bytes: result.bytes };
  };
}

/**
 * Writes the full backup `plan` (from planFullBackup) into `sink`. `progress(done, total)`
 * runs before each file. Gives { written, skipped, total }: skipped names the items whose file
 * the store did not hold or could not give. Throws BackupStepError when writing fails or when
 * nothing moved for `stallMs`; the sink is then aborted. Files larger than `wholeMax` are
 * digested piece by piece.
 */
export async function writeFullBackup(plan, sink, { progress = () => {}, stallMs = STALL_MS, wholeMax } = {}) {
  const { dossier, now, record } = plan;
  // Every byte read or written puts the deadline off; the write in flight adds its own time.
  let stopped = false;
  const watch = stallWatch(stallMs);
  const { alive } = watch;
  const items = sink.usingPicker ? plan.items : compressionForDownload(plan.items);
  const queue = [];
  let zipError = null;
  const zip = new Zip((error, chunk) => {
    if (error) zipError = error;
    else queue.push(chunk);
  });
  // One write per entry: its header, its data (or the stored file itself) and its trailer.
  // One write is in flight while the next files are read and checked: what it writes is
  // never touched again (blobs, and pieces fflate made fresh).
  let writing = Promise.resolve();
  const drain = async () => {
    if (zipError) throw zipError;
    if (!queue.length) return;
    const parts = queue.splice(0).map((piece) => (piece instanceof Uint8Array ? piece : piece.blob));
    await writing;
    if (stopped) throw new Error(STALLED_REASON);
    const at = { name: current, index };
    const chunk = parts.length === 1 && parts[0] instanceof Uint8Array ? parts[0] : new Blob(parts);
    watch.expect(chunk instanceof Blob ? chunk.size : chunk.length);
    inFlight = at;
    writing = sink.write(chunk)
      .then(() => {
        inFlight = null;
        watch.expect(0);
      }, (error) => {
        // A write fails after the page moved on: the failure names the file it was writing.
        failedAt = at;
        throw error;
      });
    // Seen at the next write or at the end; not a stray rejection meanwhile.
    writing.catch(() => {});
  };
  const sums = [];
  const pace = pacer();
  const deflated = async (path, bytes, modified) => {
    const entry = entryFields(new ZipDeflate(path, { level: 6 }), modified);
    zip.add(entry);
    if (bytes.length === 0) entry.push(bytes, true);
    for (let at = 0; at < bytes.length; at += CHUNK) {
      const end = Math.min(bytes.length, at + CHUNK);
      entry.push(bytes.subarray(at, end), end === bytes.length);
      if (queue.length > 8) await drain();
      await pace();
    }
    await drain();
  };
  // A stored entry: fflate frames it with the CRC worked out here, and its data is the file
  // object, which the browser copies into the ZIP without passing it through the page.
  const stored = async (path, file, crc) => {
    const entry = entryFields({ filename: path, size: file.size, crc, compression: 0 }, file.lastModified);
    zip.add(entry);
    entry.ondata(null, { length: file.size, blob: file }, true);
    await drain();
  };
  // A file to deflate (at most 16 MB) is read whole before it is deflated, so that a file that
  // cannot be read is left out rather than written half; a stored one needs only its digests.
  const digest = fileDigester({ wholeMax });

  const skipped = [...plan.skipped];
  let written = 0;
  let current = '';
  let index = -1;
  let failedAt = null;
  // The write under way, if any: a stall there is named after its file, not the one read next.
  let inFlight = null;
  let bytesWritten = 0;
  const work = async () => {
    await deflated(exportFileName(dossier), record, now.getTime());
    sums.push({ path: exportFileName(dossier), digest: await sha256Hex(record) });
    for (let i = 0; i < items.length; i++) {
      if (stopped) return;
      const { item, path, file, compress } = items[i];
      current = text(item.name);
      index = i;
      progress(i, items.length);
      // Read while the previous entry is being written.
      let read;
      try {
        read = await digest(file, { crc: !compress, whole: compress, onBytes: alive });
      } catch {
        read = null;
      }
      if (stopped) return;
      // Digested: the page is moving, even while the write before this one still runs.
      alive();
      if (!read) {
        skipped.push(current || text(item.id));
        continue;
      }
      if (compress) await deflated(path, read.bytes, file.lastModified);
      else await stored(path, file, read.crc);
      sums.push({ path, digest: read.digest });
      written += 1;
      bytesWritten += file.size;
    }
    current = '';
    index = -1;
    progress(items.length, items.length);
    await deflated(SUMS_FILE, new TextEncoder().encode(sha256sumsText(sums)), now.getTime());
    zip.end();
    await drain();
    await writing;
    if (stopped) throw new Error(STALLED_REASON);
    // Closing may copy the whole file into place.
    watch.expect(bytesWritten);
    await sink.close();
  };
  const working = work();
  working.catch(() => {});
  try {
    await Promise.race([working, watch.stalled]);
  } catch (error) {
    stopped = true;
    writing.catch(() => {});
    // An abort waits for the write in flight, which may be the one that never ends: the file
    // it was writing is then never closed, so no half ZIP takes the picked file's place.
    await settledWithin(sink.abort().catch(() => {}), Math.min(stallMs, 5000));
    const at = failedAt || inFlight || { name: current, index };
    throw new BackupStepError(error && error.message ? error.message : String(error), at.name, at.index);
  } finally {
    stopped = true;
    watch.stop();
  }
  return { written, skipped, total: plan.total };
}

export { BackupStepError };

/** A restore that stopped: `message` says why, `fileName` and `fileIndex` where. */
export class RestoreStepError extends BackupStepError {}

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

// Room for the local header's name and extra field, read with the entry's data in one go.
const HEADER_ROOM = 1024;
// A transaction of the store takes files up to this many bytes or this many files.
const BATCH_BYTES = 64 << 20;
const BATCH_FILES = 64;

/** The span of the ZIP that holds an entry's local header and its data, read in one go. */
function entrySpan(file, entry) {
  const span = Math.min(file.size - entry.localOffset, 30 + HEADER_ROOM + entry.compressedSize);
  return file.slice(entry.localOffset, entry.localOffset + span);
}

/**
 * The entry's bytes as stored in the ZIP, found in `bytes` (its span as entrySpan gives it):
 * { data, start } with `start` their offset in the ZIP.
 */
async function entryIn(file, entry, bytes) {
  const readAt = async (offset, length) => bytes.subarray(offset - entry.localOffset, offset - entry.localOffset + length);
  const range = await entryDataRange(readAt, file.size, entry);
  if (range.end - entry.localOffset <= bytes.length) {
    return { data: bytes.subarray(range.start - entry.localOffset, range.end - entry.localOffset), start: range.start };
  }
  // A header longer than the room left for it: the data is read on its own.
  return { data: new Uint8Array(await file.slice(range.start, range.end).arrayBuffer()), start: range.start };
}

/**
 * Puts every file the record lists back into the file store under its item's id, each checked
 * against the item's digest (or, for an item without one, the backup's own list). `store` is
 * a session of openRestoreSession(): an item whose file did not come back has its old entry
 * taken out too, so that no file of another dossier shows as this item's.
 * Gives { missing, different, refused }: names of the files that did not come back. Throws
 * RestoreStepError when nothing was read or stored for `stallMs`; nothing is stored after that.
 * A stored entry larger than `wholeMax` is digested piece by piece, never held whole.
 */
export async function restoreFiles(file, { record, entries, sums }, progress = () => {}, store, { stallMs = STALL_MS, wholeMax = WHOLE_MAX } = {}) {
  const result = { missing: [], different: [], refused: [] };
  const items = itemsWithFiles(record);
  const reads = items.map((item) => ({ item, entry: entries.get(evidencePath(item)) }));
  let stopped = false;
  const watch = stallWatch(stallMs);
  // A large stored entry is not read ahead whole: it is digested piece by piece where it lies.
  const large = (entry) => entry && entry.method === 0 && entry.compressedSize > wholeMax;
  const next = readAhead(reads, ({ entry }) => (entry && !large(entry) ? entrySpan(file, entry) : null), watch.alive);
  const reading = readerState();

  let batch = [];
  let batchBytes = 0;
  let writing = Promise.resolve();
  // One transaction in flight while the next files are read and checked; a refused batch is
  // tried file by file, so that only the files the browser really refuses are named.
  const write = (pairs) => store.write(pairs.map(([id, stored]) => [id, stored])).catch(async () => {
    if (pairs.length === 1) {
      if (pairs[0][1]) result.refused.push(pairs[0][2]);
      return;
    }
    for (const [id, stored, name] of pairs) {
      try {
        await store.write([[id, stored]]);
      } catch {
        if (stored) result.refused.push(name);
      }
    }
  });
  const flush = async () => {
    const pairs = batch;
    const bytes = batchBytes;
    batch = [];
    batchBytes = 0;
    await writing;
    // Stopped meanwhile: the caller takes back what was stored, so nothing more may come in.
    if (stopped) throw new Error(STALLED_REASON);
    watch.expect(bytes);
    writing = write(pairs).then(() => watch.expect(0));
  };
  const put = async (id, stored, name, size) => {
    batch.push([id, stored, name]);
    batchBytes += size;
    if (batchBytes >= BATCH_BYTES || batch.length >= BATCH_FILES) await flush();
  };

  let current = { name: '', index: -1 };
  const work = async () => {
    for (let i = 0; i < reads.length; i++) {
      if (stopped) return;
      progress(i, items.length);
      const { item, entry } = reads[i];
      const id = text(item.id);
      const name = text(item.name) || id;
      current = { name: text(item.name), index: i };
      const read = await next();
      if (stopped) return;
      let bytes = null;
      let raw = null;
      let digest = null;
      if (!entry) {
        result.missing.push(name);
      } else if (large(entry)) {
        try {
          const range = await entryDataRange(readerOf(file), file.size, entry);
          raw = { start: range.start };
          digest = (await digestOf(file.slice(range.start, range.end), { onBytes: watch.alive, state: reading })).digest;
          // Only its length is asked for further on: the content goes in as a slice.
          bytes = { length: entry.size };
        } catch {
          result.different.push(name);
        }
        if (stopped) return;
      } else if (read.error || !(entry.method === 0 || entry.method === 8)) {
        result.different.push(name);
      } else {
        try {
          raw = await entryIn(file, entry, read.bytes);
          bytes = entry.method === 0 ? raw.data : inflateSync(raw.data, { out: new Uint8Array(entry.size) });
          if (bytes.length !== entry.size) throw new ZipFormatError('verkeerde lengte');
        } catch {
          bytes = null;
          result.different.push(name);
        }
      }
      const expected = text(item.hash).toLowerCase() || (entry && sums.get(entry.name)) || '';
      if (bytes && expected && expected !== (digest || await sha256Hex(bytes))) {
        bytes = null;
        result.different.push(name);
      }
      if (!bytes) {
        await put(id, null, name, 0);
        continue;
      }
      const options = { type: mimeOf(item), lastModified: entry.modified || Date.now() };
      // A stored entry goes into the store as a slice of the chosen file: the browser copies it
      // from the disk, and the bytes read here only served the digest.
      const content = entry.method === 0 ? file.slice(raw.start, raw.start + entry.compressedSize) : bytes;
      await put(id, new File([content], text(item.name), options), name, bytes.length);
    }
    current = { name: '', index: -1 };
    await flush();
    await writing;
  };
  const working = work();
  working.catch(() => {});
  try {
    await Promise.race([working, watch.stalled]);
  } catch (error) {
    if (!stopped && error && error.message === STALLED_REASON) {
      stopped = true;
      throw new RestoreStepError(STALLED_REASON, current.name, current.index);
    }
    throw error;
  } finally {
    stopped = true;
    watch.stop();
  }
  progress(items.length, items.length);
  return result;
}
