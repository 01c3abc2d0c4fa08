// Markup of the folder check's findings: per folder its summary and the paths to look at.
import { html } from './html.js';

export function folderCheckHTML(reports, noManifest) {
  if (!reports.length) return html`<p class="check-summary bad">${noManifest}</p>`;
  return html`${reports.map((report) => html`<div class="folder-check-report">
  <p class="check-summary ${report.ok ? 'good' : 'bad'}">${report.summary}</p>
  ${report.groups.map((group) => html`<p class="mini"><b>${group.label}:</b></p>
  <ul class="check-paths">${group.paths.map((path) => html`<li>${path}</li>`)}</ul>`)}
</div>`)}`;
}
