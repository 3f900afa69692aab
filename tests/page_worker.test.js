// Unit tests of web/offline.js, the page's service worker, under node's test
// runner: the worker runs with a browser's caches, network and worker events
// played by the test.
// node --test tests/page_worker.test.js
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const SCOPE = 'https://example.org/sphere/';
const FILES = ['./', 'console.js', 'sphere.wasm', 'GPL-3.txt'];
// What the server has of each file, as built.
const built = file => `network ${new URL(file, SCOPE).pathname}`;
const sha256 = text => crypto.createHash('sha256').update(text).digest('hex');
// The worker as the build writes it for those files, with their digests.
const source = fs.readFileSync(path.join(__dirname, '..', 'web', 'offline.js'), 'utf8')
  .replace('@PAGE_VERSION@', 'sphere-new').replace('@PAGE_FILES@', FILES.join(' '))
  .replace('@PAGE_DIGESTS@', JSON.stringify(Object.fromEntries(FILES.map(file => [file, sha256(built(file))]))));

const withoutSearch = url => {
  const plain = new URL(url);
  plain.search = '';
  return plain.href;
};

// The caches: each a map from an address to its response's text, its
// status and the cache mode of the request that fetched it. The network
// answers each file as built, unless `network.answer(pathname, mode)` gives
// another text (or null: a 404).
function fakeCaches(initial = {}) {
  const stores = new Map(Object.entries(initial).map(([name, entries]) => [name, new Map(Object.entries(entries))]));
  const cache = store => ({
    async addAll(requests) {
      for (const request of requests) {
        const response = await network.fetch(request);
        store.set(request.url, { body: await response.text(), status: response.status, mode: request.cache });
      }
    },
    async match(request, options = {}) {
      const url = new URL(typeof request === 'string' ? request : request.url, SCOPE).href;
      const found = options.ignoreSearch ? [...store.keys()].find(key => withoutSearch(key) === withoutSearch(url)) : url;
      const entry = store.get(found);
      return entry && new Response(entry.body, { status: entry.status });
    },
    async put(request, response) {
      store.set(new URL(request, SCOPE).href, { body: await response.text(), status: response.status, mode: response.fetchedWith || 'put' });
    },
  });
  const network = { online: true, asked: [], answer: () => undefined };
  network.fetch = async request => {
    network.asked.push(request.url);
    if (!network.online)
      throw new TypeError('Failed to fetch');
    const { pathname } = new URL(request.url);
    const answer = network.answer(pathname, request.cache);
    const response = answer === null ? new Response('not found', { status: 404 })
      : new Response(answer === undefined ? `network ${pathname}` : answer, { status: 200 });
    response.fetchedWith = request.cache;
    return response;
  };
  return {
    stores,
    network,
    caches: {
      open: async name => {
        if (!stores.has(name))
          stores.set(name, new Map());
        return cache(stores.get(name));
      },
      keys: async () => [...stores.keys()],
      delete: async name => stores.delete(name),
    },
  };
}

// The worker in a context of its own; gives its handlers and what it did.
function startWorker(browser) {
  const handlers = {};
  const done = { skipped: 0, claimed: 0, told: [] };
  const page = name => ({ postMessage: message => done.told.push([name, message]) });
  const self = {
    location: new URL('offline.js', SCOPE),
    registration: { scope: SCOPE },
    addEventListener: (type, handler) => { handlers[type] = handler; },
    skipWaiting: async () => { done.skipped++; },
    clients: {
      claim: async () => { done.claimed++; },
      // The open pages: a, once taken; b, still loading, not taken yet.
      matchAll: async options => (options.type !== 'window' ? []
        : [...(done.claimed > 0 ? [page('a')] : []), ...(options.includeUncontrolled ? [page('b')] : [])]),
    },
  };
  class URLPattern {
    constructor(init) { Object.assign(this, init); }
  }
  // A worker's relative addresses are its own location's.
  class WorkerRequest extends Request {
    constructor(input, init) { super(new URL(input, self.location), init); }
  }
  // A worker's crypto is the Web Crypto API, which node before 19 gives
  // only through its module.
  const globals = { self, caches: browser.caches, fetch: browser.network.fetch, Request: WorkerRequest, URLPattern,
    crypto: crypto.webcrypto };
  new Function(...Object.keys(globals), source)(...Object.values(globals));
  return { handlers, done };
}

async function install(worker, withRoutes) {
  let waited;
  const routes = [];
  const event = { waitUntil: promise => { waited = promise; } };
  if (withRoutes)
    event.addRoutes = given => routes.push(...given);
  worker.handlers.install(event);
  await waited;
  return routes;
}

// A request through the fetch handler: its answer, or undefined when the
// handler leaves it to the browser.
async function request(worker, url, init = {}) {
  let answer;
  const request = new Request(new URL(url, SCOPE), init);
  Object.defineProperty(request, 'mode', { value: init.navigate ? 'navigate' : 'cors' });
  worker.handlers.fetch({ request, respondWith: promise => { answer = promise; } });
  return answer && answer.then(async response => ({ status: response.status, body: await response.text(),
    ...(init.type ? { type: response.headers.get('Content-Type') } : {}) }));
}

test('installed, it keeps every file as the server has it now, and the page under index.html too', async () => {
  const browser = fakeCaches();
  const worker = startWorker(browser);
  await install(worker, false);
  const kept = browser.stores.get('sphere-new');
  assert.deepEqual([...kept.keys()].sort(), [...FILES, 'index.html'].map(file => new URL(file, SCOPE).href).sort());
  for (const file of FILES)
    assert.equal(kept.get(new URL(file, SCOPE).href).mode, 'no-cache', file);
  assert.equal(kept.get(`${SCOPE}index.html`).body, 'network /sphere/');
  assert.equal(worker.done.skipped, 1);
});

test('a file that is not as built is fetched again past the browser\'s cache, and kept only as built', async () => {
  const browser = fakeCaches();
  // The browser's cache holds the page's copy of the module, cut short.
  browser.network.answer = (pathname, mode) => (pathname === '/sphere/sphere.wasm' && mode === 'no-cache' ? 'netw' : undefined);
  const worker = startWorker(browser);
  await install(worker, false);
  const kept = browser.stores.get('sphere-new');
  assert.deepEqual(kept.get(`${SCOPE}sphere.wasm`), { body: 'network /sphere/sphere.wasm', status: 200, mode: 'reload' });
  assert.equal(kept.get(`${SCOPE}console.js`).mode, 'no-cache');
  assert.equal(worker.done.skipped, 1);
});

test('where the network gives a file other than as built, nothing is kept and the worker is not installed', async () => {
  const signIn = '<!DOCTYPE html><title>Sign in to the Wi-Fi</title>';
  const answers = [
    ['a damaged module', pathname => (pathname === '/sphere/sphere.wasm' ? 'network /sphere/sphere.wasX' : undefined)],
    ['a sign-in page for a script', pathname => (pathname === '/sphere/console.js' ? signIn : undefined)],
    ['a sign-in page for the document', pathname => (pathname === '/sphere/' ? signIn : undefined)],
    ['a missing file', pathname => (pathname === '/sphere/GPL-3.txt' ? null : undefined)],
  ];
  for (const [what, answer] of answers) {
    const browser = fakeCaches();
    browser.network.answer = answer;
    const worker = startWorker(browser);
    await assert.rejects(install(worker, false), /did not arrive as built/, what);
    assert.deepEqual([...browser.stores.keys()], [], what);
    assert.equal(worker.done.skipped, 0, what);
  }
});

test('where the engine has static routes, each kept file\'s address without a query is served from the cache', async () => {
  const worker = startWorker(fakeCaches());
  const routes = await install(worker, true);
  assert.deepEqual(routes.map(route => [route.condition.requestMethod, route.condition.urlPattern.pathname,
    route.condition.urlPattern.search, route.source.cacheName]),
  ['/sphere/', '/sphere/console.js', '/sphere/sphere.wasm', '/sphere/GPL-3.txt', '/sphere/index.html']
    .map(pathname => ['GET', pathname, '', 'sphere-new']));
});

async function activate(worker) {
  let waited;
  worker.handlers.activate({ waitUntil: promise => { waited = promise; } });
  await waited;
}

test('activated, it drops the caches of other versions, takes the open pages and tells them, and the loading ones, of the new version', async () => {
  const browser = fakeCaches({ 'sphere-old': {}, 'sphere-new': {}, 'sphere-older': {} });
  const worker = startWorker(browser);
  await activate(worker);
  assert.deepEqual([...browser.stores.keys()], ['sphere-new']);
  assert.equal(worker.done.claimed, 1);
  assert.deepEqual(worker.done.told, [['a', 'sphere: a new version'], ['b', 'sphere: a new version']]);
});

test('the first version, activated, tells the page nothing', async () => {
  const browser = fakeCaches({ 'sphere-new': {} });
  const worker = startWorker(browser);
  await activate(worker);
  assert.equal(worker.done.claimed, 1);
  assert.deepEqual(worker.done.told, []);
});

test('a kept file is answered from the cache whatever the query, the rest from the network', async () => {
  const browser = fakeCaches({ 'sphere-new': { [SCOPE]: { body: 'kept page', status: 200 } }, 'sphere-old': { [`${SCOPE}x.txt`]: { body: 'old', status: 200 } } });
  const worker = startWorker(browser);
  assert.deepEqual(await request(worker, './?r=2.5', { navigate: true }), { status: 200, body: 'kept page' });
  assert.deepEqual(browser.network.asked, []);
  assert.deepEqual(await request(worker, 'x.txt'), { status: 200, body: 'network /sphere/x.txt' });
  assert.equal(await request(worker, 'x.txt', { method: 'POST', body: '1' }), undefined);
});

test('while the cache cannot be read, every request is answered from the network', async () => {
  const browser = fakeCaches({ 'sphere-new': { [SCOPE]: { body: 'kept page', status: 200 } } });
  browser.caches.open = async () => { throw new Error('the cache is being removed'); };
  const worker = startWorker(browser);
  assert.deepEqual(await request(worker, './', { navigate: true }), { status: 200, body: 'network /sphere/' });
  browser.network.online = false;
  assert.equal((await request(worker, './', { navigate: true })).status, 503);
});

test('with no network, what is not kept is still answered: a page that says so, or an empty answer', async () => {
  const browser = fakeCaches({ 'sphere-new': { [SCOPE]: { body: 'kept page', status: 200 } } });
  browser.network.online = false;
  const worker = startWorker(browser);
  for (const address of ['NOTICES.txt?x', 'elsewhere/', 'https://example.org/other']) {
    const answer = await request(worker, address, { navigate: true, type: true });
    assert.equal(answer.status, 503, address);
    assert.equal(answer.type, 'text/html; charset=utf-8');
    assert.match(answer.body, /<title>sphere: offline<\/title>/);
    assert.match(answer.body, /not kept for use without the network/);
    assert.match(answer.body, /<a href="\/sphere\/">The sphere page<\/a>/);
  }
  assert.deepEqual(await request(worker, 'favicon.ico'), { status: 503, body: '' });
  assert.deepEqual(await request(worker, './', { navigate: true }), { status: 200, body: 'kept page' });
});
