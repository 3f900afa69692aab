// The page's console: an xterm.js terminal in which sphere.js runs its
// dialogue. Typed text is echoed and can be corrected with Backspace; Enter
// hands the line, with its line end, to the program's waiting read, as a
// terminal in line mode does. The program's output is shown as it is written.
'use strict';

var Module = (function () {
  const terminal = new Terminal({ rows: 12, cols: 80, cursorBlink: true });
  terminal.open(document.getElementById('terminal'));
  terminal.focus();

  const encoder = new TextEncoder();
  let line = [];        // characters typed on the current line
  let entered = [];     // bytes of entered lines that no read has taken yet
  let pendingRead = null;
  let ended = false;

  function serveRead() {
    if (pendingRead === null || entered.length === 0)
      return;
    const { size, deliver } = pendingRead;
    pendingRead = null;
    const bytes = Uint8Array.from(entered.slice(0, size));
    entered = entered.slice(size);
    try {
      deliver(bytes);  // the program runs on until its next read or its end
    } catch (e) {
      if (!ended)
        throw e;  // the end of the run unwinds through here
    }
  }

  terminal.onData(function (data) {
    if (ended)
      return;
    for (const character of data) {
      if (character === '\r') {
        terminal.write('\r\n');
        entered.push(...encoder.encode(line.join('') + '\n'));
        line = [];
        serveRead();
      } else if (character === '\x7f' || character === '\b') {
        if (line.length > 0) {
          line.pop();
          terminal.write('\b \b');
        }
      } else if (character >= ' ') {
        line.push(character);
        terminal.write(character);
      }
    }
  });

  return {
    terminal: {
      read(size, deliver) {
        pendingRead = { size, deliver };
        serveRead();
      },
      write(bytes) {
        terminal.write(bytes);
      },
    },
    onExit(status) {
      ended = true;
      terminal.options.cursorBlink = false;
      document.getElementById('status').textContent =
        'The run has ended with exit status ' + status + '. Reload the page to start again.';
      document.body.dataset.exitStatus = status;
    },
  };
})();
