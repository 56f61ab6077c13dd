#!/usr/bin/env python3
"""Draws the drawing tools' width pictures: a light bar on a clear picture for each width step,
as thick as the step, soft at its edges. Run from the repository root:
    python3 tools/pictures/draw_widths.py content/UI/Drawing
"""
import os
import struct
import sys
import zlib

WIDTH, HEIGHT, MARGIN = 128, 48, 12
STEPS = (3, 6, 10, 16)


def png(path, rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def bar(step):
    half = min(max(step * 1.1, 1.0), 20.0) / 2
    rows = []
    for y in range(HEIGHT):
        cover = min(max(half + 0.5 - abs(y + 0.5 - HEIGHT / 2), 0.0), 1.0)
        alpha = round(cover * 255)
        row = []
        for x in range(WIDTH):
            row += [255, 255, 255, alpha if MARGIN <= x < WIDTH - MARGIN else 0]
        rows.append(row)
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "content/UI/Drawing"
    os.makedirs(out, exist_ok=True)
    for step in STEPS:
        png(os.path.join(out, "Width_%d.png" % step), bar(step))


if __name__ == "__main__":
    main()
