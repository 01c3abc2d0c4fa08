// Reading the next files ahead while the page digests and checks the current one, through a
// few buffers kept from file to file.
import { openByteReader, closeReader } from '../fileread.js';

// Bytes read ahead of the file being worked on; a file larger than this is read alone.
const READ_AHEAD = 8 << 20;
// Files read ahead at most: each read holds a buffer and a stream of the browser's, so
// thousands of tiny files must not all be under way at once.
export const READ_AHEAD_FILES = 64;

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
    reader = openByteReader(blob);
  } catch {
    const bytes = new Uint8Array(await blob.arrayBuffer());
    onBytes(bytes.length);
    return { bytes, buffer: target };
  }
  let filled = 0;
  try {
    while (filled < size) {
      const { value, done } = await reader.read(new Uint8Array(target, filled, size - filled));
      if (done) break;
      target = value.buffer;
      filled += value.byteLength;
      onBytes(value.byteLength);
    }
  } finally {
    await closeReader(reader);
  }
  if (filled !== size) throw new Error('het bestand kon niet volledig gelezen worden');
  return { bytes: new Uint8Array(target, 0, size), buffer: target };
}

/**
 * Reads the blobs `blobOf(item)` gives for `items`, in order, up to READ_AHEAD bytes and
 * READ_AHEAD_FILES files ahead of the one being worked on, so the disk is busy while the page
 * digests. Each next() gives { bytes } (null for an item without a blob) or { error }; the
 * bytes stay valid until the following next(), when their buffer is taken for a read further
 * on. `onBytes(n)` runs as each piece arrives.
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
      if (pending.length > 0 && (ahead + size > READ_AHEAD || pending.length >= READ_AHEAD_FILES)) break;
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
