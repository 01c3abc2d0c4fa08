// Keeps the Dossier in local storage: loads it once at start, writes it whole at every
// change, and follows the saves of other windows of the page on the same origin.
import { KEY, buildRecord, replaceContents } from '../domain/record.js';

/** The stored value under KEY, or null when there is none, it is no JSON, or reading fails. */
export function loadFrom(storage) {
  try {
    const raw = storage.getItem(KEY);
    return raw === null || raw === undefined ? null : JSON.parse(raw);
  } catch {
    return null;
  }
}

const UNAVAILABLE_STORAGE = Object.freeze({
  getItem() { throw new Error('local storage unavailable'); },
  setItem() { throw new Error('local storage unavailable'); },
});

/**
 * The page's local storage. Where the browser blocks it, reading the property itself throws;
 * the page then still starts (empty) and every save reports that nothing was stored.
 */
export function pageStorage(win = globalThis) {
  try {
    if (win.localStorage) return win.localStorage;
  } catch {
    // blocked by the browser's settings
  }
  return UNAVAILABLE_STORAGE;
}

/** Shows or hides the page's warning that the latest change was not stored. */
export function showSaveResult(stored) {
  const warning = typeof document === 'undefined' ? null : document.getElementById('saveWarning');
  if (warning) warning.classList.toggle('hidden', stored);
}

export function createStore(storage, reportSaveResult = showSaveResult) {
  function buildState() {
    return buildRecord(loadFrom(storage));
  }

  /** Writes the whole record; false when the storage refused it (full or unavailable). */
  function save(state) {
    let stored = true;
    try {
      storage.setItem(KEY, JSON.stringify(state));
    } catch {
      stored = false;
    }
    reportSaveResult(stored);
    return stored;
  }

  /**
   * Another window of the page saved: take its record over in place, so this window
   * neither shows an older dossier nor writes it back over the newer one at its next save.
   * A removed or unreadable entry is not adopted: this window's copy is then the only one.
   */
  function adoptChangesOfOtherWindows(app, win = globalThis) {
    win.addEventListener('storage', (event) => {
      if (event.key !== KEY || event.newValue === null) return;
      if (event.storageArea && event.storageArea !== storage) return;
      let value;
      try {
        value = JSON.parse(event.newValue);
      } catch {
        return;
      }
      replaceContents(app.state, buildRecord(value));
      app.render();
    });
  }

  return { buildState, save, adoptChangesOfOtherWindows };
}
