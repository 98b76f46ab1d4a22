#pragma once
// Copies a Qt image (top-down rows, QRgb colours) into the system's raster image (bottom-up
// rows, RGBQUAD palette or 24-bit pixels).
#include <QImage>

#include "imagecore/CxRaster.h"

// Channels of a QRgb (0xAARRGGBB).
inline unsigned RedOf(unsigned colour) { return (colour >> 16) & 0xFFu; }
inline unsigned GreenOf(unsigned colour) { return (colour >> 8) & 0xFFu; }
inline unsigned BlueOf(unsigned colour) { return colour & 0xFFu; }

// Fills the destination from the Qt image:
//  - 1- and 8-bit Qt images give a palette raster of the same depth with the Qt colour table
//    (a grey ramp for the 8-bit formats that have no table, so their grey values survive);
//  - 24- and 32-bit Qt images give a 24-bit raster, alpha dropped;
//  - 16-bit formats leave the destination as it was.
// The Qt image's dots per metre become the raster's dots per inch, so sizes in real units
// survive the copy.
void QImageToCxRaster(const QImage& qimage, CxRaster& image);
