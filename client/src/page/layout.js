// The page's frame around the panels: the section menu and the title block of a printout.
import { app } from './app.js';
import { $, delegate, setTexts } from './dom.js';
import { focusSection } from './focus.js';
import { wireFieldErrors } from './forms.js';
import { wirePickGroups } from './picks.js';
import { caseTitle } from '../domain/formats.js';
import { fmtDate } from '../domain/util.js';
import { definePanel } from './panels.js';

/** The printout's first lines: the dossier's name and the day it was printed. */
function renderPrintTitle({ state, today }) {
  setTexts({ printCaseName: caseTitle(state), printDate: `Afgedrukt op ${fmtDate(today)}` });
}

function wireLayout() {
  wireFieldErrors(document);
  wirePickGroups(document);
  // A menu entry scrolls to its card and puts the focus on the card's heading.
  delegate($('sectionMenu'), 'a[href^="#"]', 'click', (link, click) => {
    click.preventDefault();
    focusSection(link.getAttribute('href').slice(1));
  });
  // The name may have been typed since the last render, and the day may have turned.
  window.addEventListener('beforeprint', () => renderPrintTitle({ state: app.state, today: app.today() }));
}

export const layoutPanel = definePanel({
  name: 'layout',
  wire: wireLayout,
  renders: [{ name: 'printTitle', draw: renderPrintTitle }],
});
