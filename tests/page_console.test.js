// Unit tests of web/console.js, the functions that decide what the page's
// console hands the program. Run by node's test runner:
// node --test tests/page_console.test.js
'use strict';

const test = require('node:test');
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
