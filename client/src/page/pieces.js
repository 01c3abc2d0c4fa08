// The numbered list of pieces in the evidence panel ("Stukkenlijst"): drawn while it is open,
// and "Stukken hernummeren", which asks first and can be undone.
import { app, commit } from './app.js';
import { $, setMarkup, setTexts } from './dom.js';
import { statusLine, ask } from './tell.js';
import {
  piecesWithoutGaps, piecesToRenumber, renumberPieces, highestPieceGiven,
} from '../domain/pieces.js';
import { pieceListMarkup } from '../render/pieces.js';
import { definePanel } from './panels.js';

const STATUS = 'pieceListStatus';

export const RENUMBER_QUESTION = 'Stukken hernummeren? De stukken krijgen de nummers 1, 2, 3 … in hun huidige volgorde, '
  + 'zonder gaten. Wie al een stukkenlijst met de oude nummers heeft (je advocaat bijvoorbeeld), vindt sommige stukken '
  + 'daarna onder een ander nummer.';

/**
 * The question when no piece changes its number, but numbers of deleted pieces after the last
 * one come free: the next new piece would take one of them.
 */
export function freedNumbersQuestion(next, unrenumbered) {
  return `Stukken hernummeren? De stukken houden hun nummer, maar de nummers van verwijderde stukken vanaf ${next} `
    + `komen weer vrij: het volgende nieuwe stuk krijgt nummer ${next} in plaats van ${unrenumbered}. Wie een verwijderd `
    + 'stuk onder zo’n nummer kent (je advocaat bijvoorbeeld), vindt daar later een ander stuk.';
}

function renumbered(changed, next) {
  if (changed === 0) return `Stukken hernummerd: geen stuk kreeg een ander nummer, het volgende nieuwe stuk krijgt nummer ${next}`;
  return `Stukken hernummerd: ${changed} ${changed === 1 ? 'stuk kreeg' : 'stukken kregen'} een ander nummer`;
}

function renumber() {
  const dossier = app.state;
  if (piecesWithoutGaps(dossier)) {
    statusLine(STATUS, 'De nummers sluiten al aan: er is niets te hernummeren.');
    return;
  }
  const next = dossier.evidence.length + 1;
  const question = piecesToRenumber(dossier) > 0 ? RENUMBER_QUESTION : freedNumbersQuestion(next, highestPieceGiven(dossier) + 1);
  if (!ask(question)) return;
  const message = renumbered(renumberPieces(dossier), next);
  commit({ undo: message });
  statusLine(STATUS, `${message}.`, { quiet: true });
}

function wirePieces() {
  $('renumberPiecesBtn').addEventListener('click', renumber);
  // Closed, the list is not drawn: opened, it is drawn at once.
  $('pieceListBox').addEventListener('toggle', () => app.render('pieceList'));
}

function renderPieceList({ state }) {
  const count = state.evidence.length;
  setTexts({ pieceListCount: `(${count} ${count === 1 ? 'stuk' : 'stukken'})` });
  setMarkup($('pieceList'), $('pieceListBox').open ? pieceListMarkup(state) : '');
}

export const piecesPanel = definePanel({
  name: 'pieces',
  wire: wirePieces,
  renders: [{ name: 'pieceList', draw: renderPieceList, places: ['pieceList'] }],
});
