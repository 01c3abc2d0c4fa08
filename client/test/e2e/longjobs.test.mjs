// The long jobs in real Chromium on the real launcher: the intake, the full backup and its
// restore, the three folder exports and "Controleer map" share one shape. Each disables its
// buttons from the very first click (a second click while it runs does nothing), asks before
// the page is left while it runs, and closes with a status line instead of a dialog.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useHarness, readRecord, waitForRecord, file, download, statusText,
} from './harness.mjs';

const h = useHarness({ page: { dialogs: [] } });

const FILES = [file('JRB verslag 2026-01-02.pdf', 'pdf-inhoud'), file('notitie.txt', 'een notitie', 'text/plain')];
const FOLDER_BUTTONS = ['renameFolderBtn', 'analysisFolderBtn', 'bundleFolderBtn', 'checkFolderBtn'];
const BACKUP_BUTTONS = ['fullBackupBtn', 'importBtn'];

/** Both pickers counted; the origin-private file system stands in for what the user picks. */
const COUNTED_PICKERS = () => {
  window.pickers = 0;
  window.showDirectoryPicker = async () => {
    window.pickers += 1;
    return navigator.storage.getDirectory();
  };
  window.showSaveFilePicker = async () => {
    window.pickers += 1;
    return (await navigator.storage.getDirectory()).getFileHandle('gekozen.zip', { create: true });
  };
};

async function withFiles(page, files = FILES) {
  await page.setInputFiles('#fileInput', files);
  await waitForRecord(page, (r) => ((r || { evidence: [] }).evidence || []).length === files.length);
  await statusText(page, 'intakeLabel');
}

/**
 * Clicks the button twice within one task, as the second click of an impatient user lands before
 * anything was awaited: gives the watched buttons that were disabled between the two clicks.
 */
function clickTwice(page, id, watched) {
  return page.evaluate(([buttonId, ids]) => {
    const button = document.getElementById(buttonId);
    button.click();
    const disabled = ids.filter((other) => document.getElementById(other).disabled);
    button.click();
    return disabled;
  }, [id, watched]);
}

const CLICKED_JOBS = [
  ['"Volledige back-up"', 'fullBackupBtn', BACKUP_BUTTONS, 'backupStatus', /^Volledige back-up gemaakt met 2 bestanden\.$/],
  ['"Maak hernoemde dossiermap"', 'renameFolderBtn', FOLDER_BUTTONS, 'folderStatus', /^Klaar\. 2 bestand\(en\) gekopieerd en hernoemd\.$/],
  ['"Maak Analysemap"', 'analysisFolderBtn', FOLDER_BUTTONS, 'folderStatus', /^Analysemap gemaakt: 2 bewijsbestand\(en\) \+ tijdlijn/],
  ['"Stukkenbundel voor de advocaat"', 'bundleFolderBtn', FOLDER_BUTTONS, 'folderStatus', /^Stukkenbundel gemaakt in "ZELVO_Stukkenbundel_dossier_\d{4}-\d{2}-\d{2}": 2 stuk\(ken\) gekopieerd \+ stukkenlijst\.$/],
  ['"Controleer map"', 'checkFolderBtn', FOLDER_BUTTONS, 'folderStatus', /^In deze map staat geen SHA256SUMS\.txt\./],
];

for (const [name, id, buttons, line, closing] of CLICKED_JOBS) {
  test(`${name}: its buttons are disabled from the first click, a second click does nothing, and it closes with a status line`, async () => {
    const page = await h.open(null, { init: COUNTED_PICKERS });
    await withFiles(page);
    assert.deepEqual(await clickTwice(page, id, buttons), buttons);
    const outcome = await statusText(page, line);
    assert.match(outcome, closing);
    await page.waitForFunction((text) => document.getElementById('liveRegion').textContent === text, outcome);
    assert.equal(await page.evaluate(() => window.pickers), 1, 'one run');
    assert.deepEqual(page.dialogs, [], 'no dialog');
    for (const button of buttons) assert.ok(await page.isEnabled(`#${button}`), `${button} enabled again`);
    assert.equal(await page.isVisible('progress[aria-busy]'), false);
  });
}

/** Chooses the file through the import input within one task; a second choice follows at once. Gives the buttons disabled between. */
function chooseTwice(page, name, bytes) {
  return page.evaluate(([fileName, data, ids]) => {
    const input = document.getElementById('importFile');
    const choose = () => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(data)], fileName, { type: 'application/zip' }));
      input.files = transfer.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
    };
    choose();
    const disabled = ids.filter((id) => document.getElementById(id).disabled);
    choose();
    return disabled;
  }, [name, [...bytes], BACKUP_BUTTONS]);
}

test('a restore disables both backup buttons as the file is chosen, takes no second file meanwhile, and closes with a status line', async () => {
  const page = await h.open(null, { init: () => { window.showSaveFilePicker = undefined; } });
  await withFiles(page);
  const zip = await download(page, 'fullBackupBtn');
  await statusText(page, 'backupStatus');
  assert.deepEqual(await chooseTwice(page, zip.name, zip.bytes), BACKUP_BUTTONS);
  assert.match(await statusText(page, 'backupStatus'), /^Volledige back-up teruggezet: .+\.$/);
  // Over a dossier that holds anything the restore asks first: once, for the one file taken.
  assert.deepEqual(page.dialogs.map((d) => d.type), ['confirm']);
  for (const button of BACKUP_BUTTONS) assert.ok(await page.isEnabled(`#${button}`), `${button} enabled again`);
  assert.equal((await readRecord(page)).evidence.length, 2);
});

// --- leaving the page ------------------------------------------------------------------------

/** The save-file picker's file takes the first write and never finishes the second, as a stuck drive's would. */
const STUCK_PICKED_FILE = () => {
  window.showSaveFilePicker = async () => {
    const handle = await (await navigator.storage.getDirectory()).getFileHandle('vast.zip', { create: true });
    const writable = await handle.createWritable();
    let writes = 0;
    return {
      createWritable: async () => ({
        write: (chunk) => {
          writes += 1;
          window.writes = writes;
          return writes >= 2 ? new Promise(() => {}) : writable.write(chunk);
        },
        close: () => writable.close(),
        abort: () => writable.abort(),
      }),
    };
  };
};

/** Once armed (`window.hangAt`), the n-th stream read of a file never gives a byte. */
const STUCK_READ = () => {
  window.showSaveFilePicker = undefined;
  const stream = Blob.prototype.stream;
  window.streams = 0;
  window.hangAt = Infinity;
  Blob.prototype.stream = function counted() {
    window.streams += 1;
    return window.streams === window.hangAt ? new ReadableStream({ type: 'bytes', pull: () => new Promise(() => {}) }) : stream.call(this);
  };
};

/** Closes the page as the user would; gives the type of the dialog that asked first (answered "stay"), or null. */
async function leave(page) {
  const asked = new Promise((resolve) => {
    page.once('dialog', async (dialog) => {
      resolve(dialog.type());
      await dialog.dismiss();
    });
    page.once('close', () => resolve(null));
  });
  await page.close({ runBeforeUnload: true });
  return asked;
}

const LEFT_MIDWAY = [
  ['a full backup', STUCK_PICKED_FILE, async (page) => {
    await page.click('#fullBackupBtn');
    await page.waitForFunction(() => window.writes >= 2);
  }],
  ['a restore', STUCK_READ, async (page) => {
    const zip = await download(page, 'fullBackupBtn');
    await statusText(page, 'backupStatus');
    await page.evaluate(() => { window.hangAt = window.streams + 2; });
    page.once('dialog', (dialog) => dialog.accept());
    await page.setInputFiles('#importFile', { name: zip.name, mimeType: 'application/zip', buffer: zip.bytes });
    await page.waitForFunction(() => window.streams >= window.hangAt);
  }],
];

for (const [name, init, startAndHang] of LEFT_MIDWAY) {
  test(`leaving the page while ${name} runs asks first`, async () => {
    const page = await h.open(null, { init, dialogs: undefined });
    await withFiles(page);
    await startAndHang(page);
    assert.equal(await leave(page), 'beforeunload');
    assert.equal(page.isClosed(), false, 'staying was chosen');
    await page.close();
  });
}

test('a page whose full backup ended is left without a question', async () => {
  const page = await h.open(null, { init: () => { window.showSaveFilePicker = undefined; }, dialogs: undefined });
  await withFiles(page);
  await download(page, 'fullBackupBtn');
  assert.match(await statusText(page, 'backupStatus'), /^Volledige back-up gemaakt/);
  assert.equal(await leave(page), null);
});

// --- the intake --------------------------------------------------------------------------------

/**
 * Every write to the file store waits at a gate the test opens (`window.openStore()`); the writes
 * waiting are counted in `window.storesWaiting`.
 */
const GATED_STORE = () => {
  window.storesWaiting = 0;
  let open = null;
  // Opens the gate for the write waiting there, and with `forGood`, for every later one too.
  window.openStore = (forGood = false) => {
    window.gateOpen = forGood;
    const release = open;
    open = null;
    if (release) release();
  };
  const { set } = Object.getOwnPropertyDescriptor(IDBTransaction.prototype, 'oncomplete');
  Object.defineProperty(IDBTransaction.prototype, 'oncomplete', {
    configurable: true,
    set(handler) {
      if (this.mode !== 'readwrite' || typeof handler !== 'function') {
        set.call(this, handler);
        return;
      }
      set.call(this, (...args) => {
        if (window.gateOpen) {
          handler.apply(this, args);
          return;
        }
        window.storesWaiting += 1;
        const gate = new Promise((resolve) => { open = resolve; });
        gate.then(() => {
          window.storesWaiting -= 1;
          handler.apply(this, args);
        });
      });
    },
  });
};

test('files chosen while the intake stores its last batch join that intake, in order, none left behind', async () => {
  const page = await h.open(null, { init: GATED_STORE });
  await page.setInputFiles('#fileInput', [file('JRB a.pdf', 'a')]);
  await page.waitForFunction(() => window.storesWaiting === 1);
  await page.setInputFiles('#fileInput', [file('JRB b.pdf', 'b'), file('JRB c.pdf', 'c')]);
  await page.waitForFunction(() => document.getElementById('intakeLabel').textContent === 'Bezig met bestand 1 van 3…');
  await page.evaluate(() => window.openStore(true));
  await page.waitForFunction(() => document.getElementById('intakeLabel').textContent === '3 bestanden toegevoegd');
  const { evidence } = await readRecord(page);
  assert.deepEqual(evidence.map((item) => `${item.name}|${item.zelvoNumber}|${item.stored}`),
    ['JRB a.pdf|01|true', 'JRB b.pdf|02|true', 'JRB c.pdf|03|true']);
});
