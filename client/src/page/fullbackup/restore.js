// Reading a full backup back: its record and checksums, then every evidence file into the
// file store. The chosen ZIP is read through a byte source (io.js) slice by slice, reading the
// next files while the page digests and checks the current one, a large stored entry piece by
// piece where it lies.
import { inflateSync } from 'fflate';
import { text } from '../../domain/util.js';
import { recordFromImportText } from '../../domain/backup.js';
import {
  evidencePath, itemsWithFiles, sizeFitsItem, sumsMaxBytes, oversizedReason, RECORD_MAX_BYTES, TEXT_MAX_CHARS,
} from '../../domain/fullbackup.js';
import { SUMS_FILE, parseSha256sums } from '../../domain/checksums.js';
import { readZipEntries, entryDataRange, ZipFormatError } from '../../domain/zipread.js';
import { crc32 } from '../../domain/crc32.js';
import {
  digestOf, readerState, sha256Hex, WHOLE_MAX,
} from '../fileread.js';
import { STALL_MS, STALLED_REASON, untilStalled } from '../stallwatch.js';
import { bytesSource } from './io.js';
import { readAhead } from './readahead.js';
import { entryText, unpackedBlob } from './entryread.js';
import { BackupStepError, NOWHERE } from './zipwrite.js';

/** A restore that stopped: `message` says why, `fileName` and `fileIndex` where. */
export class RestoreStepError extends BackupStepError {}

export class NotAFullBackup extends Error {}

/** Tells apart a ZIP from a JSON file by its first bytes, whatever its name. */
export async function looksLikeZip(source) {
  const head = await source.read(0, 4);
  return head.length === 4 && head[0] === 0x50 && head[1] === 0x4b && head[2] === 3 && head[3] === 4;
}

/** Refuses, before reading it, an entry larger than `most` bytes. */
function refuseLarger(entry, most) {
  if (entry.size > most) throw new ZipFormatError(oversizedReason(entry.name, entry.size));
}

/**
 * Reads what a full backup holds: { record, entries (by path), sums (digest by path) }.
 * Throws ZipFormatError for a damaged ZIP (an entry larger than this program writes one, or
 * whose length or CRC-32 differs from the ZIP's, included) and NotAFullBackup for a ZIP of
 * something else.
 */
export async function openFullBackup(source) {
  const entries = await readZipEntries(source);
  const byPath = new Map(entries.map((entry) => [entry.name, entry]));
  const records = entries.filter((entry) => !entry.name.includes('/') && /\.json$/i.test(entry.name));
  const sumsEntry = byPath.get(SUMS_FILE);
  if (records.length !== 1 || !sumsEntry) throw new NotAFullBackup();
  const [recordEntry] = records;
  refuseLarger(sumsEntry, sumsMaxBytes(entries.map((entry) => entry.name)));
  refuseLarger(recordEntry, RECORD_MAX_BYTES);
  const { entries: listed } = parseSha256sums((await entryText(source, sumsEntry, TEXT_MAX_CHARS)).text);
  const sums = new Map(listed.map(({ path, digest }) => [path, digest]));
  const { text: recordText, digest } = await entryText(source, recordEntry, TEXT_MAX_CHARS);
  const expected = sums.get(recordEntry.name);
  if (expected && expected !== digest) throw new ZipFormatError(`${recordEntry.name} is gewijzigd of beschadigd`);
  const record = recordFromImportText(recordText);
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
 * Whether the entry cannot hold the item's file, seen before reading it: a compression this
 * page does not unpack, a stored entry whose two lengths differ, or a length other than the
 * size the intake recorded for the item.
 */
function unfit(item, entry) {
  return !(entry.method === 0 || entry.method === 8)
    || (entry.method === 0 && entry.size !== entry.compressedSize)
    || !sizeFitsItem(item, entry.size);
}

/**
 * The content of the entry, read, unpacked and checked against the ZIP's length and CRC-32:
 * { data, length, digest }, `data` being what the store keeps. A stored entry's data is its
 * slice of the chosen file (the browser copies it from the disk; the bytes read here only
 * serve the checks). A large entry (`read` then holds nothing) is digested piece by piece where
 * it lies, a deflated one gathered into blobs as it is unpacked; a small one comes with its
 * bytes (`digest` null). Null when the entry cannot be read or is damaged.
 */
async function entryContent(source, entry, read, { large, onBytes, reading }) {
  try {
    if (large && entry.method === 8) {
      const { blob, digest } = await unpackedBlob(source, entry, onBytes);
      return { data: blob, length: blob.size, digest };
    }
    if (large) {
      const { start, end } = await entryDataRange(source, entry);
      const data = source.blob(start, end);
      const { digest, crc } = await digestOf(data, { crc: true, onBytes, state: reading });
      return crc === entry.crc ? { data, length: entry.size, digest } : null;
    }
    if (read.error) return null;
    const raw = await entryIn(source, entry, read.bytes);
    const bytes = entry.method === 0 ? raw.data : inflateSync(raw.data, { out: new Uint8Array(entry.size) });
    if (bytes.length !== entry.size || crc32(bytes) !== entry.crc) return null;
    const data = entry.method === 0 ? source.blob(raw.start, raw.start + entry.size) : bytes;
    return { data, length: entry.size, bytes, digest: null };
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
  // A large entry is not read ahead whole: it is digested piece by piece where it lies, and
  // one that cannot hold its item's file is not read at all.
  const large = (entry) => entry.size > wholeMax;
  const readable = ({ item, entry }) => entry && !unfit(item, entry);
  const next = readAhead(reads, (read) => (readable(read) && !large(read.entry) ? entrySpan(source, read.entry) : null), watch.alive);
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
    const content = readable(reads[i]) ? await entryContent(source, entry, read, { large: large(entry), onBytes: watch.alive, reading }) : null;
    if (run.stopped) return;
    if (!content || !await matchesDigest(content, item, entry, sums)) {
      result.different.push(name);
      await files.put(id, null, name, 0);
      continue;
    }
    const options = { type: mimeOf(item), lastModified: entry.modified || Date.now() };
    await files.put(id, new File([content.data], text(item.name), options), name, content.length);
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
