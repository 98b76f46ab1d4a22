#pragma once
// PNG codec (format id 4) over libpng: palette images of 1, 4 and 8 bits (2-bit files widen
// to 4 bits), grey, 24-bit colour and an alpha plane; 16-bit samples keep their high byte
// (a 16-bit transparent grey level or colour, matched at full depth, becomes the alpha plane).
// libpng reports its failures through the codec's own error hook, which records the message
// and jumps back to the operation, so a malformed file ends as false with that message and
// nothing is ever printed or exits the process.
#include <string>

#include "imagecore/CxFile.h"
#include "imagecore/CxRaster.h"

class CxRasterPNG : public CxRaster {
 public:
  CxRasterPNG() : CxRaster(FormatPng) {}
  ~CxRasterPNG() override {
    DestroyFrames();
    Destroy();
  }
  CxRasterPNG(const CxRasterPNG&) = delete;
  CxRasterPNG& operator=(const CxRasterPNG&) = delete;

  // Reads one PNG from the file's position. With ImageInfo::cancel = -1 only the width,
  // height and type are stored (result true). Codec option bit 0 tells afterwards whether
  // the file was interlaced. A file that ends inside its image data keeps the rows
  // complete before the end (an interlaced one the passes that arrived), succeeds, and says
  // so in the last-error text.
  bool Decode(CxFile* file);
  // Writes the image as PNG. Codec option bit 0 asks for Adam7 interlacing, bits 1-3 the
  // compression level (1 none, 2 fastest, 3 best, others libpng's default).
  bool Encode(CxFile* file);
  // Widens the first GetWidth() pixels of a row of 2-bit pixels to 4 bits, in place; the
  // row must hold (width + 1) / 2 bytes.
  void Expand2To4Bits(BYTE* row) const;

 private:
  struct ReadState;
  struct WriteState;
  bool DecodeRows(ReadState& state);
  bool EncodeRows(WriteState& state);
  void ReadHeaderFields(ReadState& state);
  void ReadTransparency(ReadState& state, int colorType);
  void ReadPixels(ReadState& state, int passes, int channels, bool withAlpha);
  bool KeepRowsRead(ReadState& state);
  std::string PassesReadText(const ReadState& state) const;
  void FillWriteRow(const WriteState& state, LONG y, BYTE* out) const;
};
