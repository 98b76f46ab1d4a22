#pragma once
// Windows metafile codec (format id 10, reading only): placeable WMF files and enhanced
// metafiles, played back onto a bitmap of the picture's size (at most 4000 pixels a side).
// Playback covers the drawing records of line art: pens, brushes, lines, polylines,
// polygons, rectangles and ellipses, with the window origin and extent.
#include "imagecore/CxFile.h"
#include "imagecore/CxRaster.h"

class CxRasterWMF : public CxRaster {
 public:
  CxRasterWMF() : CxRaster(FormatWmf) {}
  ~CxRasterWMF() override {
    DestroyFrames();
    Destroy();
  }
  CxRasterWMF(const CxRasterWMF&) = delete;
  CxRasterWMF& operator=(const CxRasterWMF&) = delete;

  // forcedWidth / forcedHeight: 0 takes the side from the file.
  bool Decode(CxFile* file, LONG forcedWidth = 0, LONG forcedHeight = 0);
  // Saving metafiles is not offered: always false.
  bool Encode(CxFile* file);
};
