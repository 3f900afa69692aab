#!/usr/bin/env python3
"""Runs two builds of the program on the same inputs and requires the same
bytes from both: standard output, exit status and the report on standard
error, apart from its position (a place in the executable, which differs
between builds).

usage: compare_outputs.py REFERENCE CANDIDATE [RANDOM_TOKENS [SEED]]

SPHERE_RUNNER, when set, is the command that runs CANDIDATE (an emulator for
a binary of another machine); REFERENCE runs natively.
"""

import concurrent.futures
import os
import random
import re
import shlex
import subprocess
import sys
import time

POSITION = re.compile(rb" at [0-9A-F]{8}\.\r\n")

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


def run(command, token):
    result = subprocess.run(command, input=token.encode() + b"\n\n", stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=120)
    return result.returncode, result.stdout, POSITION.sub(b" at ########.\r\n", result.stderr)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    reference = [os.path.abspath(sys.argv[1])]
    candidate = shlex.split(os.environ.get("SPHERE_RUNNER", "")) + [os.path.abspath(sys.argv[2])]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else int(time.time())
    rng = random.Random(seed)
    tokens = TABLE + [random_token(rng) for _ in range(count)]

    def compare(token):
        return token, run(reference, token), run(candidate, token)

    start = time.monotonic()
    differences = 0
    statuses = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        for token, expected, got in pool.map(compare, tokens):
            statuses[expected[0]] = statuses.get(expected[0], 0) + 1
            if expected != got:
                differences += 1
                if differences <= 10:
                    print(f"different for {token!r}:\n  reference {expected}\n  candidate {got}")
    print(f"seed {seed}: {len(tokens)} inputs ({len(TABLE)} from the table), exit statuses "
          f"{dict(sorted(statuses.items()))}, {differences} different, {time.monotonic() - start:.1f} s")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
