// The page's console on the document: the program's output as wrapping
// text, the line being typed in a text field after it. What the field shows
// is what Enter hands to the program (console.js decides the bytes and keeps
// the runs' state); the typed text waits after the output until the program
// reads it, and then stands in the output, as a terminal's echo does. Each
// run stays on the screen when the next one starts.
'use strict';

(() => {
  const element = id => document.getElementById(id);
  const logic = window.sphereConsole;
  const line = element('line');
  const output = element('output');

  const failed = said => {
    element('status').textContent = said;
    document.body.dataset.loadFailed = '';
  };
  // Without its other scripts as built (the network gave something else in
  // their place) the page does not start; the document's own script says so.
  if (logic === undefined || typeof createSphere !== 'function')
    return;
  // Some browsers lack WebAssembly, or have it turned off.
  if (typeof WebAssembly === 'undefined')
    return failed(logic.noWebAssembly);

  // The module, compiled while it streams in, once for every run. The
  // document's own script started its download at once (sphereFetch). A
  // module that does not compile is told apart by its first bytes: a
  // module's, cut short or damaged, or another page's (a sign-in page).
  const failure = (response, start) => Object.assign(new Error('no module'), { response, start });
  const compile = response => {
    if (!response.ok)
      throw failure(response);
    // A server that does not call it application/wasm: compiled from the bytes.
    return WebAssembly.compileStreaming(response.clone())
      .catch(() => response.arrayBuffer().then(bytes => WebAssembly.compile(bytes)
        .catch(() => { throw failure(response, new Uint8Array(bytes.slice(0, 4))); })));
  };
  // A copy that does not compile, whatever an earlier visit left, is not
  // served again: the worker's copy is dropped, and the module fetched once
  // more past the browser's cache (which may hold a download cut short, or
  // the copy that the worker kept); the network's copy, if it compiles, is
  // kept in its place.
  const MODULE = 'sphere.wasm';
  const keptModule = () => (window.caches ? caches.keys() : Promise.resolve([]))
    .then(names => Promise.all(names.map(name => caches.open(name)
      .then(cache => cache.match(MODULE).then(found => (found ? cache : null))))))
    .then(found => found.filter(cache => cache !== null));
  const mend = problem => (problem.start === undefined ? Promise.reject(problem) : keptModule().then(kept =>
    Promise.all(kept.map(cache => cache.delete(MODULE)))
      .then(() => fetch(MODULE, { cache: 'reload' }))
      .then(response => {
        const copy = response.clone();
        return compile(response).then(compiled => Promise.all(kept.map(cache => cache.put(MODULE, copy.clone())))
          .then(() => compiled));
      })));
  const sphereModule = window.sphereFetch.then(compile).catch(mend);
  sphereModule.catch(problem => failed(logic.loadFailure(problem.response, navigator.onLine, problem.start)));

  // The running run's screen: its text (the program's output, by stream,
  // and the echo), the typed text not yet read after it.
  let text = null;
  let pending = null;
  const runs = new WeakMap();  // a copy button: the run whose output it copies

  // On a phone with its keyboard up, the visible part of the page is what
  // the keyboard leaves: the field, the status and the button to run again
  // are kept in it. Measured once a frame, in the frame that draws what
  // changed, rather than at every write of the program.
  let measuring = false;
  function keepInView() {
    if (measuring)
      return;
    measuring = true;
    requestAnimationFrame(scrollIntoView);
  }
  // Nothing is scrolled before the person has done something: the page
  // opens at its top.
  let engaged = false;
  ['keydown', 'pointerdown', 'paste', 'submit'].forEach(type => document.addEventListener(type, () => { engaged = true; }, true));
  function scrollIntoView() {
    measuring = false;
    if (!engaged)
      return;
    const view = window.visualViewport;
    const top = view ? view.offsetTop : 0;
    const bottom = top + (view ? view.height : window.innerHeight);
    const last = element('again').hidden ? element('status') : element('again');
    const below = Math.ceil(last.getBoundingClientRect().bottom - bottom) + 8;  // and a little room below it
    const fieldTop = line.getBoundingClientRect().top - top;
    if (below > 0)
      window.scrollBy(0, Math.min(below, fieldTop));
  }

  // Text goes on the last part of its kind, or a new one: the program's
  // output in its language, or the echo, what was typed, which stays in the
  // text that a screen reader reads.
  function part(kind, added) {
    const span = document.createElement('span');
    span.dataset.kind = kind;
    if (kind !== 'echo')
      span.lang = kind;
    span.append(added);
    return span;
  }
  function append(kind, added) {
    const last = text.lastChild;
    if (last !== null && last.dataset.kind === kind)
      return last.append(added);
    text.append(part(kind, added));
  }

  // Under a run that has ended: the sentence that explains its report, if
  // it has one, and its copy button.
  function drawEnd(container, run) {
    const explained = logic.explanation(run.report);  // null without a report
    if (explained !== null) {
      const note = container.appendChild(document.createElement('p'));
      note.className = 'note';
      note.lang = 'en';
      note.textContent = explained;
    }
    const copy = container.appendChild(document.createElement('button'));
    copy.type = 'button';
    copy.className = 'copy';
    copy.textContent = `Copy run ${run.number}`;
    runs.set(copy, run);
  }

  // A run that has ended, above the next: one group, which a screen reader
  // names by its radius and its outcome.
  function endedRun(name, nodes) {
    const done = document.createElement('div');
    done.className = 'run';
    done.setAttribute('role', 'group');
    done.setAttribute('aria-label', name);
    done.append(...nodes);
    element('runs').append(done);
  }

  // The runs that have ended are kept in this browser (nothing leaves the
  // device), the last KEPT_RUNS of them, and drawn again when the page
  // opens: after a reload, in a new tab, offline. Storage may be refused
  // (a private window): the runs are then not kept.
  const KEPT = 'sphere: runs';
  const KEPT_RUNS = 50;
  function keptRuns() {
    try {
      return JSON.parse(localStorage.getItem(KEPT)) || [];
    } catch (error) {
      return [];
    }
  }
  function keepRuns(kept) {
    try {
      if (kept.length === 0)
        localStorage.removeItem(KEPT);
      else
        localStorage.setItem(KEPT, JSON.stringify(kept.slice(-KEPT_RUNS)));
    } catch (error) {
      // not kept
    }
    element('forget').hidden = kept.length === 0;
  }
  function restoreRuns() {
    const kept = keptRuns();
    kept.forEach((run, i) => {
      const number = i + 1;
      const shown = document.createElement('span');
      shown.className = 'text';
      shown.append(...run.parts.map(([kind, added]) => part(kind, added)));
      const end = document.createElement('div');
      drawEnd(end, { ...run, number });
      endedRun(logic.runName(number, run.radius, run.code), [shown, ...end.childNodes]);
    });
    element('forget').hidden = kept.length === 0;
    return kept.length;
  }

  // The status line is read out when a run ends or the page cannot run;
  // while the program asks, the field's name and the output say it, and the
  // question is heard once.
  function tell(state, code) {
    const { name, status } = logic.told(state, code);
    line.setAttribute('aria-label', name);
    element('status').setAttribute('aria-live', state === 'radius' || state === 'closing' ? 'off' : 'polite');
    if (element('status').textContent !== status)
      element('status').textContent = status;
  }

  const view = {
    started(run) {
      // The run before, whole, above the new one; its note and copy button
      // go with it. The output region then holds the new run alone.
      if (text !== null)
        endedRun(output.dataset.name, output.childNodes);
      output.className = '';
      text = output.appendChild(document.createElement('span'));
      text.className = 'text';
      pending = output.appendChild(document.createElement('span'));
      pending.setAttribute('aria-hidden', 'true');
      element('again').hidden = true;
      delete document.body.dataset.exitStatus;
      delete output.dataset.name;
      document.body.dataset.runs = run.number;
      window.sphereReceived = run.received;
      tell('loading');
    },
    // The program's lines are Czech, its failure report English.
    output(written, descriptor) {
      const first = text.childNodes.length === 0;
      append(descriptor === 2 ? 'en' : 'cs', logic.shown(written));
      if (first && !promptDrawn)
        markPromptDrawn();
      keepInView();
    },
    echo(echoed) {
      append('echo', echoed);
    },
    pending(typed) {
      pending.textContent = typed;
    },
    asked(state) {
      document.body.dataset.waiting = '';
      tell(state);
    },
    ended(run) {
      delete document.body.dataset.waiting;
      tell('ended', run.code);
      drawEnd(output, run);
      output.className = 'ended';
      const radius = logic.radiusOf(run.received);
      output.dataset.name = logic.runName(run.number, radius, run.code);
      keepRuns([...keptRuns(), { parts: [...text.childNodes].map(span => [span.dataset.kind, span.textContent]),
        output: run.output, report: run.report, code: run.code, radius }]);
      // The link gives this run again: its radius typed when the page opens.
      element('share').hidden = !radius;
      if (radius)
        element('share').href = logic.shareAddress(location.href, radius);
      document.body.dataset.exitStatus = run.code;
      element('again').hidden = false;
      keepInView();
    },
  };

  const restored = restoreRuns();
  const session = logic.createSession(view, (terminal, onExit) => {
    createSphere({
      terminal,
      // Each run is a new instance of the module compiled once.
      instantiateWasm(imports, receive) {
        sphereModule.then(compiled => WebAssembly.instantiate(compiled, imports)
          .then(instance => receive(instance, compiled), () => failed(logic.startFailure)))
          .catch(() => {});  // the module's failure, said above
        return {};
      },
      onExit,
    });
  }, restored);

  // The time from the page's navigation to the prompt on the screen: a
  // performance mark in the frame that draws it, which the benchmark and
  // the browser test read.
  let promptDrawn = false;
  function markPromptDrawn() {
    promptDrawn = true;
    requestAnimationFrame(() => performance.mark('sphere: prompt drawn'));
  }

  function setField(value, caret) {
    line.value = value;
    line.setSelectionRange(caret, caret);
  }

  element('console').addEventListener('submit', event => {
    event.preventDefault();
    const typed = line.value;
    line.value = '';
    session.enter(typed);
  });

  line.addEventListener('keydown', event => {
    if (event.ctrlKey && !event.altKey && !event.metaKey && (event.key === 'd' || event.key === 'D')) {
      event.preventDefault();
      if (session.endOfLine(line.value))  // an empty line is the end of input
        line.value = '';
    }
  });

  // Backspace erases the character before the caret whole, whatever the
  // engine would take of it (a combining mark alone, say).
  line.addEventListener('beforeinput', event => {
    if (event.inputType !== 'deleteContentBackward' || event.isComposing || !event.cancelable
        || line.selectionStart !== line.selectionEnd)
      return;
    event.preventDefault();
    const erased = logic.erase(line.value, line.selectionStart);
    setField(erased.value, erased.caret);
  });

  // After the end, a paste with a line end starts the next run, as Enter
  // does, and its lines go to that run.
  line.addEventListener('paste', event => {
    const pastedText = event.clipboardData && event.clipboardData.getData('text/plain');
    if (!pastedText)
      return;
    event.preventDefault();
    const pasted = logic.paste(line.value, line.selectionStart, line.selectionEnd, pastedText);
    setField(pasted.value, pasted.caret);
    session.lines(pasted.lines);
  });

  // The exact bytes of a run's output, CR LF line ends and all; where the
  // clipboard's interface is missing (a page not served over https), by the
  // copy command, whose event is given the text.
  function copy(copied) {
    if (navigator.clipboard && navigator.clipboard.writeText)
      return navigator.clipboard.writeText(copied);
    const give = event => {
      event.clipboardData.setData('text/plain', copied);
      event.preventDefault();
    };
    document.addEventListener('copy', give);
    const done = document.execCommand('copy');
    document.removeEventListener('copy', give);
    return done ? Promise.resolve() : Promise.reject(new Error());
  }

  document.addEventListener('click', event => {
    const target = event.target;
    if (target.id === 'again') {
      session.start();
      return line.focus();
    }
    if (target.id === 'large') {
      const large = document.documentElement.classList.toggle('large');
      return target.setAttribute('aria-pressed', String(large));
    }
    if (target.id === 'reload')
      return location.reload();
    if (target.id === 'forget') {
      // The runs that have ended go, from the screen and from the browser.
      if (session.run.ended)
        session.start();
      element('runs').replaceChildren();
      return keepRuns([]);
    }
    if (runs.has(target)) {
      const { number, output: written } = runs.get(target);
      return copy(written).then(() => `Run ${number}'s output is copied.`, () => 'Copying is not possible here.')
        .then(said => { element('status').textContent = said; });
    }
    // A tap or click anywhere on the console puts the caret in the field,
    // unless it selected some of the output.
    if (element('console').contains(target) && window.getSelection().isCollapsed)
      line.focus();
  });

  if (window.visualViewport)
    window.visualViewport.addEventListener('resize', keepInView);

  // What the screen shows, as text: the running run's output and the line
  // being typed. The browser test reads it with window.sphereReceived, the
  // bytes the running program has been given.
  window.sphereScreen = () => text.textContent + pending.textContent + line.value;

  // The field is shown once these handlers are there: nothing typed is
  // lost. It takes the focus, as its autofocus asks, unless something else
  // has it by now.
  document.body.dataset.ready = '';
  session.start();
  if (document.activeElement === document.body)
    line.focus({ preventScroll: true });
  // An address with ?r=RADIUS types that line for the first run.
  const typed = logic.firstLine(location.search);
  if (typed !== null)
    session.enter(typed);

  // The service worker keeps the page for later visits; it is registered once
  // the page has loaded and the module is in, so that it takes the page's
  // own copy of each file from the browser's cache rather than download it
  // again beside the page (the cache holds the module only once its
  // download is over). An
  // engine may have the property and no worker behind it (WebKit, in a
  // frame of a blank page). The worker of a new version, once it has taken
  // the page, says so, and a tab left open looks for one when it is shown
  // again. A page whose worker a new one has replaced (the old one is then
  // redundant) says so too, whether or not the message reaches it: a new
  // worker may take over while the page is still loading, before it can
  // hear of it. The notice may push the button below a phone's keyboard,
  // so it is kept in view.
  if (navigator.serviceWorker) {
    const newVersion = () => {
      element('update').hidden = false;
      keepInView();
    };
    navigator.serviceWorker.addEventListener('message', event => {
      if (event.data === 'sphere: a new version')
        newVersion();
    });
    const servedBy = navigator.serviceWorker.controller;
    if (servedBy) {
      const replaced = () => {
        if (servedBy.state === 'redundant')
          newVersion();
      };
      servedBy.addEventListener('statechange', replaced);
      replaced();
    }
    const loaded = new Promise(resolve => window.addEventListener('load', resolve));
    Promise.all([loaded, sphereModule.catch(() => {})]).then(() => navigator.serviceWorker.register('offline.js').then(registration => {
      document.addEventListener('visibilitychange', () => {
        if (document.visibilityState === 'visible')
          registration.update().catch(() => {});
      });
    }).catch(() => {}));
  }
})();
