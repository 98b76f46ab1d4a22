#!/usr/bin/python3
"""How closely the written vectors lie on the drawing they came from.

    fidelity.py [--plain-skeleton] DRAWING.png TRUTH.json OUTLINE.svg CENTRELINE.dxf [POTRACE.svg]
    fidelity.py --centre [--plain-skeleton] DRAWING.png TRUTH.json NAME=CENTRELINE.dxf ...

DRAWING.png and TRUTH.json come from bench/make_drawing (--truth); OUTLINE.svg is the
outline route's SVG and CENTRELINE.dxf the centreline route's DXF, both written with
one unit per pixel (vectorize_bench --units 4). The SVGs are rendered back with
rsvg-convert at the drawing's own size and compared pixel by pixel with the drawing,
the outline SVG once as written and once with its strokes at width 0;
the DXF is read with ezdxf and its entities are sampled and compared with the centre
lines that were drawn. Prints one "name: value" line per figure.

--plain-skeleton also scores the pixel centres of a plain thinning of the drawing (two-pass
parallel thinning, written here) against the same centre lines: how much of the drawn
centre lines any skeleton of the bitmap can find (strokes drawn over each other or doubling
back inside their own width leave no trace of their own). It takes a minute at 2000 x 2000.

--centre scores only centre lines, each DXF under its name and the plain thinning beside
them, per stroke width (the truth's pen width: 1 to 5 px rounded, then 6-9, 10-19 and
20-30 px) and over all: F1 within 1 and 2 px, the median and 90th percentile of the
distance of the written line from the drawn one, and the share of written length that
lies more than 0.5 px off the ink. One line per name and width:
    centre NAME WIDTH f1_1=.. f1_2=.. p1=.. r1=.. median=.. p90=.. off_ink=..%

Needs Debian's python3-numpy, python3-pil, python3-scipy, python3-ezdxf and
librsvg2-bin (rsvg-convert).
"""
import json
import math
import os
import re
import subprocess
import sys
import tempfile

import ezdxf
import numpy as np
from PIL import Image
from scipy import ndimage
from scipy.spatial import cKDTree


def ink_of_png(path):
    img = np.asarray(Image.open(path).convert("L"))
    return img < 128


def render_svg(path, width, height, strokes=True):
    """The SVG drawn at the given pixel size; without strokes only the fills count."""
    with tempfile.TemporaryDirectory() as tmp:
        src = path
        if not strokes:
            src = os.path.join(tmp, "fills.svg")
            with open(path) as f:
                text = f.read()
            with open(src, "w") as f:
                f.write(re.sub(r'stroke-width="[^"]*"', 'stroke-width="0"', text))
        out = os.path.join(tmp, "r.png")
        subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-b", "white", "-o", out, src],
                       check=True)
        return ink_of_png(out)


def boundary(mask):
    inner = ndimage.binary_erosion(mask, structure=ndimage.generate_binary_structure(2, 1), border_value=0)
    return mask & ~inner


def compare_masks(name, ink, drawn):
    union = np.count_nonzero(ink | drawn)
    iou = np.count_nonzero(ink & drawn) / union if union else 1.0
    b_ink, b_drawn = boundary(ink), boundary(drawn)
    # Distance from every boundary pixel of one to the nearest boundary pixel of the other.
    d_to_ink = ndimage.distance_transform_edt(~b_ink)
    d_to_drawn = ndimage.distance_transform_edt(~b_drawn)
    a = d_to_ink[b_drawn]
    b = d_to_drawn[b_ink]
    both = np.concatenate([a, b]) if a.size + b.size else np.zeros(1)
    print(f"{name}_iou: {iou:.4f}")
    print(f"{name}_boundary_mean_px: {both.mean():.3f}")
    print(f"{name}_boundary_p95_px: {np.percentile(both, 95):.3f}")
    print(f"{name}_ink_px: {np.count_nonzero(ink)} {name}_drawn_px: {np.count_nonzero(drawn)}")


def densify(points, step):
    out = []
    for (x0, y0), (x1, y1) in zip(points[:-1], points[1:]):
        n = max(1, int(math.ceil(math.hypot(x1 - x0, y1 - y0) / step)))
        for k in range(n):
            t = k / n
            out.append((x0 + (x1 - x0) * t, y0 + (y1 - y0) * t))
    if points:
        out.append(tuple(points[-1]))
    return out


def arc_points(cx, cy, r, a0, a1, step):
    """Counter-clockwise from a0 to a1 (radians) in the axes the centre is given in."""
    sweep = (a1 - a0) % (2 * math.pi)
    if sweep == 0:
        sweep = 2 * math.pi
    n = max(8, int(math.ceil(r * sweep / step)))
    return [(cx + r * math.cos(a0 + sweep * k / n), cy + r * math.sin(a0 + sweep * k / n)) for k in range(n + 1)]


def truth_samples(truth, step):
    """Samples of the drawn centre lines that lie on the image: the generator draws
    shapes that run over the border, and what was cut off cannot be traced."""
    pts = []
    for s in truth["shapes"]:
        if s["kind"] == "circle":
            pts += arc_points(s["cx"], s["cy"], s["r"], 0.0, 2 * math.pi, step)
        else:
            pts += densify([tuple(p) for p in s["points"]], step)
    pts = np.array(pts)
    inside = (pts[:, 0] >= 0) & (pts[:, 0] <= truth["width"]) & (pts[:, 1] >= 0) & (pts[:, 1] <= truth["height"])
    return pts[inside]


def dxf_samples(path, height, step):
    """Entity samples in image coordinates (the DXF has y up, one unit per pixel)."""
    doc = ezdxf.readfile(path)
    pts = []
    arcs = []
    flip = lambda x, y: (x, height - y)
    for e in doc.modelspace():
        t = e.dxftype()
        if t == "LWPOLYLINE":
            p = [flip(v[0], v[1]) for v in e.get_points("xy")]
            if e.closed and p:
                p.append(p[0])
            pts += densify(p, step)
        elif t == "POLYLINE":
            p = [flip(v.dxf.location.x, v.dxf.location.y) for v in e.vertices]
            if e.is_closed and p:
                p.append(p[0])
            pts += densify(p, step)
        elif t == "LINE":
            pts += densify([flip(e.dxf.start.x, e.dxf.start.y), flip(e.dxf.end.x, e.dxf.end.y)], step)
        elif t in ("ARC", "CIRCLE"):
            c = e.dxf.center
            a0 = math.radians(e.dxf.start_angle) if t == "ARC" else 0.0
            a1 = math.radians(e.dxf.end_angle) if t == "ARC" else 2 * math.pi
            world = arc_points(c.x, c.y, e.dxf.radius, a0, a1, step)
            pts += [flip(x, y) for x, y in world]
            arcs.append((c.x, height - c.y, e.dxf.radius))
        elif t == "SPLINE":
            p = [flip(v[0], v[1]) for v in e.flattening(0.05)]
            pts += densify(p, step)
    return np.array(pts), arcs


def centreline(truth, dxf_path):
    height = truth["height"]
    gt = truth_samples(truth, 0.25)
    found, arcs = dxf_samples(dxf_path, height, 0.25)
    print(f"centre_truth_samples: {len(gt)} centre_found_samples: {len(found)}")
    if len(found) == 0:
        print("centre_f1_1px: 0.0000")
        return
    d_found, idx = score_points("centre", gt, found)
    near = d_found <= 2.0
    print(f"centre_median_offset_px: {np.median(d_found[near]) if near.any() else float('nan'):.3f}")
    off = gt[idx[near]] - found[near]
    print(f"centre_mean_shift_x_px: {off[:, 0].mean():.3f} centre_mean_shift_y_px: {off[:, 1].mean():.3f}")
    circles = [s for s in truth["shapes"] if s["kind"] == "circle"]
    hit = 0
    for s in circles:
        if any(math.hypot(cx - s["cx"], cy - s["cy"]) <= 1.0 and abs(r - s["r"]) <= 1.0 for cx, cy, r in arcs):
            hit += 1
    share = hit / len(circles) if circles else float("nan")
    print(f"circles_as_arcs: {hit}/{len(circles)} ({100 * share:.1f}%) arcs_written: {len(arcs)}")


def plain_skeleton(ink):
    """Pixel centres of the two-subiteration parallel thinning of the ink."""
    img = ink.astype(np.uint8)
    changed = True
    while changed:
        changed = False
        for step in (0, 1):
            p = np.pad(img, 1)
            # Neighbours clockwise from north: n, ne, e, se, s, sw, w, nw.
            nb = [p[:-2, 1:-1], p[:-2, 2:], p[1:-1, 2:], p[2:, 2:],
                  p[2:, 1:-1], p[2:, :-2], p[1:-1, :-2], p[:-2, :-2]]
            count = sum(n.astype(np.int32) for n in nb)
            turns = sum(((nb[i] == 0) & (nb[(i + 1) % 8] == 1)).astype(np.int32) for i in range(8))
            n, e, s, w = nb[0], nb[2], nb[4], nb[6]
            if step == 0:
                side = ((n * e * s) == 0) & ((e * s * w) == 0)
            else:
                side = ((n * e * w) == 0) & ((n * s * w) == 0)
            remove = (img == 1) & (count >= 2) & (count <= 6) & (turns == 1) & side
            if remove.any():
                img[remove] = 0
                changed = True
    ys, xs = np.nonzero(img)
    return np.stack([xs + 0.5, ys + 0.5], axis=1)


def score_points(name, gt, found):
    """Prints precision, recall and F1 at 1 and 2 px; returns each found point's distance
    to the truth and the nearest truth point's index."""
    gt_tree, found_tree = cKDTree(gt), cKDTree(found)
    d_found, idx = gt_tree.query(found)
    d_gt, _ = found_tree.query(gt)
    for tol in (1.0, 2.0):
        p = float(np.mean(d_found <= tol))
        r = float(np.mean(d_gt <= tol))
        f1 = 2 * p * r / (p + r) if p + r else 0.0
        print(f"{name}_precision_{tol:.0f}px: {p:.4f} {name}_recall_{tol:.0f}px: {r:.4f} {name}_f1_{tol:.0f}px: {f1:.4f}")
    return d_found, idx


def width_bin(w):
    if w < 5.5:
        return str(max(1, int(round(w))))
    if w < 9.5:
        return "6-9"
    if w < 19.5:
        return "10-19"
    return "20-30"


BIN_ORDER = ["1", "2", "3", "4", "5", "6-9", "10-19", "20-30"]


def truth_samples_with_width(truth, step):
    """As truth_samples, with the bin of each sample's pen width."""
    pts, bins = [], []
    for s in truth["shapes"]:
        if s["kind"] == "circle":
            p = arc_points(s["cx"], s["cy"], s["r"], 0.0, 2 * math.pi, step)
        else:
            p = densify([tuple(q) for q in s["points"]], step)
        pts += p
        bins += [width_bin(s["width"])] * len(p)
    pts, bins = np.array(pts), np.array(bins)
    inside = (pts[:, 0] >= 0) & (pts[:, 0] <= truth["width"]) & (pts[:, 1] >= 0) & (pts[:, 1] <= truth["height"])
    return pts[inside], bins[inside]


def distance_off_ink(ink, pts):
    """Distance of each point (image coordinates) from the nearest ink pixel's square."""
    ys, xs = np.nonzero(ink)
    tree = cKDTree(np.stack([xs + 0.5, ys + 0.5], axis=1))
    d, idx = tree.query(pts, k=9, distance_upper_bound=4.0)
    best = np.full(len(pts), 4.0)
    for k in range(d.shape[1]):
        ok = np.isfinite(d[:, k])
        j = np.where(ok, idx[:, k], 0)
        c = tree.data[j]
        dx = np.maximum(np.abs(pts[:, 0] - c[:, 0]) - 0.5, 0.0)
        dy = np.maximum(np.abs(pts[:, 1] - c[:, 1]) - 0.5, 0.0)
        best = np.where(ok, np.minimum(best, np.hypot(dx, dy)), best)
    return best


def centre_report(name, ink, gt, gt_bins, found):
    if len(found) == 0:
        print(f"centre {name} all f1_1=0.0000")
        return
    gt_tree, found_tree = cKDTree(gt), cKDTree(found)
    d_found, idx = gt_tree.query(found)
    d_gt, _ = found_tree.query(gt)
    found_bins = gt_bins[idx]
    off = distance_off_ink(ink, found) > 0.5
    bins = [b for b in BIN_ORDER if (gt_bins == b).any()]
    for b in bins + ["all"]:
        fm = np.ones(len(found), bool) if b == "all" else found_bins == b
        gm = np.ones(len(gt), bool) if b == "all" else gt_bins == b
        out = [f"centre {name} {b}"]
        for tol in (1.0, 2.0):
            p = float(np.mean(d_found[fm] <= tol)) if fm.any() else 0.0
            r = float(np.mean(d_gt[gm] <= tol)) if gm.any() else 0.0
            f1 = 2 * p * r / (p + r) if p + r else 0.0
            out.append(f"f1_{tol:.0f}={f1:.4f}")
            if tol == 1.0:
                extra = [f"p1={p:.4f}", f"r1={r:.4f}"]
        out += extra
        if fm.any():
            out.append(f"median={np.median(d_found[fm]):.3f} p90={np.percentile(d_found[fm], 90):.3f}")
            out.append(f"off_ink={100.0 * np.mean(off[fm]):.2f}%")
        print(" ".join(out))


def centre_main(argv):
    skeleton = "--plain-skeleton" in argv
    argv = [a for a in argv if a not in ("--plain-skeleton", "--centre")]
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    png, truth_path = argv[1:3]
    ink = ink_of_png(png)
    with open(truth_path) as f:
        truth = json.load(f)
    gt, gt_bins = truth_samples_with_width(truth, 0.25)
    for spec in argv[3:]:
        name, path = spec.split("=", 1)
        found, _ = dxf_samples(path, truth["height"], 0.25)
        centre_report(name, ink, gt, gt_bins, found)
    if skeleton:
        centre_report("plain", ink, gt, gt_bins, plain_skeleton(ink))
    return 0


def main(argv):
    if "--centre" in argv:
        return centre_main(argv)
    skeleton = "--plain-skeleton" in argv
    argv = [a for a in argv if a != "--plain-skeleton"]
    if len(argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    png, truth_path, outline_svg, centre_dxf = argv[1:5]
    ink = ink_of_png(png)
    h, w = ink.shape
    with open(truth_path) as f:
        truth = json.load(f)
    # As written (the writer's pen of 0.2 mm also strokes every filled outline), and the
    # filled areas alone: the geometry the route traced.
    compare_masks("outline", ink, render_svg(outline_svg, w, h))
    compare_masks("outline_fill", ink, render_svg(outline_svg, w, h, strokes=False))
    if len(argv) > 5:
        compare_masks("potrace", ink, render_svg(argv[5], w, h))
    centreline(truth, centre_dxf)
    if skeleton:
        score_points("plain_skeleton", truth_samples(truth, 0.25), plain_skeleton(ink))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
