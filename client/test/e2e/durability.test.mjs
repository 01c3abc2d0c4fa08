// A change is on disk a second after it was made: the browser runs on a profile of its own,
// its main process is killed (SIGKILL, as a crash or a power cut ends it) one second after the
// change shows, and the browser started again on the same profile finds the change stored.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  startLauncher, launchPersistent, openApp, killBrowser, readRecord, file,
} from './harness.mjs';
import { generateDossier } from '../../../bench/lib/generate.mjs';
import { buildRecord } from '../../src/domain/record.js';

// The point of this test: what a second after the change is not on disk is lost.
const AFTER_THE_CHANGE_MS = 1000;
const sleep = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

let launcher;
before(async () => { launcher = await startLauncher(); });
after(async () => { if (launcher) await launcher.stop(); });

async function openOn(dir) {
  const context = await launchPersistent(dir);
  const page = await openApp(context, { dialogs: [] });
  return { context, page };
}

/** The keys of the file store, read from the page's origin. */
const storedFileKeys = (page) => page.evaluate(() => new Promise((resolve) => {
  const open = indexedDB.open('zelvo_light_files_v1');
  open.onsuccess = () => {
    if (!open.result.objectStoreNames.contains('files')) {
      open.result.close();
      resolve([]);
      return;
    }
    const keys = open.result.transaction('files').objectStore('files').getAllKeys();
    keys.onsuccess = () => { open.result.close(); resolve(keys.result); };
  };
}));

const imported = generateDossier({ events: 300, evidence: 40, tasks: 20, actors: 10, snapshots: 3, seed: 7 });
const intake = Array.from({ length: 300 }, (_, i) => file(`JRB stuk ${i + 1}.pdf`, `inhoud van stuk ${i + 1}`));

// [what, make the change and wait until it shows, what the restarted browser must find]
const CHANGES = [
  ['a keystroke in "Dossiernaam"', async (page) => {
    await page.locator('#caseName').press('Z');
    await page.waitForFunction(() => document.getElementById('caseName').value === 'Z');
  }, async (page) => {
    assert.equal((await readRecord(page)).caseName, 'Z');
  }],
  ['an event added', async (page) => {
    await page.fill('#eventTitle', 'Net voor de crash');
    await page.fill('#eventDesc', 'Feitelijk verslag.');
    await page.click('#eventForm button[type="submit"]');
    await page.locator('#timeline').filter({ hasText: 'Net voor de crash' }).waitFor();
  }, async (page) => {
    assert.deepEqual((await readRecord(page)).events.map((e) => e.title), ['Net voor de crash']);
  }],
  ['300 files taken in', async (page) => {
    await page.setInputFiles('#fileInput', intake);
    await page.locator('#intakeLabel').filter({ hasText: '300 bestanden toegevoegd' }).waitFor({ timeout: 120000 });
  }, async (page) => {
    const { evidence } = await readRecord(page);
    assert.equal(evidence.length, 300);
    assert.deepEqual(evidence.map((i) => i.name), intake.map((f) => f.name));
    assert.deepEqual(new Set(await storedFileKeys(page)), new Set(evidence.map((i) => i.id)), 'every file kept with its item');
  }],
  ['an import', async (page) => {
    await page.setInputFiles('#importFile', { name: 'dossier.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(imported, null, 2)) });
    await page.waitForFunction(() => document.getElementById('importFile').files.length === 0);
    await page.locator('#undoText').filter({ hasText: 'Dossier geïmporteerd' }).waitFor();
  }, async (page) => {
    assert.deepEqual(await readRecord(page), JSON.parse(JSON.stringify(buildRecord(imported))));
  }],
];

test('every kind of change is on disk a second after it shows, when the browser is killed', async () => {
  const dir = await mkdtemp(join(tmpdir(), 'zelvo-durable-'));
  let context;
  try {
    let page;
    ({ context, page } = await openOn(dir));
    for (const [what, change, found] of CHANGES) {
      await change(page);
      await sleep(AFTER_THE_CHANGE_MS);
      await killBrowser(dir);
      await context.close().catch(() => {});
      ({ context, page } = await openOn(dir));
      await found(page);
      assert.ok(await page.locator('#saveWarning').isHidden(), `${what}: no warning after the restart`);
      assert.deepEqual(page.errors, [], what);
    }
  } finally {
    if (context) await context.close().catch(() => {});
    await rm(dir, { recursive: true, force: true });
  }
});
