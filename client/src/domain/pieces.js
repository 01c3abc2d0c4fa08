// The numbered list of pieces ("Stukkenlijst") a lawyer files and cites: every evidence item
// gets a piece number when it joins the dossier, the next one after the highest in use, and
// keeps it. A deleted piece leaves its number unused; only "Stukken hernummeren" closes the
// gaps. Pure: the dossier comes in.
import { text, finiteNumber, byId } from './util.js';
import { generatedZelvoName, displayName, safePart } from './naming.js';
import { linkedEvidenceIds } from './links.js';

/** Numbers beyond this come only from a hand-edited file; they count as none. */
const MAX_PIECE = 1e9;

/** The item's piece number, or 0 when it has none a list can show (absent, not a whole number ≥ 1). */
export function pieceNumberOf(item) {
  const stored = item ? item.pieceNumber : undefined;
  if (typeof stored !== 'number' && typeof stored !== 'string') return 0;
  const n = finiteNumber(stored, 0);
  return Number.isInteger(n) && n >= 1 && n <= MAX_PIECE ? n : 0;
}

function highestPiece(items) {
  let highest = 0;
  for (const item of items) highest = Math.max(highest, pieceNumberOf(item));
  return highest;
}

/** The number the next item to join the dossier gets. */
export function nextPieceNumber(dossier) {
  return highestPiece(dossier.evidence || []) + 1;
}

/**
 * The items with a number for each one without: items of a file written before there were
 * piece numbers, and an item whose number an earlier item already holds (only a hand-edited
 * file has that; the first keeps it). They are numbered in stored order after the highest in
 * use, as copies: the items given stay as they are.
 */
export function withPieceNumbers(items) {
  const taken = new Set();
  const wanting = new Set();
  let highest = 0;
  for (const item of items) {
    const n = pieceNumberOf(item);
    if (n && !taken.has(n)) {
      taken.add(n);
      highest = Math.max(highest, n);
    } else {
      wanting.add(item);
    }
  }
  if (!wanting.size) return items;
  let next = highest + 1;
  return items.map((item) => (wanting.has(item) ? { ...item, pieceNumber: next++ } : item));
}

/** The items by piece number; an item without one (not yet numbered) after them, in stored order. */
export function piecesInOrder(dossier) {
  return (dossier.evidence || [])
    .map((item, i) => ({ item, i, n: pieceNumberOf(item) || Infinity }))
    .sort((a, b) => a.n - b.n || a.i - b.i)
    .map((x) => x.item);
}

/** Whether the numbers run 1, 2, 3 … without a gap. */
export function piecesWithoutGaps(dossier) {
  return piecesInOrder(dossier).every((item, i) => pieceNumberOf(item) === i + 1);
}

/** Closes the gaps: the pieces numbered 1 … N in their current order. Gives how many numbers changed. */
export function renumberPieces(dossier) {
  let changed = 0;
  piecesInOrder(dossier).forEach((item, i) => {
    if (pieceNumberOf(item) === i + 1 && item.pieceNumber === i + 1) return;
    item.pieceNumber = i + 1;
    changed += 1;
  });
  return changed;
}

/** "Stuk 7" */
export const pieceLabel = (n) => `Stuk ${n}`;

/** "stuk 3", "stukken 3, 7, 12", or '' for none. */
export function piecesText(numbers) {
  if (!numbers.length) return '';
  return numbers.length === 1 ? `stuk ${numbers[0]}` : `stukken ${numbers.join(', ')}`;
}

/** The numbers of the pieces an event rests on, ascending; links to items that are gone count none. */
export function pieceNumbersOf(event, itemsById) {
  const numbers = [];
  for (const id of linkedEvidenceIds(event)) {
    const n = pieceNumberOf(itemsById.get(id));
    if (n) numbers.push(n);
  }
  return [...new Set(numbers)].sort((a, b) => a - b);
}

/** The piece's description: the user's own, else the content part of its generated name. */
export function pieceDescription(item) {
  const own = text(item.description).trim();
  if (own) return own;
  const content = text(item.zelvoContent);
  return generatedZelvoName(item) && content ? safePart(content) : '';
}

/** The width piece numbers are written at in file names, so that they sort: two digits at least. */
export function pieceDigits(dossier) {
  return Math.max(2, String(highestPiece(dossier.evidence || [])).length);
}

/** "Stuk 07 - JRB01-verhoor-2026-03-12.pdf": the name of a piece's copy in the bundle. */
export function pieceFileName(item, digits) {
  return `Stuk ${String(pieceNumberOf(item)).padStart(digits, '0')} - ${displayName(item)}`;
}

/** Item id → piece number, for the lists that name pieces by number. */
export function pieceNumbers(dossier) {
  const numbers = new Map();
  for (const [id, item] of byId(dossier.evidence)) numbers.set(id, pieceNumberOf(item));
  return numbers;
}
