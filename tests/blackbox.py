#!/usr/bin/env python3
"""Black-box tests of the built program: real pipes, files, descriptors and a
pseudo-terminal, bytes compared exactly.

usage: blackbox.py PROGRAM [unittest options]

SPHERE_RUNNER, when set, is a command that runs PROGRAM (an emulator for a
binary of another machine); tests that look into the running process itself
are skipped then. SPHERE_TARGET names the operating system the binary is for
("linux", the default, or "windows", or "node" for the WebAssembly build);
SPHERE_LAUNCHER is the Windows program that starts it with handles of a kind
only Windows has.
"""

import errno
import fcntl
import os
import re
import resource
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import tty
import unittest

import deadlines
from terminal import open_terminal
import program
from program import PROMPT, RADIUS_ONE, RADIUS_ZERO, lines
import failing_places

PROGRAM = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
RUNNER = shlex.split(os.environ.get("SPHERE_RUNNER", ""))
MODULE = os.environ.get("SPHERE_MODULE", os.path.basename(PROGRAM or "sphere")).encode()
NATIVE = not RUNNER
TARGET = os.environ.get("SPHERE_TARGET", "linux")
# The file that holds the failing places: the program, or under node the
# module beside its script.
PLACES = os.path.splitext(PROGRAM)[0] + ".wasm" if PROGRAM and TARGET == "node" else PROGRAM
LAUNCHER = os.environ.get("SPHERE_LAUNCHER")

# The messages for faults made on the Unix side of the process. A Windows
# program under wine sees them through wine's translation of Unix errors:
# ENOSPC is ERROR_DISK_FULL (112), EPIPE ERROR_PIPE_NOT_CONNECTED (233), EBADF
# ERROR_INVALID_HANDLE (6), and a directory read gives ERROR_INVALID_FUNCTION (1).
FAULT_MESSAGES = {
    "linux": {"full device": "I/O error 28", "no reader": "I/O error 32", "read-only output": "I/O error 9",
              "directory input": "I/O error 21", "write-only input": "I/O error 9", "file size limit": "I/O error 27"},
    "windows": {"full device": "I/O error 112", "no reader": "I/O error 233", "read-only output": "I/O error 6",
                "directory input": "I/O error 1", "write-only input": "I/O error 6"},
}
FAULT_MESSAGES["node"] = FAULT_MESSAGES["linux"]  # node passes on the host's error numbers
FAULT_MESSAGES = FAULT_MESSAGES[TARGET]

# Under wine a closed descriptor does not stay closed: wine's own files take
# its number. The Windows tests hand the program missing handles instead.
unix_descriptors_only = unittest.skipIf(TARGET == "windows", "a closed descriptor is no Windows notion")

REPORT = program.report_pattern(re.escape(MODULE))


def command():
    return RUNNER + [PROGRAM]


def run(stdin=b"", **kwargs):
    """Runs the program with stdin bytes on a pipe (or as given) and pipes
    for its outputs. Returns (exit status, stdout bytes, stderr bytes)."""
    options = dict(stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    options.update(kwargs)
    data = stdin if isinstance(stdin, bytes) else None
    if data is None:
        options["stdin"] = stdin
    result = deadlines.run(command(), f"the end of a run on input {stdin!r}", input=data, **options)
    return result.returncode, result.stdout, result.stderr


def closing(descriptor):
    """A preexec function that closes a descriptor in the child."""
    return lambda: os.close(descriptor)


def run_closed(descriptor, stdin, **kwargs):
    """run with DESCRIPTOR closed in the child. A library preloaded into every
    process (libfaketime, as reprotest varies the time) opens files as it
    starts, which take the lowest free descriptor, the closed one: the
    program runs without it."""
    environment = {name: value for name, value in os.environ.items() if name != "LD_PRELOAD"}
    return run(stdin, preexec_fn=closing(descriptor), env=environment, **kwargs)


def report(stderr):
    """(class, position, message) of a report, or None."""
    return program.parse_report(REPORT, stderr)


def read_available(descriptor):
    """Everything that can be read now, without waiting."""
    flags = fcntl.fcntl(descriptor, fcntl.F_GETFL)
    fcntl.fcntl(descriptor, fcntl.F_SETFL, flags | os.O_NONBLOCK)
    data = b""
    try:
        while True:
            chunk = os.read(descriptor, 4096)
            if not chunk:
                break
            data += chunk
    except OSError as error:
        if error.errno not in (errno.EAGAIN, errno.EIO):
            raise
    finally:
        fcntl.fcntl(descriptor, fcntl.F_SETFL, flags)
    return data


class Dialogue(unittest.TestCase):
    def test_radius_one_gives_exactly_63_bytes(self):
        status, out, err = run(b"1\n\n")
        self.assertEqual((status, out, err), (0, RADIUS_ONE, b""))

    def test_result_lines(self):
        cases = [
            (b"2\n\n", b"   2.00", b"  33.51", b"  50.27"),
            (b"10\n", b"  10.00", b"4188.79", b"1256.64"),
            (b"-2\n", b"  -2.00", b" -33.51", b"  50.27"),
            (b"1e12\n", b"1000000000000.00", b" 4.2E+0036", b"12566370614359173550000000.00"),
            (b"-0\n", b"  -0.00", b"  -0.00", b"   0.00"),
            (b"1e5120\n", b"   +Inf", b"   +Inf", b"   +Inf"),
            (b"-1e5120\n", b"   -Inf", b"   -Inf", b"   +Inf"),
            (b"959.64\n", b" 959.64", b"3701805833.71", b"11572482.91"),
            (b"1e-320\n", b"   0.00", b"   0.00", b"   0.00"),
            (b"1.7976931348623157e308\r\n", b" 1.8E+0308", None, None),
            # The longest run: a volume field of 41 characters, 127 bytes in all.
            (b"-681000000000\n", b"-681000000000.00",
             b"-1322908920764282192000000000000000000.00", b"5827792602485824490000000.00"),
            # Blanks, control bytes and empty lines before the number.
            (b"\n \t\r\n\x00\x01  2.5\n", b"   2.50", b"  65.45", b"  78.54"),
            (b"\x1f\x0b\x0c2.5\x1f9\n", b"   2.50", b"  65.45", b"  78.54"),  # every byte 0 to 32 is a blank
            (b"2.5 xyz\n", b"   2.50", b"  65.45", b"  78.54"),
            (b"2.\n5\n", b"   2.00", b"  33.51", b"  50.27"),
            (b"2.5\x1a7\n", b"   2.50", b"  65.45", b"  78.54"),
            (b"2.5\r7\n9\n", b"   2.50", b"  65.45", b"  78.54"),
            (b"2.5", b"   2.50", b"  65.45", b"  78.54"),
            # End of input before a number gives zero.
            (b"", b"   0.00", b"   0.00", b"   0.00"),
            (b" \n\t\n", b"   0.00", b"   0.00", b"   0.00"),
            (b"\x1a5\n", b"   0.00", b"   0.00", b"   0.00"),
            # Reads of the input buffer's size (128 bytes), the number in the
            # next one: the byte after a full buffer waits for that read.
            (b" " * 127 + b"1\n\n", b"   1.00", b"   4.19", b"  12.57"),
            (b" " * 128 + b"1\n\n", b"   1.00", b"   4.19", b"  12.57"),
            (b" " * 128 + b"\0" + b"1\n\n", b"   1.00", b"   4.19", b"  12.57"),
            # A token of exactly 64 bytes is still converted.
            (b"1" + b"0" * 63 + b"\n", b" 1.0E+0063", b" 4.2E+0189", b" 1.3E+0127"),
        ]
        for stdin, radius, volume, surface in cases:
            with self.subTest(stdin=stdin):
                status, out, err = run(stdin)
                if volume is None:  # the radius fits, its volume does not
                    self.assertEqual((status, out), (1, PROMPT))
                    self.assertEqual(report(err)[0], "EOverflow")
                    continue
                self.assertEqual((status, out, err), (0, lines(radius, volume, surface), b""))

    def test_failing_radii_report_after_the_prompt(self):
        invalid = ("EInOutError", "Invalid numeric input")
        overflow = ("EOverflow", "Floating point overflow")
        cases = [
            (b"abc\n\n", invalid),
            (b"   2.5xyz\n1\n", invalid),
            (b"0x10\n", invalid),
            (b"3,5\n", invalid),
            (b"\xc3\xa9\n", invalid),
            # DEL (127) is no blank: it is part of the number.
            (b"2.5\x7f\n", invalid),
            (b"\x7f2.5\n", invalid),
            (b"2.5\x80\n", invalid),
            # Longer than 64 bytes: rejected, not cut.
            (b"1" + b"0" * 64 + b"\n", invalid),
            (b"1" + b"0" * 69 + b"\n", invalid),
            (b"1e4933\n", overflow),          # at the conversion
            (b"0.5e5120\n", overflow),
            (b"1e309\n", overflow),           # at the store into a double
            (b"-1e309\n", overflow),
            (b"1.7976931348623159e308\n", overflow),
            (b"1e120\n", overflow),           # at the volume
            (b"-3.5011360199783605e102\n", overflow),
            (b"4e153\n", overflow),
        ]
        for stdin, (name, message) in cases:
            with self.subTest(stdin=stdin):
                status, out, err = run(stdin)
                self.assertEqual((status, out), (1, PROMPT))
                found = report(err)
                self.assertIsNotNone(found, err)
                self.assertEqual((found[0], found[2]), (name, message))

    def test_the_largest_radius_with_a_volume(self):
        status, out, err = run(b"3.5011360199783600e102\n")
        self.assertEqual(status, 0, err)
        self.assertIn(b"objem je: 1.8E+0308\r\n", out)

    def test_output_to_a_file_is_the_63_bytes(self):
        with tempfile.TemporaryFile() as f:
            status, _, err = run(b"1\n\n", stdout=f)
            f.seek(0)
            self.assertEqual((status, f.read(), err), (0, RADIUS_ONE, b""))

    def test_input_from_a_file(self):
        with tempfile.TemporaryFile() as f:
            f.write(b"  10\r\n\r\n")
            f.seek(0)
            status, out, _ = run(f)
        self.assertEqual((status, out), (0, lines(b"  10.00", b"4188.79", b"1256.64")))


class Faults(unittest.TestCase):
    def assertReport(self, err, name, message):
        found = report(err)
        self.assertIsNotNone(found, err)
        self.assertEqual((found[0], found[2]), (name, message))
        return found[1]

    @unix_descriptors_only
    def test_closed_standard_input(self):
        status, out, err = run_closed(0, None)
        if TARGET == "node":  # node opens it on /dev/null: an empty input
            self.assertEqual((status, out, err), (0, RADIUS_ZERO, b""))
        else:
            self.assertEqual((status, out), (1, PROMPT))
            self.assertReport(err, "EInOutError", "I/O error 104")

    @unix_descriptors_only
    def test_closed_standard_output_is_105(self):
        status, _, err = run_closed(1, b"1\n\n", stdout=None)
        self.assertEqual(status, 1)
        self.assertReport(err, "EInOutError", "I/O error 105")

    def test_full_device_fails_at_the_prompt(self):
        with open("/dev/full", "wb") as full:
            status, _, err = run(b"1\n\n", stdout=full)
        self.assertEqual(status, 1)
        self.assertReport(err, "EInOutError", FAULT_MESSAGES["full device"])

    def test_pipe_without_reader_is_reported(self):
        reader, writer = os.pipe()
        os.close(reader)
        try:
            status, _, err = run(b"1\n\n", stdout=writer)
        finally:
            os.close(writer)
        self.assertEqual(status, 1)
        self.assertReport(err, "EInOutError", FAULT_MESSAGES["no reader"])

    @unittest.skipIf(TARGET == "windows", "a Windows program has no file size limit (ulimit -f)")
    def test_file_size_limit_is_reported(self):
        # Beyond the limit (ulimit -f) the system fails the write with EFBIG
        # (27) and, unless it is ignored, sends SIGXFSZ, which would end the
        # process without a report.
        def no_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0))
        with tempfile.TemporaryFile() as f:
            status, _, err = run(b"1\n\n", stdout=f, preexec_fn=no_file_size)
            self.assertEqual(os.fstat(f.fileno()).st_size, 0)
        self.assertEqual(status, 1, err)
        self.assertReport(err, "EInOutError", FAULT_MESSAGES["file size limit"])

    def test_failed_final_write_to_a_file_is_reported(self):
        # A file gets the whole output in the last request; a read-only one
        # refuses it, which must not pass for success.
        with tempfile.NamedTemporaryFile() as f, open(f.name, "rb") as read_only:
            status, _, err = run(b"1\n\n", stdout=read_only)
        self.assertEqual(status, 1)
        self.assertReport(err, "EInOutError", FAULT_MESSAGES["read-only output"])

    def test_directory_as_standard_input_fails(self):
        descriptor = os.open("/", os.O_RDONLY | os.O_DIRECTORY)
        try:
            status, out, err = run(descriptor)
        finally:
            os.close(descriptor)
        self.assertEqual((status, out), (1, PROMPT))
        self.assertReport(err, "EInOutError", FAULT_MESSAGES["directory input"])

    def test_write_only_standard_input_fails(self):
        with open(os.devnull, "wb") as write_only:
            status, out, err = run(write_only)
        self.assertEqual((status, out), (1, PROMPT))
        self.assertReport(err, "EInOutError", FAULT_MESSAGES["write-only input"])

    def test_closed_standard_error_shows_nothing_and_exits_1(self):
        status, out, err = run_closed(2, b"abc\n", stderr=None)
        self.assertEqual((status, out), (1, PROMPT))

    def test_output_and_error_on_one_file_hold_prompt_then_report(self):
        with tempfile.TemporaryFile() as f:
            status, _, _ = run(b"abc\n", stdout=f, stderr=f)
            f.seek(0)
            data = f.read()
        self.assertEqual(status, 1)
        self.assertTrue(data.startswith(PROMPT), data)
        self.assertReport(data[len(PROMPT):], "EInOutError", "Invalid numeric input")

    def test_each_failure_names_its_own_place(self):
        failing_places.check(PLACES, command())
        self.assertEqual(report(run(b"xyz\n")[2])[1], report(run(b"abc\n")[2])[1])


def full_pipe():
    """(reader, writer) of a pipe whose writer is non-blocking and which holds
    all it can, and the bytes it holds."""
    reader, writer = os.pipe()
    os.set_blocking(writer, False)
    held = b""
    for chunk in (b"f" * 4096, b"f"):
        try:
            while True:
                held += chunk[:os.write(writer, chunk)]
        except BlockingIOError:
            pass
    return reader, writer, held


@unittest.skipIf(TARGET == "windows", "a Windows handle has no non-blocking mode")
class NonBlockingDescriptors(unittest.TestCase):
    """A descriptor that another program left in non-blocking mode: the
    program waits for it as for any other."""

    LATE = 0.5  # seconds

    def test_input_that_comes_late(self):
        reader, writer = os.pipe()
        try:
            os.set_blocking(reader, False)
            process = subprocess.Popen(command(), stdin=reader, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            os.close(reader)
            reader = None
            time.sleep(self.LATE)
            try:
                os.write(writer, b"1\n\n")
            except BrokenPipeError:  # the program has ended: its status and report tell why
                pass
            os.close(writer)
            writer = None
            out, err = deadlines.communicate(process, "the end of a run whose input came late")
        finally:
            for descriptor in (reader, writer):
                if descriptor is not None:
                    os.close(descriptor)
        self.assertEqual((process.returncode, out, err), (0, RADIUS_ONE, b""))

    def test_output_read_late(self):
        reader, writer, held = full_pipe()
        try:
            process = subprocess.Popen(command(), stdin=subprocess.PIPE, stdout=writer, stderr=subprocess.PIPE)
            os.close(writer)
            writer = None
            process.stdin.write(b"1\n\n")
            process.stdin.close()
            time.sleep(self.LATE)
            out = deadlines.read_to_end(reader, "the end of the output read late")
            status = deadlines.wait(process, "the end of a run whose output was read late")
            err = process.stderr.read()
            process.stderr.close()
        finally:
            os.close(reader)
            if writer is not None:
                os.close(writer)
        self.assertEqual((status, err), (0, b""))
        self.assertEqual((len(out), out[len(held):]), (len(held) + len(RADIUS_ONE), RADIUS_ONE))


@unittest.skipUnless(NATIVE and TARGET == "linux", "runs the Linux binary itself under other names")
class ModuleName(unittest.TestCase):
    """The report names the file that runs, however it was started."""

    def first_line(self, module):
        position = report(run(b"abc\n")[2])[1]
        return b"Exception EInOutError in module " + module + b" at " + position.encode() + b".\r\n"

    def test_deleted_while_running(self):
        # Linux shows a deleted executable as "<path> (deleted)"; a file that
        # is really named so keeps its name, deleted or not.
        for name, delete in [("gone", True), ("kept (deleted)", False), ("x (deleted)", True)]:
            with self.subTest(name=name, delete=delete), tempfile.TemporaryDirectory() as folder:
                copy = os.path.join(folder, name)
                shutil.copy(PROGRAM, copy)
                process = subprocess.Popen([copy], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE)
                try:
                    deadlines.wait_until_reading(process.pid)
                    if delete:
                        os.remove(copy)
                    out, err = deadlines.communicate(process, "the end of the run after abc", b"abc\n")
                finally:
                    process.kill()
                    process.wait()
                self.assertEqual((process.returncode, out), (1, PROMPT))
                self.assertEqual(err.split(b"\n")[0] + b"\n", self.first_line(name.encode()), err)

    @unittest.skipUnless(hasattr(os, "geteuid") and os.geteuid() == 0 and shutil.which("unshare"),
                         "needs root and unshare for a mount namespace without /proc")
    def test_without_proc_the_name_it_was_started_by(self):
        with open(PROGRAM, "rb") as f:
            if b"__asan_init" in f.read():
                self.skipTest("the sanitizers' run-time writes its own warnings without /proc")
        # An empty /proc in a mount namespace of its own; the program is
        # started through a link, whose name is the one it was started by.
        with tempfile.TemporaryDirectory() as folder:
            link = os.path.join(folder, "started-as")
            os.symlink(PROGRAM, link)
            script = 'mount -t tmpfs none /proc || exit 97; [ ! -e /proc/self ] || exit 98; exec "$0"'
            result = deadlines.run(["unshare", "-m", "--propagation", "private", "sh", "-c", script, link],
                                   "the end of a run without /proc", input=b"abc\n", capture_output=True)
        if result.returncode in (97, 98) or b"unshare:" in result.stderr:
            self.skipTest(f"no mount namespace without /proc here: {result.stderr!r}")
        self.assertEqual((result.returncode, result.stdout), (1, PROMPT))
        self.assertEqual(result.stderr.split(b"\n")[0] + b"\n", self.first_line(b"started-as"), result.stderr)


@unittest.skipUnless(NATIVE, "looks into the running process")
class Timing(unittest.TestCase):
    """When bytes reach the reader, shown by where the program waits."""

    def test_console_gets_the_prompt_before_the_wait_and_whole_lines(self):
        # Bytes as written, no CR inserted; typed bytes are not output.
        master, slave = open_terminal(output_off=termios.OPOST, local_off=termios.ECHO)
        process = subprocess.Popen(command(), stdin=slave, stdout=slave, stderr=subprocess.PIPE)
        os.close(slave)
        try:
            deadlines.wait_until_reading(process.pid)
            self.assertEqual(read_available(master), PROMPT)
            os.write(master, b"1\n")
            results = RADIUS_ONE[len(PROMPT):]
            received = deadlines.read_until(master, lambda data: len(data) >= len(results),
                                            "the three result lines on the terminal")
            self.assertEqual(received, results)
            deadlines.wait_until_reading(process.pid)  # the closing pause
            self.assertEqual(read_available(master), b"")
            os.write(master, b"\n")
            self.assertEqual(deadlines.wait(process, "the end of the run after the closing Enter"), 0)
            self.assertEqual(deadlines.read_to_end(process.stderr.fileno(), "the end of standard error"), b"")
        finally:
            process.kill()
            process.wait()
            process.stderr.close()
            os.close(master)

    def test_ctrl_v_ctrl_z_types_the_end_of_input(self):
        # The terminal takes Ctrl+Z for a signal, and the byte never reaches
        # the program, which reads on; quoted by Ctrl+V, the byte gets in and
        # ends the input before the number: the radius is 0.
        for keys, radius in [(b"\x16\x1a\n2.5\n\n", b"   0.00"), (b"\x1a\n2.5\n\n", b"   2.50")]:
            with self.subTest(keys=keys):
                master, slave = open_terminal(local_on=termios.ICANON | termios.ISIG | termios.IEXTEN)
                process = subprocess.Popen(command(), stdin=slave, stdout=slave, stderr=subprocess.PIPE)
                os.close(slave)
                try:
                    deadlines.wait_until_reading(process.pid)
                    os.write(master, keys)
                    self.assertEqual(deadlines.wait(process, "the end of the run"), 0)
                    shown = deadlines.read_to_end(master, "the end of the output on the terminal")
                    self.assertIn(b"polomer:" + radius + b"\r", shown)
                finally:
                    process.kill()
                    process.wait()
                    process.stderr.close()
                    os.close(master)

    def test_pipe_receives_nothing_until_the_end(self):
        process = subprocess.Popen(command(), stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            deadlines.wait_until_reading(process.pid)
            self.assertEqual(read_available(process.stdout.fileno()), b"")
            process.stdin.write(b"1\n")
            process.stdin.flush()
            deadlines.wait_until_reading(process.pid)
            self.assertEqual(read_available(process.stdout.fileno()), b"")
            process.stdin.write(b"\n")
            process.stdin.close()
            self.assertEqual(deadlines.read_to_end(process.stdout.fileno(), "the end of the output on the pipe"),
                             RADIUS_ONE)
            self.assertEqual(deadlines.wait(process, "the end of the run after its input ended"), 0)
        finally:
            process.kill()
            process.wait()
            process.stdout.close()

    def test_interrupt_ends_at_once_without_report_or_output(self):
        process = subprocess.Popen(command(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        try:
            deadlines.wait_until_reading(process.pid)
            process.send_signal(signal.SIGINT)
            out, err = deadlines.communicate(process, "the end of the run after SIGINT")
        finally:
            process.kill()
            process.wait()
        self.assertEqual((process.returncode, out, err), (-signal.SIGINT, b"", b""))


def write_requests(log, descriptor):
    """The byte counts of the successful writes to descriptor in a strace log."""
    pattern = re.compile(r"^(?:\d+ +)?write\(%d, .*\)\s+=\s+(-?\d+)" % descriptor)
    return [int(m.group(1)) for m in map(pattern.match, log.splitlines()) if m]


@unittest.skipUnless(NATIVE and shutil.which("strace"), "needs the native binary and strace")
class WriteRequests(unittest.TestCase):
    """The write requests that the program makes, as the kernel sees them."""

    def traced(self, stdin, stdout):
        with tempfile.NamedTemporaryFile("r") as log:
            process = deadlines.run(["strace", "-qq", "-e", "trace=write", "-o", log.name] + command(),
                                    f"the end of a traced run on input {stdin!r}",
                                    input=stdin, stdout=stdout, stderr=subprocess.PIPE)
            return process.returncode, log.read()

    def test_console_gets_one_request_per_statement(self):
        master, slave = open_terminal()
        try:
            status, log = self.traced(b"1\n\n", slave)
        finally:
            os.close(slave)
            os.close(master)
        self.assertEqual(status, 0)
        self.assertEqual(write_requests(log, 1), [10, 17, 18, 18])

    def test_pipe_and_file_get_one_request_at_the_end(self):
        with tempfile.TemporaryFile() as f:
            for stdout in (subprocess.PIPE, f):
                status, log = self.traced(b"1\n\n", stdout)
                self.assertEqual(status, 0)
                self.assertEqual(write_requests(log, 1), [63])

    def test_report_goes_out_in_two_requests(self):
        status, log = self.traced(b"abc\n", subprocess.PIPE)
        self.assertEqual(status, 1)
        requests = write_requests(log, 2)
        self.assertEqual(len(requests), 2)
        self.assertEqual(requests[1], 2)



def windows_path(path):
    """The path as a Windows program under wine names it: Z: is the root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def without_console_codes(data):
    """The text that a console shows, without its cursor and line controls."""
    return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", data)


def program_writes(log, texts):
    """The data of the successful write calls in an strace -f log that carry
    one of the texts, in order: the program's requests as they leave the
    process (or, for a console, the console's rendering of them)."""
    pattern = re.compile(r'^\d+ +(?:write|pwrite64)\(\d+, "(.*)", \d+(?:, \d+)?\)\s+=\s+\d+$')
    found = []
    for line in log.splitlines():
        match = pattern.match(line)
        if match:
            data = match.group(1).encode("latin-1").decode("unicode_escape").encode("latin-1")
            if any(text in data for text in texts):
                found.append(data)
    return found


class ConsoleSession:
    """The program on a pseudo-terminal for standard input and output, which
    wine turns into a console of its own."""

    def __init__(self, arguments, env=None):
        self.master, slave = open_terminal()
        # Raw from the start: keys typed before the console sets its own mode
        # must not be translated by the terminal.
        tty.setraw(slave)
        self.process = subprocess.Popen(arguments, stdin=slave, stdout=slave, stderr=subprocess.PIPE, env=env)
        os.close(slave)
        self.shown = b""

    def wait_for(self, text, deadline_seconds=deadlines.SECONDS):
        """Reads what the console shows until it holds text."""
        deadline = time.monotonic() + deadline_seconds
        while text not in without_console_codes(self.shown):
            if time.monotonic() > deadline:
                raise AssertionError(f"the console never showed {text!r}: {self.shown!r}")
            ready, _, _ = select.select([self.master], [], [], 0.1)
            if ready:
                try:
                    self.shown += os.read(self.master, 4096)
                except OSError:
                    break

    def type(self, keys):
        os.write(self.master, keys)

    def close(self):
        self.process.kill()
        self.process.wait()
        self.process.stderr.close()
        os.close(self.master)


@unittest.skipUnless(TARGET == "windows" and LAUNCHER, "needs the Windows binary and SPHERE_LAUNCHER")
class WindowsPaths(unittest.TestCase):
    """Handles, consoles and code pages as only Windows has them."""

    def launched(self, stdin_handle, stdout_handle, stdin=b"1\n\n", program=None):
        result = deadlines.run(RUNNER + [LAUNCHER, stdin_handle, stdout_handle, windows_path(program or PROGRAM)],
                               f"the end of a launched run with handles {stdin_handle}, {stdout_handle}",
                               input=stdin, capture_output=True)
        return result.returncode, result.stdout, result.stderr

    def test_missing_standard_handles(self):
        cases = [
            ("null", "inherit", PROMPT, "I/O error 104"),
            ("invalid", "inherit", PROMPT, "I/O error 104"),
            ("inherit", "null", b"", "I/O error 105"),
            ("inherit", "invalid", b"", "I/O error 105"),
        ]
        for stdin_handle, stdout_handle, out, message in cases:
            with self.subTest(stdin=stdin_handle, stdout=stdout_handle):
                status, got, err = self.launched(stdin_handle, stdout_handle)
                self.assertEqual((status, got), (1, out), err)
                self.assertEqual(report(err)[::2], ("EInOutError", message))

    def test_broken_pipe_is_end_of_input(self):
        cases = [
            ("pipe:1\n\n", RADIUS_ONE),
            ("pipe:2.5", lines(b"   2.50", b"  65.45", b"  78.54")),  # within the token
            ("pipe:", lines(b"   0.00", b"   0.00", b"   0.00")),      # before any token
        ]
        for stdin_handle, out in cases:
            with self.subTest(stdin=stdin_handle):
                self.assertEqual(self.launched(stdin_handle, "inherit"), (0, out, b""))

    def test_file_opened_the_wrong_way_is_access_denied(self):
        with tempfile.NamedTemporaryFile() as f:
            # Input opened for writing only: the refill fails at the input statement.
            status, out, err = self.launched("file:" + windows_path(f.name), "inherit")
            self.assertEqual((status, out), (1, PROMPT))
            self.assertEqual(report(err)[::2], ("EInOutError", "File access denied"))
            self.assertEqual(report(err)[1], report(run(b"abc\n")[2])[1])
            # Output opened for reading only: the one write at the end fails.
            status, out, err = self.launched("inherit", "file:" + windows_path(f.name))
            self.assertEqual((status, out), (1, b""))
            self.assertEqual(report(err)[::2], ("EInOutError", "File access denied"))
            self.assertEqual(os.path.getsize(f.name), 0)

    def test_pipe_and_file_get_one_write_at_the_end(self):
        if not shutil.which("strace"):
            self.skipTest("needs strace")
        with tempfile.TemporaryFile() as f:
            for stdout in (subprocess.PIPE, f):
                with self.subTest(stdout=stdout), tempfile.NamedTemporaryFile("r") as log:
                    result = deadlines.run(["strace", "-f", "-qq", "-e", "trace=write,pwrite64", "-s", "256",
                                            "-o", log.name] + command(), "the end of a traced run",
                                           input=b"1\n\n", stdout=stdout, stderr=subprocess.PIPE)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(program_writes(log.read(), [b"zadejte", b"polomer"]), [RADIUS_ONE])

    def test_report_goes_out_in_two_writes(self):
        if not shutil.which("strace"):
            self.skipTest("needs strace")
        with tempfile.NamedTemporaryFile("r") as log:
            result = deadlines.run(["strace", "-f", "-qq", "-e", "trace=write", "-s", "256", "-o", log.name]
                                   + command(), "the end of a traced run", input=b"abc\n", capture_output=True)
            writes = program_writes(log.read(), [b"Exception", b"\r\n"])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(len(writes), 2, writes)
        self.assertEqual(report(writes[0] + writes[1])[::2], ("EInOutError", "Invalid numeric input"))
        self.assertEqual(writes[1], b"\r\n")

    def test_console_shows_each_statement_in_one_write(self):
        if not shutil.which("strace"):
            self.skipTest("needs strace")
        master, slave = open_terminal()
        try:
            with tempfile.NamedTemporaryFile("r") as log:
                result = deadlines.run(["strace", "-f", "-qq", "-e", "trace=write", "-s", "256", "-o", log.name]
                                       + command(), "the end of a traced run on a console", input=b"1\n\n",
                                       stdout=slave, stderr=subprocess.PIPE)
                writes = program_writes(log.read(), [b"zadejte", b"polomer", b"objem", b"povrch"])
        finally:
            os.close(slave)
            os.close(master)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual([without_console_codes(data) for data in writes],
                         program.statements(RADIUS_ONE))

    def test_console_dialogue(self):
        session = ConsoleSession(command())
        try:
            session.wait_for(PROMPT)  # before any key: the prompt came before the wait
            session.type(b"  \r\r")    # blank lines: still waiting for the number
            session.type(b"2\r")
            session.wait_for(b"povrch je  50.27\r")
            shown = without_console_codes(session.shown)
            self.assertLess(shown.index(PROMPT), shown.index(b"2\r"))
            self.assertLess(shown.index(b"2\r"), shown.index(b"polomer:   2.00\r"))
            self.assertIn(b"objem je:  33.51\r", shown)
            with self.assertRaises(subprocess.TimeoutExpired):  # the closing pause
                session.process.wait(timeout=1)
            session.type(b"\r")
            self.assertEqual(deadlines.wait(session.process, "the end of the run after the closing Enter"), 0)
            self.assertEqual(deadlines.read_to_end(session.process.stderr.fileno(), "the end of standard error"),
                             b"")
        finally:
            session.close()

    def test_report_names_the_module_in_the_consoles_code_page(self):
        # é is in the OEM code pages 437 and 852, ř only in 852 and the UTF
        # ones; what a code page lacks becomes its default character, "?".
        name = "sféra-ř.exe"
        with tempfile.TemporaryDirectory() as folder:
            copy = os.path.join(folder, name)
            shutil.copy(PROGRAM, copy)
            # wine takes Unix file names in the locale's encoding, and its code
            # pages from the locale: en-US's for C.UTF-8, with OEM 437.
            environment = dict(os.environ, LC_ALL="C.UTF-8")
            result = deadlines.run(RUNNER + [copy], "the end of a run of the renamed copy", input=b"abc\n",
                                   capture_output=True, env=environment)
            self.assertEqual(result.returncode, 1)
            self.assertTrue(result.stderr.startswith(b"Exception EInOutError in module sf\x82ra-?.exe at "),
                            result.stderr)
            for code_page in ("437", "852", "1252", "65001"):
                with self.subTest(code_page=code_page):
                    session = ConsoleSession(RUNNER + [LAUNCHER, "--console-cp", code_page, "inherit", "inherit",
                                                       windows_path(copy)], env=environment)
                    try:
                        session.wait_for(PROMPT)
                        session.type(b"abc\r")
                        self.assertEqual(deadlines.wait(session.process, "the end of the run after abc"), 1)
                        err = deadlines.read_to_end(session.process.stderr.fileno(), "the end of the report")
                    finally:
                        session.close()
                    module = name.encode("cp" + code_page if code_page != "65001" else "utf-8", errors="replace")
                    self.assertTrue(err.startswith(b"Exception EInOutError in module " + module + b" at "), err)
                    self.assertTrue(err.endswith(b".\r\nInvalid numeric input.\r\n\r\n"), err)

if __name__ == "__main__":
    if PROGRAM is None or not os.path.exists(PROGRAM):
        sys.exit("usage: blackbox.py PROGRAM")
    unittest.main(verbosity=2)
