// Automatic naming of evidence: code, sequence number, content and date proposals
// derived from the registered file name, and the generated name built from them.
// Pure: the dossier is passed in; nothing here saves or renders.
import { text, isoDateOf, finiteNumber, replaceItem } from './util.js';

/** Decides between several codes in one name: the first in this list wins. */
export const CODES = Object.freeze([
  'PARKET', 'JRB', 'SDJ', 'OCJ', 'VK', 'POLITIE', 'CAW', 'CGG', 'CLB', 'SCHOOL',
  'MEDISCH', 'ADVOCAAT', 'RECHTBANK', 'HOF',
]);
export const DEFAULT_CODE = 'DOC';
export const NO_CODE_FOLDER = 'OVERIG';

const NOISE_WORDS = ['IMG', 'DSC', 'SCAN', 'SCANNED', 'DOCUMENT', 'DOC', 'FILE', 'WHATSAPP', 'PHOTO', 'FOTO'];
const DRAFT_WORDS = ['final', 'definitief', 'gecorrigeerd', 'correctie', 'concept', 'draft', 'kopie', 'copy'];

const COMBINING_MARKS = /[\u0300-\u036f]/g;

/** Lower-case ASCII letters, digits and single inner hyphens; accents dropped, other letters become hyphens. */
export function safePart(value) {
  return text(value)
    .normalize('NFD')
    .replace(COMBINING_MARKS, '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .replace(/-+/g, '-');
}

// A final dot followed by at least one non-dot character: 'a.tar.gz' → '.gz'; 'name.' has none.
const EXTENSION = /\.([^.]+)$/;

export function fileExt(name) {
  const m = EXTENSION.exec(text(name));
  return m ? m[1].toLowerCase() : '';
}

export function withoutExt(name) {
  return text(name).replace(EXTENSION, '');
}

// --- dates in a name ----------------------------------------------------------
// A separator is exactly one of - _ . or space; the two of one date may differ.
// Digits may not touch a date on either side; letters may.
const SEP = '[-_. ]';
const YEAR = '((?:19|20)\\d{2})';
const MONTH = '(0?[1-9]|1[0-2])';
const DAY = '(0?[1-9]|[12]\\d|3[01])';

const DATE_PATTERNS = [
  // year-month-day
  { re: new RegExp(`(?<!\\d)${YEAR}${SEP}${MONTH}${SEP}${DAY}(?!\\d)`), ymd: [1, 2, 3] },
  // day-month-year: 05-06-2024 is 5 June
  { re: new RegExp(`(?<!\\d)${DAY}${SEP}${MONTH}${SEP}${YEAR}(?!\\d)`), ymd: [3, 2, 1] },
  // eight digits: yyyymmdd with two-digit month and day
  { re: /(?<!\d)((?:19|20)\d{2})(0[1-9]|1[0-2])(0[1-9]|[12]\d|3[01])(?!\d)/, ymd: [1, 2, 3] },
];

const pad2 = (value) => text(value).padStart(2, '0');

// Belgian names write eight digits day first (12032025). A year of 19xx or 20xx in the last
// four places puts 19 or 20 where a year-first reading needs its month, so the two readings
// never compete; the day-first one is only tried when nothing above matched.
const EIGHT_DIGITS = /(?<!\d)(\d{2})(\d{2})((?:19|20)\d{2})(?!\d)/g;

function isCalendarDay(year, month, day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= new Date(Date.UTC(year, month, 0)).getUTCDate();
}

/** The leftmost eight-digit run that is a real day-month-year date, as year-month-day; else ''. */
function dayFirstEightDigits(stem) {
  for (const [, day, month, year] of stem.matchAll(EIGHT_DIGITS)) {
    if (isCalendarDay(Number(year), Number(month), Number(day))) return `${year}-${month}-${day}`;
  }
  return '';
}

/**
 * The first pattern that matches anywhere decides; within it the leftmost match. These are
 * not checked against the calendar. Only when none matches is an eight-digit run read day
 * first, and then only as a real calendar date (31022025 is none).
 */
export function inferDateFromFilename(name) {
  const stem = withoutExt(name);
  for (const { re, ymd } of DATE_PATTERNS) {
    const m = re.exec(stem);
    if (m) return `${m[ymd[0]]}-${pad2(m[ymd[1]])}-${pad2(m[ymd[2]])}`;
  }
  return dayFirstEightDigits(stem);
}

// --- code ---------------------------------------------------------------------
// Only ASCII letters bind a code: digits, punctuation and letters such as É are boundaries.
const CODE_MATCHERS = CODES.map((code) => ({ code, re: new RegExp(`(?<![A-Z])${code}(?![A-Z])`) }));

/** The institution a name mentions, else DEFAULT_CODE; the kinds of phone evidence aside. */
function institutionCode(name) {
  const upper = text(name).toUpperCase();
  const hit = CODE_MATCHERS.find(({ re }) => re.test(upper));
  return hit ? hit.code : DEFAULT_CODE;
}

export function inferCodeFromFilename(name) {
  const code = institutionCode(name);
  return code === DEFAULT_CODE ? phoneKindOf(name)?.code || DEFAULT_CODE : code;
}

// --- phone and mail evidence -----------------------------------------------------
// What a phone or a mail program names its files. Only a name that mentions no institution
// gets one of these codes: an institution says more about a piece than the device that made it.
const IMAGE_EXTENSIONS = new Set(['jpg', 'jpeg', 'png', 'heic', 'heif', 'webp', 'gif', 'dng', 'tif', 'tiff', 'bmp']);
const MAIL_EXTENSIONS = new Set(['eml', 'msg']);

// Boundaries are letters only: an underscore or a digit may touch these words ('Screenshot_2025…').
const CHAT_EXPORT = /(?<![a-z])(?:whatsapp[-_ ]?chat|chat[-_ ]+(?:met|with))(?![a-z])|^_chat$/i;
const SCREENSHOT = /(?<![a-z])(?:screenshot|screen[-_ ]?shot|schermafbeelding|schermopname|schermafdruk)(?![a-z])/i;
// Camera prefixes at the start (IMG_…, PXL_…, DSC…, IMG-20250314-WA0003), WhatsApp's saved
// images, and the bare date_time a Samsung camera writes (20250314_093200).
const CAMERA_PHOTO = /^(?:(?:img|pxl|dsc[nf]?|mvimg|pano|burst|photo|foto)(?![a-z])|whatsapp[-_ ](?:image|afbeelding)(?![a-z])|(?:19|20)\d{6}[-_]\d{6}(?!\d))/i;

/** The words a phone kind's own name is made of, left out of its content. */
const KIND_WORDS = {
  CHAT: /(?<![a-z])(?:whatsapp|chat)(?![a-z])/gi,
  SCHERM: new RegExp(SCREENSHOT.source, 'gi'),
  FOTO: /(?<![a-z])(?:img|pxl|dsc[nf]?|mvimg|pano|burst|photo|foto|whatsapp|image|afbeelding)(?![a-z])/gi,
};

const PHONE_KINDS = [
  { code: 'CHAT', word: 'chat', test: (stem) => CHAT_EXPORT.test(stem) },
  { code: 'SCHERM', word: 'schermafbeelding', test: (stem, ext) => IMAGE_EXTENSIONS.has(ext) && SCREENSHOT.test(stem) },
  { code: 'FOTO', word: 'foto', test: (stem, ext) => IMAGE_EXTENSIONS.has(ext) && CAMERA_PHOTO.test(stem) },
  { code: 'MAIL', word: 'mail', test: (stem, ext) => MAIL_EXTENSIONS.has(ext) },
];

/** The codes given to phone and mail evidence, in the order in which they are tried. */
export const PHONE_CODES = Object.freeze(PHONE_KINDS.map((kind) => kind.code));

/** The phone kind of a name that mentions no institution; null for any other name. */
function phoneKindOf(name) {
  if (institutionCode(name) !== DEFAULT_CODE) return null;
  const stem = withoutExt(name);
  const ext = fileExt(name);
  return PHONE_KINDS.find((kind) => kind.test(stem, ext)) || null;
}

// --- content ------------------------------------------------------------------
// Date removal asks nothing of the surroundings, so dates glued to letters or digits go too.
// Alternatives are ordered longest first so a two-digit month or day is taken whole.
const C_MONTH = '(?:1[0-2]|0[1-9]|[1-9])';
const C_DAY = '(?:3[01]|[12]\\d|0[1-9]|[1-9])';
const C_YEAR = '(?:19|20)\\d{2}';
const CONTENT_DATE_PASSES = [
  new RegExp(`${C_YEAR}${SEP}${C_MONTH}${SEP}${C_DAY}`, 'g'),
  new RegExp(`${C_DAY}${SEP}${C_MONTH}${SEP}${C_YEAR}`, 'g'),
  /(?:19|20)\d{6}/g,
];

// \b is the ASCII word boundary (letters, digits, underscore), so 'JRB2024' keeps its code.
const CODE_WORDS = new RegExp(`\\b(?:${CODES.join('|')})\\b`, 'gi');

// A noise word with the blanks and digits right after it ('IMG 1234', 'DSC01234'). Backtracking
// gives up digits, then blanks, until the stretch ends at a boundary; 'documents' never does.
const NOISE = new RegExp(`\\b(?:${NOISE_WORDS.join('|')})\\s*\\d*\\b`, 'gi');

// 'v2', 'V 3', 'versie 12' and the draft words, as whole words only: 'v2b', 'finale' stay.
const VERSION_MARKERS = new RegExp(`\\b(?:(?:v|versie)\\s*\\d+|${DRAFT_WORDS.join('|')})\\b`, 'gi');

/** A short description from the file name, letter case kept; "document" when nothing is left. */
export function inferContentFromFilename(name) {
  const kind = phoneKindOf(name);
  if (kind && kind.code !== 'MAIL') return phoneContent(kind, withoutExt(name));
  const content = institutionContent(name);
  return kind && content === 'document' ? kind.word : content;
}

// A copy counter the system adds to a name it already has: 'WhatsApp Chat met Tom (2)'.
const COPY_COUNTER = /\(\s*\d{1,3}\s*\)/g;
// A clock time after 'at' or 'om': 'at 10.22.31', 'om 09.32.00', 'at 9.32.00 AM'.
const CLOCK_TIME = /(?<![a-z])(?:at|om)\s+\d{1,2}[.:_ -]\d{2}(?:[.:_ -]\d{2})?(?:\s*[ap]m)?(?![a-z0-9])/gi;
// An Android app id at the end of a screenshot's name ('_com.whatsapp'): its last part names the app.
const APP_ID = /(?:^|[-_ ])(?:com|org|net)(?:\.\w+)*\.(\w+)$/i;
// Counters, clock digits and the hex tag WhatsApp adds: '093200', 'WA0003', 'E1234', '5b4fcfdf'.
const COUNTER_WORD = /(?<![\p{L}\d])(?:[a-z]{0,3}\d+|(?=[a-f]*\d)[\da-f]{6,})(?![\p{L}\d])/giu;
// 'met Tom', 'with Mama'; in 'WhatsApp Chat - Tom' the party stands alone.
const PARTY = /(?<![a-z])(?:met|with)\s+(.+)$/i;

/**
 * Content for a photo, screenshot or chat export: what is left once the device's words,
 * dates, times and counters are gone, or the kind's own word. A chat names the other party.
 */
function phoneContent(kind, stem) {
  let s = stem.replace(APP_ID, ' $1').replace(CLOCK_TIME, ' ').replace(COPY_COUNTER, ' ');
  for (const pass of CONTENT_DATE_PASSES) s = s.replace(pass, ' ');
  s = s.replace(/[_.-]+/g, ' ').replace(VERSION_MARKERS, ' ');
  if (kind.code === 'CHAT') {
    const rest = s.replace(KIND_WORDS.CHAT, ' ').replace(/\s+/g, ' ').trim();
    const party = PARTY.exec(rest)?.[1] || rest;
    return party ? `chat met ${party}` : kind.word;
  }
  s = s.replace(KIND_WORDS[kind.code], ' ').replace(COUNTER_WORD, ' ').replace(/\s+/g, ' ').trim();
  return s || kind.word;
}

function institutionContent(name) {
  let s = withoutExt(name);
  for (const pass of CONTENT_DATE_PASSES) s = s.replace(pass, ' ');
  // Separators go only after the dates (which need them) and before the word steps
  // (an underscore is a word character and would bind 'JRB_verslag').
  s = s.replace(/[_.-]+/g, ' ');
  s = s.replace(CODE_WORDS, ' ');
  s = s.replace(NOISE, ' ');
  s = s.replace(VERSION_MARKERS, ' ');
  s = s.replace(/\s+/g, ' ').trim();
  return s || 'document';
}

/** Local calendar date of the file's last-modified time; empty when there is none (0 counts as none). */
export function fileModifiedISO(file) {
  const modified = file ? finiteNumber(file.lastModified, 0) : 0;
  if (!modified) return '';
  const date = new Date(modified);
  return Number.isNaN(date.getTime()) ? '' : isoDateOf(date);
}

// --- numbering ----------------------------------------------------------------
const normalCode = (code) => text(code).trim().toUpperCase();
const numberText = (n) => String(n).padStart(2, '0');

/** One more than the highest number among the other items of the code; gaps are not filled. */
export function autoNumberForCode(dossier, code, id) {
  const wanted = normalCode(code);
  if (!wanted) return '';
  const self = text(id);
  let highest = 0;
  for (const item of dossier.evidence || []) {
    if (text(item.id) === self || normalCode(item.zelvoCode) !== wanted) continue;
    const n = finiteNumber(text(item.zelvoNumber), 0);
    if (n > highest) highest = n;
  }
  return numberText(highest + 1);
}

/**
 * Names every item afresh where empty and renumbers all of them per code. The per-item
 * numbering is skipped: the renumbering rewrites every number anyway, and doing it per
 * item would scan the whole list once per item.
 */
export function nameAllAutomatically(dossier) {
  const list = dossier.evidence || [];
  list.forEach((item, i) => {
    const named = applyAutomaticNaming(dossier, { ...item }, null, false, { number: false });
    const names = Object.keys(named);
    if (names.length !== Object.keys(item).length || names.some((name) => named[name] !== item[name])) list[i] = named;
  });
  renumberAllByCode(dossier);
}

/**
 * Rewrites every number 01, 02, … per code in list order; blank codes are filed under DOC.
 * An item whose code or number changes is replaced by a changed copy.
 */
export function renumberAllByCode(dossier) {
  const counters = new Map();
  const list = dossier.evidence || [];
  list.forEach((item, i) => {
    const code = normalCode(item.zelvoCode) || DEFAULT_CODE;
    const position = (counters.get(code) || 0) + 1;
    counters.set(code, position);
    const number = numberText(position);
    if (item.zelvoCode !== code || item.zelvoNumber !== number) replaceItem(list, i, { zelvoCode: code, zelvoNumber: number });
  });
}

/**
 * Fills the proposals of an item in place, and gives it. Without force only empty fields are
 * filled; an existing number is never touched here (renumbering is an explicit user step).
 * An item already saved is frozen: name a copy (`{ ...item }`) and put it in its place.
 */
export function applyAutomaticNaming(dossier, item, file, force = false, { number = true } = {}) {
  const name = text(item.name);
  const dateInName = inferDateFromFilename(name);
  const modified = fileModifiedISO(file);
  if (force || text(item.zelvoCode) === '') item.zelvoCode = inferCodeFromFilename(name);
  if (force || text(item.zelvoContent) === '') item.zelvoContent = inferContentFromFilename(name);
  if (force || text(item.zelvoDate) === '') item.zelvoDate = dateInName || modified;
  if (number && text(item.zelvoNumber) === '') item.zelvoNumber = autoNumberForCode(dossier, item.zelvoCode, item.id);
  item.zelvoDateSource = dateInName ? 'bestandsnaam' : modified ? 'bestandsdatum' : 'handmatig';
  return item;
}

/** Code+number-content-date.ext; empty when the item has no code. Never stored. */
export function generatedZelvoName(item) {
  const code = normalCode(item.zelvoCode);
  if (!code) return '';
  const number = text(item.zelvoNumber).padStart(2, '0');
  const contentText = text(item.zelvoContent);
  const content = safePart(contentText === '' ? 'inhoud' : contentText);
  const date = text(item.zelvoDate) || 'datum';
  const ext = fileExt(item.name);
  return `${code}${number}-${content}-${date}${ext ? `.${ext}` : ''}`;
}

/** The name an item goes by in every list: its generated name, or the registered name when it has no code. */
export function displayName(item) {
  return generatedZelvoName(item) || text(item.name);
}

export function folderCode(item) {
  return normalCode(item.zelvoCode) || NO_CODE_FOLDER;
}

// --- a new item at intake -----------------------------------------------------
/** The browser's MIME type, else the name's last dot-part upper-cased (the whole name without a dot). */
export function evidenceTypeOf(name, mimeType) {
  const mime = text(mimeType);
  if (mime) return mime;
  const n = text(name);
  return n.slice(n.lastIndexOf('.') + 1).toUpperCase();
}

/** A fresh EvidenceItem with its members in the record's order; the proposals are still empty. */
export function newEvidenceItem(id, file, hash) {
  return {
    id,
    name: text(file.name),
    size: finiteNumber(file.size, 0),
    type: evidenceTypeOf(file.name, file.type),
    zelvoCode: '',
    zelvoNumber: '',
    zelvoContent: '',
    zelvoDate: '',
    zelvoDateSource: '',
    stored: true,
    hash: text(hash),
  };
}

/**
 * How many items "Benoem alles automatisch" would give another generated name: worked out on
 * copies of the items, so the dossier itself is left as it is.
 */
export function namingChanges(dossier) {
  const items = (dossier.evidence || []).map((item) => ({ ...item }));
  nameAllAutomatically({ ...dossier, evidence: items });
  return items.filter((copy, i) => generatedZelvoName(copy) !== generatedZelvoName(dossier.evidence[i])).length;
}
