// Which stored files the browser shows in a window of its own when "Openen" hands them over.
// Any other kind it saves as a download, and one opened from an object address is then named
// after that address ("3473736d-….eml") while the window it opened stays empty: those are
// handed over as a download under their own name instead.
import { text } from './util.js';

// The kinds Chromium and Edge draw themselves; HEIC and TIFF pictures are not among them.
const SHOWN = new Set([
  'image/png', 'image/jpeg', 'image/gif', 'image/webp', 'image/bmp', 'image/avif', 'image/svg+xml', 'image/x-icon',
  'text/plain',
]);

/** True when the browser shows a file of this MIME type itself; a PDF only where it has a viewer. */
export function shownByBrowser(type, { pdfViewer = true } = {}) {
  const kind = text(type).split(';')[0].trim().toLowerCase();
  if (kind === 'application/pdf') return pdfViewer;
  return SHOWN.has(kind);
}
