#pragma once
// BMP codec: writes Windows device-independent bitmap files (format id 1). The encoder works
// on a shallow copy of the image to be saved (see CxRaster::ShareBuffersOf).
#include "imagecore/CxFile.h"
#include "imagecore/CxRaster.h"

class CxRasterBMP : public CxRaster {
 public:
  CxRasterBMP() : CxRaster(FormatBmp) {}
  ~CxRasterBMP() override {
    DestroyFrames();
    Destroy();
  }
  CxRasterBMP(const CxRasterBMP&) = delete;
  CxRasterBMP& operator=(const CxRasterBMP&) = delete;

  // Writes this image at the file's current position: 14-byte file header, 40-byte
  // information header, palette, bottom-up rows. A 24-bit image with an alpha plane is
  // written as 32 bits per pixel (blue, green, red, alpha). False, with a last-error text,
  // for a null file, an image without pixels, an image too large for the format's 32-bit
  // sizes, or a failed write.
  bool Encode(CxFile* file);
};
