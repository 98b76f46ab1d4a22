// Grey byte matrix <-> raster image, row by row.
#include "imagecore/ImageToGrayMatrix.h"

#include <algorithm>
#include <array>
#include <vector>

#include "imagecore/RasterPixelRows.h"

namespace {
// Converts between a raster image and a grey byte matrix, one stored row per matrix row, with
// nothing flipped. ImageToGrayMatrix reads 24-bit rows directly; for palette images it first turns
// each of the 256 palette entries into a grey byte, then unpacks every row to indices and looks
// them up. GreyOf weights red, green and blue by 306, 601 and 117, which sum to 1024, so after the
// shift by 10 pure white (255, 255, 255) stays 255. GrayMatrixToImage rebuilds the image as 8-bit
// grey and copies the rows back unchanged.
inline BYTE GreyOf(BYTE r, BYTE g, BYTE b) { return static_cast<BYTE>((r * 306 + g * 601 + b * 117) >> 10); }
}  // namespace

bool ImageToGrayMatrix(const CxRaster& image, CArray2D<uint8_t>& matrix) {
  if (!image.IsValid()) {
    matrix.Resize(0, 0);
    return false;
  }
  const int width = static_cast<int>(image.GetWidth());
  const int height = static_cast<int>(image.GetHeight());
  const int bpp = static_cast<int>(image.GetBpp());
  matrix.Resize(height, width);
  if (bpp == 24) {
    for (int y = 0; y < height; ++y) {
      const BYTE* p = image.GetBits(static_cast<DWORD>(y));
      uint8_t* out = matrix.Row(y);
      for (int x = 0; x < width; ++x, p += 3) out[x] = GreyOf(p[2], p[1], p[0]);
    }
    return true;
  }
  // One table entry per possible index, so each pixel costs a single lookup whatever the bit depth
  // of its index.
  std::array<BYTE, 256> grey{};
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD c = image.GetPaletteColor(static_cast<BYTE>(i));
    grey[static_cast<size_t>(i)] = GreyOf(c.rgbRed, c.rgbGreen, c.rgbBlue);
  }
  std::vector<BYTE> indices(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    UnpackRowIndices(image.GetBits(static_cast<DWORD>(y)), width, bpp, indices.data());
    uint8_t* out = matrix.Row(y);
    for (int x = 0; x < width; ++x) out[x] = grey[indices[static_cast<size_t>(x)]];
  }
  return true;
}

bool GrayMatrixToImage(const CArray2D<uint8_t>& matrix, CxRaster& image) {
  const int rows = matrix.GetRows();
  const int cols = matrix.GetCols();
  // A failed Create leaves the reason in the image's last-error text, which is why only false is
  // returned here.
  if (image.Create(static_cast<DWORD>(cols), static_cast<DWORD>(rows), 8, 0) == nullptr) {
    return false;
  }
  image.SetGrayPalette();
  for (int r = 0; r < rows; ++r) {
    const uint8_t* src = matrix.Row(r);
    // An 8-bit row holds exactly cols bytes, so matrix row r goes straight into stored row r.
    std::copy(src, src + cols, image.GetBits(static_cast<DWORD>(r)));
  }
  return true;
}
