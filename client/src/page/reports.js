// The two buttons that hand a format straight to the user as a download.
// They read the dossier only: nothing is saved or re-rendered.
import { app } from './app.js';
import { $ } from './dom.js';
import { announce } from './tell.js';
import { downloadText } from './download.js';
import { nameMapCSV } from '../domain/formats.js';
import { handoffReportHTML } from '../render/report.js';
import { handoffReportFileName, NAME_MAP_FILE } from '../domain/exportnames.js';
import { caseNameOf } from '../domain/record.js';
import { definePanel } from './panels.js';

function downloadHandoffReport() {
  const report = handoffReportHTML(app.state, new Date());
  const name = handoffReportFileName(caseNameOf(app.state));
  downloadText(name, report, 'text/html;charset=utf-8');
  announce(`Overdrachtsrapport gedownload: ${name}`);
}

function downloadNameMap() {
  downloadText(NAME_MAP_FILE, nameMapCSV(app.state), 'text/csv;charset=utf-8');
  announce(`Naamoverzicht gedownload: ${NAME_MAP_FILE}`);
}

function wireReports() {
  $('handoffReportBtn').addEventListener('click', downloadHandoffReport);
  $('nameMapBtn').addEventListener('click', downloadNameMap);
}

export const reportsPanel = definePanel({
  name: 'reports',
  wire: wireReports,
  readControls: ['#handoffReportBtn', '#nameMapBtn'],
});
