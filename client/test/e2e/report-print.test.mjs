// The handover report printed to PDF by Chromium, read back with pdftotext: the dossier's name
// and "pagina X van Y" on every page, the title block on the first, no event row split over
// two pages, no page left half empty before the last, and no stored code anywhere, for a
// family-court dossier of 60 events over 18 months, 40 pieces and three people.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { useHarness, FRESH, download } from './harness.mjs';

const h = useHarness({ page: { dialogs: [], fixedTime: '2026-09-01T10:00:00+02:00' } });

const CASE_NAME = 'Omgangsregeling Noah & Mila';
const TYPES = ['Gesprek / telefoon', 'E-mail', 'Brief', 'Verslag', 'Beslissing', 'School / hulpverlening'];
const FOLLOWUPS = ['nvt', 'yes', 'no'];
const ANSWERS = ['nvt', 'yes', 'pending', 'no'];
const pad = (n, width = 3) => String(n).padStart(width, '0');

function isoDay(start, days) {
  const d = new Date(Date.UTC(2025, 2, 1) + (start + days) * 86400000);
  return d.toISOString().slice(0, 10);
}

/**
 * Each event's title starts with "R<n>start" and its description ends with "R<n>einde", so the
 * printed text shows whether one row stands on one page. Some descriptions run long.
 */
function familyCourtDossier() {
  const actors = [
    { id: 'actor_1', name: 'Consulent OCJ Janssens', role: 'OCJ', ref: 'OCJ/2025/117' },
    { id: 'actor_2', name: 'Juf Sarah (school)', role: 'School', ref: '' },
    { id: 'actor_3', name: 'Advocaat Peeters', role: 'Advocaat', ref: 'R/25/88' },
  ];
  const evidence = Array.from({ length: 40 }, (_, i) => ({
    id: `doc_${pad(i)}`, name: `bestand_${pad(i)}.${i % 3 ? 'jpg' : 'pdf'}`, size: 1000 + i, type: i % 3 ? 'image/jpeg' : 'application/pdf',
    zelvoCode: ['FOTO', 'CHAT', 'MAIL', 'JRB'][i % 4], zelvoNumber: pad(Math.floor(i / 4) + 1, 2), zelvoContent: `stuk over week ${i}`,
    zelvoDate: isoDay(i * 13, 0), zelvoDateSource: 'bestandsnaam', stored: false, hash: (i.toString(16).padStart(2, '0')).repeat(32),
    pieceNumber: i + 1, ...(i % 5 === 0 ? { description: `Omschrijving van stuk ${i + 1} voor de advocaat` } : {}),
  }));
  const events = Array.from({ length: 60 }, (_, i) => {
    const ids = [evidence[i % 40].id, evidence[(i * 7) % 40].id, evidence[(i * 11 + 3) % 40].id].slice(0, 1 + (i % 3));
    const long = i % 9 === 0 ? ' Wat er verder gezegd werd, zo feitelijk mogelijk opgeschreven.'.repeat(12) : '';
    return {
      id: `ev_${pad(i)}`, date: isoDay(i * 9, 0), type: TYPES[i % TYPES.length], title: `R${pad(i)}start overdracht en afspraken`,
      desc: `Beschrijving van gebeurtenis ${i}.${long} R${pad(i)}einde`, actorId: actors[i % 3].id, tags: ['omgang'],
      evidenceId: i % 10 === 9 ? '' : ids[0], evidenceIds: i % 10 === 9 ? [] : [...new Set(ids)],
      confidence: ['vaststaand', 'aanwijzing', 'onbevestigd'][i % 3], followupSent: FOLLOWUPS[i % 3], followupDate: i % 2 ? isoDay(i * 9, 1) : '',
      responseStatus: ANSWERS[i % 4], responseDate: i % 4 === 1 ? isoDay(i * 9, 3) : '',
    };
  });
  const tasks = [
    { id: 'task_1', title: 'Verslag OCJ opvragen', type: 'Document opvragen', deadline: '2026-09-15', eventId: 'ev_003', priority: 'high', note: '', status: 'open', createdAt: '2026-08-01T10:00:00.000Z' },
    { id: 'task_2', title: 'Bespreken met advocaat', type: 'Bespreken met advocaat/hulpverlener', deadline: '', eventId: '', priority: 'normal', note: '', status: 'doing', createdAt: '2026-08-01T10:00:00.000Z' },
  ];
  return {
    ...FRESH, caseName: CASE_NAME, actors, evidence, events, tasks,
    checklist: { decision: 'present', pv: 'missing', send: 'nvt', emails: 'unknown' }, financialStatus: 'partial',
  };
}

/** Each page's words with where they stand, from pdftotext's layout boxes. */
function pagesOf(pdfPath) {
  const layout = execFileSync('pdftotext', ['-bbox-layout', pdfPath, '-'], { encoding: 'utf8', maxBuffer: 64 << 20 });
  return [...layout.matchAll(/<page width="([\d.]+)" height="([\d.]+)">([\s\S]*?)<\/page>/g)].map(([, width, height, body]) => ({
    width: Number(width),
    height: Number(height),
    words: [...body.matchAll(/<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)<\/word>/g)]
      .map(([, yMin, yMax, word]) => ({ yMin: Number(yMin), yMax: Number(yMax), word: word.replace(/&amp;/g, '&').replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>') })),
  }));
}

const pageText = (page) => page.words.map((w) => w.word).join(' ');

test('the report printed to PDF: name and "pagina X van Y" on every page, the title first, whole rows, no half-empty page, no code', async () => {
  const page = await h.open(familyCourtDossier());
  const report = await download(page, 'handoffReportBtn');
  const viewer = await page.context().newPage();
  await viewer.setContent(report.text);
  const dir = await mkdtemp(join(tmpdir(), 'zelvo-report-'));
  try {
    const pdf = join(dir, 'rapport.pdf');
    await writeFile(pdf, await viewer.pdf({ preferCSSPageSize: true }));
    if (process.env.KEEP_PDF) await writeFile(process.env.KEEP_PDF, await viewer.pdf({ preferCSSPageSize: true }));
    const pages = pagesOf(pdf);
    const total = pages.length;
    assert.ok(total >= 4, `${total} pages`);

    pages.forEach((p, i) => {
      const words = pageText(p);
      assert.ok(words.includes(CASE_NAME), `page ${i + 1} names the dossier`);
      assert.ok(words.includes(`pagina ${i + 1} van ${total}`), `page ${i + 1}: "pagina ${i + 1} van ${total}"`);
    });
    assert.match(pageText(pages[0]), /ZELVO — overdrachtsrapport Dossier: Omgangsregeling Noah & Mila Gemaakt: 01\/09\/2026 om 10:00/);

    // A row's first and last word on one page.
    for (let n = 0; n < 60; n++) {
      const start = pages.findIndex((p) => p.words.some((w) => w.word === `R${pad(n)}start`));
      const end = pages.findIndex((p) => p.words.some((w) => w.word === `R${pad(n)}einde`));
      assert.ok(start >= 0 && start === end, `event ${n} on pages ${start + 1} and ${end + 1}`);
    }

    // Every page but the last filled past its middle (the page number in the bottom margin aside).
    const contentBottom = (p) => Math.max(...p.words.filter((w) => !/^pagina$|^\d+$|^van$/.test(w.word) || w.yMax < p.height - 60).map((w) => w.yMax));
    pages.slice(0, -1).forEach((p, i) => {
      assert.ok(contentBottom(p) > p.height * 0.6, `page ${i + 1} is filled to ${Math.round((contentBottom(p) / p.height) * 100)} %`);
    });

    // Plain Dutch: no stored code, every date one way, every piece and its whole digest listed.
    const all = pages.map(pageText).join(' ');
    const codes = all.match(/\b(nvt|yes|no|pending|doing|done|unknown|present|missing|high|normal|low|vaststaand|aanwijzing|onbevestigd|partial)\b/g);
    assert.equal(codes, null, 'no stored code');
    // A date stands as dd/mm/jjjj; the generated names keep theirs (JRB01-…-2025-05-05.pdf).
    assert.equal(all.match(/(?<![\w-])\d{4}-\d{2}-\d{2}(?![\w.-])/g), null, 'no date in its stored form');
    assert.match(all, /1 punt nog te controleren|\d+ punten nog te controleren/);
    for (let i = 0; i < 40; i++) assert.ok(all.includes(`Stuk ${i + 1} `), `piece ${i + 1} listed`);
    assert.match(all, /stukken \d+, \d+/);
  } finally {
    await rm(dir, { recursive: true, force: true });
    await viewer.close();
  }
});
