#pragma once
// ZSoft PCX codec (format id 8): run-length coded planar and packed pictures of 1, 2, 4 and
// 8 bits, 1 to 4 planes; writes 1- and 4-bit planar, 8-bit palette and 24-bit (32 with an
// alpha plane) files.
#include "imagecore/CxFile.h"
#include "imagecore/CxRaster.h"

class CxRasterPCX : public CxRaster {
 public:
  CxRasterPCX() : CxRaster(FormatPcx) {}
  ~CxRasterPCX() override {
    DestroyFrames();
    Destroy();
  }
  CxRasterPCX(const CxRasterPCX&) = delete;
  CxRasterPCX& operator=(const CxRasterPCX&) = delete;

  bool Decode(CxFile* file);
  bool Encode(CxFile* file);
};
