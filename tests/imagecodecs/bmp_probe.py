"""Independent reading of a BMP file through GDAL for the image library tests.

Prints "size W H BANDS", then for a palette image "palette N" and N lines "r g b", then one
line per picture row from the top with the band values of each pixel separated by spaces
(bands of one pixel joined by commas).
"""
import sys

from osgeo import gdal

gdal.UseExceptions()
ds = gdal.Open(sys.argv[1])
print("size", ds.RasterXSize, ds.RasterYSize, ds.RasterCount)
table = ds.GetRasterBand(1).GetColorTable()
if table is not None:
    print("palette", table.GetCount())
    for i in range(table.GetCount()):
        e = table.GetColorEntry(i)
        print(e[0], e[1], e[2])
bands = [ds.GetRasterBand(b + 1).ReadAsArray() for b in range(ds.RasterCount)]
for y in range(ds.RasterYSize):
    print(" ".join(",".join(str(int(b[y][x])) for b in bands) for x in range(ds.RasterXSize)))
