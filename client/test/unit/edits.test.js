// Edits in place: an edited record has the shape of a new one, keeps its id (and a task its
// status and creation moment), and the edit forms show every stored value, also ones no
// option of the entry form holds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { editEvent, buildEvent } from '../../src/domain/timeline.js';
import { editTask, editActor, newTask } from '../../src/domain/worklists.js';
import { timelineList } from '../../src/render/timeline.js';
import { editFormMarkup } from '../../src/render/forms.js';
import { taskList, actorsHTML } from '../../src/render/worklists.js';
import { dossierAnalysis } from '../../src/domain/analysis.js';
import { freshFilters } from '../../src/domain/timeline.js';
import { ev, dossier } from './analysis-fixtures.js';
import { listMarkup } from './list-markup.js';

const EVENT_FIELDS = {
  date: '2026-02-03', type: 'Brief', title: '  Nieuwe titel ', desc: ' regel 1\nregel 2 ', actorId: 'a1', tags: 'x, ,y',
  evidenceIds: ['d1'], confidence: 'vaststaand', followupSent: 'yes', followupDate: '2026-02-04', responseStatus: 'pending',
  responseDate: '',
};

test('edits replace the record in place with the shape of a new one; ids and unknown ids', () => {
  const d = dossier({
    events: [ev({ id: 'e0' }), ev({ id: 7, title: 'Oud', importedNote: 'blijft' }), ev({ id: 'e2' })],
    tasks: [{ id: 't1', title: 'Oud', type: 'Andere', deadline: '', eventId: '', priority: 'low', note: '', status: 'doing',
      createdAt: '2026-01-01T00:00:00.000Z' }],
    actors: [{ id: 'a1', name: 'Oud', role: 'r', ref: '' }],
  });
  // The id as the attribute gives it (text) finds a numeric stored id, which stays a number.
  assert.equal(editEvent(d, '7', EVENT_FIELDS), true);
  assert.deepEqual(d.events.map((e) => e.id), ['e0', 7, 'e2']);
  assert.deepEqual(d.events[1], { ...buildEvent(EVENT_FIELDS, 7), importedNote: 'blijft' });
  assert.deepEqual(Object.keys(d.events[1]), [...Object.keys(buildEvent(EVENT_FIELDS, 7)), 'importedNote']);

  const taskFields = { title: ' Bellen ', type: 'Herinnering sturen', deadline: '2026-03-01', eventId: 'e2', priority: 'high', note: ' n ' };
  assert.equal(editTask(d, 't1', taskFields), true);
  assert.deepEqual(d.tasks[0], { ...newTask(taskFields, 't1', '2026-01-01T00:00:00.000Z'), status: 'doing' });
  assert.deepEqual(Object.keys(d.tasks[0]), Object.keys(newTask(taskFields, 'x', 'y')));

  assert.equal(editActor(d, 'a1', { name: ' Nieuw ', role: ' Consulent ', ref: ' R/2 ' }), true);
  assert.deepEqual(d.actors[0], { id: 'a1', name: 'Nieuw', role: 'Consulent', ref: 'R/2' });

  for (const [name, edit] of [['event', editEvent], ['task', editTask], ['actor', editActor]]) {
    const before = JSON.stringify(d);
    assert.equal(edit(d, 'gone', EVENT_FIELDS), false, name);
    assert.equal(JSON.stringify(d), before, `${name}: nothing changes`);
  }
});

test('an edit form\'s select chooses the stored value and adds an option for one the form does not offer', () => {
  const choices = [{ value: 'nvt', label: 'Niet van toepassing' }, { value: 'yes', label: 'Ja' }];
  const form = {
    kind: 'event', editPrefix: 'editEvent-', formAttribute: 'data-event-form', label: 'Gebeurtenis', titleField: 'title',
    fields: [{ name: 'followupSent', label: 'Bevestigd', control: 'select', options: choices }],
  };
  const optionsShown = (stored) => /<select [^>]*>(.*)<\/select>/s
    .exec(editFormMarkup(form, { id: 'e1', title: 'T', followupSent: stored }, dossier({})).source)[1];
  const cases = [
    ['yes', '<option value="nvt">Niet van toepassing</option><option value="yes" selected>Ja</option>'],
    [undefined, '<option value="" selected></option><option value="nvt">Niet van toepassing</option><option value="yes">Ja</option>'],
    ['"x"', '<option value="&quot;x&quot;" selected>&quot;x&quot;</option><option value="nvt">Niet van toepassing</option><option value="yes">Ja</option>'],
  ];
  for (const [stored, markup] of cases) assert.equal(optionsShown(stored), markup, String(stored));
});

test('the edit cards hold every field filled from the record, escaped, with the card\'s flags', () => {
  const d = dossier({
    actors: [{ id: 'a1', name: 'Juf <b>', role: '', ref: '' }],
    evidence: [{ id: 'd1', name: 'brief.pdf', pieceNumber: 1 }, { id: 'd2', name: 'foto.jpg', pieceNumber: 2 }],
    events: [ev({ id: 'e1', date: '2026-03-01', title: 'T "1"', desc: 'a\nb', tags: ['x', 'y'], actorId: 'a_gone', evidenceId: '', type: 'Oud type' }),
      ev({ id: 'e2', date: '2026-03-02', title: 'Twee', evidenceId: 'd2', evidenceIds: ['d2', 'd_gone'] })],
    tasks: [{ id: 't1', title: 'Taak', type: 'Andere', deadline: '2026-03-01', eventId: 'e1', priority: 'high', note: 'n', status: 'open' }],
  });
  const cardEditing = (id) => {
    const list = timelineList(dossierAnalysis(d, '2026-03-01'), freshFilters(), { editing: id });
    return list.markupOf(list.items.find((item) => item.id === id) || list.items[0]);
  };
  const card = cardEditing('e1').source;
  assert.match(card, /^<article class="event editing" data-id="e1" data-flag-missing="1"/);
  const expected = [
    'name="date" type="date" min="1900-01-01" max="2100-12-31" value="2026-03-01" required', 'name="title" type="text" value="T &quot;1&quot;" required',
    '<textarea id="editEvent-desc" name="desc" required data-keep="event:e1:desc">a\nb</textarea>',
    'name="tags" type="text" value="x, y"', '<option value="Oud type" selected>Oud type</option>',
    '<option value="a_gone" selected>Onbekende persoon</option>', '<option value="a1">Juf &lt;b&gt;</option>',
    '<legend>Gekoppeld bewijs</legend><p id="editEvent-evidenceIds-hint" class="mini pick-hint">', '<div id="editEvent-evidenceIds" class="doc-picks">'
      + '<div class="doc-pick-row"><label class="doc-pick"><input type="checkbox" name="evidenceIds" value="d1" tabindex="0" aria-describedby="editEvent-evidenceIds-date-d1" data-keep="event:e1:evidenceIds:d1"> Stuk 1 · brief.pdf</label><span class="pick-date" id="editEvent-evidenceIds-date-d1" aria-hidden="true">Geen datum</span></div>'
      + '<div class="doc-pick-row"><label class="doc-pick"><input type="checkbox" name="evidenceIds" value="d2" tabindex="-1" aria-describedby="editEvent-evidenceIds-date-d2" data-keep="event:e1:evidenceIds:d2"> Stuk 2 · foto.jpg</label><span class="pick-date" id="editEvent-evidenceIds-date-d2" aria-hidden="true">Geen datum</span></div></div>',
    '>Opslaan</button>', 'data-edit-cancel="event"',
  ];
  for (const piece of expected) assert.ok(card.includes(piece), piece);
  assert.ok(!cardEditing('other').source.includes('<form'), 'other cards stay cards');
  // The documents linked come first, in link order, one that is gone kept under "Onbekend document".
  assert.ok(cardEditing('e2').source.includes('<div id="editEvent-evidenceIds" class="doc-picks">'
    + '<div class="doc-pick-row"><label class="doc-pick"><input type="checkbox" name="evidenceIds" value="d2" checked tabindex="0" aria-describedby="editEvent-evidenceIds-date-d2" data-keep="event:e2:evidenceIds:d2"> Stuk 2 · foto.jpg</label><span class="pick-date" id="editEvent-evidenceIds-date-d2" aria-hidden="true">Geen datum</span></div>'
    + '<div class="doc-pick-row"><label class="doc-pick"><input type="checkbox" name="evidenceIds" value="d_gone" checked tabindex="-1" data-keep="event:e2:evidenceIds:d_gone"> Onbekend document</label></div>'
    + '<div class="doc-pick-row"><label class="doc-pick"><input type="checkbox" name="evidenceIds" value="d1" tabindex="-1" aria-describedby="editEvent-evidenceIds-date-d1" data-keep="event:e2:evidenceIds:d1"> Stuk 1 · brief.pdf</label><span class="pick-date" id="editEvent-evidenceIds-date-d1" aria-hidden="true">Geen datum</span></div></div>'));

  const task = listMarkup(taskList(d, '2026-03-01', { id: 't1' })).source;
  for (const piece of ['data-task-form="t1"', 'name="title" type="text" value="Taak" required', '<option value="high" selected>Hoog</option>',
    '<option value="e1" selected>01/03/2026 — T &quot;1&quot;</option>', 'name="deadline" type="date" min="1900-01-01" max="2100-12-31" value="2026-03-01"', 'name="note" type="text" value="n"']) {
    assert.ok(task.includes(piece), piece);
  }
  const actor = actorsHTML(d, 'a1').source;
  for (const piece of ['data-actor-form="a1"', 'name="name" type="text" value="Juf &lt;b&gt;" required', 'name="ref" type="text" value=""']) {
    assert.ok(actor.includes(piece), piece);
  }
});
