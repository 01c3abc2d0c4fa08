import { test } from 'node:test';
import assert from 'node:assert/strict';

// The report and summary show local date and time; fix the zone before anything formats.
process.env.TZ = 'Europe/Brussels';

const {
  csvEscape, timelineCSV, nameMapCSV, actionListCSV, actorListCSV, checklistCSV,
  dossierSummaryText, structureCounts, piecesCSV, chronologyCSV,
} = await import('../../src/domain/formats.js');
const { handoffReportHTML } = await import('../../src/render/report.js');
const { buildRecord } = await import('../../src/domain/record.js');

const BOM = '\uFEFF';
const NOW = new Date('2026-08-21T12:05:09.000Z');

function event(fields) {
  return {
    id: 'ev', date: '2026-08-01', type: 'E-mail', title: 't', desc: '', actorId: '', tags: [],
    evidenceId: '', confidence: 'onbevestigd', followupSent: 'nvt', followupDate: '',
    responseStatus: 'nvt', responseDate: '', ...fields,
  };
}

/** A dossier touching every column and rule: a hostile case name and titles, an undated
 * event, two events on one date, a link to a deleted item, a task whose event is gone. */
function fullDossier() {
  return buildRecord({
    caseName: 'Dossier <b>X</b> & "co"',
    actors: [
      { id: 'a1', name: 'Hulpverlener <X>', role: 'CLB', ref: '' },
      { id: 'a2', name: 'Advocaat Y', role: '', ref: 'R/123' },
    ],
    evidence: [
      { id: 'd1', name: 'scan.PDF', zelvoCode: 'jrb ', zelvoNumber: '1', zelvoContent: 'Bevestiging', zelvoDate: '2026-08-01' },
      { id: 'd2', name: 'foto "1".jpg', zelvoCode: '', zelvoNumber: '', zelvoContent: '', zelvoDate: '' },
    ],
    events: [
      event({ id: 'e1', date: '2026-08-20', title: 'Vraag; "verslag"', desc: 'Lijn 1\nlijn "2"; einde',
        evidenceId: 'd1', confidence: 'vaststaand', followupSent: 'yes', followupDate: '2026-08-21',
        responseStatus: 'pending' }),
      event({ id: 'e2', date: '', title: 'Zonder datum', responseStatus: 'no' }),
      event({ id: 'e3', type: 'Gesprek / telefoon', title: '<script>alert(1)</script>', evidenceId: 'd2', actorId: 'a1' }),
      event({ id: 'e4', title: 'Zelfde dag', evidenceId: 'doc_gone', responseStatus: 'yes', responseDate: '2026-08-02' }),
    ],
    tasks: [
      { id: 't1', title: 'Mail <sturen>', type: 'Herinnering sturen', deadline: '2026-08-25', eventId: 'e1', priority: 'high', note: 'kort; "feitelijk"', status: 'open' },
      { id: 't2', title: 'Klaar', type: 'Andere', deadline: '', eventId: '', priority: 'low', note: '', status: 'done' },
      { id: 't3', title: 'Bezig', type: 'Bewijs zoeken', deadline: '', eventId: 'ev_deleted', priority: 'normal', note: '', status: 'doing' },
    ],
    checklist: { decision: 'present', pv: 'unknown', finance: 'nvt' },
    financialStatus: 'partial',
  });
}

test('csvEscape quotes every value and doubles inner quotes, nothing else', () => {
  const cases = [
    ['plain', '"plain"'],
    ['', '""'],
    [null, '""'],
    [undefined, '""'],
    [12, '"12"'],
    ['zei "ja"; toen\nnee', '"zei ""ja""; toen\nnee"'],
    ['""', '""""""'],
  ];
  for (const [input, expected] of cases) assert.equal(csvEscape(input), expected);
});

test('csvEscape makes cells that a spreadsheet would run as a formula inert', () => {
  const cases = [
    ['=SUM(A1:A2)', `"'=SUM(A1:A2)"`],
    ['+32 470 12 34 56', `"'+32 470 12 34 56"`],
    ['@SUM(1)', `"'@SUM(1)"`],
    ['\tTAB', `"'\tTAB"`],
    ['\r=1', `"'\r=1"`],
    ['-A1', `"'-A1"`],
    ['- eerste punt', `"'- eerste punt"`],
    ['-', `"'-"`],
    ['-1+cmd|\' /C calc\'!A0', `"'-1+cmd|' /C calc'!A0"`], // a digit after the minus is not enough
    ['-2e3', `"'-2e3"`],
    ['=HYPERLINK("http://x")', `"'=HYPERLINK(""http://x"")"`], // quotes still doubled
    // left as they are: plain numbers, and formula signs anywhere but first
    ['-3', '"-3"'],
    ['-1,5', '"-1,5"'],
    ['-1.000,50', '"-1.000,50"'],
    ['3-2', '"3-2"'],
    [' =1', '" =1"'],
    ['a=b', '"a=b"'],
    ['2026-08-01', '"2026-08-01"'],
    ['\nlijn', '"\nlijn"'],
    [-4, '"-4"'],
  ];
  for (const [input, expected] of cases) assert.equal(csvEscape(input), expected, JSON.stringify(input));
});

/** The cells of a CSV text as the writer quoted them, quotes undoubled. */
function csvCells(csv) {
  return [...csv.matchAll(/"((?:[^"]|"")*)"/g)].map((m) => m[1].replace(/""/g, '"'));
}

test('every CSV the program writes neutralises formula cells from any member', () => {
  const evil = '=cmd|\'/C calc\'!A0';
  const d = buildRecord({
    caseName: evil,
    actors: [{ id: 'a1', name: evil, role: '+rol', ref: '@ref' }],
    evidence: [{ id: 'd1', name: `${evil}.pdf`, zelvoCode: '-X', zelvoNumber: '=1', zelvoContent: evil, zelvoDate: '+2026' }],
    events: [event({ id: 'e1', date: '=1', type: '@t', title: evil, desc: '\t=1', evidenceId: 'd1',
      confidence: '-c', followupSent: '+', followupDate: '=d', responseStatus: '@', responseDate: '-d' })],
    tasks: [{ id: 't1', title: evil, type: '=t', deadline: '+d', eventId: 'e1', priority: '@p', note: '-n', status: '=s' }],
    checklist: { decision: '=present' },
  });
  const csvs = {
    timelineCSV: timelineCSV(d),
    nameMapCSV: nameMapCSV(d),
    placedNameMapCSV: nameMapCSV(d, new Map([['d1', '=X/=y.pdf']])),
    actionListCSV: actionListCSV(d),
    actorListCSV: actorListCSV(d),
    checklistCSV: checklistCSV(d),
    piecesCSV: piecesCSV(d, new Map([['d1', '=x.pdf']])),
    chronologyCSV: chronologyCSV(d),
  };
  for (const [writer, csv] of Object.entries(csvs)) {
    const cells = csvCells(csv);
    const neutralised = cells.filter((cell) => cell.startsWith("'"));
    assert.ok(neutralised.length > 0, writer);
    for (const cell of cells) assert.doesNotMatch(cell, /^[=+@\t\r-]/, `${writer}: ${cell}`);
  }
});

test('an empty dossier gives each CSV as the BOM and its header alone', () => {
  const empty = buildRecord(null);
  assert.equal(timelineCSV(empty), `${BOM}"Datum";"Type";"Titel";"Beschrijving";"Bewijs";"Bewijsstatus";"Opvolging";"Datum opvolging";"Antwoord";"Datum antwoord"`);
  assert.equal(nameMapCSV(empty), `${BOM}"Originele bestandsnaam";"ZELVO-naam";"Code";"Nummer";"Inhoud";"Datum"`);
  assert.equal(actionListCSV(empty), `${BOM}"Actie";"Type";"Deadline";"Prioriteit";"Status";"Gekoppelde gebeurtenis";"Notitie"`);
  assert.equal(actorListCSV(empty), `${BOM}"Naam";"Rol/instantie";"Referentie"`);
});

test('timeline CSV: date order with undated first and ties in stored order, linked names, stored codes', () => {
  assert.equal(timelineCSV(fullDossier()), [
    `${BOM}"Datum";"Type";"Titel";"Beschrijving";"Bewijs";"Bewijsstatus";"Opvolging";"Datum opvolging";"Antwoord";"Datum antwoord"`,
    '"";"E-mail";"Zonder datum";"";"";"onbevestigd";"nvt";"";"no";""',
    '"2026-08-01";"Gesprek / telefoon";"<script>alert(1)</script>";"";"foto ""1"".jpg";"onbevestigd";"nvt";"";"nvt";""',
    '"2026-08-01";"E-mail";"Zelfde dag";"";"";"onbevestigd";"nvt";"";"yes";"2026-08-02"',
    '"2026-08-20";"E-mail";"Vraag; ""verslag""";"Lijn 1\nlijn ""2""; einde";"JRB01-bevestiging-2026-08-01.pdf";"vaststaand";"yes";"2026-08-21";"pending";""',
  ].join('\n'));
});

test('name list, action list, actors and checklist rows byte for byte', () => {
  const d = fullDossier();
  assert.equal(nameMapCSV(d), [
    `${BOM}"Originele bestandsnaam";"ZELVO-naam";"Code";"Nummer";"Inhoud";"Datum"`,
    '"scan.PDF";"JRB01-bevestiging-2026-08-01.pdf";"jrb ";"1";"Bevestiging";"2026-08-01"',
    '"foto ""1"".jpg";"";"";"";"";""',
  ].join('\n'));
  assert.equal(actionListCSV(d), [
    `${BOM}"Actie";"Type";"Deadline";"Prioriteit";"Status";"Gekoppelde gebeurtenis";"Notitie"`,
    '"Mail <sturen>";"Herinnering sturen";"2026-08-25";"high";"open";"Vraag; ""verslag""";"kort; ""feitelijk"""',
    '"Klaar";"Andere";"";"low";"done";"";""',
    '"Bezig";"Bewijs zoeken";"";"normal";"doing";"";""',
  ].join('\n'));
  assert.equal(actorListCSV(d), [
    `${BOM}"Naam";"Rol/instantie";"Referentie"`,
    '"Hulpverlener <X>";"CLB";""',
    '"Advocaat Y";"";"R/123"',
  ].join('\n'));
  assert.equal(checklistCSV(d), [
    `${BOM}"Documentsoort";"Status"`,
    '"Vonnis / beslissing";"present"',
    '"PV / proces-verbaal";"unknown"',
    '"Bewijs van verzending / ontvangst";"unknown"',
    '"Belangrijke e-mails / brieven";"unknown"',
    '"Verslagen van hulpverlening / instanties";"unknown"',
    '"Medische stukken indien relevant";"unknown"',
    '"Foto\'s / video / andere media";"unknown"',
    '"Financiële stukken indien relevant";"nvt"',
    '"Eerdere / gewijzigde documentversies";"unknown"',
    '"Dossierinventaris / stukkenlijst";"unknown"',
  ].join('\n'));
});

test('the name list of an export where names changed adds where each copy landed', () => {
  const placed = new Map([['d1', 'JRB/JRB01-bevestiging-2026-08-01 (2).pdf']]);
  assert.equal(nameMapCSV(fullDossier(), placed), [
    `${BOM}"Originele bestandsnaam";"ZELVO-naam";"Code";"Nummer";"Inhoud";"Datum";"Bestand in deze map"`,
    '"scan.PDF";"JRB01-bevestiging-2026-08-01.pdf";"jrb ";"1";"Bevestiging";"2026-08-01";"JRB/JRB01-bevestiging-2026-08-01 (2).pdf"',
    '"foto ""1"".jpg";"";"";"";"";"";""',
  ].join('\n'));
});

function bodyOf(report) {
  return report.slice(report.indexOf('<body>'), report.indexOf('</body>') + 7);
}

test('the report of an empty dossier: the title block, empty states, ten points to check, zeros', () => {
  const report = handoffReportHTML(buildRecord(null), NOW);
  assert.ok(report.startsWith('<!doctype html>\n<html lang="nl-BE">'));
  assert.match(report, /<title>ZELVO overdrachtsrapport<\/title>/);
  assert.match(report, /<meta charset="utf-8">/);
  for (const rule of [
    'body{font:14px/1.5 Arial,sans-serif;max-width:1100px;margin:30px auto;color:#18211d}',
    'h1,h2{color:#246b55}',
    'table{width:100%;border-collapse:collapse}',
    'th,td{border:1px solid #ddd;padding:7px;text-align:left;vertical-align:top}',
    '.box{background:#f4f7f5;padding:12px;border-radius:8px;margin:10px 0}',
    '@top-left{content:"Naamloos dossier";',
    '@bottom-right{content:"pagina " counter(page) " van " counter(pages);',
    'tr,tbody.event,tbody.piece,li,.box,.title-block{break-inside:avoid}',
  ]) assert.ok(report.includes(rule), rule);

  assert.equal(bodyOf(report), `<body>
<main>
<header class="title-block">
<h1>ZELVO — overdrachtsrapport</h1>
<p><b>Dossier:</b> Naamloos dossier<br><b>Gemaakt:</b> 21/08/2026 om 14:05</p>
</header>
<div class="box"><b>Dossierstructuur:</b> 0 gebeurtenissen · 0 documenten · 0% bewijsdekking · 0 zonder bewijs · 0 onbeantwoorde communicatie.</div>
<p><i>Dit rapport ordent ingevoerde gegevens en vormt geen juridisch oordeel of garantie over juistheid of slaagkans.</i></p>
<h2>Open acties</h2>
<ul><li>Geen open acties</li></ul>
<h2>Personen &amp; instanties</h2>
<ul><li>Geen</li></ul>
<h2>Documentchecklist</h2>
<ul><li>10 punten nog te controleren</li></ul>
<h2>Tijdlijn</h2>
<table class="timeline"><thead><tr><th>Datum</th><th>Gebeurtenis</th><th>Stukken</th><th>Opvolging</th></tr></thead></table>
<h2>Stukkenlijst</h2>
<p>Nog geen stukken.</p>
<h2>Ontbrekend bewijs</h2>
<ul><li>Geen</li></ul>
<h2>Openstaande antwoorden</h2>
<ul><li>Geen</li></ul>
</main>
</body>`);
});

test('the report of a full dossier: every part in order, in words, imported markup shown as text', () => {
  const report = handoffReportHTML(fullDossier(), NOW);
  const body = bodyOf(report);
  assert.ok(!body.includes('<script>') && !body.includes('<b>X</b>') && !body.includes('<X>'));
  assert.ok(report.includes('@top-left{content:"Dossier \\3c b\\3e X\\3c \\2f b\\3e  \\26  \\22 co\\22 ";'), 'the name in every page’s margin, as a CSS string');
  const expectedParts = [
    '<p><b>Dossier:</b> Dossier &lt;b&gt;X&lt;/b&gt; &amp; &quot;co&quot;<br><b>Gemaakt:</b> 21/08/2026 om 14:05</p>',
    '<b>Dossierstructuur:</b> 4 gebeurtenissen · 2 documenten · 75% bewijsdekking · 1 zonder bewijs · 2 onbeantwoorde communicatie.',
    '<ul><li><b>Mail &lt;sturen&gt;</b> — deadline 25/08/2026 — Open</li><li><b>Bezig</b> — Bezig</li></ul>',
    '<ul><li><b>Hulpverlener &lt;X&gt;</b> — CLB</li><li><b>Advocaat Y</b> — R/123</li></ul>',
    // "unknown" stored counts as still to check, like an item never touched.
    '<ul><li>Vonnis / beslissing: <b>Aanwezig</b></li><li>Financiële stukken indien relevant: <b>Niet van toepassing</b></li><li>8 punten nog te controleren</li></ul>',
    // One body per event, its description across the table under its line.
    '<tbody class="event"><tr><td class="nowrap">Geen datum</td><td><b>Zonder datum</b><div class="mini">E-mail</div></td><td>—</td><td>Schriftelijk bevestigd: Niet van toepassing<br>Antwoord ontvangen: Nee</td></tr></tbody>'
      + '<tbody class="event"><tr><td class="nowrap">01/08/2026</td><td><b>&lt;script&gt;alert(1)&lt;/script&gt;</b><div class="mini">Gesprek / telefoon · Hulpverlener &lt;X&gt;</div></td><td>stuk 2</td><td>—</td></tr></tbody>'
      + '<tbody class="event"><tr><td class="nowrap">01/08/2026</td><td><b>Zelfde dag</b><div class="mini">E-mail</div></td><td>—</td><td>Schriftelijk bevestigd: Niet van toepassing<br>Antwoord ontvangen: Ja, op 02/08/2026</td></tr></tbody>'
      + '<tbody class="event"><tr><td class="nowrap">20/08/2026</td><td><b>Vraag; &quot;verslag&quot;</b><div class="mini">E-mail</div></td><td>stuk 1</td><td>Schriftelijk bevestigd: Ja, op 21/08/2026<br>Antwoord ontvangen: Nog in afwachting</td></tr>'
      + '<tr class="desc"><td colspan="4">Lijn 1<br>lijn &quot;2&quot;; einde</td></tr></tbody></table>',
    '<h2>Stukkenlijst</h2>',
    '<tbody class="piece"><tr><td class="nowrap">Stuk 1</td><td class="nowrap">01/08/2026</td><td>bevestiging</td><td>JRB01-bevestiging-2026-08-01.pdf</td><td>JRB</td><td>20/08/2026 Vraag; &quot;verslag&quot;</td></tr><tr class="digest"><td colspan="6" class="hash">SHA-256: —</td></tr></tbody>'
      + '<tbody class="piece"><tr><td class="nowrap">Stuk 2</td><td class="nowrap">Geen datum</td><td></td><td>foto &quot;1&quot;.jpg</td><td></td><td>01/08/2026 &lt;script&gt;alert(1)&lt;/script&gt;</td></tr><tr class="digest"><td colspan="6" class="hash">SHA-256: —</td></tr></tbody>',
    '<h2>Ontbrekend bewijs</h2>\n<ul><li>Geen datum — Zonder datum</li></ul>',
    '<h2>Openstaande antwoorden</h2>\n<ul><li>20/08/2026 — Vraag; &quot;verslag&quot; — Nog in afwachting</li><li>Geen datum — Zonder datum — Nee</li></ul>',
  ];
  let from = 0;
  for (const part of expectedParts) {
    const at = body.indexOf(part, from);
    assert.ok(at >= 0, `missing or out of order: ${part}`);
    from = at + part.length;
  }
});

test('the report lists the open actions by deadline, the nearest first, those without one last, in the order entered among equals', () => {
  const task = (id, deadline, status = 'open') => ({ id, title: id, type: 'Andere', deadline, eventId: '', priority: 'normal', note: '', status });
  const d = buildRecord({
    tasks: [task('Geen termijn A', ''), task('Zeventien maart', '2026-03-17'), task('Klaar', '2026-03-01', 'done'), task('Twaalf maart', '2026-03-12'),
      task('Geen termijn B', ''), task('Tien maart', '2026-03-10', 'doing'), task('Ook twaalf maart', '2026-03-12')],
  });
  const list = /<h2>Open acties<\/h2>\n<ul>(.*?)<\/ul>/.exec(bodyOf(handoffReportHTML(d, NOW)))[1];
  assert.deepEqual([...list.matchAll(/<b>(.*?)<\/b>/g)].map((m) => m[1]),
    ['Tien maart', 'Twaalf maart', 'Ook twaalf maart', 'Zeventien maart', 'Geen termijn A', 'Geen termijn B']);
});

/** What a reader of the page sees: the body's text without its tags. */
const shownText = (report) => bodyOf(report).replace(/<[^>]+>/g, ' ').replace(/&[a-z]+;|&#\d+;/g, ' ');

test('no stored code reaches the report: every status, answer and checklist value is in words', () => {
  const codes = {
    followupSent: ['nvt', 'yes', 'no'],
    responseStatus: ['nvt', 'yes', 'pending', 'no'],
    status: ['open', 'doing', 'done'],
    checklist: ['unknown', 'present', 'missing', 'nvt'],
  };
  const events = [];
  for (const followupSent of codes.followupSent) {
    for (const responseStatus of codes.responseStatus) {
      events.push(event({ id: `${followupSent}-${responseStatus}`, title: 'Gebeurtenis', followupSent, responseStatus,
        confidence: 'aanwijzing', followupDate: '2026-08-02', responseDate: '2026-08-03' }));
    }
  }
  const d = buildRecord({
    events,
    evidence: [{ id: 'd1', name: 'a.pdf', zelvoCode: 'JRB', zelvoContent: 'verslag', hash: 'a'.repeat(64) }],
    tasks: codes.status.map((status, i) => ({ id: `t${i}`, title: 'Taak', deadline: '2026-08-25', priority: 'high', status })),
    checklist: Object.fromEntries(['decision', 'pv', 'send', 'emails'].map((id, i) => [id, codes.checklist[i]])),
    financialStatus: 'partial',
  });
  const words = shownText(handoffReportHTML(d, NOW));
  assert.doesNotMatch(words, /\b(nvt|yes|no|pending|doing|done|unknown|present|missing|high|normal|low|aanwijzing|onbevestigd|vaststaand|partial|complete)\b/);
  assert.doesNotMatch(words, /\d{4}-\d{2}-\d{2}/, 'every date as dd/mm/jjjj');
  assert.match(words, /Schriftelijk bevestigd: Nee, op 02\/08\/2026/);
  assert.match(words, /Antwoord ontvangen: Nog in afwachting, op 03\/08\/2026/);
  assert.match(words, /Bewijs van verzending \/ ontvangst: +Ontbreekt/);
  assert.match(words, /7 punten nog te controleren/);
  assert.match(words, /a{64}/, 'the whole digest of each piece');
});

test('the list of pieces and the chronology as CSV: number order, words, pieces by number', () => {
  const d = fullDossier();
  d.evidence.push({ id: 'd3', name: '=cmd.pdf', zelvoCode: 'FOTO', zelvoNumber: '01', zelvoContent: 'plek', description: 'Foto; "plek"', zelvoDate: '2026-08-03', hash: 'b'.repeat(64), pieceNumber: 9 });
  d.evidence[1].pieceNumber = 5;
  d.events[0].evidenceIds = ['d1', 'd3', 'd2'];
  assert.equal(piecesCSV(d), [
    `${BOM}"Stuk";"Datum";"Omschrijving";"Code";"Naam";"SHA-256";"Gebeurtenissen"`,
    '"1";"01/08/2026";"bevestiging";"JRB";"JRB01-bevestiging-2026-08-01.pdf";"";"20/08/2026 Vraag; ""verslag"""',
    '"5";"Geen datum";"";"";"foto ""1"".jpg";"";"01/08/2026 <script>alert(1)</script>; 20/08/2026 Vraag; ""verslag"""',
    `"9";"03/08/2026";"Foto; ""plek""";"FOTO";"FOTO01-plek-2026-08-03.pdf";"${'b'.repeat(64)}";"20/08/2026 Vraag; ""verslag"""`,
  ].join('\n'));
  assert.equal(piecesCSV(d, new Map([['d1', 'Stuk 01 - JRB01-bevestiging-2026-08-01.pdf']])).split('\n').slice(0, 3).join('\n'), [
    `${BOM}"Stuk";"Datum";"Omschrijving";"Code";"Naam";"SHA-256";"Gebeurtenissen";"Bestand in deze map"`,
    '"1";"01/08/2026";"bevestiging";"JRB";"JRB01-bevestiging-2026-08-01.pdf";"";"20/08/2026 Vraag; ""verslag""";"Stuk 01 - JRB01-bevestiging-2026-08-01.pdf"',
    '"5";"Geen datum";"";"";"foto ""1"".jpg";"";"01/08/2026 <script>alert(1)</script>; 20/08/2026 Vraag; ""verslag""";""',
  ].join('\n'));
  assert.equal(chronologyCSV(d), [
    `${BOM}"Datum";"Type";"Titel";"Beschrijving";"Persoon / instantie";"Stukken";"Schriftelijk bevestigd";"Antwoord ontvangen"`,
    '"Geen datum";"E-mail";"Zonder datum";"";"";"";"Niet van toepassing";"Nee"',
    '"01/08/2026";"Gesprek / telefoon";"<script>alert(1)</script>";"";"Hulpverlener <X>";"stuk 5";"Niet van toepassing";"Niet van toepassing"',
    '"01/08/2026";"E-mail";"Zelfde dag";"";"";"";"Niet van toepassing";"Ja, op 02/08/2026"',
    '"20/08/2026";"E-mail";"Vraag; ""verslag""";"Lijn 1\nlijn ""2""; einde";"";"stukken 1, 5, 9";"Ja, op 21/08/2026";"Nog in afwachting"',
  ].join('\n'));
  const empty = buildRecord(null);
  assert.equal(piecesCSV(empty), `${BOM}"Stuk";"Datum";"Omschrijving";"Code";"Naam";"SHA-256";"Gebeurtenissen"`);
  assert.equal(chronologyCSV(empty).split('\n').length, 1);
});

test('a non-date text from an imported file cannot carry markup into the report', () => {
  const d = buildRecord({
    events: [event({ date: '<img src=x onerror=alert(1)>' })],
    tasks: [{ title: 'x', deadline: '"><script>', status: 'open' }],
  });
  const body = bodyOf(handoffReportHTML(d, NOW));
  assert.ok(!body.includes('<img') && !body.includes('<script'));
  assert.ok(body.includes('&lt;img src=x onerror=alert(1)&gt;'));
});

test('the summary: nineteen lines, counts of every analysis, no final line feed', () => {
  const d = fullDossier();
  // Two items with one digest form an identical group; a repeated title on two dates a contradiction.
  d.evidence.push({ id: 'd3', name: 'a.pdf', hash: 'f'.repeat(64) }, { id: 'd4', name: 'b.pdf', hash: 'f'.repeat(64) });
  d.events.push(event({ id: 'e5', date: '2026-03-01', title: 'Telefoongesprek met school', evidenceId: 'd3' }),
    event({ id: 'e6', date: '2026-06-01', title: 'Telefoongesprek met school', evidenceId: 'd4' }));
  assert.equal(dossierSummaryText(d, NOW), [
    'ZELVO LIGHT - DOSSIEROVERZICHT',
    '',
    'Dossier: Dossier <b>X</b> & "co"',
    'Exportdatum: 21/8/2026, 14:05:09',
    '',
    'Gebeurtenissen: 6',
    'Bewijsstukken: 4',
    'Bewijsdekking: 83%',
    'Gebeurtenissen zonder bewijs: 1',
    'Onbeantwoorde vragen: 2',
    'Tijdlijn-gaten: 2',
    'Mogelijke tegenstrijdigheden: 1',
    'Open acties: 2',
    'Personen/instanties: 2',
    'Identieke bestandsgroepen: 1',
    'Mogelijke versiegroepen: 0',
    'Financieel overzicht: partial',
    '',
    'LET OP: dit is een structureel overzicht, geen juridisch oordeel.',
  ].join('\n'));
});

test('the summary of an empty dossier names it "Naamloos dossier" and counts zero', () => {
  const lines = dossierSummaryText(buildRecord(null), NOW).split('\n');
  assert.equal(lines.length, 19);
  assert.equal(lines[2], 'Dossier: Naamloos dossier');
  assert.deepEqual(lines.slice(5, 17).map((l) => l.split(': ')[1]),
    ['0', '0', '0%', '0', '0', '0', '0', '0', '0', '0', '0', 'nvt']);
});

test('coverage is linked ÷ all × 100 rounded half up, 0 without events', () => {
  const withLinks = (linked, total) => buildRecord({
    events: Array.from({ length: total }, (_, i) => event({ id: `e${i}`, evidenceId: i < linked ? 'd' : '' })),
  });
  const cases = [[2, 3, 67], [1, 8, 13], [1, 2, 50], [23, 40, 57], [0, 0, 0], [3, 3, 100]];
  for (const [linked, total, pct] of cases) {
    assert.equal(structureCounts(withLinks(linked, total)).coverage, pct, `${linked}/${total}`);
  }
});

test('the timeline CSV and the task form options order events as the timeline does, an unreadable date last', async () => {
  const { sortTimeline } = await import('../../src/domain/timeline.js');
  const { taskEventOptions } = await import('../../src/domain/worklists.js');
  const d = buildRecord({
    events: [
      event({ id: 'a', date: '2026-08-02', title: 'A' }),
      event({ id: 'b', date: 'gisteren', title: 'B' }),
      event({ id: 'c', date: '2026-08-01', title: 'C' }),
    ],
    evidence: [],
  });
  const timelineOrder = sortTimeline(d.events).map((e) => e.title);
  assert.deepEqual(timelineOrder, ['C', 'A', 'B']);
  const csvTitles = timelineCSV(d).split('\n').slice(1).map((row) => row.split(';')[2]);
  assert.deepEqual(csvTitles, timelineOrder.map((t) => `"${t}"`));
  assert.deepEqual(taskEventOptions(d).map((o) => o.value), ['c', 'a', 'b']);
});
