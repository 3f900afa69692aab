#!/usr/bin/env node
// The page in three browser engines: Chromium (puppeteer-core over the
// DevTools protocol), Firefox (puppeteer-core over WebDriver BiDi) and WebKit
// (WebKitGTK's MiniBrowser under Xvfb, over plain WebDriver). One driver
// interface serves all three, and every engine runs the same cases at a
// desktop size and at a phone's, 390x844 (with touch where the engine
// emulates it; WebKit, whose window cannot be that narrow, in a frame of
// that size):
//
// - each case loads the page, types its lines in the page's text field, each
//   once the program waits for one, and compares what the page's console
//   shows (its output and the field) with what a terminal shows of the
//   native program given the same lines (tests/console_transcript.py), and
//   the bytes the program received with the bytes of those lines; the
//   report's position differs between the two builds and is masked. One
//   case types its lines at once, before the program need wait: they must
//   reach it whole and in order;
// - nothing sticks out sideways: the page's scroll width and the console's
//   right edge stay within the device's width, at 320, 390, 768 and 1280 px,
//   and the console takes the new width of a rotation, its lines kept;
// - a failure report's position is the same as under node, for each failure
//   of tests/failing_places.py (the test runs the module itself on a
//   terminal of its own, whose output fails for the prompt's); under node
//   that script holds each position apart and on its own line;
// - axe-core finds no violation of WCAG 2.1 A and AA; the output is a live
//   region (role log) that comes to hold the last line;
// - no uncaught error and no console error on the page, in any case;
// - a first visit downloads each file once, the service worker's included;
// - with no network, the page loads again and runs, from its service
//   worker's cache, at its address, with a query, with a fragment, and as
//   index.html: the web server is taken down, and Chromium's network is
//   turned off too (the DevTools protocol's offline mode);
// - a new version of the page, once served, replaces the cached one: the
//   visit after the one that finds it shows it.
//
// The log (browser.log) gives the page's gzipped bytes, each engine's time
// from navigation to the prompt drawn and the time of each engine's run; the
// screenshots of each engine and size go beside it.
//
// usage: node browser.js PAGE_DIR NATIVE_PROGRAM OUT_DIR [ENGINE...]
// NODE_PATH must reach puppeteer-core and axe-core (the build tree's
// npm/node_modules).
'use strict';

const { spawn, spawnSync, execFileSync } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const [pageDir, nativeProgram, outDir, ...chosenEngines] = process.argv.slice(2);
if (!outDir) {
  console.error('usage: node browser.js PAGE_DIR NATIVE_PROGRAM OUT_DIR [chromium|firefox|webkit...]');
  process.exit(2);
}
const servedDir = path.join(outDir, 'served');

const SECONDS = 30;
const BACKSPACE = { key: 'Backspace' };
const ENTER = { key: 'Enter' };
const CTRL_D = { key: 'Ctrl+D' };
const paste = text => ({ paste: text });
const tap = selector => ({ tap: selector });
const AGAIN = 'run again';  // a step: once the run has ended, start another
// A step { next: KEYS }: once the run has ended, the next radius typed, whose
// Enter starts the next run and is its first line.
// A step { againByPaste: TEXT }: once the run has ended, a paste of lines,
// which starts another run and is its input.
const AHEAD = 'ahead';  // a first step: typed as soon as the page is there

// Each case: a name, the lines typed on the page (the keys of each, or AGAIN)
// and the lines the native program is given (console_transcript.py's form:
// a line with line ends inside is a paste, one ending in \x04 goes without
// Enter). After AGAIN only the new run's lines count: the run before stays
// above it, and must show what the native program's screen shows for the
// case's `before` lines. A case's `query` is added to the page's address;
// `copied`: its copy button must give the program's bytes.
const CASES = [
  ['everyday', [['2.x', BACKSPACE, '5', ENTER], [ENTER]], ['2.5', ''], { copied: true }],
  ['exponent', [['1e12', ENTER], [ENTER]], ['1e12', '']],
  ['long-field', [['-6.81e11', ENTER], [ENTER]], ['-6.81e11', '']],
  ['invalid', [['2,5', ENTER]], ['2,5'], { copied: true }],
  ['overflow', [['1e400', ENTER]], ['1e400']],
  ['wide-erase', [['中中', BACKSPACE, BACKSPACE, '3', ENTER], [ENTER]], ['3', '']],
  ['wide-kept', [['中中', BACKSPACE, '3', ENTER]], ['中3']],
  ['combining-erase', [['2e\u0301', BACKSPACE, '.5', ENTER], [ENTER]], ['2.5', '']],
  ['wrapped-erase', [[paste('中'.repeat(100)), ...Array(100).fill(BACKSPACE), '2', ENTER], [ENTER]], ['2', '']],
  ['wrapped-retype', [[paste('0.' + '0'.repeat(198)), ...Array(100).fill(BACKSPACE), '5'.repeat(100), ENTER], [ENTER]],
    ['0.' + '0'.repeat(98) + '5'.repeat(100), '']],
  ['ctrl-d', [[CTRL_D]], ['\x04']],
  ['paste', [[paste('3\n4\n')]], ['3\n4']],
  ['again', [['abc', ENTER], AGAIN, ['1', ENTER], [ENTER]], ['1', ''], { before: ['abc'] }],
  ['next-radius', [['2', ENTER], [ENTER], { next: ['2.5', ENTER] }, [ENTER]], ['2.5', ''], { before: ['2', ''] }],
  ['paste-after-end', [['abc', ENTER], { againByPaste: '1\n\n' }], ['1', ''], { before: ['abc'] }],
  ['address', [[ENTER]], ['2.5', ''], { query: '?r=2.5&x=1e400' }],
  ['screen-reader', [[tap('#line'), '2', ENTER], [ENTER]], ['2', '']],
  ['typed-ahead', [AHEAD, ['7', ENTER, ENTER]], ['7', '']],
  // A line that fills the program's read exactly (127 characters and the
  // line end): the Enter after the results must still be waited for.
  ['read-size', [[' '.repeat(124) + '2.5', ENTER], [ENTER]], [' '.repeat(124) + '2.5', '']],
];

// The audit sees the page with a report and the button to run again, and
// with a run ended as it should.
const AUDITED = ['invalid', 'screen-reader'];

// The sizes: every case at the desktop's and the phone's; the long lines at
// the others, for the width alone.
const SIZES = [
  { name: 'desktop', width: 1280, height: 800, cases: 'all', auditAfter: AUDITED },
  { name: 'phone', width: 390, height: 844, mobile: true, cases: 'all', auditAfter: AUDITED, rotate: true },
  { name: 'small-phone', width: 320, height: 640, mobile: true, cases: ['long-field', 'invalid'] },
  { name: 'tablet', width: 768, height: 1024, mobile: true, cases: ['long-field'] },
  // A phone whose on-screen keyboard takes 336 px of the view: the field,
  // the status and the button to run again must stay in what is left.
  { name: 'phone-keyboard', width: 390, height: 508, mobile: true, cases: ['everyday', 'invalid', 'next-radius'], keyboard: true },
];

// The host name INSECURE_HOST reaches the loopback address (Chromium's host
// resolver rule, Firefox's local domains, WebKit's proxy below): at it the
// page is at a plain http address that is not the computer's own, as a
// teacher's laptop serving phones at its network address is.
const INSECURE_HOST = 'sphere.test';
const CHROMIUM_FLAGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  `--host-resolver-rules=MAP ${INSECURE_HOST} 127.0.0.1`];
// WebKit's MiniBrowser, in the library folder of the machine's multiarch
// triplet (dpkg-architecture, of dpkg-dev, names it).
function miniBrowser() {
  const multiarch = execFileSync('dpkg-architecture', ['-qDEB_HOST_MULTIARCH'], { encoding: 'utf8' }).trim();
  return `/usr/lib/${multiarch}/webkit2gtk-4.1/MiniBrowser`;
}

const log = [];
// Every failure, said again at the end, where a log cut to its tail shows it.
const failed = [];
function say(line) {
  console.log(line);
  log.push(line);
}

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// ---- the drivers: open, resize, evaluate, keys, paste, tap, screenshot ----

// An expression evaluated in the page; it may give a promise. The value
// comes back as JSON.
const wrap = expression => `(async () => (${expression}))()`;

async function puppeteerDriver(engine, profile) {
  const puppeteer = require('puppeteer-core');
  const options = engine === 'chromium'
    ? { browser: 'chrome', executablePath: '/usr/bin/chromium', headless: true,
        args: [...CHROMIUM_FLAGS, `--user-data-dir=${profile}`] }
    : { browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true, userDataDir: profile,
        extraPrefsFirefox: { 'network.captive-portal-service.enabled': false, 'app.update.enabled': false,
          'network.dns.localDomains': INSECURE_HOST } };
  const browser = await puppeteer.launch(options);
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', error => errors.push(String(error)));
  page.on('console', message => message.type() === 'error' && errors.push(`console: ${message.text()} (${message.location().url || page.url()})`));
  let touch = false;
  const viewport = size => page.setViewport({ width: size.width, height: size.height,
    isMobile: Boolean(size.mobile), hasTouch: Boolean(size.mobile) });
  return {
    name: engine,
    version: () => browser.version(),
    errors,
    get touch() { return touch; },
    async open(url, size) {
      await viewport(size);
      await page.goto(url);
      touch = Boolean(size.mobile) && await page.evaluate(() => navigator.maxTouchPoints > 0);
    },
    resize: viewport,
    evaluate: expression => page.evaluate(wrap(expression)),
    async keys(keys) {
      for (const key of keys) {
        if (typeof key === 'string') {
          await page.keyboard.type(key);
        } else if (key.key === 'Ctrl+D') {
          await page.keyboard.down('Control');
          await page.keyboard.press('KeyD');
          await page.keyboard.up('Control');
        } else {
          await page.keyboard.press(key.key);
        }
      }
    },
    async tap(selector) {
      if (touch)
        await page.tap(selector);
      else
        await page.click(selector);
    },
    screenshot: file => page.screenshot({ path: file }),
    // A script run in each new document before its own: gives its removal.
    async beforeScripts(source) {
      const { identifier } = await page.evaluateOnNewDocument(source);
      return () => page.removeScriptToEvaluateOnNewDocument(identifier);
    },
    // Chromium's accessibility tree, as a screen reader is given it.
    accessibilityTree: engine === 'chromium' ? () => page.accessibility.snapshot({ interestingOnly: false }) : null,
    // The network off, through the DevTools protocol (Chromium only).
    offline: engine === 'chromium' ? on => page.setOfflineMode(on) : null,
    close: () => browser.close(),
  };
}

async function freePort() {
  return new Promise(resolve => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A child process that is ended with the driver.
// Removes a browser's profile folder. The browser's own helper processes
// may still be writing their last files into it as they exit, so a folder
// found not empty is tried again (Node's documented retries).
function removeProfile(folder) {
  fs.rmSync(folder, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}

function child(command, args, options) {
  const process_ = spawn(command, args, { stdio: 'ignore', ...options });
  process_.on('error', error => say(`${command}: ${error.message}`));
  return process_;
}

// Xvfb picks a free display and tells its number on the descriptor given.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    xvfb.stdio[3].setEncoding('utf8');
    xvfb.stdio[3].once('data', text => resolve({ xvfb, display: `:${text.trim()}` }));
    xvfb.on('exit', code => reject(new Error(`Xvfb ended with ${code}`)));
  });
}

const WEBDRIVER_KEYS = { Backspace: '\uE003', Enter: '\uE007', Control: '\uE009' };

// WebKitGTK reaches INSECURE_HOST through the test's web server as its
// proxy, which serves the page for any host's addresses (WebKitGTK sends
// the loopback address's requests through it too, whatever it is told to
// leave out).
async function webdriverDriver(site) {
  const { xvfb, display } = await startXvfb();
  const port = await freePort();
  const driver = child('WebKitWebDriver', [`--port=${port}`], { env: { ...process.env, DISPLAY: display } });
  const base = `http://127.0.0.1:${port}`;
  async function call(method, route, body) {
    const response = await fetch(base + route, { method, headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body) });
    const answer = await response.json();
    if (answer.value && answer.value.error)
      throw new Error(`WebDriver ${route}: ${answer.value.error}: ${answer.value.message}`);
    return answer.value;
  }
  for (let tries = 0; ; tries++) {
    try {
      await call('GET', '/status');
      break;
    } catch (error) {
      if (tries > 100)
        throw error;
      await sleep(100);
    }
  }
  const { sessionId, capabilities } = await call('POST', '/session', { capabilities: { alwaysMatch: {
    'webkitgtk:browserOptions': { binary: miniBrowser(),
      args: ['--automation', `--proxy=http://127.0.0.1:${site.port}`] } } } });
  const session = `/session/${sessionId}`;
  await call('POST', `${session}/timeouts`, { script: SECONDS * 1000, pageLoad: SECONDS * 1000 });
  let opened = 'about:blank';
  const evaluate = async expression => {
    const result = await call('POST', `${session}/execute/async`, { args: [], script:
      `const done = arguments[0]; ${wrap(expression)}.then(value => done({ value }), e => done({ error: String(e) }));` })
      .catch(error => { throw new Error(`${error.message}, evaluating ${JSON.stringify(expression.slice(0, 80))} at ${opened}`); });
    if (result && result.error)
      throw new Error(result.error);
    return result ? result.value : undefined;
  };
  // The window is sized so that its page area has the size asked for. It
  // cannot be narrower than MiniBrowser's toolbar (about 450 px): a smaller
  // size is a frame of that size on a blank page, in which the page is
  // loaded and driven.
  let framed = false;
  // A resize reaches the page some time after the window's new rect is set
  // (a loaded machine takes a while): where the window's rect changed, each
  // try waits, within a few seconds, for the page's size to change and then
  // hold for 100 ms.
  const INNER = '[window.innerWidth, window.innerHeight]';
  const innerAfterResize = before => `new Promise(resolve => {
    const deadline = performance.now() + 5000;
    let last = ${JSON.stringify(before)};
    (function poll() {
      const now = ${INNER};
      const settled = now[0] === last[0] && now[1] === last[1] && (now[0] !== ${before[0]} || now[1] !== ${before[1]});
      if (settled || performance.now() > deadline) resolve(now);
      else { last = now; setTimeout(poll, 100); }
    })();
  })`;
  async function sizeWindow(size) {
    let width = size.width;
    let height = size.height;
    let inner = await evaluate(INNER);
    let rect = await call('GET', `${session}/window/rect`);
    for (let tries = 0; ; tries++) {
      if (inner[0] === size.width && inner[1] === size.height)
        return true;
      if (tries === 3)
        return false;
      const before = rect;
      rect = await call('POST', `${session}/window/rect`, { width, height });
      inner = await evaluate(rect.width === before.width && rect.height === before.height ? INNER : innerAfterResize(inner));
      width += size.width - inner[0];
      height += size.height - inner[1];
    }
  }
  const frameStyle = size => `border: 0; display: block; width: ${size.width}px; height: ${size.height}px`;
  async function resize(size) {
    if (!framed) {
      if (!await sizeWindow(size))
        throw new Error(`the window cannot take ${size.width}x${size.height}`);
      return;
    }
    await call('POST', `${session}/frame/parent`, {});
    await evaluate(`document.querySelector('iframe').style = ${JSON.stringify(frameStyle(size))}`);
    await call('POST', `${session}/frame`, { id: 0 });
  }
  async function open(url, size) {
    opened = url;
    await call('POST', `${session}/frame/parent`, {}).catch(() => {});
    framed = !await sizeWindow(size);
    if (!framed) {
      await call('POST', `${session}/url`, { url });
      await newDocument();
      await watchErrors();
      return;
    }
    await sizeWindow({ width: Math.max(size.width, size.height) + 40, height: Math.max(size.width, size.height) + 40 });
    await call('POST', `${session}/url`, { url: 'about:blank' });
    await evaluate(`new Promise(resolve => {
      document.body.style.margin = '0';
      const frame = document.createElement('iframe');
      frame.style = ${JSON.stringify(frameStyle(size))};
      frame.title = 'the page';
      frame.onload = resolve;
      frame.src = ${JSON.stringify(url)};
      document.body.appendChild(frame);
    })`);
    await call('POST', `${session}/frame`, { id: 0 });
    await watchErrors();
  }
  // Nothing is typed until the new document is there: the loaded document
  // without the error hooks below, which the old one has. A line says when
  // the navigation was answered before it was.
  async function newDocument() {
    const loaded = "window.sphereTestErrors === undefined && document.readyState === 'complete'";
    for (let tries = 0; !await evaluate(loaded).catch(() => false); tries++) {
      if (tries * 50 > SECONDS * 1000)
        throw new Error('the new page never replaced the old one');
      await sleep(50);
      if (tries === 0)
        say('  (the old page was still there after the navigation)');
    }
  }
  // WebDriver hears nothing of the page's console: the page's errors and
  // console errors are gathered in the page once it is loaded, and read
  // before the next load.
  const errors = [];
  async function watchErrors() {
    await evaluate(`(() => {
      const seen = window.sphereTestErrors = [];
      window.addEventListener('error', event => seen.push(String(event.message)));
      window.addEventListener('unhandledrejection', event => seen.push(String(event.reason)));
      const original = console.error;
      console.error = (...args) => { seen.push('console: ' + args.join(' ')); original.apply(console, args); };
    })()`);
  }
  async function gatherErrors() {
    errors.push(...(await evaluate('window.sphereTestErrors || []').catch(() => [])));
  }
  const keyActions = keys => keys.flatMap(key => {
    if (typeof key === 'string')
      return [...key].flatMap(value => [{ type: 'keyDown', value }, { type: 'keyUp', value }]);
    if (key.key === 'Ctrl+D')
      return [{ type: 'keyDown', value: WEBDRIVER_KEYS.Control }, { type: 'keyDown', value: 'd' },
        { type: 'keyUp', value: 'd' }, { type: 'keyUp', value: WEBDRIVER_KEYS.Control }];
    const value = WEBDRIVER_KEYS[key.key];
    return [{ type: 'keyDown', value }, { type: 'keyUp', value }];
  });
  return {
    name: 'webkit',
    version: async () => `WebKitGTK ${capabilities.browserVersion} (${capabilities.browserName})`,
    errors,
    touch: false,
    get framed() { return framed; },
    async open(url, size) {
      await gatherErrors();
      await open(url, size);
    },
    resize,
    evaluate,
    async keys(keys) {
      await call('POST', `${session}/actions`, { actions: [{ type: 'key', id: 'keyboard', actions: keyActions(keys) }] });
      await call('DELETE', `${session}/actions`);
    },
    async tap(selector) {
      const element = await call('POST', `${session}/element`, { using: 'css selector', value: selector });
      await call('POST', `${session}/element/${Object.values(element)[0]}/click`, {});
    },
    async screenshot(file) {
      fs.writeFileSync(file, Buffer.from(await call('GET', `${session}/screenshot`), 'base64'));
    },
    offline: null,
    beforeScripts: null,
    accessibilityTree: null,
    firstVisit: (url, site) => plainFirstVisit(display, url, site),
    async close() {
      await gatherErrors();
      await call('DELETE', session).catch(() => {});
      driver.kill();
      xvfb.kill();
    },
  };
}

// ---- the page's side, in expressions the drivers evaluate ----

// Polls in the page until the expression (a value or a promise of one) is
// true, within the deadline. Its deadline comes before the driver's own, so
// that a wait that fails says what it waited for and what the screen showed;
// a promise still pending at the deadline counts as false.
const until = (condition, what) => `new Promise((resolve, reject) => {
  const deadline = performance.now() + ${(SECONDS - 5) * 1000};
  (function poll() {
    let timer;
    Promise.race([${condition},
      new Promise(late => { timer = setTimeout(late, Math.max(0, deadline - performance.now()), false); })]).then(met => {
      clearTimeout(timer);
      if (met) resolve(true);
      else if (performance.now() > deadline) reject(new Error(${JSON.stringify('never: ' + what)} +
        '; the screen showed ' + JSON.stringify(window.sphereScreen ? window.sphereScreen() : document.body.textContent) +
        ', the focus on ' + (document.activeElement ? document.activeElement.tagName + '#' + document.activeElement.id : 'nothing')));
      else setTimeout(poll, 20);
    }, reject);
  })();
})`;
// The page's service worker has kept the files. Right after an open, an
// engine may still answer from the document before it (WebKit's has no
// navigator.serviceWorker), so the worker's container is waited for too.
const WORKER_READY = until('navigator.serviceWorker && navigator.serviceWorker.ready.then(() => true)',
  'the page\'s service worker active');
const ENDED = 'document.body.dataset.exitStatus !== undefined';
// The runs the page keeps in the browser, forgotten before each case, so
// that each opens with none drawn from an earlier one.
const FORGET_RUNS = "(() => { try { localStorage.removeItem('sphere: runs'); } catch (error) { /* another origin's document */ } return true; })()";
const WAITING = 'document.body.dataset.waiting !== undefined';
const WIDTH = "[window.sphereScreen(), document.getElementById('console').clientWidth]";

// A paste into the field, with the text as a paste event carries it.
const pasteEvent = text => `(() => {
  const event = new Event('paste', { bubbles: true, cancelable: true });
  Object.defineProperty(event, 'clipboardData', { value: { getData: () => ${JSON.stringify(text)} } });
  document.getElementById('line').dispatchEvent(event);
})()`;

// The page's screen once all it was given is drawn: the same twice running.
async function settledScreen(driver) {
  let text = await driver.evaluate('window.sphereScreen()');
  for (let i = 0; i < 20; i++) {
    await sleep(50);
    const again = await driver.evaluate('window.sphereScreen()');
    if (again === text)
      break;
    text = again;
  }
  return screenLines(text);
}

// A report's position: the eight hexadecimal digits after " at " that end its
// first line, in a whole output or in one line of a screen.
const POSITION = / at ([0-9A-F]{8})\.(\r?\n|$)/;
const position = report => (POSITION.exec(report) || [])[1] || `none in ${JSON.stringify(report)}`;
const maskPosition = text => text.replace(POSITION, ' at XXXXXXXX.$2');

// The lines a terminal shows, without line ends, trailing blanks or trailing
// empty lines, and with the report's position masked.
function screenLines(text) {
  const lines = text.replace(/\r/g, '').split('\n').map(line => line.replace(/\u00a0/g, ' ').trimEnd());
  while (lines.length > 0 && lines[lines.length - 1] === '')
    lines.pop();
  return lines.map(maskPosition);
}

const nativeScreens = new Map();
function nativeScreen(lines) {
  const key = JSON.stringify(lines);
  if (!nativeScreens.has(key)) {
    const transcript = execFileSync('python3', [path.join(__dirname, 'console_transcript.py'), nativeProgram, ...lines],
      { encoding: 'utf8' });
    nativeScreens.set(key, screenLines(transcript));
  }
  return nativeScreens.get(key);
}

// The bytes the native program reads of its lines, as text, up to the point
// where the run ends (the screen tells the same for both).
const typedText = lines => lines.map(line => (line.endsWith('\x04') ? line.slice(0, -1) : line + '\n')).join('');

// Types the case's lines and returns what differs from the native program.
async function runCase(driver, url, size, [name, allSteps, nativeLines, options = {}]) {
  await driver.evaluate(FORGET_RUNS).catch(() => {});
  await driver.open(url + (options.query || ''), size);
  const ahead = allSteps[0] === AHEAD;
  const steps = ahead ? allSteps.slice(1) : allSteps;
  if (ahead) {
    // Typed as soon as a person could: once the field is shown and a tap
    // has put the caret in it.
    await driver.evaluate(until("getComputedStyle(document.getElementById('line')).visibility === 'visible'", 'the field shown'));
    await driver.tap('#line');
    await driver.evaluate(until(`document.activeElement === document.getElementById('line')`, 'the field focused'));
    await typeStep(driver, steps[0]);
  }
  await driver.evaluate(until(`window.sphereScreen && window.sphereScreen().includes('zadejte r:')`, 'the prompt'));
  const drawnMark = "performance.getEntriesByName('sphere: prompt drawn')";
  await driver.evaluate(until(`${drawnMark}.length > 0`, 'the prompt drawn'));
  const promptMs = await driver.evaluate(`${drawnMark}[0].startTime`);
  if (!ahead)
    await driver.tap('#line');
  const expected = nativeScreen(nativeLines);
  // Until the next run starts, the run before's screen.
  let current = options.before ? nativeScreen(options.before) : expected;
  const faults = [];
  // The address's radius is the first line.
  let linesGiven = options.query ? 1 : 0;
  for (const step of ahead ? [] : steps) {
    if (step === AGAIN) {
      await driver.evaluate(until(ENDED, 'the end of the run'));
      if (size.mobile)
        await driver.tap('#again');
      else
        await driver.keys([ENTER]);
      await driver.evaluate(until(`Number(document.body.dataset.runs) === 2 && ${WAITING}`, 'the second run'));
      linesGiven = 0;
      current = expected;
      continue;
    }
    if (step.againByPaste !== undefined) {
      await driver.evaluate(until(ENDED, 'the end of the run'));
      await driver.evaluate(pasteEvent(step.againByPaste));
      await driver.evaluate(until('Number(document.body.dataset.runs) === 2', 'the second run'));
      current = expected;
      continue;
    }
    if (step.next !== undefined) {
      // The radius and one Enter: the next run, given that radius.
      await driver.evaluate(until(ENDED, 'the end of the run'));
      await typeStep(driver, step.next);
      await driver.evaluate(until(`Number(document.body.dataset.runs) === 2 && ${WAITING}`, 'the second run waiting'));
      linesGiven = 1;
      current = expected;
      continue;
    }
    await driver.evaluate(until(`${ENDED} || ${WAITING}`, 'a wait for input or the end'));
    if (await driver.evaluate(ENDED))
      break;
    // The field's name and the status say what the program waits for.
    const asked = linesGiven === 0 ? ['zadejte r (enter the radius)', 'type the radius']
      : ['waits for Enter, which ends the run', 'press Enter to end the run'];
    faults.push(...await toldFaults(driver, `waiting for line ${linesGiven + 1}`, asked));
    if (linesGiven > 0) {
      // The results are on the screen while the program waits for the closing line.
      const shown = await settledScreen(driver);
      if (JSON.stringify(shown) !== JSON.stringify(current))
        faults.push(`while waiting for line ${linesGiven + 1} the screen showed ${JSON.stringify(shown)}`);
    }
    await typeStep(driver, step);
    linesGiven++;
  }
  await driver.evaluate(until(ENDED, 'the end of the run'));
  const lines = await settledScreen(driver);
  const status = await driver.evaluate('Number(document.body.dataset.exitStatus)');
  const received = await driver.evaluate('new TextDecoder().decode(new Uint8Array(window.sphereReceived))');
  // Typed ahead, or pasted after the end for the next run, a line is echoed
  // once the program reads it, as it is at a terminal when typed there.
  if (JSON.stringify(lines) !== JSON.stringify(expected))
    faults.push(`the screen differs from the native program's:\n${expected.map(line => `  | ${line}`).join('\n')}`);
  faults.push(...await toldFaults(driver, 'after the end', ['The run has ended', `exit status ${status}`]));
  faults.push(...await languageFaults(driver, status));
  // The output is a live region, which a screen reader reads out as it
  // grows: it holds the last line.
  const log = "(document.getElementById('output').getAttribute('role') === 'log' ? document.getElementById('output').textContent : '')";
  if (name === 'screen-reader' && !(await driver.evaluate(`${log}.includes(${JSON.stringify(lines[lines.length - 1])})`)))
    faults.push('the live region lacks the last line');
  const given = typedText(nativeLines);
  if (received !== given.slice(0, received.length) || (status === 0 && received !== given))
    faults.push(`the program received ${JSON.stringify(received)}, the native one ${JSON.stringify(given)}`);
  if (options.before) {
    // The run before stays on the screen, above, as it was.
    const before = screenLines(await driver.evaluate("[...document.querySelectorAll('#runs .run .text')].map(run => run.textContent).join('|')"));
    if (JSON.stringify(before) !== JSON.stringify(nativeScreen(options.before)))
      faults.push(`the run before shows ${JSON.stringify(before)}, not ${JSON.stringify(nativeScreen(options.before))}`);
  }
  if (options.query) {
    const share = await driver.evaluate("document.getElementById('share').href");
    if (new URL(share).search !== `?r=${encodeURIComponent(nativeLines[0])}`)
      faults.push(`the link to this radius is ${share}`);
  }
  if (options.copied)
    faults.push(...await copyFaults(driver, nativeLines));
  faults.push(...await inViewFaults(driver, size));
  return { lines, status, received, faults, promptMs };
}

// The field's name and the status line against the words they must hold.
async function toldFaults(driver, when, [name, status]) {
  const told = await driver.evaluate(`[document.getElementById('line').getAttribute('aria-label'),
    document.getElementById('status').textContent]`);
  return told[0].includes(name) && told[1].includes(status) ? []
    : [`${when}, the field was named ${JSON.stringify(told[0])} and the status said ${JSON.stringify(told[1])}`];
}

// For screen readers: the program's own lines are marked Czech, its report
// English, the echo of the typed line stays in the text they read, and
// under a report one sentence, marked English, says what it means.
async function languageFaults(driver, status) {
  const marked = await driver.evaluate(`(() => {
    const parts = [...document.querySelectorAll('#output .text > *')];
    const note = document.querySelector('#output .note');
    return {
      parts: parts.map(part => [part.textContent.includes('Exception') ? 'report' : /zadejte|polomer/.test(part.textContent) ? 'program' : 'other',
        part.lang, part.getAttribute('aria-hidden')]),
      note: note && [note.lang, note.textContent],
    };
  })()`);
  const faults = [];
  for (const [what, lang, hidden] of marked.parts) {
    if ((what === 'report' && lang !== 'en') || (what === 'program' && lang !== 'cs') || (what === 'other' && hidden !== null))
      faults.push(`a part of the output (${what}) marked lang=${JSON.stringify(lang)}, aria-hidden=${JSON.stringify(hidden)}`);
  }
  const reported = marked.parts.some(([what]) => what === 'report');
  if (reported && !(marked.note && marked.note[0] === 'en' && /\.$/.test(marked.note[1])))
    faults.push(`under the report, the sentence ${JSON.stringify(marked.note)}`);
  if (status === 0 && marked.note)
    faults.push(`a sentence under a run that did not fail: ${JSON.stringify(marked.note)}`);
  return faults;
}

// The copy button of the run gives the bytes the native program writes for
// the same lines, CR LF line ends and all, the report's position masked.
// The clipboard is the page's own stand-in, which the copy must reach.
async function copyFaults(driver, nativeLines) {
  await driver.evaluate(`(() => { Object.defineProperty(navigator, 'clipboard', { configurable: true,
    value: { writeText: text => { window.sphereCopied = text; return Promise.resolve(); } } }); return true; })()`);
  await driver.tap('#output .copy');
  const copied = await driver.evaluate(`${until('window.sphereCopied !== undefined', 'the copy')}.then(() => window.sphereCopied)`);
  const native = spawnSync(nativeProgram, [], { input: typedText(nativeLines), encoding: 'latin1' });
  const expected = maskPosition(native.stdout + native.stderr);
  return maskPosition(copied) === expected ? [] : [`copied ${JSON.stringify(copied)}, the native program writes ${JSON.stringify(expected)}`];
}

// What must be in view once a run has ended: the field, the status and the
// button to run again (on a phone, above its keyboard); the newest run.
// On a phone every tap target is at least 44 px each way. The page
// scrolls them into view in the animation frame after the run's end, so
// they are measured in that frame, after the page's own callback.
async function inViewFaults(driver, size) {
  const measured = await driver.evaluate(`new Promise(resolve => requestAnimationFrame(() => resolve((() => {
    const box = id => {
      const { top, bottom } = document.getElementById(id).getBoundingClientRect();
      return { top, bottom };
    };
    const visible = node => node.getClientRects().length > 0 && getComputedStyle(node).visibility === 'visible';
    const small = [...document.querySelectorAll('a, button, summary, input')].filter(visible)
      .map(node => [node.id || node.textContent.trim(), node.getBoundingClientRect()])
      .filter(([, box]) => box.height < 44 || box.width < 44).map(([name, box]) => name + ' ' + box.width.toFixed(0) + 'x' + box.height.toFixed(0));
    const view = window.visualViewport || { height: window.innerHeight, offsetTop: 0, scale: 1 };
    const shown = ['line', 'status', 'again'].map(id => id + ' ' + box(id).top.toFixed(0) + '-' + box(id).bottom.toFixed(0)).join(', ') +
      ', scrolled ' + window.scrollY + ' of ' + (document.documentElement.scrollHeight - window.innerHeight) +
      ' px, the visual view ' + view.height + ' px from ' + view.offsetTop + ' at scale ' + view.scale;
    return { height: window.innerHeight, line: box('line'), status: box('status'), again: box('again'), small, shown };
  })())))`);
  const faults = [];
  for (const what of ['line', 'status', 'again']) {
    const box = measured[what];
    if (box.top < 0 || box.bottom > measured.height)
      faults.push(`${what} out of the view's ${measured.height} px: ${box.top.toFixed(0)} to ${box.bottom.toFixed(0)}, ${measured.shown}`);
  }
  if (size.mobile && measured.small.length)
    faults.push(`tap targets under 44 px: ${measured.small.join(', ')}`);
  return faults;
}

async function typeStep(driver, step) {
  for (const key of step) {
    if (key.paste !== undefined)
      await driver.evaluate(pasteEvent(key.paste));
    else if (key.tap !== undefined)
      await driver.tap(key.tap);
    else
      await driver.keys([key]);
  }
}

// The page's and the console's widths against the device's.
async function overflowFault(driver, width) {
  const measured = await driver.evaluate(`({ scroll: document.documentElement.scrollWidth,
    right: document.getElementById('console').getBoundingClientRect().right,
  })`);
  return measured.scroll <= width && measured.right <= width ? null
    : `wider than the device's ${width} px: scroll width ${measured.scroll}, console's right edge ${measured.right}`;
}

// The browser's text size is the root element's font size: doubled, the
// console's text and its field must double too.
async function textSizeFault(driver, url, size) {
  await driver.open(url, size);
  const sizes = `['console', 'line'].map(id => parseFloat(getComputedStyle(document.getElementById(id)).fontSize))
    .concat(document.getElementById('line').getBoundingClientRect().height)`;
  const before = await driver.evaluate(sizes);
  const after = await driver.evaluate(`(() => { document.documentElement.style.fontSize = (2 * parseFloat(getComputedStyle(document.documentElement).fontSize)) + 'px'; return ${sizes}; })()`);
  if (!after.every((value, i) => Math.abs(value - 2 * before[i]) < 1))
    return `the root's font size doubled, the console's text, the field's and the field's height went from ${before.join(', ')} px to ${after.join(', ')} px`;
  // In the large view the status and the notice are as large as the console's text.
  await driver.tap('#large');
  const large = await driver.evaluate(`['console', 'status', 'update'].map(id => getComputedStyle(document.getElementById(id)).fontSize)`);
  await driver.tap('#large');
  return large.every(value => value === large[0]) && parseFloat(large[0]) > after[0] ? null
    : `in the large view, the console's text, the status's and the notice's: ${large.join(', ')}`;
}

// The page's addresses that must load offline: a shared link picks up a
// query, and a fragment. Before them, addresses the worker does not keep,
// each visited three times (an engine may give up on a worker whose
// answers to navigations fail), which must get its page that says so, and
// the licence and notices, which it keeps.
const OFFLINE_ADDRESSES = ['', '?q=1', '?utm_source=x#top', 'index.html'];
const NOT_KEPT = ['icon-512.png', 'no-such-file.html', 'nothing/'];
const KEPT_TEXTS = [['LICENSE.txt', 'Permission is hereby granted'], ['NOTICES.txt', 'LICENSE.txt']];

// With no network, the page loads again from its service worker's cache
// and runs a radius, at each of those addresses. The web server is taken down, so that every request
// fails as it does with no network, the worker's own included; where the
// driver can, the engine's network is turned off too (Chromium's offline
// mode holds for the page, not for its worker).
async function offlineFault(driver, site, size) {
  let step = 'the visit before';
  // A frame in a blank page (where the window cannot take the size) has no
  // service worker.
  const open = async url => {
    await driver.open(url, size);
    if (driver.framed)
      throw new Error(`the window did not take ${size.width}x${size.height}, and a frame has no service worker`);
  };
  try {
    await open(site.url);
    await driver.evaluate(WORKER_READY);
  } catch (error) {
    return `offline, ${step}: ${error.message}`;
  }
  // Chromium's complaints that those other documents' resources (their
  // favicon.ico) fail offline are not the page's errors.
  const errorsBefore = driver.errors.length;
  const theirs = error => {
    const found = /^console: Failed to load resource: .*\(([^()]*)\)$/.exec(error);
    return found !== null && ['/favicon.ico', ...NOT_KEPT.map(address => `/${address}`)].includes(new URL(found[1]).pathname);
  };
  const network = {
    off: () => site.stop().then(() => driver.offline && driver.offline(true)),
    on: () => site.start().then(() => driver.offline && driver.offline(false)),
  };
  await network.off();
  try {
    const faults = [];
    for (let visit = 0; visit < 3; visit++) {
      for (const address of NOT_KEPT) {
        step = `./${address}, not kept, visit ${visit + 1}`;
        await open(site.url + address);
        const title = await driver.evaluate('document.title');
        if (title !== 'sphere: offline')
          faults.push(`at ./${address}, not kept, the page ${JSON.stringify(title)} in place of the one that says so`);
      }
    }
    for (const [address, words] of KEPT_TEXTS) {
      step = `./${address}, kept`;
      await open(site.url + address);
      if (!(await driver.evaluate('document.body.textContent')).includes(words))
        faults.push(`at ./${address}, kept, no ${JSON.stringify(words)}`);
    }
    for (const address of OFFLINE_ADDRESSES) {
      step = `./${address}, a radius`;
      const got = await runCase(driver, site.url + address, size, ['offline', [['1', ENTER], [ENTER]], ['1', '']]);
      faults.push(...got.faults.map(fault => `at ./${address}: ${fault}`));
    }
    return faults.length ? faults.join('; ') : null;
  } catch (error) {
    return `offline, ${step}: ${error.message}`;
  } finally {
    await network.on();
    driver.errors.push(...driver.errors.splice(errorsBefore).filter(error => !theirs(error)));
  }
}

// The page is served from a copy of the page folder, which this case
// changes as a new build would: an index.html with a new paragraph, and the
// service worker the build writes for it. The visit after that finds the new
// worker, which keeps the new files and drops the old cache; the visit after
// that shows the new page. The copy is put back as it was.
const cacheNames = 'caches.keys().then(names => names.join())';
// The open page's registration asked to look for a new version, as the page
// asks when its tab is shown again.
const LOOK_FOR_NEW_VERSION = 'navigator.serviceWorker.ready.then(registration => registration.update()).then(() => true)';

// A new version of the page, found by the page left open. An engine may
// look for one by itself a while after a visit, so the page that finds it
// is the one open when the files change, and it must say so; the visit
// after shows the new page. The files put back are a new version again,
// taken the same way, so that no later case has it arrive on its page.
async function newVersionFault(driver, url, size) {
  await driver.open(url, size);
  await driver.evaluate(WORKER_READY);
  const before = await driver.evaluate(cacheNames);
  const index = path.join(servedDir, 'index.html');
  const original = fs.readFileSync(index, 'utf8');
  const worker = fs.readFileSync(path.join(servedDir, 'offline.js'));
  try {
    fs.writeFileSync(index, original.replace('</main>', '<p id="new-version">A new version.</p>\n</main>'));
    writeWorker(servedDir);
    await driver.evaluate(LOOK_FOR_NEW_VERSION);
    await driver.evaluate(until(`${cacheNames}.then(names => names !== '' && !names.includes(',') && names !== ${JSON.stringify(before)})`,
      `one cache, a new one, in place of ${before}`));
    // The page says so, and offers to reload.
    await driver.evaluate(until("!document.getElementById('update').hidden && document.getElementById('reload') !== null",
      'the page saying that a new version is ready'));
    await driver.open(url, size);
    if (!await driver.evaluate("document.getElementById('new-version') !== null"))
      return 'the visit after the new version was found still showed the old page';
  } catch (error) {
    const workers = await driver.evaluate(WORKERS).catch(problem => problem.message);
    return `a new version: ${error.message}; ${workers}`;
  } finally {
    fs.writeFileSync(index, original);
    fs.writeFileSync(path.join(servedDir, 'offline.js'), worker);
  }
  try {
    await driver.evaluate(LOOK_FOR_NEW_VERSION);
    await driver.evaluate(until(`${cacheNames}.then(names => names === ${JSON.stringify(before)})`, `the cache ${before} back`));
    return null;
  } catch (error) {
    return `the version put back: ${error.message}`;
  }
}

// ---- faults at the server, kept runs, the page's words where it cannot run ----

const STATUS = "document.getElementById('status').textContent";
const statusSays = (words, what) => until(`${STATUS}.includes(${JSON.stringify(words)})`, what);

// The page's worker and its caches gone, as in a browser that never saw the
// page: the next visit is a first one. The page's worker is active before
// it is unregistered, so that the page registers none after.
async function forgetWorker(driver, url, size) {
  await driver.open(url, size);
  await driver.evaluate(WORKER_READY);
  await driver.evaluate(`navigator.serviceWorker.getRegistrations()
    .then(registrations => Promise.all(registrations.map(registration => registration.unregister())))
    .then(() => caches.keys()).then(names => Promise.all(names.map(name => caches.delete(name)))).then(() => true)`);
  await driver.open('about:blank', size);
}

// A served file written anew, its time of change a whole second after the
// last one's: the server tells a changed file by that second alone, and a
// file changed twice in one second would be "not modified".
let lastWritten = 0;
function writeServed(file, bytes) {
  fs.writeFileSync(file, bytes);
  lastWritten = Math.max(Math.ceil(Date.now() / 1000), lastWritten + 1);
  fs.utimesSync(file, lastWritten, lastWritten);
}

// What a Wi-Fi network's sign-in page answers for every address.
const SIGN_IN = '<!DOCTYPE html>\n<html lang="en"><title>Sign in to the Wi-Fi</title><p>Sign in to use this network.</p></html>\n';

// A first visit answered badly (another page in place of a script or of the
// module, a damaged module with status 200) must say so in its own words
// and keep nothing; the server mended, the next visit runs and the worker
// keeps the page. Then a kept module damaged in the cache (whatever an
// earlier visit may have left) is replaced: the visit runs, and the kept
// copy is whole again. The web server's faults are put back in any case.
async function badAnswerFaults(driver, site, size) {
  const { url } = site;
  const faults = [];
  const moduleFile = path.join(servedDir, 'sphere.wasm');
  const module = fs.readFileSync(moduleFile);
  await driver.open(url, size);
  await driver.evaluate(WORKER_READY);
  const before = await driver.evaluate(cacheNames);
  const cases = [
    ['a sign-in page in place of a script', { pages: { '/console.js': SIGN_IN } }, 'in place of its scripts', false],
    ['a sign-in page in place of the module', { pages: { '/sphere.wasm': SIGN_IN } }, 'something else in its place', true],
    ['the module damaged, status 200', null, 'arrived broken or cut short', true],
  ];
  let step = '';
  try {
    for (const [what, fault, words, registers] of cases) {
      step = what;
      site.faults({});
      try {
        await forgetWorker(driver, url, size);
      site.faults(fault || {});
      if (fault === null)
        writeServed(moduleFile, module.subarray(0, module.length >> 1));
        site.asked.clear();
        const errorsBefore = driver.errors.length;
        await driver.open(url, size);
        await driver.evaluate(statusSays(words, `the status saying ${JSON.stringify(words)}`));
        if (registers) {
          // The worker fetched what it would keep, and again past the
          // browser's cache; then its install is over.
          for (let waited = 0; (site.asked.get('/sphere.wasm') || 0) < 3; waited += 100) {
            if (waited > SECONDS * 1000)
              throw new Error(`the worker never asked for the module twice; the server heard ${[...site.asked].join(', ')}`);
            await sleep(100);
          }
          await driver.evaluate(until('navigator.serviceWorker.getRegistration().then(registration => !registration || !registration.installing)',
            'the worker\'s install over'));
        }
        const kept = await driver.evaluate(`Promise.all([caches.keys(), navigator.serviceWorker.getRegistration()])
          .then(([names, registration]) => names.join() + (registration && registration.active ? ', an active worker' : ''))`);
        if (kept !== '')
          faults.push(`${what}: kept ${kept}`);
        if (!registers) {
          // The sign-in page run as a script is the network's error, not the page's.
          await driver.open('about:blank', size);
          driver.errors.splice(errorsBefore);
        }
      } catch (error) {
        faults.push(`${what}: ${error.message}`);
      }
    }
    step = 'the server mended';
    site.faults({});
    writeServed(moduleFile, module);
    const mended = await runCase(driver, url, size, ['mended', [['1', ENTER], [ENTER]], ['1', '']]);
    faults.push(...mended.faults.map(fault => `the server mended: ${fault}`));
    await driver.evaluate(WORKER_READY);
    await driver.evaluate(until(`${cacheNames}.then(names => names === ${JSON.stringify(before)})`, `the cache ${before} kept again`));
    step = 'a kept module damaged';
    await driver.evaluate(`caches.open(${JSON.stringify(before)}).then(cache => cache.put('sphere.wasm',
      new Response(new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0, 1]), { headers: { 'Content-Type': 'application/wasm' } }))).then(() => true)`);
    const replaced = await runCase(driver, url, size, ['kept module damaged', [['1', ENTER], [ENTER]], ['1', '']]);
    faults.push(...replaced.faults.map(fault => `a kept module damaged: ${fault}`));
    const keptSize = await driver.evaluate(`caches.open(${JSON.stringify(before)}).then(cache => cache.match('sphere.wasm'))
      .then(found => (found ? found.arrayBuffer().then(bytes => bytes.byteLength) : 0))`);
    if (keptSize !== module.length)
      faults.push(`a kept module damaged: kept ${keptSize} bytes in its place, not the ${module.length} of the module`);
  } catch (error) {
    faults.push(`${step}: ${error.message}`);
  } finally {
    site.faults({});
    if (!fs.readFileSync(moduleFile).equals(module))
      writeServed(moduleFile, module);
  }
  return faults;
}

// No link to a radius before a run. Two runs, then the page opened again: both are there, each a group named
// by its radius and how it ended, its text as the native program's screen
// (in Chromium, as its accessibility tree gives it: what was typed
// included), and axe-core finds no violation; the button clears them.
async function keptRunsFaults(driver, url, size) {
  await driver.evaluate(FORGET_RUNS).catch(() => {});
  await driver.open(url, size);
  const faults = [];
  // Before a run there is no run to link to.
  await driver.evaluate(until(WAITING, 'the prompt\'s wait'));
  if (await driver.evaluate("getComputedStyle(document.getElementById('share')).display !== 'none'"))
    faults.push('before a run, the link to this radius shows');
  for (const [keys, condition] of [[['2.5', ENTER], WAITING], [[ENTER], ENDED], [['abc', ENTER], `Number(document.body.dataset.runs) === 2 && ${ENDED}`]]) {
    await driver.evaluate(until(`${WAITING} || ${ENDED}`, 'a wait for input or the end'));
    await driver.keys(keys);
    await driver.evaluate(until(condition, `${JSON.stringify(keys)} taken`));
  }
  await driver.open(url, size);
  const shown = await driver.evaluate(`[...document.querySelectorAll('#runs .run')].map(run =>
    [run.getAttribute('role'), run.getAttribute('aria-label'), run.querySelector('.text').textContent])`);
  const expected = [['Run 1: radius 2.5, ended with exit status 0', ['2.5', '']], ['Run 2: radius abc, failed with exit status 1', ['abc']]];
  if (shown.length !== expected.length)
    faults.push(`opened again, ${shown.length} runs shown: ${JSON.stringify(shown)}`);
  expected.forEach(([name, lines], i) => {
    const [role, label, text] = shown[i] || [];
    if (role !== 'group' || label !== name)
      faults.push(`opened again, run ${i + 1} is ${JSON.stringify([role, label])}, not the group ${JSON.stringify(name)}`);
    if (text !== undefined && JSON.stringify(screenLines(text)) !== JSON.stringify(nativeScreen(lines)))
      faults.push(`opened again, run ${i + 1} shows ${JSON.stringify(screenLines(text))}`);
  });
  if (driver.accessibilityTree) {
    const groups = [];
    const textOf = node => [node.name || '', ...(node.children || []).map(textOf)].join(' ');
    (function walk(node) {
      if (node.role === 'group')
        groups.push([node.name, textOf(node)]);
      (node.children || []).forEach(walk);
    })(await driver.accessibilityTree());
    const failedRun = groups.find(([name]) => name === expected[1][0]);
    if (!failedRun || !failedRun[1].includes('abc') || !failedRun[1].includes('Invalid numeric input'))
      faults.push(`the accessibility tree's group ${JSON.stringify(expected[1][0])} ${failedRun ? `reads ${JSON.stringify(failedRun[1])}` : 'is missing'}`);
  }
  faults.push(...(await audit(driver)).map(violation => `opened again with its runs, axe-core: ${violation}`));
  await driver.tap('#forget');
  const left = await driver.evaluate(`[document.querySelectorAll('#runs .run').length, localStorage.getItem('sphere: runs'),
    document.getElementById('forget').hidden]`);
  if (left[0] !== 0 || left[1] !== null || left[2] !== true)
    faults.push(`cleared, ${left[0]} runs shown, ${JSON.stringify(left[1])} kept, the button ${left[2] ? 'hidden' : 'shown'}`);
  return faults;
}

// At a plain http address that is not the computer's own the page has no
// worker: it runs, and says that offline use and the home screen need an
// https address, with no word of working offline.
async function insecureFaults(driver, site, size) {
  const url = `http://${INSECURE_HOST}:${site.port}/`;
  const got = await runCase(driver, url, size, ['insecure', [['1', ENTER], [ENTER]], ['1', '']]);
  const said = await driver.evaluate(`[window.isSecureContext, document.querySelector('footer').innerText]`);
  await driver.evaluate("(document.querySelector('footer').scrollIntoView(), true)");
  await driver.screenshot(path.join(outDir, `${driver.name}-insecure.png`));
  const faults = got.faults.map(fault => `at ${url}: ${fault}`);
  if (said[0] !== false || /works offline/.test(said[1]) || !said[1].includes('https://'))
    faults.push(`at ${url} (a secure context: ${said[0]}), the footer says ${JSON.stringify(said[1])}`);
  return faults;
}

// Where the engine lets a script run before the page's: without
// WebAssembly the page says that this browser cannot run it (no error
// reaches the page: the end's check); with the text at twice its size, as
// the browser's text size setting makes it, the page opens at its top, at
// a desktop's size and a phone's, and on the phone the field stays on the
// prompt's line.
async function beforeScriptsFaults(driver, url) {
  const faults = [];
  let remove = await driver.beforeScripts('delete window.WebAssembly;');
  try {
    await driver.open(url, SIZES[0]);
    await driver.evaluate(statusSays('this browser cannot run it', 'the status saying this browser cannot run the program'));
    if (!await driver.evaluate("document.body.dataset.loadFailed === ''"))
      faults.push('without WebAssembly, the field stays');
  } catch (error) {
    faults.push(`without WebAssembly: ${error.message}`);
  } finally {
    await remove();
  }
  // The root element is there once the parser has made it.
  remove = await driver.beforeScripts(`(() => {
    const doubled = () => document.documentElement !== null && (document.documentElement.style.fontSize = '200%');
    if (!doubled())
      new MutationObserver((changes, observer) => doubled() && observer.disconnect()).observe(document, { childList: true });
  })();`);
  try {
    for (const size of [{ name: 'desktop', width: 1024, height: 768 }, { ...SIZES[1], name: 'phone' }]) {
      await driver.open(url, size);
      await driver.evaluate(until(`performance.getEntriesByName('sphere: prompt drawn').length > 0`, 'the prompt drawn'));
      const measured = await driver.evaluate(`new Promise(resolve => setTimeout(resolve, 300)).then(() => {
        const prompt = [...document.querySelector('#output .text').getClientRects()].pop();
        const field = document.getElementById('line').getBoundingClientRect();
        return { root: getComputedStyle(document.documentElement).fontSize, scrolled: window.scrollY, onPromptLine: field.left >= prompt.right - 1 && field.top < prompt.bottom && field.bottom > prompt.top,
          shown: 'prompt ' + prompt.left.toFixed(0) + '-' + prompt.right.toFixed(0) + ' x ' + prompt.top.toFixed(0) + '-' + prompt.bottom.toFixed(0) +
            ', field ' + field.left.toFixed(0) + '-' + field.right.toFixed(0) + ' x ' + field.top.toFixed(0) + '-' + field.bottom.toFixed(0) };
      })`);
      if (measured.root !== '32px')
        faults.push(`at 200% text, ${size.width}x${size.height}: the root's font size is ${measured.root}`);
      if (measured.scrolled !== 0)
        faults.push(`at 200% text, ${size.width}x${size.height}: the page scrolled itself ${measured.scrolled} px on load`);
      if (!measured.onPromptLine)
        faults.push(`at 200% text, ${size.width}x${size.height}: the field is off the prompt's line: ${measured.shown}`);
      await driver.screenshot(path.join(outDir, `${driver.name}-text-200-${size.name}.png`));
    }
  } catch (error) {
    faults.push(`at 200% text: ${error.message}`);
  } finally {
    await remove();
  }
  return faults;
}

// On a slow link shaped at the server (all responses sharing 50 kB/s, each
// 400 ms late), a first visit in a new profile still downloads each file
// once: the worker takes the page's own copies. Gives the counts and a
// fault, or null.
const SHAPED_LINK = { rate: 50000, delay: 0.4 };
async function shapedFirstVisitFault(engine, driver, site) {
  site.faults({ link: SHAPED_LINK });
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `sphere-${engine}-shaped-`));
  try {
    if (driver.firstVisit)
      return await firstVisitFault(driver, site);
    const fresh = await puppeteerDriver(engine, profile);
    try {
      return await firstVisitFault(fresh, site);
    } finally {
      await fresh.close();
    }
  } finally {
    site.faults({});
    removeProfile(profile);
  }
}

// The page's workers, as a failure describes them: the one that controls
// it and those of its registration, each by its state.
const WORKERS = `navigator.serviceWorker.getRegistration().then(registration => {
  const controller = navigator.serviceWorker.controller;
  const state = worker => (worker ? worker.state + (worker === controller ? ', the controller' : '') : 'none');
  return 'the controller ' + (controller ? controller.state : 'none') + '; of the registration: active ' +
    state(registration && registration.active) + ', waiting ' + state(registration && registration.waiting) +
    ', installing ' + state(registration && registration.installing);
})`;

// The service worker for the page in `directory`, as the build writes it.
function writeWorker(directory) {
  execFileSync(process.env.CMAKE || 'cmake', [`-DPAGE=${directory}`,
    `-DWORKER=${path.join(__dirname, '..', 'web', 'offline.js')}`,
    '-P', path.join(__dirname, '..', 'cmake', 'page_worker.cmake')]);
}

// The failures of tests/failing_places.py, whose positions each engine must
// give as node does: the name, the input, and the descriptor whose writes
// fail (0: none).
const PLACES_SCRIPT = path.join(__dirname, 'failing_places.py');
const FAILING_PLACES = JSON.parse(execFileSync('python3', [PLACES_SCRIPT, 'cases'], { encoding: 'utf8' }))
  .map(([name, input, fullOutput]) => [name, input, fullOutput ? 1 : 0]);
const ENOSPC = 28;

// Under node, the page's own module on the process's streams, checked by
// tests/failing_places.py: each failure's position is its own and
// tools/position names its line there. Its rows are "name position place".
function nodePositions() {
  const checked = spawnSync('python3', [PLACES_SCRIPT, 'check', path.join(pageDir, 'sphere.js')],
    { env: { ...process.env, SPHERE_RUNNER: process.execPath }, encoding: 'utf8', timeout: SECONDS * 1000 });
  const rows = new Map(checked.stdout.trim().split('\n').map(row => row.trim().split(/\s+/)));
  return { positions: FAILING_PLACES.map(([name]) => rows.get(name)),
    shown: checked.stdout.trim().split('\n').join(', '), fault: checked.status === 0 ? null : checked.stderr };
}

// In the page, the module run on a terminal of the test's own, one place
// after the other: the input at the first read, the end of input after it,
// and writes to the failing descriptor refused as a full device's.
const pagePositions = `${JSON.stringify(FAILING_PLACES)}.reduce((done, [, input, failing]) => done.then(found =>
  new Promise(resolve => {
    let report = '';
    let given = false;
    createSphere({
      terminal: {
        read(size, deliver) {
          const bytes = given ? new Uint8Array(0) : new TextEncoder().encode(input);
          given = true;
          setTimeout(() => { try { deliver(bytes); } catch (e) { /* the end of the run unwinds through here */ } });
        },
        write(bytes, descriptor) {
          if (descriptor === failing)
            return -${ENOSPC};
          if (descriptor === 2)
            report += new TextDecoder().decode(bytes);
          return bytes.length;
        },
      },
      onExit: () => resolve([...found, report]),
    });
  })), Promise.resolve([]))`;

// The first visit, in a new profile, until the service worker has kept the
// page: no file may be downloaded twice (the server's answers in full). The
// worker takes what the browser's cache holds once the server has said that
// it is unchanged.
async function firstVisitFault(driver, site) {
  site.downloads.clear();
  site.revalidated.clear();
  const before = site.requests();
  if (driver.firstVisit)
    return firstVisitCounts(site, before, await driver.firstVisit(site.url, site));
  await driver.open(site.url, SIZES[0]);
  await driver.evaluate(until(`window.sphereScreen && window.sphereScreen().includes('zadejte r:')`, 'the prompt'));
  if (await driver.evaluate('Boolean(navigator.serviceWorker)'))
    await driver.evaluate(WORKER_READY);  // once it has kept the files
  return firstVisitCounts(site, before, null);
}

// The files downloaded, their bytes and the requests since `before`.
function firstVisitCounts(site, before, fault) {
  const twice = [...site.downloads].filter(([, count]) => count > 1);
  const bytes = [...site.downloads].reduce((sum, [file, count]) =>
    sum + count * fs.statSync(path.join(servedDir, file === '/' ? 'index.html' : file)).size, 0);
  const shown = [...site.downloads].map(([path, count]) => `${path} ${count}`).join(', ') +
    `; ${site.requests() - before} requests, ${bytes} bytes in full responses`;
  return { shown, fault: twice.length ? `downloaded more than once: ${twice.map(([path, count]) => `${path} ${count} times`).join(', ')}` : fault };
}

// The paths of the files the page's worker keeps, from the worker itself.
function keptPaths() {
  const worker = fs.readFileSync(path.join(servedDir, 'offline.js'), 'utf8');
  return /const FILES = '([^']*)'/.exec(worker)[1].split(' ').map(file => (file === './' ? '/' : `/${file}`));
}

// WebKitGTK under WebDriver runs in an automation session, which keeps no
// HTTP cache, as no Safari lacks one: its worker could never take what the
// page fetched. So WebKit's first visit is made in a MiniBrowser of its own
// outside automation, with a new profile, on the same display; the server's
// log tells when the worker has asked for every file it keeps, and a quiet
// second after that the visit is over. Gives a fault, or null.
async function plainFirstVisit(display, url, site) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sphere-webkit-plain-'));
  const env = { ...process.env, DISPLAY: display, HOME: profile, XDG_DATA_HOME: path.join(profile, 'data'),
    XDG_CACHE_HOME: path.join(profile, 'cache'), XDG_CONFIG_HOME: path.join(profile, 'config') };
  // A process group of its own, so that its web and GPU processes end with it.
  const browser = child(miniBrowser(), [url], { env, detached: true });
  const kept = keptPaths();
  const heard = () => kept.every(file => site.downloads.has(file) || site.revalidated.has(file));
  try {
    let count = -1;
    for (let waited = 0; ; waited += 1000) {
      if (waited > SECONDS * 1000)
        return `the worker of a MiniBrowser outside automation never asked for ${kept.filter(file => !site.downloads.has(file) && !site.revalidated.has(file)).join(', ')}`;
      const now = site.requests();
      if (heard() && now === count)
        return null;
      count = now;
      await sleep(1000);
    }
  } finally {
    const ended = browser.exitCode !== null || browser.signalCode !== null;
    const exited = new Promise(resolve => (ended ? resolve() : browser.once('exit', resolve)));
    try {
      process.kill(-browser.pid);
    } catch (error) {
      if (error.code !== 'ESRCH')
        throw error;
    }
    await exited;
    removeProfile(profile);
  }
}

// Each failing place with the engine's position, and what differs from
// node's positions.
async function enginePositions(driver, url, expected) {
  await driver.open(url, SIZES[0]);
  await driver.evaluate(until(`typeof createSphere === 'function'`, 'the module\'s factory'));
  const got = (await driver.evaluate(pagePositions)).map(position);
  const faults = FAILING_PLACES.flatMap(([name], i) => (got[i] === expected[i] ? []
    : [`${name}: the position ${got[i]}, under node ${expected[i]}`]));
  return { shown: FAILING_PLACES.map(([name], i) => `${name} ${got[i]}`).join(', '), faults };
}

// axe-core's audit for WCAG 2.1 A and AA: the violations, one line each.
async function audit(driver) {
  const source = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
  await driver.evaluate(`(() => { ${source}; window.axe = axe; })()`);
  const violations = await driver.evaluate(`axe.run(document, { runOnly: { type: 'tag',
      values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] } })
    .then(result => result.violations.map(v => v.id + ': ' + v.help + ' (' + v.nodes.length + ')'))`);
  return violations;
}

async function runEngine(engine, site) {
  const { url } = site;
  const started = Date.now();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `sphere-${engine}-`));
  const driver = engine === 'webkit' ? await webdriverDriver(site) : await puppeteerDriver(engine, profile);
  let failures = 0;
  let passes = 0;
  const promptTimes = [];
  const fail = (what) => {
    failures++;
    failed.push(what.startsWith(engine) ? what : `${engine}: ${what}`);
    say(`  FAILED: ${what}`);
  };
  // The service worker's cases, at the desktop's size and before the
  // others: WebKit's phone size is a frame in a blank page, which has no
  // service worker, and after those frames WebKitGTK's cache of the page
  // has been found empty, its worker still there.
  async function workerCases() {
    await driver.open(url, SIZES[0]);
    if (!await driver.evaluate('Boolean(navigator.serviceWorker)'))
      return say(`${engine} gives the page no service worker: neither offline use nor a new version to test`);
    const fault = await offlineFault(driver, site, SIZES[0]);
    say(`${fault ? 'DIFFERENT' : 'same'}: ${engine} offline after a visit (the web server down` +
        `${driver.offline ? ', the network off' : ''}): loaded and ran a radius at ./${OFFLINE_ADDRESSES.join(', ./')}`);
    if (fault) fail(fault); else passes++;
    const replaced = await newVersionFault(driver, url, SIZES[0]);
    say(`${replaced ? 'DIFFERENT' : 'same'}: ${engine} a new version of the page replaced the cached one`);
    if (replaced) fail(replaced); else passes++;
    const badAnswers = await badAnswerFaults(driver, site, SIZES[0]);
    say(`${badAnswers.length ? 'DIFFERENT' : 'same'}: ${engine} answered with a sign-in page or a damaged module, the page says so and keeps nothing; ` +
        'mended, it runs and is kept; a kept module damaged is replaced');
    if (badAnswers.length) badAnswers.forEach(fail); else passes++;
  }
  // Each group of faults that a case gives: said, and counted.
  const check = async (found, what) => {
    const faults = await found.catch(error => [error.message]);
    say(`${faults.length ? 'DIFFERENT' : 'same'}: ${engine} ${what}`);
    if (faults.length) faults.forEach(fail); else passes++;
  };
  try {
    say(`${engine}: ${await driver.version()}`);
    const first = await firstVisitFault(driver, site);
    say(`${first.fault ? 'DIFFERENT' : 'same'}: ${engine} a first visit downloads each file once: ${first.shown}`);
    if (first.fault) fail(first.fault); else passes++;
    const shaped = await shapedFirstVisitFault(engine, driver, site);
    say(`${shaped.fault ? 'DIFFERENT' : 'same'}: ${engine} a first visit on a link shaped at the server ` +
        `(${SHAPED_LINK.rate / 1000} kB/s shared, ${SHAPED_LINK.delay * 1000} ms a response) downloads each file once: ${shaped.shown}`);
    if (shaped.fault) fail(shaped.fault); else passes++;
    const positions = await enginePositions(driver, url, site.nodePositions);
    say(`${positions.faults.length ? 'DIFFERENT' : 'same'}: ${engine} the failing places' positions, as under node: ${positions.shown}`);
    if (positions.faults.length) positions.faults.forEach(fail); else passes++;
    for (const size of SIZES) {
      const cases = size.cases === 'all' ? CASES : CASES.filter(([name]) => size.cases.includes(name));
      for (const testCase of cases) {
        const [name] = testCase;
        let got;
        try {
          got = await runCase(driver, url, size, testCase);
        } catch (error) {
          fail(`${engine} ${size.name} ${name}: ${error.message}`);
          continue;
        }
        promptTimes.push(got.promptMs);
        const widthFault = await overflowFault(driver, size.width);
        const screenshot = path.join(outDir, `${engine}-${size.name}-${name}.png`);
        await driver.screenshot(screenshot);
        const faults = widthFault ? [...got.faults, widthFault] : got.faults;
        say(`${faults.length ? 'DIFFERENT' : 'same'}: ${engine} ${size.name} ${size.width}x${size.height}` +
            `${driver.touch ? ' touch' : ''}${driver.framed ? ' (in a frame of that size)' : ''} ${name}, exit status ${got.status}, ` +
            `received ${JSON.stringify(got.received)}, screenshot ${screenshot}`);
        for (const line of got.lines)
          say(`  | ${line}`);
        faults.forEach(fail);
        if (faults.length === 0)
          passes++;
        if ((size.auditAfter || []).includes(name)) {
          const violations = await audit(driver);
          say(`axe-core, WCAG 2.1 A and AA, ${engine} ${size.name} after ${name}: ${violations.length} violations`);
          if (violations.length) violations.forEach(fail); else passes++;
        }
      }
      if (size.rotate) {
        // Turned sideways, the console takes the new width, its lines kept.
        const before = await driver.evaluate(WIDTH);
        await driver.resize({ ...size, width: size.height, height: size.width });
        await sleep(300);
        const after = await driver.evaluate(WIDTH);
        const kept = JSON.stringify(screenLines(after[0])) === JSON.stringify(screenLines(before[0]));
        const fault = after[1] > before[1] && kept ? await overflowFault(driver, size.height)
          : `turned sideways: ${before[1]} px wide became ${after[1]}, the lines ${kept ? 'kept' : 'changed'}`;
        say(`${fault ? 'DIFFERENT' : 'same'}: ${engine} ${size.name} turned to ${size.height}x${size.width}: ` +
            `${before[1]} px wide, then ${after[1]}`);
        if (fault) fail(fault); else passes++;
        await driver.screenshot(path.join(outDir, `${engine}-${size.name}-turned.png`));
        await driver.resize(size);
      }
      if (size === SIZES[0]) {
        await workerCases();
        await check(keptRunsFaults(driver, url, size), 'two runs are there again when the page is opened again, each a group, and cleared by the button');
        await check(insecureFaults(driver, site, size), `at http://${INSECURE_HOST}/, not a secure address, the page runs and makes no offline claim`);
        if (driver.beforeScripts)
          await check(beforeScriptsFaults(driver, url), 'without WebAssembly the page says so; at 200% text it opens at its top, the field on the prompt\'s line');
        const fault = await textSizeFault(driver, url, size);
        say(`${fault ? 'DIFFERENT' : 'same'}: ${engine} the console follows the browser's text size, doubled`);
        if (fault) fail(fault); else passes++;
      }
    }
    await driver.open('about:blank', SIZES[0]).catch(() => {});
    if (driver.errors.length > 0)
      fail(`errors on the page: ${driver.errors.join('; ')}`);
    else
      passes++;
  } finally {
    await driver.close();
    removeProfile(profile);
  }
  promptTimes.sort((a, b) => a - b);
  const median = promptTimes[Math.floor(promptTimes.length / 2)];
  say(`${engine}: time from navigation to the prompt drawn: median ${median.toFixed(0)} ms, ` +
      `${promptTimes[0].toFixed(0)}-${promptTimes[promptTimes.length - 1].toFixed(0)} ms over ${promptTimes.length} loads`);
  say(`${engine}: ${passes} passed, ${failures} failed, in ${((Date.now() - started) / 1000).toFixed(0)} s`);
}

// python3's http.server on the loopback address, on `port` or a free one.
// Its responses say Cache-Control: no-cache, so that the browser's own
// cache must ask the server each time: with the server down, only the
// page's service worker can answer. The faults file, read at each request,
// may give the server faults: "pages", a path answered with another page
// (a Wi-Fi network's sign-in page, text/html, status 200); "link", a shaped
// link, each response delayed by "delay" seconds and all of them sharing
// "rate" bytes a second.
const SERVER = `
import functools, http.server, json, sys, threading, time
faults_file = sys.argv[3]
def faults():
    try:
        with open(faults_file) as f:
            return json.load(f)
    except FileNotFoundError:
        return {}
link_lock = threading.Lock()
link_free = [0.0]
class Handler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()
    def do_GET(self):
        # As a proxy, for the insecure host: the path of the address.
        if self.path.startswith('http://'):
            self.path = self.path[self.path.index('/', len('http://')):]
        self.link = faults().get('link')
        if self.link:
            time.sleep(self.link['delay'])
        page = faults().get('pages', {}).get(self.path.split('?')[0])
        if page is None:
            return super().do_GET()
        body = page.encode()
        self.send_response(200)
        self.send_header('Content-Type', 'text/html; charset=utf-8')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def copyfile(self, source, destination):
        if not self.link:
            return super().copyfile(source, destination)
        while True:
            chunk = source.read(4096)
            if not chunk:
                return
            with link_lock:
                link_free[0] = max(time.monotonic(), link_free[0]) + len(chunk) / self.link['rate']
                until = link_free[0]
            time.sleep(max(0, until - time.monotonic()))
            destination.write(chunk)
http.server.test(HandlerClass=functools.partial(Handler, directory=sys.argv[1]), port=int(sys.argv[2]), bind='127.0.0.1')
`;
// Each request the server answers is given to heard(path, status), from
// the server's log.
function serve(directory, port, heard, faultsFile) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-c', SERVER, directory, String(port), faultsFile],
      { stdio: ['ignore', 'pipe', 'pipe'] });
    server.stderr.setEncoding('utf8');
    server.stderr.on('data', text => {
      // A request made to the server as a proxy names the whole address.
      for (const [, path, status] of text.matchAll(/"GET (?:http:\/\/[^/\s]+)?(\S+) HTTP\/[\d.]+" (\d{3})/g))
        heard(path, Number(status));
    });
    server.stdout.setEncoding('utf8');
    server.stdout.on('data', text => {
      const match = /port (\d+)/.exec(text);
      if (match)
        resolve({ server, port: Number(match[1]) });
    });
    server.on('exit', code => reject(new Error(`the web server ended with ${code}`)));
  });
}

// The page's web site: its address, and the server behind it, which the
// offline case stops and starts again on the same port.
async function site(directory) {
  const faultsFile = path.join(outDir, 'faults.json');
  fs.rmSync(faultsFile, { force: true });
  const downloads = new Map();  // path: the count of its full responses
  const revalidated = new Set();  // the paths answered "not modified"
  const asked = new Map();  // path: the count of its requests
  let requests = 0;
  const heard = (path, status) => {
    requests++;
    asked.set(path, (asked.get(path) || 0) + 1);
    if (status === 200)
      downloads.set(path, (downloads.get(path) || 0) + 1);
    else if (status === 304)
      revalidated.add(path);
  };
  let { server, port } = await serve(directory, 0, heard, faultsFile);
  return {
    url: `http://127.0.0.1:${port}/`,
    port,
    // The server's faults from now on (none: {}).
    faults: given => fs.writeFileSync(faultsFile, JSON.stringify(given)),
    downloads,
    revalidated,
    asked,
    requests: () => requests,
    stop() {
      if (server.exitCode !== null || server.signalCode !== null)
        return Promise.resolve();
      const stopped = new Promise(resolve => server.once('exit', resolve));
      server.kill();
      return stopped;
    },
    async start() {
      ({ server } = await serve(directory, port, heard, faultsFile));
    },
  };
}

function pageSizes() {
  const files = fs.readdirSync(pageDir).sort();
  let total = 0;
  let gzipped = 0;
  for (const file of files) {
    const bytes = fs.readFileSync(path.join(pageDir, file));
    const packed = zlib.gzipSync(bytes, { level: 9 }).length;
    total += bytes.length;
    gzipped += packed;
    say(`  ${file}: ${bytes.length} bytes, ${packed} gzipped`);
  }
  say(`the page: ${total} bytes, ${gzipped} gzipped file by file`);
}

async function main() {
  fs.mkdirSync(outDir, { recursive: true });
  pageSizes();
  fs.rmSync(servedDir, { recursive: true, force: true });
  fs.cpSync(pageDir, servedDir, { recursive: true });
  const served = await site(servedDir);
  say(`page served at ${served.url} from ${servedDir}, a copy of ${pageDir}`);
  const underNode = nodePositions();
  served.nodePositions = underNode.positions;
  say(`${underNode.fault ? 'DIFFERENT' : 'same'}: node, each failing place at a position of its own on its own line: ` +
      (underNode.fault || underNode.shown));
  if (underNode.fault)
    failed.push(`node: ${underNode.fault}`);
  try {
    for (const engine of chosenEngines.length ? chosenEngines : ['chromium', 'firefox', 'webkit'])
      await runEngine(engine, served);
  } finally {
    await served.stop();
    fs.writeFileSync(path.join(outDir, 'browser.log'), log.join('\n') + '\n');
  }
  say(failed.length ? `${failed.length} failed:` : 'all passed');
  failed.forEach(what => say(`  ${what}`));
  fs.writeFileSync(path.join(outDir, 'browser.log'), log.join('\n') + '\n');
  process.exit(failed.length ? 1 : 0);
}

main().catch(error => {
  console.error(error);
  fs.writeFileSync(path.join(outDir, 'browser.log'), log.join('\n') + '\n' + String(error.stack) + '\n');
  process.exit(1);
});
