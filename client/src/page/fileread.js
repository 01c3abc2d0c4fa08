// Reading a file's whole content through one small buffer, with its SHA-256 and CRC-32
// worked out as it comes. A file up to WHOLE_MAX is gathered into one buffer kept for the
// next file and digested by WebCrypto, off the page's thread; a larger one is digested piece
// by piece on the page's thread (WebCrypto digests only whole buffers, and would copy it
// whole once more), which gives the page back a turn every few tens of ms.
import { sha256 } from '@noble/hashes/sha2.js';
import { crc32 } from '../domain/crc32.js';
import { nextTask } from './scheduler.js';

export const PIECE = 1 << 20;
export const WHOLE_MAX = 32 << 20;
const SLICE_MS = 25;

const HEX = Array.from({ length: 256 }, (_, b) => b.toString(16).padStart(2, '0'));
export const hex = (bytes) => Array.from(bytes, (b) => HEX[b]).join('');

/** Lower-case hex SHA-256 of bytes already read, by WebCrypto. */
export async function sha256Hex(bytes) {
  return hex(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)));
}

/** Gives the page a turn once this many ms of work passed since the last one. */
export function pacer(sliceMs = SLICE_MS) {
  let since = performance.now();
  return async () => {
    if (performance.now() - since < sliceMs) return;
    await nextTask();
    since = performance.now();
  };
}

/**
 * Where a run of reads keeps its one piece buffer: a fresh megabyte per file is garbage that
 * the collector clears far more slowly than files are read, and the renderer grows by it.
 * With `signal`, each read stops at the next piece once it is aborted.
 */
export const readerState = ({ signal } = {}) => ({ pace: pacer(), buffer: null, signal });

/** Throws the signal's AbortError once it is aborted. */
function stopWhenAborted(state) {
  if (state.signal) state.signal.throwIfAborted();
}

// Chromium collects a blob's stream whose only holder is a read still pending on it, and that
// read then never settles: with a few thousand files read at once, about half of them hung.
// Every open reader is held here until it is done with.
const openReaders = new Set();

/** A byte reader of `blob`'s stream, held until closeReader; throws where there is no byte stream. */
export function openByteReader(blob) {
  const reader = blob.stream().getReader({ mode: 'byob' });
  openReaders.add(reader);
  return reader;
}

/** Ends the reader (an open stream holds its pipe's buffer) and lets it go. */
export async function closeReader(reader) {
  openReaders.delete(reader);
  await reader.cancel().catch(() => {});
}

/**
 * Reads `blob` through the state's buffer of `PIECE` bytes, calling `onPiece(bytes)` with each
 * piece in order (the bytes are valid only during the call). Throws when the content cannot
 * be read whole.
 */
export async function readPieces(blob, onPiece, state = readerState()) {
  const size = blob.size;
  let reader;
  try {
    reader = openByteReader(blob);
  } catch {
    reader = null;
  }
  let read = 0;
  if (!reader) {
    // No byte stream: fixed-size slices instead.
    while (read < size) {
      stopWhenAborted(state);
      const piece = new Uint8Array(await blob.slice(read, Math.min(size, read + PIECE)).arrayBuffer());
      if (piece.length === 0) break;
      read += piece.length;
      onPiece(piece);
      await state.pace();
    }
  } else {
    // A read that failed keeps the buffer it was given: the next file gets a fresh one.
    if (!state.buffer || state.buffer.byteLength === 0) state.buffer = new ArrayBuffer(PIECE);
    try {
      while (read < size) {
        stopWhenAborted(state);
        const { value, done } = await reader.read(new Uint8Array(state.buffer, 0, Math.min(PIECE, size - read)));
        // The read hands the buffer back as a new object over the same memory, at the end too.
        if (value) state.buffer = value.buffer;
        if (done) break;
        read += value.byteLength;
        onPiece(value);
        await state.pace();
      }
    } finally {
      await closeReader(reader);
    }
  }
  if (read !== size) throw new Error('het bestand kon niet volledig gelezen worden');
}

/**
 * The SHA-256 (lower-case hex) and, with `crc`, the CRC-32 of the whole content of `blob`,
 * read piece by piece: { digest, crc }. `onBytes(n)` follows the reading.
 */
export async function digestOf(blob, { crc = false, onBytes = () => {}, state = readerState() } = {}) {
  const hash = sha256.create();
  let sum = 0;
  await readPieces(blob, (bytes) => {
    hash.update(bytes);
    if (crc) sum = crc32(bytes, sum);
    onBytes(bytes.length);
  }, state);
  return { digest: hex(hash.digest()), crc: sum };
}

/**
 * Digests a run of files, one at a time: `digest(blob, { crc, whole, onBytes })` gives
 * { digest, crc, bytes }. `bytes` is the content when it was read whole (always with `whole`,
 * else up to `wholeMax`), valid until the next call; null otherwise. Throws when a file cannot
 * be read whole, and the signal's AbortError at the next piece once `signal` is aborted.
 */
export function fileDigester({ wholeMax = WHOLE_MAX, signal } = {}) {
  const state = readerState({ signal });
  let buffer = new Uint8Array(0);
  return async (blob, { crc = false, whole = false, onBytes = () => {} } = {}) => {
    const size = blob.size;
    if (!whole && size > wholeMax) return { ...(await digestOf(blob, { crc, onBytes, state })), bytes: null };
    if (buffer.length < size) buffer = new Uint8Array(size);
    let at = 0;
    let sum = 0;
    await readPieces(blob, (piece) => {
      if (at + piece.length > size) throw new Error('het bestand is langer dan opgegeven');
      buffer.set(piece, at);
      at += piece.length;
      if (crc) sum = crc32(piece, sum);
      onBytes(piece.length);
    }, state);
    const bytes = buffer.subarray(0, size);
    return { digest: await sha256Hex(bytes), crc: sum, bytes };
  };
}
