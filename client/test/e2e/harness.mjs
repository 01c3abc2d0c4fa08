// End-to-end harness: the real launcher binary and Debian's Chromium, driven by playwright-core.
//
// Typical use in a test file:
//
//   import { test } from 'node:test';
//   import { useHarness, openApp, readRecord } from './harness.mjs';
//   const h = useHarness();                        // launcher + browser for the whole file
//   test('adds an event', async () => {
//     const context = await h.newContext();        // fresh storage per test
//     const page = await openApp(context, { now: '2026-08-22T10:00:00' });
//     ...
//     assert.equal((await readRecord(page)).events.length, 1);
//   });
//
// API
//   APP_URL, ORIGIN, IDENTITY_URL, ALIVE_PATH, KEY    fixed addresses and the storage key
//   startLauncher({ launcher, env })   → Launcher { child, home, calls(), stop() }
//       runs the binary (ZELVO_LAUNCHER, default build/native/zelvo-light) with a temporary
//       HOME/XDG folders and fake `microsoft-edge`, `microsoft-edge-stable` and `xdg-open` first
//       on PATH; each fake appends its arguments (one JSON array per line) to a file that
//       calls() reads back. Resolves once IDENTITY_URL answers; stop() ends its process group.
//   chromiumPath()                      Debian's chromium from PATH, else /usr/bin/chromium
//   browserArgs(extra)                  the launch flags every browser here needs
//   launchBrowser({ args, hostNames })  headless Chromium; hostNames (e.g. ['zelvo.test'])
//       resolve to 127.0.0.1 and count as secure origins on port 38421
//   launchPersistent(dir, { args, hostNames, ...contextOptions })  a persistent context
//   killBrowser(dir)                    SIGKILL to the main process of the browser running on the profile
//       `dir` (found by its --user-data-dir in /proc/*/cmdline), as a crash or a power cut ends it;
//       resolves once the process is gone
//   contextOptions(extra)               locale nl-BE, timezone Europe/Brussels, downloads on
//   openApp(context, { now, paused, fixedTime, url, dialogs })  → page on APP_URL (or url), its
//       errors gathered in page.errors from the start; resolves (and so does its page.reload())
//       once the start has drawn every panel (startDrawn);
//       now: install the page clock at that moment (timers can then be fast-forwarded);
//       paused: with now, the clock stands still at that moment from the page's first script on,
//       so timers the start sets fire exactly when the test runs the clock past them;
//       fixedTime: freeze Date at that moment; dialogs: see handleDialogs
//   handleDialogs(page, answers)        one dialog listener; each dialog takes the next answer
//       ('accept', 'dismiss' or a text for a prompt; accept when none is left) and its
//       { type, message, defaultValue } is pushed to the returned array
//   answerNextDialog(page, answer)      one listener for exactly the next dialog, answered 'accept' or
//       dismissed; resolves with its { type, message }
//   dialogMessage(page, n)              the message of the n-th dialog that handleDialogs saw, once it came
//   statusText(page, id)                the text of the status line `id` once it says something and no long
//       job runs (a job empties its line as it starts): where successes and failures stay on the page
//   readRecord(page)                    the stored Dossier (as JSON would give it, snapshot payloads read
//       back) or null; read from the browser's database as the page lays it out (domain/recordlayout.js)
//   storeRecord(page, record)           writes the record into the database, as the page would store
//       it, and reloads the page
//   writeRecord(page, record)           the same without the reload
//   saveFromAnotherWindow(page, change) changes the stored record as another window's save would
//       (change(record) edits it in place) and tells the page through the broadcast channel
//   waitForRecord(page, test)           resolves with the stored record once test(record) is true
//   waitInPage(page, fn, arg, { timeoutMs })  resolves with fn(arg)'s value, run in the page until it is
//       truthy; for an fn that awaits (page.waitForFunction takes a promise as the truthy value it waits for)
//   limitStorage(context, bytes)        the browser's storage quota for the origin, for this context: set
//       before any page of the app writes (the database counts the room left from its first write on)
//   FRESH                               the empty Dossier as the page stores it
//   file(name, content, mimeType, lastModifiedMs)  a file for setInputFiles
//   download(page, action)              → { name, bytes, text } of the download that action (a function,
//       or the id of a button to click) causes
//   removeByCard(page, kind, id, scope)  deletes a record as the user does: opens its card for editing
//       ([data-edit-<kind>]) unless it is open, and presses the card's delete button ([data-del-<kind>]); kind is
//       ev, task, actor or doc; scope: a selector the card stands in
//   openEvidence(page, id)              opens the evidence item's card for editing (its fields and buttons
//       come with that), from its row or its card
//   evidenceView(page, view)            shows the evidence list as 'compact' rows or 'full' cards
//   PANELS                              the ids of the panels' places, from the page's own list of panels
//   markPanels(page), rebuiltPanels(page)  mark the panels' content; later, the ids of panels rebuilt since
//   useHarness({ args, hostNames, page })  node:test hooks: before() starts launcher and browser,
//       after() stops both; returns { launcher, browser, newContext(options), open(record, options) };
//       contexts made through newContext are closed after each test, and the test fails when any
//       of their pages reported a Content-Security-Policy violation (see watchPolicy).
//       open: a page of a new context with the record (when given) in storage before its first
//       load (written from a document of the origin that runs no page script), so reloads keep
//       the page's own changes. Its options (defaults: useHarness's `page`): init (one init script or a list),
//       pauseAt (a moment from which no page timer fires unless the test advances the clock),
//       and openApp's own (now, fixedTime, url, dialogs).
//   watchPolicy(context, list = [])     → list that collects every policy violation its pages
//       report, as the violation event and as the browser's console message
import { after, afterEach, before } from 'node:test';
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import {
  chmod, mkdtemp, readFile, readdir, rm, writeFile, mkdir,
} from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { delimiter, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { PANELS as PAGE_PANELS } from '../../src/page/main.js';
import { placeIds } from '../../src/page/panels.js';
import {
  RECORD_DB_NAME, RECORD_DB_VERSION, RECORD_STORES, PARTS, ITEMS, SNAPSHOTS, PAYLOADS, createRecordWriter, assembleRecord,
  hasStoredPayload,
} from '../../src/domain/recordlayout.js';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');

export const ORIGIN = 'http://127.0.0.1:38421';
export const APP_URL = `${ORIGIN}/?v=21`;
export const IDENTITY_URL = `${ORIGIN}/__zelvo_identity`;
export const ALIVE_PATH = '/__zelvo_alive';
export const KEY = 'zelvo_light_app_v1';
export const PORT = 38421;

const FAKE_PROGRAMS = ['microsoft-edge', 'microsoft-edge-stable', 'xdg-open'];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function launcherPath() {
  return resolve(process.env.ZELVO_LAUNCHER || join(ROOT, 'build/native/zelvo-light'));
}

async function writeFakePrograms(binDir, callsFile) {
  await mkdir(binDir, { recursive: true });
  for (const name of FAKE_PROGRAMS) {
    const script = `#!/bin/sh
# Records how it was called, as one JSON array per line, and exits.
node -e 'process.stdout.write(JSON.stringify([process.argv[1], ...process.argv.slice(2)]) + "\\n")' ${name} "$@" >> '${callsFile}'
exit 0
`;
    const file = join(binDir, name);
    await writeFile(file, script);
    await chmod(file, 0o755);
  }
}

async function identityAnswers() {
  try {
    const res = await fetch(IDENTITY_URL, { signal: AbortSignal.timeout(500) });
    return res.status === 200 && res.headers.has('x-zelvo-app');
  } catch {
    return false;
  }
}

export async function startLauncher({ launcher = launcherPath(), env = {}, timeoutMs = 15000 } = {}) {
  if (!existsSync(launcher)) {
    throw new Error(`Launcher not found at ${launcher}: run "make native" or set ZELVO_LAUNCHER`);
  }
  if (await identityAnswers()) {
    throw new Error(`Port ${PORT} is already served by another instance; stop it first`);
  }
  const home = await mkdtemp(join(tmpdir(), 'zelvo-e2e-'));
  const binDir = join(home, 'fake-bin');
  const callsFile = join(home, 'calls.jsonl');
  await writeFakePrograms(binDir, callsFile);
  const child = spawn(launcher, [], {
    detached: true, // own process group, so stop() reaches anything it started
    stdio: ['ignore', 'ignore', 'pipe'],
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: join(home, '.local/share'),
      XDG_CONFIG_HOME: join(home, '.config'),
      XDG_CACHE_HOME: join(home, '.cache'),
      PATH: `${binDir}${delimiter}${process.env.PATH}`,
      ...env,
    },
  });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((r) => child.once('exit', (code, signal) => r({ code, signal })));

  const deadline = Date.now() + timeoutMs;
  while (!(await identityAnswers())) {
    if (child.exitCode !== null || child.signalCode !== null) {
      throw new Error(`Launcher ended before serving (exit ${child.exitCode}) ${stderr}`);
    }
    if (Date.now() > deadline) {
      killGroup(child, 'SIGKILL');
      throw new Error(`Launcher did not answer ${IDENTITY_URL} within ${timeoutMs} ms`);
    }
    await sleep(50);
  }

  return {
    child,
    home,
    exited,
    async calls() {
      try {
        const lines = (await readFile(callsFile, 'utf8')).split('\n').filter(Boolean);
        return lines.map((l) => JSON.parse(l));
      } catch {
        return [];
      }
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        killGroup(child, 'SIGTERM');
        const done = await Promise.race([exited, sleep(3000).then(() => null)]);
        if (!done) {
          killGroup(child, 'SIGKILL');
          await exited;
        }
      }
      await rm(home, { recursive: true, force: true });
    },
  };
}

function killGroup(child, signal) {
  try {
    process.kill(-child.pid, signal);
  } catch {
    // already gone
  }
}

export function chromiumPath() {
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    const candidate = join(dir, 'chromium');
    if (dir && existsSync(candidate)) return candidate;
  }
  return '/usr/bin/chromium';
}

/** Launch flags: outside hosts unreachable (Chromium calls out at start otherwise); localhost stays. */
export function browserArgs({ args = [], hostNames = [] } = {}) {
  const maps = hostNames.map((name) => `MAP ${name} 127.0.0.1`);
  const rules = [...maps, 'MAP * ~NOTFOUND', 'EXCLUDE 127.0.0.1', 'EXCLUDE localhost'].join(' , ');
  const secure = hostNames.map((name) => `http://${name}:${PORT}`);
  return [
    `--host-resolver-rules=${rules}`,
    ...(secure.length ? [`--unsafely-treat-insecure-origin-as-secure=${secure.join(',')}`] : []),
    ...args,
  ];
}

export function launchBrowser({ args, hostNames } = {}) {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: browserArgs({ args, hostNames }),
  });
}

export function contextOptions(extra = {}) {
  return { locale: 'nl-BE', timezoneId: 'Europe/Brussels', acceptDownloads: true, ...extra };
}

export function launchPersistent(userDataDir, { args, hostNames, ...options } = {}) {
  return chromium.launchPersistentContext(userDataDir, {
    executablePath: chromiumPath(),
    headless: true,
    args: browserArgs({ args, hostNames }),
    ...contextOptions(options),
  });
}

/** The ids of the processes whose command line holds every one of `args`. */
async function processesWith(args) {
  const found = [];
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let parts;
    try {
      parts = (await readFile(`/proc/${entry}/cmdline`, 'utf8')).split('\0');
    } catch {
      continue; // ended meanwhile
    }
    if (args.every((arg) => (typeof arg === 'function' ? arg(parts) : parts.includes(arg)))) found.push(Number(entry));
  }
  return found;
}

const isAlive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

export async function killBrowser(userDataDir, { timeoutMs = 15000 } = {}) {
  const main = await processesWith([`--user-data-dir=${userDataDir}`, (parts) => !parts.some((part) => part.startsWith('--type='))]);
  if (main.length !== 1) throw new Error(`expected one browser on ${userDataDir}, found ${main.length}`);
  process.kill(main[0], 'SIGKILL');
  const deadline = Date.now() + timeoutMs;
  // Its children follow it down; the profile is free once none of them runs.
  while ((await processesWith([`--user-data-dir=${userDataDir}`])).some(isAlive)) {
    if (Date.now() > deadline) throw new Error('the browser did not end after SIGKILL');
    await sleep(20);
  }
}

export function handleDialogs(page, answers = []) {
  const seen = [];
  const queue = [...answers];
  page.on('dialog', async (dialog) => {
    seen.push({ type: dialog.type(), message: dialog.message(), defaultValue: dialog.defaultValue() });
    const answer = queue.length ? queue.shift() : 'accept';
    if (answer === 'dismiss') await dialog.dismiss();
    else if (answer === 'accept') await dialog.accept();
    else await dialog.accept(String(answer));
  });
  return seen;
}

export async function openApp(context, { now, paused = false, fixedTime, url = APP_URL, dialogs } = {}) {
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  if (now !== undefined) await page.clock.install({ time: new Date(now) });
  if (now !== undefined && paused) await page.clock.pauseAt(new Date(now));
  if (fixedTime !== undefined) await page.clock.setFixedTime(new Date(fixedTime));
  if (dialogs !== undefined) page.dialogs = handleDialogs(page, dialogs);
  await page.goto(url);
  await startDrawn(page);
  // A reload starts the page anew: it too resolves only once the start has drawn every panel.
  const reload = page.reload.bind(page);
  page.reload = async (...args) => {
    const response = await reload(...args);
    await startDrawn(page);
    return response;
  };
  return page;
}

/**
 * Resolves once the opened page has drawn every panel: the start draws the panels below the
 * top of the window after its first frame, which may come after the load event. This waits for
 * the next frame the same way and then for a message posted after the page's own.
 */
export function startDrawn(page) {
  return page.evaluate(() => new Promise((resolve) => {
    // The start draws once it has read the record from the database: until then the page is loading.
    const whenLoaded = (then) => {
      if (!document.documentElement.classList.contains('loading')) {
        then();
        return;
      }
      const watch = new MutationObserver(() => {
        if (document.documentElement.classList.contains('loading')) return;
        watch.disconnect();
        then();
      });
      watch.observe(document.documentElement, { attributes: true, attributeFilter: ['class'] });
    };
    const afterMessage = () => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        channel.port1.close();
        resolve();
      };
      channel.port2.postMessage(null);
    };
    whenLoaded(() => {
      if (document.visibilityState === 'hidden') {
        afterMessage();
        return;
      }
      const observer = new ResizeObserver(() => {
        observer.disconnect();
        afterMessage();
      });
      observer.observe(document.documentElement);
    });
  })).catch(() => {});
}

/** One listener for exactly the next dialog: answered as asked, resolves with its type and message. */
export function answerNextDialog(page, answer) {
  return new Promise((resolve) => {
    page.once('dialog', async (dialog) => {
      if (answer === 'accept') await dialog.accept();
      else await dialog.dismiss();
      resolve({ type: dialog.type(), message: dialog.message() });
    });
  });
}

/** The message of the n-th dialog (counting from 1) that handleDialogs saw on the page, once it came. */
export async function dialogMessage(page, n, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  while (page.dialogs.length < n) {
    if (Date.now() > deadline) throw new Error(`no dialog #${n}; saw ${JSON.stringify(page.dialogs)}`);
    await sleep(25);
  }
  return page.dialogs[n - 1].message;
}

/**
 * The text of the status line `id` once it says something and no long job runs: a job empties its
 * line at the click that starts it and marks its progress bar busy until it ends.
 */
export async function statusText(page, id, timeoutMs = 20000) {
  await page.waitForFunction((lineId) => {
    const line = document.getElementById(lineId);
    return line !== null && line.textContent !== '' && document.querySelector('progress[aria-busy="true"]') === null;
  }, id, { timeout: timeoutMs });
  return page.textContent(`#${id}`);
}

/** Every entry of the record's database, store by store as [key, value] pairs; null when there is none. */
export function readRecordEntries(page) {
  return page.evaluate(async ([name, stores]) => {
    const db = await new Promise((resolve) => {
      const request = indexedDB.open(name);
      // Asking must not create it.
      request.onupgradeneeded = () => request.transaction.abort();
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);
    });
    if (!db) return null;
    try {
      if (!stores.every((store) => db.objectStoreNames.contains(store))) return null;
      const tx = db.transaction(stores, 'readonly');
      const out = {};
      for (const store of stores) {
        const keys = tx.objectStore(store).getAllKeys();
        const values = tx.objectStore(store).getAll();
        values.onsuccess = () => { out[store] = keys.result.map((key, i) => [key, values.result[i]]); };
      }
      await new Promise((resolve, reject) => {
        tx.oncomplete = resolve;
        tx.onabort = () => reject(tx.error);
      });
      return out;
    } finally {
      db.close();
    }
  }, [RECORD_DB_NAME, RECORD_STORES]);
}

/** The record those entries stand for, as plain JSON (payloads read back), or null. */
export function recordOfEntries(entries) {
  if (!entries) return null;
  const { record } = assembleRecord({ parts: new Map(entries[PARTS]), items: entries[ITEMS], snapshots: entries[SNAPSHOTS] }, { asStored: true });
  if (!record) return null;
  const payloads = new Map(entries[PAYLOADS]);
  if (Array.isArray(record.snapshots)) {
    record.snapshots = record.snapshots.map((s) => (hasStoredPayload(s) ? { ...s, data: JSON.parse(payloads.get(s.data.n)) } : s));
  }
  return JSON.parse(JSON.stringify(record));
}

export async function readRecord(page) {
  return recordOfEntries(await readRecordEntries(page));
}

/**
 * An item stored as the given JSON text, as it is: one that has no JSON form the page could
 * write (nested too deep), to see what the page does with it. Only where an item stands.
 */
export const rawItem = (text) => ({ rawItemText: text });

/** The operations that store `record` whole, as the page lays it out, in place of anything stored. */
function operationsFor(record) {
  // A copy: the writer freezes what it writes, and JSON is what a stored record always was.
  const copy = JSON.parse(JSON.stringify(record));
  const change = createRecordWriter().changes(copy);
  // A chunk of items holding a raw one is written out again with that item's text as given.
  const isRaw = (item) => item && typeof item === 'object' && Object.keys(item).length === 1 && typeof item.rawItemText === 'string';
  const raw = (value) => {
    if (typeof value !== 'string' || !value.includes('"rawItemText":')) return value;
    const entries = JSON.parse(value);
    if (!Array.isArray(entries) || !entries.some(([, item]) => isRaw(item))) return value;
    return `[${entries.map(([n, item]) => `[${n},${isRaw(item) ? item.rawItemText : JSON.stringify(item)}]`).join(',')}]`;
  };
  return [...RECORD_STORES.map((store) => ['clear', store]), ...change.ops.map(([op, store, key, value]) => [op, store, key, raw(value)])];
}

/** Writes the operations in one transaction from any document of the origin, creating the database when it is new. */
export function applyRecordOperations(page, ops) {
  return page.evaluate(async ([name, version, stores, operations]) => {
    const db = await new Promise((resolve, reject) => {
      const request = indexedDB.open(name, version);
      request.onupgradeneeded = () => {
        for (const store of stores) if (!request.result.objectStoreNames.contains(store)) request.result.createObjectStore(store);
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    const tx = db.transaction(stores, 'readwrite', { durability: 'strict' });
    for (const [op, store, key, value] of operations) {
      if (op === 'put') tx.objectStore(store).put(value, key);
      else if (op === 'delete') tx.objectStore(store).delete(key);
      else if (op === 'clear') tx.objectStore(store).clear();
      else if (op === 'deleteList') tx.objectStore('items').delete(IDBKeyRange.bound([store], [store, []]));
    }
    await new Promise((resolve, reject) => {
      tx.oncomplete = resolve;
      tx.onabort = () => reject(tx.error);
    });
    db.close();
  }, [RECORD_DB_NAME, RECORD_DB_VERSION, RECORD_STORES, ops]);
}

export async function writeRecord(page, record) {
  await applyRecordOperations(page, operationsFor(record));
}

export async function storeRecord(page, record) {
  await writeRecord(page, record);
  await page.reload();
}

/** As another window's save: the stored record changed, and the page is told through the broadcast channel. */
export async function saveFromAnotherWindow(page, change) {
  const record = await readRecord(page);
  change(record);
  await writeRecord(page, record);
  await page.evaluate(() => new BroadcastChannel('zelvo_light_record_v1').postMessage({ revision: -1 }));
  return record;
}

export async function waitInPage(page, fn, arg, { timeoutMs = 20000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await page.evaluate(fn, arg);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`waitInPage: still false after ${timeoutMs} ms: ${fn}`);
    await sleep(10);
  }
}

/** Resolves with the stored record once `test(record)` holds (record may be null), polling the database. */
export async function waitForRecord(page, test, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const record = await readRecord(page);
    if (test(record)) return record;
    if (Date.now() > deadline) throw new Error(`the stored record never passed the test; last seen: ${JSON.stringify(record)?.slice(0, 500)}`);
    await sleep(20);
  }
}

export const FRESH = {
  caseName: '', events: [], evidence: [], tasks: [], actors: [], checklist: {}, snapshots: [],
  gapThreshold: 30, reminderThreshold: 14, financialStatus: 'nvt',
};

export const file = (name, content, mimeType = 'application/pdf', lastModifiedMs) => ({
  name, mimeType, buffer: Buffer.from(content), ...(lastModifiedMs ? { lastModifiedMs } : {}),
});

/** Runs the action and gives the download it causes: its suggested name and exact bytes (also as UTF-8 text). */
export async function download(page, action) {
  const run = typeof action === 'function' ? action : () => page.click(`#${action}`);
  const [dl] = await Promise.all([page.waitForEvent('download'), run()]);
  const bytes = await readFile(await dl.path());
  return { name: dl.suggestedFilename(), bytes, text: bytes.toString('utf8') };
}

export function watchPolicy(context, violations = []) {
  context.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) => {
      console.error(`securitypolicyviolation: ${e.violatedDirective} ${e.blockedURI} ${e.sourceFile}:${e.lineNumber}`);
    });
  });
  context.on('console', (message) => {
    if (/securitypolicyviolation|Content Security Policy/i.test(message.text())) {
      violations.push(`${message.page()?.url()}: ${message.text()}`);
    }
  });
  return violations;
}

/**
 * Gives the origin a storage quota of `bytes` in this context, through the debugging protocol,
 * from a document that runs no page script; it lasts as long as that document (closed with the
 * context). The database keeps count of the room left from its first write on, so this comes first.
 */
export async function limitStorage(context, bytes) {
  const holder = await context.newPage();
  await holder.goto(IDENTITY_URL);
  const cdp = await context.newCDPSession(holder);
  await cdp.send('Storage.overrideQuotaForOrigin', { origin: ORIGIN, quotaSize: Math.floor(bytes) });
  return cdp;
}

/** Stores the record in a context before any page of the app opens, from a document that runs no page script. */
export async function seedRecord(context, record) {
  const seed = await context.newPage();
  await seed.goto(IDENTITY_URL);
  await writeRecord(seed, record);
  await seed.close();
}

export function useHarness({ args, hostNames, launcherOptions, page: pageDefaults = {} } = {}) {
  const h = { launcher: null, browser: null, contexts: [], violations: [] };
  before(async () => {
    h.launcher = await startLauncher(launcherOptions);
    h.browser = await launchBrowser({ args, hostNames });
  });
  afterEach(async () => {
    for (const context of h.contexts.splice(0)) await context.close().catch(() => {});
    const violations = h.violations.splice(0);
    if (violations.length) throw new Error(`Content-Security-Policy violations:\n${violations.join('\n')}`);
  });
  after(async () => {
    if (h.browser) await h.browser.close().catch(() => {});
    if (h.launcher) await h.launcher.stop();
  });
  h.newContext = async (options = {}) => {
    const context = await h.browser.newContext(contextOptions(options));
    h.contexts.push(context);
    watchPolicy(context, h.violations);
    return context;
  };
  h.open = async (record = null, options = {}) => {
    const { init = [], pauseAt, ...openOptions } = { ...pageDefaults, ...options };
    const context = await h.newContext();
    if (record) await seedRecord(context, record);
    for (const script of [init].flat()) await context.addInitScript(script);
    const page = await openApp(context, openOptions);
    if (pauseAt !== undefined) await page.clock.pauseAt(new Date(pauseAt));
    return page;
  };
  return h;
}

/** The panels' places (the elements whose content the page rebuilds), as the page lists them. */
export const PANELS = placeIds(PAGE_PANELS);

export async function openEvidence(page, id) {
  await page.click(`#evidenceList [data-edit-doc="${id}"]`);
  await page.locator(`#evidenceList .evidence-item.opened[data-doc="${id}"]`).waitFor();
}

export async function evidenceView(page, view) {
  const button = page.locator(`[data-evidence-view="${view}"]`);
  if ((await button.getAttribute('aria-pressed')) !== 'true') await button.click();
  await page.locator(`[data-evidence-view="${view}"][aria-pressed="true"]`).waitFor();
}

export async function removeByCard(page, kind, id, scope = '') {
  const within = scope ? `${scope} ` : '';
  if (!(await page.locator(`${within}[data-del-${kind}="${id}"]`).count())) await page.click(`${within}[data-edit-${kind}="${id}"]`);
  await page.click(`${within}[data-del-${kind}="${id}"]`);
}
/** Marks every panel's current content so a later check sees which panels were rebuilt. */
export async function markPanels(page) {
  await page.evaluate((ids) => {
    for (const id of ids) for (const child of document.getElementById(id).children) child.dataset.mark = '1';
  }, PANELS);
}
export function rebuiltPanels(page) {
  return page.evaluate((ids) => ids.filter((id) => {
    const children = [...document.getElementById(id).children];
    return children.length > 0 && children.every((c) => !c.dataset.mark);
  }), PANELS);
}
