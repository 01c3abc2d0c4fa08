// In-page timing for the benchmarks, installed from outside with context.addInitScript(probe,
// expected): the page's own code is not touched. Everything is in performance.now() time.
//
// "The next paint" after an input is taken the way the browser sequences a frame: a
// requestAnimationFrame callback after the input's handlers, then a MessageChannel message
// posted from that callback, which runs once the frame's style, layout and paint are done.
//
//   window.__benchProbe.firstScreen   promise: the opening's firstScreen alone, without waiting for the lists
//   window.__benchProbe.opening       promise: { firstScreen, listsDrawn } of this document
//       firstScreen: the frame after the start script rendered: after DOMContentLoaded, once the
//                    page has left its `loading` state (it reads its record first), or at once
//                    for a page that has none
//       listsDrawn:  the frame in which the timeline and the communication table first hold
//                    every card and row they should (expected.timeline, expected.communication;
//                    a table that offers "Toon alle N rijen" holds expected.recent rows)
//   window.__benchProbe.arm(kind)     starts waiting for the next user input of that kind;
//   window.__benchProbe.result()      promise of its figure (ms), or of an object for 'import':
//       'key'    keydown (its timeStamp) → next paint after the input event it causes
//       'click'  click (its timeStamp) → next paint after its handlers
//       'leave'  keydown (Tab) → next paint after the work that the change event defers
//                with a zero timeout
//       'import' change of the import file input → { firstDrawn, listsDrawn } after it, for
//                the counts last given to expect()
//   window.__benchProbe.expect(counts)  what complete lists hold from now on
//   window.__benchProbe.mark(name)    performance.mark(name); gives its performance.now()
export function probe(expected) {
  const TIMEOUT_MS = 180000;
  const now = () => performance.now();
  const state = { expected, waiting: null };

  const afterNextFrame = (done) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      done(now());
    };
    channel.port2.postMessage(null);
  });

  let timeline = null;
  let cards = null;
  const counts = () => {
    const box = document.getElementById('timeline');
    if (box !== timeline) {
      timeline = box;
      cards = box ? box.getElementsByClassName('event') : null;
    }
    const body = document.querySelector('#communicationOverview tbody');
    const recent = document.querySelector('[data-show-all-rows]') !== null;
    return { timeline: cards ? cards.length : 0, communication: body ? body.rows.length : 0, recent };
  };
  const complete = () => {
    const seen = counts();
    const rows = seen.recent ? Math.min(state.expected.communication, state.expected.recent) : state.expected.communication;
    return seen.timeline === state.expected.timeline && seen.communication === rows;
  };

  /** Resolves with the end of the first frame that satisfies test(), checked at every frame. */
  const frameWhen = (test) => new Promise((resolve) => {
    const started = now();
    const check = () => {
      if (test()) afterNextFrame(resolve);
      else if (now() - started > TIMEOUT_MS) resolve(NaN);
      else requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  });

  const withTimeout = (promise) => Promise.race([promise,
    new Promise((resolve) => setTimeout(() => resolve(NaN), TIMEOUT_MS))]);

  /** Calls back in the task that takes the page out of its `loading` state (at once when it is not in it). */
  const whenLoaded = (then) => {
    const root = document.documentElement;
    if (!root.classList.contains('loading')) {
      then();
      return;
    }
    const watch = new MutationObserver(() => {
      if (root.classList.contains('loading')) return;
      watch.disconnect();
      then();
    });
    watch.observe(root, { attributes: true, attributeFilter: ['class'] });
  };

  let firstScreenDrawn;
  const firstScreen = new Promise((resolve) => { firstScreenDrawn = resolve; });
  const opening = new Promise((resolve) => {
    document.addEventListener('DOMContentLoaded', () => {
      whenLoaded(() => afterNextFrame(firstScreenDrawn));
      Promise.all([firstScreen, frameWhen(complete)])
        .then(([first, lists]) => resolve({ firstScreen: first, listsDrawn: lists }));
    }, { once: true });
  });

  function once(type, test, capture, handler) {
    const listener = (event) => {
      if (!test(event)) return;
      window.removeEventListener(type, listener, capture);
      handler(event);
    };
    window.addEventListener(type, listener, capture);
  }

  const kinds = {
    key: (resolve) => once('keydown', () => true, true, (down) => {
      once('input', () => true, true, () => afterNextFrame((end) => resolve(end - down.timeStamp)));
    }),
    click: (resolve) => once('click', () => true, true, (click) => {
      afterNextFrame((end) => resolve(end - click.timeStamp));
    }),
    // Bubbling on window: the page's own change handlers have run, and its zero timeout is queued first.
    leave: (resolve) => once('keydown', (e) => e.key === 'Tab', true, (down) => {
      once('change', () => true, false, () => setTimeout(() => afterNextFrame((end) => resolve(end - down.timeStamp)), 0));
    }),
    import: (resolve) => once('change', (e) => e.target && e.target.id === 'importFile', true, () => {
      const start = now();
      const shown = () => state.expected.timeline === 0 || counts().timeline > 0;
      Promise.all([frameWhen(shown), frameWhen(complete)])
        .then(([first, lists]) => resolve({ firstDrawn: first - start, listsDrawn: lists - start }));
    }),
  };

  window.__benchProbe = {
    opening,
    firstScreen,
    arm(kind) {
      state.waiting = withTimeout(new Promise((resolve) => kinds[kind](resolve)));
    },
    result() {
      return state.waiting;
    },
    expect(next) {
      state.expected = next;
    },
    mark(name) {
      const at = now();
      performance.mark(name);
      return at;
    },
    /**
     * Resolves once the page has been idle (pending batches, renders and frames done): an idle
     * callback that came because the page was idle, not because its timeout ran out. Each try
     * asks for a frame first: after a click, headless Chromium can go without frames and then
     * grants no idle period at all.
     */
    async settle() {
      const started = now();
      const idleAfterFrame = () => new Promise((resolve) => requestAnimationFrame(() => {
        requestIdleCallback((deadline) => resolve(deadline.didTimeout), { timeout: 1000 });
      }));
      const idle = async () => {
        let timedOut = true;
        while (timedOut && now() - started < TIMEOUT_MS) timedOut = await idleAfterFrame();
      };
      await idle();
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      await idle();
    },
  };
  // Ties the trace clock to performance.now() for traces that include this document's start.
  state.zero = now();
  performance.mark('bench-zero');
  window.__benchProbe.zero = state.zero;
}
