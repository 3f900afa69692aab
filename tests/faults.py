#!/usr/bin/env python3
"""Every read and write request of the program driven through its failure
path: the test build of the program (sphere_faulty) fails the request named
in SPHERE_FAULTS with an error number, or cuts it short. Each run must end in
the right report and exit status, with the output written before the failure
exactly once and in order, and a short write completed.

The program itself has no such seam; with PROGRAM given, strace fails its
system calls instead, and it must report as the test build does.

usage: faults.py FAULTY_PROGRAM [PROGRAM] [unittest options]

SPHERE_RUNNER, when set, is a command that runs the programs (an emulator for
binaries of another machine); the strace tests are skipped then.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import termios
import unittest

import deadlines
from terminal import open_terminal
import program
from program import PROMPT, RADIUS_ONE, RADIUS_ZERO

PROGRAM = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
RELEASE = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 and not sys.argv[1].startswith("-") else None
MODULE = os.path.basename(PROGRAM or "sphere_faulty").encode()
RUNNER = shlex.split(os.environ.get("SPHERE_RUNNER", ""))

REPORT = program.report_pattern(re.escape(MODULE) + rb"|sphere")
EIO, ENOENT, EINTR, EBADF, EAGAIN, EPIPE, ENOSPC = 5, 2, 4, 9, 11, 32, 28


def run(faults, stdin=b"1\n\n", console=False):
    """Runs the test build with SPHERE_FAULTS set; standard output is a pipe,
    or a pseudo-terminal (a character device) for console=True. Returns
    (exit status, stdout bytes, stderr bytes)."""
    env = dict(os.environ, SPHERE_FAULTS=",".join(faults))
    if not console:
        result = deadlines.run(RUNNER + [PROGRAM], f"the end of a run with faults {faults}", input=stdin,
                               capture_output=True, env=env)
        return result.returncode, result.stdout, result.stderr
    master, slave = open_terminal(output_off=termios.OPOST)  # bytes as written
    try:
        result = deadlines.run(RUNNER + [PROGRAM], f"the end of a run on a terminal with faults {faults}",
                               input=stdin, stdout=slave, stderr=subprocess.PIPE, env=env)
        os.close(slave)
        slave = None
        out = deadlines.read_to_end(master, "the end of the output on the terminal")
        return result.returncode, out, result.stderr
    finally:
        if slave is not None:
            os.close(slave)
        os.close(master)


def report(stderr):
    """(class, position, message) of a whole report, or None."""
    return program.parse_report(REPORT, stderr)


class Case(unittest.TestCase):
    def assertReport(self, err, message, name="EInOutError"):
        found = report(err)
        self.assertIsNotNone(found, err)
        self.assertEqual((found[0], found[2]), (name, message))
        return found[1]


class ReadRequests(Case):
    # One byte per request, so that every byte of the input is a request of
    # its own: the radius, the rest of its line, the closing line.
    STDIN = b"  1\r\n\n"
    ONE_BYTE = "read@*=short1"

    def failing(self, request, error=EIO):
        return run([f"read@{request}={error}", self.ONE_BYTE], self.STDIN)

    def test_one_byte_requests_change_nothing(self):
        for stdin in (self.STDIN, b"2.5\r7\n9\n", b"   2.5xyz\n", b"2.5\x1a7\n", b""):
            self.assertEqual(run([self.ONE_BYTE], stdin), run([], stdin), stdin)

    def test_every_request_failing_is_reported_at_its_statement(self):
        input_statement = self.STDIN.index(b"\n") + 1  # requests through the first LF
        requests = len(self.STDIN)                     # the closing line's LF is the last
        invalid_number_position = report(run([], b"abc\n")[2])[1]
        closing_positions = set()
        for request in range(1, requests + 1):
            status, out, err = self.failing(request)
            position = self.assertReport(err, "I/O error 5")
            self.assertEqual(status, 1)
            if request <= input_statement:
                self.assertEqual(out, PROMPT, request)
                self.assertEqual(position, invalid_number_position, request)
            else:
                self.assertEqual(out, RADIUS_ONE, request)
                closing_positions.add(position)
        self.assertEqual(len(closing_positions), 1)
        self.assertNotIn(invalid_number_position, closing_positions)
        # One request more than the input has bytes is never made.
        self.assertEqual(self.failing(requests + 1), run([], self.STDIN))

    def test_the_request_after_a_failure_asks_again(self):
        # The failed request returned nothing, so the number reads as zero;
        # the rest of the line is still read, by requests of their own, and
        # the failure is reported once the line is done. The code left last
        # is the one reported: that of the second request, when it fails too.
        status, out, err = run(["read@1=5"], b"1\n\n")
        self.assertEqual((status, out), (1, PROMPT))
        self.assertReport(err, "I/O error 5")
        status, out, err = run(["read@1=5", f"read@2={ENOSPC}"], b"1\n\n")
        self.assertEqual((status, out), (1, PROMPT))
        self.assertReport(err, "I/O error 28")

    def test_error_numbers_and_their_messages(self):
        for error, message in [(ENOENT, "File not found"), (EBADF, "I/O error 9"), (ENOSPC, "I/O error 28")]:
            status, out, err = self.failing(1, error)
            self.assertEqual((status, out), (1, PROMPT))
            self.assertReport(err, message)

    def test_interrupted_requests_are_repeated(self):
        self.assertEqual(run([f"read@1={EINTR}", f"read@2={EINTR}", self.ONE_BYTE],
                             self.STDIN), run([], self.STDIN))

    def test_requests_that_would_wait_are_made_again(self):
        # EAGAIN: a non-blocking descriptor with nothing yet; the program
        # waits until it is ready and asks again.
        for faults in ([f"read@1={EAGAIN}"], [f"read@1={EAGAIN}", f"read@2={EAGAIN}", self.ONE_BYTE],
                       [f"read@3={EAGAIN}", self.ONE_BYTE]):
            self.assertEqual(run(faults, self.STDIN), run([], self.STDIN), faults)

    def test_read_error_pending_when_the_number_overflows(self):
        # The request after the radius's last byte fails, then the radius
        # overflows as it is stored: the read error, left before the overflow,
        # is the one reported, once the prompt has gone out to the pipe.
        status, out, err = run(["read@2=5"], b"1e309")
        self.assertEqual((status, out), (1, PROMPT))
        self.assertReport(err, "I/O error 5")

    def test_broken_pipe_is_end_of_input(self):
        self.assertEqual(self.failing(1, EPIPE), (0, RADIUS_ZERO, b""))
        # Within the token: the digits read so far are the number.
        self.assertEqual(run([f"read@2={EPIPE}", self.ONE_BYTE], b"10\n\n")[:2],
                         (0, RADIUS_ONE))


class WriteRequests(Case):
    def test_console_request_failing_keeps_the_earlier_statements(self):
        # At a console every statement is one request: the prompt, then a line each.
        pieces = program.statements(RADIUS_ONE)
        positions = []
        for request in range(1, len(pieces) + 1):
            status, out, err = run([f"write@{request}={EIO}"], console=True)
            self.assertEqual((status, out), (1, b"".join(pieces[:request - 1])), request)
            positions.append(self.assertReport(err, "I/O error 5"))
        self.assertEqual(len(set(positions)), len(positions), positions)
        self.assertEqual(run([f"write@{len(pieces) + 1}={EIO}"], console=True), (0, RADIUS_ONE, b""))

    def test_pipe_final_request_failing_is_reported(self):
        status, out, err = run([f"write@1={ENOSPC}"])
        self.assertEqual((status, out), (1, b""))
        self.assertReport(err, "I/O error 28")

    def test_write_out_before_the_report_failing_replaces_the_report(self):
        invalid_number_position = report(run([], b"abc\n")[2])[1]
        status, out, err = run([f"write@1={EIO}"], b"abc\n")
        self.assertEqual((status, out), (1, b""))
        self.assertNotEqual(self.assertReport(err, "I/O error 5"), invalid_number_position)

    def test_report_requests_failing_lose_only_their_own_bytes(self):
        _, _, whole = run([], b"abc\n")
        self.assertTrue(whole.endswith(b".\r\n\r\n"))
        self.assertEqual(run([f"write@2={EIO}"], b"abc\n"), (1, PROMPT, b"\r\n"))
        self.assertEqual(run([f"write@3={EIO}"], b"abc\n"), (1, PROMPT, whole[:-2]))

    def test_short_requests_are_completed(self):
        # The write requests of each run: a pipe gets its output in one, a
        # console one per statement, the report two more.
        cases = [(b"1\n\n", False, 1), (b"1\n\n", True, 4), (b"abc\n", False, 3), (b"abc\n", True, 3),
                 (b"1e400\n", True, 3)]
        for stdin, console, requests in cases:
            clean = run([], stdin, console)
            self.assertNotEqual(run([f"write@{requests}={EIO}"], stdin, console), clean, "the last request")
            self.assertEqual(run([f"write@{requests + 1}={EIO}"], stdin, console), clean, "one request more")
            for request in range(1, requests + 1):
                for limit in (1, 7):
                    self.assertEqual(run([f"write@{request}=short{limit}"], stdin, console), clean,
                                     (stdin, console, request, limit))
            self.assertEqual(run(["write@*=short1"], stdin, console), clean, (stdin, console))

    def test_interrupted_requests_are_repeated(self):
        for console in (False, True):
            self.assertEqual(run([f"write@1={EINTR}", f"write@2={EINTR}"], console=console),
                             run([], console=console))

    def test_requests_that_would_wait_are_made_again(self):
        # A full pipe left in non-blocking mode: the request is made again
        # once the output can take bytes, the report's requests too.
        for stdin, console in [(b"1\n\n", False), (b"1\n\n", True), (b"abc\n", False)]:
            clean = run([], stdin, console)
            self.assertEqual(run([f"write@1={EAGAIN}", f"write@2={EAGAIN}", f"write@4={EAGAIN}"], stdin, console),
                             clean, (stdin, console))

    def test_request_that_writes_nothing_fails_as_an_input_output_error(self):
        # A request that moves no byte of a non-empty rest would be retried
        # for ever; it fails as EIO would, report and position alike: at a
        # console the prompt's and a result line's request, on a pipe the
        # final write-out, and the report's own requests, which lose their
        # bytes only.
        cases = [(b"1\n\n", True, 1), (b"1\n\n", True, 3), (b"1\n\n", False, 1), (b"abc\n", False, 2),
                 (b"abc\n", True, 3)]
        for stdin, console, request in cases:
            with self.subTest(stdin=stdin, console=console, request=request):
                failed = run([f"write@{request}={EIO}"], stdin, console)
                self.assertEqual(failed[0], 1)
                self.assertEqual(run([f"write@{request}=short0"], stdin, console), failed)
        status, out, err = run(["write@1=short0"], console=True)
        self.assertEqual((status, out), (1, b""))
        self.assertReport(err, "I/O error 5")
        status, out, err = run(["write@1=short0"])
        self.assertEqual((status, out), (1, b""))
        self.assertReport(err, "I/O error 5")


@unittest.skipUnless(RELEASE and not RUNNER and shutil.which("strace"), "needs the native program itself and strace")
class SystemCallsOfTheProgram(Case):
    """strace fails a system call of the program itself; the outcome is the
    test build's, but for the position, which is the program's own."""

    def traced(self, options, stdin):
        with tempfile.NamedTemporaryFile("r") as log:
            result = deadlines.run(["strace", "-qq", "-o", log.name] + options + [RELEASE],
                                   f"the end of a traced run with {options}", input=stdin, capture_output=True)
            return result.returncode, result.stdout, result.stderr, log.read()

    def outcome(self, status, out, err):
        found = report(err)
        return status, out, found and (found[0], found[2])

    def test_the_program_itself_has_no_seam(self):
        env = dict(os.environ, SPHERE_FAULTS="read@1=5,write@1=5,write@*=short1")
        result = deadlines.run(RUNNER + [RELEASE], "the end of a run of the program itself", input=b"1\n\n",
                               capture_output=True, env=env)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, RADIUS_ONE, b""))

    def test_failed_read_of_standard_input(self):
        # The loader reads its libraries first: the request to fail is the
        # first read of descriptor 0 in a clean trace.
        log = self.traced(["-e", "trace=read"], b"1\n\n")[3].splitlines()
        request = 1 + next(i for i, line in enumerate(log) if line.startswith("read(0,"))
        status, out, err, _ = self.traced(["-e", "trace=read", "-e", f"inject=read:error=EIO:when={request}"],
                                          b"1\n\n")
        self.assertEqual(self.outcome(status, out, err), self.outcome(*run(["read@1=5"])))
        self.assertEqual(self.outcome(status, out, err), (1, PROMPT, ("EInOutError", "I/O error 5")))

    def test_failed_writes(self):
        for stdin, request, error in [(b"1\n\n", 1, "ENOSPC"), (b"abc\n", 1, "EIO"), (b"abc\n", 2, "EIO")]:
            status, out, err, _ = self.traced(["-e", "trace=write", "-e",
                                               f"inject=write:error={error}:when={request}"], stdin)
            number = {"ENOSPC": ENOSPC, "EIO": EIO}[error]
            self.assertEqual(self.outcome(status, out, err),
                             self.outcome(*run([f"write@{request}={number}"], stdin)), (stdin, request))
            self.assertEqual(status, 1)


if __name__ == "__main__":
    if PROGRAM is None or not os.path.exists(PROGRAM):
        sys.exit("usage: faults.py FAULTY_PROGRAM")
    unittest.main(verbosity=2)
