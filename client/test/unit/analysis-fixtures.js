// Small dossiers for the analysis tests. Events carry the entry form's defaults so
// each case states only what it is about.
import { buildRecord } from '../../src/domain/record.js';
import { addDemo } from '../../src/domain/backup.js';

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

/** The demo loaded into an empty dossier, with fixed ids: doc_demo, actor_demo, ev_demo1, ev_demo2, task_demo. */
export function demoDossier() {
  const seen = {};
  const fixedId = (prefix) => {
    seen[prefix] = (seen[prefix] || 0) + 1;
    return prefix === 'ev' ? `ev_demo${seen[prefix]}` : `${prefix}_demo`;
  };
  return addDemo(buildRecord({}), new Date('2026-08-22T08:00:00.000Z'), fixedId);
}

export const DEMO_DAY = '2026-08-22';
