// The page's console: an xterm.js terminal in which sphere.js runs its
// dialogue, with the line editing of a terminal in line mode. What the screen
// shows of the line being typed is what Enter hands to the program:
// Backspace erases the last character drawn, whole (a wide one, one with
// combining marks, one on the row above a wrap), and takes exactly its text
// off the line. Enter hands over the line with its line end, Ctrl+D the line
// without one, and on an empty line the end of input. Each read of the
// program gets at most one line, as from a terminal. When a run has ended,
// Enter or the button starts a new one.
'use strict';

(function () {
  const ROWS = 14;
  const reader = document.getElementById('reader');
  const terminal = new Terminal({ rows: ROWS, cols: 40, cursorBlink: true, screenReaderMode: reader.checked });
  // xterm's screen-reader mode keeps an accessible copy of the rows and
  // announces new output; it also takes text only from key presses, not
  // from the input events of some phone keyboards, so it is a choice.
  reader.addEventListener('change', () => {
    terminal.options.screenReaderMode = reader.checked;
    terminal.focus();
  });
  const fit = new FitAddon.FitAddon();
  terminal.loadAddon(fit);
  const container = document.getElementById('terminal');
  terminal.open(container);
  const status = document.getElementById('status');
  const again = document.getElementById('again');
  const encoder = new TextEncoder();

  // The columns follow the width of the page; the rows stay.
  function fitColumns() {
    const proposed = fit.proposeDimensions();
    if (proposed && proposed.cols > 0 && proposed.cols !== terminal.cols)
      terminal.resize(proposed.cols, ROWS);
    container.dataset.columns = terminal.cols;
  }
  new ResizeObserver(fitColumns).observe(container);
  fitColumns();

  let run = null;  // the running program: its console state
  let edits = Promise.resolve();  // key handling waits for the screen to be drawn

  const drawn = () => new Promise(resolve => terminal.write('', resolve));

  function setStatus(text) {
    status.textContent = text;
  }

  // Hands queued input to the program's waiting read: at most one line, or
  // an empty chunk for the end of input.
  function serveRead() {
    if (run === null || run.pendingRead === null || run.queued.length === 0)
      return;
    const { size, deliver } = run.pendingRead;
    run.pendingRead = null;
    showWaiting();
    const chunk = run.queued[0];
    const bytes = chunk.slice(0, size);
    if (bytes.length === chunk.length)
      run.queued.shift();
    else
      run.queued[0] = chunk.slice(size);
    run.received.push(...bytes);
    const current = run;
    try {
      deliver(bytes);  // the program runs on until its next read or its end
    } catch (e) {
      if (!current.ended)
        throw e;  // the end of the run unwinds through here
    }
  }

  function hand(text) {
    run.queued.push(encoder.encode(text));
    run.line = '';
  }

  // The character drawn last before the cell (x, y), found by stepping back
  // over the empty cell a wide character leaves at a row's end and the
  // second cell of a wide character, into the rows above as far as the row
  // where the line began. (A marker keeps that row through scrolling and
  // the reflow of a resize; a row's own wrap flag goes when it is erased.)
  function characterBefore(x, y) {
    const buffer = terminal.buffer.active;
    for (;;) {
      if (x === 0) {
        if (y <= run.lineStart.line)
          return null;
        y--;
        x = terminal.cols;
      }
      x--;
      const cell = buffer.getLine(y).getCell(x);
      if (cell.getWidth() > 0 && cell.getChars() !== '')
        return { x, y, chars: cell.getChars() };
    }
  }

  const moveTo = (x, y) => `\x1b[${y - terminal.buffer.active.baseY + 1};${x + 1}H`;

  async function markLineStart() {
    await drawn();
    if (run.lineStart)
      run.lineStart.dispose();
    run.lineStart = terminal.registerMarker(0);
  }

  async function eraseLastCharacter() {
    if (run.line === '')
      return;
    await drawn();
    const buffer = terminal.buffer.active;
    const cell = characterBefore(Math.min(buffer.cursorX, terminal.cols), buffer.baseY + buffer.cursorY);
    if (cell === null || !run.line.endsWith(cell.chars))
      return;  // the screen and the line disagree: leave both as they are
    run.line = run.line.slice(0, run.line.length - cell.chars.length);
    let erase = moveTo(cell.x, cell.y) + '\x1b[J';
    // Erased from the start of a row, the line goes on at the end of the row
    // above: the character there is drawn again, so that the cursor stands
    // after it and what is typed next wraps as it did before.
    const previous = cell.x === 0 ? characterBefore(cell.x, cell.y) : null;
    if (previous !== null && previous.y < cell.y)
      erase += moveTo(previous.x, previous.y) + previous.chars;
    terminal.write(erase);
  }

  async function takeKeys(data, afterTheEnd) {
    if (run.ended) {
      if (afterTheEnd && data === '\r')
        start();
      return;
    }
    if (data.startsWith('\x1b'))
      return;  // cursor and function keys: a line is edited only at its end
    for (const character of data) {
      if (character === '\r') {
        terminal.write('\r\n');
        hand(run.line + '\n');
      } else if (character === '\x7f' || character === '\b') {
        await eraseLastCharacter();
      } else if (character === '\x04') {
        hand(run.line);  // an empty chunk is the end of input
      } else if (character >= ' ') {
        if (run.line === '')
          await markLineStart();
        run.line += character;
        terminal.write(character);
      }
    }
    serveRead();  // a paste is echoed whole before the program reads it, as at a terminal
  }

  // Keys are handled one after the other. Those pressed while a run goes on
  // belong to it, even when it has ended by the time they are handled; only
  // an Enter pressed after the end starts the next run.
  let keysInHand = 0;
  terminal.onData(data => {
    const afterTheEnd = run.ended;
    keysInHand++;
    showWaiting();
    edits = edits.then(() => takeKeys(data, afterTheEnd))
      .catch(error => setTimeout(() => { throw error; }))
      .then(() => {
        keysInHand--;
        showWaiting();
      });
  });

  // The page's body says when the program waits for input with every key
  // pressed handled: the browser test types the next line then.
  function showWaiting() {
    if (run.pendingRead !== null && keysInHand === 0)
      document.body.dataset.waiting = '';
    else
      delete document.body.dataset.waiting;
  }

  function ended(current, code) {
    current.ended = true;
    current.pendingRead = null;
    showWaiting();
    terminal.options.cursorBlink = false;
    const how = code === 0 ? '' : ': the program has reported a failure, in the last lines';
    setStatus(`The run has ended with exit status ${code}${how}. Press Enter or the button to run again.`);
    document.body.dataset.exitStatus = code;
    again.hidden = false;
  }

  // The time from the page's navigation to the first output of the first run
  // on the screen: a performance mark, which the browser test logs.
  function markFirstDrawn(current) {
    current.firstDrawn = true;
    if (Number(document.body.dataset.runs) !== 1)
      return;
    const once = terminal.onRender(() => {
      once.dispose();
      performance.mark('sphere: prompt drawn');
    });
  }

  // A new program instance on a cleared terminal, once what the last run
  // wrote is on the screen: the terminal draws its writes later, and a reset
  // before then would leave the rest of them to be drawn on the new screen.
  let starting = null;
  function start() {
    if (starting === null)
      starting = drawn().then(startNow).finally(() => { starting = null; });
    return starting;
  }

  function startNow() {
    terminal.reset();
    terminal.options.cursorBlink = true;
    again.hidden = true;
    delete document.body.dataset.exitStatus;
    document.body.dataset.runs = Number(document.body.dataset.runs || 0) + 1;
    setStatus('Running: type the radius and press Enter.');
    const current = { line: '', lineStart: null, queued: [], received: [], pendingRead: null, ended: false,
      firstDrawn: false };
    run = current;
    window.sphereReceived = current.received;
    terminal.focus();
    createSphere({
      terminal: {
        read(size, deliver) {
          current.pendingRead = { size, deliver };
          showWaiting();
          serveRead();
        },
        write(bytes) {
          terminal.write(bytes, () => current.firstDrawn || markFirstDrawn(current));
        },
      },
      onExit: code => ended(current, code),
    });
  }

  // What the screen shows, as lines: a row that continues a wrapped line is
  // joined to it. The browser test reads it with window.sphereReceived, the
  // bytes the running program has been given.
  window.sphereScreen = function () {
    const buffer = terminal.buffer.active;
    const lines = [];
    for (let y = 0; y < buffer.length; y++) {
      const row = buffer.getLine(y);
      let text = '';
      let blanks = '';  // cells never written, dropped at the row's end
      for (let x = 0; x < terminal.cols; x++) {
        const chars = row.getCell(x).getChars();
        if (row.getCell(x).getWidth() === 0)
          continue;
        if (chars === '') {
          blanks += ' ';
        } else {
          text += blanks + chars;
          blanks = '';
        }
      }
      if (row.isWrapped && lines.length > 0)
        lines[lines.length - 1] += text;
      else
        lines.push(text);
    }
    return lines.join('\n');
  };

  again.addEventListener('click', start);
  start();
})();
