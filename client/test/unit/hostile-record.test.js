// No value in a stored or imported record may stop an analysis, a renderer or an export:
// every member of the record and every field of each item kind is replaced, one at a
// time, by values that break naive conversions, and everything the page and the exports
// compute from the record is run over the result.
import { test } from 'node:test';
import assert from 'node:assert/strict';

process.env.TZ = 'Europe/Brussels';

const { buildRecord, gapThresholdOf, reminderThresholdOf } = await import('../../src/domain/record.js');
const { finiteNumber, fmtSize, uniqueTags, text } = await import('../../src/domain/util.js');
const { detectGaps, timeGaps, evidenceCoverage } = await import('../../src/domain/gaps.js');
const { healthScore, financeOf } = await import('../../src/domain/health.js');
const { dossierAnalysis } = await import('../../src/domain/analysis.js');
const { priorityPanel, dossierStats } = await import('../../src/domain/priority.js');
const { detectContradictions } = await import('../../src/domain/followup.js');
const { duplicateGroups, versionGroups } = await import('../../src/domain/doccontrol.js');
const { filteredEvents, signal, status } = await import('../../src/domain/timeline.js');
const { taskStatusValue, priorityTag, deadlineTag } = await import('../../src/domain/worklists.js');
const naming = await import('../../src/domain/naming.js');
const formats = await import('../../src/domain/formats.js');
const backup = await import('../../src/domain/backup.js');
const exportnames = await import('../../src/domain/exportnames.js');
const pieces = await import('../../src/domain/pieces.js');
const renderTimeline = await import('../../src/render/timeline.js');
const renderForms = await import('../../src/render/forms.js');
const renderEvidence = await import('../../src/render/evidence.js');
const renderAnalysis = await import('../../src/render/analysis.js');
const renderWorklists = await import('../../src/render/worklists.js');
const renderSnapshots = await import('../../src/render/snapshots.js');
const { handoffReportHTML } = await import('../../src/render/report.js');
const { EVENT_FORM, fieldOf } = await import('../../src/domain/fields.js');
const { listMarkup } = await import('./list-markup.js');

const TODAY = '2026-08-22';
const NOW = new Date('2026-08-22T10:00:00.000Z');

const thrower = () => {
  throw new Error('no conversion');
};
// Deeper than JSON.stringify, String() or a recursive join can follow.
let deepArray = [];
for (let i = 0; i < 10000; i++) deepArray = [deepArray];

/** Values a stored or imported record can hold (or that code bugs could put there). */
const HOSTILE = {
  'members that are no functions (as JSON gives)': () => ({ toString: 1, valueOf: {} }),
  'throwing toString and valueOf': () => ({ toString: thrower, valueOf: thrower }),
  'a throwing toString only': () => ({ toString: thrower }),
  'a symbol': () => Symbol('x'),
  'symbol-like text': () => 'Symbol(Symbol.iterator)',
  'the text __proto__': () => '__proto__',
  'the text constructor': () => 'constructor',
  'the text toString': () => 'toString',
  'a huge number': () => 1e308,
  'a huge negative number': () => -1e308,
  'a number text too large for a double': () => '9'.repeat(400),
  NaN: () => NaN,
  Infinity: () => Infinity,
  'nested arrays': () => [[['x', [1]]], { a: [null] }],
  'an array holding a throwing object': () => [{ toString: 1 }],
  null: () => null,
  'an empty object': () => ({}),
  true: () => true,
  'a negative number': () => -5,
};

function baseRecord() {
  const event = (fields) => ({
    id: 'ev_1', date: '2026-05-01', type: 'Gesprek / telefoon', title: 'Gesprek met de school', desc: 'Lijn 1\nlijn 2',
    actorId: 'actor_1', tags: ['school', 'opvolging'], evidenceId: 'doc_1', evidenceIds: ['doc_1', 'doc_2'], confidence: 'aanwijzing',
    followupSent: 'no', followupDate: '2026-05-02', responseStatus: 'pending', responseDate: '', ...fields,
  });
  const item = (fields) => ({
    id: 'doc_1', name: 'JRB_verslag_2026-05-01_v2.pdf', size: 2048, type: 'application/pdf', zelvoCode: 'JRB',
    zelvoNumber: '01', zelvoContent: 'verslag', zelvoDate: '2026-05-01', zelvoDateSource: 'bestandsnaam',
    stored: true, hash: 'ab'.repeat(32), pieceNumber: 1, description: 'Verslag', ...fields,
  });
  const task = (fields) => ({
    id: 'task_1', title: 'Herinnering sturen', type: 'Herinnering sturen', deadline: '2026-08-24', eventId: 'ev_1',
    priority: 'high', note: 'kort', status: 'open', createdAt: '2026-08-01T10:00:00.000Z', ...fields,
  });
  return {
    caseName: 'Dossier',
    events: [
      event({}),
      // same title on another date: a contradiction; undated and without evidence
      event({ id: 'ev_2', date: '2026-07-20', evidenceId: '', followupSent: 'yes', followupDate: '', responseStatus: 'yes' }),
      event({ id: 'ev_3', date: '', title: 'Brief', type: 'Brief', evidenceId: 'doc_2', tags: 'a, b' }),
    ],
    evidence: [item({}), item({ id: 'doc_2', name: 'JRB_verslag_2026-05-01_v3.pdf', zelvoCode: '', zelvoDate: '', pieceNumber: 2 })],
    tasks: [task({}), task({ id: 'task_2', deadline: '2026-08-01', status: 'done', eventId: 'ev_gone' })],
    actors: [{ id: 'actor_1', name: 'Juf', role: 'School', ref: 'R/1' }, { id: 'actor_2', name: 'CLB', role: 'CLB', ref: '' }],
    checklist: { decision: 'present', pv: 'missing' },
    snapshots: [{ id: 'snap_1', label: 'Een', createdAt: '2026-08-01T10:00:00.000Z', eventCount: 3, fileCount: 2,
      data: { caseName: 'Dossier', events: [], evidence: [] } }],
    gapThreshold: 30,
    reminderThreshold: 14,
    financialStatus: 'partial',
    highestPieceNumber: 2,
  };
}

/** Where a hostile value goes: a label and how to put it into a fresh base record. */
function placements() {
  const out = [];
  for (const member of Object.keys(baseRecord())) {
    out.push([`record.${member}`, (r, v) => { r[member] = v; }]);
  }
  out.push(['record.extra', (r, v) => { r.extra = v; }]);
  const lists = { events: 'event', evidence: 'evidence', tasks: 'task', actors: 'actor', snapshots: 'snapshot' };
  for (const [list, kind] of Object.entries(lists)) {
    for (const field of Object.keys(baseRecord()[list][0])) {
      out.push([`${kind}.${field}`, (r, v) => { r[list][0][field] = v; }]);
    }
    out.push([`${kind} entry`, (r, v) => { r[list].push(v); }]);
  }
  out.push(['tag', (r, v) => { r.events[0].tags = ['x', v]; }]);
  out.push(['checklist status', (r, v) => { r.checklist.decision = v; }]);
  out.push(['snapshot data member', (r, v) => { r.snapshots[0].data.events = v; }]);
  return out;
}

const FILTERS = [
  { query: '', actor: '', tag: '', flag: 'all' },
  { query: 'school', actor: 'actor_1', tag: 'school', flag: 'missing' },
  { query: 'x', actor: '', tag: '', flag: 'unanswered' },
  { query: '', actor: '', tag: '', flag: 'calls' },
  { query: '', actor: '', tag: '', flag: 'contradictions' },
];

/** Everything computed from the record, each by name, run on the record as the page holds it. */
function everyOutput(d) {
  const coverage = evidenceCoverage(d);
  const analysis = dossierAnalysis(d, TODAY);
  const findings = detectGaps(analysis);
  const { insights } = analysis;
  const panel = priorityPanel(d, TODAY);
  const namer = exportnames.createFolderNamer();
  return {
    timeGaps: timeGaps(d),
    findings,
    coverage,
    health: healthScore(analysis),
    insights,
    panel,
    stats: dossierStats(analysis),
    contradictions: detectContradictions(d),
    duplicates: duplicateGroups(d),
    versions: versionGroups(d),
    filtered: FILTERS.map((f) => filteredEvents(d, f).length),
    tags: uniqueTags(d),
    timeline: FILTERS.map((f) => String(listMarkup(renderTimeline.timelineList(dossierAnalysis(d, TODAY), f)))),
    communication: String(listMarkup(renderTimeline.communicationList(d, TODAY))),
    actorOptions: String(renderForms.optionsMarkup('Alle', renderForms.actorOptions(d))),
    evidenceList: String(listMarkup(renderEvidence.evidenceList(d))),
    evidencePicks: renderForms.entryPicksMarkup(fieldOf(EVENT_FORM, 'evidenceIds'), d).join(''),
    eventEditForm: String(renderForms.editFormMarkup(EVENT_FORM, d.events[0] || {}, d)),
    piecesCSV: formats.piecesCSV(d, new Map(d.evidence.map((item) => [text(item.id), 'Stuk 01 - y.pdf']))),
    chronologyCSV: formats.chronologyCSV(d),
    documentControl: Object.values(renderEvidence.documentControlMarkup(d)).map(String),
    gaps: String(listMarkup(renderAnalysis.gapList(coverage, findings))),
    insightsMarkup: String(renderAnalysis.insightsMarkup(insights)),
    nowList: String(renderAnalysis.nowListMarkup(panel.rows)),
    tasks: String(listMarkup(renderWorklists.taskList(d, TODAY))),
    taskEvents: renderWorklists.taskEventOptionList(d).join(''),
    actors: String(renderWorklists.actorsHTML(d)),
    checklist: String(renderWorklists.checklistHTML(d)),
    snapshots: String(renderSnapshots.snapshotsHTML(d)),
    timelineCSV: formats.timelineCSV(d),
    nameMapCSV: formats.nameMapCSV(d),
    placedNameMapCSV: formats.nameMapCSV(d, new Map(d.evidence.map((item) => [text(item.id), 'X/y.pdf']))),
    actionListCSV: formats.actionListCSV(d),
    actorListCSV: formats.actorListCSV(d),
    checklistCSV: formats.checklistCSV(d),
    report: handoffReportHTML(d, NOW),
    summary: formats.dossierSummaryText(d, NOW),
    exportFileName: backup.exportFileName(d),
    snapshotFileNames: d.snapshots.map((s) => backup.snapshotFileName(s.label)),
    reportFileName: exportnames.handoffReportFileName(d.caseName),
    analysisFolder: exportnames.analysisFolderName(d.caseName, NOW),
    placements: d.evidence.map((item) => namer.place(naming.folderCode(item), naming.displayName(item))),
    // The record may be unwritable as JSON (nested too deep): that is a typed failure, told to the user.
    exportText: writtenOrTold(() => backup.exportText(d, NOW)),
    snapshotTexts: d.snapshots.map((s) => writtenOrTold(() => backup.snapshotText(s))),
    snapshot: writtenOrTold(() => backup.makeSnapshot(d, 'x', NOW, (p) => `${p}_x`)),
    nextPiece: pieces.nextPieceNumber(d),
  };
}

function writtenOrTold(write) {
  try {
    return write();
  } catch (error) {
    if (error instanceof backup.RecordNotSerializableError) return error.message;
    throw error;
  }
}

/** The naming steps change the record: run on a record of its own. */
function renameAll(d) {
  for (const item of d.evidence) {
    naming.applyAutomaticNaming(d, item, { lastModified: d.evidence[0].size }, true);
    naming.autoNumberForCode(d, item.zelvoCode, item.id);
    naming.generatedZelvoName(item);
  }
  naming.nameAllAutomatically(d);
  return d.evidence.map(naming.generatedZelvoName);
}

const noNaN = (value, where) => assert.doesNotMatch(String(value), /NaN|undefined|Infinity/, where);

/** What must hold whatever the record held: numbers stay numbers, coded values stay known. */
function assertSound(d, out, where) {
  for (const [id, value] of Object.entries(out.health.values)) noNaN(value, `${where}: ${id}`);
  assert.ok(Number.isInteger(out.health.overall), `${where}: overall`);
  for (const [id, n] of Object.entries({ ...out.panel.counters, ...out.stats })) {
    assert.ok(Number.isInteger(n), `${where}: ${id}`);
  }
  noNaN(out.coverage.pct, `${where}: coverage`);
  for (const finding of out.timeGaps) assert.match(finding.t, /^Tijdlijn-gat van \d+ dagen$/, where);
  for (const insight of out.insights) assert.match(insight.t, /^(\d+ |Geen )/, where);
  assert.ok(gapThresholdOf(d) > 0 && Number.isFinite(gapThresholdOf(d)), where);
  assert.ok(reminderThresholdOf(d) > 0 && Number.isFinite(reminderThresholdOf(d)), where);
  const summaryCounts = out.summary.split('\n').filter((line) => /^(Gebeurtenissen|Bewijs|Onbeantwoorde|Tijdlijn|Mogelijke|Open|Personen|Identieke)/.test(line));
  for (const line of summaryCounts) assert.match(line, /: \d+%?$/, `${where}: ${line}`);
  assert.ok(['Compleet', 'Onvolledig', 'N.v.t.'].includes(financeOf(d).text), `${where}: finance`);
  for (const event of d.events) {
    for (const value of [event.followupSent, event.responseStatus]) {
      assert.ok(['Ja', 'Nee', 'In afwachting', 'N.v.t.'].includes(signal(value).l), `${where}: signal`);
    }
    assert.ok(typeof status(event).t === 'string', `${where}: status`);
  }
  for (const task of d.tasks) {
    assert.ok(['open', 'doing', 'done'].includes(taskStatusValue(task)), `${where}: task status`);
    assert.ok(['bad', 'warn', 'missing'].includes(priorityTag(task).tone), `${where}: priority`);
    noNaN(deadlineTag(task, TODAY).text, `${where}: deadline`);
  }
  for (const item of d.evidence) noNaN(fmtSize(item.size), `${where}: size`);
  for (const placement of out.placements) assert.ok(placement.folder && placement.file, `${where}: placement`);
  assert.ok(Number.isInteger(out.nextPiece) && d.evidence.every((item) => pieces.pieceNumberOf(item) < out.nextPiece), `${where}: next piece`);
}

/** Each value at each place: what failed, as "place = value: message". */
function failuresOf(places, values) {
  const failures = [];
  for (const [where, place] of places) {
    for (const [kind, make] of Object.entries(values)) {
      const label = `${where} = ${kind}`;
      try {
        const raw = baseRecord();
        place(raw, make());
        const d = buildRecord(raw);
        assertSound(d, everyOutput(d), label);
        const renamed = buildRecord(baseRecord());
        place(renamed, make());
        renameAll(buildRecord(renamed));
      } catch (error) {
        const message = error.message.split('\n')[0];
        failures.push(message.startsWith(label) ? message : `${label}: ${message}`);
      }
    }
  }
  return failures;
}

test('every analysis, renderer, CSV, the report and the summary complete on any hostile value', () => {
  assert.deepEqual(failuresOf(placements(), HOSTILE), []);
});

test('a list nested deeper than the stack reads as no text wherever it stands', () => {
  // Each overflow costs milliseconds: the places where text, markup and JSON meet it.
  const places = placements().filter(([where]) => [
    'record.caseName', 'event.id', 'event.title', 'event.tags', 'tag', 'evidence.name', 'evidence.size',
    'task.status', 'actor.name', 'snapshot.label', 'snapshot.eventCount', 'snapshot data member',
  ].includes(where));
  assert.equal(places.length, 12);
  assert.deepEqual(failuresOf(places, { 'an array nested 10,000 deep': () => deepArray }), []);
});

test('finiteNumber reads a stored value as a number or gives the fallback', () => {
  const cases = [
    [14, 14],
    ['30', 30],
    [' 7 ', 7],
    ['-1,5', 'fallback'],
    ['-1.5', -1.5],
    ['', 0],
    [null, 0],
    [[5], 5],
    [1e308, 1e308],
    ['9'.repeat(400), 'fallback'],
    [NaN, 'fallback'],
    [Infinity, 'fallback'],
    [-Infinity, 'fallback'],
    [undefined, 'fallback'],
    ['veel', 'fallback'],
    [Symbol('x'), 'fallback'],
    [{ toString: 1, valueOf: 1 }, 'fallback'],
    [{ valueOf: thrower }, 'fallback'],
    [{ valueOf: () => 12 }, 12],
    [deepArray, 'fallback'],
  ];
  for (const [value, expected] of cases) assert.equal(finiteNumber(value, 'fallback'), expected, text(value));
});

test('thresholds and sizes fall back to their defaults where the stored value is no usable number', () => {
  const cases = [
    [{ toString: 1 }, 30, 14, '0 B'],
    [Symbol('x'), 30, 14, '0 B'],
    [-3, 30, 14, '-3 B'],
    ['45', 45, 45, '45 B'],
    [Infinity, 30, 14, '0 B'],
    [0, 30, 14, '0 B'],
    [2048, 2048, 2048, '2.0 KB'],
  ];
  for (const [value, gap, reminder, size] of cases) {
    const d = buildRecord({ gapThreshold: value, reminderThreshold: value });
    assert.deepEqual([gapThresholdOf(d), reminderThresholdOf(d), fmtSize(value)], [gap, reminder, size], text(value));
  }
});
