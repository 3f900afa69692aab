// Unit tests of web/console.js, the functions that decide what the page's
// console hands the program, and of the built module read through them.
// Run by node's test runner: node --test tests/page_console.test.js
'use strict';

const test = require('node:test');
const fs = require('fs');
const assert = require('node:assert/strict');
const path = require('path');

const logic = require(path.join(__dirname, '..', 'web', 'console.js'));
const text = bytes => new TextDecoder().decode(bytes);

test('Backspace takes the last character whole', () => {
  const cases = [
    ['2.x', '2.'],
    ['中中', '中'],              // a wide character
    ['2e\u0301', '2'],           // a letter with a combining mark
    ['1a\u0301\u0323', '1'],  // two marks on one letter
    ['1👍🏽', '1'],               // an emoji with its skin tone
    ['🇨🇿', ''],                  // a flag: two code points
    ['', ''],
  ];
  for (const [before, after] of cases)
    assert.equal(logic.withoutLastCharacter(before), after, JSON.stringify(before));
});

test('Backspace erases before the caret and keeps what follows it', () => {
  assert.deepEqual(logic.erase('12e\u03013', 4), { value: '123', caret: 2 });
  assert.deepEqual(logic.erase('abc', 0), { value: 'abc', caret: 0 });
  assert.deepEqual(logic.erase('abc', 3), { value: 'ab', caret: 2 });
});

test('a paste: each line end an Enter, the rest left in the field', () => {
  const cases = [
    // value, selection, pasted text -> lines handed over, field, caret
    ['', 0, 0, '3\n4\n', ['3', '4'], '', 0],
    ['1', 1, 1, '2\r\n5', ['12'], '5', 1],
    ['ab', 1, 1, 'X\rY', ['aX'], 'Yb', 1],
    ['abc', 0, 3, '7', [], '7', 1],           // over a selection
    ['ac', 1, 1, 'b', [], 'abc', 2],
    ['', 0, 0, '\n\n', ['', ''], '', 0],
  ];
  for (const [value, start, end, pasted, lines, field, caret] of cases)
    assert.deepEqual(logic.paste(value, start, end, pasted), { lines, value: field, caret }, JSON.stringify(pasted));
});

test('Enter hands the line with its end, Ctrl+D without, in the order typed', () => {
  let queue = logic.enter([], '2.5');
  queue = logic.endOfLine(queue, '中');
  queue = logic.endOfLine(queue, '');
  queue = logic.enter(queue, '');
  assert.deepEqual(queue.map(text), ['2.5\n', '中', '', '\n']);
  assert.equal(queue[1].length, 3);  // UTF-8
});

test('a read takes at most one line, and a short read the rest of it later', () => {
  let queue = logic.enter(logic.enter([], '12345'), '6');
  const reads = [];
  for (const size of [3, 1024, 1024, 1024]) {
    const taken = logic.read(queue, size);
    if (taken === null) {
      reads.push(null);
      continue;
    }
    reads.push(text(taken.bytes));
    queue = taken.queue;
  }
  assert.deepEqual(reads, ['123', '45\n', '6\n', null]);
});

test('the end of input is a read of nothing, kept apart from the lines around it', () => {
  let queue = logic.endOfLine(logic.endOfLine(logic.enter([], '1'), ''), '');
  const sizes = [];
  for (let taken; (taken = logic.read(queue, 100)) !== null; queue = taken.queue)
    sizes.push(taken.bytes.length);
  assert.deepEqual(sizes, [2, 0, 0]);
});

test('lines typed ahead wait, unchanged, for the reads', () => {
  // Typed before the program first reads: all are kept, in order.
  let queue = [];
  for (const line of ['1', '', 'x'])
    queue = logic.enter(queue, line);
  const got = [];
  for (let taken; (taken = logic.read(queue, 4096)) !== null; queue = taken.queue)
    got.push(text(taken.bytes));
  assert.deepEqual(got, ['1\n', '\n', 'x\n']);
});

test('the output is shown with its CR LF line ends as line breaks', () => {
  assert.equal(logic.shown('zadejte r:polomer:   1.00\r\nobjem je:   4.19\r\n'),
    'zadejte r:polomer:   1.00\nobjem je:   4.19\n');
});

test('a line that fills the read exactly is one read, and the next read waits', () => {
  // The program reads 128 bytes at most: 127 characters and the line end.
  for (const [length, reads] of [[127, [128]], [128, [128, 1]]]) {
    let queue = logic.enter([], 'x'.repeat(length));
    const sizes = [];
    for (let taken; (taken = logic.read(queue, 128)) !== null; queue = taken.queue)
      sizes.push(taken.bytes.length);
    assert.deepEqual(sizes, reads, `${length} characters`);
  }
});

test('without the engine\'s segmenter, or without Intl, Backspace takes a code point and its marks', () => {
  const file = path.join(__dirname, '..', 'web', 'console.js');
  const intl = Intl;
  const segmenter = Intl.Segmenter;
  for (const lacking of ['Intl.Segmenter', 'Intl']) {
    delete require.cache[require.resolve(file)];
    if (lacking === 'Intl')
      delete globalThis.Intl;
    else
      Intl.Segmenter = undefined;
    let plain;
    try {
      plain = require(file);
      const cases = [
        ['2.x', '2.'],
        ['中中', '中'],
        ['2e\u0301', '2'],
        ['1a\u0301\u0323', '1'],
        ['1😀', '1'],              // one code point of two UTF-16 units
        ['\u0301', ''],            // a mark alone
        ['', ''],
      ];
      for (const [before, after] of cases)
        assert.equal(plain.withoutLastCharacter(before), after, `${lacking} lacking: ${JSON.stringify(before)}`);
    } finally {
      globalThis.Intl = intl;
      Intl.Segmenter = segmenter;
      delete require.cache[require.resolve(file)];
    }
  }
});

test('in a page, the functions are the window\'s sphereConsole', () => {
  const window = {};
  // Run as a page's script: no module, a window.
  new Function('window', 'module', fs.readFileSync(path.join(__dirname, '..', 'web', 'console.js'), 'utf8'))(window, undefined);
  assert.deepEqual(Object.keys(window.sphereConsole).sort(), Object.keys(logic).sort());
  assert.equal(window.sphereConsole.shown('a\r\n'), 'a\n');
});

test('the field\'s name and the status say what the program waits for', () => {
  const cases = [
    // state, exit status, words in the name, words in the status
    ['loading', undefined, 'loading', 'Loading the program.'],
    ['radius', undefined, 'zadejte r (enter the radius)', 'type the radius and press Enter'],
    ['closing', undefined, 'waits for Enter, which ends the run', 'press Enter to end the run'],
    ['ended', 0, 'The run has ended: type the next radius', 'exit status 0. Type the next radius'],
    ['ended', 1, 'The run has ended: type the next radius', 'exit status 1: the program has reported a failure'],
  ];
  for (const [state, code, name, status] of cases) {
    const told = logic.told(state, code);
    assert.ok(told.name.includes(name), `${state}: ${told.name}`);
    assert.ok(told.status.includes(status), `${state}: ${told.status}`);
  }
  assert.ok(!logic.told('ended', 0).status.includes('failure'));
});

test('under a failure report, a sentence of what it means and what to type', () => {
  const cases = [
    ['Exception EInOutError in module sphere at 00001D02.\r\nInvalid numeric input.\r\n\r\n', /not a number.*2\.5/],
    ['Exception EOverflow in module sphere at 00001C9C.\r\nFloating point overflow.\r\n\r\n', /too large.*3\.5e102/],
    ['Exception EInOutError in module sphere at 00001A65.\r\nI/O error 28.\r\n\r\n', /could not read its input or write its output/],
  ];
  for (const [report, sentence] of cases)
    assert.match(logic.explanation(report), sentence);
  assert.equal(logic.explanation(''), null);
  assert.equal(logic.explanation('Exception EFoo in module sphere at 00000000.\r\nSomething else.\r\n'), null);
});

test('a run\'s radius is its first whole line', () => {
  const bytes = text => [...new TextEncoder().encode(text)];
  assert.equal(logic.radiusOf(bytes('2.5\n\n')), '2.5');
  assert.equal(logic.radiusOf(bytes('\n')), '');
  assert.equal(logic.radiusOf(bytes('中3\n')), '中3');
  assert.equal(logic.radiusOf(bytes('2.5')), null);  // Ctrl+D: no whole line
  assert.equal(logic.radiusOf([]), null);
});

test('?r=RADIUS is the first line; nothing else in the address is', () => {
  const cases = [
    ['?r=2.5', '2.5'],
    ['?q=1&r=1e400&x=2', '1e400'],
    ['?r=', ''],
    ['?r=1%0A2', '1'],          // one line only
    ['?r=%E4%B8%AD3', '中3'],
    ['?r=2+5', '2 5'],
    ['', null],
    ['?q=1', null],
    ['?R=2', null],
  ];
  for (const [search, line] of cases)
    assert.equal(logic.firstLine(search), line, search);
  for (const radius of ['2.5', '1e400', '中3', ' 2 ', '&r=3', ''])
    assert.equal(logic.firstLine(new URL(logic.shareAddress('https://example.org/sphere/?q=1#top', radius)).search), radius);
  assert.equal(logic.shareAddress('https://example.org/sphere/index.html?q=1&r=7#top', '2.5'),
    'https://example.org/sphere/index.html?r=2.5');
});

test('a load failure in plain words, the engine\'s own left out', () => {
  const cases = [
    // the module's answer, online, words
    [undefined, false, 'there is no network'],
    [{ ok: false, status: 503 }, false, 'there is no network'],
    [undefined, true, 'the network failed'],
    [{ ok: false, status: 404 }, true, 'answered 404'],
    [{ ok: true, status: 200 }, true, 'arrived broken or cut short'],
    [{ ok: true, status: 200 }, undefined, 'arrived broken or cut short'],
    // The first bytes of what came: a module's, cut short, or another page's.
    [{ ok: true, status: 200 }, true, 'arrived broken or cut short', [0, 0x61, 0x73, 0x6d]],
    [{ ok: true, status: 200 }, true, 'answered with something else in its place', [...Buffer.from('<!DO')]],
    [{ ok: true, status: 200 }, true, 'answered with something else in its place', [0, 0x61]],
  ];
  for (const [response, online, words, start] of cases) {
    const said = logic.loadFailure(response, online, start && Uint8Array.from(start));
    assert.ok(said.includes(words), said);
    assert.match(said, /^The program could not be loaded: .*\. [A-Z].*\.$/);
  }
  assert.match(logic.noWebAssembly, /^The program could not be loaded: this browser cannot run it.*WebAssembly.*\. [A-Z].*\.$/);
});

test('a run is named by its number, its radius and how it ended', () => {
  assert.equal(logic.runName(3, '2.5', 0), 'Run 3: radius 2.5, ended with exit status 0');
  assert.equal(logic.runName(1, 'abc', 1), 'Run 1: radius abc, failed with exit status 1');
  assert.equal(logic.runName(2, '', 1), 'Run 2: an empty radius, failed with exit status 1');
  assert.equal(logic.runName(4, null, 0), 'Run 4: no radius, ended with exit status 0');
});

// A program as the module is one: it writes the prompt, reads a line, writes
// its lines or a report and reads the closing line, through the terminal
// the session gives it, and exits, unwinding its stack by a throw. It
// starts at once, or, as the module does once it is instantiated, when the
// test says (`starts`).
class ExitStatus {}
function fakeProgram(log, starts) {
  return (terminal, end) => starts.push(() => {
    const onExit = code => {
      end(code);
      throw new ExitStatus();
    };
    const write = (text, descriptor = 1) => terminal.write(new TextEncoder().encode(text), descriptor);
    const readLine = next => terminal.read(128, bytes => next(text(bytes)));
    write('zadejte r:');
    readLine(radius => {
      log.push(['read', radius]);
      if (!/^[0-9.]+\n$/.test(radius)) {
        write('Exception EInOutError in module sphere at 00001D02.\r\nInvalid numeric input.\r\n\r\n', 2);
        return onExit(1);
      }
      write(`polomer: ${radius.trim()}\r\n`);
      readLine(() => onExit(0));
    });
  });
}

function session(deferred = false, earlier = 0) {
  const log = [];
  const starts = [];
  if (!deferred)
    starts.push = start => start();
  const view = {
    started: run => log.push(['started', run.number]),
    output: (written, descriptor) => log.push(['output', written, descriptor]),
    echo: echoed => log.push(['echo', echoed]),
    pending: typed => log.push(['pending', typed]),
    asked: state => log.push(['asked', state]),
    ended: run => log.push(['ended', run.number, run.code, run.output, run.report]),
  };
  return { log, starts, session: logic.createSession(view, fakeProgram(log, starts), earlier) };
}
const only = (log, kinds) => log.filter(([kind]) => kinds.includes(kind));
// What the session last said the program waits for, or that the run ended.
const waitsFor = log => {
  const last = only(log, ['asked', 'ended']).at(-1);
  return last && (last[0] === 'ended' ? 'ended' : last[1]);
};

test('a run: the prompt, the radius echoed as typed, the results, the closing Enter', () => {
  const { log, session: s } = session();
  assert.equal(s.run, null);
  s.start();
  assert.equal(waitsFor(log), 'radius');
  s.enter('2.5');
  assert.equal(waitsFor(log), 'closing');
  s.enter('');
  assert.equal(s.run.ended, true);
  assert.equal(waitsFor(log), 'ended');
  assert.deepEqual(only(log, ['started', 'output', 'echo', 'asked', 'read', 'ended']), [
    ['started', 1],
    ['output', 'zadejte r:', 1],
    ['asked', 'radius'],
    ['echo', '2.5\n'],
    ['read', '2.5\n'],
    ['output', 'polomer: 2.5\r\n', 1],
    ['asked', 'closing'],
    ['echo', '\n'],
    ['ended', 1, 0, 'zadejte r:polomer: 2.5\r\n', ''],
  ]);
  assert.deepEqual(text(Uint8Array.from(s.run.received)), '2.5\n\n');
});

test('after a run, one Enter on a radius runs it, the line echoed after the new prompt', () => {
  const { log, starts, session: s } = session(true);
  s.start();
  starts.shift()();
  s.enter('abc');
  assert.equal(s.run.code, 1);
  assert.match(s.run.report, /Invalid numeric input/);
  log.length = 0;
  s.enter('2.5');
  assert.equal(s.run.number, 2);
  assert.equal(waitsFor(log), undefined);  // nothing asked yet
  starts.shift()();  // the module instantiated
  assert.equal(waitsFor(log), 'closing');
  assert.deepEqual(only(log, ['started', 'output', 'echo', 'pending', 'read']), [
    ['started', 2],
    ['pending', '2.5\n'],     // typed before the new run had written anything
    ['output', 'zadejte r:', 1],
    ['echo', '2.5\n'],        // read: it stands after the prompt
    ['pending', ''],
    ['read', '2.5\n'],
    ['output', 'polomer: 2.5\r\n', 1],
  ]);
});

test('after a run, Enter on an empty field starts the next run and gives it nothing', () => {
  const { log, session: s } = session();
  s.start();
  s.enter('abc');
  s.enter('');
  assert.equal(s.run.number, 2);
  assert.equal(s.run.ended, false);
  assert.deepEqual(s.run.received, []);
  assert.equal(waitsFor(log), 'radius');
});

test('lines typed ahead wait after the output, each echoed as it is read', () => {
  const { log, session: s } = session();
  s.enter('7');      // before the first run
  s.enter('');
  s.start();
  assert.equal(s.run.ended, true);
  assert.deepEqual(only(log, ['echo', 'pending', 'read']), [
    ['pending', '7\n'],
    ['pending', '7\n\n'],
    ['echo', '7\n'],
    ['pending', '\n'],
    ['read', '7\n'],
    ['echo', '\n'],
    ['pending', ''],
    ['pending', ''],
  ]);
  assert.equal(text(Uint8Array.from(s.run.received)), '7\n\n');
});

test('a paste of lines while the program waits is echoed at once, as a terminal does', () => {
  const { log, session: s } = session();
  s.start();
  log.length = 0;
  s.lines(['3', '4']);
  assert.deepEqual(only(log, ['echo', 'pending', 'read']), [['echo', '3\n4\n'], ['read', '3\n'], ['pending', '']]);
  assert.equal(s.run.ended, true);
  assert.equal(text(Uint8Array.from(s.run.received)), '3\n4\n');
});

test('a paste with a line end after the end starts the next run; one without does not', () => {
  const { session: s } = session();
  s.start();
  s.enter('x');
  s.lines([]);
  assert.equal(s.run.number, 1);
  s.lines(['1', '']);
  assert.equal(s.run.number, 2);
  assert.equal(s.run.ended, true);
  assert.equal(s.run.code, 0);
  assert.equal(text(Uint8Array.from(s.run.received)), '1\n\n');
});

test('Ctrl+D hands the line without its end while a run goes on, nothing after its end', () => {
  const { log, session: s } = session();
  s.start();
  assert.equal(s.endOfLine('2'), true);
  assert.equal(waitsFor(log), 'ended');  // the read took the line without its end
  assert.deepEqual(only(log, ['read']), [['read', '2']]);
  assert.equal(s.run.ended, true);
  assert.equal(s.endOfLine('5'), false);
  assert.equal(s.run.number, 1);
});

test('lines left when a run ends are dropped, not given to the next', () => {
  const { log, session: s } = session();
  s.start();
  s.lines(['abc', '9']);   // the run fails at the first; the second is left
  assert.equal(s.run.ended, true);
  assert.deepEqual(only(log, ['pending']).at(-1), ['pending', '']);
  s.enter('');
  assert.deepEqual(s.run.received, []);
  assert.equal(waitsFor(log), 'radius');
});

test('an error that is not the end of the run comes through the read', () => {
  const broken = logic.createSession({ started() {}, output() {}, echo() {}, pending() {}, asked() {}, ended() {} },
    terminal => terminal.read(128, () => { throw new Error('the program broke'); }));
  broken.start();
  assert.throws(() => broken.enter('1'), /the program broke/);
});

test('a read split inside a character echoes the whole character once', () => {
  const { log, session: s } = session();
  s.start();
  log.length = 0;
  s.lines(['中'.repeat(50)]);  // 150 bytes: a read of 128, then the rest
  const echoed = only(log, ['echo']).map(([, echoed]) => echoed).join('');
  assert.equal(echoed, '中'.repeat(50) + '\n');
});

test('typed ahead, a line split by the read is echoed as far as whole characters were read', () => {
  const { log, session: s } = session();
  s.lines(['中'.repeat(50)]);  // 151 bytes; the program reads 128 (42 characters and a part) and fails
  s.start();
  assert.equal(s.run.code, 1);
  assert.deepEqual(only(log, ['echo']), [['echo', '中'.repeat(42)]]);
});

test('typed while earlier lines still wait, a line waits behind them', () => {
  // A program that writes its prompt and reads only when told.
  const log = [];
  const reads = [];
  const s = logic.createSession({ started() {}, output() {}, echo: echoed => log.push(['echo', echoed]),
    pending: typed => log.push(['pending', typed]), asked() {}, ended() {} }, terminal => {
    terminal.write(new TextEncoder().encode('zadejte r:'), 1);
    reads.push(() => terminal.read(128, () => {}));
  });
  s.enter('1');
  s.start();
  s.enter('2');
  reads.shift()();
  assert.deepEqual(log, [['pending', '1\n'], ['pending', '1\n2\n'], ['echo', '1\n'], ['pending', '2\n']]);
});

test('a character the program writes in two parts is shown whole', () => {
  const shown = [];
  const s = logic.createSession({ started() {}, output: written => shown.push(written), echo() {}, pending() {}, asked() {},
    ended() {} }, terminal => {
    const bytes = new TextEncoder().encode('ř\r\n');
    terminal.write(bytes.slice(0, 1), 1);
    terminal.write(bytes.slice(1), 1);
  });
  s.start();
  assert.equal(shown.join(''), 'ř\r\n');
  assert.equal(s.run.output, 'ř\r\n');
});

// The built module in a session, as the page runs it: the terminal is the
// session's, each read logged with what it asked and what it got. Resolves
// to the log once the run has ended. The module is SPHERE_JS, its script
// (ctest names its build's), or else the wasm preset's.
const moduleScript = path.resolve(process.env.SPHERE_JS || path.join(__dirname, '..', 'build-wasm', 'sphere.js'));
function moduleRun(lines) {
  assert.ok(fs.existsSync(moduleScript), `${moduleScript}: no module; SPHERE_JS names a built sphere.js`);
  const createSphere = require(moduleScript);
  return new Promise(resolve => {
    const log = [];
    const view = { started() {}, output: written => log.push(['output', written]), echo() {}, pending() {},
      asked() {}, ended: run => resolve({ log, code: run.code }) };
    const s = logic.createSession(view, (terminal, onExit) => createSphere({
      terminal: {
        read: (size, deliver) => terminal.read(size, bytes => {
          log.push(['read', size, bytes.length]);
          deliver(bytes);
        }),
        write: (bytes, descriptor) => terminal.write(bytes, descriptor),
      },
      onExit,
      quit(status, toThrow) { throw toThrow; },  // the run's end, not node's
    }));
    s.start();
    s.lines(lines);
  });
}

test('the module reads a line of its buffer\'s size in one read, and one byte more in the next', async () => {
  // The program's buffer holds 128 bytes: the radius line of 127
  // characters and its end fills it, one character more waits.
  const results = ['polomer:   2.50\r\n', 'objem je:  65.45\r\n', 'povrch je  78.54\r\n'];
  for (const [blanks, reads] of [[124, [[128, 128], [128, 1]]], [125, [[128, 128], [128, 1], [128, 1]]]]) {
    const { log, code } = await moduleRun([' '.repeat(blanks) + '2.5', '']);
    assert.equal(code, 0);
    assert.deepEqual(log.filter(([kind]) => kind === 'read').map(([, ...sizes]) => sizes), reads, `${blanks} blanks`);
    assert.deepEqual(log.filter(([kind]) => kind === 'output').map(([, written]) => written), ['zadejte r:', ...results]);
  }
});

test('after the runs kept from before, the first run is numbered next', () => {
  const { log, session: console_ } = session(false, 2);
  console_.start();
  console_.enter('abc');
  assert.deepEqual(only(log, ['started', 'ended']).map(entry => entry.slice(0, 2)), [['started', 3], ['ended', 3]]);
});
