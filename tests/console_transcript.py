#!/usr/bin/env python3
"""Runs a program on a pseudo-terminal, its three standard streams on it, and
types each LINE with Enter once the program waits for input; prints what the
terminal showed, echoed input included.

usage: console_transcript.py PROGRAM LINE...

A line is typed only when the program is blocked reading the terminal, so
that its echo stands where a person's would. A LINE that holds line ends is
typed whole, as a paste; one that ends in Ctrl+D (\x04) is typed without
Enter: the terminal hands the line over without its end, and an empty one as
the end of input.
"""

import os
import subprocess
import sys

import deadlines
from terminal import open_terminal


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    master, slave = open_terminal()
    terminal_name = os.ttyname(slave)
    process = subprocess.Popen([sys.argv[1]], stdin=slave, stdout=slave, stderr=slave)
    os.close(slave)
    shown = b""
    reads = deadlines.next_wait(process, -1, "the program's wait for the terminal")
    for line in sys.argv[2:]:
        if reads is None:
            break
        shown += deadlines.read_shown(master, terminal_name)
        os.write(master, line.encode() + (b"" if line.endswith("\x04") else b"\n"))
        reads = deadlines.next_wait(process, reads, "the program's next wait for the terminal or its end")
    deadlines.wait(process, "the end of the program")
    shown += deadlines.read_to_end(master, "the end of the program's screen")
    os.close(master)
    sys.stdout.buffer.write(shown)


if __name__ == "__main__":
    main()
