import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { crc32 as zlibCrc } from 'node:zlib';
import { fileDigester, digestOf, PIECE } from '../../src/page/fileread.js';

const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');
const content = (length) => new Uint8Array(length).map((_, i) => (i * 7919 + (i >>> 11)) & 0xff);

/** A blob without a byte stream, read through slices instead. */
class SliceOnly extends Blob {
  stream() { throw new TypeError('no stream'); }
}

test('digests and CRC equal sha256sum\'s and zlib\'s, read whole or piece by piece, streamed or sliced', async () => {
  const lengths = [0, 1, PIECE - 1, PIECE, PIECE + 1, 3 * PIECE + 12345];
  for (const length of lengths) {
    const bytes = content(length);
    const expected = { digest: sha(bytes), crc: zlibCrc(bytes) };
    for (const [way, blob] of [['stream', new Blob([bytes])], ['slices', new SliceOnly([bytes])]]) {
      for (const wholeMax of [Infinity, 0]) {
        const digest = fileDigester({ wholeMax });
        // Twice through one digester: what its kept buffers held before must not leak in.
        for (const round of [1, 2]) {
          const read = await digest(blob, { crc: true });
          const label = `${length} bytes, ${way}, wholeMax ${wholeMax}, round ${round}`;
          assert.deepEqual({ digest: read.digest, crc: read.crc }, expected, label);
          if (wholeMax === 0 && length > 0) assert.equal(read.bytes, null, label);
          else assert.deepEqual(read.bytes, bytes, label);
        }
      }
    }
  }
  const forced = await fileDigester({ wholeMax: 0 })(new Blob([content(10)]), { whole: true });
  assert.deepEqual(forced.bytes, content(10), 'a file to deflate is always read whole');
});

test('a file that gives fewer bytes than its size is refused, not digested short', async () => {
  const lying = (size, bytes) => ({
    size,
    stream: () => new Blob([bytes]).stream(),
    slice: (...range) => new Blob([bytes]).slice(...range),
  });
  for (const wholeMax of [Infinity, 0]) {
    await assert.rejects(fileDigester({ wholeMax })(lying(20, content(10))), `wholeMax ${wholeMax}`);
  }
});

test('a file that ends short leaves the digester able to read the files after it', async () => {
  const short = {
    size: 20,
    stream: () => new Blob([content(10)]).stream(),
    slice: (...range) => new Blob([content(10)]).slice(...range),
  };
  const bytes = content(PIECE + 5);
  for (const wholeMax of [Infinity, 0]) {
    const digest = fileDigester({ wholeMax });
    await assert.rejects(digest(short), `wholeMax ${wholeMax}`);
    const read = await digest(new Blob([bytes]), { crc: true });
    assert.deepEqual({ digest: read.digest, crc: read.crc }, { digest: sha(bytes), crc: zlibCrc(bytes) }, `wholeMax ${wholeMax}`);
  }
});

test('digesting a large file piece by piece gives other tasks their turns meanwhile', async () => {
  let turns = 0;
  let running = true;
  const tick = () => {
    turns += 1;
    if (running) setImmediate(tick);
  };
  setImmediate(tick);
  const bytes = content(48 * PIECE);
  const before = turns;
  const { digest } = await digestOf(new Blob([bytes]));
  const during = turns - before;
  running = false;
  assert.equal(digest, sha(bytes));
  assert.ok(during > 0, 'another task ran while the file was being digested');
});
