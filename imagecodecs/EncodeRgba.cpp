// Raw RGBA output: four bytes a pixel (red, green, blue, then the fourth byte of the pixel's
// colour, which is the palette entry's reserved byte or 0), no header.
#include <vector>

#include "imagecodecs/CxMemFile.h"
#include "imagecore/CxRaster.h"

bool CxRaster::EncodeRgba(CxFile* file, bool flipY) {
  if (CheckEncodeTarget(file)) return false;
  const LONG width = GetWidth();
  const LONG height = GetHeight();
  std::vector<BYTE> row(static_cast<size_t>(width) * 4);
  for (LONG r = 0; r < height; ++r) {
    const LONG y = flipY ? height - 1 - r : r;
    BYTE* out = row.data();
    for (LONG x = 0; x < width; ++x, out += 4) {
      const RGBQUAD c = GetPixelColorRgb(x, y);
      out[0] = c.rgbRed;
      out[1] = c.rgbGreen;
      out[2] = c.rgbBlue;
      out[3] = c.rgbReserved;
    }
    if (file->Write(row.data(), 1, row.size()) != row.size()) {
      SetLastError("EncodeRgba: write error");
      return false;
    }
  }
  return true;
}

bool CxRaster::EncodeRgba(BYTE*& buffer, LONG& size, bool flipY) {
  if (buffer) {
    SetLastError("the buffer must be empty");
    return false;
  }
  CxMemFile file;
  if (!file.Open()) {
    SetLastError("EncodeRgba: can't allocate memory");
    return false;
  }
  if (!EncodeRgba(&file, flipY)) return false;
  size = file.Size();
  buffer = file.GetBuffer(true);
  return true;
}
