import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  createUndoStack, filesToRemove, importQuestion, removedMessage, undoneMessage,
} from '../../src/domain/undo.js';
import { createRecordWriter, recordFromSaved } from '../../src/domain/recordlayout.js';
import { buildRecord, freshDefault, replaceContents } from '../../src/domain/record.js';
import { deleteEvent } from '../../src/domain/timeline.js';
import { deleteActor, deleteTask, deleteEvidence } from '../../src/domain/worklists.js';
import { addDemo, recordFromImportText } from '../../src/domain/backup.js';
import { nameAllAutomatically } from '../../src/domain/naming.js';
import { markRecurring } from '../../src/domain/recurring.js';

/** A small dossier whose items refer to each other, so a delete clears references. */
function dossier() {
  return buildRecord({
    caseName: 'Zorg',
    events: [
      { id: 'ev_1', title: 'Gesprek', actorId: 'actor_1', evidenceId: 'doc_1', tags: ['a'] },
      { id: 'ev_2', title: 'Mail', actorId: 'actor_1', evidenceId: '' },
    ],
    evidence: [{ id: 'doc_1', name: 'verslag.pdf', stored: true, hash: 'ab' }],
    tasks: [{ id: 'task_1', title: 'Bellen', eventId: 'ev_2' }],
    actors: [{ id: 'actor_1', name: 'Hulpverlener X' }],
    checklist: { pv: 'present' },
    extra: { kept: true },
  });
}

test('undo gives back the record exactly as it was before each kind of undoable change', () => {
  let n = 0;
  const ids = (prefix) => `${prefix}_new${++n}`;
  const cases = [
    ['event delete', (d) => deleteEvent(d, 'ev_1')],
    ['evidence delete clears the event link', (d) => deleteEvidence(d, 'doc_1')],
    ['task delete', (d) => deleteTask(d, 'task_1')],
    ['actor delete clears both events\' links', (d) => deleteActor(d, 'actor_1')],
    ['import', (d) => replaceContents(d, recordFromImportText('{"events":[],"evidence":[],"caseName":"Ander"}'))],
    ['demo added', (d) => addDemo(d, new Date('2026-01-05T10:00:00Z'), ids)],
    ['wipe', (d) => replaceContents(d, freshDefault())],
    ['automatic naming', (d) => nameAllAutomatically(d)],
    ['recurring mark', (d) => markRecurring(d, 'telefoon met school', true)],
  ];
  for (const [name, change] of cases) {
    const live = dossier();
    const original = structuredClone(live);
    const stack = createUndoStack();
    // Saved first, as the page's record always is: its items are frozen from then on.
    const writer = createRecordWriter();
    writer.changes(live);
    const before = writer.saved();
    change(live);
    writer.changes(live);
    assert.notDeepEqual(live, original, `${name}: the change changed something`);
    stack.push(name, before, [], 0);
    const entry = stack.take(1000);
    replaceContents(live, recordFromSaved(entry.before));
    assert.deepEqual(live, original, name);
    assert.deepEqual(Object.keys(live), Object.keys(original), `${name}: member order`);
    assert.equal(stack.take(1000), null, `${name}: nothing left to undo`);
  }
});

test('undo before anything was stored gives the empty record', () => {
  assert.deepEqual(recordFromSaved(createRecordWriter().saved()), freshDefault());
});

test('consecutive changes are undone newest first, each back to its own state', () => {
  const live = dossier();
  const stack = createUndoStack();
  const writer = createRecordWriter();
  writer.changes(live);
  const states = [JSON.stringify(live)];
  stack.push('first', writer.saved(), [], 0);
  deleteEvent(live, 'ev_1');
  writer.changes(live);
  states.push(JSON.stringify(live));
  stack.push('second', writer.saved(), [], 2000);
  deleteTask(live, 'task_1');
  writer.changes(live);
  assert.equal(JSON.stringify(recordFromSaved(stack.take(3000).before)), states[1]);
  assert.equal(JSON.stringify(recordFromSaved(stack.take(4000).before)), states[0]);
});

test('the undo window closes ten seconds after the latest change or undo, and stays open while held', () => {
  const steps = [
    // [what, at, expected latest label or null]
    ['push', 0, 'a'],
    ['latest', 9999, 'a'],
    ['latest', 10000, null],
  ];
  const stack = createUndoStack();
  for (const [what, at, expected] of steps) {
    if (what === 'push') stack.push('a', '{}', [], at);
    assert.equal(stack.latest(at)?.label ?? null, expected, `${what} at ${at}`);
  }
  assert.equal(stack.take(10000), null, 'an expired entry cannot be taken');

  const held = createUndoStack();
  held.push('b', '{}', [], 0);
  held.hold();
  assert.equal(held.latest(60000)?.label, 'b', 'held past the window');
  held.release(60000);
  assert.equal(held.latest(69999)?.label, 'b', 'a fresh window from the release');
  assert.equal(held.latest(70000), null);

  const undone = createUndoStack();
  undone.push('c', '{}', [], 0);
  undone.push('d', '{}', [], 1000);
  undone.take(9000);
  assert.equal(undone.latest(18999)?.label, 'c', 'the undo restarted the window for the next entry');
  assert.equal(undone.drop().length, 1);
  assert.equal(undone.latest(19000), null);
});

test('files kept for dropped entries are removed only when the record no longer lists them', () => {
  const live = dossier();
  const dropped = [{ files: ['doc_1', 'doc_9'] }, { files: ['doc_9', 'doc_8'] }];
  assert.deepEqual(filesToRemove(dropped, live).sort(), ['doc_8', 'doc_9']);
});

test('an import asks first, naming the counts, when the dossier holds anything at all', () => {
  const cases = [
    ['empty', freshDefault(), null],
    ['settings only', { ...freshDefault(), gapThreshold: 10 }, null],
    ['a name only', { ...freshDefault(), caseName: 'X' },
      'Wil je het huidige dossier met 0 gebeurtenissen, 0 bewijsstukken en 0 acties vervangen door het gekozen bestand?'],
    ['a checklist status only', { ...freshDefault(), checklist: { pv: 'present' } },
      'Wil je het huidige dossier met 0 gebeurtenissen, 0 bewijsstukken en 0 acties vervangen door het gekozen bestand?'],
    ['singular counts', { ...freshDefault(), events: [{}], evidence: [{}], tasks: [{}] },
      'Wil je het huidige dossier met 1 gebeurtenis, 1 bewijsstuk en 1 actie vervangen door het gekozen bestand?'],
    ['the dossier', dossier(),
      'Wil je het huidige dossier met 2 gebeurtenissen, 1 bewijsstuk en 1 actie vervangen door het gekozen bestand?'],
  ];
  for (const [name, record, expected] of cases) assert.equal(importQuestion(record), expected, name);
});

test('a delete message names what was removed, when it has a name', () => {
  assert.equal(removedMessage('Actie', ' Bellen '), 'Actie ‘Bellen’ verwijderd');
  assert.equal(removedMessage('Actie', ''), 'Actie verwijderd');
  assert.equal(removedMessage('Actie', undefined), 'Actie verwijderd');
});

test('after an undo the bar says what was undone, and apart from it what can still be undone', () => {
  const cases = [
    ['the last one undone', 'Bewijsstuk ‘foto.jpg’ verwijderd', null, 'Ongedaan gemaakt: bewijsstuk ‘foto.jpg’ verwijderd.'],
    ['an earlier one left', 'Bewijsstuk ‘foto.jpg’ verwijderd', 'Gebeurtenis ‘Tom annuleert weekend’ gewijzigd',
      'Ongedaan gemaakt: bewijsstuk ‘foto.jpg’ verwijderd. Nog ongedaan te maken: gebeurtenis ‘Tom annuleert weekend’ gewijzigd.'],
    ['a label that opens with a title', '‘Zitting’ telt weer als mogelijke tegenstrijdigheid', null,
      'Ongedaan gemaakt: ‘Zitting’ telt weer als mogelijke tegenstrijdigheid.'],
    ['an abbreviation keeps its capitals', 'PV-nummer gewijzigd', 'Dossier gewist',
      'Ongedaan gemaakt: PV-nummer gewijzigd. Nog ongedaan te maken: dossier gewist.'],
  ];
  for (const [name, undone, next, expected] of cases) assert.equal(undoneMessage(undone, next), expected, name);
});
