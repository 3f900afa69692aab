// The page's service worker: it keeps the page's files in a cache of this
// version's name, so that a later visit needs no network and works offline.
// The build writes the version, a digest of the files, into VERSION: a
// changed page is a changed worker, which the browser installs on a visit
// when it is online; the new cache then replaces the old one, and the next
// visit shows the new page.
'use strict';

const VERSION = '@PAGE_VERSION@';
const FILES = ['@PAGE_FILES@'];

// Where the engine has static routes, the browser itself answers a request
// for a file of the page from this version's cache, without starting the
// worker or running its handler, which a slow phone would pay for on every
// visit; a file the cache lacks comes from the network. Elsewhere the fetch
// handler below does the same.
self.addEventListener('install', event => {
  if (event.addRoutes) {
    const scope = new URL('./', self.location).pathname;
    event.addRoutes({
      condition: { requestMethod: 'GET', urlPattern: new URLPattern({ pathname: `${scope}*` }) },
      source: { cacheName: VERSION },
    });
  }
  event.waitUntil(caches.open(VERSION)
    .then(cache => cache.addAll(FILES.map(file => new Request(file, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil(caches.keys()
    .then(names => Promise.all(names.filter(name => name !== VERSION).map(name => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The cached copy, at once; the network only for what the cache lacks.
self.addEventListener('fetch', event => {
  if (event.request.method !== 'GET')
    return;
  event.respondWith(caches.open(VERSION)
    .then(cache => cache.match(event.request, { ignoreSearch: true }))
    .then(cached => cached || fetch(event.request)));
});
