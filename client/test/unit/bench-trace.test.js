// The trace reader behind the page benchmarks' long-task figures: which thread it reads,
// which tasks count, and how trace time becomes page time.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mainThreadTasks } from '../../../bench/lib/trace.mjs';
import { spread } from '../../../bench/lib/cli.mjs';

const PAGE = { pid: 7, tid: 1 };
const run = (ts, dur, where = PAGE) => ({ ...where, ph: 'X', cat: 'toplevel', name: 'ThreadControllerImpl::RunTask', ts, dur });
const mark = (ts, where = PAGE) => ({ ...where, ph: 'R', cat: 'blink.user_timing', name: 'bench-zero', ts });
const phase = (name, ts, dur) => ({ ...PAGE, ph: 'X', cat: 'devtools.timeline', name, ts, dur });
const read = (events, now = 1000) => mainThreadTasks(Buffer.from(JSON.stringify({ traceEvents: events })), 'bench-zero', now);

test('tasks of the marked thread from the mark on, in page time; nested and foreign tasks left out', () => {
  const tasks = read([
    run(1_000, 80_000), // ended before the mark: not part of what is measured
    mark(100_000),
    run(100_000, 10_000), // holds the mark: counts
    run(120_000, 120_000),
    run(130_000, 60_000), // nested inside the one before
    run(300_000, 70_000),
    run(150_000, 500_000, { pid: 7, tid: 2 }), // another thread of the same renderer
    run(150_000, 500_000, { pid: 9, tid: 1 }), // another renderer
    phase('Layout', 125_000, 40_000),
    phase('Layout', 310_000, 20_000),
    phase('Layout', 50_000, 20_000), // before the mark
  ]);
  assert.deepEqual(tasks.list, [
    { start: 1000, end: 1010, ms: 10 },
    { start: 1020, end: 1140, ms: 120 },
    { start: 1200, end: 1270, ms: 70 },
  ]);
  assert.equal(tasks.longest, 120);
  assert.equal(tasks.blocking, (120 - 50) + (70 - 50));
  assert.equal(tasks.lastLongEnd, 1270);
  assert.deepEqual(tasks.phases.Layout, { count: 2, ms: 60 });
});

test('the last mark of that name is the one that counts; a trace without it is an error', () => {
  const tasks = read([mark(0, { pid: 3, tid: 1 }), run(10, 90_000, { pid: 3, tid: 1 }), mark(200_000), run(200_000, 5_000)], 0);
  assert.deepEqual(tasks.list, [{ start: 0, end: 5, ms: 5 }]);
  assert.equal(tasks.blocking, 0);
  assert.equal(tasks.lastLongEnd, null);
  assert.throws(() => read([run(0, 10)]), /no "bench-zero" mark/);
});

test('spread gives the median and the range of the finite values only', () => {
  const cases = [
    [[3, 1, 2], { median: 2, min: 1, max: 3, count: 3 }],
    [[4, 1, NaN, 2, 3], { median: 2.5, min: 1, max: 4, count: 4 }],
    [[NaN, undefined], null],
    [[], null],
  ];
  for (const [values, expected] of cases) assert.deepEqual(spread(values), expected, String(values));
});
