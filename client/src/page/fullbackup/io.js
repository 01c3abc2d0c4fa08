// Where a full backup's bytes go and where a restore's come from: a sink the backup writes the
// ZIP into (a picked file, or a download), and a byte source the restore and the ZIP reader
// read the chosen file through. Both ends are small interfaces, so that a layer between the
// ZIP and the disk (encryption, say) fits in at either without the ZIP code knowing.
//   sink    { usingPicker, write(chunk), close(), abort() }: chunks are bytes or blobs, in order
//   source  { size, read(offset, length), blob(start, end) }: read gives those bytes (fewer
//           where the file ends); blob gives the range as a blob, read later piece by piece or
//           stored as it is, so that large entries never pass through the page whole
const BLOB_PART = 8 << 20;
const ZIP_TYPE = 'application/zip';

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

/** The chosen file (a blob) as a byte source. */
export function fileSource(file) {
  return {
    size: file.size,
    read: async (offset, length) => new Uint8Array(await file.slice(offset, offset + length).arrayBuffer()),
    blob: (start, end) => file.slice(start, end),
  };
}

/**
 * Bytes already read from `offset` of a file of `size` bytes, as a source that reads at the
 * file's own positions (only within those bytes).
 */
export function bytesSource(bytes, offset, size) {
  return {
    size,
    read: async (at, length) => bytes.subarray(at - offset, at - offset + length),
    blob: (start, end) => new Blob([bytes.subarray(start - offset, end - offset)]),
  };
}
