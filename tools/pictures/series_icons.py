#!/usr/bin/env python3
"""Draws the three training-series icons (mental, hybrid, manual) as PNG files, in the accent
colour for the lesson cards and in white for the lesson header. Run from the repository root:
    python3 tools/pictures/series_icons.py content/Training/Icons
"""
import math
import struct
import sys
import zlib

SIZE = 96


def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def coverage(inside, x, y):
    """Fraction of a pixel inside the shape, 4 x 4 samples."""
    hits = sum(inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4))
    return hits / 16


def ring(cx, cy, r, w):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= w / 2


def segment(ax, ay, bx, by, w):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0, min(1, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) <= w / 2
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def mental():
    # A head in profile with the gyri of the brain: the 3D lessons.
    return union(ring(48, 44, 30, 6),
                 segment(30, 40, 44, 30, 5), segment(44, 30, 58, 40, 5), segment(36, 54, 60, 54, 5),
                 segment(40, 74, 40, 88, 6), segment(58, 72, 58, 88, 6))


def hybrid():
    # The training box (a cube) with the model over it: the AR lessons.
    return union(segment(20, 40, 48, 26, 5), segment(48, 26, 76, 40, 5), segment(20, 40, 48, 54, 5),
                 segment(48, 54, 76, 40, 5), segment(20, 40, 20, 70, 5), segment(76, 40, 76, 70, 5),
                 segment(48, 54, 48, 86, 5), segment(20, 70, 48, 86, 5), segment(76, 70, 48, 86, 5),
                 ring(48, 14, 8, 5))


def manual():
    # A play mark in a frame: the video lessons.
    def triangle(x, y):
        return 38 <= x <= 66 and abs(y - 48) <= (66 - x) * 0.55
    return union(segment(12, 20, 84, 20, 5), segment(84, 20, 84, 76, 5), segment(84, 76, 12, 76, 5),
                 segment(12, 76, 12, 20, 5), triangle)


def draw(shape, colour):
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            a = coverage(shape, x, y)
            row += [colour[0], colour[1], colour[2], int(round(a * 255))]
        rows.append(row)
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "content/Training/Icons"
    accent, white = (0, 140, 191), (255, 255, 255)
    for name, shape in (("mental", mental()), ("hybrid", hybrid()), ("manual", manual())):
        png(f"{out}/{name}.png", draw(shape, accent))
        png(f"{out}/{name}_white.png", draw(shape, white))


if __name__ == "__main__":
    main()
