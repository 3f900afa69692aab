#!/usr/bin/env python3
"""Runs the Linux and the Windows program over one table of inputs and
compares what they give: the bytes on standard output, the exit status and
the report on standard error, but for the module name and the position.

usage: compare_platforms.py LINUX_PROGRAM WINDOWS_PROGRAM

SPHERE_RUNNER is the command that runs the Windows program (wine64).
Prints the number of cases compared and of differences; exits 1 on any
difference.

With pipes for its outputs the program always writes the prompt or a report,
so a run that ends with status 1 and wrote nothing at all never started it:
wine, very rarely, gives that. Such a run is made once more, and counted.
"""

import os
import random
import re
import shlex
import subprocess
import sys

RUNNER = shlex.split(os.environ.get("SPHERE_RUNNER", ""))
REPORT_HEAD = re.compile(rb"^Exception (\w+) in module [^\r\n]+ at [0-9A-F]{8}\.\r\n")

# Inputs chosen for the paths they take: every result field shape, every
# overflow place, the token rules, end of input and the byte 26.
CHOSEN = [
    b"1\n\n", b"2\n", b"10\n", b"-2\n", b"1e12\n", b"-0\n", b"0\n", b"+3\n", b"1e5120\n", b"-1e5120\n",
    b"959.64\n", b"1e-320\n", b"1e-400\n", b"4.9e-324\n", b"2.2250738585072014e-308\n",
    b"1.7976931348623157e308\r\n", b"1.7976931348623158e308\n", b"1.7976931348623159e308\n",
    b"-681000000000\n", b"-682000000000\n", b"3.5011360199783600e102\n", b"3.5011360199783605e102\n",
    b"-3.5011360199783605e102\n", b"4e153\n", b"1.1e154\n", b"1e120\n", b"1e309\n", b"-1e309\n",
    b"1e4933\n", b"0.5e5120\n", b"1e4932\n", b".5\n", b"5.\n", b"1.e3\n", b"1E3\n", b"1e+3\n", b"1e-3\n",
    b"\n \t\r\n\x00\x01  2.5\n", b"2.5 xyz\n", b"2.\n5\n", b"2.5\x1a7\n", b"2.5\r7\n9\n", b"2.5", b"", b" \n\t\n",
    b"\x1a5\n", b"abc\n\n", b"   2.5xyz\n1\n", b"0x10\n", b"3,5\n", b"\xc3\xa9\n", b"1e\n", b"e5\n", b"--1\n",
    b"+-1\n", b".\n", b"-\n", b"inf\n", b"nan\n", b"1" + b"0" * 63 + b"\n", b"1" + b"0" * 64 + b"\n",
    b"1" + b"0" * 69 + b"\n", b"0." + b"0" * 60 + b"12\n", b"123456789012345678901234567890\n",
    b"0.1\n", b"0.125\n", b"0.005\n", b"0.015\n", b"0.025\n", b"99.995\n", b"999999.995\n",
]


def generated(count, seed=6):
    """Random radii in the shapes a user types, with a fixed seed."""
    rng = random.Random(seed)
    cases = []
    for _ in range(count):
        sign = rng.choice(["", "", "-", "+"])
        digits = "".join(rng.choice("0123456789") for _ in range(rng.randint(1, 21)))
        shape = rng.randrange(4)
        if shape == 0:
            text = sign + digits
        elif shape == 1:
            point = rng.randint(0, len(digits))
            text = sign + digits[:point] + "." + digits[point:]
        else:
            text = sign + digits[0] + "." + digits[1:] + "e" + str(rng.randint(-340, 320))
        ending = rng.choice(["\n", "\r\n", "\n\n", " \n", ""])
        cases.append(text.encode() + ending.encode())
    return cases


def run(command, stdin):
    result = subprocess.run(command, input=stdin, capture_output=True, timeout=60)
    return result.returncode, result.stdout, REPORT_HEAD.sub(rb"Exception \1 in module M at P.\r\n", result.stderr)


def never_started(result):
    return result == (1, b"", b"")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: compare_platforms.py LINUX_PROGRAM WINDOWS_PROGRAM")
    linux, windows = [os.path.abspath(path) for path in sys.argv[1:]]
    cases = CHOSEN + generated(240)
    differences = 0
    reruns = 0
    for stdin in cases:
        expected = run([linux], stdin)
        got = run(RUNNER + [windows], stdin)
        if never_started(got):
            reruns += 1
            print(f"the Windows run for {stdin!r} wrote nothing at all: made once more")
            got = run(RUNNER + [windows], stdin)
        if got != expected:
            differences += 1
            print(f"differs for {stdin!r}:\n  linux   {expected!r}\n  windows {got!r}")
    print(f"compared {len(cases)} cases: {differences} differences ({reruns} runs made once more)")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
