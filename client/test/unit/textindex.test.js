import { test } from 'node:test';
import assert from 'node:assert/strict';
import { app } from '../../src/page/app.js';
import { indexTexts, startTextIndex } from '../../src/page/textindex.js';
import { freshDefault } from '../../src/domain/record.js';

// Node has no IndexedDB: the index then keeps what it reads in memory only, as a page whose
// database refuses every write does.

test('a call made at any moment while a read runs is answered: its file is read', async () => {
  app.state = freshDefault();
  app.available = null;
  await startTextIndex();
  // Each later call in a window of its own, a microtask further after the running read began.
  for (let later = 0; later <= 12; later++) {
    const id = `ev_${later}`;
    const file = new File([`brief nummer ${later}`], `${id}.txt`, { type: 'text/plain' });
    const first = indexTexts();
    for (let i = 0; i < later; i++) await null;
    app.state.evidence.push({ id, name: file.name, type: file.type, size: file.size, hash: '' });
    const second = indexTexts(new Map([[id, file]]));
    await Promise.all([first, second]);
    assert.ok(app.texts.has(id), `a call ${later} microtasks after the start is read`);
  }
});
