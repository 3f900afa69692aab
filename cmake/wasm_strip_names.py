#!/usr/bin/env python3
"""Writes a WebAssembly module without its name section (the custom section
"name": the functions' names, which only a debugger reads), every other
section byte for byte as it was.

usage: wasm_strip_names.py MODULE   (rewritten in place)
"""

import sys

MAGIC = b"\0asm\1\0\0\0"


def leb128(data, at):
    """The unsigned LEB128 number at data[at], and the offset after it."""
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def sections(data):
    """Each section of a module: its id, its name (a custom section's, None
    for any other), its bytes whole and its payload."""
    if data[:8] != MAGIC:
        raise ValueError("not a WebAssembly module")
    at = 8
    while at < len(data):
        start = at
        size, body = leb128(data, at + 1)
        at = body + size
        if at > len(data):
            raise ValueError("a section runs past the end of the module")
        name = None
        if data[start] == 0:
            length, name_at = leb128(data, body)
            name = data[name_at:name_at + length]
        yield data[start], name, data[start:at], data[body:at]


def without_names(data):
    return MAGIC + b"".join(whole for _, name, whole, _ in sections(data) if name != b"name")


def main(path):
    with open(path, "rb") as module:
        data = module.read()
    stripped = without_names(data)
    with open(path, "wb") as module:
        module.write(stripped)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    main(sys.argv[1])
