// Reads a ZIP file's table of contents from its central directory, and where each entry's
// data lies, through a byte source that reads ranges of it: the page reads slices of the chosen
// file, so a backup of any size is never held whole in memory. Entries are stored (0) or
// deflated (8); ZIP64 archives and split archives are refused.

const EOCD_SIGNATURE = 0x06054b50;
const CENTRAL_SIGNATURE = 0x02014b50;
const LOCAL_SIGNATURE = 0x04034b50;
const EOCD_SIZE = 22;
const MAX_COMMENT = 0xffff;
const CENTRAL_SIZE = 46;
const LOCAL_SIZE = 30;

export class ZipFormatError extends Error {
  constructor(message) {
    super(message);
    this.name = 'ZipFormatError';
  }
}

const view = (bytes) => new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
const utf8 = new TextDecoder('utf-8', { fatal: false });

/** A DOS date and time (local, two-second steps) as milliseconds since 1970, or 0 when invalid. */
function dosMoment(date, time) {
  const moment = new Date(1980 + (date >> 9), ((date >> 5) & 15) - 1, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
  return Number.isFinite(moment.getTime()) && date !== 0 ? moment.getTime() : 0;
}

function findEndRecord(tail) {
  const data = view(tail);
  for (let at = tail.length - EOCD_SIZE; at >= 0; at--) {
    if (data.getUint32(at, true) === EOCD_SIGNATURE) return at;
  }
  return -1;
}

/**
 * The entries of the ZIP that `source` reads from ({ size, read(offset, length) }, the bytes
 * at those positions): [{ name, method, flags, crc, compressedSize, size, localOffset }] in
 * directory order. Throws ZipFormatError when the bytes are no ZIP this page can read.
 */
export async function readZipEntries({ size, read: readAt }) {
  if (size < EOCD_SIZE) throw new ZipFormatError('te kort voor een ZIP-bestand');
  const tailLength = Math.min(size, EOCD_SIZE + MAX_COMMENT);
  const tail = await readAt(size - tailLength, tailLength);
  const end = findEndRecord(tail);
  if (end < 0) throw new ZipFormatError('geen ZIP-inhoudstafel gevonden');
  const eocd = view(tail);
  const disk = eocd.getUint16(end + 4, true);
  const count = eocd.getUint16(end + 10, true);
  const directorySize = eocd.getUint32(end + 12, true);
  const directoryOffset = eocd.getUint32(end + 16, true);
  if (disk !== 0 || count === 0xffff || directoryOffset === 0xffffffff) {
    throw new ZipFormatError('een gesplitst of ZIP64-bestand wordt niet ondersteund');
  }
  if (directoryOffset + directorySize > size) throw new ZipFormatError('de inhoudstafel ligt buiten het bestand');
  const directory = await readAt(directoryOffset, directorySize);
  const data = view(directory);
  const entries = [];
  let at = 0;
  for (let i = 0; i < count; i++) {
    if (at + CENTRAL_SIZE > directory.length || data.getUint32(at, true) !== CENTRAL_SIGNATURE) {
      throw new ZipFormatError('de inhoudstafel is beschadigd');
    }
    const nameLength = data.getUint16(at + 28, true);
    const extraLength = data.getUint16(at + 30, true);
    const commentLength = data.getUint16(at + 32, true);
    const entry = {
      name: utf8.decode(directory.subarray(at + CENTRAL_SIZE, at + CENTRAL_SIZE + nameLength)),
      flags: data.getUint16(at + 8, true),
      method: data.getUint16(at + 10, true),
      crc: data.getUint32(at + 16, true),
      modified: dosMoment(data.getUint16(at + 14, true), data.getUint16(at + 12, true)),
      compressedSize: data.getUint32(at + 20, true),
      size: data.getUint32(at + 24, true),
      localOffset: data.getUint32(at + 42, true),
    };
    if (entry.compressedSize === 0xffffffff || entry.size === 0xffffffff || entry.localOffset === 0xffffffff) {
      throw new ZipFormatError('een ZIP64-bestand wordt niet ondersteund');
    }
    if (entry.localOffset + LOCAL_SIZE > size) throw new ZipFormatError('een item ligt buiten het bestand');
    entries.push(entry);
    at += CENTRAL_SIZE + nameLength + extraLength + commentLength;
  }
  return entries;
}

/** { start, end }: where the entry's (possibly compressed) bytes lie in the file `source` reads. */
export async function entryDataRange({ size, read: readAt }, entry) {
  const header = await readAt(entry.localOffset, LOCAL_SIZE);
  const data = view(header);
  if (header.length < LOCAL_SIZE || data.getUint32(0, true) !== LOCAL_SIGNATURE) {
    throw new ZipFormatError(`het item ${entry.name} is beschadigd`);
  }
  const start = entry.localOffset + LOCAL_SIZE + data.getUint16(26, true) + data.getUint16(28, true);
  const end = start + entry.compressedSize;
  if (end > size) throw new ZipFormatError(`het item ${entry.name} ligt buiten het bestand`);
  return { start, end };
}
