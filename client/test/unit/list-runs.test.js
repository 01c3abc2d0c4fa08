import { test } from 'node:test';
import assert from 'node:assert/strict';
import { changedRuns } from '../../src/page/dom.js';

/** What the list becomes when the runs are put in place, as the page does: last run first. */
function applied(before, runs) {
  const list = [...before];
  for (const { from, to, items } of [...runs].reverse()) list.splice(from, to - from, ...items);
  return list;
}

const cards = (n, prefix = 'card') => Array.from({ length: n }, (_, i) => `${prefix}${i}`);
const big = cards(2000);

test('a list patched by its runs comes out exactly as the new list, touching only what changed', () => {
  const cases = [
    // name, before, after, items inserted at most
    ['unchanged', big, big, 0],
    ['one card edited', big, big.map((c, i) => (i === 700 ? 'edited' : c)), 1],
    ['added at the front', big, ['new', ...big], 1],
    ['added at the end', big, [...big, 'new'], 1],
    ['removed in the middle', big, big.filter((_, i) => i !== 1000), 0],
    ['removed at both ends', big, big.slice(1, -1), 0],
    // a new event: its card at the end and the coverage count at the top both change
    ['two changes far apart', big, ['count changed', ...big.slice(1), 'new finding'], 2],
    ['three edits and an insertion', big,
      [...big.slice(0, 10), 'x', ...big.slice(10, 500), 'y', ...big.slice(501, 1500), 'z', ...big.slice(1501)], 3],
    ['into an empty list', [], ['a', 'b'], 2],
    ['to an empty list', ['a', 'b'], [], 0],
    ['repeated items', ['a', 'a', 'b', 'a'], ['a', 'b', 'a', 'a'], 2],
  ];
  for (const [name, before, after, most] of cases) {
    const runs = changedRuns(before, after, 50);
    assert.ok(runs, name);
    assert.deepEqual(applied(before, runs), after, name);
    const inserted = runs.reduce((sum, run) => sum + run.items.length, 0);
    assert.ok(inserted <= most, `${name}: ${inserted} items inserted`);
  }
});

test('too many new items, or lists that no longer line up, are left to a rebuild', () => {
  assert.equal(changedRuns(big, [...cards(51, 'new'), ...big], 50), null);
  assert.equal(changedRuns(big, cards(2000, 'other'), 50), null);
  // a whole list reversed shares every item but lines up nowhere near
  assert.equal(changedRuns(big, [...big].reverse(), 50), null);
});

test('lined up by key, a card whose markup changed is replaced where it stands and a moved one at its new place', () => {
  const ids = cards(300, 'ev');
  const markup = (list, changed = {}) => list.map((id) => changed[id] || `<article>${id}</article>`);
  const cases = [
    // name, keys after, markup changed after, items inserted exactly
    ['one card edited', ids, { ev150: '<article>bewerkt</article>' }, 1],
    ['an event moved to another day', [...ids.slice(0, 10), 'ev200', ...ids.slice(10, 200), ...ids.slice(201)], { ev200: '<article>nieuwe datum</article>' }, 1],
    ['moved, the card reading the same', [...ids.slice(1, 100), 'ev0', ...ids.slice(100)], {}, 1],
    ['the same id twice, both edited', [...ids, 'ev5'], { ev5: '<article>dubbel</article>' }, 2],
    ['two far apart edited and one removed', ids.filter((id) => id !== 'ev9'), { ev1: 'a', ev299: 'b' }, 2],
  ];
  for (const [name, after, changed, count] of cases) {
    const before = markup(ids);
    const now = markup(after, changed);
    const runs = changedRuns(ids, after, 50, (i, j) => before[i] === now[j]);
    assert.ok(runs, name);
    // The runs' items are keys; what goes in is the new markup at the same places.
    const put = runs.map(({ from, to, at, items }) => ({ from, to, items: now.slice(at, at + items.length) }));
    assert.deepEqual(applied(before, put), now, name);
    assert.equal(put.reduce((sum, run) => sum + run.items.length, 0), count, name);
  }
});
