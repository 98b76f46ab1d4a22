#pragma once
// Truevision TGA codec (format id 7): colour-mapped, true-colour and grey images, raw or
// run-length coded, 8, 15, 16, 24 and 32 bits a pixel; writes 8-bit colour-mapped and 24-
// or 32-bit (with alpha) true-colour files.
#include "imagecore/CxFile.h"
#include "imagecore/CxRaster.h"

class CxRasterTGA : public CxRaster {
 public:
  CxRasterTGA() : CxRaster(FormatTga) {}
  ~CxRasterTGA() override {
    DestroyFrames();
    Destroy();
  }
  CxRasterTGA(const CxRasterTGA&) = delete;
  CxRasterTGA& operator=(const CxRasterTGA&) = delete;

  bool Decode(CxFile* file);
  bool Encode(CxFile* file);
};
