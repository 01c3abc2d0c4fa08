// What the start says about work that did not end and files the dossier no longer lists:
// the texts, and which files count as "in the store but not in the dossier".
import { text, fmtSize } from './util.js';

const count = (n, one, many) => `${n} ${n === 1 ? one : many}`;

/**
 * The ids (as text) of files the store holds that no item lists, leaving out those kept on
 * purpose: for a change that can still be undone (`kept`), or by an intake under way (`inFlight`).
 */
export function unlistedIds(available, dossier, kept = new Set(), inFlight = new Set()) {
  if (!available) return [];
  const listed = new Set(dossier.evidence.map((item) => text(item.id)));
  return [...available].filter((id) => !listed.has(id) && !kept.has(id) && !inFlight.has(id)).sort();
}

export function unlistedText(n) {
  return n === 1
    ? '1 bestand staat nog in de opslag maar niet in het dossier'
    : `${n} bestanden staan nog in de opslag maar niet in het dossier`;
}

/** How many unlisted files the notice names; the rest are counted ("en nog 3"). */
export const NAMED_UNLISTED = 5;

/**
 * The lines naming the unlisted files: the first NAMED_UNLISTED of `ids` that `described`
 * (id → { name, size, hash }) knows, by name and size, each that holds the very bytes of an item
 * the dossier lists saying so (by digest), then how many more there are.
 */
export function unlistedLines(ids, described, dossier) {
  const listedByHash = new Map();
  for (const item of dossier.evidence) if (text(item.hash) && !listedByHash.has(text(item.hash))) listedByHash.set(text(item.hash), item);
  const named = ids.slice(0, NAMED_UNLISTED).filter((id) => described.has(id));
  const lines = named.map((id) => {
    const { name, size, hash } = described.get(id);
    const twin = text(hash) ? listedByHash.get(text(hash)) : undefined;
    const line = `${text(name)} (${fmtSize(size)})`;
    return twin ? `${line}: dezelfde inhoud als ‘${text(twin.name)}’ in het dossier` : line;
  });
  const more = ids.length - named.length;
  if (more > 0 && named.length > 0) lines.push(`en nog ${more}`);
  return lines;
}

export const recoveredMessage = (n) => (n === 1 ? '1 bestand teruggehaald in het dossier' : `${n} bestanden teruggehaald in het dossier`);
export const discardedMessage = (n) => (n === 1 ? '1 bestand verwijderd uit de opslag' : `${n} bestanden verwijderd uit de opslag`);

/**
 * After an intake that did not end: of the `total` files chosen, `ids` went into the store.
 * `listed` are the ids the dossier lists, `stored` those the store still holds. Null when the
 * intake in fact ended (every file chosen is in the dossier).
 */
export function intakeMessage(mark, listed, stored) {
  const ids = (Array.isArray(mark && mark.ids) ? mark.ids : []).map(text);
  const total = Math.max(ids.length, Math.floor(Number(mark && mark.total)) || 0);
  const kept = ids.filter((id) => listed.has(id)).length;
  const loose = ids.filter((id) => !listed.has(id) && stored.has(id)).length;
  const notStored = total - kept - loose;
  if (kept === total) return null;
  const sentences = ['Het toevoegen van bewijsbestanden werd onderbroken.'];
  if (total > 1) {
    const inDossier = kept === 0 ? 'staat er nog geen' : kept === 1 ? 'staat er 1' : `staan er ${kept}`;
    sentences.push(`Van de ${total} gekozen bestanden ${inDossier} in het dossier.`);
  }
  if (loose) sentences.push(`${loose === 1 ? '1 bestand staat' : `${loose} bestanden staan`} nog in de opslag: haal ${loose === 1 ? 'het' : 'ze'} hieronder terug.`);
  if (notStored) {
    sentences.push(`${notStored === 1 ? '1 bestand werd' : `${notStored} bestanden werden`} niet opgeslagen: `
      + `kies ${notStored === 1 ? 'dat bestand' : 'die bestanden'} opnieuw.`);
  }
  return sentences.join(' ');
}

const quoted = (name) => (text(name) ? ` ‘${text(name)}’` : '');

export function restoreMessage(mark, putBack) {
  const start = `Het terugzetten van de volledige back-up${quoted(mark && mark.name)} werd onderbroken.`;
  return putBack
    ? `${start} Het dossier en de bewijsbestanden zijn gebleven zoals ze waren vóór het terugzetten.`
    : `${start} Het dossier is gebleven zoals het was, maar niet alle bewijsbestanden konden teruggezet worden: `
      + 'kijk de bestanden na en maak daarna een volledige back-up.';
}

export function importMessage(mark) {
  const name = text(mark && mark.name);
  return `Het importeren${name ? ` van ‘${name}’` : ''} werd onderbroken. Het dossier is gebleven zoals het was: importeer het bestand opnieuw.`;
}

export function olderWorkMessage(label) {
  return `Een oudere versie van ZELVO Light heeft wijzigingen bewaard nadat het dossier naar de nieuwe opslag verhuisd was. `
    + `Ze staan nu bij de momentopnames als ‘${label}’: download die momentopname om ze te bekijken of te importeren.`;
}

export function missingMessage(n) {
  return `Bij het openen ontbraken ${count(n, 'onderdeel', 'onderdelen')} van het dossier in de opslag van de browser. `
    + 'Kijk het dossier na en maak een volledige back-up.';
}
