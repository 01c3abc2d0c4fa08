// The storage budget: how much of the browser's storage quota the dossier's database uses,
// what a snapshot would need, and when the last backup was made.
import { text, fmtDate, finiteNumber } from './util.js';

export const LAST_BACKUP_KEY = 'zelvo_light_last_backup_v1';
export const WARN_SHARE = 0.8;
export const BACKUP_REMINDER_DAYS = 7;
const DAY_MS = 86400000;
const MB = 1048576;
const GB = 1073741824;

const decimal = (n) => n.toLocaleString('nl-BE', { minimumFractionDigits: 1, maximumFractionDigits: 1 });
const percent = (share) => Math.floor(share * 100 + 0.5);

/** A number of bytes for the budget line: 0,4 MB, 12,3 MB, 1,2 GB. */
export function bytesText(bytes) {
  return bytes >= GB ? `${decimal(bytes / GB)} GB` : `${decimal(bytes / MB)} MB`;
}

/**
 * { line, warning } for the backup card: the database's use of the quota the browser gives the
 * page (`navigator.storage.estimate()`), and from 80 % the warning. No line before it is known.
 */
export function storageBudget(estimate) {
  const usage = estimate ? finiteNumber(estimate.usage, null) : null;
  const quota = estimate ? finiteNumber(estimate.quota, null) : null;
  if (usage === null) return { line: '', warning: '' };
  if (quota === null || quota <= 0) {
    return { line: `Opslag in de browser: het dossier en zijn bewijsbestanden gebruiken ${bytesText(usage)}.`, warning: '' };
  }
  const share = usage / quota;
  const line = `Opslag in de browser: het dossier en zijn bewijsbestanden gebruiken ${bytesText(usage)} van ${bytesText(quota)} (${percent(share)} %).`;
  const warning = share < WARN_SHARE ? '' : `Let op: het dossier gebruikt ${percent(share)} % van de opslag die de browser toestaat. `
    + 'Nieuwe momentopnames en items passen binnenkort niet meer. Maak nu een volledige back-up, '
    + 'en maak alleen nog momentopnames die je echt nodig hebt: elke momentopname bewaart een volledige kopie van het dossier.';
  return { line, warning };
}

/** The database's part of an estimate where the browser names it, else the whole origin's use. */
export function databaseUsage(estimate) {
  const details = estimate && estimate.usageDetails;
  const usage = details && Number.isFinite(details.indexedDB) ? details.indexedDB : estimate && estimate.usage;
  return { usage, quota: estimate && estimate.quota };
}

export function snapshotTooLarge(needed, room) {
  return `De momentopname past niet in de opslag van de browser: ze heeft ongeveer ${bytesText(needed)} nodig, `
    + `maar er is nog maar ${bytesText(Math.max(0, room))} vrij. Er is niets veranderd. `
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
