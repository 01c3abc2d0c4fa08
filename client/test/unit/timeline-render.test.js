import { test } from 'node:test';
import assert from 'node:assert/strict';
import { timelineList, communicationList, RECENT_ROWS } from '../../src/render/timeline.js';
import { html } from '../../src/render/html.js';
import { optionsMarkup, actorOptions } from '../../src/render/forms.js';
import { gapList, insightsMarkup, nowListMarkup } from '../../src/render/analysis.js';
import { detectGaps, evidenceCoverage } from '../../src/domain/gaps.js';
import { dossierAnalysis } from '../../src/domain/analysis.js';
import { priorityPanel } from '../../src/domain/priority.js';
import { freshFilters } from '../../src/domain/timeline.js';
import { ev, dossier, demoDossier, DEMO_DAY } from './analysis-fixtures.js';
import { listMarkup } from './list-markup.js';

const TODAY = '2026-08-22';
const HOSTILE = `<img src=x onerror="alert('x')">&`;
const HOSTILE_ESCAPED = '&lt;img src=x onerror=&quot;alert(&#039;x&#039;)&quot;&gt;&amp;';

const cards = (markup) => markup.source.split('<article').slice(1);
const timeline = (d, filters = {}, edit = undefined) => listMarkup(timelineList(dossierAnalysis(d, TODAY), { ...freshFilters(), ...filters }, edit));
const communicationMarkup = (d, today) => listMarkup(communicationList(d, today));
const gapsMarkup = (coverage, findings) => listMarkup(gapList(coverage, findings));

test('cards carry the four flags as "1"/"0", in date order', () => {
  const d = dossier({
    events: [
      ev({ id: 'late', date: '2026-08-10', title: 'Zitting jeugdrechter' }),
      ev({ id: 'early', date: '2026-08-01', title: 'zitting jeugdrechter', evidenceId: '',
        responseStatus: 'no', type: 'Gesprek / telefoon', followupSent: 'no' }),
      ev({ id: 'undated', date: '', title: 'Iets anders dan dat' }),
    ],
  });
  const flags = cards(timeline(d)).map((card) => [
    /data-id="([^"]+)"/.exec(card)[1],
    ['missing', 'question', 'call', 'contradiction'].map((f) => new RegExp(`data-flag-${f}="([01])"`).exec(card)[1]).join(''),
  ]);
  assert.deepEqual(flags, [['undated', '0000'], ['early', '1111'], ['late', '0001']]);
});

test('the contradiction flag looks at all events even when the filters hide one of the pair', () => {
  const d = dossier({
    events: [ev({ title: 'Zitting jeugdrechter', date: '2026-08-01', tags: ['a'] }), ev({ title: 'Zitting jeugdrechter', date: '2026-08-02' })],
  });
  const [card] = cards(timeline(d, { tag: 'a' }));
  assert.match(card, /data-flag-contradiction="1"/);
});

test('card content: date line, chips, status, attachment, line breaks; one button, the delete button only on the opened card', () => {
  const d = dossier({
    actors: [{ id: 'actor_1', name: 'Consulent' }],
    evidence: [{ id: 'doc_1', name: 'verslag.pdf', zelvoCode: 'JRB' }],
    events: [
      ev({ id: 'ev_1', date: '2026-01-05', type: 'Brief', title: 'Brief school', actorId: 'actor_1', tags: ['school', 'parket'],
        evidenceId: 'doc_1', confidence: 'aanwijzing', desc: 'regel 1\nregel 2' }),
      ev({ id: 'ev_2', date: '', type: 'Andere', actorId: 'actor_gone', evidenceId: 'doc_gone', confidence: 'onbevestigd' }),
    ],
  });
  const [undated, dated] = cards(timeline(d));
  assert.match(dated, /<div class="date">05\/01\/2026 · Brief · Consulent<\/div>/);
  assert.match(dated, /<span class="tag-chip">school<\/span><span class="tag-chip">parket<\/span>/);
  assert.match(dated, /<span class="tag warn">Sterke aanwijzing<\/span><span class="tag good">📎 verslag.pdf<\/span>/);
  assert.match(dated, /<div class="desc">regel 1\nregel 2<\/div>/);
  assert.deepEqual([...dated.matchAll(/<button [^>]*aria-label="([^"]+)"/g)].map((m) => m[1]), ['Gebeurtenis ‘Brief school’ van 05/01/2026 bewerken']);
  assert.doesNotMatch(dated, /data-del-ev/);
  const [, opened] = cards(timeline(d, {}, { editing: 'ev_1' }));
  assert.match(opened, /<form class="edit-form" data-event-form="ev_1"/);
  assert.match(opened, /<button type="button" class="btn danger" data-del-ev="ev_1" aria-label="Verwijder gebeurtenis ‘Brief school’ van 05\/01\/2026">Verwijder<\/button><\/div>\n<\/form>/);
  assert.doesNotMatch(dated, /class="follow"/);
  // A dangling actor shows " · " and nothing; a dangling item still counts as linked, without 📎.
  assert.match(undated, /<div class="date">Geen datum · Andere · <\/div>/);
  assert.match(undated, /<span class="tag warn">Onbevestigd<\/span><\/div>/);
  assert.doesNotMatch(undated, /📎|tag-chip/);
});

test('follow-up block: signals, dates, open days and the overdue line', () => {
  const d = dossier({
    reminderThreshold: 14,
    events: [
      ev({ id: 'a', followupSent: 'yes', followupDate: '2026-08-02', responseStatus: 'pending' }),
      ev({ id: 'b', date: '2026-08-20', followupSent: 'yes', responseStatus: 'nvt' }),
      ev({ id: 'c', date: '2026-08-21', followupSent: 'no', responseStatus: 'yes', responseDate: '2026-08-21' }),
    ],
  });
  const [a, b, c] = cards(timeline(d));
  assert.match(a, /Schriftelijk bevestigd <b class="green">Ja · 02\/08\/2026<\/b>/);
  assert.match(a, /Antwoord ontvangen <b class="yellow">In afwachting<\/b>/);
  assert.match(a, /<div class="muted">20 dagen open<\/div><div class="overdue">🔴 20 dagen open — herinnering nodig<\/div>/);
  assert.match(b, /Antwoord ontvangen <b class="gray">N.v.t.<\/b>/);
  assert.doesNotMatch(b, /dagen open/);
  assert.match(c, /Schriftelijk bevestigd <b class="red">Nee<\/b>/);
  assert.match(c, /<b class="green">Ja · 21\/08\/2026<\/b>/);
});

test('empty selections and the communication overview', () => {
  assert.equal(timeline(dossier({})).source, '<div class="empty">Geen gebeurtenissen voor deze selectie.</div>');
  assert.equal(timeline(dossier({ events: [ev({})] }), { actor: 'actor_deleted' }).source,
    '<div class="empty">Geen gebeurtenissen voor deze selectie.</div>');
  assert.equal(communicationMarkup(dossier({ events: [ev({})] }), TODAY).source,
    '<div class="empty">Nog geen opvolging geregistreerd.</div>');
  const d = dossier({
    events: [
      ev({ id: 'x', title: 'Later', date: '2026-08-05', followupSent: 'yes', responseStatus: 'nvt' }),
      ev({ id: 'y', title: 'Open', date: '2026-08-01', type: 'Brief', followupSent: 'yes', followupDate: '2026-08-02', responseStatus: 'pending' }),
      ev({ id: 'z', title: 'Niets', followupSent: 'nvt', responseStatus: 'nvt' }),
    ],
  });
  const table = communicationMarkup(d, TODAY).source;
  assert.match(table, /<th>Datum<\/th><th>Gebeurtenis<\/th><th>Bevestigd<\/th><th>Antwoord<\/th>/);
  const rows = table.split('<tr>').slice(2);
  assert.equal(rows.length, 2);
  assert.match(rows[0], /^<td>01\/08\/2026<\/td><td><b>Open<\/b><div class="mini">Brief<\/div><\/td>/);
  assert.match(rows[0], /<b class="green">Ja<\/b><div class="mini">02\/08\/2026<\/div>/);
  assert.match(rows[0], /<b class="yellow">In afwachting<\/b><div class="mini">20 dagen open<\/div><div class="overdue">Herinnering nodig<\/div>/);
  assert.match(rows[1], /<b>Later<\/b>.*<td><b class="gray">N.v.t.<\/b><\/td><\/tr>/);
  assert.equal(communicationList(d, TODAY).note.source, '', 'a short table shows every row, without a note');
});

test('a long communication table shows its most recent rows and offers them all; asked for all, it holds every row', () => {
  const events = Array.from({ length: RECENT_ROWS + 2 }, (_, i) => ev({
    id: `ev_${i}`, title: `Opvolging ${i}`, date: `2026-01-01`, followupSent: 'yes', responseStatus: 'nvt',
  }));
  const recent = communicationList(dossier({ events }), TODAY);
  assert.deepEqual([recent.items.length, recent.items[0].id, recent.items.at(-1).id], [RECENT_ROWS, 'ev_2', `ev_${RECENT_ROWS + 1}`]);
  assert.match(recent.note.source, new RegExp(`^De ${RECENT_ROWS} meest recente van ${RECENT_ROWS + 2} rijen\\. `
    + `<button type="button" class="linkbtn" data-show-all-rows>Toon alle ${RECENT_ROWS + 2} rijen</button>$`));
  const all = communicationList(dossier({ events }), TODAY, { all: true });
  assert.deepEqual([all.items.length, all.note.source], [RECENT_ROWS + 2, '']);
  assert.equal(all.shell(html``).source, recent.shell(html``).source, 'the same table around the rows');
});

test('hostile record values are escaped in every renderer', () => {
  const d = dossier({
    actors: [{ id: 'actor_1', name: HOSTILE }],
    evidence: [{ id: 'doc_1', name: HOSTILE, zelvoCode: '' }],
    events: [ev({ id: `"><script>x</script>`, title: HOSTILE, desc: HOSTILE, type: HOSTILE, tags: [HOSTILE],
      actorId: 'actor_1', evidenceId: 'doc_1', followupSent: 'yes', date: '' }),
    ev({ title: HOSTILE, evidenceId: '', date: '2026-01-01' })],
  });
  const outputs = [
    timeline(d).source,
    communicationMarkup(d, TODAY).source,
    gapsMarkup(evidenceCoverage(d), detectGaps(dossierAnalysis(d, TODAY))).source,
    insightsMarkup(dossierAnalysis(d, TODAY).insights).source,
    nowListMarkup(priorityPanel(d, TODAY).rows).source,
    optionsMarkup('Alle', actorOptions(d)).source,
  ];
  for (const out of outputs) {
    assert.doesNotMatch(out, /<img|<script|onerror="/, out.slice(0, 80));
  }
  assert.ok(outputs[0].includes(HOSTILE_ESCAPED));
  assert.ok(outputs[0].includes('data-edit-ev="&quot;&gt;&lt;script&gt;x&lt;/script&gt;"'));
  assert.ok(outputs[2].includes(`Geen bewijs gekoppeld: ${HOSTILE_ESCAPED}`));
  assert.ok(outputs[4].includes(`Document categoriseren: ${HOSTILE_ESCAPED}`));
});

test('gap panel: coverage card, the three states, tones, kinds and icons', () => {
  const gaps = (d) => gapsMarkup(evidenceCoverage(d), detectGaps(dossierAnalysis(d, TODAY))).source;
  const empty = gaps(dossier({}));
  assert.match(empty, /<b>Bewijsdekking<\/b><div class="muted">0 van 0 gebeurtenissen met gekoppeld bewijs<\/div><\/div><b>0%<\/b>/);
  assert.match(empty, /<div class="coverage"><div style="width:0%"><\/div><\/div>/);
  assert.match(empty, /<div class="empty">Voeg gebeurtenissen toe om gaten te detecteren.<\/div>$/);
  assert.doesNotMatch(empty.split('</div></div>')[0], /data-gap-kind/);

  const clean = gaps(dossier({ events: [ev({})] }));
  assert.match(clean, /1 van 1 gebeurtenissen.*<b>100%<\/b>/s);
  assert.match(clean, /<div class="insight good"><b>Geen structurele gaten gevonden<\/b><div>Volgens de ingestelde regels.<\/div><\/div>$/);

  const flawed = gaps(dossier({
    events: [ev({ title: 'A', date: '2026-01-01', evidenceId: '', followupSent: 'yes' }), ev({ title: 'B', date: '2026-03-01' })],
  }));
  assert.deepEqual([...flawed.matchAll(/<div class="gap-card ([a-z]+)" data-gap-kind="([a-z]+)"><b>(\S+) /g)].map((m) => m.slice(1).join(' ')),
    ['warn time ⚫', 'missing evidence 🔴', 'danger chain 🔴']);
  assert.match(flawed, /<b>1 van 2 gebeurtenissen|1 van 2 gebeurtenissen/);
  assert.match(flawed, /<b>50%<\/b>/);
});

test('signal blocks carry their title as data-insight-text; priority rows do not', () => {
  assert.equal(insightsMarkup([]).source, '<div class="empty">Nog geen signalen.</div>');
  const d = demoDossier();
  const signals = insightsMarkup(dossierAnalysis(d, DEMO_DAY).insights).source;
  assert.deepEqual([...signals.matchAll(/<div class="insight (\w+)" data-insight-text="([^"]+)"><b>\2<\/b>/g)].map((m) => `${m[1]} ${m[2]}`), [
    'warn 1 gebeurtenis(sen) zonder gekoppeld bewijs',
    'warn 2 antwoord(en) in afwachting',
    'bad 1 openstaand(e) punt(en) voorbij herinneringstermijn',
  ]);
  const rows = nowListMarkup(priorityPanel(d, DEMO_DAY).rows).source;
  assert.doesNotMatch(rows, /data-insight-text/);
  assert.match(rows, /^<div class="insight warn"><b>Deadline: Herinnering sturen over ontbrekend verslag<\/b><div>25\/08\/2026 · 3 dag\(en\) resterend<\/div><\/div>/);
  assert.equal(nowListMarkup([]).source,
    '<div class="insight good"><b>Geen dringende structurele acties</b><div>Op basis van de ingevoerde gegevens.</div></div>');
});

test('options: the empty first choice, then value and label per entry', () => {
  const out = optionsMarkup('Niet gekoppeld', actorOptions(dossier({ actors: [{ id: 'a1', name: 'Jan' }, { id: 'a2', name: 'Piet' }] }))).source;
  assert.equal(out, '<option value="">Niet gekoppeld</option><option value="a1">Jan</option><option value="a2">Piet</option>');
});
