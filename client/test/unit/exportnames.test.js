import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  safeName, createFolderNamer, dateStamp, analysisFolderName, handoffReportFileName, MAX_NAME_BYTES,
} from '../../src/domain/exportnames.js';
import { exportFileName, snapshotFileName } from '../../src/domain/backup.js';

const BIDI_CONTROLS = ['\u202A', '\u202B', '\u202C', '\u202D', '\u202E', '\u2066', '\u2067', '\u2068', '\u2069', '\u200E', '\u200F', '\u061C'];

test('safeName makes names that Windows or Linux refuse writable, and leaves sound names alone', () => {
  const cases = [
    // sound names stay byte for byte
    ['JRB01-bevestiging-2026-08-01.pdf', 'JRB01-bevestiging-2026-08-01.pdf'],
    ['Verslag école (def).docx', 'Verslag école (def).docx'],
    ['.hidden', '.hidden'],
    ['CONCEPT', 'CONCEPT'],
    ['COM10', 'COM10'],
    ['console.log', 'console.log'],
    // refused characters
    ['A/B', 'A_B'],
    ['a\\b:c*d?e"f<g>h|i.pdf', 'a_b_c_d_e_f_g_h_i.pdf'],
    ['tab\there\nline\u0000.pdf', 'tab_here_line_.pdf'],
    ['JRB01-x-01/08/2026.pdf', 'JRB01-x-01_08_2026.pdf'],
    // trailing dots and spaces
    ['verslag. ', 'verslag'],
    ['JRB...', 'JRB'],
    // device names, with or without extension, any case
    ['CON', 'CON_'],
    ['con', 'con_'],
    ['LPT1', 'LPT1_'],
    ['nul.txt', 'nul_.txt'],
    ['Aux.tar.gz', 'Aux_.tar.gz'],
    ['COM3 .pdf', 'COM3_ .pdf'],
    // nothing left
    ['', 'FALLBACK'],
    ['.', 'FALLBACK'],
    ['..', 'FALLBACK'],
    ['   ', 'FALLBACK'],
    [null, 'FALLBACK'],
  ];
  for (const [input, expected] of cases) {
    assert.equal(safeName(input, 'FALLBACK'), expected, JSON.stringify(input));
  }
});

test('safeName drops bidirectional controls, so no name can show another extension than it has', () => {
  const cases = [
    ['invoice\u202Efdp.exe', 'invoicefdp.exe'], // shown as "invoiceexe.pdf" before
    ['\u2067JRB\u2069', 'JRB'],
    ['brief\u200F.\u200Epdf', 'brief.pdf'],
    ['a\u202Ab\u202Bc\u202Cd\u202De\u2066f\u2068g\u061Ch', 'abcdefgh'],
    ['verslag.pdf\u202E', 'verslag.pdf'],
    ['verslag. \u202E', 'verslag'], // trailing dots and spaces behind a control go too
    ['CON\u202E', 'CON_'],
    ['\u202E\u202D', 'FALLBACK'],
    ['\u202E/x', '_x'],
    ['שלום.pdf', 'שלום.pdf'], // right-to-left letters themselves stay
  ];
  for (const [input, expected] of cases) {
    assert.equal(safeName(input, 'FALLBACK'), expected, JSON.stringify(input));
  }
});

test('no export file or folder name keeps a bidirectional control', () => {
  const hostile = `Dossier ${BIDI_CONTROLS.join('x')}.exe`;
  const namer = createFolderNamer();
  const placement = namer.place(`JRB${BIDI_CONTROLS.join('')}`, `${hostile}.pdf`);
  const names = {
    exportFileName: exportFileName({ caseName: hostile }),
    snapshotFileName: snapshotFileName(hostile),
    handoffReportFileName: handoffReportFileName(hostile),
    analysisFolderName: analysisFolderName(hostile, new Date('2026-08-01T10:00:00Z')),
    codeFolder: placement.folder,
    copy: placement.file,
  };
  for (const [maker, name] of Object.entries(names)) {
    for (const control of BIDI_CONTROLS) assert.ok(!name.includes(control), `${maker}: ${JSON.stringify(name)}`);
  }
  assert.deepEqual([placement.folder, placement.changed], ['JRB', true]);
});

test('safeName shortens an over-long name by whole characters and keeps its extension', () => {
  const long = `JRB01-${'é'.repeat(300)}-2026-08-01.pdf`;
  const name = safeName(long, 'x');
  assert.ok(new TextEncoder().encode(name).length <= MAX_NAME_BYTES);
  assert.ok(name.startsWith('JRB01-éé'));
  assert.ok(name.endsWith('é.pdf'));
  assert.ok(!name.includes('\uFFFD'));
});

test('the folder namer gives every copy its own name within a folder, case-insensitively', () => {
  const namer = createFolderNamer();
  const placed = [
    ['JRB', 'JRB01-x-datum.pdf'],
    ['JRB', 'JRB01-x-datum.pdf'],
    ['JRB', 'jrb01-X-DATUM.pdf'],
    ['PARKET', 'JRB01-x-datum.pdf'],
    ['OVERIG', 'scan.pdf'],
    ['OVERIG', 'scan (2).pdf'],
    ['OVERIG', 'scan.pdf'],
    ['OVERIG', 'README'],
    ['OVERIG', 'README'],
    ['A/B', 'x.pdf'],
    ['A_B', 'x.pdf'],
    ['CON', 'CON01-brief-datum.txt'],
  ].map(([folder, file]) => namer.place(folder, file));

  assert.deepEqual(placed.map((p) => `${p.folder}/${p.file}`), [
    'JRB/JRB01-x-datum.pdf',
    'JRB/JRB01-x-datum (2).pdf',
    'JRB/jrb01-X-DATUM (3).pdf',
    'PARKET/JRB01-x-datum.pdf',
    'OVERIG/scan.pdf',
    'OVERIG/scan (2).pdf',
    'OVERIG/scan (3).pdf',
    'OVERIG/README',
    'OVERIG/README (2)',
    'A_B/x.pdf',
    'A_B/x (2).pdf',
    'CON_/CON01-brief-datum.txt',
  ]);
  assert.deepEqual(placed.map((p) => p.changed), [
    false, true, true, false, false, false, true, false, true, true, true, true,
  ]);
});

test('a reserved name in a folder is never handed out to a copy', () => {
  const namer = createFolderNamer();
  namer.reserve('00_OVERZICHT', '02_TIJDLIJN.csv');
  assert.equal(namer.place('00_OVERZICHT', '02_tijdlijn.csv').file, '02_tijdlijn (2).csv');
  assert.equal(namer.place('JRB', '02_TIJDLIJN.csv').file, '02_TIJDLIJN.csv');
});

test('date stamp and analysis folder name use the UTC date and the safe case part', () => {
  // 00:30 in Brussels summer time is still the previous day in UTC.
  const halfPastMidnightBrussels = new Date('2026-08-01T22:30:00.000Z');
  assert.equal(dateStamp(halfPastMidnightBrussels), '2026-08-01');
  const cases = [
    ['Zorg & Éénmalig Dossier', 'ZELVO_Analysemap_zorg-eenmalig-dossier_2026-08-01'],
    ['', 'ZELVO_Analysemap_dossier_2026-08-01'],
    ['!!! ???', 'ZELVO_Analysemap_dossier_2026-08-01'],
    [undefined, 'ZELVO_Analysemap_dossier_2026-08-01'],
  ];
  for (const [caseName, expected] of cases) {
    assert.equal(analysisFolderName(caseName, halfPastMidnightBrussels), expected);
  }
  const long = analysisFolderName('woord '.repeat(100), halfPastMidnightBrussels);
  assert.ok(long.length <= MAX_NAME_BYTES);
  assert.match(long, /^ZELVO_Analysemap_woord-woord-.*[a-z]_2026-08-01$/);
});

test('handover report file name falls back to "dossier"', () => {
  assert.equal(handoffReportFileName('Dossier 2026-01'), 'ZELVO_Overdrachtsrapport_dossier-2026-01.html');
  assert.equal(handoffReportFileName(''), 'ZELVO_Overdrachtsrapport_dossier.html');
  assert.equal(handoffReportFileName('—/—'), 'ZELVO_Overdrachtsrapport_dossier.html');
});
