// The list of pieces where it is read: in the evidence panel ("Stukkenlijst", the digest
// shortened) and as the printable page of the bundle for the lawyer.
import { html } from './html.js';
import { text } from '../domain/util.js';
import { caseTitle, pieceRows } from '../domain/formats.js';
import { pieceTable, printablePage, titleBlock } from './printed.js';

const NO_PIECES = html`<div class="empty">Nog geen stukken.</div>`;

/** The panel's table of every piece in number order. */
export function pieceListMarkup(dossier) {
  const rows = pieceRows(dossier);
  if (!rows.length) return NO_PIECES;
  return html`<div class="table-wrap" role="region" aria-label="Stukkenlijst (tabel)" tabindex="0">${pieceTable(rows, { shortHash: true })}</div>`;
}

function missingNote(missing, copied) {
  if (!missing) return '';
  if (!copied) return html`<p class="box">Geen enkel stuk staat in deze map: de bestanden waren niet in de app bewaard.</p>`;
  return html`<p class="box">${missing} ${missing === 1 ? 'stuk staat' : 'stukken staan'} wel in de lijst, maar niet in deze map: het bestand was niet in de app bewaard.</p>`;
}

/**
 * The bundle's list as a page to print: every piece with its whole digest and the name of its
 * copy in the folder (`files`: item id → file name), or that it was not copied.
 */
export function bundleListHTML(dossier, now, files) {
  const name = caseTitle(dossier);
  const rows = pieceRows(dossier);
  const missing = rows.filter((row) => !files.has(text(row.item.id))).length;
  const copied = rows.length - missing;
  const note = missingNote(missing, copied);
  // A bundle that copied nothing writes no SHA256SUMS.txt.
  const copies = copied
    ? ' Elk bestand in deze map begint met het nummer van zijn stuk; SHA256SUMS.txt bevat de controlegetallen van alle bestanden.'
    : '';
  return printablePage({
    title: 'ZELVO stukkenlijst',
    caseTitle: name,
    body: html`${titleBlock('ZELVO — stukkenlijst', name, now)}
<p>${rows.length} ${rows.length === 1 ? 'stuk' : 'stukken'}.${copies}</p>
${note}${rows.length ? pieceTable(rows, { files }) : NO_PIECES}`,
  });
}
