#!/usr/bin/env python3
"""Draws the program's 17 menu and button icons (16 x 16 RGBA PNG, numbered
103 to 119) into this folder. Pure Python, no imaging library needed:
shapes are coverage functions sampled 4 x 4 times per pixel."""

import math
import os
import struct
import zlib

SIZE = 16
SUB = 4


def write_png(path, pixels):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))


def render(layers):
    """layers: list of (inside(x, y) -> bool, (r, g, b, a)), painted in order."""
    pixels = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied
            for sy in range(SUB):
                for sx in range(SUB):
                    x = px + (sx + 0.5) / SUB
                    y = py + (sy + 0.5) / SUB
                    col = [0.0, 0.0, 0.0, 0.0]
                    for inside, (r, g, b, a) in layers:
                        if inside(x, y):
                            af = a / 255.0
                            col = [r * af + col[0] * (1 - af), g * af + col[1] * (1 - af),
                                   b * af + col[2] * (1 - af), af + col[3] * (1 - af)]
                    for i in range(4):
                        acc[i] += col[i]
            n = SUB * SUB
            a = acc[3] / n
            if a <= 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(acc[i] / n / a)) for i in range(3)) + (int(round(a * 255)),))
        pixels.append(row)
    return pixels


# Shape helpers: each returns a predicate on (x, y).
def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def segment(x0, y0, x1, y1, width):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= (width / 2) ** 2
    return inside


def both(a, b):
    return lambda x, y: a(x, y) and b(x, y)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def either(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def arc(cx, cy, r0, r1, a0, a1):
    """Ring between radii r0 and r1, angles a0..a1 in degrees (0 = right, counter-clockwise, y up)."""
    def inside(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if not (r0 * r0 <= d2 <= r1 * r1):
            return False
        ang = math.degrees(math.atan2(cy - y, x - cx)) % 360
        lo, hi = a0 % 360, a1 % 360
        return lo <= ang <= hi if lo <= hi else ang >= lo or ang <= hi
    return inside


DARK = (60, 60, 60, 255)
GREY = (128, 128, 128, 255)
WHITE = (255, 255, 255, 255)
RED = (210, 30, 30, 255)
BLUE = (30, 90, 190, 255)
GREEN = (40, 150, 60, 255)
GOLD = (240, 190, 20, 255)

speaker = polygon([(1.5, 6), (4.5, 6), (8.5, 2.5), (8.5, 13.5), (4.5, 10), (1.5, 10)])

icons = {
    # Volume: a speaker with two sound waves.
    103: [(speaker, DARK), (arc(8.5, 8, 2.5, 3.7, -50, 50), DARK), (arc(8.5, 8, 5, 6.2, -50, 50), DARK)],
    # Move down: grey triangle pointing down.
    104: [(polygon([(2, 4), (14, 4), (8, 13)]), GREY)],
    # Information: white "i" on a blue disc.
    105: [(circle(8, 8, 7.5), BLUE), (circle(8, 4.5, 1.3), WHITE), (rect(7, 7, 9, 12.5), WHITE)],
    # Support: a life ring, red and white.
    106: [(ring(8, 8, 3.2, 7.5), WHITE), (both(ring(8, 8, 3.2, 7.5), lambda x, y: (x - 8) * (y - 8) > 0), RED),
          (ring(8, 8, 3.0, 3.4), GREY), (ring(8, 8, 7.2, 7.6), GREY)],
    # Language: a globe with meridians and parallels.
    107: [(circle(8, 8, 7.5), (70, 140, 220, 255)), (ring(8, 8, 6.8, 7.5), BLUE),
          (both(circle(8, 8, 7), rect(7.5, 0, 8.5, 16)), WHITE),
          (both(circle(8, 8, 7), rect(0, 7.5, 16, 8.5)), WHITE),
          (both(circle(8, 8, 7), lambda x, y: abs(((x - 8) / 3.6) ** 2 + ((y - 8) / 7) ** 2 - 1) < 0.15), WHITE)],
    # Mute: the speaker with a red cross.
    108: [(speaker, DARK), (segment(10, 5, 15, 11, 1.8), RED), (segment(10, 11, 15, 5, 1.8), RED)],
    # Donate: a golden coin with a heart.
    109: [(circle(8, 8, 7.5), (200, 150, 10, 255)), (circle(8, 8, 6.3), GOLD),
          (either(circle(6.1, 6.8, 2.1), circle(9.9, 6.8, 2.1), polygon([(4.1, 7.5), (11.9, 7.5), (8, 12)])), RED)],
    # Power: the power symbol in dark green.
    110: [(arc(8, 8.5, 4.8, 6.6, 120, 60), GREEN), (rect(7.1, 1, 8.9, 8.5), GREEN)],
    # Settings: a grey cog wheel.
    111: [(minus(either(circle(8, 8, 5.5), *[both(rect(6.6, 0.8, 9.4, 15.2), lambda x, y: True) if k == 0 else
                                             polygon([(8 + 7.2 * math.cos(math.radians(a + d)),
                                                       8 + 7.2 * math.sin(math.radians(a + d)))
                                                      for d in (-13, 13)] +
                                                     [(8 + 4 * math.cos(math.radians(a + d)),
                                                       8 + 4 * math.sin(math.radians(a + d)))
                                                      for d in (25, -25)])
                                             for k, a in enumerate(range(0, 360, 45))]),
                   circle(8, 8, 2.2)), GREY)],
    # Speak: a speech bubble with two lines of text.
    112: [(either(rect(1, 2, 15, 11), polygon([(4, 10), (8, 10), (3, 15)])), BLUE),
          (rect(3, 4.5, 13, 5.8), WHITE), (rect(3, 7.2, 10, 8.5), WHITE)],
    # Move up: grey triangle pointing up.
    113: [(polygon([(2, 12), (14, 12), (8, 3)]), GREY)],
    # Update: two green arrows turning in a circle.
    114: [(arc(8, 8, 4.2, 6.2, 20, 160), GREEN), (arc(8, 8, 4.2, 6.2, 200, 340), GREEN),
          (polygon([(0.5, 8.8), (5.9, 8.8), (3.2, 12.5)]), GREEN),
          (polygon([(10.1, 7.2), (15.5, 7.2), (12.8, 3.5)]), GREEN)],
    # Web interface: a browser window.
    115: [(rect(0.5, 1.5, 15.5, 14.5), GREY), (rect(1.5, 4.5, 14.5, 13.5), WHITE), (rect(1.5, 2.5, 14.5, 4.5), BLUE),
          (ring(8, 9, 2.3, 3.3), (70, 140, 220, 255)), (rect(7.5, 5.5, 8.5, 12.5), (70, 140, 220, 255))],
    # Deutsch: black, red and gold bands.
    116: [(rect(0, 2, 16, 6), (0, 0, 0, 255)), (rect(0, 6, 16, 10), (221, 0, 0, 255)),
          (rect(0, 10, 16, 14), (255, 206, 0, 255))],
    # Spanish: red, yellow (double height), red.
    117: [(rect(0, 2, 16, 5), (198, 11, 30, 255)), (rect(0, 5, 16, 11), (255, 196, 0, 255)),
          (rect(0, 11, 16, 14), (198, 11, 30, 255))],
    # English: blue field, white diagonals, red cross.
    118: [(rect(0, 2, 16, 14), (1, 33, 105, 255)),
          (both(rect(0, 2, 16, 14), either(segment(0, 2, 16, 14, 2.2), segment(0, 14, 16, 2, 2.2))), WHITE),
          (both(rect(0, 2, 16, 14), either(rect(6, 2, 10, 14), rect(0, 6, 16, 10))), WHITE),
          (both(rect(0, 2, 16, 14), either(rect(7, 2, 9, 14), rect(0, 7, 16, 9))), (200, 16, 46, 255))],
    # Turkish: white crescent and star on red.
    119: [(rect(0, 2, 16, 14), (227, 10, 23, 255)), (minus(circle(6.2, 8, 3.6), circle(7.1, 8, 2.9)), WHITE),
          (polygon([(10.4 + (1.9 if k % 2 == 0 else 0.8) * math.cos(math.radians(90 * 0 + k * 36)),
                     8 - (1.9 if k % 2 == 0 else 0.8) * math.sin(math.radians(k * 36))) for k in range(10)]), WHITE)],
}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for number, layers in sorted(icons.items()):
        write_png(os.path.join(here, "%d.png" % number), render(layers))
