import { test } from 'node:test';
import assert from 'node:assert/strict';

// The report shows local date and time; fix the zone before anything formats.
process.env.TZ = 'Europe/Brussels';

const { buildRecord } = await import('../../src/domain/record.js');
const { freshFilters } = await import('../../src/domain/timeline.js');
const { taskLine, deleteEvidence, deleteActor } = await import('../../src/domain/worklists.js');
const { timelineCSV, nameMapCSV, actionListCSV } = await import('../../src/domain/formats.js');
const { timelineList } = await import('../../src/render/timeline.js');
const { dossierAnalysis } = await import('../../src/domain/analysis.js');
const { listMarkup } = await import('./list-markup.js');
const { handoffReportHTML } = await import('../../src/render/report.js');
const { taskList } = await import('../../src/render/worklists.js');
const { byId, findById } = await import('../../src/domain/util.js');

const GENERATED = 'JRB01-verslag-2026-08-01.pdf';

/**
 * One event linked to an evidence item and an actor, one task linked to the event. An
 * imported file may hold numbers where the page writes text, for the ids and the references alike.
 */
function linkedDossier(id, ref) {
  return buildRecord({
    events: [{
      id: id(1), date: '2026-08-01', type: 'E-mail', title: 'Zitting', desc: '', actorId: ref(20), tags: [],
      evidenceId: ref(10), confidence: 'vaststaand', followupSent: 'nvt', followupDate: '', responseStatus: 'nvt', responseDate: '',
    }],
    evidence: [{
      id: id(10), name: 'verslag.pdf', size: 3, type: 'application/pdf', zelvoCode: 'JRB', zelvoNumber: '01',
      zelvoContent: 'verslag', zelvoDate: '2026-08-01', stored: true,
    }],
    actors: [{ id: id(20), name: 'Consulent Y', role: 'OCJ', ref: '' }],
    tasks: [{ id: id(30), title: 'Bellen', type: 'Herinnering sturen', deadline: '', eventId: ref(1), priority: 'high', note: '', status: 'open' }],
  });
}

const asNumber = (n) => n;
const asText = (n) => String(n);
const ID_FORMS = [
  ['numeric ids, numeric references', asNumber, asNumber],
  ['numeric ids, references as text', asNumber, asText],
  ['ids as text, numeric references', asText, asNumber],
  ['ids as text, references as text', asText, asText],
];

test('every view of a link finds it, whether ids and references are numbers or text', async (t) => {
  for (const [name, id, ref] of ID_FORMS) {
    await t.test(name, () => {
      const dossier = linkedDossier(id, ref);
      const card = listMarkup(timelineList(dossierAnalysis(dossier, '2026-08-22'), freshFilters())).source;
      assert.match(card, /<span class="tag good">📎 verslag\.pdf<\/span>/, 'the card shows the attachment');
      assert.match(card, /01\/08\/2026 · E-mail · Consulent Y/, 'the card names the actor');

      const [, timelineRow] = timelineCSV(dossier).split('\n');
      assert.equal(timelineRow.split(';')[4], `"${GENERATED}"`, 'the timeline CSV names the evidence');

      const report = handoffReportHTML(dossier, new Date('2026-08-22T10:00:00Z'));
      assert.match(report, /<td><b>Zitting<\/b><div class="mini">E-mail · Consulent Y<\/div><\/td><td>stuk 1<\/td>/, 'the report row names its piece');
      assert.match(report, new RegExp(`<td>${GENERATED}</td><td>JRB</td><td>01/08/2026 Zitting</td>`), 'the piece names its event');

      const [, taskRow] = actionListCSV(dossier).split('\n');
      assert.equal(taskRow.split(';')[5], '"Zitting"', 'the action list names the linked event');
      assert.equal(taskLine(dossier, dossier.tasks[0]), 'Herinnering sturen · 01/08/2026 Zitting');

      const [, nameRow] = nameMapCSV(dossier, new Map([['10', `JRB/${GENERATED}`]])).split('\n');
      assert.equal(nameRow.split(';')[6], `"JRB/${GENERATED}"`, 'the name list says where the copy is');
    });
  }
});

test('deleting by the id a card carries clears every reference, numeric or text', async (t) => {
  for (const [name, id, ref] of ID_FORMS) {
    await t.test(name, () => {
      const dossier = linkedDossier(id, ref);
      assert.equal(deleteEvidence(dossier, '10').name, 'verslag.pdf');
      assert.equal(deleteActor(dossier, '20'), true);
      assert.deepEqual([dossier.evidence.length, dossier.actors.length], [0, 0]);
      assert.deepEqual([dossier.events[0].evidenceId, dossier.events[0].actorId], ['', '']);
      assert.equal(deleteEvidence(dossier, '10'), null, 'nothing left to delete');
    });
  }
});

test('of two records with one id, the first is the one every view shows: the task card and the CSV row agree', () => {
  const events = [{ id: 'ev_1', date: '2026-08-01', title: 'Eerste' }, { id: 'ev_1', date: '2026-08-02', title: 'Tweede' }];
  assert.equal(byId(events).get('ev_1'), findById(events, 'ev_1'));
  assert.equal(findById(events, 'ev_1').title, 'Eerste');

  const dossier = buildRecord({ events, tasks: [{ id: 'task_1', title: 'Bellen', type: 'Andere', eventId: 'ev_1', status: 'open' }] });
  assert.match(listMarkup(taskList(dossier, '2026-08-22')).source, /<div class="mini">Andere · 01\/08\/2026 Eerste<\/div>/, 'the task card');
  assert.equal(actionListCSV(dossier).split('\n')[1].split(';')[5], '"Eerste"', 'the action list');
});
