#!/usr/bin/python3
"""Writes small pictures that store a resolution, store none, or store one a reader must
not take (an aspect ratio only, a chunk with a broken checksum), in each format whose
header the document reads. Pillow writes what it can; the rest is put together here byte
by byte, following each format's own rules."""
import io
import struct
import sys
import zlib

from PIL import Image, ImageDraw

out = sys.argv[1]


def drawing(mode="L"):
    im = Image.new(mode, (90, 60), 255 if mode != "1" else 1)
    d = ImageDraw.Draw(im)
    d.rectangle([4, 4, 85, 55], outline=0)
    d.line([8, 50, 80, 10], fill=0, width=2)
    return im


def save(name, im, **options):
    im.save(f"{out}/{name}", **options)


def raw(name, data):
    with open(f"{out}/{name}", "wb") as f:
        f.write(data)


# PNG
save("png-no-phys.png", drawing())
save("png-300dpi.png", drawing(), dpi=(300, 300))
save("png-200x100dpi.png", drawing(), dpi=(200, 100))


def png_with_phys(x, y, unit, break_crc=False):
    plain = io.BytesIO()
    drawing().save(plain, "png")
    data = plain.getvalue()
    body = struct.pack(">IIB", x, y, unit)
    crc = zlib.crc32(b"pHYs" + body) ^ (1 if break_crc else 0)
    chunk = struct.pack(">I", 9) + b"pHYs" + body + struct.pack(">I", crc)
    ihdr_end = 8 + 8 + 13 + 4
    return data[:ihdr_end] + chunk + data[ihdr_end:]


raw("png-phys-aspect-only.png", png_with_phys(11811, 11811, 0))
raw("png-phys-bad-crc.png", png_with_phys(11811, 11811, 1, break_crc=True))

# JPEG: Pillow writes a JFIF segment with unit 0 (aspect ratio) unless told a resolution.
save("jpeg-no-density.jpg", drawing())
save("jpeg-300dpi.jpg", drawing(), dpi=(300, 300))
with open(f"{out}/jpeg-300dpi.jpg", "rb") as f:
    jfif = bytearray(f.read())
assert jfif[6:11] == b"JFIF\0"
jfif[13] = 2  # dots per centimetre
jfif[14:18] = struct.pack(">HH", 40, 40)
raw("jpeg-40dpcm.jpg", bytes(jfif))
exif = Image.Exif()
exif[282] = 300.0
exif[283] = 300.0
exif[296] = 2
save("jpeg-exif-300dpi.jpg", drawing(), exif=exif.tobytes())
cm = Image.Exif()
cm[282] = 50.0
cm[283] = 50.0
cm[296] = 3
save("jpeg-exif-50dpcm-jfif-150dpi.jpg", drawing(), dpi=(150, 150), exif=cm.tobytes())


# TIFF: one uncompressed grey strip, the directory after the pixels as libtiff places it.
def tiff(order, resolution=None, unit=None, short_values=False):
    e = "<" if order == b"II" else ">"
    w, h = 90, 60
    pixels = drawing().tobytes()
    entries = [(256, 3, 1, w), (257, 3, 1, h), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
               (273, 4, 1, 8), (277, 3, 1, 1), (278, 3, 1, h), (279, 4, 1, len(pixels))]
    extra = b""
    ifd_at = 8 + len(pixels)
    if resolution is not None:
        if short_values:
            entries += [(282, 3, 1, resolution[0]), (283, 3, 1, resolution[1])]
        else:
            # the two fractions follow the directory
            entries += [(282, 5, 1, None), (283, 5, 1, None)]
    if unit is not None:
        entries += [(296, 3, 1, unit)]
    entries.sort()
    ifd_size = 2 + 12 * len(entries) + 4
    fractions_at = ifd_at + ifd_size
    ifd = struct.pack(e + "H", len(entries))
    for tag, typ, count, value in entries:
        if typ == 5:
            index = 0 if tag == 282 else 1
            ifd += struct.pack(e + "HHII", tag, typ, count, fractions_at + 8 * index)
            extra += struct.pack(e + "II", int(resolution[index] * 10), 10)
        elif typ == 3:
            ifd += struct.pack(e + "HHIHH", tag, typ, count, value, 0)
        else:
            ifd += struct.pack(e + "HHII", tag, typ, count, value)
    ifd += struct.pack(e + "I", 0)
    magic = b"II*\0" if order == b"II" else b"MM\0*"
    return magic + struct.pack(e + "I", ifd_at) + pixels + ifd + extra


raw("tif-no-resolution.tif", tiff(b"II"))
raw("tif-300dpi-no-unit-tag.tif", tiff(b"II", (300, 300)))
raw("tif-big-endian-300dpi.tif", tiff(b"MM", (300, 300), 2))
raw("tif-40dpcm.tif", tiff(b"II", (40, 40), 3))
raw("tif-unit-none.tif", tiff(b"MM", (300, 300), 1))
raw("tif-short-values-600dpi.tif", tiff(b"II", (600, 600), 2, short_values=True))

# BMP: Pillow writes 96 dpi unless told; a zero pels-per-metre field is "not given".
save("bmp-300dpi.bmp", drawing(), dpi=(300, 300))
with open(f"{out}/bmp-300dpi.bmp", "rb") as f:
    bmp = bytearray(f.read())
bmp[38:46] = b"\0" * 8
raw("bmp-no-resolution.bmp", bytes(bmp))

# GIF has no resolution field at all.
save("gif-plain.gif", drawing())
