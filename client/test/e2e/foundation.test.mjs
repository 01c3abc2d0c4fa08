// The page's frame in real Chromium on the real launcher: the skeleton, persistence across
// reloads, the liveness ping, the service-worker step in its three settings, two windows on
// one dossier and a save that the storage refuses.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  useHarness, openApp, readRecord, storeRecord, launchBrowser, contextOptions, limitStorage,
  APP_URL, ALIVE_PATH, KEY, PORT,
} from './harness.mjs';
import { build } from '../../tools/build.mjs';

const TEST_HOST = 'zelvo.test';
const h = useHarness();

function collectErrors(page) {
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  return errors;
}

/** Every element id of the page in document order, restricted to the ones listed. */
async function idsInOrder(page, expected) {
  const all = await page.evaluate(() => [...document.querySelectorAll('[id]')].map((e) => e.id));
  return all.filter((id) => expected.includes(id));
}

const SKELETON_IDS = [
  'installBtn', 'saveWarning',
  'healthOverall', 'dotTimeline', 'healthTimeline', 'dotEvidence', 'healthEvidence', 'dotMissing', 'healthMissing',
  'dotQuestions', 'healthQuestions', 'dotCalls', 'healthCalls', 'dotFinance', 'healthFinance',
  'dotContradictions', 'healthContradictions',
  'nowSection', 'nowDeadlines', 'nowAnswers', 'nowEvidence', 'nowUnsorted', 'nowList',
  'filterSection', 'filterQuery', 'filterActor', 'filterTag', 'filterFlag', 'resetFilters',
  'entryCard', 'eventForm', 'eventDate', 'eventType', 'eventTitle', 'eventDesc', 'eventActor', 'eventTags',
  'eventEvidence', 'eventConfidence', 'followupSent', 'followupDate', 'responseStatus', 'responseDate',
  'tasksSection', 'taskForm', 'taskTitle', 'taskType', 'taskDeadline', 'taskEvent', 'taskPriority', 'taskNote', 'taskList',
  'timelineSection', 'timeline', 'communicationSection', 'communicationOverview',
  'gapsSection', 'gapOverview', 'insightsSection', 'insights',
  'caseName', 'statEvents', 'statEvidence', 'statMissing', 'statFlags',
  'actorsCard', 'actorForm', 'actorName', 'actorRole', 'actorRef', 'actorList',
  'checklistCard', 'checklist', 'settingsCard', 'gapThreshold', 'reminderThreshold', 'financialStatus',
  'docControlCard', 'duplicateOverview', 'versionOverview',
  'autoNameAllBtn', 'fileInput', 'evidenceList',
  'snapshotCard', 'snapshotLabel', 'snapshotBtn', 'snapshotList',
  'exportBtn', 'importBtn', 'printBtn', 'handoffReportBtn', 'nameMapBtn', 'renameFolderBtn',
  'analysisFolderBtn', 'demoBtn', 'clearBtn', 'importFile',
];

const HEADINGS = [
  'ZELVO Light', 'Maak zichtbaar wat er gebeurde, wat je kunt bewijzen en wat nog ontbreekt.',
  'Dossiergezondheid', 'Wat moet ik nu doen?', 'Zoeken & filteren', 'Nieuwe gebeurtenis', 'Opvolging',
  'Acties & deadlines', 'Tijdlijn', 'Communicatie-overzicht', 'Gaten in tijdlijn & bewijs', 'ZELVO-signalen',
  'Dossier', 'Personen & instanties', 'Documentchecklist', 'Instellingen', 'Documentcontrole', 'Bewijsstukken',
  'Momentopnames', 'Back-up & rapport', 'Analysemap voor uitgebreide analyse', 'Belangrijk',
];

test('the page from the app address holds every section, id and heading of the skeleton in order', async () => {
  const context = await h.newContext();
  const page = await openApp(context);
  const errors = collectErrors(page);
  await page.reload();
  assert.equal(new URL(page.url()).href, APP_URL);
  assert.equal(await page.title(), 'ZELVO Light');
  assert.deepEqual(await idsInOrder(page, SKELETON_IDS), SKELETON_IDS);
  const headings = await page.$$eval('h1, h2, h3', (hs) => hs.map((x) => x.textContent.trim()));
  assert.deepEqual(headings.filter((t) => HEADINGS.includes(t)), HEADINGS);
  assert.deepEqual(await page.$$eval('[data-nav]', (items) => items.map((i) => [i.dataset.nav, i.tabIndex])), [
    ['timeline', 0], ['missing', 0], ['missing', 0], ['questions', 0], ['calls', 0], ['finance', 0], ['contradictions', 0],
  ]);
  assert.deepEqual(await page.$$eval('.app > .grid > main > .main-col > section', (s) => s.map((x) => x.id)), [
    'nowSection', 'filterSection', 'entryCard', 'tasksSection', 'timelineSection', 'communicationSection',
    'gapsSection', 'insightsSection',
  ]);
  assert.equal(await page.locator('#installBtn').isHidden(), true);
  assert.equal(await page.locator('#saveWarning').isHidden(), true);
  assert.equal(await page.locator('#importFile').isHidden(), true);
  assert.equal(await page.locator('#eventDate').inputValue(), await page.evaluate(() => {
    const d = new Date();
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  }));
  assert.equal(await page.locator('#fileInput').getAttribute('accept'), '.pdf,.doc,.docx,.xls,.xlsx,.jpg,.jpeg,.png,.eml,.msg,.txt');
  assert.equal(await page.locator('#fileInput').evaluate((i) => i.multiple), true);
  assert.equal(await page.locator('#importFile').getAttribute('accept'), '.json,.zip');
  assert.deepEqual(errors, []);
});

test('before the script runs, the counters show 0, 0% and N.v.t. and every dot is neutral', async () => {
  const context = await h.newContext({ javaScriptEnabled: false });
  const page = await context.newPage();
  await page.goto(APP_URL);
  const values = await page.evaluate(() => Object.fromEntries(
    [...document.querySelectorAll('[id^="health"], [id^="now"], [id^="stat"]')]
      .filter((e) => e.tagName === 'STRONG').map((e) => [e.id, e.textContent]),
  ));
  assert.deepEqual(values, {
    healthOverall: '0%', healthTimeline: '0%', healthEvidence: '0%', healthMissing: '0', healthQuestions: '0',
    healthCalls: '0', healthFinance: 'N.v.t.', healthContradictions: '0',
    nowDeadlines: '0', nowAnswers: '0', nowEvidence: '0', nowUnsorted: '0',
    statEvents: '0', statEvidence: '0', statMissing: '0', statFlags: '0',
  });
  assert.deepEqual(await page.$$eval('.dot', (dots) => dots.map((d) => d.className)), Array(7).fill('dot n'));
  assert.deepEqual(await page.$$eval('#gapThreshold option, #reminderThreshold option, #financialStatus option',
    (os) => os.filter((o) => o.selected).map((o) => o.value)), ['30', '14', 'nvt']);
});

test('a reload keeps the stored record, extra members included, and later saves keep it whole', async () => {
  const context = await h.newContext();
  const page = await openApp(context);
  const stored = {
    caseName: 'Dossier 2026-01',
    events: [{ id: 'ev_1', date: '2026-01-05', type: 'Brief', title: 'Brief school', desc: 'Ontvangen', tags: 'school' }],
    evidence: [], tasks: null, actors: [], snapshots: [],
    gapThreshold: 7, reminderThreshold: 21, financialStatus: 'partial',
    app: 'ZELVO Light', zelfGekozen: { blijft: true },
  };
  await storeRecord(page, stored);
  assert.equal(await page.locator('#caseName').inputValue(), 'Dossier 2026-01');
  assert.equal(await page.locator('#gapThreshold').inputValue(), '7');
  assert.equal(await page.locator('#reminderThreshold').inputValue(), '21');
  assert.equal(await page.locator('#financialStatus').inputValue(), 'partial');
  await page.reload();
  assert.deepEqual(await readRecord(page), stored, 'loading alone writes nothing');

  await page.selectOption('#gapThreshold', '60');
  await page.reload();
  const saved = await readRecord(page);
  assert.deepEqual(Object.keys(saved), ['caseName', 'events', 'evidence', 'tasks', 'actors', 'checklist', 'snapshots',
    'gapThreshold', 'reminderThreshold', 'financialStatus', 'app', 'zelfGekozen']);
  assert.equal(saved.gapThreshold, 60);
  assert.deepEqual(saved.tasks, []);
  assert.deepEqual(saved.checklist, {});
  assert.deepEqual(saved.events, stored.events);
  assert.deepEqual(saved.zelfGekozen, { blijft: true });
  assert.equal(await page.locator('#gapThreshold').inputValue(), '60');
});

test('an unreadable stored text starts a fresh dossier without a message and is replaced at the first save', async () => {
  const context = await h.newContext();
  const page = await openApp(context);
  const errors = collectErrors(page);
  await page.evaluate((key) => localStorage.setItem(key, '{"events": [kapot'), KEY);
  await page.reload();
  assert.equal(await page.locator('#caseName').inputValue(), '');
  await page.locator('#caseName').fill('Nieuw');
  assert.equal((await readRecord(page)).caseName, 'Nieuw');
  assert.deepEqual(errors, []);
});

test('the page pings the alive route at once and every 30 seconds, GET and uncached', async () => {
  const context = await h.newContext();
  const pings = [];
  context.on('request', (request) => {
    if (new URL(request.url()).pathname === ALIVE_PATH) pings.push({ method: request.method(), at: Date.now() });
  });
  // The pings the page has sent so far, counted as it sends them: the requests seen above reach
  // the test later, so they cannot tell that none was sent.
  await context.addInitScript((path) => {
    const send = window.fetch;
    window.pingsSent = 0;
    window.fetch = function fetch(resource, ...rest) {
      if (resource === path) window.pingsSent += 1;
      return send.call(this, resource, ...rest);
    };
  }, ALIVE_PATH);
  const sent = () => page.evaluate(() => window.pingsSent);
  // The clock stands still from the start: the ticks come when the test moves it, however
  // long the page took to start.
  const page = await openApp(context, { now: '2026-08-22T10:00:00+02:00', paused: true });
  await page.waitForLoadState('load');
  await expectCount(() => pings.length, 1);
  await page.clock.runFor(29000);
  assert.equal(await sent(), 1, 'not before 30 s');
  await page.clock.runFor(1000);
  assert.equal(await sent(), 2);
  await expectCount(() => pings.length, 2);
  await page.clock.runFor(60000);
  assert.equal(await sent(), 4);
  await expectCount(() => pings.length, 4);
  assert.ok(pings.every((p) => p.method === 'GET'));
  const response = await page.evaluate(async (path) => {
    const r = await fetch(path, { cache: 'no-store' });
    return { status: r.status, cache: r.headers.get('cache-control') };
  }, ALIVE_PATH);
  assert.deepEqual(response, { status: 204, cache: 'no-store' });
});

test('the page also pings when opened on the host name localhost', async () => {
  const context = await h.newContext();
  const pings = [];
  context.on('request', (r) => { if (r.url().includes(ALIVE_PATH)) pings.push(r.url()); });
  const page = await openApp(context, { url: `http://localhost:${PORT}/?v=21` });
  await expectCount(() => pings.length, 1);
  assert.equal(new URL(pings[0]).host, `localhost:${PORT}`);
  assert.equal(await page.title(), 'ZELVO Light');
});

test('on the loopback, workers and caches of earlier visits are removed while the dossier stays', async () => {
  const context = await h.newContext();
  const page = await openApp(context);
  // An earlier release that registered a worker and filled caches on this origin.
  await page.evaluate(async (key) => {
    // That release kept the record in local storage, and the file store at its first version.
    localStorage.setItem(key, JSON.stringify({ caseName: 'Blijft', events: [], evidence: [{ id: 'doc_1', name: 'bewijs.txt' }] }));
    const reg = await navigator.serviceWorker.register('./sw.js');
    await new Promise((resolve) => {
      const worker = reg.installing || reg.waiting || reg.active;
      if (worker.state === 'activated') resolve();
      worker.addEventListener('statechange', () => worker.state === 'activated' && resolve());
    });
    const old = await caches.open('zelvo-light-v20');
    await old.put('/oud.txt', new Response('oud'));
    await new Promise((resolve, reject) => {
      const open = indexedDB.open('zelvo_light_files_v1', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('files');
      open.onsuccess = () => {
        const tx = open.result.transaction('files', 'readwrite');
        tx.objectStore('files').put(new Blob(['bewijs']), 'doc_1');
        tx.oncomplete = () => { open.result.close(); resolve(); };
        tx.onerror = () => reject(tx.error);
      };
      open.onerror = () => reject(open.error);
    });
  }, KEY);
  assert.ok((await page.evaluate(() => caches.keys())).length >= 1);

  const leftovers = () => page.evaluate(async () => ({
    registrations: (await navigator.serviceWorker.getRegistrations()).length,
    caches: await caches.keys(),
  }));
  await page.reload();
  await expectCount(async () => (await leftovers()).registrations, 0);
  await expectCount(async () => (await leftovers()).caches.includes('zelvo-light-v20'), false);
  // The unregistered worker still serves the page that removed it and may store a copy
  // or two once more; the next start removes those, and nothing brings a worker back.
  await page.reload();
  await expectCount(async () => JSON.stringify(await leftovers()), JSON.stringify({ registrations: 0, caches: [] }));
  assert.equal(await page.evaluate(() => navigator.serviceWorker.controller), null);
  assert.equal((await readRecord(page)).caseName, 'Blijft');
  assert.equal(await page.locator('#caseName').inputValue(), 'Blijft');
  const blob = await page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('zelvo_light_files_v1');
    open.onsuccess = () => {
      const get = open.result.transaction('files').objectStore('files').get('doc_1');
      get.onsuccess = async () => { resolve(get.result ? await get.result.text() : null); open.result.close(); };
      get.onerror = () => reject(get.error);
    };
    open.onerror = () => reject(open.error);
  }));
  assert.equal(blob, 'bewijs');
});

test('served from another web address the worker registers, and offline the cache serves the app', async (t) => {
  const browser = await launchBrowser({ hostNames: [TEST_HOST] });
  t.after(() => browser.close());
  const context = await browser.newContext(contextOptions());
  const pings = [];
  context.on('request', (r) => { if (r.url().includes(ALIVE_PATH)) pings.push(r.url()); });
  const page = await context.newPage();
  const errors = collectErrors(page);
  const base = `http://${TEST_HOST}:${PORT}/`;
  await page.goto(`${base}?v=21`);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 15000 });
  const cached = await page.evaluate(async () => {
    const cache = await caches.open('zelvo-light-v21');
    return (await cache.keys()).map((r) => new URL(r.url).pathname);
  });
  for (const path of ['/', '/index.html', '/manifest.webmanifest', '/icon-192.png', '/icon-512.png']) {
    assert.ok(cached.includes(path), `${path} cached`);
  }
  assert.ok(!cached.includes('/sw.js'));
  // A GET that the network answers with 404 is stored too, and served from then on.
  assert.equal(await page.evaluate(async () => (await fetch('/ontbreekt.txt')).status), 404);
  // The worker stores its copy after answering; going offline before that would test nothing stored.
  await expectCount(() => page.evaluate(async () => (await caches.match('/ontbreekt.txt'))?.status ?? null), 404);

  await context.setOffline(true);
  await page.reload();
  assert.equal(await page.title(), 'ZELVO Light');
  assert.ok(await page.locator('#nowSection').isVisible());
  const offline = await page.evaluate(async () => {
    const get = async (path) => {
      const r = await fetch(path);
      return { status: r.status, type: r.headers.get('content-type'), size: (await r.arrayBuffer()).byteLength };
    };
    return {
      manifest: await get('manifest.webmanifest'),
      small: await get('icon-192.png'),
      large: await get('icon-512.png'),
      missing: await get('ontbreekt.txt'),
      never: await (await fetch('nooit-gevraagd.txt')).text(),
    };
  });
  assert.equal(offline.manifest.status, 200);
  assert.equal(offline.small.type, 'image/png');
  assert.ok(offline.large.size > offline.small.size);
  assert.equal(offline.missing.status, 404);
  assert.match(offline.never, /<title>ZELVO Light<\/title>/, 'a file never stored gets the stored page');
  const post = await page.evaluate(() => fetch('/ergens-heen', { method: 'POST', body: 'x' }).then(() => 'answered', () => 'failed'));
  assert.equal(post, 'failed', 'a POST is left to the network, which is gone');
  assert.equal(pings.length, 0, 'no liveness ping from another host');
  assert.deepEqual(errors, []);
});

test('opened straight from a file the page runs, registers no worker and never pings', async (t) => {
  const dir = await mkdtemp(join(tmpdir(), 'zelvo-file-'));
  t.after(() => rm(dir, { recursive: true, force: true }));
  await build({ out: dir });
  const context = await h.newContext();
  // Records every use of the worker interface, where the browser offers one for files.
  await context.addInitScript(() => {
    window.__workerCalls = [];
    const sw = navigator.serviceWorker;
    if (!sw) return;
    for (const name of ['register', 'getRegistrations']) {
      const original = sw[name].bind(sw);
      sw[name] = (...args) => { window.__workerCalls.push(name); return original(...args); };
    }
  });
  const requests = [];
  context.on('request', (r) => requests.push(r.url()));
  const page = await context.newPage();
  const errors = collectErrors(page);
  await page.goto(pathToFileURL(join(dir, 'index.html')).href);
  await page.waitForLoadState('load');
  await page.waitForTimeout(300);
  assert.notEqual(await page.locator('#eventDate').inputValue(), '', 'the start ran to its end');
  assert.ok(requests.every((url) => url.startsWith('file:')), 'nothing requested from a server');
  assert.deepEqual(await page.evaluate(() => window.__workerCalls), []);
  assert.deepEqual(errors, []);
});

test('a save in one window is adopted by the other, so neither writes back an older dossier', async () => {
  const context = await h.newContext();
  const first = await openApp(context);
  const second = await openApp(context);
  await first.locator('#caseName').fill('Dossier A');
  await first.selectOption('#gapThreshold', '60');
  await expectCount(() => second.locator('#gapThreshold').inputValue(), '60');
  assert.equal(await second.locator('#caseName').inputValue(), 'Dossier A');

  // The second window's next change builds on the first window's record. Storage reaches
  // the other window's process a moment later, so the reads there wait for it. One window
  // edits at a time: each continues there before its change.
  const continueIn = async (page) => {
    await page.click('#takeOverBtn');
    await page.waitForFunction(() => document.getElementById('lockBanner').classList.contains('hidden'));
  };
  const settingsSeenBy = async (page) => {
    const { caseName, gapThreshold, reminderThreshold, financialStatus } = (await readRecord(page)) || {};
    return JSON.stringify({ caseName, gapThreshold, reminderThreshold, financialStatus });
  };
  await continueIn(second);
  await second.selectOption('#financialStatus', 'complete');
  const afterSecond = JSON.stringify({ caseName: 'Dossier A', gapThreshold: 60, reminderThreshold: 14, financialStatus: 'complete' });
  assert.equal(await settingsSeenBy(second), afterSecond);
  await expectCount(() => settingsSeenBy(first), afterSecond);
  await expectCount(() => first.locator('#financialStatus').inputValue(), 'complete');

  // And back again: the first window's copy is the newest, not its own older one.
  await continueIn(first);
  await first.selectOption('#reminderThreshold', '30');
  const afterFirst = JSON.stringify({ caseName: 'Dossier A', gapThreshold: 60, reminderThreshold: 30, financialStatus: 'complete' });
  assert.equal(await settingsSeenBy(first), afterFirst);
  await expectCount(() => settingsSeenBy(second), afterFirst);
  await expectCount(() => second.locator('#reminderThreshold').inputValue(), '30');
});

test('a save that the full storage refuses shows a lasting warning until a save succeeds again', async () => {
  const context = await h.newContext();
  await limitStorage(context, 8 << 20);
  const page = await openApp(context);
  await page.locator('#caseName').fill('Dossier');
  const warning = page.locator('#saveWarning');
  assert.equal(await warning.isHidden(), true);
  assert.equal(await warning.getAttribute('role'), 'alert');

  // Fill the origin's storage up to the last few bytes, in a database of its own, with what no compression shrinks.
  await page.evaluate(async () => {
    const db = await new Promise((resolve) => {
      const open = indexedDB.open('vulling', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('vulling');
      open.onsuccess = () => resolve(open.result);
    });
    const noise = (size) => {
      const bytes = new Uint8Array(size);
      for (let at = 0; at < size; at += 65536) crypto.getRandomValues(bytes.subarray(at, Math.min(size, at + 65536)));
      return bytes;
    };
    let size = 1 << 22;
    for (let i = 0; size >= 1; i++) {
      const stored = await new Promise((resolve) => {
        const tx = db.transaction('vulling', 'readwrite');
        tx.objectStore('vulling').put(noise(size), i);
        tx.oncomplete = () => resolve(true);
        tx.onabort = () => resolve(false);
      });
      if (!stored) size = Math.floor(size / 2);
    }
    db.close();
  });
  await page.locator('#caseName').pressSequentially(' met een veel langere naam');
  await warning.waitFor({ state: 'visible' });
  assert.match(await warning.textContent(), /niet opgeslagen/);
  assert.match(await warning.textContent(), /Exporteer dossier/);
  assert.equal((await readRecord(page)).caseName.length < 'Dossier met een veel langere naam'.length, true);

  await page.selectOption('#gapThreshold', '90'); // still full: the warning stays
  assert.equal((await readRecord(page)).gapThreshold, 30);
  assert.equal(await warning.isVisible(), true);

  await page.evaluate(() => new Promise((resolve, reject) => {
    const request = indexedDB.deleteDatabase('vulling');
    request.onsuccess = resolve;
    request.onerror = () => reject(request.error);
  }));
  await page.selectOption('#gapThreshold', '14');
  await warning.waitFor({ state: 'hidden' });
  const stored = await readRecord(page);
  assert.equal(stored.caseName, 'Dossier met een veel langere naam');
  assert.equal(stored.gapThreshold, 14);
});

/** The browser's install offer, as the page receives it: cancellable, with prompt() and userChoice. */
const offerInstall = (page) => page.evaluate(() => {
  window.__prompts = window.__prompts || 0;
  const event = new Event('beforeinstallprompt', { cancelable: true });
  event.prompt = () => { window.__prompts += 1; };
  event.userChoice = Promise.resolve({ outcome: 'dismissed' });
  window.dispatchEvent(event);
  return event.defaultPrevented;
});

test('"Installeer app" is not offered where an installed copy could not start: the launcher\'s window, a file', async (t) => {
  const local = await openApp(await h.newContext());
  assert.equal(await offerInstall(local), true, 'the browser prompt of its own is held back');
  assert.equal(await local.locator('#installBtn').isHidden(), true, 'in the launcher\'s window');
  await local.evaluate(() => document.getElementById('installBtn').click());
  assert.equal(await local.evaluate(() => window.__prompts), 0);

  const dir = await mkdtemp(join(tmpdir(), 'zelvo-file-'));
  t.after(() => rm(dir, { recursive: true, force: true }));
  await build({ out: dir });
  const fromFile = await openApp(await h.newContext(), { url: pathToFileURL(join(dir, 'index.html')).href });
  assert.equal(await offerInstall(fromFile), true);
  assert.equal(await fromFile.locator('#installBtn').isHidden(), true, 'opened from a file');
});

test('from another web address "Installeer app" shows once the worker keeps the files, prompts once and hides again', async (t) => {
  const browser = await launchBrowser({ hostNames: [TEST_HOST] });
  t.after(() => browser.close());
  const page = await openApp(await browser.newContext(contextOptions()), { url: `http://${TEST_HOST}:${PORT}/?v=21` });
  const button = page.locator('#installBtn');
  const clickHidden = () => page.evaluate(() => document.getElementById('installBtn').click());
  await clickHidden(); // hidden and without an offer: nothing happens
  assert.equal(await button.isHidden(), true);

  assert.equal(await offerInstall(page), true, 'the browser prompt of its own is held back');
  await page.evaluate(() => navigator.serviceWorker.ready);
  await button.waitFor();
  assert.equal(await button.textContent(), 'Installeer app');
  await button.click();
  await expectCount(() => button.isHidden(), true);
  assert.equal(await page.evaluate(() => window.__prompts), 1);
  await clickHidden(); // the offer was used up
  assert.equal(await page.evaluate(() => window.__prompts), 1);

  await offerInstall(page);
  assert.equal(await button.isVisible(), true);
  await page.evaluate(() => window.dispatchEvent(new Event('appinstalled')));
  assert.equal(await button.isHidden(), true);
});

test('layout follows the width: one column at 900 px, one field per row at 620 px', async () => {
  const context = await h.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await openApp(context);
  const box = (selector) => page.locator(selector).first().boundingBox();
  const layout = async () => {
    const main = await box('.main-col');
    const side = await box('.side-col');
    const date = await box('#eventDate');
    const type = await box('#eventType');
    return {
      sideBelowMain: side.y >= main.y + main.height - 1,
      pillShown: await page.locator('.pill.privacy').isVisible(),
      fieldsSideBySide: Math.abs(date.y - type.y) < 2 && type.x > date.x,
    };
  };
  const cases = [
    [1280, { sideBelowMain: false, pillShown: true, fieldsSideBySide: true }],
    [901, { sideBelowMain: false, pillShown: true, fieldsSideBySide: true }],
    [900, { sideBelowMain: true, pillShown: false, fieldsSideBySide: true }],
    [621, { sideBelowMain: true, pillShown: false, fieldsSideBySide: true }],
    [620, { sideBelowMain: true, pillShown: false, fieldsSideBySide: false }],
    [390, { sideBelowMain: true, pillShown: false, fieldsSideBySide: false }],
  ];
  for (const [width, expected] of cases) {
    await page.setViewportSize({ width, height: 900 });
    assert.deepEqual(await layout(), expected, `${width} px`);
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `nothing wider than the window at ${width} px (${overflow} px too wide)`);
  }
});

test('the printout leaves out the header, introduction, forms, settings, people, snapshots and backup', async () => {
  const context = await h.newContext();
  const page = await openApp(context);
  await page.emulateMedia({ media: 'print' });
  const shown = async (selector) => page.locator(selector).first().isVisible();
  const printed = ['.health-card', '#nowSection', '#taskList', '#timelineSection', '#communicationSection',
    '#gapsSection', '#insightsSection', '#caseName', '#checklistCard', '#docControlCard', '#evidenceList',
    '.closing-card', '.footer'];
  const left = ['.topbar', '.hero', '#entryCard', '#settingsCard', '#filterSection', '#taskForm', '#actorsCard',
    '#autoNameAllBtn', '.file-box', '#snapshotCard', '#exportBtn'];
  for (const selector of printed) assert.equal(await shown(selector), true, `${selector} printed`);
  for (const selector of left) assert.equal(await shown(selector), false, `${selector} not printed`);
  const grid = await page.locator('.grid').evaluate((g) => getComputedStyle(g).display);
  assert.equal(grid, 'block', 'one flow: main column, then side column');
});

/** Polls until the value (or the awaited value) equals the expected one, up to 5 s. */
async function expectCount(read, expected, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  let value;
  for (;;) {
    value = await read();
    if (value === expected) return;
    if (Date.now() > deadline) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.equal(value, expected);
}
