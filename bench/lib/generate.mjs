// Deterministic generated dossiers for benchmarks: the same options always give the same record.
//
//   import { generateDossier } from '../lib/generate.mjs';
//   const dossier = generateDossier({ events: 5000 });     // other sizes keep their defaults
//
//   node bench/lib/generate.mjs [--events N] [--evidence N] [--tasks N] [--actors N]
//                               [--snapshots N] [--seed N] > dossier.json
//
// Every item has the members, in the order, that the page itself creates. Snapshots are taken
// along the first half of the dossier's history: snapshot k of n holds the dossier as it stood
// after k/(2n) of its items, so the record grows the way a real one does, not by n full copies.
// The default record (about 4.2 million characters) fits in Chromium's local storage (about
// 5.2 million characters per origin); with many more events, pass snapshots: 0 or expect the
// page's save to be refused.

export const DEFAULT_SIZES = Object.freeze({
  events: 2000, evidence: 500, tasks: 200, actors: 50, snapshots: 10, seed: 1,
});

const EVENT_TYPES = ['Gesprek / telefoon', 'E-mail', 'Brief', 'Verslag', 'Beslissing', 'Medisch',
  'Politie / parket', 'School / hulpverlening', 'Andere'];
const TASK_TYPES = ['Document opvragen', 'Herinnering sturen', 'Bewijs zoeken', 'Datum controleren',
  'Bespreken met advocaat/hulpverlener', 'Andere'];
const TAGS = ['school', 'School', 'parket', 'medische zorg', 'verslag', 'opvolging', 'jeugdrechtbank',
  'ontbrekend document', 'hulpverlening', 'financieel', 'école', 'Zorg'];
const SUBJECTS = ['telefoongesprek met hulpverlener', 'mail van school', 'verslag consulent',
  'beslissing jeugdrechter', 'verhoor politie', 'afspraak huisarts', 'brief van het parket',
  'gesprek met leerkracht', 'overleg advocaat', 'huisbezoek'];
const CODES = ['JRB', 'PARKET', 'OCJ', 'VK', 'DOC', 'MED', 'SCH'];
const EXTENSIONS = [['pdf', 'application/pdf'], ['docx', 'application/vnd.openxmlformats-officedocument.wordprocessingml.document'],
  ['jpg', 'image/jpeg'], ['eml', 'message/rfc822'], ['txt', 'text/plain']];
const CHECKLIST_IDS = ['decision', 'pv', 'send', 'emails', 'reports', 'medical', 'media', 'finance', 'versions', 'inventory'];
const CHECK_STATUSES = ['unknown', 'present', 'missing', 'nvt'];

/** Small seeded generator (mulberry32): fast, and the same sequence for the same seed. */
export function seededRandom(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const BASE_MS = Date.UTC(2023, 0, 1, 9, 0, 0);
const DAY_MS = 86400000;

function isoDay(ms) {
  return new Date(ms).toISOString().slice(0, 10);
}

function makeTools(seed) {
  const random = seededRandom(seed);
  const pick = (list) => list[Math.floor(random() * list.length)];
  const chance = (p) => random() < p;
  let serial = 0;
  // Same shape as the page's ids: prefix, "_", a time in base 36, six base-36 characters.
  const id = (prefix) => {
    serial += 1;
    const tail = Math.floor(random() * 36 ** 6).toString(36).padStart(6, '0');
    return `${prefix}_${(BASE_MS + serial * 1000).toString(36)}${tail}`;
  };
  return { random, pick, chance, id };
}

function makeActors(n, t) {
  return Array.from({ length: n }, (_, i) => ({
    id: t.id('actor'),
    name: `${t.pick(['Consulent', 'Advocaat', 'Leerkracht', 'Huisarts', 'Parketmagistraat', 'Hulpverlener'])} ${i + 1}`,
    role: t.pick(['OCJ', 'Advocatuur', 'School', 'Huisarts', 'Parket', 'Hulpverlening', '']),
    ref: t.chance(0.5) ? `REF-${2023 + (i % 3)}-${String(i + 1).padStart(4, '0')}` : '',
  }));
}

function makeEvidence(n, t) {
  const numbers = new Map();
  return Array.from({ length: n }, (_, i) => {
    const [ext, mime] = t.pick(EXTENSIONS);
    const code = t.chance(0.85) ? t.pick(CODES) : '';
    const next = (numbers.get(code) || 0) + 1;
    numbers.set(code, next);
    const day = isoDay(BASE_MS + Math.floor(t.random() * 900) * DAY_MS);
    const subject = t.pick(SUBJECTS);
    const named = t.chance(0.9);
    return {
      id: t.id('doc'),
      name: `${subject.replace(/ /g, '_')}_${day.split('-').reverse().join('-')}_${i + 1}.${ext}`,
      size: Math.floor(t.random() * 4_000_000),
      type: mime,
      zelvoCode: code,
      zelvoNumber: code ? String(next).padStart(2, '0') : '',
      zelvoContent: named ? subject : '',
      zelvoDate: named && t.chance(0.9) ? day : '',
      zelvoDateSource: t.pick(['bestandsnaam', 'bestandsdatum', 'handmatig']),
      stored: t.chance(0.97),
      hash: Array.from({ length: 64 }, () => Math.floor(t.random() * 16).toString(16)).join(''),
    };
  });
}

function makeEvents(n, actors, evidence, t) {
  let day = 0;
  return Array.from({ length: n }, (_, i) => {
    day += t.chance(0.03) ? 20 + Math.floor(t.random() * 60) : Math.floor(t.random() * 3);
    const type = t.pick(EVENT_TYPES);
    const subject = t.pick(SUBJECTS);
    const linked = evidence.length > 0 && t.chance(0.6);
    const followupSent = t.pick(['nvt', 'nvt', 'yes', 'no']);
    const responseStatus = t.pick(['nvt', 'nvt', 'yes', 'pending', 'no']);
    const date = t.chance(0.005) ? '' : isoDay(BASE_MS + day * DAY_MS);
    const tagCount = Math.floor(t.random() * 3);
    return {
      id: t.id('ev'),
      date,
      type,
      // Recurring titles on other dates are what the contradiction rule looks for.
      title: t.chance(0.05) ? `${subject}` : `${subject} ${i + 1}`,
      desc: `Gebeurtenis ${i + 1}: ${subject}. Er werd afgesproken om schriftelijk te antwoorden.\nTweede regel met details & "aanhalingstekens" <geen html>.`,
      actorId: actors.length && t.chance(0.8) ? t.pick(actors).id : '',
      tags: Array.from({ length: tagCount }, () => t.pick(TAGS)),
      evidenceId: linked ? t.pick(evidence).id : '',
      confidence: t.pick(['vaststaand', 'aanwijzing', 'onbevestigd']),
      followupSent,
      followupDate: followupSent === 'yes' && t.chance(0.9) ? date : '',
      responseStatus,
      responseDate: responseStatus === 'yes' && t.chance(0.9) ? date : '',
    };
  });
}

function makeTasks(n, events, t) {
  return Array.from({ length: n }, (_, i) => ({
    id: t.id('task'),
    title: `Actie ${i + 1}: ${t.pick(SUBJECTS)}`,
    type: t.pick(TASK_TYPES),
    deadline: t.chance(0.7) ? isoDay(BASE_MS + Math.floor(t.random() * 1500) * DAY_MS) : '',
    eventId: events.length && t.chance(0.6) ? t.pick(events).id : '',
    priority: t.pick(['high', 'normal', 'low']),
    note: t.chance(0.5) ? 'Kort wat nog nodig is' : '',
    status: t.pick(['open', 'doing', 'done']),
    createdAt: new Date(BASE_MS + i * 3600000).toISOString(),
  }));
}

function makeChecklist(t) {
  const checklist = {};
  for (const id of CHECKLIST_IDS) if (t.chance(0.7)) checklist[id] = t.pick(CHECK_STATUSES);
  return checklist;
}

function record(parts) {
  return {
    caseName: parts.caseName,
    events: parts.events,
    evidence: parts.evidence,
    tasks: parts.tasks,
    actors: parts.actors,
    checklist: parts.checklist,
    snapshots: parts.snapshots,
    gapThreshold: 30,
    reminderThreshold: 14,
    financialStatus: 'partial',
  };
}

function makeSnapshots(n, whole, t) {
  return Array.from({ length: n }, (_, k) => {
    const share = (k + 1) / (2 * n);
    const events = whole.events.slice(0, Math.round(whole.events.length * share));
    const evidence = whole.evidence.slice(0, Math.round(whole.evidence.length * share));
    const tasks = whole.tasks.slice(0, Math.round(whole.tasks.length * share));
    const data = structuredClone(record({ ...whole, events, evidence, tasks, snapshots: [] }));
    return {
      id: t.id('snap'),
      label: `Momentopname ${k + 1}`,
      createdAt: new Date(BASE_MS + (k + 1) * 30 * DAY_MS).toISOString(),
      eventCount: events.length,
      fileCount: evidence.length,
      data,
    };
  });
}

export function generateDossier(options = {}) {
  const sizes = { ...DEFAULT_SIZES, ...options };
  const t = makeTools(sizes.seed);
  const actors = makeActors(sizes.actors, t);
  const evidence = makeEvidence(sizes.evidence, t);
  const events = makeEvents(sizes.events, actors, evidence, t);
  const tasks = makeTasks(sizes.tasks, events, t);
  const whole = { caseName: `Benchmark dossier ${sizes.events}`, events, evidence, tasks, actors, checklist: makeChecklist(t) };
  return record({ ...whole, snapshots: makeSnapshots(sizes.snapshots, whole, t) });
}

function parseArgs(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, '');
    if (!(name in DEFAULT_SIZES)) throw new Error(`unknown option ${argv[i]}`);
    options[name] = Number(argv[i + 1]);
  }
  return options;
}

if (process.argv[1] && import.meta.url === new URL(`file://${process.argv[1]}`).href) {
  process.stdout.write(JSON.stringify(generateDossier(parseArgs(process.argv.slice(2)))));
}
