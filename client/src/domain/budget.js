// The storage budget: how much of local storage's ceiling the record uses, the ceiling found
// once by probing, what a snapshot would need, and when the last backup was made.
import { text, fmtDate, finiteNumber } from './util.js';

export const CEILING_KEY = 'zelvo_light_storage_ceiling_v1';
export const LAST_BACKUP_KEY = 'zelvo_light_last_backup_v1';
const PROBE_KEY = 'zelvo_light_probe';
// What Chromium-based browsers give an origin: 5 MiB of characters, keys included.
const LIKELY_CEILING = 5242880;
export const WARN_SHARE = 0.8;
export const BACKUP_REMINDER_DAYS = 7;
const DAY_MS = 86400000;

/** Characters every entry but `except` takes: keys and values count alike. */
export function usedByOthers(storage, except) {
  let used = 0;
  for (let i = 0; i < storage.length; i++) {
    const key = storage.key(i);
    if (key === except || key === PROBE_KEY) continue;
    used += key.length + text(storage.getItem(key)).length;
  }
  return used;
}

/**
 * The ceiling of the whole storage in characters (keys and values of every entry), found by
 * writing ever larger probes beside what is stored: the largest probe that fits plus what
 * is stored. Leaves nothing behind. Null when the storage refuses even a small probe.
 */
export function probeCeiling(storage, { likely = LIKELY_CEILING, limit = 64 << 20 } = {}) {
  const stored = usedByOthers(storage, null);
  const fits = (n) => {
    try {
      storage.setItem(PROBE_KEY, 'x'.repeat(n));
      return true;
    } catch {
      return false;
    } finally {
      try { storage.removeItem(PROBE_KEY); } catch { /* nothing stored */ }
    }
  };
  if (!fits(0)) return null;
  // Each probe writes megabytes: try the usual ceiling first, which takes two writes.
  const likelyRoom = likely - stored - PROBE_KEY.length;
  if (likelyRoom >= 0 && fits(likelyRoom) && !fits(likelyRoom + 1)) return likely;
  let low = 0;
  let high = 1 << 20;
  while (high < limit && fits(high)) {
    low = high;
    high *= 2;
  }
  if (high >= limit && fits(limit)) return limit + stored + PROBE_KEY.length;
  while (high - low > 1) {
    const mid = Math.floor((low + high) / 2);
    if (fits(mid)) low = mid;
    else high = mid;
  }
  return low + stored + PROBE_KEY.length;
}

const millions = (chars) => (chars / 1e6).toLocaleString('nl-BE', { minimumFractionDigits: 1, maximumFractionDigits: 1 });
const percent = (share) => Math.floor(share * 100 + 0.5);

/**
 * What the record's key may hold at most: the ceiling less every other entry and the key's
 * own name; null while the ceiling is unknown.
 */
export function roomForRecord(ceiling, others, key) {
  return ceiling === null ? null : ceiling - others - key.length;
}

/** { line, warning }: the budget line for the backup card and, from 80 %, the warning. */
export function recordBudget(recordChars, room) {
  if (room === null || room <= 0) {
    return { line: `Lokale opslag: het dossier gebruikt ${millions(recordChars)} miljoen tekens.`, warning: '' };
  }
  const share = recordChars / room;
  const line = `Lokale opslag: het dossier gebruikt ${millions(recordChars)} van ${millions(room)} miljoen tekens (${percent(share)} %).`;
  const warning = share < WARN_SHARE ? '' : `Let op: het dossier gebruikt ${percent(share)} % van de lokale opslag. `
    + 'Nieuwe momentopnames en items passen binnenkort niet meer. Maak nu een volledige back-up, '
    + 'en maak alleen nog momentopnames die je echt nodig hebt: elke momentopname bewaart een volledige kopie van het dossier.';
  return { line, warning };
}

/** The characters the record would take with the snapshot added to its list. */
export function sizeWithSnapshot(recordChars, snapshotCount, snapshotChars) {
  return recordChars + snapshotChars + (snapshotCount > 0 ? 1 : 0);
}

export function snapshotTooLarge(needed, room) {
  return `De momentopname past niet in de lokale opslag: ze heeft ${millions(needed)} miljoen tekens nodig, `
    + `maar de lokale opslag kan er maar ${millions(Math.max(0, room))} miljoen bevatten. Er is niets veranderd. `
    + 'Maak een volledige back-up om het dossier met zijn momentopnames te bewaren.';
}

// --- last backup ---------------------------------------------------------------

/** { at, changes }: when the last export or full backup was made (ISO moment, '' for never) and the saves since. */
export function readLastBackup(raw) {
  try {
    const value = JSON.parse(text(raw));
    return { at: text(value.at), changes: Math.max(0, Math.floor(finiteNumber(value.changes, 0))) };
  } catch {
    return { at: '', changes: 0 };
  }
}

export const lastBackupText = ({ at }, now) => {
  if (!at) return 'Laatste back-up: nog geen. Maak er een met "Volledige back-up (met bestanden)".';
  const moment = new Date(at);
  if (!Number.isFinite(moment.getTime())) return 'Laatste back-up: onbekend.';
  const days = Math.floor((now - moment.getTime()) / DAY_MS);
  const when = `${fmtDate(localDate(moment))} om ${moment.toLocaleTimeString('nl-BE', { hour: '2-digit', minute: '2-digit' })}`;
  const ago = days <= 0 ? 'vandaag' : days === 1 ? 'gisteren' : `${days} dagen geleden`;
  return `Laatste back-up: ${when} (${ago}).`;
};

function localDate(moment) {
  const pad = (n) => String(n).padStart(2, '0');
  return `${moment.getFullYear()}-${pad(moment.getMonth() + 1)}-${pad(moment.getDate())}`;
}

const itemCount = (d) => d.events.length + d.evidence.length + d.tasks.length + d.actors.length;

/** The priority row asking for a backup, or null: never made with anything in the dossier, or 7 days old with changes since. */
export function backupReminderRow(info, dossier, now) {
  const changes = info.changes === 1 ? '1 wijziging' : `${info.changes} wijzigingen`;
  if (!info.at) {
    if (itemCount(dossier) === 0) return null;
    return { c: 'warn', t: 'Maak een back-up: er is er nog geen', x: 'Gebruik "Volledige back-up (met bestanden)" in de kaart Back-up & rapport.' };
  }
  const moment = new Date(info.at).getTime();
  if (!Number.isFinite(moment) || info.changes === 0) return null;
  const days = Math.floor((now - moment) / DAY_MS);
  if (days < BACKUP_REMINDER_DAYS) return null;
  return { c: 'warn', t: `Maak een back-up: de laatste is ${days} dagen oud`, x: `${changes} sindsdien · "Volledige back-up (met bestanden)"` };
}
