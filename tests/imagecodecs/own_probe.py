#!/usr/bin/python3
"""Independent reader for the codec tests, through GDAL.

read FILE        prints "width height" and then one line of hex RGB (or RGBA) bytes per row,
                 top row first, palette bands expanded through the colour table.
writegif FILE    writes a 23 x 17 palette GIF whose pixel (x, y), y from the top, has index
                 (x * 5 + y * 3) % 256 and palette entry i = (i, 255 - i, (i * 7) % 256).
"""
import sys

from osgeo import gdal

gdal.UseExceptions()


def read(path):
    ds = gdal.Open(path)
    w, h = ds.RasterXSize, ds.RasterYSize
    print(w, h)
    bands = [ds.GetRasterBand(i + 1) for i in range(ds.RasterCount)]
    data = [b.ReadRaster(0, 0, w, h, buf_type=gdal.GDT_Byte) for b in bands]
    table = bands[0].GetColorTable()
    for y in range(h):
        row = bytearray()
        for x in range(w):
            i = y * w + x
            if table is not None and len(bands) == 1:
                e = table.GetColorEntry(data[0][i])
                row += bytes([e[0], e[1], e[2]])
            elif len(bands) == 1:
                row += bytes([data[0][i]] * 3)
            else:
                row += bytes(d[i] for d in data)
        print(row.hex())


def writegif(path):
    w, h = 23, 17
    mem = gdal.GetDriverByName("MEM").Create("", w, h, 1, gdal.GDT_Byte)
    band = mem.GetRasterBand(1)
    band.WriteRaster(0, 0, w, h, bytes((x * 5 + y * 3) % 256 for y in range(h) for x in range(w)))
    table = gdal.ColorTable()
    for i in range(256):
        table.SetColorEntry(i, (i, 255 - i, (i * 7) % 256, 255))
    band.SetColorTable(table)
    gdal.GetDriverByName("GIF").CreateCopy(path, mem)


if __name__ == "__main__":
    {"read": read, "writegif": writegif}[sys.argv[1]](sys.argv[2])
