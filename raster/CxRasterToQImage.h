#pragma once
// Copies the system's raster image (bottom-up rows) back into a Qt image (top-down rows).
#include <QImage>

#include "imagecore/CxRaster.h"

// 1-bit rasters give a new Format_Mono image, 4- and 8-bit rasters a new Format_Indexed8
// image, each with the raster's palette and resolution. A 24-bit raster is written into the
// Qt image it came from (keeping that image's format and size; every written pixel opaque);
// when the destination is null or holds no true-colour pixels, it becomes a new Format_RGB32
// image of the raster's size first.
void CxRasterToQImage(const CxRaster& image, QImage& qimage);
