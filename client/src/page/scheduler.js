// The page's one way to run work in a task of its own. A message posted to oneself is a fresh
// task without the clamping of a timer, and it runs under a page clock that tests stop as well
// (timers and animation frames can be paused by the system or a test clock, this cannot). One
// channel serves all, so the work runs in the order it was given. Node, where the unit tests
// run, drains one port's messages in a row: there a task is an immediate.
let channel = null;
const waiting = [];

/** Runs `work` in a task of its own, after the work given before it. */
export function runSoon(work) {
  if (typeof setImmediate === 'function') {
    setImmediate(work);
    return;
  }
  if (!channel) {
    channel = new MessageChannel();
    channel.port1.onmessage = () => waiting.shift()();
  }
  waiting.push(work);
  channel.port2.postMessage(null);
}

/** Resolves in a task of its own: gives the page a turn. */
export const nextTask = () => new Promise((resolve) => { runSoon(resolve); });
