// Reads a Chromium trace (Playwright's browser.startTracing / stopTracing) for the tasks of one
// page's main thread. The page marks the start of what is measured with performance.mark(name):
// that mark names the renderer thread and ties the trace clock to the page's performance.now().
//
//   const tasks = mainThreadTasks(buffer, 'bench-zero', zeroNow);
//   tasks.list        top-level tasks after the mark: [{ start, end, ms }] in page time (ms)
//   tasks.longest     the longest of them (ms); tasks.blocking: Σ (ms − 50) over those above 50 ms
//   tasks.phases      time per rendering phase on that thread: { Layout: { count, ms }, ... }

export const LONG_TASK_MS = 50;
// The tasks alone. The rendering phases need `devtools.timeline`, whose layout events count every
// layout object at each pass and so make every layout measured under them several ms longer:
// only asked for where the breakdown is wanted, never for task figures that are compared.
export const CATEGORIES = ['-*', 'toplevel', 'blink.user_timing'];
export const PHASE_CATEGORIES = [...CATEGORIES, 'devtools.timeline'];

const TASK_NAMES = new Set(['ThreadControllerImpl::RunTask', 'RunTask']);
const PHASES = ['ParseHTML', 'EvaluateScript', 'FunctionCall', 'UpdateLayoutTree', 'Layout', 'PrePaint', 'Paint',
  'Layerize', 'MinorGC', 'MajorGC'];

export function mainThreadTasks(buffer, markName, markNow) {
  const parsed = JSON.parse(buffer.toString('utf8'));
  const events = Array.isArray(parsed) ? parsed : parsed.traceEvents;
  const marks = events.filter((e) => e.name === markName && e.cat && e.cat.includes('blink.user_timing'));
  if (!marks.length) throw new Error(`trace holds no "${markName}" mark`);
  const mark = marks[marks.length - 1];
  const toPage = (ts) => markNow + (ts - mark.ts) / 1000;
  const onThread = events.filter((e) => e.pid === mark.pid && e.tid === mark.tid && e.ph === 'X');

  // Only tasks run by the thread's own loop, not tasks nested inside them.
  const runs = onThread.filter((e) => TASK_NAMES.has(e.name)).sort((a, b) => a.ts - b.ts);
  const list = [];
  let reached = -Infinity;
  for (const e of runs) {
    const end = e.ts + (e.dur || 0);
    if (e.ts < reached) continue;
    reached = end;
    if (end < mark.ts) continue;
    list.push({ start: toPage(e.ts), end: toPage(end), ms: (e.dur || 0) / 1000 });
  }
  const phases = {};
  for (const name of PHASES) phases[name] = { count: 0, ms: 0 };
  for (const e of onThread) {
    if (!phases[e.name] || e.ts + (e.dur || 0) < mark.ts) continue;
    phases[e.name].count += 1;
    phases[e.name].ms += (e.dur || 0) / 1000;
  }
  const long = list.filter((task) => task.ms > LONG_TASK_MS);
  return {
    list,
    longest: list.reduce((most, task) => Math.max(most, task.ms), 0),
    blocking: long.reduce((sum, task) => sum + task.ms - LONG_TASK_MS, 0),
    lastLongEnd: long.length ? long[long.length - 1].end : null,
    phases,
  };
}
