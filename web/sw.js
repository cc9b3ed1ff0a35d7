// The page's service worker: it keeps the page's files, so that a later
// visit works without a network. Each request goes to the network first
// (so a rebuilt page is seen at once) and the copy kept is renewed from the
// answer; without a network the kept copy answers.
const CACHE = 'orvale-simulator-page';
// Every file of the built page: web/assemble.mjs writes the list.
const FILES = ['./', 'index.html'];

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches
      .open(CACHE)
      .then((cache) => cache.addAll(FILES))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    fetch(request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          event.waitUntil(caches.open(CACHE).then((cache) => cache.put(request, copy)));
        }
        return response;
      })
      .catch(() =>
        caches.match(request, { ignoreSearch: true }).then((kept) => kept ?? Promise.reject(new Error('offline'))),
      ),
  );
});
