#!/usr/bin/env python3
"""Writes the page's icon, a shaded sphere on a dark square, as a PNG of
SIZE x SIZE pixels.

usage: page_icon.py SIZE OUT.png
"""

import math
import struct
import sys
import zlib


def pixel(x, y, size):
    """The colour at the pixel's centre: a sphere lit from the upper left."""
    radius = size * 0.38
    dx = (x + 0.5 - size / 2) / radius
    dy = (y + 0.5 - size / 2) / radius
    distance = dx * dx + dy * dy
    if distance > 1:
        return (0, 0, 0)
    dz = math.sqrt(1 - distance)
    light = max(0.0, (-dx - dy + dz) / math.sqrt(3))
    shine = light ** 24
    return tuple(min(255, int(channel * (0.15 + 0.85 * light) + 255 * shine)) for channel in (70, 150, 230))


def png(size):
    rows = b"".join(b"\0" + bytes(c for x in range(size) for c in pixel(x, y, size)) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)  # 8-bit RGB
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[2], "wb") as out:
        out.write(png(int(sys.argv[1])))


if __name__ == "__main__":
    main()
