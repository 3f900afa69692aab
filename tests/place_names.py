#!/usr/bin/env python3
"""Two failing places of one name fail to compile: tests/one_name_twice.cpp
compiles with each place on a line of its own, and fails, naming the claim of
src/failure.h, with two places on one line or with one place in a function
template made twice.

usage: place_names.py COMPILER [OPTION...]
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CLAIM = "OneFailingPlaceALine"  # the function that a second place of a name defines again


def compile_case(compiler, case):
    """(status, diagnostics) of compiling the fixture with the case defined."""
    command = compiler + ["-std=c++17", "-fsyntax-only", "-I", os.path.join(HERE, "..", "src"),
                          os.path.join(HERE, "one_name_twice.cpp")] + ([f"-D{case}"] if case else [])
    result = subprocess.run(command, capture_output=True, text=True, timeout=300)
    return result.returncode, result.stdout + result.stderr


def main(compiler):
    faults = []
    status, output = compile_case(compiler, None)
    if status != 0:
        faults.append(f"places on lines of their own do not compile:\n{output}")
    for case in ("ONE_LINE", "TEMPLATE"):
        status, output = compile_case(compiler, case)
        if status == 0 or CLAIM not in output:
            faults.append(f"{case}: status {status}, where the compiler must refuse a second {CLAIM}:\n{output}")
        else:
            print(f"{case}: refused, {CLAIM} defined twice")
    if faults:
        sys.exit("\n".join(faults))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__[__doc__.index("usage:"):])
    main(sys.argv[1:])
