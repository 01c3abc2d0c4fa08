// The pages the program writes for reading and printing outside it (the handover report, the
// bundle's list of pieces): one self-contained HTML document each, under a policy that lets it
// run no script and load nothing, with one style sheet that prints the dossier's name and
// "pagina X van Y" on every page, and the list of pieces they share.
import { html, join, cssString } from './html.js';
import { text } from '../domain/util.js';
import { supportedEventText } from '../domain/formats.js';

/**
 * The report is opened from disk, anywhere: it runs no script and loads nothing, whatever
 * its text holds. Its one style element is all the styling it needs.
 */
export const REPORT_POLICY = html`default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'`;

const SCREEN_STYLE = html`body{font:14px/1.5 Arial,sans-serif;max-width:1100px;margin:30px auto;color:#18211d}
h1,h2{color:#246b55}
table{width:100%;border-collapse:collapse}
th,td{border:1px solid #ddd;padding:7px;text-align:left;vertical-align:top}
.box{background:#f4f7f5;padding:12px;border-radius:8px;margin:10px 0}
.mini{font-size:12px;color:#4b5a53}
.hash{font-family:monospace;font-size:11px;word-break:break-all}
.nowrap{white-space:nowrap}
.timeline tr.desc td,.pieces tr.digest td{border-top:none;padding-top:0}
.timeline tbody.event tr:first-child td,.pieces tbody.piece tr:first-child td{border-bottom:none}
.timeline th:nth-child(1),.pieces th:nth-child(2){width:6.5em}
.timeline th:nth-child(3){width:9em}
.timeline th:nth-child(4){width:16em}
.pieces th:nth-child(1){width:4.5em}
.pieces th:nth-child(5){width:4em}
.pieces th:nth-child(6){width:32%}`;

// Printed (or printed to PDF), each page carries the dossier's name at the top and its number
// at the bottom, in the page's margin; the title block stands at the top of the first page.
// A row or a list item is never split over two pages and a heading never ends one, but no
// section asks for a page of its own: a short one follows the last on the same page.
function printStyle(caseTitle) {
  return html`@page{size:A4;margin:16mm 14mm 18mm;@top-left{content:${cssString(caseTitle)};font:9pt Arial,sans-serif;color:#4b5a53}@bottom-right{content:"pagina " counter(page) " van " counter(pages);font:9pt Arial,sans-serif;color:#4b5a53}}
@media print{body{margin:0;max-width:none;font-size:10pt}th,td{padding:4px 6px}h1{margin-top:0}h2{break-after:avoid}tr,tbody.event,tbody.piece,li,.box,.title-block{break-inside:avoid}thead{display:table-header-group}}`;
}

/** A whole printable document: its title, the dossier's name for every page's top, and its body. */
export function printablePage({ title, caseTitle, body }) {
  return html`<!doctype html>
<html lang="nl-BE">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="${REPORT_POLICY}">
<title>${title}</title>
<style>
${SCREEN_STYLE}
${printStyle(caseTitle)}
</style>
</head>
<body>
<main>
${body}
</main>
</body>
</html>
`.toString();
}

/** The title block: the heading, the dossier and when the page was made (dd/mm/jjjj om uu:mm). */
export function titleBlock(heading, caseTitle, now) {
  return html`<header class="title-block">
<h1>${heading}</h1>
<p><b>Dossier:</b> ${caseTitle}<br><b>Gemaakt:</b> ${madeAt(now)}</p>
</header>`;
}

function shownHash(hash, short) {
  if (!hash) return '—';
  return short ? `${hash.slice(0, 12)}…` : hash;
}

const pad2 = (n) => String(n).padStart(2, '0');

/** "21/08/2026 om 14:05", local time: the one date form of the printed pages. */
function madeAt(now) {
  return `${pad2(now.getDate())}/${pad2(now.getMonth() + 1)}/${now.getFullYear()} om ${pad2(now.getHours())}:${pad2(now.getMinutes())}`;
}

/**
 * The table of pieces, one body per piece (kept on one page in print): number, date,
 * description, name, code and the events it supports, then its digest across the table
 * (whole, or its start with `shortHash`); `files` (item id → the copy's name) adds where each
 * copy is in a bundle.
 */
export function pieceTable(rows, { files = null, shortHash = false } = {}) {
  const fileHead = files ? html`<th>Bestand in deze map</th>` : '';
  const columns = files ? 7 : 6;
  const bodies = rows.map((row) => {
    const file = files ? html`<td>${files.get(text(row.item.id)) || html`<i>niet meegekopieerd</i>`}</td>` : '';
    const events = row.events.length ? join(row.events.map(supportedEventText), html`<br>`) : '—';
    return html`<tbody class="piece"><tr><td class="nowrap">${row.number ? `Stuk ${row.number}` : ''}</td><td class="nowrap">${row.date}</td><td>${row.description}</td><td>${row.name}</td><td>${row.code}</td><td>${events}</td>${file}</tr>${
      ''}<tr class="digest"><td colspan="${columns}" class="hash">SHA-256: ${shownHash(row.hash, shortHash)}</td></tr></tbody>`;
  });
  return html`<table class="pieces"><thead><tr><th>Stuk</th><th>Datum</th><th>Omschrijving</th><th>Naam</th><th>Code</th><th>Ondersteunt</th>${fileHead}</tr></thead>${bodies}</table>`;
}
