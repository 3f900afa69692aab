"""Waits on the program under test, each within a deadline: a program that
stops short of what a test waits for fails that test, with what it was
waiting for, instead of holding the whole run until CTest's time limit."""

import os
import re
import select
import subprocess
import time

import program

# A run of the program takes milliseconds; under an emulator (qemu, wine) it
# takes a few seconds at most.
SECONDS = 30.0 if os.environ.get("SPHERE_RUNNER") else 10.0

# The number of the read system call of this machine, as /proc/PID/syscall
# shows it: that of the interpreter running the tests. Under an emulator the
# emulator's own read is the one seen.
READ_CALL = str(program.read_syscall("/proc/self/exe"))


class Missed(AssertionError):
    def __init__(self, what, detail=""):
        super().__init__(f"waited {SECONDS:g} s for {what} in vain{detail}")


def run(arguments, what, **options):
    """subprocess.run within the deadline; the program is killed when it
    misses it."""
    try:
        return subprocess.run(arguments, timeout=SECONDS, **options)
    except subprocess.TimeoutExpired:
        raise Missed(what) from None


def wait(process, what):
    """The exit status of a started process, within the deadline."""
    try:
        return process.wait(timeout=SECONDS)
    except subprocess.TimeoutExpired:
        raise Missed(what) from None


def communicate(process, what, data=None):
    """(stdout, stderr) of a started process, to their end, within the deadline."""
    try:
        return process.communicate(data, timeout=SECONDS)
    except subprocess.TimeoutExpired:
        raise Missed(what) from None


def read_until(descriptor, done, what, end_is_done=False):
    """Reads from descriptor until done(data) holds for all data read; returns
    the data. The end of the data (or EIO, a terminal without writers) before
    that fails too, unless end_is_done."""
    deadline = time.monotonic() + SECONDS
    data = b""
    while not done(data):
        left = deadline - time.monotonic()
        if left <= 0:
            raise Missed(what, f"; read {data!r}")
        ready, _, _ = select.select([descriptor], [], [], left)
        if not ready:
            continue
        try:
            chunk = os.read(descriptor, 4096)
        except OSError:
            chunk = b""
        if not chunk:
            if end_is_done:
                return data
            raise AssertionError(f"the data ended before {what}; read {data!r}")
        data += chunk
    return data


def read_to_end(descriptor, what):
    """Everything until the writers close descriptor's other end (or, for a
    terminal, the last writer goes), within the deadline."""
    return read_until(descriptor, lambda data: False, what, end_is_done=True)


# --- A program on a pseudo-terminal ----------------------------------------

def reads_of(pid):
    """The number of read requests the process has completed."""
    with open(f"/proc/{pid}/io") as f:
        return int(re.search(r"^syscr: (\d+)$", f.read(), re.M).group(1))


def waiting_for_terminal(pid):
    """Whether the process is blocked in a read of descriptor 0."""
    try:
        with open(f"/proc/{pid}/syscall") as f:
            return f.read().split()[:2] == [READ_CALL, "0x0"]
    except OSError:
        return False


def wait_until_reading(pid, what="the program's wait for input"):
    """Waits until the process is blocked in a read of descriptor 0."""
    deadline = time.monotonic() + SECONDS
    while time.monotonic() < deadline:
        if waiting_for_terminal(pid):
            return
        time.sleep(0.01)
    raise Missed(what)


def next_wait(process, reads_before, what):
    """Waits until the process has completed more than reads_before reads and
    waits in the next one, or has ended. Returns its count of completed
    reads, or None once it has ended."""
    deadline = time.monotonic() + SECONDS
    while time.monotonic() < deadline:
        if process.poll() is not None:
            return None
        try:
            reads = reads_of(process.pid)
            if reads > reads_before and waiting_for_terminal(process.pid) and reads_of(process.pid) == reads:
                return reads
        except OSError:  # the process is ending
            pass
        time.sleep(0.01)
    raise Missed(what)


# Written to the terminal by the test itself, after the program's own output.
MARK = b"\x00\x01sync\x01\x00"


def read_shown(master, terminal_name):
    """Everything the terminal has shown so far. Bytes written to a
    pseudo-terminal reach the other side a moment later, in the order of the
    writes, so all that was written before a mark is there once the mark is."""
    descriptor = os.open(terminal_name, os.O_WRONLY | os.O_NOCTTY)
    try:
        os.write(descriptor, MARK)
    finally:
        os.close(descriptor)
    data = read_until(master, lambda data: data.endswith(MARK), "the terminal's output so far")
    return data[:-len(MARK)]
