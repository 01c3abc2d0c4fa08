// The numbered list of pieces ("Stukkenlijst") a lawyer files and cites: every evidence item
// gets a piece number when it joins the dossier, the next one after the highest ever given, and
// keeps it. A deleted piece leaves its number unused, the highest one too: the record keeps the
// highest number given (`highestPieceNumber`), and only "Stukken hernummeren" closes the gaps and
// frees the numbers after the highest in use. Pure: the dossier comes in.
import {
  text, finiteNumber, byId, withMembers,
} from './util.js';
import { generatedZelvoName, displayName, safePart } from './naming.js';
import { linkedEvidenceIds } from './links.js';

/** Numbers beyond this come only from a hand-edited file; they count as none. */
const MAX_PIECE = 1e9;

/** A stored piece number (a number or numeric text), or 0 when it is none (absent, not a whole number ≥ 1). */
function validPiece(stored) {
  if (typeof stored !== 'number' && typeof stored !== 'string') return 0;
  const n = finiteNumber(stored, 0);
  return Number.isInteger(n) && n >= 1 && n <= MAX_PIECE ? n : 0;
}

/** The item's piece number, or 0 when it has none a list can show. */
export function pieceNumberOf(item) {
  return validPiece(item ? item.pieceNumber : undefined);
}

function highestPiece(items) {
  let highest = 0;
  for (const item of items) highest = Math.max(highest, pieceNumberOf(item));
  return highest;
}

/**
 * The highest number ever given in the dossier: the one the record keeps, or the highest in
 * use where that is more (a file of an older version keeps none; a hand-edited one may keep
 * less, or no whole number), so that no number in use is given a second time.
 */
export function highestPieceGiven(dossier) {
  return Math.max(validPiece(dossier.highestPieceNumber), highestPiece(dossier.evidence || []));
}

/** The number the next item to join the dossier gets. */
export function nextPieceNumber(dossier) {
  return highestPieceGiven(dossier) + 1;
}

/** Gives the next number to an item joining the dossier: kept as the highest given, never given again. */
export function takePieceNumber(dossier) {
  const n = nextPieceNumber(dossier);
  dossier.highestPieceNumber = n;
  return n;
}

/**
 * Before an item leaves the dossier: the highest number given is kept in the record where it
 * is not yet (numbers given on reading an older file), so that the number of a deleted highest
 * piece is not given to the next item.
 */
export function keepHighestPieceGiven(dossier) {
  const highest = highestPieceGiven(dossier);
  if (highest > validPiece(dossier.highestPieceNumber)) dossier.highestPieceNumber = highest;
}

/**
 * The items with a number for each one without: items of a file written before there were
 * piece numbers, and an item whose number an earlier item already holds (only a hand-edited
 * file has that; the first keeps it). They are numbered in stored order after the highest in
 * use or `highestGiven`, whichever is more, as copies: the items given stay as they are.
 */
export function withPieceNumbers(items, highestGiven = 0) {
  const taken = new Set();
  const wanting = new Set();
  let highest = validPiece(highestGiven);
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

/** How many pieces a renumbering would show under another number. */
export function piecesToRenumber(dossier) {
  return piecesInOrder(dossier).filter((item, i) => pieceNumberOf(item) !== i + 1).length;
}

/**
 * Whether the numbers run 1, 2, 3 … without a gap and the next item gets the number after the
 * last: no piece was deleted since the last renumbering but the ones whose numbers were given again.
 */
export function piecesWithoutGaps(dossier) {
  return piecesToRenumber(dossier) === 0 && highestPieceGiven(dossier) === (dossier.evidence || []).length;
}

/**
 * Closes the gaps: the pieces numbered 1 … N in their current order, each renumbered one
 * replaced by a changed copy (an item once saved is frozen), and N kept as the highest given,
 * so that the next item gets N + 1. Gives how many numbers changed.
 */
export function renumberPieces(dossier) {
  const list = dossier.evidence || [];
  const at = new Map(list.map((item, i) => [item, i]));
  let changed = 0;
  const pieces = piecesInOrder(dossier);
  pieces.forEach((item, i) => {
    if (pieceNumberOf(item) === i + 1 && item.pieceNumber === i + 1) return;
    list[at.get(item)] = withMembers(item, { pieceNumber: i + 1 });
    changed += 1;
  });
  dossier.highestPieceNumber = pieces.length;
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
