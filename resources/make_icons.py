#!/usr/bin/env python3
"""Draw Talvora's three icons and write them as 16-colour Windows .ico files.

Standard library only, so the icons can be rebuilt on any machine with
Python 3. Every picture is drawn from simple shapes at each size (32x32,
24x24, 20x20 and 16x16) instead of being scaled down, which keeps the small
images crisp: Windows asks for 20 and 24 pixels for its small icons (the
notification area, a caption) at 120 and 144 DPI, and a 16 pixel image
stretched there shows specks.
The program's icon (panel.ico) also carries the same picture at 48x48, for
Explorer's large views on XP and later, and at 256x256 (PNG-compressed, as
Vista and later read it; XP never asks for that size), for the Start menu
and the list of installed programs.
The output depends only on this file: rerunning it gives identical bytes.

Usage (from the repository root):  python3 resources/make_icons.py
"""

import math
import os
import struct
import zlib

# The standard 16-colour Windows/VGA palette, in the usual index order.
PALETTE = [
    (0x00, 0x00, 0x00),  # 0 black
    (0x80, 0x00, 0x00),  # 1 maroon
    (0x00, 0x80, 0x00),  # 2 green
    (0x80, 0x80, 0x00),  # 3 olive
    (0x00, 0x00, 0x80),  # 4 navy
    (0x80, 0x00, 0x80),  # 5 purple
    (0x00, 0x80, 0x80),  # 6 teal
    (0xC0, 0xC0, 0xC0),  # 7 silver
    (0x80, 0x80, 0x80),  # 8 grey
    (0xFF, 0x00, 0x00),  # 9 red
    (0x00, 0xFF, 0x00),  # 10 lime
    (0xFF, 0xFF, 0x00),  # 11 yellow
    (0x00, 0x00, 0xFF),  # 12 blue
    (0xFF, 0x00, 0xFF),  # 13 fuchsia
    (0x00, 0xFF, 0xFF),  # 14 aqua
    (0xFF, 0xFF, 0xFF),  # 15 white
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)

TRANSPARENT = None  # a pixel left out of the picture

SIZES = (32, 24, 20, 16)
# Larger images of the program's icon, after the designed ones.
LARGE_SIZES = (48, 256)


def blank(size):
    return [[TRANSPARENT] * size for _ in range(size)]


def coverage(size, inside, sub=4):
    """Fraction of each pixel that lies inside a shape, by sub x sub sampling."""
    grid = []
    for y in range(size):
        row = []
        for x in range(size):
            hits = 0
            for j in range(sub):
                for i in range(sub):
                    if inside(x + (i + 0.5) / sub, y + (j + 0.5) / sub):
                        hits += 1
            row.append(hits / (sub * sub))
        grid.append(row)
    return grid


# --- Compact disc ---------------------------------------------------------

def draw_disc(size):
    img = blank(size)
    c = size / 2.0
    r_out = size / 2.0 - 0.25
    r_hole = size * 0.085
    r_hub = size * 0.2
    disc = coverage(size, lambda x, y: r_hole ** 2 <= (x - c) ** 2 + (y - c) ** 2 <= r_out ** 2)
    # The sheen: two opposite wedges of rainbow colours, as light falls on a CD.
    rainbow = [AQUA, LIME, YELLOW, FUCHSIA]
    wedge = math.radians(64)
    for y in range(size):
        for x in range(size):
            if disc[y][x] < 0.5:
                continue
            dx, dy = x + 0.5 - c, y + 0.5 - c
            r = math.hypot(dx, dy)
            if r >= r_out - 1.0:
                col = GREY  # the rim
            elif r <= r_hole + 1.0:
                col = GREY  # the edge of the hole
            elif r <= r_hub:
                col = WHITE  # the clear plastic hub
            else:
                col = SILVER
                ang = math.atan2(dy, dx)
                for centre in (-math.pi / 4, 3 * math.pi / 4):
                    off = (ang - centre + math.pi) % (2 * math.pi) - math.pi
                    if abs(off) < wedge / 2:
                        band = int((off + wedge / 2) / wedge * len(rainbow))
                        col = rainbow[min(band, len(rainbow) - 1)]
                # A white glint across the other diagonal; too noisy at 16x16.
                for centre in (math.pi / 4, -3 * math.pi / 4):
                    off = (ang - centre + math.pi) % (2 * math.pi) - math.pi
                    if size >= 32 and abs(off) < math.radians(9) and r > r_hub + 2:
                        col = WHITE
            img[y][x] = col
    return img


# --- Map of Spain -----------------------------------------------------------

# Mainland Spain as (longitude, latitude), clockwise from Cape Finisterre;
# the western edge follows the border with Portugal.
SPAIN = [
    (-9.3, 42.9), (-9.2, 43.2), (-8.4, 43.4), (-7.7, 43.8), (-7.0, 43.55),
    (-5.7, 43.6), (-4.5, 43.4), (-3.8, 43.5), (-2.9, 43.4), (-1.8, 43.4),
    (-1.4, 43.1), (-0.7, 42.8), (0.7, 42.8), (1.7, 42.5), (3.2, 42.45),
    (3.3, 42.2), (3.1, 41.8), (2.2, 41.4), (1.2, 41.1), (0.9, 40.7),
    (0.0, 40.0), (-0.3, 39.5), (-0.1, 38.9), (0.2, 38.7), (-0.5, 38.3),
    (-0.7, 37.6), (-1.3, 37.5), (-1.7, 37.2), (-2.0, 36.7), (-2.5, 36.8),
    (-3.4, 36.7), (-4.4, 36.7), (-5.1, 36.4), (-5.6, 36.0), (-6.0, 36.2),
    (-6.3, 36.5), (-6.4, 36.8), (-7.0, 37.2), (-7.4, 37.2), (-7.5, 37.6),
    (-7.0, 38.0), (-7.3, 38.5), (-7.0, 38.9), (-7.3, 39.4), (-7.5, 39.6),
    (-6.9, 40.2), (-6.85, 41.0), (-6.2, 41.6), (-6.6, 41.95), (-7.2, 41.9),
    (-8.1, 41.8), (-8.9, 41.9), (-8.8, 42.2), (-9.0, 42.5),
]


def spain_polygon(size):
    """The outline in pixel coordinates, fitted to the icon with a small margin."""
    k = math.cos(math.radians(40.0))  # keep the peninsula's proportions
    pts = [(lon * k, -lat) for lon, lat in SPAIN]
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    w, h = max(xs) - min(xs), max(ys) - min(ys)
    span = size - 1.5  # room for the shadow on the right and below
    s = span / max(w, h)
    ox = (span - w * s) / 2.0 - min(xs) * s
    oy = (size - h * s) / 2.0 - min(ys) * s - 0.5
    return [(x * s + ox, y * s + oy) for x, y in pts]


def point_in(poly, x, y):
    inside = False
    n = len(poly)
    for i in range(n):
        x1, y1 = poly[i]
        x2, y2 = poly[(i + 1) % n]
        if (y1 > y) != (y2 > y):
            if x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                inside = not inside
    return inside


def draw_spain(size):
    img = blank(size)
    poly = spain_polygon(size)
    land = coverage(size, lambda x, y: point_in(poly, x, y))
    cells = [(x, y) for y in range(size) for x in range(size) if land[y][x] >= 0.5]
    top = min(y for _, y in cells)
    bottom = max(y for _, y in cells) + 1
    left = min(x for x, _ in cells)
    right = max(x for x, _ in cells) + 1
    # Red, yellow twice as high, red, across the whole map.
    quarter = (bottom - top) / 4.0
    for x, y in cells:
        yellow = top + quarter <= y + 0.5 < bottom - quarter
        img[y][x] = YELLOW if yellow else RED
    # Grey shading where the land falls away to the south and east.
    for y in range(size):
        for x in range(size):
            if land[y][x] < 0.5 and x > 0 and y > 0 and land[y - 1][x - 1] >= 0.5:
                img[y][x] = GREY
    # The coat of arms: a small shield on the yellow band, left of centre.
    cx = left + (right - left) * 0.36
    cy = top + (bottom - top) * 0.5
    if size >= 32:
        shield = [
            ".OO.",
            "OMRO",
            "ORMO",
            "OMRO",
            ".OO.",
        ]
    else:
        shield = [
            "OM",
            "MO",
        ]
    ink = {"O": OLIVE, "M": MAROON, "R": RED}
    x0 = int(round(cx - len(shield[0]) / 2.0))
    y0 = int(round(cy - len(shield) / 2.0))
    for j, line in enumerate(shield):
        for i, ch in enumerate(line):
            if ch in ink:
                img[y0 + j][x0 + i] = ink[ch]
    return img


# --- About: a blue information disc -----------------------------------------

def draw_about(size):
    img = blank(size)
    c = size / 2.0
    r = size / 2.0 - 0.25
    disc = coverage(size, lambda x, y: (x - c) ** 2 + (y - c) ** 2 <= r ** 2)
    for y in range(size):
        for x in range(size):
            if disc[y][x] >= 0.5:
                d = math.hypot(x + 0.5 - c, y + 0.5 - c)
                img[y][x] = NAVY if d >= r - 1.0 else BLUE
    # The letter "i": a round dot over a stem with a foot serif.
    u = size / 32.0
    dot_c, dot_r = (c, 8.5 * u), 2.3 * u
    if size >= 32:
        rects = [(13, 13, 18, 15), (14, 15, 18, 23), (12, 23, 20, 25)]
    else:
        # A plain stem under a dot, whole pixels wide at every small size.
        w = max(2, round(size / 8))
        x1 = (size - w) // 2
        rects = [(x1, round(size * 6 / 16), x1 + w, round(size * 12 / 16))]
        dot_r = size / 16.0
        dot_c = (c, size / 4.0)
    for y in range(size):
        for x in range(size):
            if math.hypot(x + 0.5 - dot_c[0], y + 0.5 - dot_c[1]) <= dot_r:
                img[y][x] = WHITE
            for x1, y1, x2, y2 in rects:
                if x1 <= x < x2 and y1 <= y < y2:
                    img[y][x] = WHITE
    return img


# --- .ico writing -------------------------------------------------------------

def dib(img):
    """BITMAPINFOHEADER, palette, 4-bpp XOR bitmap and 1-bpp AND mask."""
    size = len(img)
    xor_stride = (size * 4 + 31) // 32 * 4
    and_stride = (size + 31) // 32 * 4
    xor_rows, and_rows = [], []
    for row in reversed(img):  # DIB rows run bottom-up
        xor = bytearray(xor_stride)
        mask = bytearray(and_stride)
        for x, col in enumerate(row):
            if col is TRANSPARENT:
                mask[x // 8] |= 0x80 >> (x % 8)
                col = BLACK  # black XOR under a set mask shows the background
            xor[x // 2] |= col << (4 if x % 2 == 0 else 0)
        xor_rows.append(bytes(xor))
        and_rows.append(bytes(mask))
    bits = b"".join(xor_rows) + b"".join(and_rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(bits), 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + bits


def png(img):
    """The picture as an RGBA PNG: its palette colours, transparent where
    the picture leaves a pixel out."""
    size = len(img)
    raw = bytearray()
    for row in img:
        raw.append(0)  # no filter
        for col in row:
            raw += bytes((0, 0, 0, 0)) if col is TRANSPARENT else bytes(PALETTE[col] + (255,))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def ico(images):
    # 256 pixels is written as 0 in the directory, and stored as PNG.
    blobs = [png(img) if len(img) == 256 else dib(img) for img in images]
    out = struct.pack("<HHH", 0, 1, len(blobs))
    offset = 6 + 16 * len(blobs)
    for img, blob in zip(images, blobs):
        size = len(img)
        if size == 256:
            out += struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(blob), offset)
        else:
            out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(blob), offset)
        offset += len(blob)
    return out + b"".join(blobs)


ICONS = {
    "panel.ico": (draw_disc, SIZES + LARGE_SIZES),
    "options.ico": (draw_spain, SIZES),
    "about.ico": (draw_about, SIZES),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, (draw, sizes) in ICONS.items():
        data = ico([draw(size) for size in sizes])
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)
        print("wrote", os.path.join("resources", name), len(data), "bytes")


if __name__ == "__main__":
    main()
