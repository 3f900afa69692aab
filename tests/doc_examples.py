#!/usr/bin/env python3
"""The console examples of the Markdown texts (README.md and those of doc/)
and of the manual page, run as they stand, and the limits and rules that the
manual page states, tried on the program; and the README's table of release
files against the Linux CPUs of cmake/cross-targets.

An example is a fenced block of a Markdown text, or an .EX block of the manual
page, whose first line is "$ COMMAND". The lines after a command are what the
terminal shows, typed text included, up to the next "$ COMMAND"; a line "$"
alone is the shell's prompt after the last one. Each command runs under bash
on a pseudo-terminal, in a folder of each text's own, where the program under
test stands for what the text names: in the README, what its first command
builds (the run preset's build-run/sphere), and nothing else; in the manual
page, "sphere", the installed program; in the other texts, build/sphere. An
example that names build-wasm/ is the WebAssembly build's: it runs where the
program under test is that build's sphere.js (with node), whose files then
stand for build-wasm/sphere.js and build-wasm/sphere.wasm, and every other
example runs where it is not. Each folder has the source tree's tools/.
Whenever a command waits for the terminal, the rest of the example's current
line is typed, and Enter. The screen must then be the example byte for byte,
except for a report's position, which belongs to one build: any eight
hexadecimal digits stand for it. The examples of a text run in their order,
in one folder, so that one may use what an earlier one wrote.

usage: doc_examples.py PROGRAM PAGE TEXT.md... [unittest options]

The first Markdown text is the README, which must hold an example.

SPHERE_RUNNER, when set, runs PROGRAM (an emulator for another machine's).
"""

import decimal
import fractions
import json
import math
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import termios
import time
import unittest

import deadlines
from terminal import open_terminal
import program

if len(sys.argv) < 4 or not sys.argv[3].endswith(".md"):
    sys.exit("usage: doc_examples.py PROGRAM PAGE TEXT.md... [unittest options]")
PROGRAM, PAGE = (os.path.abspath(sys.argv.pop(1)) for _ in range(2))
MARKDOWN = []
while len(sys.argv) > 1 and sys.argv[1].endswith(".md"):
    MARKDOWN.append(os.path.abspath(sys.argv.pop(1)))
README = MARKDOWN[0]
RUNNER = shlex.split(os.environ.get("SPHERE_RUNNER", ""))
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
# The WebAssembly build's program is its module's script.
WASM = PROGRAM.endswith(".js")


def first_command_builds():
    """The program that the README's first command builds: the sphere of the
    run preset's folder (tools/run builds that preset)."""
    with open(os.path.join(ROOT, "CMakePresets.json")) as f:
        presets = json.load(f)["configurePresets"]
    folder = next(preset["binaryDir"] for preset in presets if preset["name"] == "run")
    return os.path.relpath(folder.replace("${sourceDir}", ROOT), ROOT) + "/sphere"

# --- The texts -------------------------------------------------------------

def markdown_blocks(text):
    """The lines of each fenced block of a Markdown text."""
    return [block.split("\n")[:-1] for block in re.findall(r"^```[^\n]*\n(.*?)^```", text, re.M | re.S)]


ROFF_IN_EXAMPLES = {r"\e": "\\", r"\-": "-", r"\&": ""}


def roff_example_line(line):
    """A line of an .EX block as the page shows it; an escape that an example
    has no business with is refused."""
    def replace(match):
        if match.group(0) not in ROFF_IN_EXAMPLES:
            raise ValueError(f"escape {match.group(0)} in the example line {line!r}")
        return ROFF_IN_EXAMPLES[match.group(0)]
    if line.startswith("."):
        raise ValueError(f"request in an example: {line!r}")
    return re.sub(r"\\(?:\(..|.)", replace, line)


def page_blocks(text):
    """The lines of each .EX block of a manual page, as written there."""
    return [block.split("\n")[:-1] for block in re.findall(r"^\.EX\n(.*?)^\.EE$", text, re.M | re.S)]


def page_prose(text):
    """The running text of a manual page in plain characters, its lines
    joined: the words of font macros included, other requests left out."""
    words = {r"\(mu": "×", r"\(ha": "^", r"\(*p": "π", r"\(lq": "“", r"\(rq": "”", r"\-": "-", r"\e": "\\",
             r"\&": "", r"\c": ""}
    pieces = []
    for line in text.split("\n"):
        line = line.split('\\"')[0]  # a comment's text is no prose
        request = re.match(r"\.([BI]|[BIR][BIR]) (.*)", line)
        if request:
            arguments = [quoted or plain for quoted, plain in re.findall(r'"([^"]*)"|(\S+)', request.group(2))]
            pieces.append((" " if len(request.group(1)) == 1 else "").join(arguments))
        elif not line.startswith((".", "'")):
            pieces.append(line)
    prose = re.sub(r"\\f[BIRP]", "", " ".join(pieces))
    return re.sub(r"\\(?:\(..|.)", lambda m: words.get(m.group(0), m.group(0)), prose)


def marked_figure(text, mark):
    """The first figure of the manual page's line whose comment is MARK
    (as in 'is 5120 or more \\" infinite from'): a number such as 5120,
    -5120, 1.19×10^4932 or 3.5e102, as its text stands. The marks tie a
    figure to what it means, whatever the sentence around it says."""
    for line in text.split("\n"):
        body, _, comment = line.partition('\\"')
        if comment.strip() == mark:
            found = re.search(r"-?\d+(?:\.\d+)?(?:×10\^\d+|e\d+)?", page_prose(body))
            if found:
                return found.group(0)
    raise AssertionError(f"the manual page marks no figure as {mark!r}")


def scientific(figure):
    """The digits and the power of ten of a figure such as 1.19×10^4932."""
    digits, power = figure.split("×10^")
    return digits, power


def sessions(lines):
    """[(command, screen)] of an example: each command with the bytes that the
    terminal shows after it."""
    found = []
    for number, line in enumerate(lines):
        if line == "$":
            if number != len(lines) - 1:
                raise ValueError(f"the shell's prompt stands before the end: {lines}")
        elif line.startswith("$ "):
            found.append((line[2:], []))
        else:
            found[-1][1].append(line)
    return [(command, "".join(shown + "\n" for shown in screen).encode()) for command, screen in found]


def examples(blocks):
    """The sessions of the blocks that are console examples."""
    return [session for block in blocks if block and block[0].startswith("$ ") for session in sessions(block)]


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def markdown_examples(path):
    return examples(markdown_blocks(read_text(path)))


def page_examples():
    return examples([[roff_example_line(line) for line in block] for block in page_blocks(read_text(PAGE))
                     if block and block[0].startswith("$ ")])


# --- The terminal ----------------------------------------------------------

def rendered(screen):
    """What a terminal shows: a line end is a line end, with or without CRs."""
    return re.sub(rb"\r+\n", b"\n", screen)


def is_wasm_example(session):
    return "build-wasm/" in session[0]


class Terminal:
    """A folder where the program under test stands for the names given
    (native programs, or "installed", the program on PATH), with the source
    tree's tools/, and a pseudo-terminal to run commands on."""

    def __init__(self, names):
        self.names = names

    def __enter__(self):
        self.folder = tempfile.mkdtemp()
        os.symlink(os.path.join(ROOT, "tools"), os.path.join(self.folder, "tools"))
        self.env = dict(os.environ)
        if WASM:
            # The module's script, with its module beside it.
            os.makedirs(os.path.join(self.folder, "build-wasm"))
            for file in (PROGRAM, os.path.splitext(PROGRAM)[0] + ".wasm"):
                shutil.copy(file, os.path.join(self.folder, "build-wasm", os.path.basename(file)))
            return self
        copy = os.path.join(self.folder, "program", "sphere")
        os.makedirs(os.path.dirname(copy))
        shutil.copy(PROGRAM, copy)
        for name in self.names:
            path = os.path.join(self.folder, "bin/sphere" if name == "installed" else name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write("#!/bin/sh\nexec %s \"$@\"\n" % shlex.join(RUNNER + [copy]))
            os.chmod(path, 0o755)
        if "installed" in self.names:
            self.env["PATH"] = os.path.join(self.folder, "bin") + os.pathsep + os.environ["PATH"]
        return self

    def __exit__(self, *exception):
        shutil.rmtree(self.folder)

    def session(self, command, screen):
        """Runs command as the example shows it, typing what the example
        shows typed; returns the screen as a terminal renders it."""
        master, slave = open_terminal(output_on=termios.OPOST | termios.ONLCR,
                                      local_on=termios.ECHO | termios.ICANON | termios.ISIG | termios.IEXTEN)
        terminal_name = os.ttyname(slave)
        # bash runs a simple command by exec, so this process is the program.
        process = subprocess.Popen(["bash", "-c", command], stdin=slave, stdout=slave, stderr=slave,
                                   cwd=self.folder, env=self.env)
        os.close(slave)
        shown = b""
        try:
            reads = deadlines.next_wait(process, -1, f"the end of `{command}` or its wait for the terminal")
            while reads is not None:
                shown += deadlines.read_shown(master, terminal_name)
                now = rendered(shown)
                if not program.masked_positions(screen).startswith(program.masked_positions(now)):
                    return now  # the comparison shows where they part
                line_end = screen.find(b"\n", len(now))
                if line_end < 0:
                    raise AssertionError(f"`{command}` waits for input after {now!r}; the example shows none")
                os.write(master, screen[len(now):line_end] + b"\n")
                reads = deadlines.next_wait(process, reads, f"the end of `{command}` or its next wait for the terminal")
            deadlines.wait(process, f"the end of `{command}`")
            shown += deadlines.read_to_end(master, f"the end of the screen of `{command}`")
        finally:
            process.kill()
            process.wait()
            os.close(master)
        return rendered(shown)


# --- The tests -------------------------------------------------------------

def run(stdin):
    """(exit status, stdout, stderr) of the program on stdin bytes."""
    result = deadlines.run(RUNNER + [PROGRAM], f"the end of a run on input {stdin!r}", input=stdin,
                           capture_output=True)
    return result.returncode, result.stdout, result.stderr


REPORT = program.report_pattern()


def failure(stdin):
    """(class, position, message) of a run's report, or None for a run that
    printed its results."""
    status, out, err = run(stdin)
    if status == 0 and err == b"":
        return None
    found = program.parse_report(REPORT, err)
    if status != 1 or found is None:
        raise AssertionError(f"input {stdin!r}: exit status {status}, standard error {err!r}")
    return found


def shows_output(line):
    encoded = line.encode()
    return program.PROMPT in encoded or program.holds_report(encoded)


class Examples(unittest.TestCase):
    def assertSessions(self, found, names):
        """The examples of one text, those of the build under test, in their
        order, in one folder where the program stands for the names."""
        with Terminal(names) as terminal:
            for command, screen in (session for session in found if is_wasm_example(session) == WASM):
                with self.subTest(command=command):
                    shown = terminal.session(command, screen)
                    self.assertEqual(program.masked_positions(shown).decode(errors="replace"),
                                     program.masked_positions(screen).decode(errors="replace"))

    def test_markdown_examples(self):
        self.assertTrue(markdown_examples(README), f"no console example in {README}")
        for path in MARKDOWN:
            with self.subTest(text=path):
                self.assertSessions(markdown_examples(path), [first_command_builds()] if path == README
                                    else ["build/sphere"])

    def test_the_builds_examples_are_there(self):
        # Each build runs some: the native ones the README's, the
        # WebAssembly one those of the page's text.
        found = [session for path in MARKDOWN for session in markdown_examples(path)]
        self.assertTrue([session for session in found if is_wasm_example(session) == WASM], found)

    def test_manual_page_examples(self):
        if WASM:
            self.skipTest("the manual page's examples run the installed program, a native one")
        self.assertTrue(page_examples(), "no console example in the manual page")
        self.assertSessions(page_examples(), ["installed"])

    def test_program_output_is_shown_only_in_examples(self):
        # What the program writes appears only in examples, where it is run.
        blocks = [block for path in MARKDOWN for block in markdown_blocks(read_text(path))]
        blocks += page_blocks(read_text(PAGE))
        for block in blocks:
            if any(shows_output(line) for line in block):
                self.assertTrue(block[0].startswith("$ "), block)


class ReleaseFiles(unittest.TestCase):
    def test_the_readme_names_the_files_of_each_cpu(self):
        # The README's table of release files: one line for each Linux CPU of
        # cmake/cross-targets, with its Debian package (by its Debian
        # architecture) and its static archive (by its name), and no other.
        table = read_text(os.path.join(os.path.dirname(README), "cmake", "cross-targets"))
        cpus = {(row.split()[1], row.split()[0]) for row in table.splitlines() if row.strip() and not row.startswith("#")}
        named = re.findall(r"`sphere_VERSION_([^`]+)\.deb` \| `sphere-VERSION-linux-([^`]+)\.tar\.gz`", read_text(README))
        self.assertEqual(sorted(named), sorted(cpus))


class ManualPageRules(unittest.TestCase):
    """The rules and limits stated in the manual page's running text."""

    @classmethod
    def setUpClass(cls):
        cls.prose = page_prose(read_text(PAGE))
        cls.at_store = failure(b"1e309\n")[1]
        cls.at_volume = failure(b"1e120\n")[1]

    @classmethod
    def figure(cls, mark):
        return marked_figure(read_text(PAGE), mark)

    def stated(self, pattern):
        found = re.search(pattern, self.prose)
        self.assertIsNotNone(found, f"the manual page no longer says {pattern!r}")
        return found

    def test_numbers_and_not_numbers(self):
        listed = r"((?:“[^”]*”, )*“[^”]*”)"
        found = self.stated(r"Numbers: " + listed + r"\. Not numbers: " + listed + r"\.")
        numbers, not_numbers = (re.findall(r"“([^”]*)”", part) for part in found.groups())
        for token in numbers:
            with self.subTest(number=token):
                self.assertIsNone(failure(token.encode() + b"\n"))
        for token in not_numbers:
            with self.subTest(not_number=token):
                self.assertEqual(failure(token.encode() + b"\n")[::2], ("EInOutError", "Invalid numeric input"))

    def assertFailsAt(self, text, position):
        found = failure(text.encode() + b"\n")
        self.assertIsNotNone(found, text)
        self.assertEqual((found[0], found[1]), ("EOverflow", position), text)

    def test_extended_range(self):
        limit = int(self.figure("infinite from"))
        self.assertEqual(int(self.figure("zero from")), -limit)
        for text in (f"1e{-limit}", f"10e{-limit - 1}"):
            with self.subTest(text=text):
                self.assertEqual(run(text.encode() + b"\n")[:2], (0, program.RADIUS_ZERO))
        digits, power = scientific(self.figure("extended range"))
        infinite = program.lines(b"   +Inf", b"   +Inf", b"   +Inf")
        for text in (f"1e{limit}", f"0.1e{limit + 1}", f"5e{limit}"):
            with self.subTest(text=text):
                self.assertEqual(run(text.encode() + b"\n")[:2], (0, infinite))
        # Short of the exponent's limit, a value beyond the extended range
        # fails at the conversion; one within it only at the store.
        at_conversion = failure(f"10e{limit - 1}\n".encode())
        self.assertEqual(at_conversion[0], "EOverflow")
        self.assertNotEqual(at_conversion[1], self.at_store)
        step = decimal.Decimal(1).scaleb(-(len(digits) - 2))
        self.assertFailsAt(f"{decimal.Decimal(digits) + step}e{power}", at_conversion[1])
        self.assertFailsAt(f"{decimal.Decimal(digits) - step}e{power}", self.at_store)

    def test_largest_radius(self):
        digits, power = scientific(self.figure("largest radius"))
        step = decimal.Decimal(1).scaleb(-(len(digits) - 2))
        exact = 2 ** 1024 - 2 ** 970
        self.assertLess(abs(fractions.Fraction(f"{digits}e{power}") - exact),
                        fractions.Fraction(step) * 10 ** int(power))
        # Just below it the radius is stored, as the largest double, and its
        # volume fails.
        for sign in ("", "-"):
            with self.subTest(sign=sign):
                self.assertFailsAt(f"{sign}{digits}e{power}", self.at_store)
                self.assertFailsAt(f"{sign}{decimal.Decimal(digits) - step}e{power}", self.at_volume)

    def test_largest_radius_with_a_volume(self):
        digits, power = scientific(self.figure("volume limit"))
        typed = self.figure("typed below")
        limit = float(f"{digits}e{power}")
        self.assertLess(fractions.Fraction(typed), fractions.Fraction(f"{digits}e{power}"))
        for sign in ("", "-"):
            with self.subTest(sign=sign):
                self.assertFailsAt(f"{sign}{digits}e{power}", self.at_volume)
                self.assertFailsAt(f"{sign}{typed}", self.at_volume)
                self.assertIsNone(failure(f"{sign}{math.nextafter(limit, 0)!r}\n".encode()))

    def test_surface_limit_lies_beyond_the_volumes(self):
        self.assertFailsAt("{}e{}".format(*scientific(self.figure("surface limit"))), self.at_volume)


if __name__ == "__main__":
    unittest.main(verbosity=2)
