#!/usr/bin/env python3
"""Tests of the WebAssembly build under node that blackbox.py has no case for:
the console on a pseudo-terminal and a read that returns what is there.

usage: wasm.py SPHERE_JS [unittest options]

SPHERE_RUNNER is the command that runs SPHERE_JS (node).
"""

import os
import shlex
import subprocess
import sys
import unittest

import deadlines
from terminal import open_terminal
import program
from program import PROMPT, RADIUS_ONE

PROGRAM = os.path.abspath(sys.argv.pop(1))
COMMAND = shlex.split(os.environ.get("SPHERE_RUNNER", "node")) + [PROGRAM]
REPORT = program.report_pattern(rb"sphere")


class Console(unittest.TestCase):
    """The program on a pseudo-terminal, as in a terminal window."""

    def setUp(self):
        self.master, slave = open_terminal()
        self.process = subprocess.Popen(COMMAND, stdin=slave, stdout=slave, stderr=subprocess.PIPE)
        os.close(slave)
        self.shown = b""

    def tearDown(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.process.stderr.close()
        os.close(self.master)

    def wait_for(self, text):
        """Reads what the terminal shows until it holds text."""
        self.shown += deadlines.read_until(self.master, lambda data: text in self.shown + data,
                                           f"{text!r} on the terminal")

    def read_to_the_end(self):
        """Reads what the terminal shows until the program has closed it."""
        self.shown += deadlines.read_to_end(self.master, "the end of the program's output")

    def test_dialogue_on_a_terminal(self):
        self.wait_for(PROMPT)
        os.write(self.master, b"2\n")
        # The result lines come at once, before the closing line is typed.
        self.wait_for(b"povrch je  50.27")
        self.assertIsNone(self.process.poll())
        os.write(self.master, b"\n")
        self.assertEqual(deadlines.wait(self.process, "the end of the run"), 0)
        self.read_to_the_end()
        # The terminal echoes what is typed, and adds a CR to each LF.
        self.assertEqual(self.shown.replace(b"\r", b""),
                         b"zadejte r:2\npolomer:   2.00\nobjem je:  33.51\npovrch je  50.27\n\n")


class Reads(unittest.TestCase):
    def test_a_read_returns_what_the_pipe_holds(self):
        # Both lines are there and the pipe stays open: the run ends without
        # waiting for more input or for its end.
        process = subprocess.Popen(COMMAND, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            process.stdin.write(b"1\n\n")
            process.stdin.flush()
            self.assertEqual(deadlines.wait(process, "the end of the run"), 0)
            self.assertEqual(process.stdout.read(), RADIUS_ONE)
        finally:
            if process.poll() is None:
                process.kill()
            process.stdin.close()
            process.stdout.close()
            process.wait()


class StandardOutput(unittest.TestCase):
    def test_missing_output_fails_as_natively(self):
        # Node opens a missing descriptor 1 on /dev/null before the program
        # starts; the program still finds it missing, and reports it as the
        # native program does (105). /dev/null given by the shell is output.
        with open(os.devnull, "wb") as null:
            for name, options, status, message in [
                ("closed", {"preexec_fn": lambda: os.close(1)}, 1, "I/O error 105"),
                ("/dev/null", {"stdout": null}, 0, None),
            ]:
                with self.subTest(output=name):
                    run = subprocess.run(COMMAND, input=b"1\n\n", stderr=subprocess.PIPE, timeout=60, **options)
                    self.assertEqual(run.returncode, status, run.stderr)
                    found = program.parse_report(REPORT, run.stderr)
                    self.assertEqual(found and found[2], message, run.stderr)


if __name__ == "__main__":
    unittest.main()
