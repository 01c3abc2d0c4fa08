// The deadline of a long job: one that moves no byte for this long is stuck below the page (a
// read or write the browser never finishes), and is stopped and said so rather than left
// hanging for good.
export const STALL_MS = 2 * 60 * 1000;
// A single write of a large file reports nothing until it ends: it gets extra time at the
// pace of the slowest USB stick, so that only a write that has really stopped trips.
const SLOWEST_BYTES_PER_MS = 256;
export const STALLED_REASON = `er werd ${STALL_MS / 60000} minuten lang niets meer gelezen of geschreven`;

/**
 * A deadline that every sign of progress puts off: `alive()` whenever bytes moved,
 * `expect(bytes)` as a step starts that reports nothing until it ends (it gets time for its
 * size at the slowest pace; 0 once it ended). `stalled` rejects with STALLED_REASON once
 * nothing moved for `stallMs` plus that time; `stop()` ends the watch.
 */
export function stallWatch(stallMs = STALL_MS) {
  let timer = null;
  let allowance = 0;
  let trip;
  const stalled = new Promise((resolve, reject) => { trip = reject; });
  stalled.catch(() => {});
  const alive = () => {
    clearTimeout(timer);
    timer = setTimeout(() => trip(new Error(STALLED_REASON)), stallMs + allowance);
  };
  alive();
  return {
    stalled,
    alive,
    expect(bytes) {
      allowance = bytes / SLOWEST_BYTES_PER_MS;
      alive();
    },
    stop: () => clearTimeout(timer),
  };
}

/**
 * What `work(watch)` gives, or the rejection of its watch once nothing moved for `stallMs`.
 * `onStop()` runs as soon as either is settled, before anything awaits the outcome: work
 * still under way sees it and moves on no further. A long job may hand in its own `watch`.
 */
export async function untilStalled(work, { stallMs = STALL_MS, onStop = () => {}, watch = stallWatch(stallMs) } = {}) {
  const working = work(watch);
  working.catch(() => {});
  try {
    return await Promise.race([working, watch.stalled]);
  } finally {
    onStop();
    watch.stop();
  }
}

/**
 * What `promise` gives, or `otherwise` once `ms` passed without it: a step of the browser's
 * that may never end (an abort behind a stuck write, a store that no longer answers) is not
 * waited on for good.
 */
export async function settledWithin(promise, ms, otherwise) {
  let timer;
  try {
    return await Promise.race([promise, new Promise((resolve) => { timer = setTimeout(resolve, ms, otherwise); })]);
  } finally {
    clearTimeout(timer);
  }
}
