// The page's console: the program's output as wrapping text, the line being
// typed in a text field after it. What the field shows is what Enter hands to
// the program (console.js decides the bytes); once handed over, the line
// stands in the output, as a terminal's echo does. Lines typed before the
// program waits for them are kept and handed over in order, one a read.
// When a run has ended, Enter or the button starts a new one.
'use strict';

// The module, fetched and compiled while it streams, once for every run.
const sphereModule = fetch('sphere.wasm').then(response => {
  if (!response.ok)
    throw new Error(`sphere.wasm: ${response.status} ${response.statusText}`);
  // A server that does not call it application/wasm: compiled from the bytes.
  return WebAssembly.compileStreaming(response.clone())
    .catch(() => response.arrayBuffer().then(WebAssembly.compile));
});

// The console's handlers listen on the document from the moment this script
// runs, before the body exists: whatever is typed in the field reaches them
// from the first key, even before the page has been parsed to its end.
(() => {
  const element = id => document.getElementById(id);
  const logic = window.sphereConsole;
  const module = sphereModule;

  let queue = [];  // the chunks typed and not yet read
  let run = null;  // the running program's console state

  function showWaiting() {
    if (run !== null && run.pendingRead !== null && queue.length === 0) {
      document.body.dataset.waiting = '';
      tellWhatIsAsked();
    } else {
      delete document.body.dataset.waiting;
    }
  }

  // The field's name and the status say what the program waits for: the
  // radius, after its prompt, or the Enter that ends the run.
  function tellWhatIsAsked() {
    const radius = element('output').textContent.endsWith('zadejte r:');
    const name = radius ? 'The program asks: zadejte r (enter the radius)' : 'The program waits for Enter, which ends the run';
    const status = radius ? 'Running: type the radius and press Enter.' : 'Running: press Enter to end the run.';
    element('line').setAttribute('aria-label', name);
    if (element('status').textContent !== status)
      element('status').textContent = status;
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
      element('output').append(text);
  }

  function hand(chunks, shownText) {
    echo(shownText);
    queue = chunks;
    serveRead();
  }

  function setField(line, value, caret) {
    line.value = value;
    line.setSelectionRange(caret, caret);
  }

  document.addEventListener('submit', event => {
    if (event.target.id !== 'console')
      return;
    event.preventDefault();
    if (run !== null && run.ended)
      return start();
    const line = element('line');
    const text = line.value;
    line.value = '';
    hand(logic.enter(queue, text), text + '\n');
  });

  document.addEventListener('keydown', event => {
    const line = event.target;
    if (line.id !== 'line')
      return;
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
  document.addEventListener('beforeinput', event => {
    const line = event.target;
    if (line.id !== 'line' || event.inputType !== 'deleteContentBackward' || event.isComposing || !event.cancelable
        || line.selectionStart !== line.selectionEnd)
      return;
    event.preventDefault();
    const erased = logic.erase(line.value, line.selectionStart);
    setField(line, erased.value, erased.caret);
  });

  document.addEventListener('paste', event => {
    const line = event.target;
    if (line.id !== 'line')
      return;
    const text = event.clipboardData && event.clipboardData.getData('text/plain');
    if (!text)
      return;
    event.preventDefault();
    const pasted = logic.paste(line.value, line.selectionStart, line.selectionEnd, text);
    // After the end, a paste with a line end starts the next run, as Enter
    // does, and its lines go to that run.
    if (pasted.lines.length > 0 && run !== null && run.ended)
      start();
    let chunks = queue;
    for (const typed of pasted.lines)
      chunks = logic.enter(chunks, typed);
    setField(line, pasted.value, pasted.caret);
    hand(chunks, pasted.lines.map(typed => typed + '\n').join(''));
  });

  // A tap or click anywhere on the console puts the caret in the field,
  // unless it selected some of the output.
  document.addEventListener('click', event => {
    const line = element('line');
    if (event.target === line || !element('console').contains(event.target))
      return;
    const selection = window.getSelection();
    if (selection === null || selection.isCollapsed)
      line.focus();
  });

  function ended(current, code) {
    current.ended = true;
    current.pendingRead = null;
    queue = [];
    showWaiting();
    const how = code === 0 ? '' : ': the program has reported a failure, in the last lines';
    element('status').textContent = `The run has ended with exit status ${code}${how}. Press Enter or the button to run again.`;
    document.body.dataset.exitStatus = code;
    element('again').hidden = false;
  }

  // The time from the page's navigation to the prompt on the screen: a
  // performance mark in the frame that draws it, which the benchmark and
  // the browser test read.
  function markPromptDrawn() {
    if (Number(document.body.dataset.runs) === 1)
      requestAnimationFrame(() => performance.mark('sphere: prompt drawn'));
  }

  function start() {
    element('output').textContent = '';
    element('again').hidden = true;
    delete document.body.dataset.exitStatus;
    document.body.dataset.runs = Number(document.body.dataset.runs || 0) + 1;
    element('status').textContent = 'Running: type the radius and press Enter.';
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
          return bytes.length;
        },
      },
      // Each run is a new instance of the module compiled once.
      instantiateWasm(imports, receive) {
        module.then(compiled => WebAssembly.instantiate(compiled, imports).then(instance => receive(instance, compiled)))
          .catch(error => {
            element('status').textContent = `The program could not be loaded: ${error.message}. Reload the page to try again.`;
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
  window.sphereScreen = () => element('output').textContent + element('line').value;

  document.addEventListener('click', event => {
    if (event.target.id !== 'again')
      return;
    start();
    element('line').focus();
  });
  // The first run starts once the page is there: its output goes into it.
  document.addEventListener('DOMContentLoaded', start);

  // The service worker keeps the page for later visits; it is registered once
  // the page has loaded, so that it takes nothing from the first visit. An
  // engine may have the property and no worker behind it (WebKit, in a
  // frame of a blank page).
  if (navigator.serviceWorker)
    window.addEventListener('load', () => navigator.serviceWorker.register('offline.js').catch(() => {}));
})();
