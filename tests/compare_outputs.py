#!/usr/bin/env python3
"""Runs two builds of the program on the same inputs and requires the same
bytes from both: standard output, exit status and the report on standard
error, apart from the module name and the position (a place in the
executable, which differs between builds).

usage: compare_outputs.py REFERENCE CANDIDATE [RANDOM_TOKENS [SEED]]

SPHERE_RUNNER, when set, is the command that runs CANDIDATE (an emulator for
a binary of another machine, or wine); REFERENCE runs natively. Prints the
number of inputs compared and of differences; exits 1 on any difference.

With pipes for its outputs the program always writes the prompt or a report,
so a run that ends with status 1 and wrote nothing at all never started it:
wine, very rarely, gives that. Such a run is made once more, and counted.
"""

import concurrent.futures
import os
import random
import shlex
import sys
import time

import program

REPORT = program.report_pattern()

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


# Radii whose digits are decided by the last bit of a rounding, the limits of
# the volume and the surface, the limits of a double, denormals, and text the
# conversion refuses.
TABLE = """
0 -0 1 -1 2 2.5 10 100 0.5 0.1 0.2 0.3 0.7 1.1 3.14159 959.64 -959.64
8.20022392 -8.20022392 0.015 0.025 0.035 0.045 0.125 0.375 1.005 2.675 1.115
4.35 9.995 99.995 0.005 0.0049999999 0.0050000001 12345.675 1e12 -1e12 1e15
681000000000 -681000000000 123456789.125 1e6 1e7 1e8 1e9 1e10 1e11 1e13 1e17
1e18 1e19 1e20 1e25 1e30 1e35 1e36 1e37 1e40 1e50 1e100 1e102 3.5e102
3.5011360199783600e102 3.5011360199783605e102 -3.5011360199783605e102
3.50113601997836e102 3.501136019978361e102 3.5011360199783604e102
3.78e153 3.7818e153 3.7818e+153 3.78186e153 3.7818640e153 3.781864e153 4e153
1e120 1e153 1e154 1e200 1e300 1e308 1.7976931348623157e308
1.7976931348623158e308 1.7976931348623159e308 -1.7976931348623159e308
1e309 -1e309 2.2250738585072014e-308 2.2250738585072011e-308 4.9e-324
4.9406564584124654e-324 2.4703282292062327e-324 2.4703282292062328e-324
1e-320 5e-324 -5e-324 1e-400 1e-4950 1e-5000 1e-5200 1e4932 1.18973e4932
1.2e4932 1e4933 0.5e5120 1e5119 1e5120 -1e5120 0e5120 0e-5120 0.0 000.000
1e-10 1e-100 1e-200 1e-300 1e-307 1e-308 1e-310 123.456e-3 .5 5. +7 -.25
1E3 1e+3 1e-3 abc 1e 1e+ -- +-1 1.2.3 0x10 3,5 .e1 e5 - +
1000000000000000000000000000000000000000000000000000000000000000
10000000000000000000000000000000000000000000000000000000000000000
0.0000000000000000000000000000000000000000000000000000000000000001
99999999999999999999.99999999999999999999 1e1000000000000000000000
""".split()


def random_token(rng):
    """A decimal token of any shape the syntax allows, now and then broken."""
    digits = "0123456789"
    whole = "".join(rng.choice(digits) for _ in range(rng.choice([0, 1, 1, 2, 3, 5, 8, 12, 17, 20, 25])))
    fraction = "".join(rng.choice(digits) for _ in range(rng.choice([0, 0, 1, 2, 3, 5, 9, 17, 20, 30])))
    token = rng.choice(["", "", "-", "+"]) + whole
    if fraction or rng.random() < 0.2:
        token += "." + fraction
    if not whole and not fraction:
        token += rng.choice(["0", "1", "5", "9"])
    kind = rng.random()
    if kind < 0.4:
        token += rng.choice("eE") + rng.choice(["", "-", "+"]) + str(rng.randint(0, 330))
    elif kind < 0.5:
        token += "e" + rng.choice(["", "-"]) + str(rng.randint(300, 5200))
    elif kind < 0.55:
        token += rng.choice(["x", "e", "e-", ".", ",5", "e1.5", "..", "+"])
    return token[:70]


def run(command, stdin):
    """(status, stdout, stderr masked) of a run, and whether it was made again."""
    result, again = program.run(command, stdin, timeout=120)
    return (result.returncode, result.stdout, without_module_and_position(result.stderr)), again


def without_module_and_position(stderr):
    """A report with its module name and position, which differ from build to
    build, masked; other bytes as they are."""
    match = REPORT.match(stderr)
    if match is None:
        return stderr
    return b"Exception %s in module M at P.\r\n%s.\r\n\r\n" % (match.group(1), match.group(3))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    reference = [os.path.abspath(sys.argv[1])]
    candidate = shlex.split(os.environ.get("SPHERE_RUNNER", "")) + [os.path.abspath(sys.argv[2])]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else int(time.time())
    rng = random.Random(seed)
    tokens = TABLE + [random_token(rng) for _ in range(count)]
    inputs = CHOSEN + [token.encode() + rng.choice([b"\n\n", b"\r\n\r\n", b" \n", b""]) for token in tokens]

    def compare(stdin):
        (expected, _), (got, rerun) = run(reference, stdin), run(candidate, stdin)
        return stdin, expected, got, rerun

    start = time.monotonic()
    differences = 0
    reruns = 0
    statuses = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        for stdin, expected, got, rerun in pool.map(compare, inputs):
            statuses[expected[0]] = statuses.get(expected[0], 0) + 1
            reruns += rerun
            if expected != got:
                differences += 1
                if differences <= 10:
                    print(f"different for {stdin!r}:\n  reference {expected}\n  candidate {got}")
    print(f"seed {seed}: compared {len(inputs)} inputs ({len(CHOSEN)} chosen, {len(TABLE)} from the table), "
          f"exit statuses {dict(sorted(statuses.items()))}, {differences} different, "
          f"{reruns} runs made once more, {time.monotonic() - start:.1f} s")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
