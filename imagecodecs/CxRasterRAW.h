#pragma once
// Camera raw codec (format id 19): drives the camera raw decoder over a CxFile and hands
// back a 24-bit picture, or extracts a raw file's embedded thumbnail as a small JPEG.
// Writing raw files is not supported.
//
// Codec option bits 0-1 choose the demosaicing: 0 bilinear, 1 VNG, 2 PPG, 3 AHD.
#include "imagecore/CxFile.h"
#include "imagecore/CxRaster.h"

class CxRasterRAW : public CxRaster {
 public:
  CxRasterRAW() : CxRaster(FormatRaw) {}
  ~CxRasterRAW() override {
    DestroyFrames();
    Destroy();
  }
  CxRasterRAW(const CxRasterRAW&) = delete;
  CxRasterRAW& operator=(const CxRasterRAW&) = delete;

  bool Decode(CxFile* file);
  // Always false: "Save RAW not supported".
  bool Encode(CxFile* file);
  // Writes the thumbnail of the raw file at rawPath to outPath as a JPEG of at most
  // 256 pixels a side, turned upright.
  bool SaveThumbnail(const char* rawPath, const char* outPath);
  // Develops the raw file at rawPath into a PNM (or, with `tiff`, TIFF) file at outPath with
  // `outputBits` (8 or 16) bits a sample: the full depth of the decoder, which the 24-bit
  // picture of Decode cannot carry.
  bool SaveDeveloped(const char* rawPath, const char* outPath, int outputBits, bool tiff);
};
