#!/usr/bin/env python3
"""Draws the program's application icon: a dish on its stand with its feed
arm, facing three signal arcs, on a dark blue rounded square. One list of
shapes gives both the scalable SVG and the PNG sizes (pure Python, sampled
4 x 4 times per pixel), so that every size shows the same picture.

Run it from anywhere; it rewrites vantora.svg and the PNGs beside itself."""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
NAME = "org.vantora.Vantora"
SIZES = (16, 24, 32, 48, 64, 128, 256)
SUB = 4
VIEW = 256.0  # the drawing's own units

BACK = (0x1D, 0x35, 0x57, 255)
DISH = (0xEC, 0xEF, 0xF4, 255)
DISH_SHADE = (0xA8, 0xB4, 0xC4, 255)
ARM = (0xC9, 0xD2, 0xDE, 255)
SIGNAL = (0xF4, 0xA2, 0x61, 255)
LNB = (0xE7, 0x6F, 0x51, 255)


def hexcolor(c):
    return "#%02x%02x%02x" % c[:3]


# Each shape: (svg element text, inside(x, y) -> bool, colour), painted in order.
def rounded_rect(x0, y0, x1, y1, r, color):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    svg = '<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"/>' % (
        x0, y0, x1 - x0, y1 - y0, r, hexcolor(color))
    return svg, inside, color


def ellipse(cx, cy, rx, ry, angle, color):
    a = math.radians(angle)
    ca, sa = math.cos(a), math.sin(a)

    def inside(x, y):
        dx, dy = x - cx, y - cy
        u = dx * ca + dy * sa
        v = -dx * sa + dy * ca
        return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0
    svg = '<ellipse cx="%g" cy="%g" rx="%g" ry="%g" transform="rotate(%g %g %g)" fill="%s"/>' % (
        cx, cy, rx, ry, angle, cx, cy, hexcolor(color))
    return svg, inside, color


def segment(xa, ya, xb, yb, width, color):
    def inside(x, y):
        dx, dy = xb - xa, yb - ya
        t = max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / (dx * dx + dy * dy)))
        px, py = xa + t * dx, ya + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
    svg = ('<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="%s" stroke-width="%g" '
           'stroke-linecap="round"/>' % (xa, ya, xb, yb, hexcolor(color), width))
    return svg, inside, color


def polygon(points, color):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    svg = '<polygon points="%s" fill="%s"/>' % (
        " ".join("%g,%g" % p for p in points), hexcolor(color))
    return svg, inside, color


def arc(cx, cy, r, width, start, end, color):
    """A ring piece from angle `start` to `end` (degrees, y downwards), round ends."""
    s, e = math.radians(start), math.radians(end)
    p0 = (cx + r * math.cos(s), cy + r * math.sin(s))
    p1 = (cx + r * math.cos(e), cy + r * math.sin(e))

    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        ang = math.atan2(y - cy, x - cx)
        if abs(d - r) <= width / 2 and s <= ang <= e:
            return True
        for px, py in (p0, p1):
            if (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2:
                return True
        return False
    svg = ('<path d="M %.3f %.3f A %g %g 0 0 1 %.3f %.3f" fill="none" stroke="%s" '
           'stroke-width="%g" stroke-linecap="round"/>' % (
               p0[0], p0[1], r, r, p1[0], p1[1], hexcolor(color), width))
    return svg, inside, color


SHAPES = [
    rounded_rect(8, 8, 248, 248, 48, BACK),
    # stand
    polygon([(100, 150), (124, 150), (150, 222), (74, 222)], ARM),
    # dish: the bowl and its lighter face
    ellipse(104, 128, 74, 40, -40, DISH_SHADE),
    ellipse(110, 122, 66, 33, -40, DISH),
    # feed arm and the converter at its end
    segment(116, 128, 168, 82, 12, ARM),
    ellipse(170, 80, 14, 10, -40, LNB),
    # signal arriving from the satellite
    arc(168, 84, 32, 13, -84, -6, SIGNAL),
    arc(168, 84, 56, 13, -82, -8, SIGNAL),
]


def write_svg(path):
    body = "\n  ".join(svg for svg, _, _ in SHAPES)
    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
                'viewBox="0 0 256 256">\n  %s\n</svg>\n' % body)


def write_png(path, size):
    scale = VIEW / size
    raw = bytearray()
    for py in range(size):
        raw.append(0)
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied
            for sy in range(SUB):
                for sx in range(SUB):
                    x = (px + (sx + 0.5) / SUB) * scale
                    y = (py + (sy + 0.5) / SUB) * scale
                    col = [0.0, 0.0, 0.0, 0.0]
                    for _, inside, (r, g, b, a) in SHAPES:
                        if inside(x, y):
                            al = a / 255.0
                            col = [r * al + col[0] * (1 - al), g * al + col[1] * (1 - al),
                                   b * al + col[2] * (1 - al), al + col[3] * (1 - al)]
                    for i in range(4):
                        acc[i] += col[i]
            n = SUB * SUB
            alpha = acc[3] / n
            if alpha > 0:
                raw += bytes(int(round(acc[i] / n / alpha)) for i in range(3))
            else:
                raw += b"\x00\x00\x00"
            raw.append(int(round(alpha * 255)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + chunk(b"IEND", b""))


if __name__ == "__main__":
    write_svg(os.path.join(HERE, NAME + ".svg"))
    for size in SIZES:
        write_png(os.path.join(HERE, "%s-%d.png" % (NAME, size)), size)
