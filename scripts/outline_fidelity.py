#!/usr/bin/python3
"""How closely filled outlines draw the shape a bitmap came from, and with how many pieces.

    outline_fidelity.py BITMAP.png TRUTH.png [--json] [--tag DRAWING] [--set SET] NAME=FILE.svg [NAME=FILE.svg ...]
    outline_fidelity.py --summary RESULTS.jsonl [BASE]


BITMAP.png is the 1x bitmap that was traced and TRUTH.png the same vector drawing drawn at
an integer multiple of its size (make_drawing --kind ... --truth-png). Every SVG (one unit
per pixel, its viewBox the image: vectorize_bench --units 4, or potrace -s) is rendered
with rsvg-convert at the truth's size and compared with the truth:

  iou        intersection over union of the ink
  bdist      mean distance between the two boundaries, both ways, in pixels of the bitmap
             (boundary pixels of the rendering to the nearest boundary pixel of the other,
             divided by the scale)
  iou1x      IoU of the SVG rendered at 1x against the bitmap itself (nothing lost: >= 0.98)
  segments   pieces of the written outlines: polygon edges, and per path every line, curve
             and closing edge (a Z that draws an edge)
  curves     the cubic and quadratic pieces among them
  bytes      the file's size

Prints one line per SVG, or with --json one JSON object per line (with --tag, the
drawing's name in it; with --set, the set of drawings it belongs to, "filled" unless given).
--summary reads such lines (of many drawings) and prints a table per drawing and the
medians of each set, each SVG beside BASE (potrace unless given): its segments as a
multiple of BASE's, and its IoU and boundary distance minus BASE's.
Needs Debian's python3-numpy, python3-pil, python3-scipy and librsvg2-bin.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image
from scipy import ndimage

Image.MAX_IMAGE_PIXELS = None

_TOKEN = re.compile(r"[A-Za-z]|[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")
_ARGS = {"M": 2, "L": 2, "H": 1, "V": 1, "C": 6, "S": 4, "Q": 4, "T": 2, "A": 7, "Z": 0}


def path_pieces(d):
    """(segments, curves) of an SVG path's data."""
    tokens = _TOKEN.findall(d)
    segments = curves = 0
    i = 0
    cmd = None
    cx = cy = sx = sy = 0.0
    while i < len(tokens):
        t = tokens[i]
        if t.isalpha():
            cmd = t
            i += 1
            if cmd in "Zz":
                if abs(cx - sx) > 1e-9 or abs(cy - sy) > 1e-9:
                    segments += 1
                cx, cy = sx, sy
                continue
        if cmd is None:
            break
        n = _ARGS[cmd.upper()]
        args = [float(v) for v in tokens[i:i + n]]
        i += n
        if len(args) < n:
            break
        rel = cmd.islower()
        up = cmd.upper()
        if up == "M":
            x, y = args
            cx, cy = (cx + x, cy + y) if rel else (x, y)
            sx, sy = cx, cy
            # Further pairs after a move are lines.
            cmd = "l" if rel else "L"
            continue
        segments += 1
        if up in "CSQT":
            curves += 1
        if up == "H":
            cx = cx + args[0] if rel else args[0]
        elif up == "V":
            cy = cy + args[0] if rel else args[0]
        else:
            x, y = args[-2], args[-1]
            cx, cy = (cx + x, cy + y) if rel else (x, y)
    return segments, curves


def count_pieces(svg_text):
    segments = curves = 0
    for m in re.finditer(r'<polygon[^>]*\spoints="([^"]*)"', svg_text):
        segments += len(re.findall(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?", m.group(1))) // 2
    for m in re.finditer(r'<path[^>]*\sd="([^"]*)"', svg_text, re.S):
        s, c = path_pieces(m.group(1))
        segments += s
        curves += c
    return segments, curves


def render(path, width, height):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "r.png")
        subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-b", "white", "-o", out, path],
                       check=True)
        return np.asarray(Image.open(out).convert("L")) < 128


def ink(path):
    return np.asarray(Image.open(path).convert("L")) < 128


def boundary(mask):
    inner = ndimage.binary_erosion(mask, structure=ndimage.generate_binary_structure(2, 1), border_value=0)
    return mask & ~inner


class Reference:
    def __init__(self, mask):
        self.mask = mask
        self.edge = boundary(mask)
        self.dist = ndimage.distance_transform_edt(~self.edge)

    def compare(self, drawn):
        union = np.count_nonzero(self.mask | drawn)
        iou = np.count_nonzero(self.mask & drawn) / union if union else 1.0
        edge = boundary(drawn)
        a = self.dist[edge]
        b = ndimage.distance_transform_edt(~edge)[self.edge]
        both = np.concatenate([a, b])
        return iou, float(both.mean()) if both.size else 0.0


def summary(path, base):
    rows = [json.loads(line) for line in open(path) if line.strip()]
    drawings = []
    by = {}
    for r in rows:
        if r["drawing"] not in by:
            drawings.append(r["drawing"])
            by[r["drawing"]] = {}
        by[r["drawing"]][r["name"]] = r
    names = []
    for r in rows:
        if r["name"] not in names:
            names.append(r["name"])
    print(f"{'drawing':<16} {'svg':<10} {'segments':>8} {'x base':>7} {'iou':>8} {'d iou':>8} {'bdist':>7} {'d bdist':>8} "
          f"{'iou1x':>7} {'bytes':>8}")
    ratios = {n: {} for n in names}
    diou = {n: {} for n in names}
    dbd = {n: {} for n in names}
    for d in drawings:
        b = by[d].get(base)
        for n in names:
            r = by[d].get(n)
            if not r:
                continue
            x = r["segments"] / b["segments"] if b and b["segments"] else float("nan")
            di = r["iou"] - b["iou"] if b else float("nan")
            db = r["bdist"] - b["bdist"] if b else float("nan")
            ratios[n][d] = x
            diou[n][d] = di
            dbd[n][d] = db
            print(f"{d:<16} {n:<10} {r['segments']:>8} {x:>7.2f} {r['iou']:>8.5f} {di:>+8.5f} {r['bdist']:>7.4f} {db:>+8.4f} "
                  f"{r['iou1x']:>7.4f} {r['bytes']:>8}")
    sets = []
    for d in drawings:
        if set_of(by[d]) not in sets:
            sets.append(set_of(by[d]))
    for group in sets:
        ds = [d for d in drawings if set_of(by[d]) == group]
        print()
        print(f"medians over {len(ds)} drawings ({group}), against {base}:")
        for n in names:
            have = [d for d in ds if d in ratios[n]]
            if not have:
                continue
            r = [ratios[n][d] for d in have]
            di = [diou[n][d] for d in have]
            db = [dbd[n][d] for d in have]
            print(f"  {n:<10} segments x{np.median(r):.2f} (min {np.min(r):.2f}, max {np.max(r):.2f})"
                  f"  iou {np.median([by[d][n]['iou'] for d in have]):.5f} (d {np.median(di):+.5f},"
                  f" worst {np.min(di):+.5f})"
                  f"  bdist {np.median([by[d][n]['bdist'] for d in have]):.4f} (d {np.median(db):+.4f},"
                  f" worst {np.max(db):+.4f})"
                  f"  iou1x min {np.min([by[d][n]['iou1x'] for d in have]):.4f}")
    return 0


def set_of(rows):
    """The set of a drawing's rows: "filled" for rows written before sets were."""
    return next(iter(rows.values())).get("set", "filled")


def main(argv):
    if len(argv) >= 3 and argv[1] == "--summary":
        return summary(argv[2], argv[3] if len(argv) > 3 else "potrace")
    as_json = "--json" in argv
    argv = [a for a in argv if a != "--json"]
    tag = None
    if "--tag" in argv:
        k = argv.index("--tag")
        tag = argv[k + 1]
        argv = argv[:k] + argv[k + 2:]
    group = "filled"
    if "--set" in argv:
        k = argv.index("--set")
        group = argv[k + 1]
        argv = argv[:k] + argv[k + 2:]
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    bitmap, truth_png = argv[1], argv[2]
    small = ink(bitmap)
    truth = ink(truth_png)
    h, w = small.shape
    scale = truth.shape[1] / w
    big = Reference(truth)
    one = Reference(small)
    for item in argv[3:]:
        name, svg = item.split("=", 1)
        with open(svg) as f:
            text = f.read()
        segments, curves = count_pieces(text)
        iou, bdist = big.compare(render(svg, truth.shape[1], truth.shape[0]))
        iou1, _ = one.compare(render(svg, w, h))
        row = {"drawing": tag, "set": group, "name": name, "iou": round(iou, 5), "bdist": round(bdist / scale, 4), "iou1x": round(iou1, 5),
               "segments": segments, "curves": curves, "bytes": os.path.getsize(svg)}
        if as_json:
            print(json.dumps(row), flush=True)
        else:
            print(" ".join(f"{k}={v}" for k, v in row.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
