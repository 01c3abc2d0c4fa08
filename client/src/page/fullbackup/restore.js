// Reading a full backup back: its record and checksums, then every evidence file into the
// file store. The chosen ZIP is read through a byte source (io.js) slice by slice, reading the
// next files while the page digests and checks the current one, a large stored entry piece by
// piece where it lies.
import { inflateSync } from 'fflate';
import { text } from '../../domain/util.js';
import { recordFromImportText } from '../../domain/backup.js';
import { evidencePath, itemsWithFiles } from '../../domain/fullbackup.js';
import { SUMS_FILE, parseSha256sums } from '../../domain/checksums.js';
import { readZipEntries, entryDataRange, ZipFormatError } from '../../domain/zipread.js';
import {
  digestOf, readerState, sha256Hex, WHOLE_MAX,
} from '../fileread.js';
import { STALL_MS, STALLED_REASON, untilStalled } from '../stallwatch.js';
import { bytesSource } from './io.js';
import { readAhead } from './readahead.js';
import { BackupStepError, NOWHERE } from './zipwrite.js';

/** A restore that stopped: `message` says why, `fileName` and `fileIndex` where. */
export class RestoreStepError extends BackupStepError {}

export class NotAFullBackup extends Error {}

/** Tells apart a ZIP from a JSON file by its first bytes, whatever its name. */
export async function looksLikeZip(source) {
  const head = await source.read(0, 4);
  return head.length === 4 && head[0] === 0x50 && head[1] === 0x4b && head[2] === 3 && head[3] === 4;
}

async function entryBytes(source, entry) {
  const { start, end } = await entryDataRange(source, entry);
  const stored = await source.read(start, end - start);
  if (entry.method === 0) return stored;
  if (entry.method === 8) return inflateSync(stored, { out: new Uint8Array(entry.size) });
  throw new ZipFormatError(`het item ${entry.name} gebruikt een onbekende compressie`);
}

/**
 * Reads what a full backup holds: { record, entries (by path), sums (digest by path) }.
 * Throws ZipFormatError for a damaged ZIP and NotAFullBackup for a ZIP of something else.
 */
export async function openFullBackup(source) {
  const entries = await readZipEntries(source);
  const byPath = new Map(entries.map((entry) => [entry.name, entry]));
  const records = entries.filter((entry) => !entry.name.includes('/') && /\.json$/i.test(entry.name));
  const sumsEntry = byPath.get(SUMS_FILE);
  if (records.length !== 1 || !sumsEntry) throw new NotAFullBackup();
  const decoder = new TextDecoder();
  const { entries: listed } = parseSha256sums(decoder.decode(await entryBytes(source, sumsEntry)));
  const sums = new Map(listed.map(({ path, digest }) => [path, digest]));
  const recordBytes = await entryBytes(source, records[0]);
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
function entrySpan(source, entry) {
  const span = Math.min(source.size - entry.localOffset, 30 + HEADER_ROOM + entry.compressedSize);
  return source.blob(entry.localOffset, entry.localOffset + span);
}

/**
 * The entry's bytes as stored in the ZIP, found in `bytes` (its span as entrySpan gives it):
 * { data, start } with `start` their offset in the ZIP.
 */
async function entryIn(source, entry, bytes) {
  const range = await entryDataRange(bytesSource(bytes, entry.localOffset, source.size), entry);
  if (range.end - entry.localOffset <= bytes.length) {
    return { data: bytes.subarray(range.start - entry.localOffset, range.end - entry.localOffset), start: range.start };
  }
  // A header longer than the room left for it: the data is read on its own.
  return { data: await source.read(range.start, range.end - range.start), start: range.start };
}

/**
 * Puts restored files into the store in batches, one transaction in flight while the next
 * files are read and checked; a refused batch is tried file by file, so that only the files
 * the browser really refuses are named (in `refused`).
 */
function batchedStore(store, watch, run, refused) {
  let batch = [];
  let batchBytes = 0;
  let writing = Promise.resolve();
  const write = (pairs) => store.write(pairs.map(([id, stored]) => [id, stored])).catch(async () => {
    if (pairs.length === 1) {
      if (pairs[0][1]) refused.push(pairs[0][2]);
      return;
    }
    for (const [id, stored, name] of pairs) {
      try {
        await store.write([[id, stored]]);
      } catch {
        if (stored) refused.push(name);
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
    if (run.stopped) throw new Error(STALLED_REASON);
    watch.expect(bytes);
    writing = write(pairs).then(() => watch.expect(0));
  };
  return {
    /** Stores `file` under `id` (null takes the entry out); `size` counts towards the batch. */
    async put(id, file, name, size) {
      batch.push([id, file, name]);
      batchBytes += size;
      if (batchBytes >= BATCH_BYTES || batch.length >= BATCH_FILES) await flush();
    },
    async finish() {
      await flush();
      await writing;
    },
  };
}

/**
 * The content of the entry, read and unpacked: { bytes, start, digest }, `start` being where
 * its stored bytes begin in the ZIP. A large stored entry (`read` then holds nothing) is
 * digested piece by piece where it lies: it comes with its digest, and `bytes` gives only its
 * length. Null when the entry cannot be read or unpacked to its length.
 */
async function entryContent(source, entry, read, { large, onBytes, reading }) {
  try {
    if (large) {
      const range = await entryDataRange(source, entry);
      const { digest } = await digestOf(source.blob(range.start, range.end), { onBytes, state: reading });
      return { bytes: { length: entry.size }, start: range.start, digest };
    }
    if (read.error || !(entry.method === 0 || entry.method === 8)) return null;
    const raw = await entryIn(source, entry, read.bytes);
    const bytes = entry.method === 0 ? raw.data : inflateSync(raw.data, { out: new Uint8Array(entry.size) });
    return bytes.length === entry.size ? { bytes, start: raw.start, digest: null } : null;
  } catch {
    return null;
  }
}

/** Whether the content matches the item's recorded digest, or the backup's own list of them (none recorded: any). */
async function matchesDigest(content, item, entry, sums) {
  const expected = text(item.hash).toLowerCase() || sums.get(entry.name) || '';
  return !expected || expected === (content.digest || await sha256Hex(content.bytes));
}

/** Restores the items' files one after the other, into `result` and the store. */
async function restoreEach(source, { reads, sums, progress, store, result }, { watch, wholeMax, run }) {
  // A large stored entry is not read ahead whole: it is digested piece by piece where it lies.
  const large = (entry) => entry && entry.method === 0 && entry.compressedSize > wholeMax;
  const next = readAhead(reads, ({ entry }) => (entry && !large(entry) ? entrySpan(source, entry) : null), watch.alive);
  const reading = readerState();
  const files = batchedStore(store, watch, run, result.refused);
  for (let i = 0; i < reads.length; i++) {
    if (run.stopped) return;
    progress(i, reads.length);
    const { item, entry } = reads[i];
    const id = text(item.id);
    const name = text(item.name) || id;
    run.at = { name: text(item.name), index: i };
    const read = await next();
    if (run.stopped) return;
    if (!entry) {
      result.missing.push(name);
      await files.put(id, null, name, 0);
      continue;
    }
    const content = await entryContent(source, entry, read, { large: large(entry), onBytes: watch.alive, reading });
    if (run.stopped) return;
    if (!content || !await matchesDigest(content, item, entry, sums)) {
      result.different.push(name);
      await files.put(id, null, name, 0);
      continue;
    }
    const options = { type: mimeOf(item), lastModified: entry.modified || Date.now() };
    // A stored entry goes into the store as a slice of the chosen file: the browser copies it
    // from the disk, and the bytes read here only served the digest.
    const stored = entry.method === 0 ? source.blob(content.start, content.start + entry.compressedSize) : content.bytes;
    await files.put(id, new File([stored], text(item.name), options), name, content.bytes.length);
  }
  run.at = NOWHERE;
  await files.finish();
}

/**
 * Puts every file the record lists back into the file store under its item's id, each checked
 * against the item's digest (or, for an item without one, the backup's own list), reading
 * the ZIP from the byte `source` it was opened from. `store` is a session of
 * openRestoreSession(): an item whose file did not come back has its old entry taken out too,
 * so that no file of another dossier shows as this item's.
 * Gives { missing, different, refused }: names of the files that did not come back. Throws
 * RestoreStepError when nothing was read or stored for `stallMs` (or the long job's `watch`
 * tripped); nothing is stored after that. A stored entry larger than `wholeMax` is digested
 * piece by piece, never held whole.
 */
export async function restoreFiles(source, { record, entries, sums }, progress = () => {}, store, {
  stallMs = STALL_MS, watch, wholeMax = WHOLE_MAX,
} = {}) {
  const result = { missing: [], different: [], refused: [] };
  const reads = itemsWithFiles(record).map((item) => ({ item, entry: entries.get(evidencePath(item)) }));
  const run = { stopped: false, at: NOWHERE };
  try {
    await untilStalled((deadline) => restoreEach(source, {
      reads, sums, progress, store, result,
    }, { watch: deadline, wholeMax, run }), { stallMs, watch, onStop: () => { run.stopped = true; } });
  } catch (error) {
    if (error && error.message === STALLED_REASON) throw new RestoreStepError(STALLED_REASON, run.at.name, run.at.index);
    throw error;
  }
  progress(reads.length, reads.length);
  return result;
}
