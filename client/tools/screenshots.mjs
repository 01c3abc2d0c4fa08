// Renders the page on the real launcher at four widths, light and dark, and in print, with a
// small filled dossier, into build/screenshots/ (PNG per width, whole and in slices; print as
// PNG and PDF; the focus indicator and a refused field cut out at the widest width).
//   ZELVO_LAUNCHER=build/native/zelvo-light node client/tools/screenshots.mjs [--out DIR]
import { mkdir } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startLauncher, launchBrowser, contextOptions, APP_URL, KEY } from '../test/e2e/harness.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const WIDTHS = [1280, 900, 620, 390, 320];
const TODAY = '2026-08-22T10:00:00+02:00';

/** A dossier that gives every panel something to show, dated around TODAY. */
export function sampleDossier() {
  const actors = [
    { id: 'actor_s1', name: 'Hulpverlener X', role: 'Hulpverlening', ref: 'Demo' },
    { id: 'actor_s2', name: 'Mr. Peeters', role: 'Advocaat', ref: 'AD-2026-014' },
  ];
  const evidence = [
    { id: 'doc_s1', name: 'bevestiging_telefoongesprek_01-08-2026.pdf', size: 48213, type: 'application/pdf',
      zelvoCode: 'JRB', zelvoNumber: '01', zelvoContent: 'bevestiging telefoongesprek', zelvoDate: '2026-08-01',
      zelvoDateSource: 'bestandsnaam', stored: true, hash: '9f2c4e1a7b3d5f60718293a4b5c6d7e8f90123456789abcdef0123456789abcd' },
    { id: 'doc_s2', name: 'verslag school juni.docx', size: 1288490, type: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
      zelvoCode: 'DOC', zelvoNumber: '01', zelvoContent: '', zelvoDate: '', zelvoDateSource: 'handmatig', stored: false, hash: '' },
    { id: 'doc_s3', name: 'bevestiging_telefoongesprek_01-08-2026 (1).pdf', size: 48213, type: 'application/pdf',
      zelvoCode: 'JRB', zelvoNumber: '02', zelvoContent: 'bevestiging telefoongesprek', zelvoDate: '2026-08-01',
      zelvoDateSource: 'bestandsnaam', stored: true, hash: '9f2c4e1a7b3d5f60718293a4b5c6d7e8f90123456789abcdef0123456789abcd' },
  ];
  const event = (id, date, type, title, desc, extra = {}) => ({
    id, date, type, title, desc, actorId: '', tags: [], evidenceId: '', confidence: 'onbevestigd',
    followupSent: 'nvt', followupDate: '', responseStatus: 'nvt', responseDate: '', ...extra,
  });
  const events = [
    event('ev_s1', '2026-06-02', 'School / hulpverlening', 'Oudercontact school', 'Gesprek met de klastitularis over afwezigheden.\nAfspraak: verslag volgt per mail.',
      { actorId: 'actor_s1', tags: ['school'], evidenceId: 'doc_s2', confidence: 'aanwijzing', followupSent: 'no' }),
    event('ev_s2', '2026-08-01', 'Gesprek / telefoon', 'Telefoongesprek met hulpverlener X', 'Er werd meegedeeld dat het verslag zou worden nagekeken en dat ik schriftelijk antwoord zou krijgen.',
      { actorId: 'actor_s1', tags: ['verslag', 'opvolging'], evidenceId: 'doc_s1', confidence: 'aanwijzing', followupSent: 'yes', followupDate: '2026-08-01', responseStatus: 'pending' }),
    event('ev_s3', '2026-08-20', 'E-mail', 'Vraag om ontbrekend verslag', 'Per mail gevraagd om het verslag en om bevestiging of het werd doorgestuurd.',
      { actorId: 'actor_s1', tags: ['ontbrekend document'], confidence: 'vaststaand', responseStatus: 'pending' }),
    event('ev_s4', '2026-08-21', 'Brief', 'Oudercontact school', 'Uitnodiging ontvangen voor een nieuw gesprek <met> "aanhalingstekens" & tekens.',
      { actorId: 'actor_s2', tags: ['school', 'School'], evidenceId: 'doc_s1', confidence: 'vaststaand', responseStatus: 'yes' }),
  ];
  const tasks = [
    { id: 'task_s1', title: 'Herinnering sturen over ontbrekend verslag', type: 'Herinnering sturen', deadline: '2026-08-25',
      eventId: 'ev_s3', priority: 'high', note: 'Kort en feitelijk herinneren.', status: 'open', createdAt: '2026-08-20T08:00:00.000Z' },
    { id: 'task_s2', title: 'Verslag school opvragen', type: 'Document opvragen', deadline: '2026-08-18',
      eventId: 'ev_s1', priority: 'normal', note: '', status: 'doing', createdAt: '2026-08-10T08:00:00.000Z' },
    { id: 'task_s3', title: 'Bespreken met advocaat', type: 'Bespreken met advocaat/hulpverlener', deadline: '',
      eventId: '', priority: 'low', note: '', status: 'done', createdAt: '2026-08-11T08:00:00.000Z' },
  ];
  const base = {
    caseName: 'Dossier 2026-01', events, evidence, tasks, actors,
    checklist: { decision: 'present', pv: 'missing', media: 'nvt' },
    snapshots: [], gapThreshold: 30, reminderThreshold: 14, financialStatus: 'partial',
  };
  const snapshot = {
    id: 'snap_s1', label: 'Vóór zitting 09-09-2026', createdAt: '2026-08-21T18:30:00.000Z',
    eventCount: events.length, fileCount: evidence.length, data: structuredClone(base),
  };
  return { ...base, snapshots: [snapshot] };
}

/** The full page again in readable slices (a whole page shrinks too far in a viewer). */
async function screenshotInParts(page, prefix, width, height = 1400) {
  const total = await page.evaluate(() => document.documentElement.scrollHeight);
  for (let y = 0, part = 1; y < total; y += height, part++) {
    const clip = { x: 0, y, width, height: Math.min(height, total - y) };
    await page.screenshot({ path: `${prefix}-part${part}.png`, fullPage: true, clip });
  }
}

/** The focus indicator on a button, a health item and a refused field, each cut out with its surroundings. */
async function focusShots(page, out) {
  const shoot = async (selector, name) => {
    await page.locator(selector).scrollIntoViewIfNeeded();
    const box = await page.locator(selector).boundingBox();
    const clip = { x: Math.max(0, box.x - 40), y: Math.max(0, box.y - 40), width: box.width + 80, height: box.height + 80 };
    await page.screenshot({ path: join(out, name), clip });
  };
  // Focus by keyboard, so the page shows the indicator it shows to keyboard users.
  const tabTo = async (selector) => {
    for (let i = 0; i < 300 && !(await page.evaluate((s) => document.activeElement.matches(s), selector)); i++) {
      await page.keyboard.press('Tab');
    }
  };
  await page.keyboard.press('Tab');
  await shoot('.skip-link', 'focus-skip-link.png');
  await tabTo('[data-nav="timeline"]');
  await shoot('.health-grid', 'focus-health-item.png');
  await tabTo('#eventForm button[type="submit"]');
  await page.fill('#eventTitle', '');
  await page.keyboard.press('Enter');
  await shoot('#entryCard', 'form-error.png');
  await tabTo('#exportBtn');
  await shoot('.backup-card .toolbar', 'focus-button.png');
  await page.evaluate(() => document.activeElement.blur());
}

function outArgument(argv) {
  const i = argv.indexOf('--out');
  return resolve(i === -1 ? join(ROOT, 'build/screenshots') : argv[i + 1]);
}

async function main() {
  const out = outArgument(process.argv.slice(2));
  await mkdir(out, { recursive: true });
  const launcher = await startLauncher();
  const browser = await launchBrowser();
  try {
    for (const width of WIDTHS) {
      const context = await browser.newContext(contextOptions({ viewport: { width, height: 900 } }));
      const page = await context.newPage();
      await page.clock.setFixedTime(new Date(TODAY));
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      await page.goto(APP_URL);
      await page.evaluate(([key, text]) => localStorage.setItem(key, text), [KEY, JSON.stringify(sampleDossier())]);
      await page.reload();
      await page.screenshot({ path: join(out, `page-${width}.png`), fullPage: true });
      await screenshotInParts(page, join(out, `page-${width}`), width);
      await page.emulateMedia({ colorScheme: 'dark' });
      await page.screenshot({ path: join(out, `page-${width}-dark.png`), fullPage: true });
      await page.emulateMedia({ colorScheme: 'light' });
      if (width === WIDTHS[0]) await focusShots(page, out);
      if (width === WIDTHS[0]) {
        await page.emulateMedia({ media: 'print' });
        await page.screenshot({ path: join(out, 'print.png'), fullPage: true });
        await screenshotInParts(page, join(out, 'print'), width);
        await page.pdf({ path: join(out, 'print.pdf'), format: 'A4', printBackground: true });
      }
      if (errors.length) console.error(`${width}px: ${errors.join('; ')}`);
      await context.close();
    }
    console.log(`screenshots in ${out}`);
  } finally {
    await browser.close();
    await launcher.stop();
  }
}

// Run as a program; imported (by the tests, for the sample dossier) it does nothing.
if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main().catch((err) => {
    console.error(err.message || err);
    process.exit(1);
  });
}
