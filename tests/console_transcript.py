#!/usr/bin/env python3
"""Runs a program on a pseudo-terminal, its three standard streams on it, and
types each LINE with Enter once the program waits for input; prints what the
terminal showed, echoed input included.

usage: console_transcript.py PROGRAM LINE...

The program waits when it has shown nothing new for a moment; a line is typed
only then, so that its echo stands where a person's would.
"""

import os
import pty
import select
import subprocess
import sys
import time


def read_until_quiet(master, process, quiet_seconds=0.3, deadline_seconds=30):
    shown = b""
    deadline = time.monotonic() + deadline_seconds
    while time.monotonic() < deadline:
        if select.select([master], [], [], quiet_seconds)[0]:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the program has ended and closed the terminal
                break
            if not chunk:
                break
            shown += chunk
        elif shown or process.poll() is not None:
            break
    return shown


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    master, slave = pty.openpty()
    process = subprocess.Popen([sys.argv[1]], stdin=slave, stdout=slave, stderr=slave)
    os.close(slave)
    shown = read_until_quiet(master, process)
    for line in sys.argv[2:]:
        if process.poll() is not None:
            break
        os.write(master, line.encode() + b"\n")
        shown += read_until_quiet(master, process)
    process.wait(timeout=30)
    shown += read_until_quiet(master, process, quiet_seconds=0.05)
    os.close(master)
    sys.stdout.buffer.write(shown)


if __name__ == "__main__":
    main()
