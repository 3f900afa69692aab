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


def without_names(data):
    if data[:8] != MAGIC:
        raise ValueError("not a WebAssembly module")
    kept = bytearray(MAGIC)
    at = 8
    while at < len(data):
        start = at
        section = data[at]
        size, body = leb128(data, at + 1)
        end = body + size
        if end > len(data):
            raise ValueError("a section runs past the end of the module")
        name_length, name_at = leb128(data, body)
        if section != 0 or data[name_at:name_at + name_length] != b"name":
            kept += data[start:end]
        at = end
    return bytes(kept)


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
