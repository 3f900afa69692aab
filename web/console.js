// What the page's console hands the program, as pure functions: the line
// being typed, Backspace, Enter, Ctrl+D, a paste, the lines typed ahead and
// the reads that take them one line at a time. page.js wires them to the
// text field and to the program; tests/page_console.test.js runs them under
// node.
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
    if (text === '')
      return '';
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

  Object.assign(exports, { withoutLastCharacter, erase, paste, enter, endOfLine, read, shown });
})(typeof module !== 'undefined' ? module.exports : (window.sphereConsole = {}));
