#!/usr/bin/env python3
"""The functions of the WebAssembly module, by the names of its name section
(that of its debug file, which the build always writes): the portable
arithmetic's are there, and no multiple-precision library's, whose code
the module must not carry.

usage: wasm_module.py MODULE.debug.wasm
"""

import re
import sys
import unittest

# The prefixes of GNU MPFR's, GMP's and mini-gmp's functions, and their
# number types, which any function of theirs names in its signature.
LIBRARY = re.compile(r"^(mpfr_|mpz_|mpn_|mpq_|mpf_|__gmp|__mpfr)|__mpfr_struct|__mpz_struct")


def leb128(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def function_names(path):
    """The function names of the module's name section (its subsection 1)."""
    data = open(path, "rb").read()
    if data[:4] != b"\0asm":
        raise ValueError(f"{path} is no WebAssembly module")
    at = 8
    while at < len(data):
        section = data[at]
        size, at = leb128(data, at + 1)
        payload, at = data[at:at + size], at + size
        if section != 0:
            continue
        length, inner = leb128(payload, 0)
        if payload[inner:inner + length] != b"name":
            continue
        inner += length
        while inner < len(payload):
            kind = payload[inner]
            size, inner = leb128(payload, inner + 1)
            if kind == 1:
                names = []
                count, entry = leb128(payload, inner)
                for _ in range(count):
                    _, entry = leb128(payload, entry)
                    length, entry = leb128(payload, entry)
                    names.append(payload[entry:entry + length].decode())
                    entry += length
                return names
            inner += size
    raise ValueError(f"{path} has no function names")


class ModuleFunctions(unittest.TestCase):
    names = []

    def test_the_portable_arithmetic_is_there(self):
        self.assertTrue([n for n in self.names if n.startswith("portable::RoundedProduct(")], self.names)

    def test_no_multiple_precision_library_is_there(self):
        self.assertEqual([n for n in self.names if LIBRARY.search(n)], [])


if __name__ == "__main__":
    ModuleFunctions.names = function_names(sys.argv[1])
    unittest.main(argv=sys.argv[:1])
