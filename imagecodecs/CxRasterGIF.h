#pragma once
// GIF codec (format id 2): reads 87a/89a files with their extension blocks, composes the
// frames of an animation (disposal methods, transparency, interlacing), and writes single
// images, animations from the frame list or from several images, and true-colour images
// cut into cells that each carry their own colour table.
#include <string>
#include <vector>

#include "imagecore/CxFile.h"
#include "imagecore/CxRaster.h"

class CxRasterGIF : public CxRaster {
 public:
  CxRasterGIF() : CxRaster(FormatGif) {}
  ~CxRasterGIF() override {
    DestroyFrames();
    Destroy();
  }
  CxRasterGIF(const CxRasterGIF&) = delete;
  CxRasterGIF& operator=(const CxRasterGIF&) = delete;

  // The frame ImageInfo::frameIndex asks for, composed over the frames before it; with
  // retrieveAllFrames every composed frame is kept in the frame list as well.
  bool Decode(CxFile* file);
  bool Encode(CxFile* file);
  // An animation of palette images; local colour tables and per-image disposal methods
  // when asked.
  bool Encode(CxFile* file, CxRaster** images, LONG count, bool localColorTables = false,
              bool localDisposal = false);

  void SetLoops(LONG loops) { loopCount = loops; }
  LONG GetLoops() const { return loopCount; }
  void SetComment(const char* text);
  void GetComment(char* buffer) const;

 private:
  struct Frame;
  struct Stream;
  // `cut`: the data ends before the trailer.
  bool ScanFrames(const std::vector<BYTE>& data, std::vector<Frame>& frames, LONG& screenW,
                  LONG& screenH, bool& cut);
  void WriteHeader(CxFile* file, LONG width, LONG height, const CxRaster* palette);
  void WriteGraphicControl(CxFile* file, const CxRaster& image);
  void WriteLoopExtension(CxFile* file);
  void WriteCommentBlock(CxFile* file);
  // placed: at the image's own offset on the screen (frames of an animation, cells of a
  // true-colour picture); else at the origin.
  void WriteBody(CxFile* file, const CxRaster& image, bool localTable, bool placed);
  bool EncodeTrueColor(CxFile* file);

  std::string comment;
  LONG loopCount = 0;
};
