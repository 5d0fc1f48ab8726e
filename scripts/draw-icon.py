#!/usr/bin/env python3
"""Draws the product icon as a 256 x 256 RGBA PNG (standard library only).

Usage: scripts/draw-icon.py OUTPUT.png [SIZE]

The drawing is laid out on a 1024 x 1024 canvas and scaled down: a rounded square of 896 at
(64, 64) with corner radius 208, filled with a diagonal gradient from #4F8BFF (top left) to #2F4FE0
(bottom right) under a white sheen fading from 22 % opacity at its top to none at 55 % of its
height; a white check mark (stroke 104, round caps and joins) through (268, 520), (432, 680) and
(756, 344); two white bars at 55 % opacity with radius 28, 180 x 56 at (580, 660) and 130 x 56 at
(630, 756). Each pixel is the average of 4 x 4 samples.
"""
import math
import struct
import sys
import zlib

CANVAS = 1024.0
SAMPLES = 4


def rounded_rect_inside(x, y, left, top, width, height, radius):
    cx = min(max(x, left + radius), left + width - radius)
    cy = min(max(y, top + radius), top + height - radius)
    if not (left <= x <= left + width and top <= y <= top + height):
        return False
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


CHECK = [(268.0, 520.0), (432.0, 680.0), (756.0, 344.0)]
TOP_LEFT = (0x4F, 0x8B, 0xFF)
BOTTOM_RIGHT = (0x2F, 0x4F, 0xE0)


def over(dst, src_rgb, src_alpha):
    """Source-over of a straight colour onto a premultiplied (r, g, b, a) value."""
    r, g, b, a = dst
    k = 1.0 - src_alpha
    return (src_rgb[0] * src_alpha + r * k, src_rgb[1] * src_alpha + g * k,
            src_rgb[2] * src_alpha + b * k, src_alpha + a * k)


def sample(x, y):
    if not rounded_rect_inside(x, y, 64, 64, 896, 896, 208):
        return (0.0, 0.0, 0.0, 0.0)
    u, v = (x - 64) / 896, (y - 64) / 896
    t = min(max((u + v) / 2, 0.0), 1.0)
    base = tuple(TOP_LEFT[i] + (BOTTOM_RIGHT[i] - TOP_LEFT[i]) * t for i in range(3))
    px = (base[0], base[1], base[2], 255.0)
    px = tuple(c / 255.0 for c in px)
    if v < 0.55:
        px = over(px, (1.0, 1.0, 1.0), 0.22 * (1 - v / 0.55))
    white = (1.0, 1.0, 1.0)
    if (segment_distance(x, y, *CHECK[0], *CHECK[1]) <= 52
            or segment_distance(x, y, *CHECK[1], *CHECK[2]) <= 52):
        px = over(px, white, 1.0)
    if rounded_rect_inside(x, y, 580, 660, 180, 56, 28) or rounded_rect_inside(x, y, 630, 756, 130, 56, 28):
        px = over(px, white, 0.55)
    return px


def render(size):
    scale = CANVAS / size
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    s = sample((px + (sx + 0.5) / SAMPLES) * scale, (py + (sy + 0.5) / SAMPLES) * scale)
                    for i in range(4):
                        acc[i] += s[i]
            n = SAMPLES * SAMPLES
            r, g, b, a = (c / n for c in acc)
            if a > 0:
                r, g, b = r / a, g / a, b / a
            row += bytes(min(255, max(0, round(c * 255))) for c in (r, g, b, a))
        rows.append(bytes(row))
    return rows


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filtered(rows):
    """Each row with the PNG filter that gives the smallest sum of absolute values."""
    out = bytearray()
    previous = bytes(len(rows[0]))
    for row in rows:
        candidates = []
        for kind in range(5):
            line = bytearray()
            for i, x in enumerate(row):
                a = row[i - 4] if i >= 4 else 0
                b = previous[i]
                c = previous[i - 4] if i >= 4 else 0
                pred = (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]
                line.append((x - pred) & 0xFF)
            candidates.append((sum(min(d, 256 - d) for d in line), kind, line))
        _, kind, line = min(candidates)
        out.append(kind)
        out += line
        previous = row
    return bytes(out)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    output = sys.argv[1]
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 256
    rows = render(size)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(filtered(rows), 9))
    png += chunk(b"IEND", b"")
    with open(output, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
