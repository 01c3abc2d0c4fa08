// The demo: "Laad demo" and, on an empty dossier, "Bekijk de demo" at the top of the page and
// among the first steps start a visit (visit.js); while it lasts a bar at the top says so, with "Demo verlaten", which brings
// the own dossier back exactly as it was.
import { $, delegate } from './dom.js';
import { announce, statusLine, tellFailure } from './tell.js';
import { focusInView } from './focus.js';
import { definePanel } from './panels.js';
import { startVisit, leaveVisit, visiting, NOT_SAVED_YET, BUSY } from './visit.js';
import { demoRecord } from '../domain/backup.js';
import { firstSteps } from '../domain/priority.js';

const SHOWN = 'Je bekijkt de demo. Je eigen dossier staat apart en blijft zoals het was; met "Demo verlaten" bovenaan komt het terug.';
const LEFT = 'Demo verlaten: je eigen dossier is terug, zoals het was.';
const NOT_STARTED = 'De demo kon niet starten: de opslag van de browser is vol of niet beschikbaar. Je eigen dossier blijft zoals het was.';
const OWN_NOT_SAVED = 'De demo kan nu niet starten: je laatste wijziging is nog niet opgeslagen. '
  + 'Je dossier blijft zoals het is; probeer het zo meteen opnieuw.';
const NOT_DURING_INTAKE = 'Er worden nog bestanden aan het dossier toegevoegd. Probeer het opnieuw zodra dat klaar is; '
  + 'er werd niets gewijzigd.';
const ALREADY = 'De demo staat al open. Met "Demo verlaten" bovenaan kom je terug bij je eigen dossier.';
const BACKUP_STATUS = 'backupStatus';

// Where the focus goes back to once the visit ends: the control that started it, when it is there.
let startedFrom = null;

async function start(button) {
  if (visiting()) {
    statusLine(BACKUP_STATUS, ALREADY);
    return;
  }
  startedFrom = button.id ? `#${button.id}` : '[data-demo-start]';
  const started = await startVisit(demoRecord(new Date()));
  if (started === BUSY) {
    statusLine(BACKUP_STATUS, NOT_DURING_INTAKE);
    return;
  }
  if (started !== true) {
    tellFailure(BACKUP_STATUS, started === NOT_SAVED_YET ? OWN_NOT_SAVED : NOT_STARTED);
    return;
  }
  focusInView($('leaveDemoBtn'));
  announce(SHOWN);
}

async function leave() {
  if (await leaveVisit() === BUSY) {
    statusLine('demoStatus', NOT_DURING_INTAKE);
    return;
  }
  statusLine('demoStatus', '');
  const back = startedFrom && document.querySelector(startedFrom);
  startedFrom = null;
  // Hidden again (the hero's button over a filled dossier), it cannot take the focus.
  focusInView(back && !back.disabled && back.getClientRects().length > 0 ? back : $('mainContent'));
  announce(LEFT);
}

function wireDemo() {
  $('demoBtn').addEventListener('click', (click) => start(click.currentTarget));
  delegate(document.body, '[data-demo-start]', 'click', (button) => start(button));
  $('leaveDemoBtn').addEventListener('click', leave);
}

/** The bar while the demo is shown; at the top of an empty dossier, the way into it. */
function renderDemoBar({ state, visiting: shown }) {
  $('demoBanner').classList.toggle('hidden', !shown);
  $('firstVisit').classList.toggle('hidden', shown || firstSteps(state) === null);
}

export const demoPanel = definePanel({
  name: 'demo',
  wire: wireDemo,
  renders: [{ name: 'demoBar', draw: renderDemoBar, firstScreen: true }],
});
