#!/usr/bin/env bash
# Seeds of the image readers, made by independent tools (ImageMagick, Pillow, libtiff's
# tiffcp, OpenJPEG, netpbm) from one small test picture, plus the metafile and SKA seeds
# written field by field. Writes fuzz/corpus/fmt_<format>/, fmt_auto/ and exif/.
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# 16 x 12 picture with colours, an edge and a gradient; a grey and a two-level copy.
convert -size 16x12 gradient:red-blue \( -size 6x6 xc:yellow \) -geometry +4+3 -composite -depth 8 pic.ppm
convert pic.ppm -colorspace Gray -depth 8 grey.pgm
convert pic.ppm -threshold 50% -type bilevel bw.pbm
convert pic.ppm -alpha set -channel A -fx 'i/w' +channel rgba.png

s() { mkdir -p "$out/$1"; cp "$2" "$out/$1/$3"; }

# BMP: every depth, RLE, bit fields, top-down, OS/2.
for d in 1 4 8 24; do convert pic.ppm -colors 16 -depth 8 -type $([ $d = 24 ] && echo TrueColor || echo Palette) \
  BMP3:b$d.bmp; done
convert bw.pbm -type bilevel BMP3:b1.bmp
/usr/bin/python3 - <<'PY'
from PIL import Image
p = Image.open("pic.ppm")
p.convert("P", palette=Image.ADAPTIVE, colors=16).save("b4.bmp")
p.convert("P", palette=Image.ADAPTIVE, colors=200).save("b8.bmp")
p.convert("RGBA").save("b32.bmp")
p.convert("1").save("b1p.bmp")
PY
convert pic.ppm -colors 200 -compress RLE BMP3:rle8.bmp
convert pic.ppm -define bmp:subtype=RGB565 BMP:rgb565.bmp
convert rgba.png BMP:argb_v5.bmp
convert pic.ppm -flip -define bmp:format=bmp2 BMP2:os2.bmp
for f in b1.bmp b4.bmp b8.bmp b32.bmp b1p.bmp rle8.bmp rgb565.bmp argb_v5.bmp os2.bmp; do s fmt_bmp $f $f; done
convert pic.ppm BMP3:b24.bmp && s fmt_bmp b24.bmp b24.bmp

# GIF: plain, interlaced, transparent, two frames with a local table and disposal.
convert pic.ppm -colors 32 plain.gif
convert pic.ppm -colors 8 -interlace GIF interlaced.gif
convert rgba.png -colors 16 transparent.gif
convert -delay 10 -dispose Background pic.ppm \( pic.ppm -negate \) -colors 16 +map anim.gif
for f in plain.gif interlaced.gif transparent.gif anim.gif; do s fmt_gif $f $f; done

# JPEG: baseline, progressive, grey, CMYK, 4:2:0, restart markers, EXIF with a thumbnail.
convert pic.ppm -quality 80 base.jpg
convert pic.ppm -interlace JPEG prog.jpg
convert grey.pgm grey.jpg
convert pic.ppm -colorspace CMYK cmyk.jpg
convert pic.ppm -sampling-factor 2x2 -define jpeg:restart-interval=1 restart.jpg
/usr/bin/python3 - <<'PY'
from PIL import Image
p = Image.open("pic.ppm")
exif = Image.Exif()
exif[0x010F] = "TestMaker"; exif[0x0110] = "TM-1"; exif[0x0112] = 6; exif[0x0132] = "2026:01:02 03:04:05"
exif[0x011A] = (300, 1); exif[0x011B] = (300, 1); exif[0x0128] = 2
ifd = exif.get_ifd(0x8769)
ifd[0x829A] = (1, 250); ifd[0x829D] = (28, 10); ifd[0x8827] = 400; ifd[0x920A] = (50, 1)
ifd[0x9204] = (-1, 3); ifd[0x9286] = b"ASCII\0\0\0hello"; ifd[0x9209] = 1
p.save("exif.jpg", exif=exif.tobytes(), quality=70, comment=b"seed comment")
PY
for f in base.jpg prog.jpg grey.jpg cmyk.jpg restart.jpg exif.jpg; do s fmt_jpg $f $f; done
for f in exif.jpg base.jpg; do s exif $f $f; done

# PNG: every colour type and depth, palette transparency, interlace, 16 bit.
convert pic.ppm png24.png
convert rgba.png rgba32.png
convert grey.pgm -depth 16 grey16.png
/usr/bin/python3 -c "from PIL import Image; Image.open('bw.pbm').convert('1').save('bw1.png')"
convert pic.ppm -colors 16 PNG8:pal.png
convert rgba.png -colors 16 PNG8:pal_trns.png
convert pic.ppm -interlace PNG adam7.png
convert rgba.png -depth 16 rgba64.png
convert grey.pgm -alpha set -channel A -fx 'j/h' +channel greyalpha.png
for f in png24.png rgba32.png grey16.png bw1.png pal.png pal_trns.png adam7.png rgba64.png greyalpha.png; do
  s fmt_png $f $f; done

# Icons and cursors: several sizes, PNG inside, 32-bit with alpha.
convert pic.ppm -colors 16 \( pic.ppm -resize 8x8! \) icon2.ico
convert rgba.png -define icon:auto-resize=16 alpha.ico
/usr/bin/python3 - <<'PY'
from PIL import Image
Image.open("rgba.png").resize((32, 32)).save("png_inside.ico", sizes=[(32, 32)], bitmap_format="png")
PY
convert pic.ppm -resize 16x16! CUR:cursor.cur
for f in icon2.ico alpha.ico png_inside.ico cursor.cur; do s fmt_ico $f $f; done

# TIFF: compressions, palette, bilevel fax, 16 bit, tiles, planes, several pages, float.
convert pic.ppm -compress None none.tif
tiffcp -c lzw none.tif lzw.tif
tiffcp -c zip none.tif deflate.tif
tiffcp -c packbits none.tif packbits.tif
tiffcp -c jpeg none.tif jpeg.tif
tiffcp -t -w 16 -l 16 none.tif tiled.tif
tiffcp -p separate none.tif planar.tif
convert pic.ppm -colors 16 -type Palette palette.tif
convert bw.pbm -compress Group4 g4.tif
convert grey.pgm -depth 16 grey16.tif
convert rgba.png rgba.tif
convert pic.ppm \( pic.ppm -negate \) -compress LZW pages.tif
/usr/bin/python3 -c "from PIL import Image; Image.open('grey.pgm').convert('F').save('float.tif')"
for f in none.tif lzw.tif deflate.tif packbits.tif jpeg.tif tiled.tif planar.tif palette.tif g4.tif grey16.tif \
  rgba.tif pages.tif float.tif; do s fmt_tif $f $f; done

# TGA, PCX, WBMP, Sun raster.
convert pic.ppm -compress None plain.tga
convert pic.ppm -compress RLE rle.tga
convert grey.pgm grey.tga
convert pic.ppm -colors 16 -type Palette palette.tga
for f in plain.tga rle.tga grey.tga palette.tga; do s fmt_tga $f $f; done
/usr/bin/python3 - <<'PY'
from PIL import Image
p = Image.open("pic.ppm")
p.save("rgb.pcx"); p.convert("P", palette=Image.ADAPTIVE, colors=64).save("pal8.pcx"); p.convert("1").save("bw.pcx")
p.convert("L").save("grey.pcx")
PY
convert pic.ppm -colors 16 -type Palette PCX:pal4.pcx
for f in rgb.pcx pal8.pcx bw.pcx grey.pcx pal4.pcx; do s fmt_pcx $f $f; done
convert bw.pbm WBMP:bw.wbmp && s fmt_wbmp bw.wbmp bw.wbmp
convert pic.ppm -resize 37x5! -threshold 50% WBMP:odd.wbmp && s fmt_wbmp odd.wbmp odd.wbmp
convert pic.ppm SUN:rgb.ras; convert pic.ppm -colors 16 -type Palette SUN:pal.ras; convert bw.pbm SUN:bw.ras
convert pic.ppm -compress RLE SUN:rle.ras
for f in rgb.ras pal.ras bw.ras rle.ras; do s fmt_ras $f $f; done

# JPEG 2000 family: file format, code stream, PGX, and the netpbm files it reads.
opj_compress -n 2 -i pic.ppm -o lossless.jp2 >/dev/null
opj_compress -i pic.ppm -o tiled.jp2 -n 2 -t 8,8 -r 20,10 >/dev/null
opj_compress -n 2 -i grey.pgm -o grey.j2k >/dev/null
opj_compress -i pic.ppm -o layers.j2k -r 40,20,10 -n 2 -p RPCL >/dev/null
# Precincts that shrink the code blocks of the higher bands, blocks of 4 x 4 and tiles.
opj_compress -i pic.ppm -o precincts.j2k -n 3 -b 4,4 -c [4,4] -t 8,8 >/dev/null
opj_compress -i grey.pgm -o precincts.jp2 -n 3 -b 8,4 -c [8,8],[4,4] >/dev/null
convert rgba.png rgba.jp2
for f in lossless.jp2 tiled.jp2 rgba.jp2 precincts.jp2; do s fmt_jp2 $f $f; done
s fmt_jpc grey.j2k grey.j2k; s fmt_jpc layers.j2k layers.j2k; s fmt_jpc precincts.j2k precincts.j2k
convert grey.pgm PGX:grey.pgx; s fmt_pgx grey.pgx grey.pgx
convert grey.pgm -depth 12 PGX:grey12.pgx; s fmt_pgx grey12.pgx grey12.pgx
pnmtoplainpnm pic.ppm > plain.ppm 2>/dev/null || convert pic.ppm -compress none plain.ppm
convert grey.pgm -depth 16 grey16.pgm
for f in pic.ppm grey.pgm bw.pbm plain.ppm grey16.pgm; do s fmt_pnm $f $f; done
convert rgba.png rgba.pam && s fmt_pnm rgba.pam rgba.pam

# Metafiles and SKA have no independent writer at hand: written field by field.
/usr/bin/python3 - "$out" <<'PY'
import os, struct, sys
out = sys.argv[1]
def put(t, n, b):
    os.makedirs(os.path.join(out, t), exist_ok=True)
    open(os.path.join(out, t, n), "wb").write(b)
def rec(fn, words):
    return struct.pack("<IH", 3 + len(words), fn) + b"".join(struct.pack("<h", w) for w in words)
def wmf(records, right=40, bottom=30, placeable=True):
    body = b"".join(records) + rec(0, [])
    head = struct.pack("<HHHIHIH", 1, 9, 0x300, (18 + len(body)) // 2, 4, 16, 0)
    if not placeable:
        return head + body
    p = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, right, bottom, 96, 0)
    s = 0
    for i in range(10):
        s ^= struct.unpack_from("<H", p, 2 * i)[0]
    return p + struct.pack("<H", s) + head + body
shapes = [rec(0x02FC, [0, 0x00FF, 0, 0]), rec(0x02FA, [0, 1, 0, 0, 0x00FF]), rec(0x012D, [0]), rec(0x012D, [1]),
          rec(0x041B, [20, 30, 10, 10]), rec(0x0418, [28, 38, 2, 2]), rec(0x0214, [25, 0]), rec(0x0213, [25, 39]),
          rec(0x0324, [3, 0, 0, 30, 0, 15, 20]), rec(0x0325, [3, 1, 1, 20, 5, 10, 25]),
          rec(0x020B, [0, 0]), rec(0x020C, [30, 40]), rec(0x0201, [0x00FF, 0xFF]),
          rec(0x0521, [3, 0x6261, 0x0063, 5, 5]), rec(0x01F0, [1])]
put("fmt_wmf", "placeable.wmf", wmf(shapes))
put("fmt_wmf", "plain.wmf", wmf(shapes[:8], placeable=False))
def emf():
    recs = b""
    def r(t, payload):
        return struct.pack("<II", t, 8 + len(payload)) + payload
    recs += r(39, struct.pack("<IIII", 1, 0, 0x0000FF00, 0))          # brush -> 1
    recs += r(38, struct.pack("<IIiiI", 2, 0, 1, 0, 0x000000FF))     # pen -> 2
    recs += r(37, struct.pack("<I", 1)) + r(37, struct.pack("<I", 2))
    recs += r(37, struct.pack("<I", 0x80000008))                      # stock object
    recs += r(43, struct.pack("<iiii", 2, 2, 20, 15))                 # rectangle
    recs += r(42, struct.pack("<iiii", 5, 5, 25, 18))                 # ellipse
    recs += r(86, struct.pack("<iiiiI", 0, 0, 30, 20, 3) + struct.pack("<hhhhhh", 0, 0, 30, 0, 0, 20))
    recs += r(27, struct.pack("<ii", 0, 19)) + r(54, struct.pack("<ii", 29, 0))
    recs += r(40, struct.pack("<I", 1))
    recs += r(14, struct.pack("<III", 0, 0, 20))
    head = struct.pack("<II", 1, 88) + struct.pack("<iiii", 0, 0, 30, 20) + struct.pack("<iiii", 0, 0, 3000, 2000)
    head += struct.pack("<II", 0x464D4520, 0x10000)
    total = 88 + len(recs)
    head += struct.pack("<IIHH", total, 12, 3, 0) + b"\0" * (88 - len(head) - 12)
    return (head.ljust(88, b"\0") + recs)
put("fmt_wmf", "enhanced.emf", emf())
# Text in several fonts, alignments and turns; pictures of every depth (run-length coded too)
# through each transfer record with raster operations; regions painted, inverted, framed and
# clipped to; pattern brushes and gradients.
def wrec(fn, payload):
    if len(payload) % 2:
        payload += b"\0"
    return struct.pack("<IH", 3 + len(payload) // 2, fn) + payload
def w16(*v):
    return b"".join(struct.pack("<h", x) for x in v)
def u32w(v):  # a 32-bit value as two words, low first
    return struct.pack("<I", v)
def dib(width, height, depth, palette, rows, compression=0, bits=None):
    # rows from the top: palette indices, or (r, g, b[, a]) tuples; stored bottom-up
    if bits is None:
        stride = (width * depth + 31) // 32 * 4
        bits = b""
        for row in reversed(rows):
            if depth >= 24:
                line = b"".join(bytes((c[2], c[1], c[0]) + ((c[3] if len(c) > 3 else 255,) if depth == 32 else ()))
                                for c in row)
            elif depth == 8:
                line = bytes(row)
            else:
                acc, n, line = 0, 0, b""
                for v in row:
                    acc = (acc << depth) | v
                    n += depth
                    if n == 8:
                        line += bytes([acc]); acc, n = 0, 0
                if n:
                    line += bytes([acc << (8 - n)])
            bits += line.ljust(stride, b"\0")
    head = struct.pack("<IiiHHIIiiII", 40, width, height, 1, depth, compression, len(bits), 3780, 3780, len(palette), 0)
    return head + b"".join(bytes((b, g, r, 0)) for r, g, b in palette), bits
RED, GREEN, BLUE, WHITE, BLACK = (255, 0, 0), (0, 160, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0)
SRCCOPY, SRCAND, SRCPAINT, SRCINVERT, NOTSRCCOPY = 0xCC0020, 0x8800C6, 0xEE0086, 0x660046, 0x330008
PATCOPY, PATINVERT, DSTINVERT, MERGECOPY = 0xF00021, 0x5A0049, 0x550009, 0xC000CA
mono = dib(8, 8, 1, [BLACK, WHITE], [[(x + y) & 1 for x in range(8)] for y in range(8)])
four = dib(4, 3, 4, [RED, GREEN, BLUE, WHITE], [[(x + y) % 4 for x in range(4)] for y in range(3)])
eight = dib(3, 2, 8, [RED, GREEN, BLUE], [[0, 1, 2], [2, 1, 0]])
rgb24 = dib(2, 2, 24, [], [[RED, GREEN], [BLUE, WHITE]])
rle = dib(6, 2, 8, [RED, BLUE], None, compression=1, bits=bytes([6, 1, 0, 0, 3, 0, 3, 1, 0, 1]))
def packed(d):
    return d[0] + d[1]
def region(rects):
    # one scan per rectangle: count 2, top, bottom, left, right, count 2
    scans = b"".join(w16(2, t, b, l, r, 2) for l, t, r, b in rects)
    l = min(r[0] for r in rects); t = min(r[1] for r in rects)
    r_ = max(r[2] for r in rects); b = max(r[3] for r in rects)
    body = w16(0, 6) + struct.pack("<I", 0) + w16(22 + len(scans), len(rects), 1, l, t, r_, b) + scans
    return wrec(0x06FF, body)
def stretchdib(x, y, w, h, d, sw, sh, rop):
    return wrec(0x0F43, u32w(rop) + w16(0, sh, sw, 0, 0, h, w, y, x) + packed(d))
def bitmaps_wmf():
    r = [rec(0x02FC, [0, 0x00FF, 0, 0]), rec(0x012D, [0]),                       # red brush, object 0
         wrec(0x0142, w16(5, 0) + packed(mono)), rec(0x012D, [1]),              # pattern brush, object 1
         stretchdib(0, 0, 20, 15, four, 4, 3, SRCCOPY),
         stretchdib(20, 0, 20, 15, eight, 3, 2, SRCINVERT),
         stretchdib(0, 15, 10, 10, rgb24, 2, 2, SRCAND),
         stretchdib(10, 15, 12, 4, rle, 6, 2, SRCPAINT),
         wrec(0x0B41, u32w(NOTSRCCOPY) + w16(8, 8, 0, 0, 6, 6, 22, 30) + packed(mono)),
         wrec(0x0940, u32w(MERGECOPY) + w16(0, 0, 3, 3, 2, 34) + packed(four)),
         wrec(0x0D33, w16(0, 2, 0, 0, 0, 2, 2, 26, 36) + packed(rgb24)),
         rec(0x061D, [0x0049, 0x005A, 10, 10, 5, 5]),                              # PatBlt PATINVERT
         rec(0x061D, [0x0009, 0x0055, 4, 40, 26, 0]),                              # PatBlt DSTINVERT
         wrec(0x0940, u32w(PATCOPY) + w16(0, 0, 0, 5, 5, 20, 20)),                 # BitBlt, no bitmap
         region([(2, 2, 12, 8), (14, 20, 30, 28)]),                                # region, object 2
         rec(0x012B, [2]), rec(0x012A, [2]), rec(0x0228, [2, 0]), rec(0x0429, [2, 1, 2, 2]),
         rec(0x012C, [2]), rec(0x041B, [30, 40, 0, 0]), rec(0x012C, [-1])]
    return wmf(r)
def font_wmf(height, escapement, weight, italic, face):
    return wrec(0x02FB, w16(height, 0, escapement, escapement, weight) + bytes([italic, 1, 0, 0, 0, 0, 0, 0]) +
                face.encode("latin-1").ljust(32, b"\0"))
def text_wmf():
    s = "Ab\xe9\x80"
    ext = "Cut"
    r = [font_wmf(-12, 0, 700, 1, "Arial"), rec(0x012D, [0]),
         rec(0x0209, [0x00FF, 0x0000]), rec(0x0201, [-256, 0x00FF]), rec(0x0102, [2]), rec(0x012E, [24]),
         wrec(0x0521, w16(len(s)) + s.encode("latin-1").ljust((len(s) + 1) // 2 * 2, b"\0") + w16(14, 2)),
         font_wmf(10, 450, 400, 0, "Courier New"), rec(0x012D, [1]), rec(0x0102, [1]), rec(0x012E, [6]),
         wrec(0x0A32, w16(27, 20, len(ext), 6, 2, 18, 38, 29) + ext.encode().ljust(4, b"\0") + w16(7, 7, 7)),
         rec(0x012E, [1]), rec(0x0214, [5, 2]),
         wrec(0x0521, w16(1) + b"x\0" + w16(0, 0)), wrec(0x0521, w16(1) + b"y\0" + w16(0, 0))]
    return wmf(r)
put("fmt_wmf", "bitmaps_rops.wmf", bitmaps_wmf())
put("fmt_wmf", "text.wmf", text_wmf())
# Enhanced metafiles: records of 32-bit fields.
def r(t, payload):
    while len(payload) % 4:
        payload += b"\0"
    return struct.pack("<II", t, 8 + len(payload)) + payload
def emf_file(recs, w=40, h=30):
    recs += r(14, struct.pack("<III", 0, 16, 20))
    head = struct.pack("<II", 1, 88) + struct.pack("<iiii", 0, 0, w, h) + struct.pack("<iiii", 0, 0, w * 2540 // 96, h * 2540 // 96)
    head += struct.pack("<II", 0x464D4520, 0x10000)
    head += struct.pack("<IIHH", 88 + len(recs), 2 + recs.count(b""), 4, 0) + struct.pack("<II", 0, 0)
    head += struct.pack("<iiii", 960, 960, 254, 254)
    return head.ljust(88, b"\0") + recs
bounds = struct.pack("<iiii", 0, 0, 0, 0)
ident = struct.pack("<ffffff", 1, 0, 0, 1, 0, 0)
def blt(t, x, y, w, h, rop, d, sw=None, sh=None, sx=0, sy=0):
    fixed = 100 if t == 76 else 108
    info, bits = d if d else (b"", b"")
    p = bounds + struct.pack("<iiiiIii", x, y, w, h, rop, sx, sy) + ident + struct.pack("<II", 0, 0)
    p += struct.pack("<IIII", fixed if info else 0, len(info), fixed + len(info) if info else 0, len(bits))
    if t != 76:
        p += struct.pack("<ii", sw, sh)
    return r(t, p + info + bits)
def stretchdibits(x, y, w, h, d, sw, sh, rop):
    info, bits = d
    p = bounds + struct.pack("<iiiiii", x, y, 0, 0, sw, sh) + struct.pack("<IIII", 80, len(info), 80 + len(info), len(bits))
    return r(81, p + struct.pack("<IIii", 0, rop, w, h) + info + bits)
def rgn(rects):
    data = struct.pack("<IIII", 32, 1, len(rects), 16 * len(rects)) + struct.pack("<iiii", 0, 0, 40, 30)
    return data + b"".join(struct.pack("<iiii", *q) for q in rects)
def bitmaps_emf():
    alpha = dib(2, 2, 32, [], [[(255, 0, 0, 128), (0, 255, 0, 255)], [(0, 0, 255, 64), (255, 255, 255, 0)]])
    mask = dib(4, 3, 1, [BLACK, WHITE], [[x & 1 for x in range(4)] for _ in range(3)])
    info, bits = four
    minfo, mbits = mask
    masked = bounds + struct.pack("<iiiiIii", 24, 2, 4, 3, 0xAACC0020, 0, 0) + ident + struct.pack("<II", 0, 0)
    masked += struct.pack("<IIII", 128, len(info), 128 + len(info), len(bits)) + struct.pack("<iiI", 0, 0, 0)
    at = 128 + len(info) + len(bits)
    masked += struct.pack("<IIII", at, len(minfo), at + len(minfo), len(mbits)) + info + bits + minfo + mbits
    plg = bounds + struct.pack("<iiiiii", 30, 20, 38, 24, 26, 28) + struct.pack("<iiii", 0, 0, 4, 3) + ident
    plg += struct.pack("<III", 0, 0, 140) + struct.pack("<III", len(info), 140 + len(info), len(bits))
    plg += struct.pack("<iiIIIII", 0, 0, 0, 0, 0, 0, 0) + info + bits
    pinfo, pbits = mono
    recs = r(39, struct.pack("<IIII", 1, 0, 0x0000FF00, 0)) + r(37, struct.pack("<I", 1))
    recs += r(94, struct.pack("<IIIIII", 2, 0, 32, len(pinfo), 32 + len(pinfo), len(pbits)) + pinfo + pbits)
    recs += stretchdibits(0, 0, 20, 15, four, 4, 3, SRCCOPY)
    recs += stretchdibits(20, 0, 20, 15, rgb24, 2, 2, SRCINVERT)
    recs += blt(76, 0, 15, 3, 2, SRCAND, eight)
    recs += blt(76, 4, 15, 12, 6, PATINVERT, None)
    recs += blt(77, 16, 15, 10, 8, SRCPAINT, rle, 6, 2)
    recs += blt(77, 0, 22, 8, 8, PATCOPY, None, 8, 8)
    recs += r(37, struct.pack("<I", 2))
    recs += blt(76, 8, 22, 6, 6, MERGECOPY, mono)
    recs += blt(114, 14, 22, 6, 6, 0x01FF0000, alpha, 2, 2)
    recs += blt(116, 20, 24, 4, 4, 0x0000FF, rgb24, 2, 2)
    recs += r(80, bounds + struct.pack("<iiiiii", 36, 0, 0, 0, 3, 2) + struct.pack("<IIII", 76, len(eight[0]), 76 + len(eight[0]), len(eight[1]))
              + struct.pack("<III", 0, 0, 2) + eight[0] + eight[1])
    recs += r(78, masked) + r(79, plg)
    recs += r(71, bounds + struct.pack("<II", 32 + 32, 1) + rgn([(1, 1, 6, 5), (8, 26, 14, 29)]))
    recs += r(74, bounds + struct.pack("<I", 32 + 16) + rgn([(30, 10, 38, 14)]))
    recs += r(73, bounds + struct.pack("<I", 32 + 32) + rgn([(0, 0, 40, 4), (2, 20, 12, 30)]))
    recs += r(72, bounds + struct.pack("<IIii", 32 + 16, 0x80000004, 2, 1) + rgn([(28, 2, 38, 9)]))
    recs += r(75, struct.pack("<II", 32 + 16, 5) + rgn([(5, 5, 35, 25)]))
    recs += r(118, bounds + struct.pack("<IIi", 3, 1, 2) +
              b"".join(struct.pack("<iiHHHH", x, y, rr << 8, g << 8, b << 8, 0) for x, y, rr, g, b in
                       [(6, 6, 255, 0, 0), (30, 8, 0, 255, 0), (18, 24, 0, 0, 255)]) + struct.pack("<III", 0, 1, 2))
    recs += r(118, bounds + struct.pack("<IIi", 2, 1, 0) +
              b"".join(struct.pack("<iiHHHH", x, y, rr << 8, g << 8, b << 8, 0) for x, y, rr, g, b in
                       [(2, 26, 255, 255, 0), (20, 29, 0, 255, 255)]) + struct.pack("<II", 0, 1))
    return emf_file(recs)
def font_emf(handle, height, escapement, weight, face):
    p = struct.pack("<IiiiiiBBBBBBBB", handle, height, 0, escapement, escapement, weight, 1, 0, 0, 0, 0, 0, 0, 0)
    p += face.encode("utf-16-le").ljust(64, b"\0")
    return r(82, p) + r(37, struct.pack("<I", handle))
def exttext(t, x, y, s, options, box, dx):
    enc = s.encode("utf-16-le") if t == 84 else s.encode("latin-1")
    strAt = 76
    dxAt = strAt + (len(enc) + 3) // 4 * 4
    p = bounds + struct.pack("<Iff", 1, 1, 1) + struct.pack("<iiIII", x, y, len(s), strAt, options)
    p += struct.pack("<iiii", *box) + struct.pack("<I", dxAt if dx else 0)
    p += enc.ljust(dxAt - strAt, b"\0") + b"".join(struct.pack("<i", d) for d in dx)
    return r(t, p)
def text_emf():
    recs = font_emf(1, -14, 0, 700, "Arial") + r(24, struct.pack("<I", 0x000000FF)) + r(25, struct.pack("<I", 0x00FFFF00))
    recs += r(18, struct.pack("<I", 2)) + r(22, struct.pack("<I", 24))
    recs += exttext(84, 2, 14, "Wy\u00e9\u20ac", 2 | 4, (1, 2, 30, 16), [8, 8, 8, 8])
    recs += exttext(83, 2, 28, "Ab\xe9", 0, (0, 0, 0, 0), [])
    recs += font_emf(2, 11, 900, 400, "DejaVu Serif") + r(18, struct.pack("<I", 1))
    recs += exttext(84, 34, 28, "Up", 0, (0, 0, 0, 0), [])
    recs += r(35, struct.pack("<ffffff", 0.8, 0.6, -0.6, 0.8, 12, 0))
    recs += r(108, struct.pack("<iiIIIff", 4, 4, 2, 0x100 | 0x200, 1, 1, 1) + b"Hi")
    recs += r(36, struct.pack("<ffffffI", 1, 0, 0, 1, 0, 0, 1))
    recs += r(22, struct.pack("<I", 1)) + r(27, struct.pack("<ii", 20, 2))
    recs += exttext(84, 0, 0, "ab", 0, (0, 0, 0, 0), []) + exttext(84, 0, 0, "cd", 0, (0, 0, 0, 0), [])
    return emf_file(recs)
put("fmt_wmf", "bitmaps_rops.emf", bitmaps_emf())
put("fmt_wmf", "text.emf", text_emf())
pal = bytes(i % 256 for i in range(768))
def ska(w, h):
    return struct.pack("<HHBI", w, h, 3, 0x01000000) + pal + bytes((x * 7 + y) % 256 for y in range(h) for x in range(w))
put("fmt_ska", "small.ska", ska(16, 12))
put("fmt_ska", "odd.ska", ska(5, 3))
PY

# Automatic detection: one seed of every format.
for d in "$out"/fmt_*; do
  t=$(basename "$d")
  [ "$t" = fmt_auto ] || [ "$t" = fmt_raw ] && continue
  f=$(ls "$d" | head -1)
  [ -n "$f" ] && cp "$d/$f" "$out/fmt_auto/${t#fmt_}_$f" 2>/dev/null || { mkdir -p "$out/fmt_auto"; cp "$d/$f" "$out/fmt_auto/${t#fmt_}_$f"; }
done
cp "$out/fmt_raw/sensor_canon.tif" "$out/fmt_auto/raw_sensor_canon.tif"
