#!/usr/bin/env python3
"""The functions of the WebAssembly module, by the names of its name section
(that of its debug file, which the build always writes): the portable
arithmetic's are there, and no multiple-precision library's, whose code
the module must not carry.

usage: wasm_module.py MODULE.debug.wasm
"""

import os
import re
import sys
import unittest

# The build's reader of a module's sections, which also drops the page's
# copy's names.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake"))
from wasm_strip_names import leb128, sections  # noqa: E402

# The prefixes of GNU MPFR's, GMP's and mini-gmp's functions, and their
# number types, which any function of theirs names in its signature.
LIBRARY = re.compile(r"^(mpfr_|mpz_|mpn_|mpq_|mpf_|__gmp|__mpfr)|__mpfr_struct|__mpz_struct")


def function_names(path):
    """The function names of the module's name section (its subsection 1)."""
    with open(path, "rb") as module:
        data = module.read()
    for _, name, _, payload in sections(data):
        if name != b"name":
            continue
        length, inner = leb128(payload, 0)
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
