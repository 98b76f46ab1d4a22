#pragma once
// SKA codec (format id 18): 8-bit palette images behind a 9-byte header and a 256-entry
// palette, rows from the top, unpadded.
#include "imagecore/CxFile.h"
#include "imagecore/CxRaster.h"

class CxRasterSKA : public CxRaster {
 public:
  CxRasterSKA() : CxRaster(FormatSka) {}
  ~CxRasterSKA() override {
    DestroyFrames();
    Destroy();
  }
  CxRasterSKA(const CxRasterSKA&) = delete;
  CxRasterSKA& operator=(const CxRasterSKA&) = delete;

  bool Decode(CxFile* file);
  // Images of 8 bits or fewer; 1- and 4-bit indices are written one byte a pixel.
  bool Encode(CxFile* file);
};
