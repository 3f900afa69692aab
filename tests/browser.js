#!/usr/bin/env node
// The page in headless Chromium, driven over the DevTools protocol: for each
// radius it loads the page from a local server, types the radius, Enter and
// Enter, reads the terminal's text from the DOM and compares it, line ends
// aside, with what a terminal shows of the native program given the same
// lines (tests/console_transcript.py). The report's position differs between
// the two builds and is masked. A screenshot of each finished dialogue is
// saved beside the log.
//
// usage: node browser.js PAGE_DIR NATIVE_PROGRAM OUT_DIR
// NODE_PATH must reach puppeteer-core (the build tree's npm/node_modules).
'use strict';

const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [pageDir, nativeProgram, outDir] = process.argv.slice(2);
if (!outDir) {
  console.error('usage: node browser.js PAGE_DIR NATIVE_PROGRAM OUT_DIR');
  process.exit(2);
}

// An everyday radius, typed with a slip that Backspace mends; one whose
// volume is in exponent form; text that is no number (the report in the
// terminal); an overflow. Each: a name, the keys typed on the page, the line
// the native program gets.
const RADII = [
  ['everyday', ['2.x', 'Backspace', '5'], '2.5'],
  ['exponent', ['1e12'], '1e12'],
  ['invalid', ['abc'], 'abc'],
  ['overflow', ['1e400'], '1e400'],
];

const CHROMIUM_FLAGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

const log = [];
function say(line) {
  console.log(line);
  log.push(line);
}

// The lines a terminal shows, without line ends, trailing blanks or trailing
// empty lines, and with the report's position masked.
function screenLines(text) {
  const lines = text.replace(/\r/g, '').split('\n').map(line => line.replace(/\u00a0/g, ' ').trimEnd());
  while (lines.length > 0 && lines[lines.length - 1] === '')
    lines.pop();
  return lines.map(line => line.replace(/ at [0-9A-F]{8}\.$/, ' at XXXXXXXX.'));
}

function nativeScreen(radius) {
  const transcript = execFileSync('python3', [path.join(__dirname, 'console_transcript.py'), nativeProgram, radius, ''],
    { encoding: 'latin1' });
  return screenLines(transcript);
}

// python3 -m http.server on a free port of the loopback address.
function serve(directory) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', directory, '0'],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    server.stdout.setEncoding('utf8');
    server.stdout.on('data', text => {
      const match = /port (\d+)/.exec(text);
      if (match)
        resolve({ server, url: `http://127.0.0.1:${match[1]}/` });
    });
    server.on('exit', code => reject(new Error(`the web server ended with ${code}`)));
  });
}

// Types the keys and Enter, then Enter again, and returns what the terminal
// shows at the end and whether the run was still waiting for the closing
// line, its result lines shown, after the first Enter.
async function pageScreen(page, url, keys) {
  await page.goto(url);
  const rowsText = () => page.$$eval('.xterm-rows > div', rows => rows.map(row => row.textContent).join('\n'));
  await page.waitForFunction(() => document.querySelector('.xterm-rows')?.textContent.includes('zadejte r:'),
    { timeout: 30000 });
  await page.click('#terminal');
  for (const key of keys) {
    if (key === 'Backspace')
      await page.keyboard.press(key);
    else
      await page.keyboard.type(key);
  }
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.body.dataset.exitStatus !== undefined ||
    document.querySelector('.xterm-rows').textContent.includes('povrch je'), { timeout: 30000 });
  const waitedWithResults = await page.evaluate(() => document.body.dataset.exitStatus === undefined);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.body.dataset.exitStatus !== undefined, { timeout: 30000 });
  // What the terminal shows once the last write has been drawn.
  let text = await rowsText();
  for (let i = 0; i < 20; i++) {
    await new Promise(resolve => setTimeout(resolve, 50));
    const again = await rowsText();
    if (again === text)
      break;
    text = again;
  }
  const status = await page.evaluate(() => Number(document.body.dataset.exitStatus));
  return { lines: screenLines(text), status, waitedWithResults };
}

async function main() {
  fs.mkdirSync(outDir, { recursive: true });
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sphere-chromium-'));
  const { server, url } = await serve(pageDir);
  say(`page served at ${url} from ${pageDir}`);
  let browser;
  let failures = 0;
  try {
    browser = await puppeteer.launch({
      executablePath: '/usr/bin/chromium',
      headless: true,
      args: [...CHROMIUM_FLAGS, `--user-data-dir=${profile}`],
    });
    say(`browser: ${await browser.version()}`);
    const page = await browser.newPage();
    await page.setViewport({ width: 900, height: 520 });
    const errors = [];
    page.on('pageerror', error => errors.push(String(error)));
    for (const [name, keys, radius] of RADII) {
      const expected = nativeScreen(radius);
      const got = await pageScreen(page, url, keys);
      const screenshot = path.join(outDir, `browser-${name}.png`);
      await page.screenshot({ path: screenshot });
      // A run that ends normally shows its results while it waits for the
      // closing line; a failing one has ended at the first.
      const same = JSON.stringify(got.lines) === JSON.stringify(expected) &&
        got.waitedWithResults === (got.status === 0);
      say(`${same ? 'same' : 'DIFFERENT'}: keys ${JSON.stringify(keys)}, exit status ${got.status}, ` +
          `results shown before the closing line: ${got.waitedWithResults}, screenshot ${screenshot}`);
      for (const line of got.lines)
        say(`  | ${line}`);
      if (!same) {
        failures++;
        say('  native program on a terminal:');
        for (const line of expected)
          say(`  | ${line}`);
      }
    }
    if (errors.length > 0) {
      failures++;
      say(`errors on the page: ${errors.join('; ')}`);
    }
  } finally {
    if (browser)
      await browser.close();
    server.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  say(`${RADII.length - failures} passed, ${failures} failed`);
  fs.writeFileSync(path.join(outDir, 'browser.log'), log.join('\n') + '\n');
  process.exit(failures ? 1 : 0);
}

main().catch(error => {
  console.error(error);
  process.exit(1);
});
