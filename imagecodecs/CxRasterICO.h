#pragma once
// Windows icon and cursor codec (format id 5): reads one image of an icon or cursor file,
// the AND mask becoming transparency, and writes icon files of one or several images; images
// larger than 255 pixels a side are stored as embedded PNG data through the PNG codec.
#include "imagecore/CxFile.h"
#include "imagecore/CxRaster.h"

class CxRasterICO : public CxRaster {
 public:
  CxRasterICO() : CxRaster(FormatIco) {}
  ~CxRasterICO() override {
    DestroyFrames();
    Destroy();
  }
  CxRasterICO(const CxRasterICO&) = delete;
  CxRasterICO& operator=(const CxRasterICO&) = delete;

  // The image ImageInfo::frameIndex names; ImageInfo::frameCount becomes the image count.
  bool Decode(CxFile* file);
  bool Encode(CxFile* file);
  bool Encode(CxFile* file, CxRaster** images, LONG count);

 private:
  // resourceEnd: the file position where the directory says the image's bytes end.
  bool DecodeBitmap(CxFile* file, long long resourceEnd);
  void ApplyMask(const BYTE* mask, LONG maskRow);
  void NoteCutImage(size_t image, WORD count);
};
