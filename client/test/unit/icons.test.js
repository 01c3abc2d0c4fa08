import { test } from 'node:test';
import assert from 'node:assert/strict';
import { inflateSync } from 'node:zlib';
import { iconPNG, crc32, GREEN, WHITE } from '../../tools/icons.mjs';

/** Reads a PNG far enough to check it: chunks with their CRCs, the header, the pixel rows. */
function readPNG(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  const chunks = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.subarray(at + 4, at + 8).toString('ascii');
    const data = bytes.subarray(at + 8, at + 8 + length);
    assert.equal(bytes.readUInt32BE(at + 8 + length), crc32(bytes.subarray(at + 4, at + 8 + length)), `CRC of ${type}`);
    chunks.push({ type, data });
    at += 12 + length;
  }
  const ihdr = chunks[0].data;
  const header = {
    width: ihdr.readUInt32BE(0), height: ihdr.readUInt32BE(4), depth: ihdr[8], colorType: ihdr[9],
    compression: ihdr[10], filter: ihdr[11], interlace: ihdr[12],
  };
  const raw = inflateSync(Buffer.concat(chunks.filter((c) => c.type === 'IDAT').map((c) => c.data)));
  return { chunks: chunks.map((c) => c.type), header, raw };
}

function pixelsOf({ header, raw }) {
  const stride = header.width * 4 + 1;
  assert.equal(raw.length, stride * header.height);
  const at = (x, y) => {
    assert.equal(raw[y * stride], 0, 'filter type 0 on every row: pixels read directly');
    const i = y * stride + 1 + x * 4;
    return [...raw.subarray(i, i + 4)];
  };
  return at;
}

test('crc32 matches the PNG reference value', () => {
  assert.equal(crc32(Buffer.from('IEND', 'ascii')), 0xae426082);
});

for (const size of [192, 512]) {
  test(`icon-${size}.png: 8-bit RGBA, not interlaced, exactly two pixel values in the drawn layout`, () => {
    const png = readPNG(iconPNG(size));
    assert.deepEqual(png.chunks[0], 'IHDR');
    assert.equal(png.chunks.at(-1), 'IEND');
    assert.deepEqual(png.header, { width: size, height: size, depth: 8, colorType: 6, compression: 0, filter: 0, interlace: 0 });

    const at = pixelsOf(png);
    const values = new Map();
    for (let y = 0; y < size; y++) {
      for (let x = 0; x < size; x++) {
        const key = at(x, y).join(',');
        values.set(key, (values.get(key) || 0) + 1);
      }
    }
    assert.deepEqual([...values.keys()].sort(), [GREEN.join(','), WHITE.join(',')].sort());
    assert.deepEqual(WHITE, [255, 255, 255, 245]);
    assert.deepEqual(GREEN, [0x24, 0x6b, 0x55, 255]);

    const margin = Math.round(size * 0.18);
    const mid = Math.floor(size / 2);
    const green = (x, y) => at(x, y).join(',') === GREEN.join(',');
    // Edge to edge green; the white square starts at the 18 % margin.
    for (const [x, y] of [[0, 0], [size - 1, size - 1], [margin - 1, mid], [mid, size - margin]]) {
      assert.ok(green(x, y), `green at ${x},${y}`);
    }
    assert.ok(!green(margin + 1, mid) && !green(mid, margin + 1), 'white just inside the margin');
    // Rounded corners: the corner of the white square's bounding box stays green.
    assert.ok(green(margin + 2, margin + 2), 'rounded corner');

    // The zig-zag: green inside the white square (its rounded corners left out), running
    // from upper right to lower left.
    const side = size - 2 * margin;
    const corner = Math.ceil(side * 0.22);
    const inCorner = (x, y) => (x < margin + corner || x >= size - margin - corner)
      && (y < margin + corner || y >= size - margin - corner);
    const rows = { upper: [], lower: [] };
    for (let y = margin; y < size - margin; y++) {
      for (let x = margin; x < size - margin; x++) {
        if (inCorner(x, y) || !green(x, y)) continue;
        if (y < margin + side / 3) rows.upper.push(x);
        else if (y >= margin + (2 * side) / 3) rows.lower.push(x);
      }
    }
    const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
    assert.ok(rows.upper.length && rows.lower.length, 'the line spans the white square from top to bottom');
    assert.ok(mean(rows.upper) > mean(rows.lower) + side * 0.2, 'it starts on the right and ends on the left');
    const greenShare = (values.get(GREEN.join(',')) - (size * size - side * side)) / (side * side);
    assert.ok(greenShare > 0.08 && greenShare < 0.35, `line covers ${greenShare.toFixed(2)} of the white square`);
  });
}
