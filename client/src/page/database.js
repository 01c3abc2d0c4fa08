// Opening the page's IndexedDB databases (the record, the evidence files, the texts read of
// them): one way to open, so every one of them creates the stores it lacks alike and reports
// a browser that refuses even the request (a blocked or missing IndexedDB) as a rejection.

/**
 * Opens `name` at `version`; an upgrade creates whichever of `stores` the database lacks, then
 * runs `migrate(transaction, oldVersion)` (when given) in the upgrade's own transaction, which
 * lands whole or not at all.
 */
export function openDatabase(name, version, stores, migrate = null) {
  return request(() => indexedDB.open(name, version), (opening, oldVersion) => {
    const db = opening.result;
    for (const store of stores) if (!db.objectStoreNames.contains(store)) db.createObjectStore(store);
    if (migrate) migrate(opening.transaction, oldVersion);
  });
}

/** The database as it stands, or null when there is none: asking must not create it. */
export async function openExistingDatabase(name) {
  let absent = false;
  try {
    return await request(() => indexedDB.open(name), (opening) => {
      absent = true;
      opening.transaction.abort();
    });
  } catch (error) {
    if (absent) return null;
    throw error;
  }
}

function request(open, upgrade) {
  return new Promise((resolve, reject) => {
    let opening;
    try {
      opening = open();
    } catch (error) {
      reject(error);
      return;
    }
    opening.onupgradeneeded = (event) => upgrade(opening, event.oldVersion);
    opening.onsuccess = () => resolve(opening.result);
    opening.onerror = () => reject(opening.error);
  });
}
