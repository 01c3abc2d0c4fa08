// Opening a dossier: the first frame once the record is read lays out and shows the top of the
// page already filled in, the sections below follow right after it without moving the top, and
// nothing that needs them (printing) ever sees them missing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './harness.mjs';

const h = useHarness();

const iso = (day) => new Date(Date.UTC(2025, 0, 1 + day)).toISOString().slice(0, 10);

function dossier() {
  const events = Array.from({ length: 120 }, (_, i) => ({
    id: `ev${i}`, date: iso(i * 3), type: 'Gesprek', title: `Voorval ${i}`, desc: `Verloop nummer ${i}`,
  }));
  const evidence = Array.from({ length: 30 }, (_, i) => ({
    id: `doc${i}`, name: `stuk-${i}.pdf`, type: 'application/pdf', size: 1000 + i, zelvoContent: `inhoud ${i}`,
  }));
  return { caseName: 'Opening', events, evidence, tasks: [], actors: [{ id: 'a1', name: 'Consulent', role: 'Jeugdhulp' }] };
}

/**
 * Calls back in the task in which the page leaves its `loading` state: the record is read and
 * the top drawn. Watched from DOMContentLoaded on: the page reads its record after it.
 */
function whenLoaded(then) {
  document.addEventListener('DOMContentLoaded', () => {
    const watch = new MutationObserver(() => {
      if (document.documentElement.classList.contains('loading')) return;
      watch.disconnect();
      then();
    });
    watch.observe(document.documentElement, { attributes: true, attributeFilter: ['class'] });
  }, { once: true });
}

// What the page holds at a moment of its opening, read in the page itself.
function seen() {
  const count = (selector) => document.querySelectorAll(selector).length;
  return {
    statEvents: document.getElementById('statEvents').textContent,
    healthOverall: document.getElementById('healthOverall').textContent,
    caseName: document.getElementById('caseName').value,
    cards: count('#timeline .event'),
    evidence: count('#evidenceList .evidence-item'),
    actors: count('#actorList .actor'),
    options: count('#taskEvent option'),
    // The priorities grow by a row once the file store has answered, so only where they start counts.
    boxes: ['healthCard', 'nowSection', 'dossierCard'].map((id) => {
      const { x, y, width, height } = document.getElementById(id).getBoundingClientRect();
      return id === 'nowSection' ? [x, y, width] : [x, y, width, height];
    }),
    laidOut: ['timelineSection', 'evidenceCard'].filter((id) => document.getElementById(id).getClientRects().length > 0),
  };
}

test('the first frame shows the top of the page filled in; every panel below is drawn after it', async () => {
  const page = await h.open(dossier(), {
    init: `(${(read, loaded) => {
      loaded(() => requestAnimationFrame(() => { window.atFirstFrame = read(); }));
    }})(${seen}, ${whenLoaded})`,
  });
  const first = await page.evaluate(() => window.atFirstFrame);
  assert.equal(first.statEvents, '120');
  assert.notEqual(first.healthOverall, '');
  assert.equal(first.caseName, 'Opening');
  assert.deepEqual([first.cards, first.evidence, first.actors], [0, 0, 0], 'the panels below wait for the first frame');
  assert.deepEqual(first.laidOut, [], 'the sections below are not laid out in the first frame');

  await page.waitForFunction(() => document.querySelectorAll('#timeline .event').length === 120
    && document.querySelectorAll('#evidenceList .evidence-item').length === 30);
  const later = await page.evaluate(seen);
  assert.equal(later.actors, 1);
  assert.deepEqual(later.laidOut, ['timelineSection', 'evidenceCard']);
  assert.deepEqual(later.boxes, first.boxes, 'the top of the page stays where the first frame put it');
  assert.equal(later.options, 121, 'the task form lists every event after its empty choice');
});

test('printing before the panels below are drawn prints them in full', async () => {
  const page = await h.open(dossier(), {
    init: `(${(read, loaded) => {
      loaded(() => {
        window.dispatchEvent(new Event('beforeprint'));
        window.atPrint = read();
      });
    }})(${seen}, ${whenLoaded})`,
  });
  const printed = await page.evaluate(() => window.atPrint);
  assert.deepEqual([printed.cards, printed.evidence, printed.actors], [120, 30, 1]);
  assert.deepEqual(printed.laidOut, ['timelineSection', 'evidenceCard']);
  assert.equal(printed.statEvents, '120');
});
