// Draws the app icons and encodes them as PNG (8-bit RGBA, not interlaced), and the same
// drawing as SVG. Every pixel is decided by its centre alone, without anti-aliasing, so an
// icon holds exactly two pixel values: the opaque theme green and the slightly translucent
// white. The web folder has the two sizes of its manifest; the desktop set (the Windows
// icon's frames, the Linux menu's icons) is written apart:
//   node client/tools/icons.mjs --out DIR     icon-16.png … icon-512.png and icon.svg
import { mkdir } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { deflateSync } from 'node:zlib';
import { writeIfChanged } from './files.mjs';

export const GREEN = Object.freeze([0x24, 0x6b, 0x55, 255]);
export const WHITE = Object.freeze([255, 255, 255, 245]);
export const ICON_SIZES = Object.freeze([192, 512]);
/** The Windows icon's frames are 16 to 256; the Linux icon theme takes 48 to 512. */
export const DESKTOP_SIZES = Object.freeze([16, 24, 32, 48, 64, 128, 256, 512]);

const MARGIN = 0.18; // of the icon's side
const CORNER = 0.22; // of the white square's side
const LINE = 1 / 16; // line width, of the icon's side

/** The zig-zag in the white square's own unit coordinates: nine strokes, upper right to lower left. */
const PATH = Object.freeze([
  [0.74, 0.15], [0.80, 0.33], [0.61, 0.28], [0.66, 0.46], [0.47, 0.41],
  [0.53, 0.59], [0.34, 0.54], [0.39, 0.72], [0.20, 0.67], [0.26, 0.85],
]);

function insideRoundedSquare(x, y, left, side, radius) {
  const right = left + side;
  const cx = Math.min(Math.max(x, left + radius), right - radius);
  const cy = Math.min(Math.max(y, left + radius), right - radius);
  if (x < left || x > right || y < left || y > right) return false;
  return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius;
}

function distanceToSegment(px, py, [ax, ay], [bx, by]) {
  const dx = bx - ax;
  const dy = by - ay;
  const t = Math.max(0, Math.min(1, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)));
  return Math.hypot(px - (ax + t * dx), py - (ay + t * dy));
}

/** RGBA bytes of the icon, row by row. */
export function drawIcon(size) {
  const left = Math.round(size * MARGIN);
  const side = size - 2 * left;
  const radius = side * CORNER;
  const halfLine = (size * LINE) / 2;
  const points = PATH.map(([u, v]) => [left + u * side, left + v * side]);
  const pixels = Buffer.alloc(size * size * 4);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const px = x + 0.5;
      const py = y + 0.5;
      let color = GREEN;
      if (insideRoundedSquare(px, py, left, side, radius)) {
        let onLine = false;
        for (let i = 1; i < points.length && !onLine; i++) {
          onLine = distanceToSegment(px, py, points[i - 1], points[i]) <= halfLine;
        }
        color = onLine ? GREEN : WHITE;
      }
      pixels.set(color, (y * size + x) * 4);
    }
  }
  return pixels;
}

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const typed = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(typed));
  return Buffer.concat([length, typed, crc]);
}

/** PNG of RGBA rows: colour type 6, bit depth 8, no interlace, filter 0 on every row. */
export function encodePNG(width, height, rgba) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 6;
  header[10] = 0;
  header[11] = 0;
  header[12] = 0;
  const stride = width * 4;
  const raw = Buffer.alloc((stride + 1) * height);
  for (let y = 0; y < height; y++) rgba.copy(raw, y * (stride + 1) + 1, y * stride, (y + 1) * stride);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

export function iconPNG(size) {
  return encodePNG(size, size, drawIcon(size));
}

const hex = (color) => `#${color.slice(0, 3).map((c) => c.toString(16).padStart(2, '0')).join('')}`;
const num = (value) => String(Math.round(value * 1000) / 1000);

/**
 * The drawing as SVG, on a 512 grid: the green outside the white square and the line, the
 * white square as translucent as the PNG's white pixels (what lies behind the icon shows
 * through it, not the green), the line with the round ends and joins of its pixel form.
 */
export function iconSVG(size = 512) {
  const left = Math.round(size * MARGIN);
  const side = size - 2 * left;
  const r = side * CORNER;
  const square = `M${num(left + r)} ${left}H${num(left + side - r)}A${num(r)} ${num(r)} 0 0 1 ${left + side} ${num(left + r)}`
    + `V${num(left + side - r)}A${num(r)} ${num(r)} 0 0 1 ${num(left + side - r)} ${left + side}`
    + `H${num(left + r)}A${num(r)} ${num(r)} 0 0 1 ${left} ${num(left + side - r)}`
    + `V${num(left + r)}A${num(r)} ${num(r)} 0 0 1 ${num(left + r)} ${left}Z`;
  const points = PATH.map(([u, v]) => `${num(left + u * side)},${num(left + v * side)}`).join(' ');
  return [
    `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 ${size} ${size}">`,
    `<path fill="${hex(GREEN)}" fill-rule="evenodd" d="M0 0H${size}V${size}H0Z${square}"/>`,
    `<path fill="${hex(WHITE)}" fill-opacity="${num(WHITE[3] / 255)}" d="${square}"/>`,
    `<polyline fill="none" stroke="${hex(GREEN)}" stroke-width="${num(size * LINE)}" stroke-linecap="round"`
      + ` stroke-linejoin="round" points="${points}"/>`,
    '</svg>',
    '',
  ].join('\n');
}

/** The desktop set: one PNG per size of DESKTOP_SIZES and the SVG, into `out`. */
export async function writeDesktopIcons(out, write = writeIfChanged) {
  await mkdir(out, { recursive: true });
  await Promise.all([
    ...DESKTOP_SIZES.map((size) => write(join(out, `icon-${size}.png`), iconPNG(size))),
    write(join(out, 'icon.svg'), iconSVG()),
  ]);
  return out;
}

if (import.meta.url === pathToFileURL(process.argv[1] || '').href) {
  const i = process.argv.indexOf('--out');
  if (i === -1 || !process.argv[i + 1]) {
    console.error('usage: node client/tools/icons.mjs --out DIR');
    process.exit(2);
  }
  await writeDesktopIcons(resolve(process.argv[i + 1]));
}
