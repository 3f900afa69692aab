// The page's service worker: it keeps the files the page needs in a cache of
// this version's name, so that a later visit needs no network and works
// offline: the page, and the texts its notices name. The large icon is not
// kept: it comes from the network.
// The build writes the version, a digest of the files, into VERSION: a
// changed page is a changed worker, which the browser installs on a visit
// when it is online; the new cache then replaces the old one, and the next
// visit shows the new page.
'use strict';

const VERSION = '@PAGE_VERSION@';
const FILES = '@PAGE_FILES@'.split(' ');  // the build writes in their names

// The page's own document, which the navigation to './' fetched; it is
// kept under its file name too.
const DOCUMENT = './';
const DOCUMENT_FILE = 'index.html';

// Where the engine has static routes, the browser itself answers a request
// for a file of the page from this version's cache, without starting the
// worker or running its handler, which a slow phone would pay for on every
// visit. A route answers its address alone, so it is given the kept files'
// addresses without a query; any other address (with a query, a file the
// cache lacks) goes to the fetch handler below, as every request does where
// there are no static routes.
//
// The files are taken as the page fetched them: the browser's cache answers
// once the server has said that they are unchanged, and so a first visit
// downloads each file once. A file is kept only as it was built, its bytes
// those whose SHA-256 digest the build wrote in: not a download cut short
// or damaged, nor another page in its place (a Wi-Fi network's sign-in
// page). A copy that is not is asked for again past the browser's cache,
// which may hold the page's own bad copy; if that is not the file either,
// nothing is kept, the worker is not installed, and the browser tries again
// at a later visit.
const DIGESTS = JSON.parse('@PAGE_DIGESTS@');  // the build writes them in
const hex = digest => [...new Uint8Array(digest)].map(byte => byte.toString(16).padStart(2, '0')).join('');
const asBuilt = (file, response) => (!response.ok ? Promise.resolve(false)
  : response.clone().arrayBuffer().then(bytes => crypto.subtle.digest('SHA-256', bytes))
    .then(digest => hex(digest) === DIGESTS[file]));
const fetchAsBuilt = (file, modes) => fetch(new Request(file, { cache: modes[0] }))
  .then(response => asBuilt(file, response).then(sound => {
    if (sound)
      return response;
    if (modes.length === 1)
      throw new Error(`${file} did not arrive as built`);
    return fetchAsBuilt(file, modes.slice(1));
  }));
const keepAll = cache => Promise.all(FILES.map(file => fetchAsBuilt(file, ['no-cache', 'reload'])))
  .then(responses => Promise.all(responses.map((response, i) => cache.put(FILES[i], response))));

self.addEventListener('install', event => {
  if (event.addRoutes) {
    event.addRoutes([...FILES, DOCUMENT_FILE].map(file => ({
      condition: { requestMethod: 'GET', urlPattern: new URLPattern({ pathname: new URL(file, self.location).pathname, search: '' }) },
      source: { cacheName: VERSION },
    })));
  }
  event.waitUntil(caches.open(VERSION)
    .then(cache => keepAll(cache)
      .then(() => cache.match(DOCUMENT))
      .then(document => cache.put(DOCUMENT_FILE, document)))
    .catch(error => caches.delete(VERSION).then(() => { throw error; }))
    .then(() => self.skipWaiting()));
});

// Active, it drops the other versions' caches and takes the open pages.
// Where it replaced a version, it tells them that a new one is ready (a
// page's messages wait for its handlers), those it has not taken too: a
// page still loading when the others were taken.
const NEW_VERSION = 'sphere: a new version';
self.addEventListener('activate', event => {
  event.waitUntil(caches.keys().then(names => names.filter(name => name !== VERSION))
    .then(old => Promise.all(old.map(name => caches.delete(name)))
      .then(() => self.clients.claim())
      .then(() => (old.length === 0 ? [] : self.clients.matchAll({ type: 'window', includeUncontrolled: true })))
      .then(pages => pages.forEach(page => page.postMessage(NEW_VERSION)))));
});

// What the network cannot give is answered all the same: an engine that
// sees the worker's answers fail may give up on the worker. A navigation
// gets a small page that says so and links to the page, any other request
// an empty answer.
const OFFLINE = `<!DOCTYPE html>
<html lang="en"><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<link rel="icon" href="data:,">
<title>sphere: offline</title>
<p>This address is not kept for use without the network, and the network
cannot be reached now. <a href="${new URL(DOCUMENT, self.location).pathname}">The sphere page</a> works offline.</p>`;
const unreachable = request => (request.mode === 'navigate'
  ? new Response(OFFLINE, { status: 503, headers: { 'Content-Type': 'text/html; charset=utf-8' } })
  : new Response(null, { status: 503 }));

// The cached copy, at once, whatever the address's query (the page's own
// addresses are all kept: './' and index.html); the network for what the
// cache lacks, and for everything while the cache cannot be read (an
// engine may refuse it while a version's cache is being removed).
self.addEventListener('fetch', event => {
  const { request } = event;
  if (request.method !== 'GET')
    return;
  event.respondWith(caches.open(VERSION).then(cache => cache.match(request, { ignoreSearch: true }))
    .catch(() => undefined)
    .then(cached => cached || fetch(request).catch(() => unreachable(request))));
});
