// The page's one answer to "is this item's file in the store?", kept current between checks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { app } from '../../src/page/app.js';
import { markAvailable, markUnavailable, markNoneAvailable } from '../../src/page/availability.js';

test('a file stored, found gone or wiped changes the answer for its id (as text) only', () => {
  app.available = new Set(['doc_1', 'doc_2']);
  markUnavailable('doc_1');
  markAvailable(7);
  assert.deepEqual([...app.available].sort(), ['7', 'doc_2']);
  markUnavailable(7);
  assert.deepEqual([...app.available], ['doc_2']);
  markNoneAvailable();
  assert.deepEqual([...app.available], []);

  // Before the store was first asked there is no answer to change.
  app.available = null;
  markAvailable('doc_1');
  assert.equal(app.available, null);
});
