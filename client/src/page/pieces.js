// The numbered list of pieces in the evidence panel ("Stukkenlijst"): drawn while it is open,
// and "Stukken hernummeren", which asks first and can be undone.
import { app, commit } from './app.js';
import { $, setMarkup, setTexts } from './dom.js';
import { statusLine, ask } from './tell.js';
import { piecesWithoutGaps, renumberPieces } from '../domain/pieces.js';
import { pieceListMarkup } from '../render/pieces.js';
import { definePanel } from './panels.js';

const STATUS = 'pieceListStatus';

export const RENUMBER_QUESTION = 'Stukken hernummeren? De stukken krijgen de nummers 1, 2, 3 … in hun huidige volgorde, '
  + 'zonder gaten. Wie al een stukkenlijst met de oude nummers heeft (je advocaat bijvoorbeeld), vindt sommige stukken '
  + 'daarna onder een ander nummer.';

function renumbered(changed) {
  return `Stukken hernummerd: ${changed} ${changed === 1 ? 'stuk kreeg' : 'stukken kregen'} een ander nummer`;
}

function renumber() {
  if (piecesWithoutGaps(app.state)) {
    statusLine(STATUS, 'De nummers sluiten al aan: er is niets te hernummeren.');
    return;
  }
  if (!ask(RENUMBER_QUESTION)) return;
  const message = renumbered(renumberPieces(app.state));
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
