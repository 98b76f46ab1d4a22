"""GDAL as an independent reader and writer for the TIFF and JPEG 2000 codec tests.

read PATH: prints "size W H BANDS", "palette N" with N lines "r g b", then every band's values, rows from the top.
rgba PATH READER: the picture as READER (gdal, pillow or magick) sees it: "size W H ALPHA", ALPHA 1
when the reader takes the fourth sample for alpha, then red, green, blue and alpha of every
pixel, rows from the top (alpha 255 when the reader sees none).
write PATH DRIVER BANDS W H [OPTION...]: writes the test pattern (band b, column x, row y
from the top: (x * 7 + y * 13 + b * 50) % 256) with the given creation options.
"""
import subprocess
import sys

from osgeo import gdal

gdal.UseExceptions()


def pattern(b, x, y):
    return (x * 7 + y * 13 + b * 50) % 256


if sys.argv[1] == "read":
    ds = gdal.Open(sys.argv[2])
    print("size", ds.RasterXSize, ds.RasterYSize, ds.RasterCount)
    table = ds.GetRasterBand(1).GetColorTable()
    count = table.GetCount() if table is not None else 0
    print("palette", count)
    for i in range(count):
        e = table.GetColorEntry(i)
        print(e[0], e[1], e[2])
    for b in range(ds.RasterCount):
        rows = ds.GetRasterBand(b + 1).ReadAsArray()
        for row in rows:
            print(" ".join(str(int(v)) for v in row))
elif sys.argv[1] == "rgba":
    path, reader = sys.argv[2], sys.argv[3]
    if reader == "gdal":
        ds = gdal.Open(path)
        w, h = ds.RasterXSize, ds.RasterYSize
        bands = [ds.GetRasterBand(b + 1) for b in range(ds.RasterCount)]
        alpha = len(bands) == 4 and bands[3].GetColorInterpretation() == gdal.GCI_AlphaBand
        planes = [b.ReadRaster() for b in bands[:3]]
        planes.append(bands[3].ReadRaster() if alpha else bytes([255]) * (w * h))
        data = bytes(planes[k][i] for i in range(w * h) for k in range(4))
    elif reader == "pillow":
        from PIL import Image
        im = Image.open(path)
        im.load()
        alpha = "A" in im.mode
        w, h = im.size
        data = im.convert("RGBA").tobytes()
    else:
        magick = ["/usr/bin/convert", "-limit", "memory", "1GiB", path]
        alpha = subprocess.run(["/usr/bin/identify", "-format", "%A", path], capture_output=True,
                               text=True).stdout.strip() not in ("False", "Undefined", "")
        w, h = (int(v) for v in subprocess.run(["/usr/bin/identify", "-format", "%w %h", path],
                                               capture_output=True, text=True).stdout.split())
        data = subprocess.run(magick + ["-depth", "8", "RGBA:-"], capture_output=True, check=True).stdout
    print("size", w, h, 1 if alpha else 0)
    for y in range(h):
        print(" ".join(str(v) for v in data[y * w * 4:(y + 1) * w * 4]))
elif sys.argv[1] == "write":
    path, driver, bands, w, h = sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
    options = sys.argv[7:]
    mem = gdal.GetDriverByName("MEM").Create("", w, h, bands, gdal.GDT_Byte)
    for b in range(bands):
        band = mem.GetRasterBand(b + 1)
        data = bytes(pattern(b, x, y) for y in range(h) for x in range(w))
        band.WriteRaster(0, 0, w, h, data)
    gdal.GetDriverByName(driver).CreateCopy(path, mem, options=options)
