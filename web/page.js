// The page's console: the program's output as wrapping text, the line being
// typed in a text field after it. What the field shows is what Enter hands to
// the program (console.js decides the bytes); once handed over, the line
// stands in the output, as a terminal's echo does. Lines typed before the
// program waits for them are kept and handed over in order, one a read.
// When a run has ended, Enter or the button starts a new one.
'use strict';

// The module, fetched and compiled while it streams, once for every run.
// Its bytes are kept for the start of its code section, which a failure
// report counts its position from.
const sphereModule = (() => {
  const response = fetch('sphere.wasm').then(r => {
    if (!r.ok)
      throw new Error(`sphere.wasm: ${r.status} ${r.statusText}`);
    return r;
  });
  const bytes = response.then(r => r.clone().arrayBuffer());
  // A server that does not call it application/wasm: compiled from the bytes.
  const compiled = response.then(r => WebAssembly.compileStreaming(r))
    .catch(() => bytes.then(WebAssembly.compile));
  return Promise.all([compiled, bytes]);
})();

document.addEventListener('DOMContentLoaded', () => {
  const line = document.getElementById('line');
  const form = document.getElementById('console');
  const output = document.getElementById('output');
  const status = document.getElementById('status');
  const again = document.getElementById('again');
  const logic = window.sphereConsole;
  const module = sphereModule;

  let queue = [];  // the chunks typed and not yet read
  let run = null;  // the running program's console state

  function showWaiting() {
    if (run !== null && run.pendingRead !== null && queue.length === 0)
      document.body.dataset.waiting = '';
    else
      delete document.body.dataset.waiting;
  }

  // Lines typed before the first run has started wait for it in the queue.
  // Hands the waiting read the next chunk, if both are there.
  function serveRead() {
    if (run === null || run.pendingRead === null)
      return;
    const taken = logic.read(queue, run.pendingRead.size);
    if (taken === null)
      return showWaiting();
    queue = taken.queue;
    const { deliver } = run.pendingRead;
    run.pendingRead = null;
    run.received.push(...taken.bytes);
    showWaiting();
    const current = run;
    try {
      deliver(taken.bytes);  // the program runs on until its next read or its end
    } catch (e) {
      if (!current.ended)
        throw e;  // the end of the run unwinds through here
    }
  }

  function echo(text) {
    if (text !== '')
      output.append(text);
  }

  function hand(chunks, shownText) {
    echo(shownText);
    queue = chunks;
    serveRead();
  }

  function setField(value, caret) {
    line.value = value;
    line.setSelectionRange(caret, caret);
  }

  form.addEventListener('submit', event => {
    event.preventDefault();
    if (run !== null && run.ended)
      return start();
    const text = line.value;
    line.value = '';
    hand(logic.enter(queue, text), text + '\n');
  });

  line.addEventListener('keydown', event => {
    if (event.ctrlKey && !event.altKey && !event.metaKey && (event.key === 'd' || event.key === 'D')) {
      event.preventDefault();
      if (run !== null && run.ended)
        return;
      const text = line.value;
      line.value = '';
      hand(logic.endOfLine(queue, text), text);  // an empty line is the end of input
    }
  });

  // Backspace erases the character before the caret whole, whatever the
  // engine would take of it (a combining mark alone, say).
  line.addEventListener('beforeinput', event => {
    if (event.inputType !== 'deleteContentBackward' || line.selectionStart !== line.selectionEnd
        || event.isComposing || !event.cancelable)
      return;
    event.preventDefault();
    const erased = logic.erase(line.value, line.selectionStart);
    setField(erased.value, erased.caret);
  });

  line.addEventListener('paste', event => {
    const text = event.clipboardData && event.clipboardData.getData('text/plain');
    if (!text)
      return;
    event.preventDefault();
    const pasted = logic.paste(line.value, line.selectionStart, line.selectionEnd, text);
    if (pasted.lines.length === 0 || run === null || !run.ended) {
      let chunks = queue;
      for (const typed of pasted.lines)
        chunks = logic.enter(chunks, typed);
      setField(pasted.value, pasted.caret);
      hand(chunks, pasted.lines.map(typed => typed + '\n').join(''));
    }
  });

  function ended(current, code) {
    current.ended = true;
    current.pendingRead = null;
    queue = [];
    showWaiting();
    const how = code === 0 ? '' : ': the program has reported a failure, in the last lines';
    status.textContent = `The run has ended with exit status ${code}${how}. Press Enter or the button to run again.`;
    document.body.dataset.exitStatus = code;
    again.hidden = false;
  }

  // The time from the page's navigation to the prompt on the screen: a
  // performance mark in the frame that draws it, which the benchmark and
  // the browser test read.
  function markPromptDrawn() {
    if (Number(document.body.dataset.runs) === 1)
      requestAnimationFrame(() => performance.mark('sphere: prompt drawn'));
  }

  function start() {
    output.textContent = '';
    again.hidden = true;
    delete document.body.dataset.exitStatus;
    document.body.dataset.runs = Number(document.body.dataset.runs || 0) + 1;
    status.textContent = 'Running: type the radius and press Enter.';
    const current = { pendingRead: null, received: [], ended: false, written: false };
    run = current;
    window.sphereReceived = current.received;
    const decoder = new TextDecoder();
    const options = {
      terminal: {
        read(size, deliver) {
          current.pendingRead = { size, deliver };
          serveRead();
        },
        write(bytes) {
          echo(logic.shown(decoder.decode(bytes, { stream: true })));
          if (!current.written) {
            current.written = true;
            markPromptDrawn();
          }
        },
      },
      // Each run is a new instance of the module compiled once.
      instantiateWasm(imports, receive) {
        module.then(([compiled, bytes]) => {
          options.wasmBytes = new Uint8Array(bytes);
          return WebAssembly.instantiate(compiled, imports).then(instance => receive(instance, compiled));
        }).catch(error => {
          status.textContent = `The program could not be loaded: ${error.message}. Reload the page to try again.`;
        });
        return {};
      },
      onExit: code => ended(current, code),
    };
    createSphere(options);
  }

  // What the screen shows, as text: the output and the line being typed.
  // The browser test reads it with window.sphereReceived, the bytes the
  // running program has been given.
  window.sphereScreen = () => output.textContent + line.value;

  again.addEventListener('click', () => {
    start();
    line.focus();
  });
  start();

  // The service worker keeps the page for later visits; it is registered once
  // the page has loaded, so that it takes nothing from the first visit.
  if ('serviceWorker' in navigator)
    window.addEventListener('load', () => navigator.serviceWorker.register('offline.js').catch(() => {}));
});
