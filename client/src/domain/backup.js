// The dossier's outward files: the export (backup) file, snapshot payloads and
// files, the import check, and the demo content. Every text here is a contract with
// whoever opens the files later, so member order and layout are fixed.
import { text, uid, nowMoment, localNoon, eventTags } from './util.js';
import { RECORD_MEMBERS, buildRecord, caseNameOf, freshDefault } from './record.js';
import { safePart } from './naming.js';
import { withBothLinks, setEvidenceLinks, linkedEvidenceIds } from './links.js';
import { takePieceNumber } from './pieces.js';
import { EVENT_FORM } from './fields.js';

export const APP_NAME = 'ZELVO Light';
export const APP_VERSION = '2.1';
const ENVELOPE = ['app', 'version', 'exportedAt'];
export const JSON_TYPE = 'application/json';

/** A moment as its ISO text; accepts a Date or an already formatted moment. */
function momentText(now) {
  return typeof now === 'string' ? now : nowMoment(now);
}

/**
 * The record (or a snapshot of it) cannot be written as JSON text: nested deeper than the
 * engine can follow (an imported file may be), circular, or holding a value JSON has no
 * form for. The message is Dutch and says which, for the page to show.
 */
export class RecordNotSerializableError extends Error {
  constructor(cause) {
    super(serializationProblem(cause), { cause });
    this.name = 'RecordNotSerializableError';
  }
}

function serializationProblem(error) {
  // Both are RangeErrors: a text past the engine's longest string, and a nesting deeper than it follows.
  if (error instanceof RangeError && /string length/i.test(error.message)) return 'de gegevens zijn samen te groot voor één tekstbestand';
  if (error instanceof RangeError) return 'een gegeven is te diep genest';
  if (error instanceof TypeError && /circular|cyclic/i.test(error.message)) return 'een gegeven verwijst naar zichzelf';
  return 'een gegeven kan niet als tekst geschreven worden';
}

/** JSON.stringify, failing only with RecordNotSerializableError. */
export function jsonText(value, indent = undefined) {
  try {
    return JSON.stringify(value, null, indent);
  } catch (error) {
    throw new RecordNotSerializableError(error);
  }
}

/** An own member even under the name "__proto__", which a parsed file may carry. */
function putMember(target, name, value) {
  Object.defineProperty(target, name, { value, writable: true, enumerable: true, configurable: true });
}

/**
 * Envelope first, then the ten record members, then the record's own extra members. Every
 * event is written with both its link members, also one an older file gave only `evidenceId`.
 */
export function exportObject(dossier, now = new Date()) {
  const out = { app: APP_NAME, version: APP_VERSION, exportedAt: momentText(now) };
  for (const name of RECORD_MEMBERS) out[name] = name === 'events' ? eventsToWrite(dossier.events) : dossier[name];
  for (const [name, value] of Object.entries(dossier)) {
    if (!RECORD_MEMBERS.includes(name) && !ENVELOPE.includes(name)) putMember(out, name, value);
  }
  return out;
}

function eventsToWrite(events) {
  return Array.isArray(events) ? events.map((event) => (event && typeof event === 'object' ? withBothLinks(event) : event)) : events;
}

/** The export file's exact text: two-space indentation, no closing line break. Throws RecordNotSerializableError. */
export function exportText(dossier, now = new Date()) {
  return jsonText(exportObject(dossier, now), 2);
}

/** ZELVO_<name>.json, every run of other signs than A-Z, a-z, 0-9, - and _ as one underscore. */
export function exportFileName(dossier) {
  const name = caseNameOf(dossier) || 'dossier';
  return `ZELVO_${name.replace(/[^A-Za-z0-9_-]+/g, '_')}.json`;
}

/** A deep copy of the record in its own member order, with no snapshots so payloads never nest. */
export function snapshotPayload(dossier) {
  // The snapshots are left out before the copy is made: their payloads may not be in memory.
  const without = {};
  for (const name of Object.keys(dossier)) putMember(without, name, name === 'snapshots' ? [] : dossier[name]);
  return JSON.parse(jsonText(without));
}

/** The user's label, trimmed, or "Momentopname " with today's date as nl-BE writes it by default (5/1/2026). */
export function snapshotLabel(input, today) {
  const label = text(input).trim();
  if (label) return label;
  const noon = localNoon(today);
  return `Momentopname ${noon ? noon.toLocaleDateString('nl-BE') : text(today)}`;
}

export function snapshotFileName(label) {
  return `ZELVO_Momentopname_${safePart(label) || 'snapshot'}.json`;
}

/** A new Snapshot of the record as it stands: the counts and the payload of this moment. */
export function makeSnapshot(dossier, label, now = new Date(), newId = uid) {
  return {
    id: newId('snap'),
    label,
    createdAt: momentText(now),
    eventCount: dossier.events.length,
    fileCount: dossier.evidence.length,
    data: snapshotPayload(dossier),
  };
}

const isPlainObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/** A snapshot's file text, or null when an imported snapshot carries no payload to write. Throws RecordNotSerializableError. */
export function snapshotText(snapshot) {
  if (!snapshot || !isPlainObject(snapshot.data)) return null;
  return jsonText(snapshot.data, 2);
}

export function isValidImport(value) {
  return isPlainObject(value) && Array.isArray(value.events) && Array.isArray(value.evidence);
}

/**
 * The record an import file stands for, or null when the text is no JSON or lacks the
 * two lists. Goes through buildRecord: the file is outside input, and containers of the
 * wrong kind or list entries that are no objects cannot be shown.
 */
export function recordFromImportText(source) {
  let value;
  try {
    value = JSON.parse(text(source));
  } catch {
    return null;
  }
  return isValidImport(value) ? buildRecord(value) : null;
}

/** A record's text as a message quotes it: its start when it is long. */
function quoted(value, most = 60) {
  const shown = text(value);
  if (shown.length <= most) return shown;
  // Not cut between the two halves of a character outside the BMP.
  const cut = /[\ud800-\udbff]/.test(shown[most - 1]) ? most - 1 : most;
  return `${shown.slice(0, cut)}…`;
}

/**
 * Why the page will not take the record an import file holds, in Dutch, or null: a member
 * longer than its field takes (the tags), which would cost every start of the page.
 */
export function importRefusal(record) {
  for (const field of EVENT_FORM.fields) {
    if (!field.maxLength) continue;
    const event = record.events.find((e) => shownLength(field, e) > field.maxLength);
    if (event) {
      return `Dit dossier kan niet geïmporteerd worden: het veld "${field.label}" van gebeurtenis ‘${quoted(event.title)}’ `
        + `telt ${shownLength(field, event).toLocaleString('nl-BE')} tekens, en ZELVO Light neemt er hoogstens `
        + `${field.maxLength.toLocaleString('nl-BE')}. Er werd niets gewijzigd.`;
    }
  }
  return null;
}

/** The length of the member as its field shows it (tags joined by ", "). */
function shownLength(field, record) {
  if (field.clean === 'tags') return eventTags(record).map(text).join(', ').length;
  return text(record[field.name]).length;
}

/** The demo items, with new ids, their members in the record's orders. */
export function demoContent(now = new Date(), newId = uid) {
  const evidence = {
    id: newId('doc'),
    name: 'bevestiging_telefoongesprek_01-08-2026.pdf',
    size: 0,
    type: 'application/pdf',
    zelvoCode: 'JRB',
    zelvoNumber: '01',
    zelvoContent: 'bevestiging telefoongesprek',
    zelvoDate: '2026-08-01',
    stored: false,
  };
  const actor = { id: newId('actor'), name: 'Hulpverlener X', role: 'Hulpverlening', ref: 'Demo' };
  const call = {
    id: newId('ev'),
    date: '2026-08-01',
    type: 'Gesprek / telefoon',
    title: 'Telefoongesprek met hulpverlener X',
    desc: 'Er werd meegedeeld dat het verslag zou worden nagekeken en dat ik schriftelijk antwoord zou krijgen.',
    actorId: actor.id,
    tags: ['verslag', 'opvolging'],
    evidenceId: evidence.id,
    confidence: 'aanwijzing',
    followupSent: 'yes',
    followupDate: '2026-08-01',
    responseStatus: 'pending',
    responseDate: '',
  };
  const mail = {
    id: newId('ev'),
    date: '2026-08-20',
    type: 'E-mail',
    title: 'Vraag om ontbrekend verslag',
    desc: 'Per mail gevraagd om het verslag en om bevestiging of het werd doorgestuurd.',
    actorId: actor.id,
    tags: ['ontbrekend document'],
    evidenceId: '',
    confidence: 'vaststaand',
    followupSent: 'nvt',
    followupDate: '',
    responseStatus: 'pending',
    responseDate: '',
  };
  const task = {
    id: newId('task'),
    title: 'Herinnering sturen over ontbrekend verslag',
    type: 'Herinnering sturen',
    deadline: '2026-08-25',
    eventId: mail.id,
    priority: 'high',
    note: 'Kort en feitelijk herinneren.',
    status: 'open',
    createdAt: momentText(now),
  };
  return { evidence, actor, events: [call, mail], task };
}

/** Adds the demo to what is there (never removes anything); names an unnamed dossier. */
export function addDemo(dossier, now = new Date(), newId = uid) {
  const demo = demoContent(now, newId);
  if (!caseNameOf(dossier)) dossier.caseName = 'Demo dossier';
  // The demo joins as anything the user adds would: a piece number, both link members.
  demo.evidence.pieceNumber = takePieceNumber(dossier);
  for (const event of demo.events) setEvidenceLinks(event, linkedEvidenceIds(event));
  dossier.evidence.push(demo.evidence);
  dossier.actors.push(demo.actor);
  dossier.events.push(...demo.events);
  dossier.tasks.push(demo.task);
  return dossier;
}

/** The demo dossier a visit shows: the demo in an empty record, named "Demo dossier". */
export function demoRecord(now = new Date(), newId = uid) {
  return addDemo(freshDefault(), now, newId);
}
