import { test } from 'node:test';
import assert from 'node:assert/strict';
import { inflateSync } from 'node:zlib';
import { mkdtemp, readdir, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { iconPNG, iconSVG, crc32, writeDesktopIcons, DESKTOP_SIZES, GREEN, WHITE } from '../../tools/icons.mjs';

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

test('the desktop set holds the Windows frames and the Linux sizes, each drawn at its own size, and the SVG', async (t) => {
  const out = await mkdtemp(join(tmpdir(), 'zelvo-icons-'));
  t.after(() => rm(out, { recursive: true, force: true }));
  await writeDesktopIcons(out);
  for (const size of [16, 24, 32, 48, 64, 256]) assert.ok(DESKTOP_SIZES.includes(size), `${size} px for the Windows icon`);
  assert.deepEqual((await readdir(out)).sort(), [...DESKTOP_SIZES.map((size) => `icon-${size}.png`), 'icon.svg'].sort());
  for (const size of DESKTOP_SIZES) {
    const png = await readFile(join(out, `icon-${size}.png`));
    assert.deepEqual(png, iconPNG(size), `icon-${size}.png`);
    assert.deepEqual([readPNG(png).header.width, readPNG(png).header.height], [size, size]);
  }
  assert.equal(await readFile(join(out, 'icon.svg'), 'utf8'), iconSVG());
});

test('the SVG has the PNG\'s geometry: the 18 % margin, corners of 22 %, a line of a sixteenth, the two colours', () => {
  const svg = iconSVG(512);
  assert.match(svg, /^<svg xmlns="http:\/\/www.w3.org\/2000\/svg" width="512" height="512" viewBox="0 0 512 512">/);
  // The white square from 92 to 420, its corners rounded at 22 % of its 328 px.
  assert.match(svg, /<path fill="#ffffff" fill-opacity="0.961" d="M164.16 92H347.84A72.16 72.16 0 0 1 420 164.16V/);
  assert.match(svg, /<path fill="#246b55" fill-rule="evenodd" d="M0 0H512V512H0ZM164.16 92H/);
  const line = /<polyline fill="none" stroke="#246b55" stroke-width="32" stroke-linecap="round" stroke-linejoin="round" points="([^"]+)"/.exec(svg);
  assert.ok(line, 'the line');
  const points = line[1].split(' ').map((p) => p.split(',').map(Number));
  assert.equal(points.length, 10, 'nine strokes');
  assert.ok(points[0][0] > points.at(-1)[0] && points[0][1] < points.at(-1)[1], 'from upper right to lower left');
  assert.ok(points.flat().every((v) => v > 92 && v < 420), 'inside the white square');
});
