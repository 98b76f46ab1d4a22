#!/usr/bin/python3
"""Seeds of the engine target: small drawings made by hand, each with a few option sets.

Writes into fuzz/corpus/engine/ in the target's input layout (see fuzz/FuzzEngine.cpp):
six header bytes, then a bit per pixel (1-bit images) or a nibble per pixel (palette
images), row 0 first. Run from anywhere; existing seeds of the same name are replaced.
"""
import math
import os

FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus", "engine")

OUTLINES, SMOOTH, BEZIER, ARCS, PALETTE, INK_ON_ZERO = 1, 2, 4, 8, 16, 32
ARC_LENGTHS = [6, 12, 25, 50]


def tolerance_byte(tolerance, shortest_arc=50):
    step = round((tolerance - 0.25) * 16)
    assert 0 <= step < 64
    return step | (ARC_LENGTHS.index(shortest_arc) << 6)


def pack(values, bits):
    out = bytearray()
    acc, used = 0, 0
    for v in values:
        acc = (acc << bits) | v
        used += bits
        if used == 8:
            out.append(acc)
            acc, used = 0, 0
    if used:
        out.append(acc << (8 - used))
    return bytes(out)


def seed(name, flags, tolerance, rows, shape=0, colour_list=0, shortest_arc=50):
    """rows: text; '#' ink on 1-bit images, digits palette entries on palette images."""
    height, width = len(rows), len(rows[0])
    assert 1 <= width <= 48 and 1 <= height <= 48 and all(len(r) == width for r in rows)
    header = bytes([flags, tolerance_byte(tolerance, shortest_arc), width - 1, height - 1, shape, colour_list])
    if flags & PALETTE:
        pixels = pack([int(c) if c.isdigit() else 0 for r in rows for c in r], 4)
    else:
        pixels = pack([1 if c == "#" else 0 for r in rows for c in r], 1)
    os.makedirs(FOLDER, exist_ok=True)
    with open(os.path.join(FOLDER, name + ".bin"), "wb") as f:
        f.write(header + pixels)


def drawing(width, height, ink):
    return ["".join(ink(x, y) for x in range(width)) for y in range(height)]


def ring(x, y):
    d = math.hypot(x - 13.5, y - 13.5)
    return "#" if 9.0 <= d <= 11.0 else "."


def disc_with_hole(x, y):
    d = math.hypot(x - 11.5, y - 11.5)
    return "#" if 3.5 <= d <= 9.5 else "."


def cross(x, y):
    return "#" if (9 <= x <= 11 and 2 <= y <= 18) or (9 <= y <= 11 and 2 <= x <= 18) else "."


def diagonal(x, y):
    return "#" if x == y and 2 <= x <= 13 else "."


def full_stop(x, y):
    return "#" if math.hypot(x - 4, y - 4) <= 1.6 else "."


def three_colours(x, y):
    # A black bar, a red disc it overlaps and a green frame on white.
    if 3 <= y <= 5 and 2 <= x <= 17:
        return "1"
    if math.hypot(x - 10, y - 10) <= 5:
        return "2"
    if x in (0, 19) or y in (0, 19):
        return "3"
    return "0"


RING = drawing(28, 28, ring)
DISC = drawing(24, 24, disc_with_hole)
CROSS = drawing(21, 21, cross)
DIAGONAL = drawing(16, 16, diagonal)
FULL_STOP = drawing(9, 9, full_stop)
COLOURS = drawing(20, 20, three_colours)

seed("ring-centre-arcs", SMOOTH | ARCS, 1.5, RING, shortest_arc=25)
seed("ring-outline-bezier", OUTLINES | SMOOTH | BEZIER, 1.2, RING)
seed("full-stop-centre", SMOOTH, 1.2, FULL_STOP)
seed("full-stop-outline", OUTLINES | SMOOTH, 1.2, FULL_STOP)
seed("cross-centre-bezier", SMOOTH | BEZIER, 1.5, CROSS)
seed("cross-centre-ink-on-zero", SMOOTH | INK_ON_ZERO, 1.2, CROSS)
seed("diagonal-centre-unsmoothed", 0, 1.2, DIAGONAL)
seed("diagonal-outline", OUTLINES | SMOOTH, 1.2, DIAGONAL)
seed("disc-hole-outline", OUTLINES | SMOOTH, 1.2, DISC)
seed("disc-hole-outline-pixels", OUTLINES, 1.2, DISC)
seed("disc-hole-centre-arcs", SMOOTH | ARCS, 1.2, DISC, shortest_arc=12)
# Four palette entries (2 + 2), 4 bits per pixel; black, red and green listed.
seed("colours-outline", PALETTE | OUTLINES | SMOOTH, 1.2, COLOURS, shape=2, colour_list=0b1110)
seed("colours-centre", PALETTE | SMOOTH, 1.2, COLOURS, shape=2 | 8, colour_list=0b1110)
