// Small dossiers for the analysis tests. Events carry the entry form's defaults so
// each case states only what it is about.
import { buildRecord } from '../../src/domain/record.js';

let counter = 0;

export function ev(fields = {}) {
  counter += 1;
  return {
    id: `ev_t${counter}`,
    date: '2026-08-01',
    type: 'E-mail',
    title: `Gebeurtenis ${counter}`,
    desc: '',
    actorId: '',
    tags: [],
    evidenceId: 'doc_x',
    confidence: 'vaststaand',
    followupSent: 'nvt',
    followupDate: '',
    responseStatus: 'nvt',
    responseDate: '',
    ...fields,
  };
}

export function dossier(fields = {}) {
  return buildRecord(fields);
}

/** The demo content, built by hand so the analyses are tested without the backup module. */
export function demoDossier() {
  const actor = { id: 'actor_demo', name: 'Hulpverlener X', role: 'Hulpverlening', ref: 'Demo' };
  const item = {
    id: 'doc_demo',
    name: 'bevestiging_telefoongesprek_01-08-2026.pdf',
    size: 0,
    type: 'application/pdf',
    zelvoCode: 'JRB',
    zelvoNumber: '01',
    zelvoContent: 'bevestiging telefoongesprek',
    zelvoDate: '2026-08-01',
    stored: false,
  };
  const call = {
    id: 'ev_demo1',
    date: '2026-08-01',
    type: 'Gesprek / telefoon',
    title: 'Telefoongesprek met hulpverlener X',
    desc: 'Er werd meegedeeld dat het verslag zou worden nagekeken en dat ik schriftelijk antwoord zou krijgen.',
    actorId: actor.id,
    tags: ['verslag', 'opvolging'],
    evidenceId: item.id,
    confidence: 'aanwijzing',
    followupSent: 'yes',
    followupDate: '2026-08-01',
    responseStatus: 'pending',
    responseDate: '',
  };
  const mail = {
    id: 'ev_demo2',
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
    id: 'task_demo',
    title: 'Herinnering sturen over ontbrekend verslag',
    type: 'Herinnering sturen',
    deadline: '2026-08-25',
    eventId: mail.id,
    priority: 'high',
    note: 'Kort en feitelijk herinneren.',
    status: 'open',
    createdAt: '2026-08-22T08:00:00.000Z',
  };
  return buildRecord({
    caseName: 'Demo dossier', events: [call, mail], evidence: [item], tasks: [task], actors: [actor],
  });
}

export const DEMO_DAY = '2026-08-22';
