/*
 * Moves index-image pixels across straight boundaries between two palette indices. Each of four 5
 * x 5 templates marks an A side and a B side. Match reads the indices under them from the index
 * image as it was, and the colour image decides whether the centre pixel takes B. Changes collect
 * in a copy that replaces the index image only at the end, so no change feeds a later match.
 */
#include "raster/CorrectBoundariesByTemplates.h"

#include <cmath>

namespace {

// 0 ignored, 1 side A, 2 side B; template row i covers stored row y + i - 2.
const char* const kTemplates[4][5] = {
    {"00000", "12220", "01120", "01120", "00010"},
    {"00000", "02221", "02110", "02110", "01000"},
    {"01000", "02110", "02110", "02221", "00000"},
    {"00010", "01120", "01120", "12220", "00000"},
};

// Euclidean distance over blue, green and red; alpha is ignored.
double Distance(const RGBQUAD& a, const RGBQUAD& b) {
  const double db = a.rgbBlue - b.rgbBlue;
  const double dg = a.rgbGreen - b.rgbGreen;
  const double dr = a.rgbRed - b.rgbRed;
  return std::sqrt(db * db + dg * dg + dr * dr);
}

// Finds the indices of both sides; false when a side is not of one index or A equals B.
bool Match(const CxRaster& index, int x, int y, int t, int& a, int& b) {
  a = -1;
  b = -1;
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      const char cell = kTemplates[t][i][j];
      if (cell == '0') {
        continue;
      }
      const int v = index.GetPixelIndexUnchecked(x + j - 2, y + i - 2);
      // Each side takes the first index read under it. Any later cell of that side must repeat it.
      int& side = cell == '1' ? a : b;
      if (side < 0) {
        side = v;
      } else if (side != v) {
        return false;
      }
    }
  }
  return a != b;
}

}  // namespace

void CorrectBoundariesByTemplates(const CxRaster& colourImage, CxRaster& indexImage) {
  if (!colourImage.IsValid() || !indexImage.IsValid() || indexImage.GetColorCount() == 0 ||
      colourImage.GetWidth() != indexImage.GetWidth() || colourImage.GetHeight() != indexImage.GetHeight()) {
    return;
  }
  const int w = static_cast<int>(indexImage.GetWidth());
  const int h = static_cast<int>(indexImage.GetHeight());
  // result receives the changes while indexImage stays as Match reads it.
  CxRaster result(indexImage, true, true, true);
  for (int y = 2; y < h - 2; ++y) {
    for (int x = 2; x < w - 2; ++x) {
      for (int t = 0; t < 4; ++t) {
        int a = 0;
        int b = 0;
        if (!Match(indexImage, x, y, t, a, b)) {
          continue;
        }
        const RGBQUAD c = colourImage.GetPixelColorUnchecked(x, y, true);
        const double dA = Distance(c, indexImage.GetPaletteColor(static_cast<BYTE>(a)));
        const double dB = Distance(c, indexImage.GetPaletteColor(static_cast<BYTE>(b)));
        // Example: dA = 10 and dB = 15 gives 15 < 20, so the pixel takes B. With dA = 0 it keeps
        // its index, since dB < 0 never holds.
        if (dB < 2 * dA) {
          result.SetPixelIndexUnchecked(x, y, static_cast<BYTE>(b));
        }
      }
    }
  }
  indexImage = result;
}
