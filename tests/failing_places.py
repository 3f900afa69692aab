#!/usr/bin/env python3
"""The failing places, as the program and its sources give them, and the five
failures that the tests provoke, each with the source line that its report's
position must name.

The program's own list comes from tools/position, which reads the place
objects that FAILING_PLACE puts into the program; it must be the list of
FAILING_PLACE statements in src/, each name once, so that a new place is
found without an edit here. A provoked failure's place carries a mark of its
own at the end of its line, "// tests/failing_places.py: NAME", so that the
table holds as the code moves and whatever the statement's text.

usage: failing_places.py check PROGRAM     runs PROGRAM on each failure, prints
                                          its position and place, and fails
                                          unless each names its own line and
                                          the program's list is the sources'
       failing_places.py fixture PROGRAM   the same for the two arms of
                                          tests/two_places.cpp
       failing_places.py expected NAME     the FILE:LINE of a failure
       failing_places.py cases             the failures as JSON: name, input,
                                          whether the output is a full device

SPHERE_RUNNER, when set, is the command that runs PROGRAM (an emulator, or
node for a module's script, whose places are in the .wasm file beside it).
"""

import collections
import json
import os
import shlex
import subprocess
import sys

import program

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SOURCE = os.path.join(ROOT, "src")
RESOLVER = os.path.join(ROOT, "tools", "position")
REPORT = program.report_pattern()

# The failures: name (that of the mark), input, and whether standard output
# is a full device.
FAILURES = [
    ("prompt", b"1\n", True),  # its push fails
    ("input", b"abc\n", False),
    ("store", b"1e309\n", False),
    ("volume", b"1e120\n", False),
    ("conversion", b"1e4933\n", False),
]
NAMES = [failure[0] for failure in FAILURES]

# The fixture, whose arms are marked "first" and "second", and each arm's input.
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "two_places.cpp")
ARMS = [("first", b"1"), ("second", b"2")]


def source_lines(path):
    with open(path) as source:
        return source.read().splitlines()


def code_of(line):
    return line.split("//")[0]


def marked(name, paths):
    """FILE:LINE of the place marked name in one of the files; raises
    AssertionError, blaming the mark, unless exactly one line carries it and
    that line holds a place."""
    mark = f"// tests/failing_places.py: {name}"
    found = [(path, number, line) for path in paths for number, line in enumerate(source_lines(path), 1)
             if line.rstrip().endswith(mark)]
    where = [f"{os.path.basename(path)}:{number}" for path, number, _ in found]
    if len(found) != 1:
        raise AssertionError(f"the mark '{mark}' must stand on one line of {', '.join(map(os.path.basename, paths))}"
                             f", not on {len(found)} ({', '.join(where)})")
    if "FAILING_PLACE" not in code_of(found[0][2]):
        raise AssertionError(f"the mark '{mark}' stands on {where[0]}, which holds no FAILING_PLACE: "
                             "it belongs at the end of the place's line")
    return where[0]


def sources():
    return [os.path.join(SOURCE, file) for file in sorted(os.listdir(SOURCE))]


def expected(name):
    """FILE:LINE of the place of the failure called name."""
    return marked(name, sources())


def in_sources():
    """FILE:LINE of every FAILING_PLACE in src/, as often as it stands there;
    its definition and the comments are no place."""
    found = collections.Counter()
    for path in sources():
        for number, line in enumerate(source_lines(path), 1):
            code = code_of(line)
            if not code.lstrip().startswith("#define"):
                found[f"{os.path.basename(path)}:{number}"] += code.count("FAILING_PLACE")
    return +found


def listed(program):
    """{position: FILE:LINE} of the places in the program (tools/position)."""
    result = subprocess.run([RESOLVER, "--list", program], capture_output=True, text=True)
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    return {position: place for position, place in (line.split() for line in result.stdout.splitlines())}


def provoke(command, stdin, full_output):
    """The position in the report of a failing run of command."""
    with open("/dev/full" if full_output else os.devnull, "wb") as output:
        result, _ = program.run(command, stdin, stdout=output)
    found = program.parse_report(REPORT, result.stderr)
    if result.returncode != 1 or found is None:
        raise AssertionError(f"{stdin!r}: status {result.returncode} and no report: {result.stderr!r}")
    return found[1]


def differences(places, runs, command):
    """Rows "name position FILE:LINE" of each run (name, input, whether
    standard output is a full device, its expected FILE:LINE), and the faults:
    a position that names another line, or that another run gave too."""
    rows, faults, seen = [], [], {}
    for name, stdin, full_output, wanted in runs:
        position = provoke(command, stdin, full_output)
        place = places.get(position, "no place")
        rows.append(f"{name:<10} {position} {place}")
        if place != wanted:
            faults.append(f"{name}: the position {position} names {place}, not {wanted}")
        if position in seen:
            faults.append(f"{name} and {seen[position]} share the position {position}")
        seen[position] = name
    return rows, faults


def check(program, command):
    """The rows of every failure; raises AssertionError when the program's
    places are not the sources' or a failure's position is not its own."""
    places = listed(program)
    rows, faults = differences(places, [(name, stdin, full, expected(name)) for name, stdin, full in FAILURES],
                               command)
    names = collections.Counter(places.values())
    if names != in_sources():
        faults.append(f"the program's places {sorted(places.values())} are not the sources' "
                      f"{sorted(in_sources().elements())}")
    if max(names.values(), default=0) > 1:
        faults.append(f"places share a name: {sorted(name for name, count in names.items() if count > 1)}")
    if faults:
        raise AssertionError("\n".join(rows + faults))
    return rows


def check_fixture(program, command):
    """The rows of the fixture's arms; raises AssertionError unless each
    arm's position is its own and names its line."""
    runs = [(name, stdin, False, marked(name, [FIXTURE])) for name, stdin in ARMS]
    rows, faults = differences(listed(program), runs, command)
    if faults:
        raise AssertionError("\n".join(rows + faults))
    return rows


def main(arguments):
    checks = {"check": check, "fixture": check_fixture}
    if len(arguments) == 2 and arguments[0] in checks:
        program = os.path.abspath(arguments[1])
        places = os.path.splitext(program)[0] + ".wasm" if program.endswith(".js") else program
        command = shlex.split(os.environ.get("SPHERE_RUNNER", "")) + [program]
        try:
            print("\n".join(checks[arguments[0]](places, command)))
        except AssertionError as fault:
            sys.exit(str(fault))
    elif arguments == ["cases"]:
        print(json.dumps([[name, stdin.decode(), full_output] for name, stdin, full_output in FAILURES]))
    elif len(arguments) == 2 and arguments[0] == "expected" and arguments[1] in NAMES:
        print(expected(arguments[1]))
    else:
        sys.exit(__doc__[__doc__.index("usage:"):])


if __name__ == "__main__":
    main(sys.argv[1:])
