// The page's side of the installable shell and of the launcher's liveness protocol.
import { $ } from './dom.js';

export const ALIVE_PATH = '/__zelvo_alive';
export const PING_PERIOD_MS = 30000;

/** Served by the launcher on this computer (not from another web address, not from a file). */
export function isLocalWindow(loc = location) {
  return loc.hostname === '127.0.0.1' || loc.hostname === 'localhost';
}

/**
 * Whether an installed copy could start on its own: only where the page came from another
 * web address and a service worker keeps its files. The launcher's own page is gone once the
 * launcher stops (and keeps no worker), and a page opened from a file has none either.
 */
export function installedCopyCanStart(win = window) {
  return !isLocalWindow(win.location) && win.location.protocol !== 'file:' && 'serviceWorker' in win.navigator;
}

/**
 * "Installeer app" shows once the browser offers to install and the worker that keeps the
 * files is active; where an installed copy could not start, the offer is held back unused.
 */
function wireInstallButton(win) {
  let deferredPrompt = null;
  let filesKept = false;
  const button = $('installBtn');
  const offer = () => {
    if (deferredPrompt && filesKept) button.classList.remove('hidden');
  };
  win.addEventListener('beforeinstallprompt', (event) => {
    event.preventDefault();
    if (!installedCopyCanStart(win)) return;
    deferredPrompt = event;
    offer();
  });
  if (installedCopyCanStart(win)) {
    try {
      win.navigator.serviceWorker.ready.then(() => {
        filesKept = true;
        offer();
      }, () => {});
    } catch {
      // no worker to wait for: the button stays hidden
    }
  }
  button.addEventListener('click', async () => {
    if (!deferredPrompt) return;
    const prompt = deferredPrompt;
    try {
      prompt.prompt();
      await prompt.userChoice;
    } catch {
      // A prompt that cannot be shown ends like a dismissed one.
    }
    deferredPrompt = null;
    button.classList.add('hidden');
  });
  win.addEventListener('appinstalled', () => button.classList.add('hidden'));
}

/** On the loopback, workers and caches of earlier visits go, so a new release is never hidden. */
function removeWorkersAndCaches(win) {
  const swallow = () => {};
  try {
    win.navigator.serviceWorker.getRegistrations()
      .then((all) => all.forEach((r) => r.unregister().catch(swallow)))
      .catch(swallow);
  } catch {
    // no registrations to reach
  }
  if (!('caches' in win)) return;
  try {
    win.caches.keys()
      .then((names) => names.forEach((name) => win.caches.delete(name).catch(swallow)))
      .catch(swallow);
  } catch {
    // cache storage refused
  }
}

function registerWorkerOnLoad(win) {
  win.addEventListener('load', () => {
    try {
      win.navigator.serviceWorker.register(new URL('./sw.js', win.location.href).href).catch(() => {});
    } catch {
      // registration refused
    }
  });
}

/** `later` runs the clean-up of earlier visits, which the first screen does not wait for. */
export function setupServiceWorker(win = window, later = (work) => work()) {
  if (!('serviceWorker' in win.navigator)) return;
  if (isLocalWindow(win.location)) later(() => removeWorkersAndCaches(win));
  else if (win.location.protocol !== 'file:') registerWorkerOnLoad(win);
}

export function setupShell(win = window, later = undefined) {
  wireInstallButton(win);
  setupServiceWorker(win, later);
}

// A ping that has no answer by then counts as failed; the launcher answers at once.
const PING_TIMEOUT_MS = 20000;

/**
 * A failed ping means the launcher has stopped: whoever holds the port next may be a stranger,
 * so a reload could run someone else's page here. The warning stays for the life of the page,
 * whatever later pings get, and offers nothing that reloads.
 */
function showStopped(win) {
  win.document.getElementById('stoppedWarning')?.classList.remove('hidden');
}

export function ping(win = window) {
  try {
    const signal = typeof win.AbortSignal?.timeout === 'function' ? win.AbortSignal.timeout(PING_TIMEOUT_MS) : undefined;
    win.fetch(ALIVE_PATH, { method: 'GET', cache: 'no-store', signal }).catch(() => showStopped(win));
  } catch {
    showStopped(win);
  }
}

/** Keeps the launcher from stopping while this window is open; never stopped. */
export function startLivenessPing(win = window) {
  if (!isLocalWindow(win.location)) return;
  ping(win);
  win.setInterval(() => ping(win), PING_PERIOD_MS);
}
