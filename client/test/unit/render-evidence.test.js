import { test } from 'node:test';
import assert from 'node:assert/strict';
import { evidenceList, documentControlMarkup } from '../../src/render/evidence.js';
import { entryPicksMarkup } from '../../src/render/forms.js';
import { EVENT_FORM, fieldOf } from '../../src/domain/fields.js';
import { html } from '../../src/render/html.js';
import { listMarkup } from './list-markup.js';
import { displayName } from '../../src/domain/naming.js';

const HASH = '0123456789abcdef'.repeat(4);
const item = (fields) => ({
  id: 'doc_1', name: 'verslag.pdf', size: 2048, type: 'application/pdf', zelvoCode: 'JRB', zelvoNumber: '01',
  zelvoContent: 'verslag', zelvoDate: '2024-03-14', zelvoDateSource: 'bestandsnaam', stored: true, hash: HASH, ...fields,
});
const evidenceListMarkup = (dossier, options) => listMarkup(evidenceList(dossier, options));
/** The item's markup; opened for editing unless another shape is asked for. */
const cardOf = (fields, shape = { opened: fields.id ?? 'doc_1' }, events = []) =>
  evidenceListMarkup({ evidence: [item(fields)], events }, shape).source;
const buttons = (markup) => [...markup.matchAll(/<button [^>]*aria-label="([^"]*)"/g)].map((m) => m[1]);

test('an empty list shows the empty note', () => {
  assert.equal(evidenceListMarkup({ evidence: [] }).source, '<div class="empty">Nog geen bewijsstukken geregistreerd.</div>');
});

test('the card opened for editing shows every line, input and button with the item id', () => {
  const card = cardOf({});
  for (const part of [
    '<b>verslag.pdf</b>',
    '<div class="mini">application/pdf · 2.0 KB · ✓ lokaal beschikbaar</div>',
    '<div class="mini">SHA-256: 0123456789ab…</div>',
    '<div class="generated-name">ZELVO: JRB01-verslag-2024-03-14.pdf</div>',
    'class="iconbtn" data-del-doc="doc_1"',
    'data-close-doc="doc_1" aria-label="Bewijsstuk ‘verslag.pdf’ sluiten">Sluiten</button>',
    'data-code="doc_1" placeholder="Code bv. JRB" value="JRB"',
    'data-content="doc_1" placeholder="Inhoud bv. verhoor Wendo" value="verslag"',
    'type="date" min="1900-01-01" max="2100-12-31" data-date="doc_1" value="2024-03-14"',
    'data-auto-fill="doc_1">Automatisch invullen</button>',
    'data-auto="doc_1">Volgnummer opnieuw</button>',
    'data-copy-name="doc_1">Kopieer ZELVO-naam</button>',
    'Nummer: <b>01</b> · datumvoorstel: bestandsnaam · Originele naam blijft bewaard.',
  ]) assert.ok(card.includes(part), part);
  assert.doesNotMatch(card, /data-flag-/);
});

test('the compact row and the full card hold what the item is and one button that opens it', () => {
  const events = [{ id: 'e1', date: '2024-03-20', title: 'Zitting', evidenceId: 'doc_1', evidenceIds: ['doc_1'] }, { id: 'e2', title: 'Brief', evidenceId: 'doc_1' }];
  const cases = [
    ['compact, with a piece number', { view: 'compact' }, { pieceNumber: 3 },
      ['data-kind="PDF"', '<span class="piece-badge">Stuk 3</span> JRB01-verslag-2024-03-14.pdf</button>', '<div class="mini">14/03/2024 · Gekoppeld aan: Zitting, Brief</div>'],
      ['Stuk 3: JRB01-verslag-2024-03-14.pdf bewerken']],
    ['compact, no code: the file name', { view: 'compact' }, { zelvoCode: '', zelvoDate: '' },
      ['>verslag.pdf</button><div class="mini">Geen datum · Gekoppeld'], ['verslag.pdf bewerken']],
    ['compact, a stored picture', { view: 'compact' }, { name: 'foto.jpg', type: 'image/jpeg' },
      ['<img class="thumb" data-thumb="doc_1" alt="" width="40" height="40">'], ['JRB01-verslag-2024-03-14.jpg bewerken']],
    ['compact, a picture not stored', { view: 'compact' }, { name: 'foto.jpg', type: 'image/jpeg', stored: false },
      ['data-kind="JPG"', '<div class="mini">14/03/2024 · ⚠️ bestand niet lokaal opgeslagen · Gekoppeld aan'], ['JRB01-verslag-2024-03-14.jpg bewerken']],
    ['full', { view: 'full' }, {},
      ['<b>verslag.pdf</b>', 'SHA-256: 0123456789ab…', 'ZELVO: JRB01-verslag-2024-03-14.pdf', 'Gekoppeld aan: Zitting, Brief', 'Nummer: <b>01</b>'],
      ['Bewijsstuk ‘verslag.pdf’ bewerken']],
  ];
  for (const [what, shape, fields, parts, names] of cases) {
    const markup = cardOf(fields, shape, events);
    for (const part of parts) assert.ok(markup.includes(part), `${what}: ${part}\n${markup}`);
    assert.deepEqual(buttons(markup), names, what);
    assert.doesNotMatch(markup, /<input|<select|<textarea|data-del-doc/, what);
  }
  assert.doesNotMatch(cardOf({ name: 'foto.jpg', type: 'image/jpeg' }, { view: 'compact' }), /data-kind/, 'a thumbnail instead of the kind');
});

test('card variants: not stored, no type, size 0, no hash, no code, no number, no date source', () => {
  const cases = [
    [{ stored: false }, ['application/pdf · 2.0 KB · ⚠️ bestand niet lokaal opgeslagen'], []],
    [{ stored: undefined }, ['✓ lokaal beschikbaar'], ['niet lokaal']],
    [{ type: '', size: 0 }, ['bestand · 0 B · '], []],
    [{ size: undefined }, [' · 0 B · '], []],
    [{ hash: '' }, [], ['SHA-256']],
    [{ zelvoCode: '   ', zelvoNumber: '' }, ['Nummer: <b>—</b>'], ['ZELVO: ', 'data-copy-name', 'generated-name']],
    [{ zelvoDateSource: undefined }, ['Nummer: <b>01</b> · Originele naam blijft bewaard.'], ['datumvoorstel']],
    [{ zelvoCode: undefined, zelvoContent: undefined, zelvoDate: undefined }, ['placeholder="Code bv. JRB" value=""', 'type="date" min="1900-01-01" max="2100-12-31" data-date="doc_1" value=""'], ['undefined']],
  ];
  for (const [fields, present, absent] of cases) {
    const card = cardOf(fields);
    for (const part of present) assert.ok(card.includes(part), `${JSON.stringify(fields)} shows ${part}`);
    for (const part of absent) assert.ok(!card.includes(part), `${JSON.stringify(fields)} hides ${part}`);
  }
});

test('every record value on a card is escaped, attributes included', () => {
  const evil = '"><img src=x onerror=alert(1)>';
  const card = cardOf({ id: evil, name: evil, type: evil, zelvoCode: evil, zelvoContent: evil, zelvoDate: evil, zelvoDateSource: evil, zelvoNumber: evil });
  assert.doesNotMatch(card, /<img/);
  assert.ok(card.includes('data-del-doc="&quot;&gt;&lt;img'));
  for (const view of ['compact', 'full']) {
    const shown = cardOf({ id: evil, name: evil, type: evil, zelvoCode: evil, zelvoContent: evil, pieceNumber: evil }, { view });
    assert.doesNotMatch(shown, /<img/, view);
    assert.ok(shown.includes('data-edit-doc="&quot;&gt;&lt;img'), view);
  }
});

test('the entry form offers a box per document, in piece order, labelled by number and registered name, its date beside, the first in the Tab order', () => {
  const field = fieldOf(EVENT_FORM, 'evidenceIds');
  const boxes = entryPicksMarkup(field, { evidence: [item({ id: 'a', name: 'één & "twee".pdf', pieceNumber: 2, zelvoDate: '2024-03-14' }),
    item({ id: 'b', name: 'x.pdf', pieceNumber: 1, zelvoDate: '' })] });
  assert.equal(html`${boxes}`.source,
    '<div class="doc-pick-row"><label class="doc-pick"><input type="checkbox" name="evidenceIds" value="b" tabindex="0" aria-describedby="eventEvidence-date-b"'
    + ' data-keep="entry:evidenceIds:b"> Stuk 1 · x.pdf</label><span class="pick-date" id="eventEvidence-date-b" aria-hidden="true">Geen datum</span></div>'
    + '<div class="doc-pick-row"><label class="doc-pick"><input type="checkbox" name="evidenceIds" value="a" tabindex="-1" aria-describedby="eventEvidence-date-a"'
    + ' data-keep="entry:evidenceIds:a"> Stuk 2 · één &amp; &quot;twee&quot;.pdf</label><span class="pick-date" id="eventEvidence-date-a" aria-hidden="true">14/03/2024</span></div>');
  assert.equal(html`${entryPicksMarkup(field, { evidence: [] })}`.source, '<p class="mini">Nog geen bewijsstukken geregistreerd.</p>');
});

test('document control shows green notes when nothing is found', () => {
  const { duplicates, versions } = documentControlMarkup({ evidence: [] });
  assert.equal(duplicates.source, '<div class="doc-alert"><b>🟢 Geen identieke bestanden gevonden</b><div class="mini">Voor bestanden waarvoor een hash beschikbaar is.</div></div>');
  assert.equal(versions.source, '<div class="doc-alert"><b>🟢 Geen duidelijke versiegroepen gevonden</b></div>');
});

test('document control lists each group by display name under a toned heading', () => {
  const a = item({ id: 'a', name: 'brief v1.pdf', zelvoCode: 'OCJ', zelvoContent: 'brief', zelvoDate: '' });
  const b = item({ id: 'b', name: 'brief <v2>.pdf', zelvoCode: '' });
  assert.equal(displayName(a), 'OCJ01-brief-datum.pdf');
  assert.equal(displayName(b), 'brief <v2>.pdf');
  // a and b hold the same bytes; a and c, d and e are versions of one document each.
  const c = item({ id: 'c', name: 'brief final.pdf', hash: 'c'.repeat(64) });
  const d = item({ id: 'd', name: 'verslag v1.pdf', hash: 'd'.repeat(64) });
  const e = item({ id: 'e', name: 'verslag v2.pdf', hash: 'e'.repeat(64) });
  const { duplicates, versions } = documentControlMarkup({ evidence: [a, b, c, d, e] });
  const dup = duplicates.source;
  assert.ok(dup.startsWith('<div class="doc-alert bad"><b>🔴 1 groep(en) identieke bestanden</b><div class="mini">Zelfde SHA-256 hash: inhoud is byte-voor-byte identiek.</div></div>'));
  assert.ok(dup.endsWith('<div class="doc-alert"><div>OCJ01-brief-datum.pdf</div><div>brief &lt;v2&gt;.pdf</div></div>'));
  const ver = versions.source;
  assert.ok(ver.startsWith('<div class="doc-alert warn"><b>🟠 2 mogelijke versiegroep(en)</b><div class="mini">Controleer of dit werkelijk verschillende versies van hetzelfde document zijn.</div></div>'));
  assert.equal(ver.split('<div class="doc-alert">').length - 1, 2);
});
