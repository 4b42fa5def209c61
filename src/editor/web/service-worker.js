// Keeps the page's few files, so that once loaded it opens and works without a network: each is
// fetched from the network while there is one (so a new build is taken at once) and kept; without
// a network the kept one is served.
'use strict';
const cacheName = 'zentrax-page';
const files = ['./', 'index.html', 'page.js', 'page.css', 'zentrax-core.js', 'manifest.webmanifest', 'icon.svg'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(fetch(event.request)
    .then((response) => {
      if (response.ok) {
        const copy = response.clone();
        caches.open(cacheName).then((cache) => cache.put(event.request, copy));
      }
      return response;
    })
    .catch(() => caches.match(event.request, { ignoreSearch: true })));
});
