import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { sha256File } from '../../src/page/filestore.js';

test('sha256File gives lower-case hex of the whole content, empty text on any failure', async () => {
  const cases = [
    ['empty', new Uint8Array(0)],
    ['text', new TextEncoder().encode('verslag van de zitting')],
    ['bytes with leading zeros in the digest', Uint8Array.from({ length: 70000 }, (_, i) => (i * 31) % 256)],
  ];
  for (const [label, bytes] of cases) {
    const expected = createHash('sha256').update(bytes).digest('hex');
    assert.equal(await sha256File(new Blob([bytes])), expected, label);
  }
  const unreadable = { arrayBuffer: () => Promise.reject(new Error('NotReadableError')) };
  assert.equal(await sha256File(unreadable), '');
  assert.equal(await sha256File(null), '');
});
