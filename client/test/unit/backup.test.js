import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  exportText, exportFileName, snapshotPayload, snapshotLabel, snapshotFileName, snapshotText,
  makeSnapshot, isValidImport, recordFromImportText, demoContent, addDemo, demoRecord,
  RecordNotSerializableError,
} from '../../src/domain/backup.js';
import { freshDefault, buildRecord } from '../../src/domain/record.js';
import { freshExport } from '../fixtures/fresh-export.js';

const MOMENT = '2026-09-01T08:30:00.125Z';

/** Predictable ids: prefix_1, prefix_2, … in call order. */
function counterIds() {
  let n = 0;
  return (prefix) => `${prefix}_${++n}`;
}

test('export of a fresh dossier is the envelope, then the ten members, two-space indented', () => {
  const expected = freshExport(MOMENT);
  assert.equal(exportText(freshDefault(), new Date(MOMENT)), expected);
  assert.equal(exportText(freshDefault(), MOMENT), expected);
});

test('export after an import writes its own envelope once, at the top, and extra members after the ten', () => {
  const imported = buildRecord({
    extraFirst: { kept: true },
    events: [{ id: 'ev_1', title: 'Gesprek é', tags: ['a'] }],
    evidence: [],
    app: 'Iets anders',
    version: '9.9',
    exportedAt: '2020-01-01T00:00:00.000Z',
    caseName: 'Zorg & école',
    trailing: 7,
  });
  const text = exportText(imported, MOMENT);
  const parsed = JSON.parse(text);
  assert.deepEqual(Object.keys(parsed), [
    'app', 'version', 'exportedAt',
    'caseName', 'events', 'evidence', 'tasks', 'actors', 'checklist', 'snapshots',
    'gapThreshold', 'reminderThreshold', 'financialStatus',
    'extraFirst', 'trailing',
  ]);
  assert.equal(parsed.app, 'ZELVO Light');
  assert.equal(parsed.version, '2.1');
  assert.equal(parsed.exportedAt, MOMENT);
  assert.equal(text.match(/"app"/g).length, 1);
  // Non-ASCII is written as it stands, nested items on lines of their own, no closing newline.
  assert.match(text, /"title": "Gesprek é"/);
  assert.match(text, /\n {6}"tags": \[\n {8}"a"\n {6}\]/);
  assert.ok(text.endsWith('}'));
  // The record itself is not changed by exporting.
  assert.equal(imported.app, 'Iets anders');
});

test('an extra member named "__proto__" stays a member of the export and of snapshot payloads', () => {
  const record = buildRecord(JSON.parse('{"events":[],"evidence":[],"__proto__":{"x":1}}'));
  assert.deepEqual(JSON.parse(exportText(record, MOMENT)).__proto__, { x: 1 });
  assert.match(exportText(record, MOMENT), /"__proto__": \{\n {4}"x": 1\n {2}\}\n\}$/);
  assert.ok(Object.keys(snapshotPayload(record)).includes('__proto__'));
  assert.equal(Object.getPrototypeOf(snapshotPayload(record)), Object.prototype);
});

test('file names', async (t) => {
  const cases = [
    [{ caseName: 'Zorg & école' }, 'ZELVO_Zorg_cole.json'],
    [{ caseName: 'Dossier 2026-01' }, 'ZELVO_Dossier_2026-01.json'],
    [{ caseName: '' }, 'ZELVO_dossier.json'],
    [{}, 'ZELVO_dossier.json'],
    [{ caseName: 'a_b--c' }, 'ZELVO_a_b--c.json'],
    [{ caseName: '../../etc/passwd' }, 'ZELVO__etc_passwd.json'],
    [{ caseName: 2026 }, 'ZELVO_2026.json'],
  ];
  for (const [dossier, name] of cases) {
    await t.test(`export ${JSON.stringify(dossier.caseName)}`, () => assert.equal(exportFileName(dossier), name));
  }
  const snapshots = [
    ['Vóór zitting 09-09-2026', 'ZELVO_Momentopname_voor-zitting-09-09-2026.json'],
    ['Momentopname 5/1/2026', 'ZELVO_Momentopname_momentopname-5-1-2026.json'],
    ['!!!', 'ZELVO_Momentopname_snapshot.json'],
  ];
  for (const [label, name] of snapshots) {
    await t.test(`snapshot ${label}`, () => assert.equal(snapshotFileName(label), name));
  }
});

test('the default snapshot label carries today as nl-BE writes it, without leading zeros', () => {
  assert.equal(snapshotLabel('', '2026-01-05'), 'Momentopname 5/1/2026');
  assert.equal(snapshotLabel('   ', '2026-12-25'), 'Momentopname 25/12/2026');
  assert.equal(snapshotLabel('  Vóór zitting  ', '2026-01-05'), 'Vóór zitting');
});

test('snapshot payloads are deep copies in record order that never nest', () => {
  const dossier = buildRecord({ caseName: 'X', events: [{ id: 'ev_1', tags: ['a'] }], evidence: [], extra: { n: 1 } });
  const ids = counterIds();
  const first = makeSnapshot(dossier, 'een', MOMENT, ids);
  dossier.snapshots.push(first);
  const second = makeSnapshot(dossier, 'twee', MOMENT, ids);
  dossier.snapshots.push(second);

  assert.deepEqual(Object.keys(first), ['id', 'label', 'createdAt', 'eventCount', 'fileCount', 'data']);
  assert.deepEqual(second.data.snapshots, []);
  assert.deepEqual(Object.keys(second.data), Object.keys(dossier));
  assert.equal(second.data.extra.n, 1);
  assert.equal(dossier.snapshots.length, 2, 'making a payload leaves the record alone');

  dossier.events[0].tags.push('later');
  dossier.extra.n = 2;
  assert.deepEqual(first.data.events[0].tags, ['a'], 'a payload is frozen, not shared');
  assert.equal(first.data.extra.n, 1);
  assert.equal(first.eventCount, 1);
  assert.equal(first.fileCount, 0);
  assert.equal(first.createdAt, MOMENT);
});

test('a snapshot file is the payload alone; a snapshot without a payload gives no file', () => {
  const dossier = freshDefault();
  const snap = makeSnapshot(dossier, 'x', MOMENT, counterIds());
  assert.equal(snapshotText(snap), JSON.stringify(snapshotPayload(dossier), null, 2));
  assert.ok(!snapshotText(snap).includes('"app"'));
  for (const odd of [{}, { data: 'tekst' }, { data: [1] }, { data: null }, null]) {
    assert.equal(snapshotText(odd), null);
  }
});

test('import validity', async (t) => {
  const cases = [
    ['an export file', '{"events":[],"evidence":[]}', true],
    ['surrounded by white space', '  {"events":[{"id":"e"}],"evidence":[]}  ', true],
    ['a JSON list', '[{"events":[],"evidence":[]}]', false],
    ['without evidence', '{"events":[]}', false],
    ['evidence that is no list', '{"events":[],"evidence":{}}', false],
    ['no JSON', 'dit is geen json', false],
    ['empty', '', false],
    ['null', 'null', false],
    ['a number', '42', false],
  ];
  for (const [name, source, valid] of cases) {
    await t.test(name, () => {
      const record = recordFromImportText(source);
      assert.equal(record !== null, valid);
      if (valid) assert.ok(isValidImport(JSON.parse(source)));
    });
  }
});

test('an imported file replaces everything, odd shapes repaired and the rest kept', () => {
  const record = recordFromImportText(JSON.stringify({
    events: [1, 'x', null, { id: 'ev_1', title: { nested: true } }],
    evidence: [{ id: 'doc_1', stored: false }],
    tasks: 'geen lijst',
    checklist: ['pv'],
    gapThreshold: 60,
    app: 'ZELVO Light',
  }));
  assert.deepEqual(record.events, [{ id: 'ev_1', title: { nested: true } }]);
  assert.deepEqual(record.evidence, [{ id: 'doc_1', stored: false, pieceNumber: 1 }], 'numbered as it joins');
  assert.deepEqual(record.tasks, []);
  assert.deepEqual(record.actors, []);
  assert.deepEqual(record.checklist, {});
  assert.deepEqual(record.snapshots, []);
  assert.equal(record.caseName, '');
  assert.equal(record.gapThreshold, 60);
  assert.equal(record.reminderThreshold, 14);
  assert.equal(record.financialStatus, 'nvt');
  assert.equal(record.app, 'ZELVO Light');
  assert.deepEqual(Object.keys(record).slice(10), ['app']);
});

test('an export file imports back to the same record, snapshots included', () => {
  const dossier = buildRecord({ caseName: 'Terug', events: [{ id: 'ev_1', evidenceId: 'doc_1', evidenceIds: ['doc_1'] }], evidence: [], extra: [1] });
  dossier.snapshots.push(makeSnapshot(dossier, 'een', MOMENT, counterIds()));
  const back = recordFromImportText(exportText(dossier, MOMENT));
  const { app, version, exportedAt, ...rest } = back;
  assert.deepEqual([app, version, exportedAt], ['ZELVO Light', '2.1', MOMENT]);
  assert.deepEqual(rest, dossier);
});

test('the demo content, member by member', () => {
  const demo = demoContent(MOMENT, counterIds());
  assert.deepEqual(demo.evidence, {
    id: 'doc_1',
    name: 'bevestiging_telefoongesprek_01-08-2026.pdf',
    size: 0,
    type: 'application/pdf',
    zelvoCode: 'JRB',
    zelvoNumber: '01',
    zelvoContent: 'bevestiging telefoongesprek',
    zelvoDate: '2026-08-01',
    stored: false,
  });
  assert.deepEqual(Object.keys(demo.evidence), ['id', 'name', 'size', 'type', 'zelvoCode', 'zelvoNumber', 'zelvoContent', 'zelvoDate', 'stored']);
  assert.deepEqual(demo.actor, { id: 'actor_2', name: 'Hulpverlener X', role: 'Hulpverlening', ref: 'Demo' });
  const eventMembers = ['id', 'date', 'type', 'title', 'desc', 'actorId', 'tags', 'evidenceId', 'confidence',
    'followupSent', 'followupDate', 'responseStatus', 'responseDate'];
  assert.deepEqual(demo.events.map(Object.keys), [eventMembers, eventMembers]);
  assert.deepEqual(demo.events[0], {
    id: 'ev_3',
    date: '2026-08-01',
    type: 'Gesprek / telefoon',
    title: 'Telefoongesprek met hulpverlener X',
    desc: 'Er werd meegedeeld dat het verslag zou worden nagekeken en dat ik schriftelijk antwoord zou krijgen.',
    actorId: 'actor_2',
    tags: ['verslag', 'opvolging'],
    evidenceId: 'doc_1',
    confidence: 'aanwijzing',
    followupSent: 'yes',
    followupDate: '2026-08-01',
    responseStatus: 'pending',
    responseDate: '',
  });
  assert.deepEqual(demo.events[1], {
    id: 'ev_4',
    date: '2026-08-20',
    type: 'E-mail',
    title: 'Vraag om ontbrekend verslag',
    desc: 'Per mail gevraagd om het verslag en om bevestiging of het werd doorgestuurd.',
    actorId: 'actor_2',
    tags: ['ontbrekend document'],
    evidenceId: '',
    confidence: 'vaststaand',
    followupSent: 'nvt',
    followupDate: '',
    responseStatus: 'pending',
    responseDate: '',
  });
  assert.deepEqual(Object.entries(demo.task), Object.entries({
    id: 'task_5',
    title: 'Herinnering sturen over ontbrekend verslag',
    type: 'Herinnering sturen',
    deadline: '2026-08-25',
    eventId: 'ev_4',
    priority: 'high',
    note: 'Kort en feitelijk herinneren.',
    status: 'open',
    createdAt: MOMENT,
  }));
});

test('the demo adds to what is there and names only an unnamed dossier; a visit shows it in an empty one', () => {
  const dossier = freshDefault();
  dossier.tasks.push({ id: 'task_own' });
  addDemo(dossier, MOMENT, counterIds());
  assert.equal(dossier.caseName, 'Demo dossier');
  assert.deepEqual(dossier.tasks.map((t) => t.id), ['task_own', 'task_5']);
  const visit = demoRecord(MOMENT, counterIds());
  assert.deepEqual(Object.keys(visit).slice(0, 10), Object.keys(freshDefault()));
  assert.deepEqual([visit.caseName, visit.events.length, visit.evidence.length, visit.tasks.length, visit.actors.length], ['Demo dossier', 2, 1, 1, 1]);

  dossier.caseName = 'Mijn dossier';
  addDemo(dossier, MOMENT, (p) => `${p}_b`);
  assert.equal(dossier.caseName, 'Mijn dossier');
  assert.equal(dossier.events.length, 4);
  assert.equal(dossier.evidence.length, 2);
  assert.equal(dossier.actors.length, 2);
});

test('a record that cannot be written as text fails with one typed error whose Dutch message says why', () => {
  // An import file may nest deeper than JSON.stringify can follow; JSON.parse takes it.
  const deep = () => JSON.parse(`${'['.repeat(200000)}${']'.repeat(200000)}`);
  const circular = () => {
    const note = { a: 1 };
    note.self = note;
    return note;
  };
  // What the engine throws for a text longer than its longest string (2^29 characters here),
  // without building half a gigabyte to show it.
  const tooLong = () => ({ toJSON: () => { throw new RangeError('Invalid string length'); } });
  const problems = [
    [deep, 'een gegeven is te diep genest'],
    [tooLong, 'de gegevens zijn samen te groot voor één tekstbestand'],
    [circular, 'een gegeven verwijst naar zichzelf'],
    [() => 1n, 'een gegeven kan niet als tekst geschreven worden'],
  ];
  for (const [value, message] of problems) {
    const writers = {
      exportText: () => {
        const record = buildRecord({ events: [{ id: 'e1', desc: value() }], evidence: [] });
        return exportText(record, MOMENT);
      },
      makeSnapshot: () => makeSnapshot(buildRecord({ events: [], evidence: [], caseName: value() }), 'x', MOMENT, counterIds()),
      snapshotText: () => snapshotText({ id: 's', data: { events: [value()] } }),
    };
    for (const [writer, write] of Object.entries(writers)) {
      assert.throws(write, (error) => {
        assert.ok(error instanceof RecordNotSerializableError, writer);
        assert.equal(error.name, 'RecordNotSerializableError');
        assert.equal(error.message, message, writer);
        assert.ok(error.cause instanceof Error);
        return true;
      });
    }
  }
});
