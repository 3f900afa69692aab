"""Waits on the program under test, each within a deadline: a program that
stops short of what a test waits for fails that test, with what it was
waiting for, instead of holding the whole run until CTest's time limit."""

import os
import select
import subprocess
import time

# A run of the program takes milliseconds; under an emulator (qemu, wine) it
# takes a few seconds at most.
SECONDS = 30.0 if os.environ.get("SPHERE_RUNNER") else 10.0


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
