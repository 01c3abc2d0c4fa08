// An event's links to evidence items: any number, in the order linked. Stored twice over:
// `evidenceIds` holds them all, `evidenceId` the first, so that a file read by an older
// version of the program still shows one. Every reader goes through `linkedEvidenceIds`,
// every writer through `setEvidenceLinks`. Pure: records come in.
import { text } from './util.js';

function distinctIds(ids) {
  const seen = new Set();
  for (const id of ids) {
    const key = text(id);
    if (key) seen.add(key);
  }
  return [...seen];
}

/**
 * The ids of the items an event links to, as text, each once. An event without a list (an
 * older file) links its one `evidenceId`. A list whose first entry is not `evidenceId` was
 * kept by an older version that changed or cleared that one link (it knows no list): that
 * change wins over the first entry, and the rest of the list stays.
 */
export function linkedEvidenceIds(event) {
  const single = text(event.evidenceId);
  const list = event.evidenceIds;
  if (!Array.isArray(list)) return single ? [single] : [];
  const ids = distinctIds(list);
  if ((ids[0] || '') === single) return ids;
  return distinctIds([single, ...ids.slice(1)]);
}

export const hasEvidenceLink = (event) => linkedEvidenceIds(event).length > 0;

/**
 * Puts a member right after `anchor` (or last when the object has no such member), in place:
 * the members after it are taken out and put back behind the new one.
 */
function putAfter(object, anchor, name, value) {
  if (Object.hasOwn(object, name) || !Object.hasOwn(object, anchor)) {
    put(object, name, value);
    return;
  }
  const keys = Object.keys(object);
  const after = keys.slice(keys.indexOf(anchor) + 1).map((key) => [key, object[key]]);
  for (const [key] of after) delete object[key];
  put(object, name, value);
  for (const [key, member] of after) put(object, key, member);
}

/** An own member even under the name "__proto__", which an imported record may carry. */
function put(object, name, value) {
  Object.defineProperty(object, name, { value, writable: true, enumerable: true, configurable: true });
}

/** Writes an event's links: the list, and its first entry (or '') as the single one older versions read. */
export function setEvidenceLinks(event, ids) {
  const list = distinctIds(ids);
  put(event, 'evidenceId', list[0] || '');
  putAfter(event, 'evidenceId', 'evidenceIds', list);
}

/** Links one more item at the end; false when it was linked already. */
export function addEvidenceLink(event, id) {
  const key = text(id);
  const ids = linkedEvidenceIds(event);
  if (!key || ids.includes(key)) return false;
  setEvidenceLinks(event, [...ids, key]);
  return true;
}

/** Takes one link away; false when there was none to that item. */
export function removeEvidenceLink(event, id) {
  const key = text(id);
  const ids = linkedEvidenceIds(event);
  if (!ids.includes(key)) return false;
  setEvidenceLinks(event, ids.filter((linked) => linked !== key));
  return true;
}

/** The event as an export writes it: both members, the list beside the single one. */
export function withBothLinks(event) {
  const copy = { ...event };
  const ids = linkedEvidenceIds(event);
  put(copy, 'evidenceId', ids[0] || '');
  putAfter(copy, 'evidenceId', 'evidenceIds', ids);
  return copy;
}

/** The linked items that exist, in link order; `items` from byId. */
export function linkedItems(items, event) {
  const found = [];
  for (const id of linkedEvidenceIds(event)) {
    const item = items.get(id);
    if (item) found.push(item);
  }
  return found;
}

/** Item id → the events linking to it, in the order given (each event once per item). */
export function eventsByItem(events) {
  const map = new Map();
  for (const event of events || []) {
    for (const id of linkedEvidenceIds(event)) {
      if (!map.has(id)) map.set(id, []);
      map.get(id).push(event);
    }
  }
  return map;
}

/**
 * Takes the item out of every event's links, each event that had it replaced by a changed copy
 * (an event once saved is frozen); gives how many events lost it.
 */
export function unlinkEverywhere(events, id) {
  const key = text(id);
  let count = 0;
  (events || []).forEach((event, i) => {
    if (!linkedEvidenceIds(event).includes(key)) return;
    const copy = { ...event };
    removeEvidenceLink(copy, key);
    events[i] = copy;
    count += 1;
  });
  return count;
}
