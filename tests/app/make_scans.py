#!/usr/bin/python3
"""Writes the scans the open test reads, with Pillow (an independent encoder), and
beside each the pixels Pillow decodes from it as a plain PGM, so the test compares
what the document holds with what this other reader sees."""
import sys
from PIL import Image, ImageDraw

out = sys.argv[1]

# A 1-bit drawing: a frame, a diagonal and a disc, odd width so row padding matters.
bw = Image.new("1", (203, 151), 1)
d = ImageDraw.Draw(bw)
d.rectangle([3, 3, 199, 147], outline=0)
d.line([10, 140, 190, 12], fill=0, width=2)
d.ellipse([60, 40, 120, 100], fill=0)
bw.save(f"{out}/drawing_g4.tif", compression="group4")

# An 8-bit grey scan: a ramp with a dark band.
grey = Image.new("L", (157, 97))
grey.putdata([(x * 255 // 156) if not 40 <= y < 50 else 17 for y in range(97) for x in range(157)])
grey.save(f"{out}/grey_lzw.tif", compression="tiff_lzw")

# A colour picture in lossless WebP.
rgb = Image.new("RGB", (64, 48))
rgb.putdata([((x * 4) & 255, (y * 5) & 255, (x * y) & 255) for y in range(48) for x in range(64)])
rgb.save(f"{out}/colour.webp", lossless=True)

# The formats the document names from their first bytes (read without the plugins): a
# 1-bit PBM, an 8-bit PGM, a PNG, a BMP, and a PNG under a PBM's name.
bw.save(f"{out}/drawing.pbm")
grey.save(f"{out}/grey.pgm")
rgb.save(f"{out}/colour.png")
rgb.save(f"{out}/colour.bmp")
rgb.save(f"{out}/png_named.pbm", format="PNG")

for name in ("drawing_g4.tif", "grey_lzw.tif", "colour.webp", "drawing.pbm", "grey.pgm", "colour.png",
             "colour.bmp", "png_named.pbm"):
    im = Image.open(f"{out}/{name}")
    im.convert("RGB").save(f"{out}/{name}.ppm")
