// Checking an exported folder against its SHA256SUMS.txt: what the comparison found, and
// the Dutch words that report it. Pure; the page does the reading and the hashing.
import { SUMS_FILE } from './checksums.js';

/**
 * What `found` gives for a file whose name the browser refuses to open (a backslash or a line
 * break in it, say): whether it is there cannot be known, so it is neither intact nor missing.
 */
export const NAME_REFUSED = 'name refused';

/**
 * Sorts each listed file by what was found: `found(path)` gives the digest of the file as it
 * is now, null when it is not there, undefined when it is there but cannot be read, or
 * NAME_REFUSED.
 */
export function compareWithManifest(entries, found) {
  const result = { intact: [], changed: [], missing: [], unreadable: [], refused: [] };
  for (const { path, digest } of entries) {
    const now = found(path);
    if (now === null) result.missing.push(path);
    else if (now === undefined) result.unreadable.push(path);
    else if (now === NAME_REFUSED) result.refused.push(path);
    else if (now === digest) result.intact.push(path);
    else result.changed.push(path);
  }
  return result;
}

const count = (n, one, many) => `${n} ${n === 1 ? one : many}`;

const REFUSED_NOTE = 'De browser opent geen bestanden met zo\'n naam (met een \\ of een regeleinde erin, bijvoorbeeld); '
  + 'kijk die na met een ander programma.';

/**
 * The findings for one folder: a summary sentence and the paths that need looking at.
 * `invalid` holds the line numbers of the manifest that could not be read.
 */
export function folderCheckReport(folder, {
  intact, changed, missing, unreadable, refused = [],
}, invalid = []) {
  const total = intact.length + changed.length + missing.length + unreadable.length + refused.length;
  let summary;
  if (total === 0) {
    summary = `Controle van "${folder}": ${SUMS_FILE} vermeldt geen bestanden.`;
  } else if (intact.length === total) {
    summary = `Controle van "${folder}": ${total === 1 ? 'het enige bestand is' : `alle ${total} bestanden zijn`} intact.`;
  } else {
    const parts = [
      `${intact.length} van ${total} ${intact.length === 1 ? 'bestand is' : 'bestanden zijn'} intact`,
      count(changed.length, 'is gewijzigd', 'zijn gewijzigd'),
      count(missing.length, 'ontbreekt', 'ontbreken'),
    ];
    if (unreadable.length) parts.push(count(unreadable.length, 'kon niet gelezen worden', 'konden niet gelezen worden'));
    if (refused.length) parts.push(count(refused.length, 'kon niet nagekeken worden', 'konden niet nagekeken worden'));
    summary = `Controle van "${folder}": ${parts.slice(0, -1).join(', ')} en ${parts[parts.length - 1]}.`;
    if (refused.length) summary += ` ${REFUSED_NOTE}`;
  }
  if (invalid.length) {
    summary += ` ${count(invalid.length, 'regel', 'regels')} van ${SUMS_FILE} ${invalid.length === 1 ? 'is' : 'zijn'} onleesbaar (regel ${invalid.join(', ')}).`;
  }
  const ok = total > 0 && intact.length === total && !invalid.length;
  return {
    folder,
    ok,
    summary,
    groups: [
      { label: 'Gewijzigd', paths: changed },
      { label: 'Ontbreekt', paths: missing },
      { label: 'Onleesbaar', paths: unreadable },
      { label: 'Niet na te kijken', paths: refused },
    ].filter((group) => group.paths.length),
  };
}

export const NO_MANIFEST = `In deze map staat geen ${SUMS_FILE}. Kies een map die ZELVO Light maakte `
  + '(de hernoemde dossiermap, een analysemap, een stukkenbundel of een uitgepakte volledige back-up), of de map waarin je die bewaarde.';

/** The closing line of a check the user stopped after `done` of `total` files. */
export function checkStoppedText(done, total) {
  return `Controle gestopt na ${done} van ${total} ${total === 1 ? 'bestand' : 'bestanden'}. `
    + 'Start "Controleer map" opnieuw om alles na te kijken.';
}

/**
 * The closing line of a bundle the user stopped: `folder` is where it was being written ('' when
 * nothing was yet), `copied` of `total` pieces stand there, without the lists written last.
 */
export function bundleStoppedText(folder, copied, total) {
  if (!folder) return 'Stukkenbundel gestopt: er werd niets geschreven.';
  return `Stukkenbundel gestopt na ${copied} van ${total} ${total === 1 ? 'stuk' : 'stukken'}. `
    + `De map "${folder}" is onvolledig: de stukkenlijst en ${SUMS_FILE} ontbreken. `
    + 'Geef die map niet aan je advocaat; maak de stukkenbundel opnieuw wanneer je hem nodig hebt.';
}

/** One line for the live region and the status line: every folder's summary. */
export function checkAnnouncement(reports) {
  return reports.length ? reports.map((report) => report.summary).join(' ') : NO_MANIFEST;
}

/**
 * The path parts of a manifest line inside the checked folder, or null for a path that would
 * leave it or that no folder can hold ("../x", "/etc/passwd", "a//b").
 */
export function manifestPathParts(path) {
  const parts = path.split('/');
  if (parts.some((part) => part === '' || part === '.' || part === '..')) return null;
  return parts;
}

/** What the analysis folder's status file says while the export runs, and after it broke off. */
export function exportInProgressText(startedAt) {
  return [
    'EXPORT BEZIG OF ONDERBROKEN: DEZE MAP IS ONVOLLEDIG',
    '',
    'ZELVO Light is deze analysemap nog aan het maken, of het maken werd onderbroken',
    '(venster gesloten, computer uitgevallen, schijf vol).',
    'Zolang deze tekst hier staat, zijn niet alle bestanden geschreven.',
    `Begonnen: ${startedAt}`,
    '',
    'Maak de analysemap opnieuw in ZELVO Light om een volledige map te krijgen.',
  ].join('\n');
}

export function exportFailedText(message) {
  return ['EXPORT MISLUKT: DEZE MAP IS ONVOLLEDIG', '', message].join('\n');
}

/** The progress line of a folder export or check. */
export function progressText(title, done, total, verb = 'geschreven') {
  return `${title}: bestand ${done} van ${total} ${verb}…`;
}
