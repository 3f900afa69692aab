"""The source lines that a report's position must name: for each failure the
black-box tests provoke, the input and the line of the failing place, found
in the source by its text, so that the table holds as the code moves.

A tool that resolves a position (addr2line -i, emsymbolizer) prints the
chain of inlined places; the line of the failing statement is among them.
A position taken from the wrong frame names another line and fails."""

import os
import re

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")

# (input, source file, the text of the failing line, and the text of a line
# before it when the failing text occurs earlier too)
FAILURES = [
    (b"abc\n", "dialogue.cpp", "CheckConsoleError();", "Radius = StoreDouble(ReadNumber());"),  # the input's check
    (b"1e309\n", "dialogue.cpp", "Radius = StoreDouble(ReadNumber());", None),  # the store into Radius
    (b"1e120\n", "sphere.cpp", "volume = StoreDouble(", None),  # the volume
]


def line_of(file, text, after=None):
    """The number of the first line of src/FILE holding TEXT (after the
    first line holding AFTER)."""
    with open(os.path.join(SOURCE, file)) as source:
        lines = source.read().splitlines()
    start = 0 if after is None else next(i for i, line in enumerate(lines) if after in line) + 1
    return next(i for i in range(start, len(lines)) if text in lines[i]) + 1


def named_places(resolved):
    """The (file name, line) pairs in a resolver's output."""
    return {(os.path.basename(file), int(line)) for file, line in re.findall(r"([^\s:]+):(\d+)", resolved)}


def cases():
    """(input, (file, line)) for each failure."""
    return [(stdin, (file, line_of(file, text, after))) for stdin, file, text, after in FAILURES]
