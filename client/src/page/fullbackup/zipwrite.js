// Writing the full backup ZIP into a sink. Memory stays bounded whatever the dossier's size:
// a backup reads one evidence file at a time, through buffers it keeps for the next file, for
// its digest and CRC (a large file piece by piece, never whole), and a stored file goes into
// the ZIP as the browser's own file object rather than as bytes copied through the page.
import { Zip, ZipDeflate } from 'fflate';
import { text } from '../../domain/util.js';
import { exportText, exportFileName } from '../../domain/backup.js';
import {
  evidencePath, itemsWithFiles, deflates, compressionForDownload, zipBounds, zipLimitProblem,
} from '../../domain/fullbackup.js';
import { SUMS_FILE, sha256sumsText } from '../../domain/checksums.js';
import { getFileBlobs } from '../filestore.js';
import { fileDigester, pacer, sha256Hex } from '../fileread.js';
import {
  STALL_MS, STALLED_REASON, untilStalled, settledWithin,
} from '../stallwatch.js';

const CHUNK = 1 << 20;
const DOS_EPOCH = Date.UTC(1980, 0, 2);
const DOS_END = Date.UTC(2099, 11, 31);
// Where a step is when no evidence file is under way: the export file, the checksums, the close.
export const NOWHERE = { name: '', index: -1 };

/** A step of a backup (or restore) that stopped: `message` says why, `fileName` and `fileIndex` where. */
export class BackupStepError extends Error {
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
export async function planFullBackup(dossier, {
  now = new Date(), readFiles = getFileBlobs, recordText = async (d, at) => exportText(d, at),
} = {}) {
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
  // The snapshots' payloads may lie in the database: `recordText` reads them (the store's exportText).
  const record = new TextEncoder().encode(await recordText(dossier, now));
  const bounds = zipBounds([
    { path: exportFileName(dossier), size: record.length, compress: true },
    ...items.map(({ path, file, compress }) => ({ path, size: file.size, compress })),
    // One line per file: a 64-digit digest, two spaces, the path (escaped at worst twice as long), LF.
    { path: SUMS_FILE, size: items.reduce((n, { path }) => n + 67 + 2 * path.length, 200), compress: true },
  ]);
  return { dossier, now, record, items, skipped, total: wanted.length, problem: zipLimitProblem(bounds) };
}

/**
 * The ZIP going into `sink`, entry by entry. One write per entry (its header, its data or the
 * stored file itself, its trailer) is in flight while the next files are read and checked:
 * what it writes is never touched again (blobs, and pieces fflate made fresh). `run` says
 * where the backup is (`at`) and whether it stopped; it learns which write is under way
 * (`inFlight`) and at which file a write failed (`failedAt`).
 */
function zipWriter(sink, watch, run) {
  const queue = [];
  let zipError = null;
  const zip = new Zip((error, chunk) => {
    if (error) zipError = error;
    else queue.push(chunk);
  });
  let writing = Promise.resolve();
  const drain = async () => {
    if (zipError) throw zipError;
    if (!queue.length) return;
    const parts = queue.splice(0).map((piece) => (piece instanceof Uint8Array ? piece : piece.blob));
    await writing;
    if (run.stopped) throw new Error(STALLED_REASON);
    const { at } = run;
    const chunk = parts.length === 1 && parts[0] instanceof Uint8Array ? parts[0] : new Blob(parts);
    watch.expect(chunk instanceof Blob ? chunk.size : chunk.length);
    run.inFlight = at;
    writing = sink.write(chunk)
      .then(() => {
        run.inFlight = null;
        watch.expect(0);
      }, (error) => {
        // A write fails after the page moved on: the failure names the file it was writing.
        run.failedAt = at;
        throw error;
      });
    // Seen at the next write or at the end; not a stray rejection meanwhile.
    writing.catch(() => {});
  };
  const pace = pacer();
  return {
    async deflated(path, bytes, modified) {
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
    },
    // A stored entry: fflate frames it with the CRC worked out here, and its data is the file
    // object, which the browser copies into the ZIP without passing it through the page.
    async stored(path, file, crc) {
      const entry = entryFields({ filename: path, size: file.size, crc, compression: 0 }, file.lastModified);
      zip.add(entry);
      entry.ondata(null, { length: file.size, blob: file }, true);
      await drain();
    },
    async end() {
      zip.end();
      await drain();
      await writing;
      if (run.stopped) throw new Error(STALLED_REASON);
    },
  };
}

/** Writes the plan's entries: the export file, each evidence file, the checksums; then closes the sink. */
async function writeEntries(plan, sink, { progress, watch, wholeMax, run }) {
  const { dossier, now, record } = plan;
  const items = sink.usingPicker ? plan.items : compressionForDownload(plan.items);
  const zip = zipWriter(sink, watch, run);
  // A file to deflate (at most 16 MB) is read whole before it is deflated, so that a file that
  // cannot be read is left out rather than written half; a stored one needs only its digests.
  const digest = fileDigester({ wholeMax });
  const sums = [];
  const skipped = [...plan.skipped];
  let written = 0;
  let bytesWritten = 0;
  await zip.deflated(exportFileName(dossier), record, now.getTime());
  sums.push({ path: exportFileName(dossier), digest: await sha256Hex(record) });
  for (let i = 0; i < items.length; i++) {
    if (run.stopped) return undefined;
    const { item, path, file, compress } = items[i];
    run.at = { name: text(item.name), index: i };
    progress(i, items.length);
    // Read while the previous entry is being written.
    const read = await digest(file, { crc: !compress, whole: compress, onBytes: watch.alive }).catch(() => null);
    if (run.stopped) return undefined;
    // Digested: the page is moving, even while the write before this one still runs.
    watch.alive();
    if (!read) {
      skipped.push(run.at.name || text(item.id));
      continue;
    }
    if (compress) await zip.deflated(path, read.bytes, file.lastModified);
    else await zip.stored(path, file, read.crc);
    sums.push({ path, digest: read.digest });
    written += 1;
    bytesWritten += file.size;
  }
  run.at = NOWHERE;
  progress(items.length, items.length);
  await zip.deflated(SUMS_FILE, new TextEncoder().encode(sha256sumsText(sums)), now.getTime());
  await zip.end();
  // Closing may copy the whole file into place.
  watch.expect(bytesWritten);
  await sink.close();
  return { written, skipped, total: plan.total };
}

/**
 * Writes the full backup `plan` (from planFullBackup) into `sink`. `progress(done, total)`
 * runs before each file. Gives { written, skipped, total }: skipped names the items whose file
 * the store did not hold or could not give. Throws BackupStepError when writing fails or when
 * nothing moved for `stallMs` (or the long job's `watch` tripped); the sink is then aborted.
 * Files larger than `wholeMax` are digested piece by piece.
 */
export async function writeFullBackup(plan, sink, {
  progress = () => {}, stallMs = STALL_MS, watch, wholeMax,
} = {}) {
  // Every byte read or written puts the deadline off; the write in flight adds its own time.
  const run = {
    stopped: false, at: NOWHERE, inFlight: null, failedAt: null,
  };
  try {
    return await untilStalled((deadline) => writeEntries(plan, sink, {
      progress, watch: deadline, wholeMax, run,
    }), { stallMs, watch, onStop: () => { run.stopped = true; } });
  } catch (error) {
    // An abort waits for the write in flight, which may be the one that never ends: the file
    // it was writing is then never closed, so no half ZIP takes the picked file's place.
    await settledWithin(sink.abort().catch(() => {}), Math.min(stallMs, 5000));
    const at = run.failedAt || run.inFlight || run.at;
    throw new BackupStepError(error && error.message ? error.message : String(error), at.name, at.index);
  }
}
