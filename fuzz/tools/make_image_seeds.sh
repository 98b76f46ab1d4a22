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
convert rgba.png rgba.jp2
for f in lossless.jp2 tiled.jp2 rgba.jp2; do s fmt_jp2 $f $f; done
s fmt_jpc grey.j2k grey.j2k; s fmt_jpc layers.j2k layers.j2k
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
