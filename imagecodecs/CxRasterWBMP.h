#pragma once
// Wireless bitmap codec (format id 9): type-0 files of one bit a pixel, 1 = white, rows from
// the top, sizes as variable-length integers of 7-bit groups.
#include "imagecore/CxFile.h"
#include "imagecore/CxRaster.h"

class CxRasterWBMP : public CxRaster {
 public:
  CxRasterWBMP() : CxRaster(FormatWbmp) {}
  ~CxRasterWBMP() override {
    DestroyFrames();
    Destroy();
  }
  CxRasterWBMP(const CxRasterWBMP&) = delete;
  CxRasterWBMP& operator=(const CxRasterWBMP&) = delete;

  bool Decode(CxFile* file);
  // 1-bit images only ("Can't save this image as WBMP" otherwise).
  bool Encode(CxFile* file);
};
