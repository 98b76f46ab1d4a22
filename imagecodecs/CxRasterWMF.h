#pragma once
// Windows metafile codec (format id 10, reading only): placeable WMF files and enhanced
// metafiles, played back onto a bitmap of the picture's size (at most 4000 pixels a side).
// Playback covers lines, curves, shapes, paths, text, bitmaps, clipping, palettes and the
// mapping and world transforms. Records that cannot be played are counted; a file that
// drew nothing because of them fails with a text naming the first one. Drawing work is
// limited by the canvas and the file's size: a picture the limit cuts short decodes as far as
// it got and says so in the last-error text.
#include <cstddef>
#include <string>

#include "imagecore/CxFile.h"
#include "imagecore/CxRaster.h"

class MetafilePlayer;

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

  // After Decode: records passed over because they cannot be played, and the first one's
  // name (for example "EMR_PLGBLT"); a picture cut short by the drawing work limit counts
  // one more, named "drawing work limit" when it is the first.
  size_t UnplayedRecords() const { return unplayed; }
  const std::string& FirstUnplayedRecord() const { return firstUnplayed; }

 private:
  void Tally(const MetafilePlayer& player);

  size_t drawnRecords = 0;
  size_t unplayed = 0;
  std::string firstUnplayed;
};
