// Offline cache for the installable web app. Served from the loopback, the page removes
// this worker again, so it only ever runs for copies of the app on another web address.
const CACHE = 'zelvo-light-v21';
const ASSETS = ['./', './index.html', './manifest.webmanifest', './icon-192.png', './icon-512.png'];
// The launcher's own answers: a stored one would keep pings "answered" after the launcher
// stopped, and hand a later start a stale identity.
const LAUNCHER_PATHS = ['/__zelvo_alive', '/__zelvo_identity'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(ASSETS)));
  self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys().then((names) => Promise.all(names.filter((n) => n !== CACHE).map((n) => caches.delete(n)))),
  );
  self.clients.claim();
});

async function networkWithCopy(request) {
  try {
    const response = await fetch(request);
    const copy = response.clone();
    caches.open(CACHE).then((cache) => cache.put(request, copy)).catch(() => {});
    return response;
  } catch (failure) {
    const page = await caches.match(new URL('./index.html', self.location.href).href);
    if (page) return page;
    throw failure;
  }
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET') return;
  if (LAUNCHER_PATHS.includes(new URL(request.url).pathname)) return;
  event.respondWith(caches.match(request).then((stored) => stored || networkWithCopy(request)));
});
