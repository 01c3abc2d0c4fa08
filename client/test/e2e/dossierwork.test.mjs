// The intake and an import (or a restore) in real Chromium on the real launcher: the one that
// comes second while the other runs is refused with a line saying why, and the dossier ends as
// the first one leaves it, with every file it took in listed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useHarness, readRecord, file, download, statusText,
} from './harness.mjs';

const h = useHarness({ page: { dialogs: [] } });

const NOT_DURING_INTAKE = 'Er worden nog bestanden aan het dossier toegevoegd. Probeer het opnieuw zodra dat klaar is; '
  + 'er werd niets gewijzigd.';
const NOT_DURING_IMPORT = 'Deze bestanden zijn niet toegevoegd: er wordt nu een dossier geïmporteerd of een back-up teruggezet. '
  + 'Voeg ze opnieuw toe zodra dat klaar is.';

/**
 * Once closed (`window.closeStore()`), the writes to the file store are not heard of as done until
 * `window.openStore()`; `window.storesWaiting` counts those held. The record's own saves go on.
 * The full backup is downloaded, not written through a picker.
 */
const GATED_FILE_STORE = () => {
  window.showSaveFilePicker = undefined;
  window.storesWaiting = 0;
  let closed = false;
  const held = [];
  window.closeStore = () => { closed = true; };
  window.openStore = () => {
    closed = false;
    for (const release of held.splice(0)) release();
  };
  const { set } = Object.getOwnPropertyDescriptor(IDBTransaction.prototype, 'oncomplete');
  Object.defineProperty(IDBTransaction.prototype, 'oncomplete', {
    configurable: true,
    set(handler) {
      if (this.mode !== 'readwrite' || this.db.name !== 'zelvo_light_files_v1' || typeof handler !== 'function') {
        set.call(this, handler);
        return;
      }
      set.call(this, (...args) => {
        if (!closed) {
          handler.apply(this, args);
          return;
        }
        window.storesWaiting += 1;
        held.push(() => {
          window.storesWaiting -= 1;
          handler.apply(this, args);
        });
      });
    },
  });
};

/** The ids the file store holds, sorted. */
function storedIds(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('zelvo_light_files_v1');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const keys = open.result.transaction('files').objectStore('files').getAllKeys();
      keys.onsuccess = () => {
        open.result.close();
        resolve(keys.result.map(String).sort());
      };
    };
  }));
}

const lineSays = (page, id, text) => page.waitForFunction(
  ([lineId, expected]) => document.getElementById(lineId).textContent === expected,
  [id, text],
);

async function nameCase(page, name) {
  await page.fill('#caseName', name);
  await page.press('#caseName', 'Tab');
}

/**
 * Two files taken in under the case name "Voor de back-up", an export and a full backup of that
 * dossier made, and the case renamed "Huidig dossier": an import of either would change the name.
 */
async function dossierWithBackups(page) {
  await page.setInputFiles('#fileInput', [file('JRB a.pdf', 'a'), file('JRB b.pdf', 'b')]);
  await lineSays(page, 'intakeLabel', '2 bestanden toegevoegd');
  await nameCase(page, 'Voor de back-up');
  const exported = await download(page, 'exportBtn');
  const zip = await download(page, 'fullBackupBtn');
  await statusText(page, 'backupStatus');
  await nameCase(page, 'Huidig dossier');
  return { exported, zip };
}

const chosen = ({ name, bytes }, type) => ({ name, mimeType: type, buffer: bytes });

const REPLACING_DURING_INTAKE = [
  ['"Importeer" clicked', (page) => page.click('#importBtn')],
  ['an export file chosen', (page, { exported }) => page.setInputFiles('#importFile', chosen(exported, 'application/json'))],
  ['a full backup chosen', (page, { zip }) => page.setInputFiles('#importFile', chosen(zip, 'application/zip'))],
  ['"Wis alles" clicked', (page) => page.click('#clearBtn')],
  ['"Laad demo" clicked', (page) => page.click('#demoBtn')],
];

for (const [name, replace] of REPLACING_DURING_INTAKE) {
  test(`${name} while an intake runs is refused with a line, and the intake's files all join the dossier it began with`, async () => {
    const page = await h.open(null, { init: GATED_FILE_STORE });
    const backups = await dossierWithBackups(page);
    let pickers = 0;
    page.on('filechooser', () => { pickers += 1; });
    await page.evaluate(() => window.closeStore());
    await page.setInputFiles('#fileInput', [file('JRB c.pdf', 'c'), file('JRB d.pdf', 'd')]);
    await page.waitForFunction(() => window.storesWaiting === 1);

    await replace(page, backups);
    await lineSays(page, 'backupStatus', NOT_DURING_INTAKE);
    await page.evaluate(() => window.openStore());
    await lineSays(page, 'intakeLabel', '2 bestanden toegevoegd');

    const record = await readRecord(page);
    assert.equal(record.caseName, 'Huidig dossier', 'the dossier was not replaced');
    assert.deepEqual(record.evidence.map((item) => item.name), ['JRB a.pdf', 'JRB b.pdf', 'JRB c.pdf', 'JRB d.pdf']);
    assert.deepEqual(await storedIds(page), record.evidence.map((item) => String(item.id)).sort(), 'every file stored is listed');
    assert.equal(await page.textContent('#backupStatus'), NOT_DURING_INTAKE);
    assert.equal(pickers, 0, 'no file was asked for');
    assert.deepEqual(page.dialogs, [], 'no question and no failure');
    assert.equal(await page.inputValue('#importFile'), '', 'the same file can be chosen again');
  });
}

test('files chosen while a full backup is being restored are refused with a line, and the store holds only what the dossier lists', async () => {
  const page = await h.open(null, { init: GATED_FILE_STORE });
  const { zip } = await dossierWithBackups(page);
  await page.evaluate(() => window.closeStore());
  await page.setInputFiles('#importFile', chosen(zip, 'application/zip'));
  await page.waitForFunction(() => window.storesWaiting >= 1);

  await page.setInputFiles('#fileInput', [file('JRB c.pdf', 'c')]);
  await lineSays(page, 'evidenceStatus', NOT_DURING_IMPORT);
  await page.evaluate(() => window.openStore());
  assert.match(await statusText(page, 'backupStatus'), /^Volledige back-up teruggezet: /);

  const record = await readRecord(page);
  assert.equal(record.caseName, 'Voor de back-up');
  assert.deepEqual(record.evidence.map((item) => item.name), ['JRB a.pdf', 'JRB b.pdf']);
  // Beside the dossier's files, the store keeps those the restore wrote over, for its undo.
  const stored = (await storedIds(page)).filter((id) => !id.startsWith('zelvo-ongedaan-'));
  assert.deepEqual(stored, record.evidence.map((item) => String(item.id)).sort(), 'no file stored unlisted');
  assert.deepEqual(page.dialogs.map((dialog) => dialog.type), ['confirm'], 'only the restore asked, once');
});
