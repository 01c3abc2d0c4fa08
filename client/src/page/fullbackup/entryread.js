// One ZIP entry's content read piece by piece and checked as it comes: never more of it than the
// entry declares, and its length and CRC-32 compared with the ZIP's at the end. The record, the
// checksums and any large deflated file pass through here, so that no such entry is ever held
// unpacked whole in the page: a small ZIP can claim gigabytes.
import { Inflate } from 'fflate';
import { sha256 } from '@noble/hashes/sha2.js';
import { crc32 } from '../../domain/crc32.js';
import { entryDataRange, ZipFormatError } from '../../domain/zipread.js';
import { hex, pacer } from '../fileread.js';

// Stored bytes read per step; deflate turns one byte into at most about a thousand, so each is
// unpacked in small steps that never make more than a few MB at once.
const READ_STEP = 256 << 10;
const INFLATE_STEP = 4 << 10;
// Pieces of a large file are gathered into blobs this large, which the browser keeps outside the page.
const BLOB_PART = 8 << 20;

export const damagedEntry = (entry) => new ZipFormatError(`het item ${entry.name} is beschadigd`);

/** Throws when the entry's compression is not one this page unpacks (stored or deflated). */
export function knownMethod(entry) {
  if (entry.method !== 0 && entry.method !== 8) throw new ZipFormatError(`het item ${entry.name} gebruikt een onbekende compressie`);
}

/**
 * Passes the entry's unpacked content to `onPiece(bytes)` in order, reading its stored bytes
 * from `source` a step at a time; `onRead(n)` follows the reading. Throws ZipFormatError when
 * the content would pass the length the entry declares, ends short of it, or has another CRC-32.
 */
export async function readEntryPieces(source, entry, onPiece, onRead = () => {}) {
  knownMethod(entry);
  const { start, end } = await entryDataRange(source, entry);
  let length = 0;
  let crc = 0;
  const take = (bytes) => {
    length += bytes.length;
    if (length > entry.size) throw damagedEntry(entry);
    crc = crc32(bytes, crc);
    onPiece(bytes);
  };
  const inflater = entry.method === 8 ? new Inflate(take) : null;
  const pace = pacer();
  for (let at = start; at < end;) {
    const stored = await source.read(at, Math.min(READ_STEP, end - at));
    if (stored.length === 0) throw new Error('het bestand kon niet volledig gelezen worden');
    at += stored.length;
    if (inflater) unpack(inflater, stored, at >= end, entry);
    else take(stored);
    onRead(stored.length);
    await pace();
  }
  if (length !== entry.size || crc !== entry.crc) throw damagedEntry(entry);
}

function unpack(inflater, stored, last, entry) {
  try {
    for (let at = 0; at < stored.length; at += INFLATE_STEP) {
      const end = Math.min(stored.length, at + INFLATE_STEP);
      inflater.push(stored.subarray(at, end), last && end === stored.length);
    }
  } catch (error) {
    if (error instanceof ZipFormatError) throw error;
    // fflate's own error: the deflated bytes are no valid stream.
    throw damagedEntry(entry);
  }
}

/**
 * The entry's content as text (UTF-8) with the SHA-256 of its bytes: { text, digest }. Throws
 * ZipFormatError as readEntryPieces does, and when the text would be longer than `maxChars`.
 */
export async function entryText(source, entry, maxChars) {
  const decoder = new TextDecoder();
  const hash = sha256.create();
  const parts = [];
  let chars = 0;
  const add = (part) => {
    chars += part.length;
    if (chars > maxChars) throw new ZipFormatError(`${entry.name} is langer dan een tekst die ZELVO Light kan lezen`);
    parts.push(part);
  };
  await readEntryPieces(source, entry, (bytes) => {
    hash.update(bytes);
    add(decoder.decode(bytes, { stream: true }));
  });
  add(decoder.decode());
  return { text: parts.join(''), digest: hex(hash.digest()) };
}

/**
 * A deflated entry too large to unpack whole, unpacked piece by piece: { blob, digest }, its
 * content gathered into blobs as it comes.
 */
export async function unpackedBlob(source, entry, onRead) {
  const hash = sha256.create();
  const blobs = [];
  let parts = [];
  let partBytes = 0;
  const flush = () => {
    if (parts.length) blobs.push(new Blob(parts));
    parts = [];
    partBytes = 0;
  };
  await readEntryPieces(source, entry, (bytes) => {
    hash.update(bytes);
    parts.push(bytes);
    partBytes += bytes.length;
    if (partBytes >= BLOB_PART) flush();
  }, onRead);
  flush();
  return { blob: new Blob(blobs), digest: hex(hash.digest()) };
}
