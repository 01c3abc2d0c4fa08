// The readable text of text evidence (.txt, .eml, .csv), so that the evidence search finds a
// file by what it says. Pure: bytes in, text out; reading the file store is the page's work.
import { text, isoDateOf } from './util.js';
import { fileExt } from './naming.js';

/** Only this much of a file is read for its text: a chat export of years stays within it. */
export const MAX_TEXT_BYTES = 4 * 1024 * 1024;

const TEXT_EXTENSIONS = new Set(['txt', 'eml', 'csv']);
const TEXT_TYPES = new Set(['text/plain', 'text/csv', 'message/rfc822']);

/** Whether the item is text evidence whose content the search reads. */
export function isTextEvidence(item) {
  return TEXT_EXTENSIONS.has(fileExt(item.name)) || TEXT_TYPES.has(text(item.type).toLowerCase());
}

const isMail = (item) => fileExt(item.name) === 'eml' || text(item.type).toLowerCase() === 'message/rfc822';

// --- character sets -------------------------------------------------------------------------

// Windows-1252 is Latin-1 but for 0x80–0x9F; written out, as not every runtime's decoder has it.
const CP1252_HIGH = '€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008dŽ\u008f\u0090‘’“”•–—˜™š›œ\u009džŸ';

function windows1252(bytes) {
  let out = '';
  for (let i = 0; i < bytes.length; i += 0x2000) {
    const chunk = bytes.subarray(i, i + 0x2000);
    out += String.fromCharCode(...chunk).replace(/[\u0080-\u009f]/g, (c) => CP1252_HIGH[c.charCodeAt(0) - 0x80]);
  }
  return out;
}

const LATIN_LABELS = new Set(['windows-1252', 'cp1252', 'iso-8859-1', 'iso8859-1', 'latin1', 'us-ascii', 'ascii']);

/**
 * Bytes in the named character set. Latin-1 and ASCII read as Windows-1252, as mail programs
 * do; so does a name the browser does not know.
 */
export function decodeCharset(bytes, label = 'utf-8') {
  const name = text(label).trim().toLowerCase() || 'utf-8';
  if (LATIN_LABELS.has(name)) return windows1252(bytes);
  try {
    return new TextDecoder(name).decode(bytes);
  } catch {
    return windows1252(bytes);
  }
}

/**
 * Text from bytes: UTF-8 with or without its byte-order mark, UTF-16 with one; bytes that are
 * no UTF-8 read as Windows-1252 (what older programs save). A character cut off at the end
 * (the file read only in part) is dropped.
 */
export function decodeText(bytes) {
  const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  if (b[0] === 0xff && b[1] === 0xfe) return new TextDecoder('utf-16le').decode(b.subarray(2, b.length & ~1));
  if (b[0] === 0xfe && b[1] === 0xff) return new TextDecoder('utf-16be').decode(b.subarray(2, b.length & ~1));
  const body = b[0] === 0xef && b[1] === 0xbb && b[2] === 0xbf ? b.subarray(3) : b;
  try {
    // Streaming keeps an incomplete last character back instead of failing on it.
    return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(body, { stream: true });
  } catch {
    return windows1252(body);
  }
}

// --- mail -----------------------------------------------------------------------------------

/** Bytes as a binary string, one character per byte (the headers and MIME markers are ASCII). */
function binaryOf(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x2000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x2000));
  return binary;
}

/** A binary string (one character per byte) back to its bytes. */
function bytesOf(binary) {
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i) & 0xff;
  return bytes;
}

/** Base64 without its line breaks and padding, padded anew; a cut-off last group is dropped. */
function base64Bytes(value) {
  let clean = value.replace(/[^A-Za-z0-9+/]/g, '');
  if (clean.length % 4 === 1) clean = clean.slice(0, -1);
  try {
    return bytesOf(atob(clean.padEnd(Math.ceil(clean.length / 4) * 4, '=')));
  } catch {
    return new Uint8Array(0);
  }
}

function quotedPrintableBytes(value) {
  const binary = value.replace(/=\r?\n/g, '').replace(/=([0-9A-Fa-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
  return bytesOf(binary);
}

// RFC 2047: =?charset?B?…?= and =?charset?Q?…?=; blanks between two such words belong to neither.
const ENCODED_WORD = /=\?([^?\s]+)\?([BbQq])\?([^?\s]*)\?=/g;

export function decodeHeaderValue(value) {
  return rawHeaderText(value).replace(/(\?=)\s+(?==\?)/g, '$1').replace(ENCODED_WORD, (_, charset, encoding, data) => {
    const label = charset.split('*')[0];
    const bytes = encoding.toUpperCase() === 'B'
      ? base64Bytes(data)
      : quotedPrintableBytes(data.replace(/_/g, ' '));
    return decodeCharset(bytes, label);
  });
}

/** A header written in UTF-8 without encoding (as newer mail programs may), else as it stands. */
function rawHeaderText(binary) {
  if (!/[\x80-\xff]/.test(binary)) return binary;
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytesOf(binary));
  } catch {
    return decodeCharset(bytesOf(binary), 'windows-1252');
  }
}

/** Headers and body of a message or part, as a binary string; names lower-cased, values unfolded. */
function splitMessage(binary) {
  const match = /\r?\n\r?\n/.exec(binary);
  const head = match ? binary.slice(0, match.index) : binary;
  const body = match ? binary.slice(match.index + match[0].length) : '';
  const headers = new Map();
  for (const line of head.replace(/\r?\n[ \t]+/g, ' ').split(/\r?\n/)) {
    const colon = line.indexOf(':');
    if (colon <= 0) continue;
    const name = line.slice(0, colon).trim().toLowerCase();
    if (!headers.has(name)) headers.set(name, line.slice(colon + 1).trim());
  }
  return { headers, body };
}

/** The value of a header before its parameters, and its parameters (names lower-cased). */
function headerParts(value = '') {
  const [main, ...rest] = value.split(';');
  const params = new Map();
  for (const part of rest) {
    const eq = part.indexOf('=');
    if (eq < 0) continue;
    params.set(part.slice(0, eq).trim().toLowerCase(), part.slice(eq + 1).trim().replace(/^"(.*)"$/, '$1'));
  }
  return { value: main.trim().toLowerCase(), params };
}

function partBytes(body, encoding) {
  const kind = (encoding || '').trim().toLowerCase();
  if (kind === 'base64') return base64Bytes(body);
  if (kind === 'quoted-printable') return quotedPrintableBytes(body);
  return bytesOf(body);
}

const HTML_DROPPED = /<(style|script|head)\b[\s\S]*?<\/\1\s*>/gi;
const NAMED_LETTER = /&([a-zA-Z])(?:acute|grave|uml|circ|cedil|tilde|ring|slash);/g;
const ENTITIES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: ' ' };

/** The words of an HTML part: tags gone, breaks kept as spaces, the common entities read. */
export function htmlText(html) {
  return html.replace(HTML_DROPPED, ' ').replace(/<[^>]*>/g, ' ')
    .replace(NAMED_LETTER, '$1')
    .replace(/&#(\d+);/g, (_, n) => safeCodePoint(Number(n)))
    .replace(/&#x([0-9a-f]+);/gi, (_, n) => safeCodePoint(parseInt(n, 16)))
    .replace(/&(amp|lt|gt|quot|apos|nbsp);/g, (_, name) => ENTITIES[name]);
}

function safeCodePoint(n) {
  return n > 0 && n <= 0x10ffff ? String.fromCodePoint(n) : ' ';
}

const MAX_PART_DEPTH = 8;

/** The plain and HTML texts of a part and its sub-parts; attachments are left out. */
function collectParts(binary, found, depth) {
  const { headers, body } = splitMessage(binary);
  const type = headerParts(headers.get('content-type') || 'text/plain');
  const disposition = headerParts(headers.get('content-disposition')).value;
  if (type.value.startsWith('multipart/') && depth < MAX_PART_DEPTH) {
    const boundary = type.params.get('boundary');
    if (!boundary) return;
    const marker = `--${boundary}`;
    const pieces = body.split(marker);
    // Before the first marker stands the preamble; after the closing one, nothing of use.
    for (const piece of pieces.slice(1)) {
      if (piece.startsWith('--')) break;
      collectParts(piece.replace(/^[ \t]*\r?\n/, ''), found, depth + 1);
    }
    return;
  }
  if (type.value === 'message/rfc822' && depth < MAX_PART_DEPTH) {
    found.plain.push(headerText(splitMessage(body).headers));
    collectParts(body, found, depth + 1);
    return;
  }
  if (disposition === 'attachment' || !type.value.startsWith('text/')) return;
  const decoded = decodeCharset(partBytes(body, headers.get('content-transfer-encoding')), type.params.get('charset'));
  if (type.value === 'text/html') found.html.push(htmlText(decoded));
  else found.plain.push(decoded);
}

const SEARCHED_HEADERS = ['subject', 'from', 'to', 'cc', 'date'];

function headerText(headers) {
  const values = SEARCHED_HEADERS.map((name) => decodeHeaderValue(headers.get(name) || ''));
  const sent = new Date(headers.get('date') || '');
  // The day it was sent, as the page writes dates, so a typed date finds the mail.
  if (!Number.isNaN(sent.getTime())) values.push(isoDateOf(sent));
  return values.filter(Boolean).join('\n');
}

/**
 * The text a mail (RFC 822, as an .eml file holds it) is searched by: its subject, sender,
 * recipients and date, and its plain-text parts, or its HTML parts where it has no plain one.
 */
export function mailText(bytes) {
  const binary = binaryOf(bytes);
  const found = { plain: [], html: [] };
  collectParts(binary, found, 0);
  const { headers } = splitMessage(binary);
  const bodies = found.plain.length ? found.plain : found.html;
  return [headerText(headers), ...bodies].join('\n');
}

/** The readable text of a text evidence item from (the first part of) its bytes. */
export function evidenceText(item, bytes) {
  const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  return isMail(item) ? mailText(b) : decodeText(b);
}
