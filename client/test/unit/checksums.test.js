import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, mkdirSync, rmSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { sha256sumsText, parseSha256sums } from '../../src/domain/checksums.js';

const digestOf = (content) => createHash('sha256').update(content).digest('hex');

const FILES = [
  ['bestanden/doc_1/brief.pdf', 'eerste'],
  ['bestanden/doc_2/foto met spatie.jpg', 'tweede'],
  ['bestanden/doc_3/rapport (kopie).pdf', ''],
  ['02_Bewijs/JRB-001 back\\slash.pdf', 'derde'],
];

test('the manifest verifies with sha256sum -c, escaped paths included, and reads back', (t) => {
  const entries = FILES.map(([path, content]) => ({ path, digest: digestOf(content) }));
  const manifest = sha256sumsText(entries);
  assert.ok(manifest.endsWith('\n'));
  assert.equal(manifest.split('\n')[0], `${entries[0].digest}  ${entries[0].path}`);
  assert.deepEqual(parseSha256sums(manifest), { entries, invalid: [] });

  let tool = true;
  try { execFileSync('sha256sum', ['--version']); } catch { tool = false; }
  if (!tool) { t.skip('sha256sum not installed'); return; }
  const dir = mkdtempSync(join(tmpdir(), 'sums-'));
  try {
    for (const [path, content] of FILES) {
      mkdirSync(join(dir, dirname(path)), { recursive: true });
      writeFileSync(join(dir, path), content);
    }
    writeFileSync(join(dir, 'SHA256SUMS.txt'), manifest);
    const out = execFileSync('sha256sum', ['-c', 'SHA256SUMS.txt'], { cwd: dir, encoding: 'utf8' });
    assert.equal(out.trim().split('\n').filter((l) => l.endsWith(': OK')).length, FILES.length);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('reading accepts what other writers produce and names the lines it cannot read', () => {
  const d = 'A'.repeat(64);
  const { entries, invalid } = parseSha256sums(`${d} *bin.dat\r\nnot a line\n\n${'b'.repeat(64)}  ok.txt`);
  assert.deepEqual(entries, [{ path: 'bin.dat', digest: 'a'.repeat(64) }, { path: 'ok.txt', digest: 'b'.repeat(64) }]);
  assert.deepEqual(invalid, [2]);
});

test('a digest that is not lower-case hex is refused rather than written', () => {
  for (const digest of ['', 'xyz', 'A'.repeat(64), 'a'.repeat(63)]) {
    assert.throws(() => sha256sumsText([{ path: 'f', digest }]), TypeError);
  }
  assert.equal(sha256sumsText([]), '');
});

test('reading takes the escaped names sha256sum itself writes: a backslash, a line break, a carriage return', (t) => {
  let tool = true;
  try { execFileSync('sha256sum', ['--version']); } catch { tool = false; }
  if (!tool) { t.skip('sha256sum not installed'); return; }
  const names = ['gewoon.txt', 'back\\slash.pdf', 'twee\nregels.txt', 'terug\rloop.txt', 'alles\\\n\r.txt'];
  const dir = mkdtempSync(join(tmpdir(), 'sums-'));
  try {
    names.forEach((name, i) => writeFileSync(join(dir, name), `inhoud ${i}`));
    const written = execFileSync('sha256sum', names, { cwd: dir, encoding: 'utf8' });
    assert.deepEqual(parseSha256sums(written), {
      entries: names.map((path, i) => ({ path, digest: digestOf(`inhoud ${i}`) })),
      invalid: [],
    });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
