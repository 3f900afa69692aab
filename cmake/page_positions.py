#!/usr/bin/env python3
"""Gives each failing place of the linked module its position.

Every failing place stores the mark of failure.h (MarkFailingPlace) just
before its raise call: in the code section, "i32.const kFailingPlaceMark"
then "i32.store". Each such constant is replaced, in place and in as many
bytes, by the offset of its store from the start of the code section, which
is what the debug information (sphere.debug.wasm) counts and a failure
report then gives. Fails when the module holds no mark.

usage: page_positions.py MODULE.wasm
"""

import sys

MARK = 0x5EA1ED42  # kFailingPlaceMark in src/failure.h
I32_CONST = 0x41
I32_STORE = 0x36
CODE_SECTION = 10


def leb128(value, length=None):
    """The signed LEB128 bytes of value: as few as hold it, or length bytes."""
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        done = (value == 0 and not byte & 0x40) or (value == -1 and byte & 0x40)
        if length is not None:
            done = len(out) == length - 1
        out.append(byte if done else byte | 0x80)
        if done:
            return bytes(out)


def unsigned_leb128(data, offset):
    """The value and the offset after an unsigned LEB128 number."""
    value = shift = 0
    while True:
        byte = data[offset]
        offset += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, offset


def code_section(module):
    """The start and the end of the code section's contents."""
    offset = 8  # past the magic number and the version
    while offset < len(module):
        section = module[offset]
        size, offset = unsigned_leb128(module, offset + 1)
        if section == CODE_SECTION:
            return offset, offset + size
        offset += size
    raise SystemExit("no code section")


def main(path):
    with open(path, "rb") as file:
        module = bytearray(file.read())
    start, end = code_section(module)
    pattern = bytes([I32_CONST]) + leb128(MARK)
    places = []
    found = module.find(pattern, start, end)
    while found >= 0:
        store = found + len(pattern)
        if module[store] == I32_STORE:
            module[found + 1:store] = leb128(store - start, len(pattern) - 1)
            places.append(store - start)
        found = module.find(pattern, found + 1, end)
    if not places:
        raise SystemExit(f"{path}: no failing place's mark in the code section")
    with open(path, "wb") as file:
        file.write(module)
    print(f"{path}: {len(places)} failing places, at " + " ".join(f"{place:08X}" for place in places))


if __name__ == "__main__":
    main(sys.argv[1])
