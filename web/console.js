// The page's console without its document: what it hands the program (the
// line being typed, Backspace, Enter, Ctrl+D, a paste, the lines typed ahead
// and the reads that take them one line at a time), the runs one after the
// other, and what the page says of each. page.js wires it to the text field,
// the program and the screen; tests/page_console.test.js runs it under node.
'use strict';

(function (exports) {
  const encoder = new TextEncoder();

  // The engine's segmenter, made at the first Backspace: making one loads
  // the engine's text-boundary data, which would delay the page's start.
  let segmenter;
  function characterSegmenter() {
    if (segmenter === undefined)
      segmenter = typeof Intl !== 'undefined' && Intl.Segmenter ? new Intl.Segmenter() : null;
    return segmenter;
  }

  // The text before `end` less its last character as a reader sees one: a
  // letter with its combining marks, a wide character, an emoji of several
  // code points. Where the engine has no segmenter, a code point and the
  // marks that follow it.
  function withoutLastCharacter(text) {
    const segmenter = characterSegmenter();
    if (segmenter !== null) {
      let last = 0;
      for (const { index } of segmenter.segment(text))
        last = index;
      return text.slice(0, last);
    }
    return text.replace(/[^]\p{M}*$/u, '');
  }

  // Backspace in a field holding `value` with the caret at `caret`: the
  // character before the caret goes, whole.
  function erase(value, caret) {
    const before = withoutLastCharacter(value.slice(0, caret));
    return { value: before + value.slice(caret), caret: before.length };
  }

  // A paste over the selection [start, end): every line end in it is an
  // Enter. The complete lines are handed over in order; what follows the
  // last line end stays in the field, the caret after the pasted text.
  function paste(value, start, end, text) {
    const parts = text.split(/\r\n|\r|\n/);
    if (parts.length === 1)
      return { lines: [], value: value.slice(0, start) + text + value.slice(end), caret: start + text.length };
    const lines = parts.slice(0, -1);
    lines[0] = value.slice(0, start) + lines[0];
    const rest = parts[parts.length - 1];
    return { lines, value: rest + value.slice(end), caret: rest.length };
  }

  // The input waiting for the program: a list of chunks, each a line with
  // its end (Enter), a line without (Ctrl+D), or empty (Ctrl+D on an empty
  // line: the end of input).
  const enter = (queue, line) => [...queue, encoder.encode(line + '\n')];
  const endOfLine = (queue, line) => [...queue, encoder.encode(line)];

  // A read of at most `size` bytes takes the first chunk, or as much of it
  // as fits: never more than one line, as from a terminal. Null when
  // nothing waits.
  function read(queue, size) {
    if (queue.length === 0)
      return null;
    const [first, ...others] = queue;
    if (first.length <= size)
      return { bytes: first, queue: others };
    return { bytes: first.slice(0, size), queue: [first.slice(size), ...others] };
  }

  // The program's output as the screen shows it: its lines end in CR LF,
  // and the screen breaks a line at the LF (a CR alone, which the program
  // never writes, would only move a terminal's cursor).
  const shown = text => text.replace(/\r/g, '');

  const decode = bytes => new TextDecoder().decode(bytes);

  // What the field's name and the status line say, in each state: before
  // the first run, while the program waits for the radius or for the Enter
  // that ends the run, and once it has ended (with its exit status).
  function told(state, code) {
    if (state === 'radius')
      return { name: 'The program asks: zadejte r (enter the radius)', status: 'Running: type the radius and press Enter.' };
    if (state === 'closing')
      return { name: 'The program waits for Enter, which ends the run', status: 'Running: press Enter to end the run.' };
    if (state === 'ended') {
      const how = code === 0 ? '' : ': the program has reported a failure, in the last lines';
      return { name: 'The run has ended: type the next radius and press Enter',
        status: `The run has ended with exit status ${code}${how}. Type the next radius and press Enter, or press Run again.` };
    }
    return { name: 'The program is loading', status: 'Loading the program.' };
  }

  // Under a failure report, what it means and what to type instead.
  const EXPLAINED = [
    [/Invalid numeric input/, 'The line read is not a number: type the radius in digits, with a point as the decimal separator and nothing else, as in 2.5, .5 or 6.371e6.'],
    [/Floating point overflow/, 'The radius or its volume is too large for the program: type a radius below about 3.5e102 in magnitude.'],
    [/I\/O error/, 'The program could not read its input or write its output: start the next run and type the radius again.'],
  ];
  function explanation(report) {
    const found = EXPLAINED.find(([pattern]) => pattern.test(report));
    return found ? found[1] : null;
  }

  // The radius a run was given: its first line, without the line end. Null
  // when the run ended before a whole line.
  function radiusOf(received) {
    const text = decode(Uint8Array.from(received));
    const end = text.indexOf('\n');
    return end < 0 ? null : text.slice(0, end);
  }

  // The page's address with ?r=RADIUS, which types that line as the first
  // input; and that line, from an address's query. A query without r, or
  // anything else in it, changes nothing.
  const shareAddress = (address, radius) => {
    const url = new URL(address);
    url.search = new URLSearchParams({ r: radius }).toString();
    url.hash = '';
    return url.href;
  };
  function firstLine(search) {
    const radius = new URLSearchParams(search).get('r');
    return radius === null ? null : radius.split(/\r\n|\r|\n/)[0];
  }

  // Why the program could not be loaded, in plain words, and what to do: no
  // network, the server's answer for the module, another page in its place
  // (a Wi-Fi network's sign-in page: `start`, the first bytes of what came,
  // are not a module's), or a module that did not arrive whole.
  const MODULE_START = [0x00, 0x61, 0x73, 0x6d];  // "\0asm"
  function loadFailure(response, online, start) {
    if (online === false)
      return 'The program could not be loaded: there is no network, and this page has not been kept for use offline yet. Connect and reload the page.';
    if (response === undefined)
      return 'The program could not be loaded: the network failed while fetching it. Reload the page to try again.';
    if (!response.ok)
      return `The program could not be loaded: the web server answered ${response.status} for sphere.wasm. Reload the page later, or tell whoever runs the site.`;
    if (start !== undefined && !MODULE_START.every((byte, i) => start[i] === byte))
      return 'The program could not be loaded: the network answered with something else in its place, such as a Wi-Fi network\'s sign-in page. Sign in to the network, or connect to another, and reload the page.';
    return 'The program could not be loaded: its file sphere.wasm arrived broken or cut short. Reload the page to fetch it again.';
  }
  // A module that compiled and could not be started: one of another
  // version of the page than its scripts (a server updated during the
  // load), or one that the browser refused the memory it needs.
  const startFailure = 'The program could not be started: its module is of another version of the page than its scripts, or the browser refused it the memory it needs. Reload the page, and if that does not help, close other tabs first.';
  const noWebAssembly = 'The program could not be loaded: this browser cannot run it, because it lacks WebAssembly or has it turned off, as some managed phones do. Open the page in another browser, or ask whoever manages this device.';

  // A run as a screen reader names it: its number, its radius (the first
  // line, null where it ended before one) and how it ended.
  function runName(number, radius, code) {
    const given = radius === null ? 'no radius' : radius === '' ? 'an empty radius' : `radius ${radius}`;
    return `Run ${number}: ${given}, ${code === 0 ? 'ended' : 'failed'} with exit status ${code}`;
  }

  // The console's runs, one after the other, and the lines typed for them.
  // `view` draws: started(run), output(text, descriptor) what the program
  // wrote, echo(text) typed text where the output stands, pending(text)
  // typed text shown after the output, asked(state) what the program waits
  // for, and ended(run). Each run is a program instance that
  // `launch(terminal, onExit)` starts; the first is numbered after `earlier`
  // runs (those the page kept from before).
  //
  // Typed while the program runs, a line is echoed at once, as a terminal
  // does. Typed before the run has written anything (the next radius after
  // a run, a line typed while the page loads), it waits after the output,
  // and stands in it once the program reads it: after the prompt.
  function createSession(view, launch, earlier = 0) {
    let queue = [];     // the chunks typed and not yet read
    let unread = '';    // their text
    let pending = '';   // the end of it that waits to be echoed
    let run = null;
    let runs = earlier;

    function serveRead() {
      if (run === null || run.read === null)
        return;
      const taken = read(queue, run.read.size);
      if (taken === null)
        return view.asked(run.output.endsWith('zadejte r:') ? 'radius' : 'closing');
      queue = taken.queue;
      const { deliver } = run.read;
      run.read = null;
      run.received.push(...taken.bytes);
      unread = unread.slice(run.echo.decode(taken.bytes, { stream: true }).length);
      if (pending.length > unread.length) {
        view.echo(pending.slice(0, pending.length - unread.length));
        pending = pending.slice(pending.length - unread.length);
        view.pending(pending);
      }
      const current = run;
      try {
        deliver(taken.bytes);  // the program runs on until its next read or its end
      } catch (e) {
        if (!current.ended)
          throw e;  // the end of the run unwinds through here
      }
    }

    function give(chunks, text) {
      queue = chunks;
      unread += text;
      if (pending === '' && run !== null && run.output !== '') {
        view.echo(text);
      } else {
        pending += text;
        view.pending(pending);
      }
      serveRead();
    }

    function ended(current, code) {
      current.ended = true;
      current.code = code;
      current.read = null;
      queue = [];
      unread = '';
      pending = '';
      view.pending('');
      view.ended(current);
    }

    function start() {
      runs++;
      const current = { number: runs, read: null, received: [], ended: false, code: null, output: '', report: '',
        echo: new TextDecoder() };
      run = current;
      const decoder = new TextDecoder();
      view.started(current);
      launch({
        read(size, deliver) {
          current.read = { size, deliver };
          serveRead();
        },
        write(bytes, descriptor) {
          const text = decoder.decode(bytes, { stream: true });
          current.output += text;
          if (descriptor === 2)
            current.report += text;
          view.output(text, descriptor);
          return bytes.length;
        },
      }, code => ended(current, code));
    }

    const over = () => run !== null && run.ended;
    return {
      start,
      get run() { return run; },
      // Enter on the field's text. After a run has ended it starts the next
      // run, and a line typed goes to that run.
      enter(text) {
        if (over()) {
          start();
          if (text === '')
            return;
        }
        give(enter(queue, text), text + '\n');
      },
      // Ctrl+D: the line without its end; after the end of a run, nothing.
      endOfLine(text) {
        if (over())
          return false;
        give(endOfLine(queue, text), text);
        return true;
      },
      // The lines of a paste; after the end, the first starts the next run.
      lines(typed) {
        if (typed.length > 0 && over())
          start();
        give(typed.reduce(enter, queue), typed.map(line => line + '\n').join(''));
      },
    };
  }

  Object.assign(exports, { withoutLastCharacter, erase, paste, enter, endOfLine, read, shown, told, explanation, radiusOf,
    shareAddress, firstLine, loadFailure, startFailure, noWebAssembly, runName, createSession });
})(typeof module !== 'undefined' ? module.exports : (window.sphereConsole = {}));
