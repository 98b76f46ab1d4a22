#!/usr/bin/python3
"""Counts the outlines of an SVG or DXF file (as the program writes them: SVG polygons and
paths of M, L, C and Z; DXF LWPOLYLINE and SPLINE entities, a spline's control points in
Bezier form) that cross themselves, judged apart from the program's own code. The DXF file
has every coordinate to full precision; the SVG file rounds them to 6 decimals, which can make
a touch look like a crossing.

    scripts/outline_crossings.py FILE.svg|FILE.dxf [--list N] [--why]

--list N prints where the first N crossing outlines start; --why adds the two edges found.

Each outline is a closed polyline: a polygon's points, or a path's segments with every
cubic cut into 64 chords. Orientation tests are exact (rational arithmetic wherever the
floating-point answer is in doubt). Two edges cross when each has its ends strictly on
both sides of the other's line, or when they overlap along a length. Where the outline only
touches itself at a point (the outline of two ink pixels that meet at a corner passes that
corner twice), it crosses when its two passages interleave around the point. An outline that
turns straight back on itself along an edge counts as crossing too.
"""
import re
import sys
from fractions import Fraction

CHORDS = 64
WHY = []


def orient(a, b, c):
    """Sign of the cross product (b - a) x (c - a), exact."""
    v = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
    bound = 1e-12 * (abs(b[0] - a[0]) + abs(b[1] - a[1])) * (abs(c[0] - a[0]) + abs(c[1] - a[1]))
    if abs(v) > bound:
        return 1 if v > 0 else -1
    A = [Fraction(x) for x in a]
    B = [Fraction(x) for x in b]
    C = [Fraction(x) for x in c]
    e = (B[0] - A[0]) * (C[1] - A[1]) - (B[1] - A[1]) * (C[0] - A[0])
    return (e > 0) - (e < 0)


def between(a, b, p):
    """p, collinear with a and b, lies on the closed segment from a to b."""
    return min(a[0], b[0]) <= p[0] <= max(a[0], b[0]) and min(a[1], b[1]) <= p[1] <= max(a[1], b[1])


def inside_sector(t, r1, r2, d):
    """Ray t->d lies strictly inside the sector turning counter-clockwise from ray t->r1 to
    ray t->r2."""
    o12 = orient(t, r1, r2)
    o1d = orient(t, r1, d)
    od2 = orient(t, d, r2)
    if o12 > 0:
        return o1d > 0 and od2 > 0
    if o12 < 0:
        return not (orient(t, r2, d) >= 0 and orient(t, d, r1) >= 0)
    return o1d > 0  # a straight passage: the left half-plane


def same_ray(t, a, b):
    return orient(t, a, b) == 0 and (a[0] - t[0]) * (b[0] - t[0]) + (a[1] - t[1]) * (b[1] - t[1]) > 0


def passages_cross(t, p1, n1, p2, n2):
    """Passage p1 -> t -> n1 and passage p2 -> t -> n2 cross at t."""
    rays = (p1, n1, p2, n2)
    for i in range(4):
        for j in range(i + 1, 4):
            if same_ray(t, rays[i], rays[j]):
                return True  # they run along one another
    return inside_sector(t, n1, p1, p2) != inside_sector(t, n1, p1, n2)


def crosses(pts):
    # Drop repeated points.
    q = [pts[0]]
    for p in pts[1:]:
        if p != q[-1]:
            q.append(p)
    while len(q) > 1 and q[-1] == q[0]:
        q.pop()
    n = len(q)
    if n < 3:
        return False
    nxt = lambda i: q[(i + 1) % n]
    prv = lambda i: q[(i - 1) % n]
    # Folds: an edge that turns straight back.
    for i in range(n):
        if orient(prv(i), q[i], nxt(i)) == 0:
            a, b, c = prv(i), q[i], nxt(i)
            if (b[0] - a[0]) * (c[0] - b[0]) + (b[1] - a[1]) * (c[1] - b[1]) < 0:
                if WHY:
                    WHY.append(("fold", a, b, c))
                return True
    boxes = []
    for i in range(n):
        a, b = q[i], nxt(i)
        boxes.append((min(a[0], b[0]), max(a[0], b[0]), min(a[1], b[1]), max(a[1], b[1]), i))
    boxes.sort()
    active = []
    for box in boxes:
        x0, x1, y0, y1, i = box
        active = [b for b in active if b[1] >= x0]
        for other in active:
            j = other[4]
            if other[3] < y0 or other[2] > y1:
                continue
            if (i - j) % n in (1, n - 1):
                continue
            if edge_pair_crosses(q, n, i, j):
                if WHY:
                    WHY.append((q[i], q[(i + 1) % n], q[j], q[(j + 1) % n]))
                return True
        active.append(box)
    return False


def edge_pair_crosses(q, n, i, j):
    a, b = q[i], q[(i + 1) % n]
    c, d = q[j], q[(j + 1) % n]
    o1, o2 = orient(a, b, c), orient(a, b, d)
    o3, o4 = orient(c, d, a), orient(c, d, b)
    if o1 * o2 < 0 and o3 * o4 < 0:
        return True
    if o1 == 0 and o2 == 0:
        # Collinear: an overlap of some length crosses, a shared end point is a touch.
        shared = [p for p in (a, b) if between(c, d, p)] + [p for p in (c, d) if between(a, b, p)]
        if len(set(shared)) > 1:
            return True
    # Touches: a vertex of one edge on the other. The passage through the vertex is its
    # two edges; through an edge's inside, the edge itself.
    for (k, e0, e1, other_k, f0, f1) in ((i, a, b, j, c, d), (j, c, d, i, a, b)):
        for end, t in ((0, e0), (1, e1)):
            if orient(f0, f1, t) != 0 or not between(f0, f1, t):
                continue
            v = k if end == 0 else (k + 1) % n
            p1, n1 = q[(v - 1) % n], q[(v + 1) % n]
            if t == f0:
                w = other_k
                p2, n2 = q[(w - 1) % n], q[(w + 1) % n]
            elif t == f1:
                w = (other_k + 1) % n
                p2, n2 = q[(w - 1) % n], q[(w + 1) % n]
            else:
                p2, n2 = f0, f1
            if passages_cross(t, p1, n1, p2, n2):
                return True
    return False


def cubic(p0, p1, p2, p3):
    out = []
    for k in range(1, CHORDS + 1):
        t = k / CHORDS
        s = 1 - t
        a, b, c, d = s * s * s, 3 * s * s * t, 3 * s * t * t, t * t * t
        out.append((a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0], a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]))
    return out


NUM = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")


def path_outlines(d):
    outlines, cur, pos = [], None, None
    for cmd, args in re.findall(r"([MLCZmlcz])([^MLCZmlcz]*)", d):
        v = [float(x) for x in NUM.findall(args)]
        if cmd == "M":
            if cur:
                outlines.append(cur)
            pos = (v[0], v[1])
            cur = [pos]
            for k in range(2, len(v), 2):
                pos = (v[k], v[k + 1])
                cur.append(pos)
        elif cmd == "L":
            for k in range(0, len(v), 2):
                pos = (v[k], v[k + 1])
                cur.append(pos)
        elif cmd == "C":
            for k in range(0, len(v), 6):
                c1, c2, e = (v[k], v[k + 1]), (v[k + 2], v[k + 3]), (v[k + 4], v[k + 5])
                cur.extend(cubic(pos, c1, c2, e))
                pos = e
        elif cmd == "Z":
            if cur:
                outlines.append(cur)
            cur = None
        else:
            raise ValueError("relative path commands are not read: " + cmd)
    if cur:
        outlines.append(cur)
    return outlines


def outlines_of(text):
    for m in re.finditer(r"<polygon[^>]*\bpoints=\"([^\"]*)\"", text):
        v = [float(x) for x in NUM.findall(m.group(1))]
        yield [(v[k], v[k + 1]) for k in range(0, len(v) - 1, 2)]
    for m in re.finditer(r"<path[^>]*\bd=\"([^\"]*)\"", text):
        yield from path_outlines(m.group(1))


def dxf_outlines(text):
    lines = text.splitlines()
    pairs = [(lines[k].strip(), lines[k + 1].strip()) for k in range(0, len(lines) - 1, 2)]
    in_entities = False
    kind, xs, ys = None, [], []

    def finish():
        if kind not in ("LWPOLYLINE", "SPLINE") or not xs:
            return None
        pts = list(zip(xs, ys))
        if kind == "LWPOLYLINE":
            return pts
        out = [pts[0]]
        for k in range(0, len(pts) - 3, 3):
            out.extend(cubic(pts[k], pts[k + 1], pts[k + 2], pts[k + 3]))
        return out

    for code, value in pairs:
        if code == "2" and value == "ENTITIES":
            in_entities = True
        if not in_entities:
            continue
        if code == "0":
            done = finish()
            if done:
                yield done
            kind, xs, ys = value, [], []
            if value == "ENDSEC":
                in_entities = False
        elif code == "10":
            xs.append(float(value))
        elif code == "20":
            ys.append(float(value))


def main():
    path = sys.argv[1]
    show = int(sys.argv[sys.argv.index("--list") + 1]) if "--list" in sys.argv else 0
    total = bad = 0
    with open(path) as f:
        text = f.read()
    for pts in (dxf_outlines(text) if path.lower().endswith(".dxf") else outlines_of(text)):
        total += 1
        if crosses(pts):
            bad += 1
            if bad <= show:
                print("crossing outline near (%.1f, %.1f), %d points" % (pts[0][0], pts[0][1], len(pts)))
                if "--why" in sys.argv:
                    WHY[:] = [None]
                    crosses(pts)
                    print("   ", WHY[1:])
                    WHY[:] = []
    print("outlines=%d crossing=%d" % (total, bad))


if __name__ == "__main__":
    main()
