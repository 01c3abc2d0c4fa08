// Markup of the snapshot list: newest first, every value (counts included) escaped.
import { html } from './html.js';
import { text } from '../domain/util.js';

/** The creation moment in nl-BE's default date-and-time form, local time; any other text as it stands. */
function snapshotMoment(createdAt) {
  const moment = new Date(text(createdAt));
  return Number.isNaN(moment.getTime()) ? text(createdAt) : moment.toLocaleString('nl-BE');
}

export function snapshotsHTML(dossier) {
  if (!dossier.snapshots.length) return html`<div class="empty">Nog geen momentopnames.</div>`;
  return html`${[...dossier.snapshots].reverse().map((snap) => html`<div class="snapshot">
  <div><b>${snap.label}</b><div class="mini">${snapshotMoment(snap.createdAt)} · ${snap.eventCount} gebeurtenissen · ${snap.fileCount} bestanden</div></div>
  <button type="button" class="tinybtn" data-snapshot-download="${snap.id}" aria-label="Download momentopname ‘${snap.label}’">Download</button>
</div>`)}`;
}
