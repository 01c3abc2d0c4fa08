import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  decodeText, mailText, decodeHeaderValue, htmlText, evidenceText, isTextEvidence,
} from '../../src/domain/textcontent.js';
import { distinctWords, textPieces, searchableText, MAX_WORD_CHARS } from '../../src/domain/search.js';

const utf16 = (value, littleEndian) => {
  const bytes = Buffer.from(value, 'utf16le');
  if (!littleEndian) bytes.swap16();
  return Buffer.concat([Buffer.from(littleEndian ? [0xff, 0xfe] : [0xfe, 0xff]), bytes]);
};

test('text files: UTF-8 with or without its mark, UTF-16 with its mark, else Windows-1252', () => {
  const cases = [
    ['UTF-8', Buffer.from('Café “overdracht”'), 'Café “overdracht”'],
    ['UTF-8 with its mark', Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from('Ééntje')]), 'Ééntje'],
    ['UTF-16 LE', utf16('Reünie €', true), 'Reünie €'],
    ['UTF-16 BE', utf16('Reünie €', false), 'Reünie €'],
    ['UTF-16 cut at an odd byte', utf16('ab', true).subarray(0, 5), 'a'],
    ['Windows-1252 (an old CSV)', Buffer.from([0x43, 0x61, 0x66, 0xe9, 0x3b, 0x80]), 'Café;€'],
    ['UTF-8 cut inside its last character', Buffer.from('école é').subarray(0, 8), 'école '],
    ['empty', Buffer.alloc(0), ''],
  ];
  for (const [label, bytes, expected] of cases) assert.equal(decodeText(new Uint8Array(bytes)), expected, label);
});

const crlf = (lines) => Buffer.from(lines.join('\r\n'), 'latin1');

test('mail headers: encoded words in Q and B, their blanks, raw UTF-8, unknown character sets', () => {
  const cases = [
    ['=?UTF-8?Q?Afspraak_=C3=A9cole?=', 'Afspraak école'],
    ['=?utf-8?B?QmxhdXdlIHBsZWs=?= =?utf-8?Q?_bij_overdracht?=', 'Blauwe plek bij overdracht'],
    ['=?ISO-8859-1?Q?R=E9union?= morgen', 'Réunion morgen'],
    ['=?x-onbekend?Q?caf=E9?=', 'café'],
    [Buffer.from('Reünie', 'utf8').toString('latin1'), 'Reünie'],
    ['Gewoon onderwerp', 'Gewoon onderwerp'],
  ];
  for (const [raw, expected] of cases) assert.equal(decodeHeaderValue(raw), expected, raw);
});

test('a mail is read by its headers, its date and its plain parts; HTML only where no plain part is', () => {
  const alternative = crlf([
    'From: =?UTF-8?Q?Jo=C3=ABl?= <joel@example.org>',
    'To: mama@example.org',
    'Subject: =?UTF-8?Q?Overdracht_zondag?=',
    'Date: Fri, 14 Mar 2025 09:32:00 +0100',
    'MIME-Version: 1.0',
    'Content-Type: multipart/mixed; boundary="buiten"',
    '',
    'preamble wordt niet gelezen',
    '--buiten',
    'Content-Type: multipart/alternative; boundary=binnen',
    '',
    '--binnen',
    'Content-Type: text/plain; charset=utf-8',
    'Content-Transfer-Encoding: quoted-printable',
    '',
    'De kinderen blijven bij mij, ook na de =',
    'r=C3=A9union.',
    '--binnen',
    'Content-Type: text/html; charset=utf-8',
    '',
    '<p>HTML-versie die niet nodig is</p>',
    '--binnen--',
    '--buiten',
    'Content-Type: text/plain; charset=iso-8859-1',
    'Content-Disposition: attachment; filename="bijlage.txt"',
    '',
    'bijlage die niet gelezen wordt',
    '--buiten',
    'Content-Type: message/rfc822',
    '',
    'Subject: Doorgestuurd bericht',
    'Content-Type: text/plain; charset=utf-8',
    'Content-Transfer-Encoding: base64',
    '',
    Buffer.from('Het oorspronkelijke bericht: blauwe plek').toString('base64'),
    '--buiten--',
    'epiloog',
  ]);
  const read = mailText(new Uint8Array(alternative));
  for (const part of ['Joël', 'mama@example.org', 'Overdracht zondag', '2025-03-14', 'ook na de réunion.',
    'Doorgestuurd bericht', 'Het oorspronkelijke bericht: blauwe plek']) {
    assert.ok(read.includes(part), part);
  }
  for (const part of ['preamble', 'HTML-versie', 'bijlage die', 'epiloog']) assert.ok(!read.includes(part), part);

  const htmlOnly = crlf([
    'Subject: Nieuwsbrief',
    'Content-Type: text/html; charset=windows-1252',
    'Content-Transfer-Encoding: 8bit',
    '',
    '<html><head><style>p { color: red }</style></head><body><p>Caf\u00e9&nbsp;&amp; r&eacute;ünie&#33;</p></body></html>',
  ]);
  const html = mailText(new Uint8Array(htmlOnly));
  assert.match(html, /Café & reünie!/);
  assert.doesNotMatch(html, /color/);
  assert.equal(htmlText('a<br>b&#x1F422;&#0;'), 'a b🐢 ');

  // A mail cut off by the read limit keeps what stands before the cut.
  const cut = mailText(new Uint8Array(crlf(['Subject: Lang', 'Content-Transfer-Encoding: base64', '',
    Buffer.from('begin van een lange mail').toString('base64').slice(0, 15)])));
  assert.match(cut, /Lang\nbegin van/);
});

test('which items are text evidence, and their text read by kind', () => {
  const cases = [
    [{ name: 'WhatsApp Chat met Tom.txt', type: 'text/plain' }, true],
    [{ name: 'export.CSV', type: '' }, true],
    [{ name: 'RE Afspraak.eml', type: '' }, true],
    [{ name: 'LEESMIJ', type: 'text/plain' }, true],
    [{ name: 'bericht.msg', type: 'application/vnd.ms-outlook' }, false],
    [{ name: 'verslag.pdf', type: 'application/pdf' }, false],
    [{ name: 'foto.jpg', type: 'image/jpeg' }, false],
  ];
  for (const [item, expected] of cases) assert.equal(isTextEvidence(item), expected, item.name);
  assert.equal(evidenceText({ name: 'a.eml' }, crlf(['Subject: Hallo', '', 'tekst'])), 'Hallo\ntekst');
  assert.equal(evidenceText({ name: 'a.txt' }, crlf(['Subject: Hallo', '', 'tekst'])), 'Subject: Hallo\r\n\r\ntekst');
});

test('a file text is kept as its distinct words, in pieces, within the bound', () => {
  const words = distinctWords();
  const long = Array.from({ length: 3000 }, (_, i) => `regel ${i % 7} Café 14/03/25`).join('\n');
  const pieces = [...textPieces(long, 1000)];
  assert.ok(pieces.length > 50);
  assert.equal(pieces.join(''), long, 'nothing lost between the pieces');
  assert.ok(pieces.slice(0, -1).every((piece) => piece.endsWith('\n')), 'pieces end at line breaks');
  for (const piece of pieces) words.add(searchableText([piece]));
  assert.equal(words.text(), 'regel 0 cafe 14/03/25 1 2 3 4 5 6 2025-03-14');
  const bounded = distinctWords(12);
  bounded.add('aaaa bbbb cccc dddd');
  assert.equal(bounded.text(), 'aaaa bbbb');
  assert.ok(MAX_WORD_CHARS >= 1_000_000);
});
