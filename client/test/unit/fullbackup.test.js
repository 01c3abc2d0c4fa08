import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { zipSync, strToU8 } from 'fflate';
import {
  planFullBackup, writeFullBackup, openFullBackup, restoreFiles, BackupStepError, NotAFullBackup, RestoreStepError, STALLED_REASON,
  fileSource, readAhead,
} from '../../src/page/fullbackup.js';
import { READ_AHEAD_FILES } from '../../src/page/fullbackup/readahead.js';
import { readZipEntries, ZipFormatError } from '../../src/domain/zipread.js';
import {
  fullBackupName, evidencePath, restoreProblems, zipBounds, zipLimitProblem, deflates, compressionForDownload, restoreFailedMessage,
} from '../../src/domain/fullbackup.js';
import { exportText } from '../../src/domain/backup.js';
import { buildRecord } from '../../src/domain/record.js';

const NOW = new Date('2026-01-05T10:00:00.000Z');
const sha = (content) => createHash('sha256').update(content).digest('hex');
const FILES = { doc_1: 'pdf-inhoud', doc_2: 'tekst tekst tekst tekst tekst tekst', doc_4: '' };

function dossier() {
  return buildRecord({
    caseName: 'Zorg & école',
    events: [],
    evidence: [
      { id: 'doc_1', name: 'verslag.pdf', stored: true, hash: sha(FILES.doc_1) },
      { id: 'doc_2', name: 'notitie.txt', hash: sha(FILES.doc_2) },
      { id: 'doc_3', name: 'niet opgeslagen.pdf', stored: false },
      { id: 'doc_4', name: '../leeg.eml', hash: sha('') },
      { id: 'doc_5', name: 'kwijt.jpg', stored: true, hash: sha('x') },
    ],
  });
}

const readFiles = async (ids) => new Map(ids.map((id) => [id, id in FILES ? new File([FILES[id]], 'x', { lastModified: Date.UTC(2025, 5, 1) }) : null]));

function memorySink() {
  const chunks = [];
  return {
    chunks,
    usingPicker: false,
    write: async (chunk) => { chunks.push(Buffer.from(chunk instanceof Blob ? await chunk.arrayBuffer() : chunk)); },
    close: async () => {},
    abort: async () => { chunks.length = 0; },
  };
}

async function backupOf(record) {
  const sink = memorySink();
  const progress = [];
  const plan = await planFullBackup(record, { now: NOW, readFiles });
  const result = await writeFullBackup(plan, sink, { progress: (i, n) => progress.push(`${i}/${n}`) });
  return { zip: Buffer.concat(sink.chunks), result, progress };
}

const readerOf = (buffer) => async (offset, length) => new Uint8Array(buffer.subarray(offset, offset + length));
/** The bytes as the chosen backup file the restore reads. */
const sourceOf = (bytes) => fileSource(new Blob([bytes]));

test('a full backup lists the export file, each stored file under its id, then SHA256SUMS.txt', async () => {
  const record = dossier();
  const { zip, result, progress } = await backupOf(record);
  const entries = await readZipEntries({ size: zip.length, read: readerOf(zip) });
  assert.deepEqual(entries.map((e) => [e.name, e.method]), [
    ['ZELVO_Zorg_cole.json', 8],
    ['bestanden/doc_1/verslag.pdf', 0], // already compressed formats are stored as they are
    ['bestanden/doc_2/notitie.txt', 8],
    ['bestanden/doc_4/.._leeg.eml', 8], // a separator in a name cannot climb out of its folder
    ['SHA256SUMS.txt', 8],
  ]);
  assert.equal(fullBackupName(record), 'ZELVO_Zorg_cole_volledig.zip');
  assert.deepEqual(result, { written: 3, skipped: ['kwijt.jpg'], total: 4 });
  // The count is of the files that go into the backup: the one not in the store is named apart.
  assert.deepEqual(progress, ['0/3', '1/3', '2/3', '3/3']);
  // unzip itself checks every entry's CRC and length, the stored ones framed here included.
  const dir = mkdtempSync(join(tmpdir(), 'zelvo-zip-'));
  try {
    writeFileSync(join(dir, 'b.zip'), zip);
    const tested = execFileSync('unzip', ['-t', join(dir, 'b.zip')], { encoding: 'utf8' });
    assert.match(tested, /No errors detected/);
    assert.equal(execFileSync('unzip', ['-p', join(dir, 'b.zip'), 'bestanden/doc_1/verslag.pdf'], { encoding: 'utf8' }), FILES.doc_1);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }

  const backup = await openFullBackup(sourceOf(zip));
  const sums = [...backup.sums].map(([path, digest]) => `${digest}  ${path}`);
  assert.deepEqual(sums, [
    `${sha(exportText(record, NOW))}  ZELVO_Zorg_cole.json`,
    `${sha(FILES.doc_1)}  bestanden/doc_1/verslag.pdf`,
    `${sha(FILES.doc_2)}  bestanden/doc_2/notitie.txt`,
    `${sha('')}  bestanden/doc_4/.._leeg.eml`,
  ]);
  assert.deepEqual(backup.record, buildRecord(JSON.parse(exportText(record, NOW))));
});

test('no id or file name climbs out of its folder, also where a Windows tool takes "\\" as a separator', () => {
  const cases = [
    [{ id: 'doc_1', name: 'verslag.pdf' }, 'bestanden/doc_1/verslag.pdf'],
    [{ id: 'doc_1', name: '..\\..\\opstart.bat' }, 'bestanden/doc_1/.._.._opstart.bat'],
    [{ id: '..\\..', name: 'brief.pdf' }, 'bestanden/.._../brief.pdf'],
    [{ id: 'doc\\2', name: 'map\\brief.pdf' }, 'bestanden/doc_2/map_brief.pdf'],
    [{ id: 'doc_3', name: '\\' }, 'bestanden/doc_3/_'],
  ];
  for (const [item, path] of cases) assert.equal(evidencePath(item), path, JSON.stringify(item));
});

test('a restore puts back every file that matches its digest and names the ones missing or changed', async () => {
  const { zip } = await backupOf(dossier());
  // Alter one stored byte of the stored (uncompressed) pdf, in place.
  const altered = Buffer.from(zip);
  const at = altered.indexOf('pdf-inhoud');
  altered[at] = 'P'.charCodeAt(0);
  const backup = await openFullBackup(sourceOf(altered));
  // Read whole, and (as a large file would be) piece by piece where it lies.
  for (const wholeMax of [undefined, 0]) {
    const put = new Map();
    const store = { write: async (pairs) => { for (const [id, file] of pairs) put.set(id, file && await file.text()); } };
    const problems = await restoreFiles(sourceOf(altered), backup, () => {}, store, { wholeMax });
    assert.deepEqual(problems, { missing: ['kwijt.jpg'], different: ['verslag.pdf'], refused: [] }, `wholeMax ${wholeMax}`);
    // An item whose file did not come back has its entry taken out: no other file stands in for it.
    assert.deepEqual(Object.fromEntries(put), { doc_1: null, doc_2: FILES.doc_2, doc_4: '', doc_5: null }, `wholeMax ${wholeMax}`);
  }
  const intact = new Map();
  const store = { write: async (pairs) => { for (const [id, file] of pairs) intact.set(id, file && await file.text()); } };
  await restoreFiles(sourceOf(zip), await openFullBackup(sourceOf(zip)), () => {}, store, { wholeMax: 0 });
  assert.equal(intact.get('doc_1'), FILES.doc_1, 'a large stored file comes back as its slice of the ZIP');
  assert.equal(restoreProblems({ missing: ['kwijt.jpg'], different: ['verslag.pdf'] }),
    'Het dossier is teruggezet, maar 2 bestanden zijn niet lokaal beschikbaar (ontbreekt in de back-up: "kwijt.jpg"; '
    + 'verschilt van het origineel: "verslag.pdf"). Voeg die bestanden opnieuw toe of gebruik een andere volledige back-up.');
});

test('a digest recorded in upper case, in the record or in SHA256SUMS.txt, still matches its file', async () => {
  const record = dossier();
  for (const item of record.evidence) if (item.hash) item.hash = item.hash.toUpperCase();
  assert.ok(exportText(record, NOW).includes(sha(FILES.doc_1).toUpperCase()));
  const { zip } = await backupOf(record);
  // Only the list's digests, in a backup whose record holds none.
  const listOnly = Buffer.from(zipSync({
    'x.json': strToU8(exportText(buildRecord({ evidence: [{ id: 'doc_2', name: 'notitie.txt' }] }), NOW)),
    'bestanden/doc_2/notitie.txt': strToU8(FILES.doc_2),
    'SHA256SUMS.txt': strToU8(`${sha(FILES.doc_2).toUpperCase()}  bestanden/doc_2/notitie.txt\n`),
  }));
  const cases = [['the record', zip, ['kwijt.jpg']], ['the list', listOnly, []]];
  for (const [name, bytes, missing] of cases) {
    const backup = await openFullBackup(sourceOf(bytes));
    const problems = await restoreFiles(sourceOf(bytes), backup, () => {}, { write: async () => {} });
    assert.deepEqual(problems, { missing, different: [], refused: [] }, name);
  }
});

test('a ZIP that is damaged or holds no full backup is refused before anything is read into the dossier', async () => {
  const { zip } = await backupOf(dossier());
  const cases = [
    ['no ZIP at all', Buffer.from('{"events":[],"evidence":[]}'), ZipFormatError],
    ['cut short', zip.subarray(0, zip.length - 30), ZipFormatError],
    ['the export file altered', (() => {
      const copy = Buffer.from(zip);
      copy[copy.indexOf('ZELVO_Zorg_cole.json') + 30] ^= 1; // inside the record's deflated bytes
      return copy;
    })(), Error],
    ['a ZIP of other files', Buffer.from(zipSync({ 'foto.jpg': strToU8('x') })), NotAFullBackup],
    ['a list beside an invalid record', Buffer.from(zipSync({ 'x.json': strToU8('[]'), 'SHA256SUMS.txt': strToU8('') })), NotAFullBackup],
  ];
  for (const [name, bytes, kind] of cases) {
    await assert.rejects(openFullBackup(sourceOf(bytes)), kind, name);
  }
});

test('a failing write aborts the sink and says at which file', async () => {
  let aborted = false;
  let writes = 0;
  const sink = {
    usingPicker: true,
    write: async () => { if (++writes > 3) throw new Error('schijf vol'); },
    close: async () => {},
    abort: async () => { aborted = true; },
  };
  const failure = await writeFullBackup(await planFullBackup(dossier(), { now: NOW, readFiles }), sink).catch((error) => error);
  assert.ok(failure instanceof BackupStepError);
  assert.equal(failure.message, 'schijf vol');
  // The fourth write is the third file's, although the page had moved on to read the next.
  assert.deepEqual([failure.fileName, failure.fileIndex], ['../leeg.eml', 2]);
  assert.ok(aborted);
  assert.equal(evidencePath({ id: 'a/b', name: '..' }), 'bestanden/a_b/bestand');
});

test('a backup that a plain ZIP cannot hold is refused before anything is written', async () => {
  const GB = 1e9;
  const cases = [
    ['small', [{ path: 'a.pdf', size: 10 }], null],
    ['just under 4 GiB', [{ path: 'a.mp4', size: 2 ** 32 - 200 }], null],
    ['one file over 4 GiB', [{ path: 'a.mp4', size: 4.5 * GB }], /tot 4,5 GB groot worden en een ZIP-bestand kan hoogstens 4,3 GB bevatten/],
    ['many files together over 4 GiB', Array.from({ length: 3 }, (_, i) => ({ path: `v${i}.mp4`, size: 1.5 * GB })), /tot 4,5 GB/],
    ['deflate may grow text a little', [{ path: 'a.txt', size: 2 ** 32 - 200, compress: true }], /kan hoogstens 4,3 GB/],
    ['more than 65,535 entries', Array.from({ length: 65536 }, (_, i) => ({ path: `f${i}`, size: 0 })), /65\.536 bestanden tellen en een ZIP-bestand kan er hoogstens 65\.535 bevatten/],
  ];
  for (const [name, entries, expected] of cases) {
    const problem = zipLimitProblem(zipBounds(entries));
    if (expected === null) assert.equal(problem, null, name);
    else {
      assert.match(problem, expected, name);
      assert.match(problem, /Er werd niets geschreven/, name);
    }
  }
  // The plan counts the files the store holds, by their size, before any content is read.
  const huge = { size: 5 * GB, arrayBuffer: () => assert.fail('read'), lastModified: 0 };
  const plan = await planFullBackup(dossier(), { now: NOW, readFiles: async (ids) => new Map(ids.map((id) => [id, id === 'doc_1' ? huge : null])) });
  assert.match(plan.problem, /tot 5 GB groot worden/);
});

test('the CRC-32 of the stored entries is zlib\'s, for every length and split', async () => {
  const { crc32: zlibCrc } = await import('node:zlib');
  const { crc32 } = await import('../../src/domain/crc32.js');
  const bytes = new Uint8Array(70001).map((_, i) => (i * 7919) >>> 3);
  for (const length of [0, 1, 7, 8, 9, 15, 16, 1000, 70001]) {
    const part = bytes.subarray(0, length);
    assert.equal(crc32(part), zlibCrc(part), `length ${length}`);
    const cut = Math.floor(length / 3);
    assert.equal(crc32(part.subarray(cut), crc32(part.subarray(0, cut))), zlibCrc(part), `length ${length} in two pieces`);
  }
});

test('what is deflated: text-like files up to 16 MB, and for a download no more than 128 MB of them in all', () => {
  const MB = 1 << 20;
  const cases = [
    ['notitie.txt', 1 * MB, true],
    ['verslag.PDF', 1 * MB, false],
    ['opname.wav', 16 * MB, true],
    ['opname.wav', 16 * MB + 1, false],
    ['zonder punt', 10, true],
  ];
  for (const [name, size, expected] of cases) assert.equal(deflates(name, size), expected, `${name} ${size}`);
  const entries = (n) => Array.from({ length: n }, (_, i) => ({ path: `m${i}.eml`, size: 16 * MB, compress: true }))
    .concat([{ path: 'foto.jpg', size: 500 * MB, compress: false }]);
  assert.ok(compressionForDownload(entries(8)).filter((e) => e.path !== 'foto.jpg').every((e) => e.compress), '128 MB: still deflated');
  assert.ok(compressionForDownload(entries(9)).every((e) => !e.compress), 'past 128 MB: all stored');
});

// A backup under random read and write timings: the same bytes as an instant one, and a read
// or write that never ends stops it with a message instead of leaving it hanging.
const STALL = 60;
const delay = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });
const never = () => new Promise(() => {});

/** A stored file whose stream gives its bytes in pieces after `wait(piece)` ms each (never for Infinity). */
class TimedFile extends File {
  constructor(content, name, wait) {
    super([content], name, { lastModified: Date.UTC(2025, 5, 1) });
    this.wait = wait;
  }

  stream() {
    const source = super.stream().getReader();
    let piece = 0;
    return new ReadableStream({
      type: 'bytes',
      pull: async (controller) => {
        const ms = this.wait(piece++);
        await (ms === Infinity ? never() : delay(ms));
        const { value, done } = await source.read();
        if (done) controller.close();
        else controller.enqueue(value);
      },
    });
  }
}

function timedCase({ files = 12, size = 40000, readWait = () => 0, writeWait = () => 0, abortHangs = false }) {
  const evidence = [];
  const blobs = new Map();
  for (let i = 0; i < files; i++) {
    const content = Buffer.alloc(size, i + 1);
    evidence.push({ id: `doc_${i}`, name: `foto${i}.jpg`, hash: sha(content) });
    blobs.set(`doc_${i}`, new TimedFile(content, `foto${i}.jpg`, (piece) => readWait(i, piece)));
  }
  const record = buildRecord({ caseName: 'Traag', events: [], evidence });
  const chunks = [];
  let writes = 0;
  const sink = {
    usingPicker: true,
    aborted: false,
    closed: false,
    chunks,
    async write(chunk) {
      const ms = writeWait(writes++, chunk instanceof Blob ? chunk.size : chunk.length);
      await (ms === Infinity ? never() : delay(ms));
      chunks.push(Buffer.from(chunk instanceof Blob ? await chunk.arrayBuffer() : chunk));
    },
    async close() { this.closed = true; },
    async abort() {
      this.aborted = true;
      if (abortHangs) await never();
    },
  };
  const readTimed = async (ids) => new Map(ids.map((id) => [id, blobs.get(id)]));
  return { record, sink, readTimed };
}

test('under random read and write timings the backup holds the same bytes as an instant one', async () => {
  const reference = timedCase({});
  await writeFullBackup(await planFullBackup(reference.record, { now: NOW, readFiles: reference.readTimed }), reference.sink, { stallMs: STALL });
  const expected = Buffer.concat(reference.sink.chunks);
  for (let run = 0; run < 12; run++) {
    const jitter = (most) => () => (Math.random() < 0.5 ? 0 : Math.random() * most);
    // A write of a 40 kB entry may take twice the stall time, as on a slow stick.
    const slow = timedCase({ readWait: jitter(STALL / 3), writeWait: (n, size) => Math.random() * size / 320 });
    const result = await writeFullBackup(await planFullBackup(slow.record, { now: NOW, readFiles: slow.readTimed }), slow.sink, { stallMs: STALL });
    assert.equal(result.written, 12);
    assert.ok(slow.sink.closed && !slow.sink.aborted);
    assert.ok(Buffer.concat(slow.sink.chunks).equals(expected), `run ${run}`);
  }
});

test('a read or write that never ends stops the backup, aborts the file and names where', async () => {
  const cases = [
    // Write 0 is the export file's entry, then one per evidence file.
    { name: 'write never ends', writeWait: (n) => (n === 4 ? Infinity : 0), at: ['foto3.jpg', 3] },
    { name: 'write and its abort never end', writeWait: (n) => (n === 6 ? Infinity : 0), abortHangs: true, at: ['foto5.jpg', 5] },
    { name: 'read never ends', readWait: (file, piece) => (file === 7 && piece === 0 ? Infinity : 0), at: ['foto7.jpg', 7] },
    { name: 'the last write, of the checksums, never ends', writeWait: (n) => (n === 13 ? Infinity : 0), at: ['', -1] },
  ];
  for (const { name, at, ...timings } of cases) {
    const { record, sink, readTimed } = timedCase(timings);
    const shown = [];
    const failure = await writeFullBackup(await planFullBackup(record, { now: NOW, readFiles: readTimed }), sink, {
      stallMs: STALL, progress: (i) => shown.push(i),
    }).catch((error) => error);
    assert.ok(failure instanceof BackupStepError, name);
    assert.match(failure.message, /niets meer gelezen of geschreven/, name);
    assert.deepEqual([failure.fileName, failure.fileIndex], at, name);
    assert.ok(sink.aborted && !sink.closed, name);
    // Nothing moves on after the stop: no later progress, no more writes.
    const seen = [shown.length, sink.chunks.length];
    await delay(STALL * 3);
    assert.deepEqual([shown.length, sink.chunks.length], seen, name);
  }
});

test('a restore in which nothing is read or stored for the stall time stops, names where, and stores nothing after', async () => {
  const { zip } = await backupOf(dossier());
  const whole = new Blob([zip]);
  const backup = await openFullBackup(fileSource(whole));
  const hanging = { size: 1, stream: () => new ReadableStream({ type: 'bytes', pull: never }), arrayBuffer: never };
  const cases = [
    // The second file's span of the ZIP never gives its bytes.
    { name: 'a read never ends', hangSlice: 2, hangWrite: false, at: ['notitie.txt', 1] },
    { name: 'storing never ends', hangSlice: 0, hangWrite: true, at: ['', -1] },
  ];
  for (const { name, hangSlice, hangWrite, at } of cases) {
    let slices = 0;
    const chosen = { size: whole.size, slice: (...range) => (++slices === hangSlice ? hanging : whole.slice(...range)) };
    const writes = [];
    const store = { write: async (pairs) => { writes.push(pairs.length); if (hangWrite) await never(); } };
    const failure = await restoreFiles(fileSource(chosen), backup, () => {}, store, { stallMs: STALL }).catch((error) => error);
    assert.ok(failure instanceof RestoreStepError, name);
    assert.match(failure.message, /niets meer gelezen of geschreven/, name);
    assert.deepEqual([failure.fileName, failure.fileIndex], at, name);
    const seen = writes.length;
    await delay(STALL * 3);
    assert.equal(writes.length, seen, `${name}: nothing is stored after the stop`);
  }
  assert.equal(restoreFailedMessage({ done: 1, total: 4, name: 'notitie.txt', reason: STALLED_REASON, undone: true }),
    'Het terugzetten van de volledige back-up is mislukt bij bestand 2 van 4 ("notitie.txt"): er werd 2 minuten lang niets meer '
    + 'gelezen of geschreven. Er werd niets teruggezet: je dossier en de opgeslagen bestanden zijn zoals voorheen.');
});

test('reading ahead keeps at most a bounded number of tiny files under way, and gives each one in order', async () => {
  let open = 0;
  let most = 0;
  const tiny = (i) => {
    const blob = new Blob([`bestand ${i}`]);
    return {
      size: blob.size,
      stream() {
        open += 1;
        most = Math.max(most, open);
        const reader = blob.stream().getReader();
        return new ReadableStream({
          type: 'bytes',
          pull: async (controller) => {
            const { value, done } = await reader.read();
            if (done) controller.close();
            else controller.enqueue(value);
          },
          cancel: () => { open -= 1; },
        });
      },
    };
  };
  const items = Array.from({ length: 1000 }, (_, i) => i);
  const next = readAhead(items, tiny, () => {});
  for (const i of items) assert.equal(new TextDecoder().decode((await next()).bytes), `bestand ${i}`);
  assert.ok(most <= READ_AHEAD_FILES, `${most} files read at once`);
});

// --- backups that claim more than they hold ---------------------------------------------
/** A copy of the ZIP with one field of `name`'s central directory header set to `value`. */
function withCentralField(zip, name, field, value) {
  const copy = Buffer.from(zip);
  const offsets = { crc: 16, size: 24 };
  let at = copy.readUInt32LE(copy.length - 22 + 16);
  for (;;) {
    const nameLength = copy.readUInt16LE(at + 28);
    if (copy.toString('utf8', at + 46, at + 46 + nameLength) === name) {
      copy.writeUInt32LE(value >>> 0, at + offsets[field]);
      return copy;
    }
    at += 46 + nameLength + copy.readUInt16LE(at + 30) + copy.readUInt16LE(at + 32);
  }
}

/** A byte source over the bytes that counts what is read of them, through read() or the blobs it gives. */
function countingSource(bytes) {
  const source = sourceOf(bytes);
  const counted = { size: source.size, bytesRead: 0 };
  counted.read = (offset, length) => {
    counted.bytesRead += Math.max(0, Math.min(length, source.size - offset));
    return source.read(offset, length);
  };
  counted.blob = (start, end) => {
    counted.bytesRead += end - start;
    return source.blob(start, end);
  };
  return counted;
}

/** A backup made outside the page: its record lists `evidence`, `files` are the entries beside it (path → [bytes, options]). */
function foreignBackup(evidence, files, sums = '') {
  const record = strToU8(exportText(buildRecord({ caseName: 'Vreemd', events: [], evidence }), NOW));
  return Buffer.from(zipSync({ 'ZELVO_Vreemd.json': record, ...files, 'SHA256SUMS.txt': strToU8(sums) }));
}

test('a record or SHA256SUMS.txt larger than this program writes, or whose CRC-32 differs, is refused before it is read', async () => {
  const { zip } = await backupOf(dossier());
  const newlines = foreignBackup([], {}, '\n'.repeat(40 << 20));
  const cases = [
    ['SHA256SUMS.txt of 40 MB of line ends', newlines, /^SHA256SUMS\.txt zou 40\.0 MB groot zijn, meer dan ZELVO Light er ooit in een volledige back-up schrijft$/, true],
    ['a record that claims 4 GB', withCentralField(zip, 'ZELVO_Zorg_cole.json', 'size', 0xfffffff0), /^ZELVO_Zorg_cole\.json zou 4096\.0 MB groot zijn/, true],
    ['the record\'s CRC-32 differs', withCentralField(zip, 'ZELVO_Zorg_cole.json', 'crc', 1), /^het item ZELVO_Zorg_cole\.json is beschadigd$/, false],
    ['the list\'s CRC-32 differs', withCentralField(zip, 'SHA256SUMS.txt', 'crc', 1), /^het item SHA256SUMS\.txt is beschadigd$/, false],
  ];
  for (const [name, bytes, message, unread] of cases) {
    const source = countingSource(bytes);
    await assert.rejects(openFullBackup(source), (error) => error instanceof ZipFormatError && message.test(error.message), name);
    // The table of contents is read, the entry itself not.
    if (unread) assert.ok(source.bytesRead < 70000, `${name}: ${source.bytesRead} bytes read`);
  }
});

test('a file whose length differs from its item\'s size is not read, one whose CRC-32 differs is not stored, and a large deflated one is unpacked piece by piece', async () => {
  const zeros = new Uint8Array(24 << 20);
  const small = strToU8('een kleine notitie');
  const evidence = (size) => [
    { id: 'doc_1', name: 'nullen.bin', stored: true, size, hash: sha(zeros) },
    { id: 'doc_2', name: 'notitie.txt', stored: true, size: small.length, hash: sha(small) },
    { id: 'doc_3', name: 'foto.jpg', stored: true, size: small.length, hash: sha(small) },
  ];
  const files = {
    'bestanden/doc_1/nullen.bin': [zeros, { level: 6 }],
    'bestanden/doc_2/notitie.txt': [small, { level: 6 }],
    'bestanden/doc_3/foto.jpg': [small, { level: 0 }],
  };
  const cases = [
    ['a deflated file that is not the size its item says', foreignBackup(evidence(10), files), { different: ['nullen.bin'] }],
    ['the same file at its item\'s size', foreignBackup(evidence(zeros.length), files), { different: [] }],
    ['a deflated file whose CRC-32 differs', withCentralField(foreignBackup(evidence(zeros.length), files), 'bestanden/doc_2/notitie.txt', 'crc', 7), { different: ['notitie.txt'] }],
    ['a stored file whose CRC-32 differs', withCentralField(foreignBackup(evidence(zeros.length), files), 'bestanden/doc_3/foto.jpg', 'crc', 7), { different: ['foto.jpg'] }],
  ];
  for (const [name, bytes, { different }] of cases) {
    const source = countingSource(bytes);
    const backup = await openFullBackup(source);
    const put = new Map();
    const store = { write: async (pairs) => { for (const [id, file] of pairs) put.set(id, file && sha(Buffer.from(await file.arrayBuffer()))); } };
    source.bytesRead = 0;
    // Files above 1 MB are read as a large one is: never whole.
    const problems = await restoreFiles(source, backup, () => {}, store, { wholeMax: 1 << 20 });
    assert.deepEqual(problems, { missing: [], different, refused: [] }, name);
    for (const [id, digest] of [['doc_1', sha(zeros)], ['doc_2', sha(small)], ['doc_3', sha(small)]]) {
      const item = backup.record.evidence.find((entry) => entry.id === id);
      assert.equal(put.get(id), different.includes(item.name) ? null : digest, `${name}: ${id}`);
    }
    const unread = backup.entries.get('bestanden/doc_1/nullen.bin').compressedSize;
    if (different.includes('nullen.bin')) assert.ok(source.bytesRead < unread, `${name}: ${source.bytesRead} bytes read`);
  }
});
