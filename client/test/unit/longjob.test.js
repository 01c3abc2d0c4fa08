// The long-job helper's own rules, over a stand-in for the few elements it touches: which
// progress steps are shown, which buttons it gives back, and when leaving the page asks.
import { test } from 'node:test';
import assert from 'node:assert/strict';

function fakeElement(id) {
  const classes = new Set(['hidden']);
  const attributes = new Map();
  const clicks = [];
  return {
    id,
    addEventListener: (type, handler) => { if (type === 'click') clicks.push(handler); },
    click: () => { for (const handler of clicks) handler(); },
    disabled: false,
    textContent: '',
    max: 1,
    value: 0,
    classList: {
      add: (name) => classes.add(name),
      remove: (name) => classes.delete(name),
      toggle: (name, on) => (on ? classes.add(name) : classes.delete(name)),
      contains: (name) => classes.has(name),
    },
    setAttribute: (name, value) => attributes.set(name, String(value)),
    removeAttribute: (name) => attributes.delete(name),
    getAttribute: (name) => (attributes.has(name) ? attributes.get(name) : null),
  };
}

const elements = new Map();
const listeners = [];
const alerts = [];
globalThis.document = { getElementById: (id) => elements.get(id) || null, addEventListener: () => {} };
globalThis.window = {
  alert: (message) => alerts.push(message),
  addEventListener: (type, handler) => listeners.push([type, handler]),
  removeEventListener: (type, handler) => {
    const at = listeners.findIndex(([t, h]) => t === type && h === handler);
    if (at >= 0) listeners.splice(at, 1);
  },
};

const { longJob, progressDue } = await import('../../src/page/longjob.js');

function place(name, buttons = []) {
  const ids = { box: `${name}Box`, bar: `${name}Bar`, label: `${name}Label`, status: `${name}Status` };
  for (const id of [...Object.values(ids), ...buttons, 'liveRegion']) if (!elements.has(id)) elements.set(id, fakeElement(id));
  return { buttons, ...ids };
}

const leaveQuestions = () => listeners.filter(([type]) => type === 'beforeunload').length;

/** A job that runs until `finish()` is called. */
function held() {
  let finish;
  const until = new Promise((resolve) => { finish = resolve; });
  return { work: () => until, finish };
}

test('a progress step is shown when it is the first, the last, without a total, or the interval has passed', () => {
  const cases = [
    [{ done: 0, total: 10, sinceMs: 0, throttleMs: 200 }, true, 'the first'],
    [{ done: 10, total: 10, sinceMs: 0, throttleMs: 200 }, true, 'the last'],
    [{ done: 3, total: null, sinceMs: 0, throttleMs: 200 }, true, 'no total'],
    [{ done: 3, total: 10, sinceMs: 199, throttleMs: 200 }, false, 'too soon'],
    [{ done: 3, total: 10, sinceMs: 200, throttleMs: 200 }, true, 'the interval passed'],
    [{ done: 3, total: 10, sinceMs: 0, throttleMs: 0 }, true, 'no throttle'],
  ];
  for (const [step, due, what] of cases) assert.equal(progressDue(step), due, what);
});

test('a run disables its buttons at once, ignores a second start, and gives back only the buttons it disabled', async () => {
  const job = longJob(place('a', ['aStart', 'aOther', 'aLocked']));
  elements.get('aLocked').disabled = true; // locked by someone else (a read-only window)
  const first = held();
  let secondRan = false;
  const running = job.run(first.work);
  assert.deepEqual(['aStart', 'aOther', 'aLocked'].map((id) => elements.get(id).disabled), [true, true, true]);
  assert.equal(elements.get('aBar').getAttribute('aria-busy'), 'true');
  await job.run(async () => { secondRan = true; });
  assert.equal(secondRan, false, 'the second start does nothing');
  first.finish();
  await running;
  assert.deepEqual(['aStart', 'aOther', 'aLocked'].map((id) => elements.get(id).disabled), [false, false, true]);
  assert.equal(elements.get('aBar').getAttribute('aria-busy'), null);
  assert.equal(job.running, false);
});

test('leaving the page asks while any job runs, and no longer once the last one ended', async () => {
  const one = longJob(place('b'));
  const two = longJob(place('c'));
  const first = held();
  const second = held();
  const runs = [one.run(first.work), two.run(second.work)];
  assert.equal(leaveQuestions(), 1, 'one question, however many jobs');
  first.finish();
  await runs[0];
  assert.equal(leaveQuestions(), 1, 'the other job still runs');
  second.finish();
  await runs[1];
  assert.equal(leaveQuestions(), 0);
});

test('a job that throws still gives its buttons back and stops asking', async () => {
  const job = longJob(place('d', ['dStart']));
  await assert.rejects(job.run(async () => { throw new Error('stuk'); }), /stuk/);
  assert.equal(elements.get('dStart').disabled, false);
  assert.equal(leaveQuestions(), 0);
});

test('a failure stays in the status line and is shown in a dialog; a closing line only in the status line', async () => {
  const job = longJob(place('e'));
  alerts.length = 0;
  await job.run(async (run) => run.failed('Mislukt.'));
  assert.equal(elements.get('eStatus').textContent, 'Mislukt.');
  assert.deepEqual(alerts, ['Mislukt.']);
  await job.run(async (run) => run.done('Klaar.'));
  assert.equal(elements.get('eStatus').textContent, 'Klaar.');
  assert.deepEqual(alerts, ['Mislukt.'], 'no dialog for a success');
  assert.equal(elements.get('eStatus').classList.contains('hidden'), false);
});

test('a cancellable job shows the place\'s stop button, whose click aborts the job\'s signal; the button goes with the job', async () => {
  elements.set('cStop', fakeElement('cStop'));
  const job = longJob({ ...place('c', ['cStart']), cancel: 'cStop' });
  const stop = elements.get('cStop');
  const first = held();
  let signal = null;
  const running = job.run((started) => {
    signal = started.signal;
    return first.work();
  }, { cancellable: true });
  assert.deepEqual([stop.classList.contains('hidden'), stop.disabled], [false, false], 'shown and usable while the job runs');
  stop.click();
  assert.equal(signal.aborted, true);
  assert.equal(stop.disabled, true, 'one stop is enough');
  first.finish();
  await running;
  assert.equal(stop.classList.contains('hidden'), true, 'gone with the job');

  // A job that cannot be stopped shows no stop button, and starts with a fresh signal.
  const second = held();
  const plain = job.run(second.work);
  assert.equal(stop.classList.contains('hidden'), true);
  assert.equal(job.signal.aborted, false);
  second.finish();
  await plain;
});
