import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import {
  safePart, fileExt, inferDateFromFilename, inferCodeFromFilename, inferContentFromFilename,
  fileModifiedISO, applyAutomaticNaming, autoNumberForCode, renumberAllByCode, nameAllAutomatically,
  generatedZelvoName, folderCode, evidenceTypeOf, newEvidenceItem,
} from '../../src/domain/naming.js';
import { NAMES_READ_BEFORE } from './naming-fixtures.js';

const WORKED_EXAMPLES = [
  // name, code, content, date from the name, generated name (number 01, date from the name only)
  ['JRB_verslag_zitting_2024-03-14_v2.pdf', 'JRB', 'verslag zitting', '2024-03-14', 'JRB01-verslag-zitting-2024-03-14.pdf'],
  ['IMG_20240314_123456.jpg', 'FOTO', 'foto', '2024-03-14', 'FOTO01-foto-2024-03-14.jpg'],
  ['scan 14-3-2024 OCJ brief definitief.pdf', 'OCJ', 'brief', '2024-03-14', 'OCJ01-brief-2024-03-14.pdf'],
  ['Verslag CLB 2023.05.07 kopie.docx', 'CLB', 'Verslag', '2023-05-07', 'CLB01-verslag-2023-05-07.docx'],
  ['medisch attest 3.4.2024.pdf', 'MEDISCH', 'attest', '2024-04-03', 'MEDISCH01-attest-2024-04-03.pdf'],
  ['verslag 05-06-2024 ref 2023-01-02.pdf', 'DOC', 'verslag ref', '2023-01-02', 'DOC01-verslag-ref-2023-01-02.pdf'],
  ['documents HOF 20240102.pdf', 'HOF', 'documents', '2024-01-02', 'HOF01-documents-2024-01-02.pdf'],
  ['pv_politie_jrb.pdf', 'JRB', 'pv', '', 'JRB01-pv-datum.pdf'],
  ['Schoolverslag.pdf', 'DOC', 'Schoolverslag', '', 'DOC01-schoolverslag-datum.pdf'],
  ['JRB2024.pdf', 'JRB', 'JRB2024', '', 'JRB01-jrb2024-datum.pdf'],
  ['SCHOOLBUS SCHOOL.pdf', 'SCHOOL', 'SCHOOLBUS', '', 'SCHOOL01-schoolbus-datum.pdf'],
  ['mail advocaat copy 2.eml', 'ADVOCAAT', 'mail 2', '', 'ADVOCAAT01-mail-2-datum.eml'],
];

describe('worked examples: a fresh item named from its file name alone', () => {
  for (const [name, code, content, date, generated] of WORKED_EXAMPLES) {
    test(name, () => {
      const dossier = { evidence: [] };
      const item = newEvidenceItem('doc_1', { name, size: 1, type: '' }, '');
      dossier.evidence.push(item);
      applyAutomaticNaming(dossier, item, undefined, false);
      assert.deepEqual(
        [item.zelvoCode, item.zelvoContent, item.zelvoDate, item.zelvoNumber, generatedZelvoName(item)],
        [code, content, date, '01', generated],
      );
    });
  }
});

const PHONE_AND_MAIL = [
  // name, code, content, date from the name, generated name (number 01)
  ['IMG_20250314_0932.jpg', 'FOTO', 'foto', '2025-03-14', 'FOTO01-foto-2025-03-14.jpg'],
  ['PXL_20250314_093212345.jpg', 'FOTO', 'foto', '2025-03-14', 'FOTO01-foto-2025-03-14.jpg'],
  ['DSC01234.JPG', 'FOTO', 'foto', '', 'FOTO01-foto-datum.jpg'],
  ['IMG-20250314-WA0003.jpg', 'FOTO', 'foto', '2025-03-14', 'FOTO01-foto-2025-03-14.jpg'],
  ['20250314_093200.jpg', 'FOTO', 'foto', '2025-03-14', 'FOTO01-foto-2025-03-14.jpg'],
  ['WhatsApp Image 2025-03-14 at 09.32.00.jpeg', 'FOTO', 'foto', '2025-03-14', 'FOTO01-foto-2025-03-14.jpeg'],
  ['WhatsApp-afbeelding 2025-03-14 om 09.32.00_5b4fcfdf.jpg', 'FOTO', 'foto', '2025-03-14', 'FOTO01-foto-2025-03-14.jpg'],
  ['IMG_20250314_0932 blauwe plek.HEIC', 'FOTO', 'blauwe plek', '2025-03-14', 'FOTO01-blauwe-plek-2025-03-14.heic'],
  ['Screenshot_20250314-093200_WhatsApp.jpg', 'SCHERM', 'WhatsApp', '2025-03-14', 'SCHERM01-whatsapp-2025-03-14.jpg'],
  ['Screenshot_2025-03-14-09-32-00-123_com.whatsapp.jpg', 'SCHERM', 'whatsapp', '2025-03-14', 'SCHERM01-whatsapp-2025-03-14.jpg'],
  ['Schermafbeelding 2025-03-14 om 09.32.00.png', 'SCHERM', 'schermafbeelding', '2025-03-14', 'SCHERM01-schermafbeelding-2025-03-14.png'],
  ['Screen Shot 2025-03-14 at 9.32.00 AM.png', 'SCHERM', 'schermafbeelding', '2025-03-14', 'SCHERM01-schermafbeelding-2025-03-14.png'],
  ['Schermopname (12).png', 'SCHERM', 'schermafbeelding', '', 'SCHERM01-schermafbeelding-datum.png'],
  ['WhatsApp Chat met Tom.txt', 'CHAT', 'chat met Tom', '', 'CHAT01-chat-met-tom-datum.txt'],
  ['WhatsApp Chat met Tom (2).txt', 'CHAT', 'chat met Tom', '', 'CHAT01-chat-met-tom-datum.txt'],
  ['WhatsApp-chat met Juf Sara 14-03-2025.zip', 'CHAT', 'chat met Juf Sara', '2025-03-14', 'CHAT01-chat-met-juf-sara-2025-03-14.zip'],
  ['WhatsApp Chat with Mama.txt', 'CHAT', 'chat met Mama', '', 'CHAT01-chat-met-mama-datum.txt'],
  ['WhatsApp Chat - Tom.zip', 'CHAT', 'chat met Tom', '', 'CHAT01-chat-met-tom-datum.zip'],
  ['_chat.txt', 'CHAT', 'chat', '', 'CHAT01-chat-datum.txt'],
  ['RE Afspraak 2025-03-14.eml', 'MAIL', 'RE Afspraak', '2025-03-14', 'MAIL01-re-afspraak-2025-03-14.eml'],
  ['bericht.msg', 'MAIL', 'bericht', '', 'MAIL01-bericht-datum.msg'],
  ['2025-03-14 final.eml', 'MAIL', 'mail', '2025-03-14', 'MAIL01-mail-2025-03-14.eml'],
];

describe('phone and mail evidence: a code of its own where no institution is named', () => {
  for (const [name, code, content, date, generated] of PHONE_AND_MAIL) {
    test(name, () => {
      const dossier = { evidence: [] };
      const item = newEvidenceItem('doc_1', { name, size: 1, type: '' }, '');
      dossier.evidence.push(item);
      applyAutomaticNaming(dossier, item, undefined, false);
      assert.deepEqual(
        [item.zelvoCode, item.zelvoContent, item.zelvoDate, generatedZelvoName(item), folderCode(item)],
        [code, content, date, generated, code],
      );
    });
  }
});

test('every name the rules read before keeps its code, content and date', () => {
  const changed = NAMES_READ_BEFORE.filter(([name, code, content, date]) => inferCodeFromFilename(name) !== code
    || inferContentFromFilename(name) !== content || inferDateFromFilename(name) !== date);
  assert.deepEqual(changed, []);
  assert.ok(NAMES_READ_BEFORE.length > 100);
});

test('safePart drops accents, maps other characters to single hyphens and trims them', () => {
  const cases = [
    ['Bevestiging telefoongesprek', 'bevestiging-telefoongesprek'],
    ['Éénmalig  verslag (CLB)!', 'eenmalig-verslag-clb'],
    ['Straße 5', 'stra-e-5'],
    ['Протокол заседания', ''],
    ['--a__b--', 'a-b'],
    [null, ''],
    [undefined, ''],
    [42, '42'],
  ];
  for (const [input, expected] of cases) assert.equal(safePart(input), expected, String(input));
});

test('fileExt takes the last dot-part only when it is non-empty', () => {
  const cases = [['report.PDF', 'pdf'], ['archive.tar.gz', 'gz'], ['README', ''], ['name.', ''], ['', ''], ['scan 2024.03.12', '12']];
  for (const [name, ext] of cases) assert.equal(fileExt(name), ext, name);
});

test('inferDateFromFilename: pattern order, digit boundaries and range limits', () => {
  const cases = [
    ['verslag 05-06-2024.pdf', '2024-06-05'], // day-month-year: 5 June
    ['a 2024_1_5.pdf', '2024-01-05'], // single digits padded
    ['a 2024-3.7 b.pdf', '2024-03-07'], // separators of one date may differ
    ['a 5 1 2024.pdf', '2024-01-05'],
    ['x20240102y.pdf', '2024-01-02'], // letters may touch
    ['120240102.pdf', ''], // digits may not
    ['2024010299.pdf', ''],
    ['nota 2024-13-01.pdf', ''], // month 13
    ['brief 2024-02-31.pdf', '2024-02-31'], // not checked against the calendar
    ['x 32-01-2024.pdf', ''], // day 32
    ['x 1899-01-01.pdf', ''], // years 1900..2099 only
    ['x 05-06-24.pdf', ''], // two-digit year
    ['x 20241301.pdf', ''], // eight digits with month 13
    ['x 20240132.pdf', ''],
    ['x 2024-01-02 en 2025-03-04.pdf', '2024-01-02'], // leftmost match
    ['x 01-02-2023 en 2025-03-04.pdf', '2025-03-04'], // year first wins over leftmost
    ['x 20230101 en 02-03-2024.pdf', '2024-03-02'], // day first wins over eight digits
    ['scan 2024.03.12', ''], // '.12' is taken for the extension
    ['2024-03-14', '2024-03-14'], // no dot: nothing is cut
  ];
  for (const [name, date] of cases) assert.equal(inferDateFromFilename(name), date, name);
});

describe('inferDateFromFilename: eight digits written day first', () => {
  test('a real day-month-year date that no other rule reads is taken day first', () => {
    const cases = [
      ['pv_politie_12032025.pdf', '2025-03-12'],
      ['brief 01012000.pdf', '2000-01-01'],
      ['x29022024y.pdf', '2024-02-29'], // leap day; letters may touch
      ['verslag 31121999.docx', '1999-12-31'],
      ['20122012.pdf', '2012-12-20'], // 2012-20-12 is no year-first date
      ['a 31022025 b 15032025.pdf', '2025-03-15'], // the leftmost real one
      ['12032025', '2025-03-12'], // no extension to cut
    ];
    for (const [name, date] of cases) assert.equal(inferDateFromFilename(name), date, name);
  });

  test('what the other rules read stays as it was, wherever the day-first run stands', () => {
    const cases = [
      ['x 12032025 en 20240102.pdf', '2024-01-02'], // year-first eight digits win
      ['x 12032025 en 2024-01-02.pdf', '2024-01-02'],
      ['x 12032025 en 05-06-2024.pdf', '2024-06-05'],
      ['brief 20240231.pdf', '2024-02-31'], // year first, unchecked against the calendar
      ['IMG_20240314_123456.jpg', '2024-03-14'],
      ['documents HOF 20240102.pdf', '2024-01-02'],
    ];
    for (const [name, date] of cases) assert.equal(inferDateFromFilename(name), date, name);
  });

  test('impossible days, months, years and runs of another length give no date', () => {
    const cases = [
      '31022025.pdf', '29022023.pdf', '31042025.pdf', '00000000.pdf', '00032025.pdf',
      '12002025.pdf', '12132025.pdf', '12031899.pdf', '12032100.pdf',
      '120320251.pdf', '012032025.pdf', '1203202.pdf',
      'x 2025.12032025', // the last dot-part is the extension
    ];
    for (const name of cases) assert.equal(inferDateFromFilename(name), '', name);
  });

  test('at intake the date comes from the name and the generated name carries it', () => {
    const dossier = { evidence: [] };
    const item = newEvidenceItem('doc_1', { name: 'pv_politie_12032025.pdf', size: 1, type: '' }, '');
    dossier.evidence.push(item);
    applyAutomaticNaming(dossier, item, { lastModified: new Date(2026, 0, 5, 12).getTime() });
    assert.deepEqual([item.zelvoCode, item.zelvoDate, item.zelvoDateSource], ['POLITIE', '2025-03-12', 'bestandsnaam']);
    assert.match(generatedZelvoName(item), /^POLITIE01-.*-2025-03-12\.pdf$/);
  });
});

test('inferCodeFromFilename: list order decides, only ASCII letters bind a code', () => {
  const cases = [
    ['xOCJx.pdf', 'DOC'],
    ['rapport-OCJ.pdf', 'OCJ'],
    ['jrb parket.pdf', 'PARKET'], // PARKET precedes JRB in the list
    ['ÉJRBÉ.pdf', 'JRB'], // accented letters are boundaries
    ['JRB2024.pdf', 'JRB'],
    ['verslag_vk.pdf', 'VK'],
    ['hofstede.pdf', 'DOC'],
    ['ßJRB.pdf', 'DOC'], // ß upper-cases to SS, an ASCII letter before the code
    ['', 'DOC'],
  ];
  for (const [name, code] of cases) assert.equal(inferCodeFromFilename(name), code, name);
});

test('inferContentFromFilename: dates, separators, codes, noise and version words', () => {
  const cases = [
    ['scan 2024.03.12', '03'],
    ['nota 2024-13-01.pdf', 'nota 2024 13 01'],
    ['JRB2024-03-14 verslag.pdf', 'verslag'], // glued date goes first, then the code stands alone
    ['brief 2024-03-35.pdf', 'brief 5'], // the date stops at day 3
    ['brief 1202403141.pdf', 'brief 1 1'], // first 19/20 + six digits inside a run
    ['IMG1234.jpg', 'foto'],
    ['DSC01234 strand.jpg', 'strand'],
    ['scanned brief.pdf', 'brief'], // SCAN alone would not end at a boundary
    ['documents map.pdf', 'documents map'],
    ['WhatsApp Image 2024-05-01 at 10.22.31.jpeg', 'foto'],
    ['foto 12 zee.jpg', 'zee'],
    ['verslag V 3.pdf', 'verslag'],
    ['verslag versie3.pdf', 'verslag'],
    ['verslag versie 12 finale.pdf', 'verslag finale'],
    ['concepten v2b.pdf', 'concepten v2b'],
    ['Final_CONCEPT_kopie.pdf', 'document'],
    ['politieverslag.pdf', 'politieverslag'],
    ['verslag ÉJRBÉ.pdf', 'verslag É É'], // non-ASCII letters are no word characters
    ['.pdf', 'document'],
  ];
  for (const [name, content] of cases) assert.equal(inferContentFromFilename(name), content, name);
});

test('fileModifiedISO reads the local date and treats 0 or junk as no time', () => {
  // Built in local time, so this holds in every zone the tests run in.
  const lateEvening = new Date(2024, 2, 12, 23, 30).getTime();
  assert.equal(fileModifiedISO({ lastModified: lateEvening }), '2024-03-12');
  for (const file of [undefined, null, {}, { lastModified: 0 }, { lastModified: 'x' }]) {
    assert.equal(fileModifiedISO(file), '', JSON.stringify(file));
  }
});

describe('applyAutomaticNaming', () => {
  const march12 = new Date(2024, 2, 12, 10).getTime();
  const item = (fields) => ({ id: 'doc_x', name: 'verslag.pdf', zelvoCode: '', zelvoNumber: '', zelvoContent: '', zelvoDate: '', zelvoDateSource: '', ...fields });

  test('at intake a name without date takes the modification date and its label', () => {
    const d = { evidence: [item({})] };
    applyAutomaticNaming(d, d.evidence[0], { lastModified: march12 });
    assert.equal(d.evidence[0].zelvoDate, '2024-03-12');
    assert.equal(d.evidence[0].zelvoDateSource, 'bestandsdatum');
    const zero = item({ id: 'doc_y' });
    applyAutomaticNaming(d, zero, { lastModified: 0 });
    assert.deepEqual([zero.zelvoDate, zero.zelvoDateSource], ['', 'handmatig']);
  });

  test('a date in the name wins over the modification date', () => {
    const it = item({ name: 'brief 2023-01-02.pdf' });
    applyAutomaticNaming({ evidence: [it] }, it, { lastModified: march12 });
    assert.deepEqual([it.zelvoDate, it.zelvoDateSource], ['2023-01-02', 'bestandsnaam']);
  });

  test('force with no file replaces code, content and date but keeps the number', () => {
    const it = item({ name: 'pv_politie_jrb.pdf', zelvoCode: 'OCJ', zelvoNumber: '05', zelvoContent: 'eigen tekst', zelvoDate: '2024-03-12', zelvoDateSource: 'bestandsdatum' });
    const other = item({ id: 'doc_o', zelvoCode: 'JRB', zelvoNumber: '05' });
    applyAutomaticNaming({ evidence: [other, it] }, it, null, true);
    assert.deepEqual(
      [it.zelvoCode, it.zelvoNumber, it.zelvoContent, it.zelvoDate, it.zelvoDateSource],
      ['JRB', '05', 'pv', '', 'handmatig'],
    );
  });

  test('without force filled fields stay, a blank code is no empty code, and the label is recomputed', () => {
    const it = item({ zelvoCode: '  ', zelvoContent: 'eigen', zelvoDate: '2024-03-12', zelvoDateSource: 'bestandsdatum' });
    applyAutomaticNaming({ evidence: [it] }, it);
    assert.deepEqual(
      [it.zelvoCode, it.zelvoContent, it.zelvoDate, it.zelvoDateSource, it.zelvoNumber],
      ['  ', 'eigen', '2024-03-12', 'handmatig', ''],
    );
  });

  test('the item is excluded from its own numbering', () => {
    const it = item({ name: 'JRB x.pdf', zelvoNumber: '' });
    const d = { evidence: [item({ id: 'a', zelvoCode: 'JRB', zelvoNumber: '01' }), it] };
    assert.equal(applyAutomaticNaming(d, it), it);
    assert.equal(it.zelvoNumber, '02');
  });
});

test('autoNumberForCode counts the other items of the code, case and blanks aside', () => {
  const d = {
    evidence: [
      { id: 'a', zelvoCode: 'OCJ', zelvoNumber: '01' },
      { id: 'b', zelvoCode: ' ocj', zelvoNumber: '02' },
      { id: 'c', zelvoCode: 'OCJ', zelvoNumber: '07' },
      { id: 'self', zelvoCode: 'OCJ', zelvoNumber: '50' },
      { id: 'd', zelvoCode: 'OCJ', zelvoNumber: 'x' },
      { id: 'e', zelvoCode: 'OCJ', zelvoNumber: '' },
      { id: 'f', zelvoCode: 'JRB', zelvoNumber: '30' },
    ],
  };
  assert.equal(autoNumberForCode(d, 'ocj ', 'self'), '08');
  assert.equal(autoNumberForCode(d, 'SDJ', 'self'), '01');
  assert.equal(autoNumberForCode(d, '   ', 'self'), '');
  assert.equal(autoNumberForCode({ evidence: [{ id: 'a', zelvoCode: 'X', zelvoNumber: '01' }, { id: 'b', zelvoCode: 'X', zelvoNumber: '05' }] }, 'X', 'z'), '06');
  const ninetyNine = Array.from({ length: 99 }, (_, i) => ({ id: `d${i}`, zelvoCode: 'JRB', zelvoNumber: String(i + 1).padStart(2, '0') }));
  assert.equal(autoNumberForCode({ evidence: ninetyNine }, 'JRB', 'new'), '100');
});

test('renumberAllByCode rewrites numbers per normalised code in list order, blanks under DOC', () => {
  const d = {
    evidence: [
      { id: 'a', zelvoCode: 'JRB', zelvoNumber: '07' },
      { id: 'b', zelvoCode: '  ', zelvoNumber: '' },
      { id: 'c', zelvoCode: 'jrb ', zelvoNumber: '07' },
      { id: 'd', zelvoCode: 'DOC', zelvoNumber: '01' },
      { id: 'e' },
    ],
  };
  renumberAllByCode(d);
  assert.deepEqual(d.evidence.map((i) => `${i.zelvoCode}${i.zelvoNumber}`), ['JRB01', 'DOC01', 'JRB02', 'DOC02', 'DOC03']);
});

test('nameAllAutomatically equals naming each item and then renumbering', () => {
  const items = () => [
    { id: 'a', name: 'JRB_verslag_2024-03-14.pdf', zelvoCode: '', zelvoNumber: '', zelvoContent: '', zelvoDate: '' },
    { id: 'b', name: 'memo.pdf', zelvoCode: 'jrb ', zelvoNumber: '09', zelvoContent: 'eigen tekst', zelvoDate: '2025-01-01', zelvoDateSource: 'bestandsdatum' },
    { id: 'c', name: 'scan OCJ.pdf', zelvoCode: '  ', zelvoNumber: '', zelvoContent: '', zelvoDate: '' },
    { id: 'd', name: 'foto.jpg' },
  ];
  const stepByStep = { evidence: items() };
  for (const item of stepByStep.evidence) applyAutomaticNaming(stepByStep, item, null, false);
  renumberAllByCode(stepByStep);
  const atOnce = { evidence: items() };
  nameAllAutomatically(atOnce);
  assert.deepEqual(atOnce, stepByStep);
});

test('generatedZelvoName pads, falls back and leaves code and date uncleaned', () => {
  const cases = [
    [{ zelvoCode: 'JRB', zelvoNumber: '01', zelvoContent: 'bevestiging telefoongesprek', zelvoDate: '2026-08-01', name: 'bevestiging_telefoongesprek_01-08-2026.pdf' }, 'JRB01-bevestiging-telefoongesprek-2026-08-01.pdf'],
    [{ zelvoCode: 'JRB', name: 'x.pdf' }, 'JRB00-inhoud-datum.pdf'],
    [{ zelvoCode: ' jrb ', zelvoNumber: '7', zelvoContent: 'Протокол', zelvoDate: '2024-01-01', name: 'README' }, 'JRB07--2024-01-01'],
    [{ zelvoCode: 'OCJ', zelvoNumber: 3, zelvoContent: 'a', zelvoDate: '', name: 'a.PDF' }, 'OCJ03-a-datum.pdf'],
    [{ zelvoCode: 'OCJ', zelvoNumber: '100', zelvoContent: 'a', name: 'a.pdf' }, 'OCJ100-a-datum.pdf'],
    [{ zelvoCode: '   ', name: 'a.pdf' }, ''],
    [{ name: 'a.pdf' }, ''],
  ];
  for (const [item, expected] of cases) assert.equal(generatedZelvoName(item), expected, JSON.stringify(item));
});

test('folderCode is the normalised code or OVERIG', () => {
  assert.equal(folderCode({ zelvoCode: ' jrb ' }), 'JRB');
  assert.equal(folderCode({ zelvoCode: ' ' }), 'OVERIG');
  assert.equal(folderCode({}), 'OVERIG');
});

test('a new item takes the MIME type or the upper-cased last dot-part of the name', () => {
  assert.equal(evidenceTypeOf('bericht.msg', ''), 'MSG');
  assert.equal(evidenceTypeOf('LEESMIJ', ''), 'LEESMIJ');
  assert.equal(evidenceTypeOf('a.pdf', 'application/pdf'), 'application/pdf');
  assert.deepEqual(Object.keys(newEvidenceItem('doc_1', { name: 'a', size: 0, type: '' }, 'h')), [
    'id', 'name', 'size', 'type', 'zelvoCode', 'zelvoNumber', 'zelvoContent', 'zelvoDate', 'zelvoDateSource', 'stored', 'hash',
  ]);
});
