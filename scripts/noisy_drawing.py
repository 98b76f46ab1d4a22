#!/usr/bin/python3
"""A noisy line drawing for checking outlines: a drawing of make_drawing (lines, circles,
hatching and handwriting 1 to 4 px wide) whose ink edges are roughened and which is
sprinkled with specks, saved as a 1-bit PBM. Rough edges give the one-pixel steps,
spurs and notches, and pixels touching at corners, that thin outlines are made of.

    scripts/noisy_drawing.py MAKE_DRAWING OUT.pbm [SIZE] [--seed N] [--rough P] [--speckle P]

Every pixel on an ink edge (ink with paper beside it, or paper with ink beside it) flips
with probability P (--rough, 0.25 unless given); every other pixel with the speckle
probability (0.002). The same seed (20261214 unless given) gives the same picture.
Needs numpy and Pillow (Debian's python3-numpy and python3-pil).
"""
import argparse
import os
import subprocess
import tempfile

import numpy as np
from PIL import Image


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("make_drawing")
    ap.add_argument("out")
    ap.add_argument("size", nargs="?", type=int, default=3000)
    ap.add_argument("--seed", type=int, default=20261214)
    ap.add_argument("--rough", type=float, default=0.25)
    ap.add_argument("--speckle", type=float, default=0.002)
    a = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "drawing.png")
        subprocess.run([a.make_drawing, png, str(a.size), "--seed", str(a.seed)], check=True,
                       stdout=subprocess.DEVNULL, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        ink = np.asarray(Image.open(png).convert("L")) < 128
    rng = np.random.default_rng(a.seed)
    padded = np.pad(ink, 1, constant_values=False)
    unlike = np.zeros_like(ink)
    for dy, dx in ((-1, 0), (1, 0), (0, -1), (0, 1)):
        unlike |= padded[1 + dy:1 + dy + ink.shape[0], 1 + dx:1 + dx + ink.shape[1]] != ink
    p = np.where(unlike, a.rough, a.speckle)
    noisy = ink ^ (rng.random(ink.shape) < p)
    h, w = noisy.shape
    with open(a.out, "wb") as f:
        f.write(b"P4\n%d %d\n" % (w, h))
        f.write(np.packbits(noisy, axis=1).tobytes())


if __name__ == "__main__":
    main()
