// Frames drawn: when one is on screen, and what the opening page leaves until its first one.
// The opening page draws what the top of the window shows in its start script and leaves the
// panels further down, and start work the first screen does not need, until that first frame
// has been painted: laying out thousands of elements nobody sees yet would hold it back. A
// posted message is not enough on its own, as it may run before the frame; the frame is seen
// through a resize observer, which the browser calls in the frame's own rendering step (timers
// and animation frames can be paused by the system or a test clock, this cannot). A hidden
// document paints no frames, so there it all runs at once.
import { runSoon } from '../scheduler.js';

/**
 * Calls `seen(drawn)` once, in the rendering step of the next frame. A hidden document draws
 * no frames: then at once, or as it is hidden, with `drawn` false.
 */
export function whenFrameDrawn(seen) {
  if (document.visibilityState === 'hidden' || typeof ResizeObserver === 'undefined') {
    seen(false);
    return;
  }
  let done = false;
  const finish = (drawn) => {
    if (done) return;
    done = true;
    observer.disconnect();
    document.removeEventListener('visibilitychange', hidden);
    seen(drawn);
  };
  const observer = new ResizeObserver(() => finish(true));
  const hidden = () => {
    if (document.visibilityState === 'hidden') finish(false);
  };
  document.addEventListener('visibilitychange', hidden);
  observer.observe(document.documentElement);
}

let pendingDraw = null;
let firstFramePainted = false;
const afterFrameWork = [];

function firstFrameSeen() {
  firstFramePainted = true;
  // Each piece in a task of its own, in the order given.
  for (const work of afterFrameWork.splice(0)) runSoon(work);
}

const watchForFirstFrame = () => whenFrameDrawn(firstFrameSeen);

/** Runs `work` in a task of its own once the document is parsed and its first frame painted. */
export function afterFirstFrame(work) {
  if (firstFramePainted) {
    runSoon(work);
    return;
  }
  afterFrameWork.push(work);
  if (afterFrameWork.length > 1) return;
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', watchForFirstFrame, { once: true });
  else watchForFirstFrame();
}

/** Like afterFirstFrame, unless something takes the draw first (takePendingDraw). */
export function drawAfterFirstFrame(draw) {
  pendingDraw = draw;
  afterFirstFrame(() => {
    if (pendingDraw === draw) takePendingDraw()();
  });
}

/** The draw still waiting for the first frame, now in the caller's hands (null when none). */
export function takePendingDraw() {
  const draw = pendingDraw;
  pendingDraw = null;
  return draw;
}
