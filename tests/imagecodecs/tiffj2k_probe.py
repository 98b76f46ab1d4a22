"""GDAL as an independent reader and writer for the TIFF and JPEG 2000 codec tests.

read PATH: prints "size W H BANDS", "palette N" with N lines "r g b", then every band's values, rows from the top.
write PATH DRIVER BANDS W H [OPTION...]: writes the test pattern (band b, column x, row y
from the top: (x * 7 + y * 13 + b * 50) % 256) with the given creation options.
"""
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
elif sys.argv[1] == "write":
    path, driver, bands, w, h = sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
    options = sys.argv[7:]
    mem = gdal.GetDriverByName("MEM").Create("", w, h, bands, gdal.GDT_Byte)
    for b in range(bands):
        band = mem.GetRasterBand(b + 1)
        data = bytes(pattern(b, x, y) for y in range(h) for x in range(w))
        band.WriteRaster(0, 0, w, h, data)
    gdal.GetDriverByName(driver).CreateCopy(path, mem, options=options)
