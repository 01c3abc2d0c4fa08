// One shape for every job that runs long: the intake, the full backup and its restore, the two
// folder exports and "Controleer map". A job runs in a place of the page (`longJob(place)`):
//   buttons  the ids of the controls that start it and its neighbours; disabled from the first
//            click to the end, and a start while the place has a job under way does nothing
//   box      the progress area, shown while the job runs, holding
//   bar      a labelled <progress> ("n van m"; without value while the total is not known)
//   label    the progress line; the first line of a run is announced, later ones are not
//   status   the status line where the closing line stays, and any failure (see tell.js)
//   closeInLabel  the closing line is shown in the progress line instead, the box hiding a
//            few seconds later (the intake's "6 bestanden toegevoegd")
//   throttleMs  progress is shown at most this often (a change of the line lays the page out)
//   cancel   the id of a button that stops a job started with `run(work, { cancellable: true })`:
//            shown while such a job runs; a click aborts the job's `signal`, which its reads
//            follow (a job that reads for minutes, such as the check of a large folder, or
//            copies them, such as the bundle for the lawyer)
// While any job runs, leaving the page asks first. A job that moves bytes through the browser
// takes its stall deadline from `job.watch()`, stopped when the job ends.
import { app } from './app.js';
import { $ } from './dom.js';
import { announce, statusLine, tellFailure } from './tell.js';
import { syncControls } from './editlock.js';
import { stallWatch } from './stallwatch.js';

/** How long the intake's closing line stays in its progress area. */
export const LINGER_MS = 5000;

const running = new Set();

function askBeforeLeaving(event) {
  event.preventDefault();
  event.returnValue = '';
}

function setRunning(job, on) {
  const before = running.size;
  if (on) running.add(job);
  else running.delete(job);
  if (before === 0 && running.size > 0) window.addEventListener('beforeunload', askBeforeLeaving);
  if (before > 0 && running.size === 0) window.removeEventListener('beforeunload', askBeforeLeaving);
}

/**
 * Whether a progress step is worth showing `sinceMs` after the last one: the first and the
 * last step always are, and a bar without a total; the others once `throttleMs` has passed.
 */
export function progressDue({ done, total, sinceMs, throttleMs }) {
  if (total === null || done <= 0 || done >= total) return true;
  return sinceMs >= throttleMs;
}

/** The runner of the jobs of one place; see the top of this file. */
export function longJob({
  buttons = [], box, bar, label, status, closeInLabel = false, throttleMs = 0, cancel,
}) {
  let active = false;
  let stopping = new AbortController();
  let cancelWired = false;
  let startedBy = null;
  let announced = false;
  let released = [];
  let watches = [];
  let shownAt = -Infinity;
  let lingering = null;

  const labelIsStatus = label === status;

  function showLine(line) {
    const quiet = announced;
    announced = true;
    if (labelIsStatus) {
      statusLine(label, line, { quiet });
    } else {
      const element = $(label);
      if (element.textContent !== line) element.textContent = line;
      if (!quiet) announce(line);
    }
  }

  function showBox() {
    clearTimeout(lingering);
    lingering = null;
    $(box).classList.remove('hidden');
  }

  function showCancel(on) {
    const button = cancel ? $(cancel) : null;
    if (!button) return;
    if (on && !cancelWired) {
      cancelWired = true;
      button.addEventListener('click', () => {
        button.disabled = true;
        stopping.abort();
      });
    }
    button.disabled = !on;
    button.classList.toggle('hidden', !on);
  }

  function begin({ cancellable }) {
    active = true;
    startedBy = document.activeElement;
    stopping = new AbortController();
    showCancel(cancellable);
    announced = false;
    shownAt = -Infinity;
    released = buttons.map($).filter((button) => button && !button.disabled);
    for (const button of released) button.disabled = true;
    $(bar).setAttribute('aria-busy', 'true');
    statusLine(status, '', { quiet: true });
    setRunning(job, true);
  }

  function end() {
    active = false;
    // The cancel button goes away: its focus goes to the button that started the job.
    const hadFocus = cancel && document.activeElement === $(cancel);
    showCancel(false);
    for (const watch of watches) watch.stop();
    watches = [];
    for (const button of released) button.disabled = false;
    if (hadFocus && released.length) (released.find((button) => button === startedBy) || released[0]).focus();
    released = [];
    if (app.readOnly) syncControls();
    $(bar).removeAttribute('aria-busy');
    if (lingering === null) $(box).classList.add('hidden');
    setRunning(job, false);
  }

  const job = {
    /** True while a job of this place runs. */
    get running() {
      return active;
    },
    /** Aborted when the user stops the job with the place's cancel button. */
    get signal() {
      return stopping.signal;
    },
    /**
     * Runs `work(job)` as this place's job; resolves when it ended. Ignored (resolving at once)
     * while another job of the place is under way. A `cancellable` job shows the place's cancel
     * button while it runs.
     */
    async run(work, { cancellable = false } = {}) {
      if (active) return;
      begin({ cancellable });
      try {
        await work(job);
      } finally {
        end();
      }
    },
    /** A step whose length is not known: the bar runs without a value. */
    step(line) {
      showBox();
      $(bar).removeAttribute('value');
      shownAt = performance.now();
      showLine(line);
    },
    /** `done` of `total` handled, said by `line`. */
    progress(done, total, line) {
      const now = performance.now();
      if (!progressDue({ done, total, sinceMs: now - shownAt, throttleMs })) return;
      shownAt = now;
      showBox();
      const element = $(bar);
      element.max = Math.max(total, 1);
      element.value = done;
      showLine(line);
    },
    /** The closing line: what the job found or did, announced; it stays until the place's next job. */
    done(line) {
      if (!closeInLabel) {
        statusLine(status, line);
        return;
      }
      showBox();
      const element = $(bar);
      element.value = element.max;
      $(label).textContent = line;
      announce(line);
      lingering = setTimeout(() => {
        lingering = null;
        $(box).classList.add('hidden');
      }, LINGER_MS);
    },
    /** A failure the user must not miss: a dialog, and the status line keeps it. */
    failed(message) {
      tellFailure(status, message);
    },
    /** A stall deadline for the bytes this job moves from now on (stallwatch.js); stopped when the job ends. */
    watch() {
      const watch = stallWatch();
      watches.push(watch);
      return watch;
    },
  };
  return job;
}
