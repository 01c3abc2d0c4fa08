// The Dossier record: its defaults, the checklist table and the start-up build/repair.
import { text, finiteNumber } from './util.js';
import { withPieceNumbers } from './pieces.js';

export const KEY = 'zelvo_light_app_v1';

/** The ten members in their serialisation order. Never handed out: always copied. */
export const DEFAULT = Object.freeze({
  caseName: '',
  events: Object.freeze([]),
  evidence: Object.freeze([]),
  tasks: Object.freeze([]),
  actors: Object.freeze([]),
  checklist: Object.freeze({}),
  snapshots: Object.freeze([]),
  gapThreshold: 30,
  reminderThreshold: 14,
  financialStatus: 'nvt',
});

export const RECORD_MEMBERS = Object.keys(DEFAULT);
const LIST_MEMBERS = RECORD_MEMBERS.filter((name) => Array.isArray(DEFAULT[name]));

/** A new record holding the defaults, with containers of its own. */
export function freshDefault() {
  const record = {};
  for (const [name, value] of Object.entries(DEFAULT)) {
    record[name] = Array.isArray(value) ? [] : typeof value === 'object' ? {} : value;
  }
  return record;
}

const isPlainObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/**
 * Sets an own member even when its name is "__proto__" (possible in parsed JSON): plain
 * assignment would swap the record's prototype instead and drop the member from every save.
 */
function putMember(target, name, value) {
  Object.defineProperty(target, name, { value, writable: true, enumerable: true, configurable: true });
}

/**
 * Builds a record from a loaded or imported value: defaults first, every member of
 * the value laid over them (extra members after the ten), then the containers repaired and
 * every evidence item without a piece number given one.
 * Beyond the false-like repair, a container of the wrong kind becomes empty and list
 * entries that are not objects are dropped: such shapes cannot be shown or counted.
 */
export function buildRecord(loaded) {
  const record = freshDefault();
  if (isPlainObject(loaded)) {
    for (const [name, value] of Object.entries(loaded)) putMember(record, name, value);
  }
  for (const name of LIST_MEMBERS) {
    const value = record[name];
    record[name] = Array.isArray(value) ? value.filter(isPlainObject) : [];
  }
  if (!isPlainObject(record.checklist)) record.checklist = {};
  // Every item joins with a piece number; those of older files get theirs here, in stored
  // order, after every number the record says was given.
  record.evidence = withPieceNumbers(record.evidence, record.highestPieceNumber);
  return record;
}

/** Replaces the live record's contents in place, so every holder of it sees the new ones. */
export function replaceContents(state, next) {
  for (const name of Object.keys(state)) delete state[name];
  for (const [name, value] of Object.entries(next)) putMember(state, name, value);
  return state;
}

/** A threshold as stored, or `fallback` where it is no positive number. */
export function settingNumber(value, fallback) {
  const n = finiteNumber(value, 0);
  return n > 0 ? n : fallback;
}

export const gapThresholdOf = (d) => settingNumber(d.gapThreshold, DEFAULT.gapThreshold);
export const reminderThresholdOf = (d) => settingNumber(d.reminderThreshold, DEFAULT.reminderThreshold);
export const financialStatusOf = (d) => text(d.financialStatus) || DEFAULT.financialStatus;
export const caseNameOf = (d) => text(d.caseName);

const CHECKLIST = Object.freeze([
  ['decision', 'Vonnis / beslissing'],
  ['pv', 'PV / proces-verbaal'],
  ['send', 'Bewijs van verzending / ontvangst'],
  ['emails', 'Belangrijke e-mails / brieven'],
  ['reports', 'Verslagen van hulpverlening / instanties'],
  ['medical', 'Medische stukken indien relevant'],
  ['media', "Foto's / video / andere media"],
  ['finance', 'Financiële stukken indien relevant'],
  ['versions', 'Eerdere / gewijzigde documentversies'],
  ['inventory', 'Dossierinventaris / stukkenlijst'],
]);

export function checklistItems() {
  return CHECKLIST.map(([id, label]) => ({ id, label }));
}
