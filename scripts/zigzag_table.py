#!/usr/bin/python3
"""Centre lines of thick zigzags with full mitred corners and flat ends, against their
true middle lines (not run in CI).

    scripts/zigzag_table.py BUILD_DIR [WORK_DIR] [--only NAME_PART] [--keep]

Draws a table of zigzags (strokes 7-14 px, corners of 40-90 degrees between the legs,
legs 2-5 stroke widths long, ends cut square to their legs, so slanted), traces each
with BUILD_DIR/bench/vectorize_bench under two option sets (the plain defaults, and the
Drawing preset's: smart trace on, MinIsoContLen 3, arcs, tolerance 1.5) and reads the
DXF back with ezdxf. For each zigzag and option set it prints the self-crossings of the
written lines (a zigzag's stroke never crosses itself, so every one is a fault), the
largest distance of a written point from the true middle line in stroke widths, the
F1 at 1 px of the written line against the middle line, and how far each flat end's
middle is from the nearest written point. The last lines sum the table per option set.
"""
import math
import os
import subprocess
import sys
import tempfile

import ezdxf
import numpy as np
from PIL import Image, ImageDraw
from scipy.spatial import cKDTree

OPTION_SETS = {
    "plain": [],
    "drawing": ["--arcs", "--tolerance", "1.5", "--opt", "IsSmartTrace=1", "--opt", "MinIsoContLen=3",
                "--opt", "DeadEndContLen=3", "--opt", "BridgeContLen=3", "--opt", "MaxGapLen=10",
                "--opt", "AzimutBase=15", "--opt", "MinAngle=1.3089969", "--opt", "MinArcLength=50"],
}
SUPER = 8  # supersampling of the drawing


def zigzag_middle(width, angle_deg, leg_widths, legs, margin):
    """The middle line's vertices: legs of leg_widths * width, turning by the corner
    angle (the angle between two legs at their corner), going right."""
    leg = leg_widths * width
    half = math.radians(angle_deg) / 2.0
    dx, dy = leg * math.sin(half), leg * math.cos(half)
    # A mitre tip reaches width / (2 sin(half)) beyond the corner's middle.
    tip = width / (2.0 * math.sin(half))
    x0, y0 = margin + width, margin + tip + dy
    pts = [(x0, y0)]
    for i in range(legs):
        x, y = pts[-1]
        pts.append((x + dx, y - dy if i % 2 == 0 else y + dy))
    w = int(math.ceil(pts[-1][0] + width + margin))
    h = int(math.ceil(y0 + tip + margin))
    return pts, w, h


def offset_side(pts, d):
    """The line offset by d to its left with mitred corners."""
    out = []
    n = len(pts)
    normals = []
    for (x0, y0), (x1, y1) in zip(pts[:-1], pts[1:]):
        l = math.hypot(x1 - x0, y1 - y0)
        normals.append((-(y1 - y0) / l, (x1 - x0) / l))
    for i, (x, y) in enumerate(pts):
        if i == 0:
            nx, ny = normals[0]
            out.append((x + d * nx, y + d * ny))
        elif i == n - 1:
            nx, ny = normals[-1]
            out.append((x + d * nx, y + d * ny))
        else:
            ax, ay = normals[i - 1]
            bx, by = normals[i]
            mx, my = ax + bx, ay + by
            cos = (1.0 + ax * bx + ay * by) / 2.0  # cos^2 of half the turn
            s = d / math.sqrt(cos) / math.hypot(mx, my)
            out.append((x + s * mx, y + s * my))
    return out


def draw(pts, width, w, h):
    left = offset_side(pts, width / 2.0)
    right = offset_side(pts, -width / 2.0)
    poly = left + right[::-1]
    big = Image.new("L", (w * SUPER, h * SUPER), 0)
    # Pixel (i, j) covers [i, i + 1) x [j, j + 1); a supersample's centre is at +0.5.
    ImageDraw.Draw(big).polygon([(x * SUPER - 0.5, y * SUPER - 0.5) for x, y in poly], fill=255)
    cover = np.asarray(big, dtype=np.float64).reshape(h, SUPER, w, SUPER).mean(axis=(1, 3)) / 255.0
    return cover >= 0.5


def densify(points, step):
    out = []
    for (x0, y0), (x1, y1) in zip(points[:-1], points[1:]):
        n = max(1, int(math.ceil(math.hypot(x1 - x0, y1 - y0) / step)))
        out += [(x0 + (x1 - x0) * k / n, y0 + (y1 - y0) * k / n) for k in range(n)]
    out.append(tuple(points[-1]))
    return out


def dxf_lines(path, height):
    """Each written entity as a polyline in image coordinates (curves flattened)."""
    doc = ezdxf.readfile(path)
    lines = []
    flip = lambda x, y: (x, height - y)
    for e in doc.modelspace():
        t = e.dxftype()
        if t == "LWPOLYLINE":
            p = [flip(v[0], v[1]) for v in e.get_points("xy")]
            if e.closed and p:
                p.append(p[0])
        elif t == "POLYLINE":
            p = [flip(v.dxf.location.x, v.dxf.location.y) for v in e.vertices]
            if e.is_closed and p:
                p.append(p[0])
        elif t == "LINE":
            p = [flip(e.dxf.start.x, e.dxf.start.y), flip(e.dxf.end.x, e.dxf.end.y)]
        elif t in ("ARC", "CIRCLE", "SPLINE"):
            p = [flip(v[0], v[1]) for v in e.flattening(0.02)]
        else:
            continue
        if p:
            lines.append(p)
    return lines


def segments_cross(a, b, c, d):
    def side(o, p, q):
        return (p[0] - o[0]) * (q[1] - o[1]) - (p[1] - o[1]) * (q[0] - o[0])
    s1, s2, s3, s4 = side(a, b, c), side(a, b, d), side(c, d, a), side(c, d, b)
    return ((s1 > 0 > s2) or (s1 < 0 < s2)) and ((s3 > 0 > s4) or (s3 < 0 < s4))


def self_crossings(p):
    n = len(p)
    closed = n > 3 and p[0] == p[-1]
    count = 0
    for i in range(n - 1):
        for j in range(i + 2, n - 1):
            if closed and i == 0 and j + 2 == n:
                continue
            if segments_cross(p[i], p[i + 1], p[j], p[j + 1]):
                count += 1
    return count


def seg_distance(pts, segs):
    """Distance of each point to the nearest of the segments."""
    best = np.full(len(pts), np.inf)
    for (x0, y0), (x1, y1) in segs:
        d = np.array([x1 - x0, y1 - y0])
        t = np.clip(((pts[:, 0] - x0) * d[0] + (pts[:, 1] - y0) * d[1]) / (d @ d), 0.0, 1.0)
        q = np.stack([x0 + t * d[0], y0 + t * d[1]], axis=1)
        best = np.minimum(best, np.hypot(*(pts - q).T))
    return best


def score(middle, width, lines):
    segs = list(zip(middle[:-1], middle[1:]))
    crossings = sum(self_crossings(p) for p in lines)
    found = np.array([q for p in lines for q in densify(p, 0.25)]) if lines else np.zeros((0, 2))
    gt = np.array(densify(middle, 0.25))
    if len(found) == 0:
        return crossings, float("nan"), 0.0, [float("inf"), float("inf")]
    far = float(seg_distance(found, segs).max()) / width
    d_found, _ = cKDTree(gt).query(found)
    d_gt, _ = cKDTree(found).query(gt)
    p, r = float(np.mean(d_found <= 1.0)), float(np.mean(d_gt <= 1.0))
    f1 = 2 * p * r / (p + r) if p + r else 0.0
    ends = [float(np.hypot(*(found - np.array(e)).T).min()) for e in (middle[0], middle[-1])]
    return crossings, far, f1, ends


def table():
    """(name, width, corner angle, legs long in widths, legs)."""
    rows = []
    for width in (8, 10, 12, 14):
        for angle in (40, 50, 60, 75, 90):
            for leg_widths in (2.5, 4.0):
                rows.append((width, angle, leg_widths, 5))
    for width in (7, 8):
        for angle in (45, 60, 80):
            rows.append((width, angle, 2.0, 3))
    return [(f"zz-w{w}-a{a}-l{int(l * 10)}", w, a, l, n) for w, a, l, n in rows]


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    only = argv[argv.index("--only") + 1] if "--only" in argv else ""
    if only in args:
        args.remove(only)
    if not args:
        sys.exit(__doc__)
    build = args[0]
    work = args[1] if len(args) > 1 else tempfile.mkdtemp()
    os.makedirs(work, exist_ok=True)
    bench = os.path.join(build, "bench", "vectorize_bench")
    env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
    sums = {k: [0, 0, 0.0, [], 0, []] for k in OPTION_SETS}
    print(f"{'zigzag':<18} {'options':<8} {'cross':>5} {'far/w':>6} {'f1@1':>6} {'ends px':>11}")
    for name, width, angle, leg_widths, legs in table():
        if only and only not in name:
            continue
        middle, w, h = zigzag_middle(width, angle, leg_widths, legs, 4)
        ink = draw(middle, width, w, h)
        png = os.path.join(work, name + ".png")
        Image.fromarray(np.where(ink, 0, 255).astype(np.uint8)).convert("1").save(png)
        for opt, extra in OPTION_SETS.items():
            out = os.path.join(work, f"{name}-{opt}")
            subprocess.run([bench, png, "--mode", "0", "--units", "4", "--threads", "1", "--out", out,
                            "--format", "0"] + extra, check=True, stdout=subprocess.DEVNULL, env=env)
            lines = dxf_lines(out + ".dxf", h)
            crossings, far, f1, ends = score(middle, width, lines)
            s = sums[opt]
            s[0] += crossings
            s[1] += 1 if crossings else 0
            s[2] = max(s[2], far)
            s[3].append(f1)
            s[4] += 1 if far > 0.5 else 0
            s[5] += ends
            print(f"{name:<18} {opt:<8} {crossings:5d} {far:6.3f} {f1:6.4f} {ends[0]:5.2f} {ends[1]:5.2f}")
    for opt, (crossings, crossed, far, f1s, beyond, ends) in sums.items():
        if not f1s:
            continue
        ends = np.array(ends)
        print(f"sum {opt}: zigzags={len(f1s)} self_crossings={crossings} (in {crossed}) "
              f"worst_far_w={far:.3f} beyond_half_w={beyond} mean_f1_1px={np.mean(f1s):.4f} "
              f"min_f1_1px={np.min(f1s):.4f} ends_within_1px={np.mean(ends <= 1.0):.3f} "
              f"ends_median_px={np.median(ends):.2f}")


if __name__ == "__main__":
    main(sys.argv)
