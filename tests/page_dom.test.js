// Unit tests of web/page.js, the page's console on its document: the page's
// own index.html in jsdom (npm), with a program that behaves as the module
// does on the page's terminal, and the browser's clipboard, service worker,
// layout and address played by the test. The browser test runs the real
// module in real engines; this one reaches what they cannot show apart.
// NODE_PATH=build-wasm/npm/node_modules node --test tests/page_dom.test.js
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { JSDOM } = require('jsdom');

const web = path.join(__dirname, '..', 'web');
const [html, consoleSource, pageSource] = ['index.html', 'console.js', 'page.js']
  .map(file => fs.readFileSync(path.join(web, file), 'utf8'));
const settle = () => new Promise(resolve => setTimeout(resolve, 0));
const decode = bytes => new TextDecoder().decode(bytes);
const REPORT = 'Exception EInOutError in module sphere at 00001D02.\r\nInvalid numeric input.\r\n\r\n';

// The module as the page runs it: its prompt, reads of the radius up to a
// line end or the end of input, its lines one write each or a report, a
// read of the closing line unless the input has ended, and the exit, which
// unwinds the stack by a throw.
class ExitStatus {}
function createSphere({ terminal, onExit, instantiateWasm }) {
  const write = (text, descriptor = 1) => terminal.write(new TextEncoder().encode(text), descriptor);
  const exit = code => {
    onExit(code);
    throw new ExitStatus();
  };
  const readRadius = (before, next) => terminal.read(128, bytes => {
    const radius = before + decode(bytes);
    return bytes.length === 0 || radius.endsWith('\n') ? next(radius, bytes.length === 0) : readRadius(radius, next);
  });
  instantiateWasm({}, () => {
    write('zadejte r:');
    readRadius('', (radius, inputEnded) => {
      if (!/^[0-9.]*\n?$/.test(radius)) {
        write(REPORT, 2);
        exit(1);
      }
      write(`polomer: ${radius.trim()}\r\n`);
      write('povrch je 1\r\n');
      if (inputEnded)
        exit(0);
      terminal.read(128, () => exit(0));
    });
  });
}

// The module's bytes, as the page's fake engine compiles them, and a
// response that gives some bytes.
const MODULE = '\0asm, the module';
const answer = text => ({ ok: true, status: 200, clone() { return this; }, arrayBuffer: () => Promise.resolve(new TextEncoder().encode(text).buffer) });

// The browser's storage of the page's origin, which a test may hand to the
// next page opened, as a reload or a new tab finds it.
function fakeStorage() {
  const items = new Map();
  return { items, getItem: key => (items.has(key) ? items.get(key) : null), setItem: (key, value) => items.set(key, String(value)),
    removeItem: key => items.delete(key) };
}

// The page at `address`, its scripts run as the document's deferred ones
// are, once it is parsed. Gives the window and what the browser's parts
// saw: the clipboard's text, scrolls, marks, the worker's registration.
async function openPage(options = {}) {
  const address = `https://example.org/sphere/${options.search || ''}`;
  const dom = new JSDOM(html, { url: address, pretendToBeVisual: true });
  const { window } = dom;
  const { document } = window;
  const seen = { copied: [], scrolls: [], marks: [], registered: [], updates: 0, reloads: 0, instantiated: 0 };
  const navigator = {
    onLine: options.online !== false,
    clipboard: options.clipboard === false ? undefined
      : { writeText: text => (options.clipboard === 'refused' ? Promise.reject(new Error('refused')) : (seen.copied.push(text), Promise.resolve())) },
    serviceWorker: options.worker && {
      controller: options.worker.controller || null,
      addEventListener: (type, handler) => { seen[type] = handler; },
      register: file => {
        seen.registered.push(file);
        return options.worker.refused ? Promise.reject(new Error('no')) : Promise.resolve({ update: () => { seen.updates++; return Promise.resolve(); } });
      },
    },
  };
  const location = { href: address, search: new URL(address).search, reload: () => { seen.reloads++; } };
  const performance = { mark: name => seen.marks.push(name) };
  const frames = [];
  const requestAnimationFrame = callback => frames.push(callback);
  const response = options.response || answer(MODULE);
  const WebAssembly = options.noWebAssembly ? undefined : {
    compileStreaming: () => (options.streaming === false ? Promise.reject(new TypeError('not application/wasm')) : Promise.resolve('compiled')),
    compile: bytes => (decode(bytes) === MODULE ? Promise.resolve('compiled') : Promise.reject(new Error('no module'))),
    instantiate: compiled => {
      seen.instantiated++;
      return compiled === 'compiled' && !options.instantiateFails ? Promise.resolve({}) : Promise.reject(new Error('not started'));
    },
  };
  let release;
  window.sphereFetch = options.fetchFails ? Promise.reject(new TypeError('Failed to fetch'))
    : options.held ? new Promise(resolve => { release = () => resolve(response); }) : Promise.resolve(response);
  window.sphereFetch.catch(() => {});
  window.scrollBy = (x, y) => seen.scrolls.push([x, y]);
  if (options.view)
    window.visualViewport = options.view;
  if (options.layout)
    options.layout(document);
  if (options.focused)
    document.getElementById(options.focused).focus();
  if (!options.scriptsMissing)
    new Function('window', 'module', consoleSource)(window, undefined);
  const storage = options.storage || fakeStorage();
  const globals = { window, document, navigator, location, performance, requestAnimationFrame, WebAssembly,
    createSphere: options.scriptsMissing ? undefined : createSphere, localStorage: storage, caches: options.caches,
    fetch: options.fetch || (() => Promise.resolve(response)) };  // the server gives the same again
  Object.assign(window, { caches: options.caches });
  new Function(...Object.keys(globals), pageSource)(...Object.values(globals));
  await settle();
  const drawn = () => frames.splice(0).forEach(callback => callback());
  drawn();
  return { window, document, seen, drawn, release, element: id => document.getElementById(id) };
}

// Typing in the field and pressing Enter, or Ctrl+D.
function type(page, text) {
  page.element('line').value = text;
  page.element('console').dispatchEvent(new page.window.Event('submit', { bubbles: true, cancelable: true }));
}
function ctrlD(page, text) {
  page.element('line').value = text;
  const event = new page.window.KeyboardEvent('keydown', { key: 'd', ctrlKey: true, bubbles: true, cancelable: true });
  page.element('line').dispatchEvent(event);
  return event.defaultPrevented;
}
const click = (page, target) => target.dispatchEvent(new page.window.MouseEvent('click', { bubbles: true }));
const told = page => [page.element('line').getAttribute('aria-label'), page.element('status').textContent];
const parts = node => [...node.querySelectorAll('.text > span')].map(span => [span.textContent, span.getAttribute('lang'), span.getAttribute('aria-hidden')]);

test('before the module is in: the page drawn, the field shown and focused, the status says so', async () => {
  const dom = new JSDOM(html, { url: 'https://example.org/sphere/' });
  assert.equal(dom.window.document.getElementById('status').textContent, 'Loading the program.');
  assert.ok(dom.window.document.getElementById('line').hasAttribute('autofocus'));
  const page = await openPage();
  assert.equal(page.document.body.dataset.ready, '');
  assert.equal(page.document.activeElement, page.element('line'));
  // A tap elsewhere before the scripts were in keeps its focus.
  const tapped = await openPage({ focused: 'large' });
  assert.equal(tapped.document.activeElement, tapped.element('large'));
});

test('lines typed before the module is in wait after the output, hidden from screen readers, and go to the first run', async () => {
  const page = await openPage({ held: true });
  type(page, '7');
  assert.deepEqual(told(page), ['The program is loading', 'Loading the program.']);
  const pending = page.element('output').lastChild;
  assert.equal(pending.textContent, '7\n');
  assert.equal(pending.getAttribute('aria-hidden'), 'true');
  assert.equal(page.window.sphereScreen(), '7\n');
  page.release();
  await settle();
  assert.equal(pending.textContent, '');
  assert.equal(page.window.sphereScreen(), 'zadejte r:7\npolomer: 7\npovrch je 1\n');
});

test('a run: prompt, radius, results and the closing Enter, each told in the field\'s name and the status', async () => {
  const page = await openPage();
  assert.deepEqual(page.seen.marks, ['sphere: prompt drawn']);
  assert.equal(page.document.body.dataset.runs, '1');
  assert.equal(page.document.body.dataset.waiting, '');
  assert.deepEqual(told(page), ['The program asks: zadejte r (enter the radius)', 'Running: type the radius and press Enter.']);
  // The question is read out from the output, not again from the status.
  assert.equal(page.element('status').getAttribute('aria-live'), 'off');
  type(page, '2.5');
  assert.equal(page.element('line').value, '');
  assert.deepEqual(told(page), ['The program waits for Enter, which ends the run', 'Running: press Enter to end the run.']);
  assert.equal(page.window.sphereScreen(), 'zadejte r:2.5\npolomer: 2.5\npovrch je 1\n');
  // The program's lines Czech, the echo in the text a screen reader reads;
  // the lines written one after the other in one part.
  assert.deepEqual(parts(page.element('output')), [['zadejte r:', 'cs', null], ['2.5\n', null, null],
    ['polomer: 2.5\npovrch je 1\n', 'cs', null]]);
  type(page, '');
  page.drawn();
  assert.deepEqual(page.seen.marks, ['sphere: prompt drawn']);  // the prompt's alone
  assert.equal(page.document.body.dataset.exitStatus, '0');
  assert.equal(page.document.body.dataset.waiting, undefined);
  assert.deepEqual(told(page), ['The run has ended: type the next radius and press Enter',
    'The run has ended with exit status 0. Type the next radius and press Enter, or press Run again.']);
  assert.equal(decode(Uint8Array.from(page.window.sphereReceived)), '2.5\n\n');
  assert.equal(page.element('status').getAttribute('aria-live'), 'polite');
  assert.equal(page.element('again').hidden, false);
  assert.equal(page.element('share').hidden, false);
  assert.equal(page.element('share').href, 'https://example.org/sphere/?r=2.5');
  assert.equal(page.element('output').className, 'ended');
  assert.equal(page.element('output').querySelector('.note'), null);
  assert.equal(page.element('output').querySelector('.copy').textContent, 'Copy run 1');
});

test('a failure: the report marked English, a sentence under it, the status says so', async () => {
  const page = await openPage();
  type(page, 'abc');
  assert.equal(page.document.body.dataset.exitStatus, '1');
  assert.deepEqual(parts(page.element('output')).at(-1), [REPORT.replace(/\r/g, ''), 'en', null]);
  const note = page.element('output').querySelector('.note');
  assert.equal(note.lang, 'en');
  assert.match(note.textContent, /^The line read is not a number/);
  assert.match(told(page)[1], /exit status 1: the program has reported a failure/);
  assert.equal(page.element('share').href, 'https://example.org/sphere/?r=abc');
});

test('after a run, one Enter on the next radius runs it; the run before stays above, whole', async () => {
  const page = await openPage();
  type(page, 'abc');
  type(page, '2.5');
  await settle();
  assert.equal(page.document.body.dataset.runs, '2');
  assert.equal(page.window.sphereScreen(), 'zadejte r:2.5\npolomer: 2.5\npovrch je 1\n');
  const before = page.element('runs').querySelectorAll('.run');
  assert.equal(before.length, 1);
  assert.equal(before[0].querySelector('.text').textContent, `zadejte r:abc\n${REPORT.replace(/\r/g, '')}`);
  assert.equal(before[0].querySelector('.copy').textContent, 'Copy run 1');
  assert.ok(before[0].querySelector('.note'));
  assert.equal(page.element('output').className, '');
  assert.equal(page.element('again').hidden, true);
  assert.equal(page.document.body.dataset.exitStatus, undefined);
  page.drawn();
  assert.deepEqual(page.seen.marks, ['sphere: prompt drawn']);  // the first run's prompt alone
  type(page, '');
  type(page, '');  // an empty Enter after the end: the next run, given nothing
  await settle();
  assert.equal(page.element('runs').querySelectorAll('.run').length, 2);
  assert.deepEqual(page.window.sphereReceived, []);
  assert.equal(page.window.sphereScreen(), 'zadejte r:');
});

test('each run\'s copy button copies that run\'s bytes as the program wrote them, CR LF kept', async () => {
  const page = await openPage();
  type(page, 'abc');
  type(page, '1');
  await settle();
  type(page, '');
  click(page, page.element('runs').querySelector('.copy'));
  click(page, page.element('output').querySelector('.copy'));
  await settle();
  assert.deepEqual(page.seen.copied, [`zadejte r:${REPORT}`, 'zadejte r:polomer: 1\r\npovrch je 1\r\n']);
  assert.equal(page.element('status').textContent, 'Run 2\'s output is copied.');
  const refused = await openPage({ clipboard: 'refused' });
  type(refused, '1');
  type(refused, '');
  click(refused, refused.element('output').querySelector('.copy'));
  await settle();
  assert.equal(refused.element('status').textContent, 'Copying is not possible here.');
});

test('without the clipboard\'s interface, the bytes are given to the copy command\'s event', async () => {
  for (const works of [true, false]) {
    const page = await openPage({ clipboard: false });
    const given = [];
    // The command fires the copy event, whose data is what is copied.
    page.document.execCommand = command => {
      const event = new page.window.Event(command, { cancelable: true });
      event.clipboardData = { setData: (type, data) => given.push([type, data]) };
      page.document.dispatchEvent(event);
      given.push(event.defaultPrevented);
      return works;
    };
    type(page, '1');
    type(page, '');
    click(page, page.element('output').querySelector('.copy'));
    await settle();
    assert.deepEqual(given, [['text/plain', 'zadejte r:polomer: 1\r\npovrch je 1\r\n'], true]);
    page.document.execCommand('copy');  // a later copy is the user's own
    assert.deepEqual(given.slice(2), [false]);
    assert.equal(page.element('status').textContent, works ? 'Run 1\'s output is copied.' : 'Copying is not possible here.');
  }
});

test('?r=RADIUS types that line for the first run; the rest of the address changes nothing', async () => {
  const page = await openPage({ search: '?x=1e400&r=2.5%0A7&q' });
  assert.equal(page.window.sphereScreen(), 'zadejte r:2.5\npolomer: 2.5\npovrch je 1\n');
  assert.equal(decode(Uint8Array.from(page.window.sphereReceived)), '2.5\n');
  const plain = await openPage({ search: '?x=1e400' });
  assert.deepEqual(plain.window.sphereReceived, []);
});

test('Ctrl+D hands the line without its end; after the end it does nothing', async () => {
  const page = await openPage();
  const status = page.element('status').firstChild;
  assert.equal(ctrlD(page, '2'), true);
  assert.equal(page.element('line').value, '');
  // The program reads on for the rest of its number: asked the same, the
  // status line is left as it is, not read out again.
  assert.equal(page.element('status').firstChild, status);
  assert.equal(ctrlD(page, ''), true);  // the end of input
  assert.equal(page.document.body.dataset.exitStatus, '0');
  assert.equal(decode(Uint8Array.from(page.window.sphereReceived)), '2');
  assert.equal(page.element('share').hidden, true);  // no whole line to link to
  assert.equal(ctrlD(page, '5'), true);
  assert.equal(page.element('line').value, '5');
  assert.equal(page.document.body.dataset.runs, '1');
  // Only Ctrl+D, with Shift or without: Ctrl+Alt+D, Meta and a plain d are the field's.
  for (const [keys, taken] of [[{ key: 'D', ctrlKey: true }, true], [{ key: 'D', ctrlKey: true, altKey: true }, false],
    [{ key: 'd', ctrlKey: true, metaKey: true }, false], [{ key: 'd' }, false], [{ key: 'e', ctrlKey: true }, false]]) {
    const event = new page.window.KeyboardEvent('keydown', { ...keys, bubbles: true, cancelable: true });
    page.element('line').dispatchEvent(event);
    assert.equal(event.defaultPrevented, taken, JSON.stringify(keys));
  }
});

test('Backspace erases the character before the caret whole, unless the engine must do it', async () => {
  const page = await openPage();
  const line = page.element('line');
  const backspace = (value, caret, init = {}) => {
    line.value = value;
    line.setSelectionRange(caret, init.selectionEnd ?? caret);
    const event = new page.window.InputEvent('beforeinput', { inputType: 'deleteContentBackward', cancelable: true, bubbles: true, ...init });
    line.dispatchEvent(event);
    return [line.value, line.selectionStart, event.defaultPrevented];
  };
  assert.deepEqual(backspace('12e\u03013', 4), ['123', 2, true]);
  assert.deepEqual(backspace('12e\u03013', 4, { isComposing: true }), ['12e\u03013', 4, false]);
  assert.deepEqual(backspace('12e\u03013', 4, { cancelable: false }), ['12e\u03013', 4, false]);
  assert.deepEqual(backspace('12e\u03013', 1, { selectionEnd: 3 }), ['12e\u03013', 1, false]);
  assert.deepEqual(backspace('12e\u03013', 4, { inputType: 'insertText' }), ['12e\u03013', 4, false]);
});

test('a paste: its lines go to the program, the rest stays in the field; after the end it starts the next run', async () => {
  const page = await openPage();
  const paste = text => {
    const event = new page.window.Event('paste', { bubbles: true, cancelable: true });
    event.clipboardData = { getData: type => (type === 'text/plain' ? text : 'not the text') };
    page.element('line').dispatchEvent(event);
    return event.defaultPrevented;
  };
  page.element('line').value = '';
  assert.equal(paste(''), false);
  assert.equal(paste('abc\n4'), true);
  assert.equal(page.element('line').value, '4');
  assert.equal(page.element('line').selectionStart, 1);
  assert.equal(page.document.body.dataset.exitStatus, '1');
  page.element('line').value = '';
  assert.equal(paste('1\n\n'), true);
  await settle();
  assert.equal(page.document.body.dataset.runs, '2');
  assert.equal(page.document.body.dataset.exitStatus, '0');
  assert.equal(decode(Uint8Array.from(page.window.sphereReceived)), '1\n\n');
  const event = new page.window.Event('paste', { bubbles: true, cancelable: true });
  page.element('line').dispatchEvent(event);  // no clipboard data: the engine's own paste
  assert.equal(event.defaultPrevented, false);
});

test('the buttons: run again, the large view, reload', async () => {
  const page = await openPage();
  type(page, 'abc');
  page.element('large').focus();
  click(page, page.element('again'));
  await settle();
  assert.equal(page.document.body.dataset.runs, '2');
  assert.equal(page.document.activeElement, page.element('line'));
  click(page, page.element('large'));
  assert.equal(page.document.documentElement.className, 'large');
  assert.equal(page.element('large').getAttribute('aria-pressed'), 'true');
  click(page, page.element('large'));
  assert.equal(page.document.documentElement.className, '');
  assert.equal(page.element('large').getAttribute('aria-pressed'), 'false');
  click(page, page.element('reload'));
  assert.equal(page.seen.reloads, 1);
});

test('a tap on the console puts the caret in the field, unless it selected some output', async () => {
  const page = await openPage();
  page.element('large').focus();
  click(page, page.element('console'));
  assert.equal(page.document.activeElement, page.element('line'));
  page.element('large').focus();
  const range = page.document.createRange();
  range.selectNodeContents(page.element('output'));
  page.window.getSelection().removeAllRanges();
  page.window.getSelection().addRange(range);
  click(page, page.element('output'));
  assert.equal(page.document.activeElement, page.element('large'));
  page.window.getSelection().removeAllRanges();
  click(page, page.document.querySelector('h1'));
  assert.equal(page.document.activeElement, page.element('large'));
});

test('a load failure says what happened in plain words, and the field goes', async () => {
  const cases = [
    [{ fetchFails: true }, 'the network failed'],
    [{ fetchFails: true, online: false }, 'there is no network'],
    [{ response: { ok: false, status: 404, clone() { return this; } } }, 'answered 404'],
    [{ streaming: false, response: answer(MODULE.slice(0, 8)) }, 'arrived broken'],
    [{ streaming: false, response: answer('<!DOCTYPE html><title>Sign in to the Wi-Fi</title>') }, 'something else in its place, such as a Wi-Fi network\'s sign-in page'],
    [{ streaming: false, response: answer('') }, 'something else in its place'],
    [{ noWebAssembly: true }, 'this browser cannot run it'],
  ];
  for (const [options, words] of cases) {
    const page = await openPage(options);
    await settle();
    assert.ok(page.element('status').textContent.includes(words), page.element('status').textContent);
    assert.equal(page.document.body.dataset.loadFailed, '');
    assert.equal(page.seen.instantiated, 0);
  }
  // Compiled, and not started.
  const notStarted = await openPage({ instantiateFails: true });
  await settle();
  assert.match(notStarted.element('status').textContent, /^The program could not be started: .* Reload the page/);
  assert.equal(notStarted.document.body.dataset.loadFailed, '');
  // Served as something else than application/wasm: compiled from its bytes.
  const page = await openPage({ streaming: false });
  await settle();
  assert.equal(page.document.body.dataset.loadFailed, undefined);
  assert.equal(page.window.sphereScreen(), 'zadejte r:');
});

test('the worker is registered; a new version is told, and looked for when the tab is shown', async () => {
  for (const data of ['something else', 'sphere: a new version']) {
    const page = await openPage({ worker: {} });
    await settle();  // the document's load
    assert.deepEqual(page.seen.registered, ['offline.js']);
    assert.equal(page.element('update').hidden, true);
    page.seen.message({ data });
    assert.equal(page.element('update').hidden, data !== 'sphere: a new version');
    for (const [state, updates] of [['hidden', 0], ['visible', 1]]) {
      Object.defineProperty(page.document, 'visibilityState', { value: state, configurable: true });
      page.document.dispatchEvent(new page.window.Event('visibilitychange'));
      assert.equal(page.seen.updates, updates);
    }
  }
  // The worker that served the page replaced by another, before the page's
  // script ran or after: a new version.
  for (const [state, later, told] of [['activated', 'activated', false], ['activated', 'redundant', true], ['redundant', null, true]]) {
    const listeners = [];
    const controller = { state, addEventListener: (type, listener) => listeners.push([type, listener]) };
    const page = await openPage({ worker: { controller } });
    await settle();
    if (later !== null) {
      controller.state = later;
      listeners.filter(([type]) => type === 'statechange').forEach(([, listener]) => listener());
    }
    assert.equal(page.element('update').hidden, !told, `${state}, then ${later}`);
  }
  const refused = await openPage({ worker: { refused: true } });
  await settle();
  assert.deepEqual(refused.seen.registered, ['offline.js']);
  // Not before the module is in: the worker takes the page's own copy.
  const held = await openPage({ worker: {}, held: true });
  await settle();
  assert.deepEqual(held.seen.registered, []);
  held.release();
  await settle();
  await settle();
  assert.deepEqual(held.seen.registered, ['offline.js']);
});

test('on a phone with its keyboard up, the status and the button are scrolled into what the keyboard leaves', async () => {
  // The view: 300 px from 100 px down; the field's top at 150 px.
  const boxes = { line: { top: 150 }, status: { bottom: 420 }, again: { bottom: 480 } };
  const layout = document => {
    for (const [id, box] of Object.entries(boxes))
      document.getElementById(id).getBoundingClientRect = () => box;
  };
  const view = { offsetTop: 100, height: 300, listeners: [], addEventListener(type, listener) { this.listeners.push([type, listener]); } };
  const page = await openPage({ layout, view });
  const resized = () => {
    view.listeners.find(([type]) => type === 'resize')[1]();
    page.drawn();
  };
  page.seen.scrolls.length = 0;
  type(page, 'abc');  // ended: the button shown, and below the view
  assert.deepEqual(page.seen.scrolls, []);  // measured in the frame that draws it
  page.drawn();
  assert.deepEqual(page.seen.scrolls, [[0, 50]]);  // once for all the writes; the field's top at the view's, 130 px wanted
  boxes.again.bottom = 395;
  resized();
  assert.deepEqual(page.seen.scrolls.at(-1), [0, 3]);
  const scrolled = page.seen.scrolls.length;
  for (const bottom of [380, 392]) {  // in view, with the room below it: no scroll
    boxes.again.bottom = bottom;
    resized();
    assert.equal(page.seen.scrolls.length, scrolled, `${bottom}`);
  }
  boxes.again.bottom = 480;
  resized();
  assert.deepEqual(page.seen.scrolls.at(-1), [0, 50]);  // measured again in a later frame
  // A new version's notice, shown above the button, is measured for too.
  const updated = await openPage({ layout, view: { ...view, listeners: [] }, worker: {} });
  await settle();
  type(updated, 'abc');
  updated.drawn();
  updated.seen.scrolls.length = 0;
  updated.seen.message({ data: 'sphere: a new version' });
  updated.drawn();
  assert.deepEqual(updated.seen.scrolls, [[0, 50]]);
  // Without the button, the status; without a visual viewport, the window.
  const plain = await openPage({ layout });
  plain.window.innerHeight = 400;
  plain.seen.scrolls.length = 0;
  type(plain, '1');
  plain.drawn();
  assert.deepEqual(plain.seen.scrolls, [[0, 28]]);
});

test('the runs that ended are kept in the browser and drawn again when the page opens, the last 50; they can be cleared', async () => {
  const storage = fakeStorage();
  const page = await openPage({ storage });
  assert.equal(page.element('forget').hidden, true);
  type(page, 'abc');
  type(page, '2.5');
  await settle();
  type(page, '');
  type(page, '7');  // the run still going is not kept
  await settle();
  const reloaded = await openPage({ storage });
  const shown = [...reloaded.element('runs').querySelectorAll('.run')];
  assert.deepEqual(shown.map(run => [run.getAttribute('role'), run.getAttribute('aria-label'), run.querySelector('.copy').textContent]), [
    ['group', 'Run 1: radius abc, failed with exit status 1', 'Copy run 1'],
    ['group', 'Run 2: radius 2.5, ended with exit status 0', 'Copy run 2']]);
  assert.deepEqual(parts(shown[0]), parts(page.element('runs').querySelector('.run')));
  assert.ok(shown[0].querySelector('.note'));
  assert.equal(shown[1].querySelector('.note'), null);
  assert.equal(reloaded.document.body.dataset.runs, '3');
  assert.equal(reloaded.element('forget').hidden, false);
  click(reloaded, shown[1].querySelector('.copy'));
  await settle();
  assert.deepEqual(reloaded.seen.copied, ['zadejte r:polomer: 2.5\r\npovrch je 1\r\n']);
  // At most 50 are kept, the oldest going first.
  for (let i = 0; i < 50; i++) {
    type(reloaded, String(i));
    await settle();
    type(reloaded, '');
  }
  const kept = JSON.parse(storage.items.get('sphere: runs'));
  assert.equal(kept.length, 50);
  assert.deepEqual([kept[0].radius, kept[49].radius], ['0', '49']);  // the two before went first
  // Cleared: from the screen and the browser; the next page opens with none.
  click(reloaded, reloaded.element('forget'));
  await settle();
  assert.equal(reloaded.element('runs').childElementCount, 0);
  assert.equal(reloaded.window.sphereScreen(), 'zadejte r:');
  assert.equal(reloaded.element('forget').hidden, true);
  assert.equal(storage.items.size, 0);
  assert.equal((await openPage({ storage })).element('runs').childElementCount, 0);
  // Where the browser refuses its storage, the runs are not kept, and the page runs.
  const refusing = { getItem() { throw new Error('refused'); }, setItem() { throw new Error('refused'); }, removeItem() {} };
  const refused = await openPage({ storage: refusing });
  type(refused, '1');
  type(refused, '');
  assert.equal(refused.document.body.dataset.exitStatus, '0');
});

test('the link to this radius shows only after a run with a radius, and gives that radius', async () => {
  const page = await openPage();
  assert.equal(page.element('share').hidden, true);
  type(page, '');  // an empty first line: no radius to link to
  type(page, '');
  assert.equal(page.document.body.dataset.exitStatus, '0');
  assert.equal(page.element('share').hidden, true);
  type(page, '1');
  await settle();
  type(page, '');
  assert.equal(page.element('share').hidden, false);
  assert.equal(page.element('share').href, 'https://example.org/sphere/?r=1');
  // Hidden is hidden, whatever the links' own display.
  assert.match(html, /\[hidden\] \{ display: none !important; \}/);
});

test('the page does not scroll itself before the person has done something', async () => {
  const layout = document => {
    document.getElementById('status').getBoundingClientRect = () => ({ bottom: 900 });
    document.getElementById('line').getBoundingClientRect = () => ({ top: 500 });
  };
  const page = await openPage({ layout, search: '?r=abc' });  // a run that ends on its own
  page.window.innerHeight = 400;
  page.drawn();
  assert.equal(page.document.body.dataset.exitStatus, '1');
  assert.deepEqual(page.seen.scrolls, []);
  page.document.dispatchEvent(new page.window.KeyboardEvent('keydown', { key: 'a', bubbles: true }));
  type(page, '1');
  await settle();
  page.drawn();
  assert.equal(page.seen.scrolls.length, 1);
});

test('a kept module that does not compile is dropped, and the network\'s copy run and kept in its place', async () => {
  const store = new Map([['sphere.wasm', 'damaged']]);
  const cache = { match: async key => store.get(key), delete: async key => store.delete(key),
    put: async (key, response) => store.set(key, decode(await response.arrayBuffer())) };
  const caches = { keys: async () => ['sphere-1'], open: async () => cache };
  const asked = [];
  const fetch = async (file, init) => {
    asked.push([file, init.cache, store.has(file)]);
    return answer(MODULE);
  };
  const page = await openPage({ streaming: false, response: answer(MODULE.slice(0, 6)), caches, fetch });
  for (let i = 0; i < 5; i++)
    await settle();
  assert.deepEqual(asked, [['sphere.wasm', 'reload', false]]);  // past the worker's copy and the browser's cache
  assert.equal(page.window.sphereScreen(), 'zadejte r:');
  assert.equal(store.get('sphere.wasm'), MODULE);
  // Not kept, the copy that failed may be the browser's cache's: fetched
  // again past it, once; broken again, said.
  asked.length = 0;
  store.clear();
  const again = await openPage({ streaming: false, response: answer(MODULE.slice(0, 6)), caches, fetch });
  for (let i = 0; i < 5; i++)
    await settle();
  assert.deepEqual(asked, [['sphere.wasm', 'reload', false]]);
  assert.equal(again.window.sphereScreen(), 'zadejte r:');
  assert.equal(store.size, 0);
  asked.length = 0;
  const brokenFetch = async (file, init) => {
    asked.push([file, init.cache]);
    return answer(MODULE.slice(0, 6));
  };
  const broken = await openPage({ streaming: false, response: answer(MODULE.slice(0, 6)), fetch: brokenFetch });
  for (let i = 0; i < 5; i++)
    await settle();
  assert.deepEqual(asked, [['sphere.wasm', 'reload']]);
  assert.match(broken.element('status').textContent, /arrived broken/);
});

test('without the page\'s other scripts as built, page.js starts nothing and throws nothing', async () => {
  const page = await openPage({ scriptsMissing: true });
  assert.equal(page.document.body.dataset.ready, undefined);
  assert.equal(page.element('status').textContent, 'Loading the program.');  // the document's own script tells
  assert.match(html, /if \(!\('ready' in page\) && !\('loadFailed' in page\)\)/);
});
