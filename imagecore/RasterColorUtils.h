#pragma once
// Small colour operations shared by the raster algorithms: pixel readers for the morphology,
// per-row channel extremes, palette helpers for black-and-white images, colour collection,
// bit rasters and a few plain helpers.
//
// Colour words are 0x00RRGGBB (an RGBQUAD read as a little-endian word with the fourth byte
// dropped). Readers never report the fourth byte, so a real colour can never be mistaken for
// a missing one; "absent" travels as a flag of its own (PixelSample::present).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imagecore/CxRaster.h"
#include "platform/WinTypes.h"

// Context of the pixel readers. The row-based readers use firstRow/stride (row 0 = the first
// stored row); the palette readers use only image.
struct PixelReadContext {
  const CxRaster* image = nullptr;
  const BYTE* firstRow = nullptr;
  ptrdiff_t stride = 0;
};

// Builds the context of an image: its first stored row and stride.
PixelReadContext MakePixelReadContext(const CxRaster& image);

// Reader shape: (x, y, context, colour out) -> 1 with a colour, -1 when (x, y) is outside.
using PixelReader = int (*)(int x, int y, const PixelReadContext& ctx, DWORD& colour);

inline DWORD PackRgb(BYTE r, BYTE g, BYTE b) {
  return (static_cast<DWORD>(r) << 16) | (static_cast<DWORD>(g) << 8) | b;
}
inline DWORD PackRgb(const RGBQUAD& q) { return PackRgb(q.rgbRed, q.rgbGreen, q.rgbBlue); }

// 24-bit pixel at (x, y): the three bytes blue, green, red. No bounds check; always 1.
inline int ReadRgbPixel(int x, int y, const PixelReadContext& ctx, DWORD& colour) {
  const BYTE* p = ctx.firstRow + static_cast<ptrdiff_t>(y) * ctx.stride + static_cast<ptrdiff_t>(x) * 3;
  colour = PackRgb(p[2], p[1], p[0]);
  return 1;
}

inline bool ReaderInside(int x, int y, const PixelReadContext& ctx) {
  return x >= 0 && y >= 0 && x < static_cast<int>(ctx.image->GetWidth()) &&
         y < static_cast<int>(ctx.image->GetHeight());
}

// As ReadRgbPixel, -1 outside the image.
inline int ReadRgbPixelChecked(int x, int y, const PixelReadContext& ctx, DWORD& colour) {
  if (!ReaderInside(x, y, ctx)) {
    return -1;
  }
  return ReadRgbPixel(x, y, ctx, colour);
}

// Palette colour of the pixel's index; always 1.
int ReadPalettePixel(int x, int y, const PixelReadContext& ctx, DWORD& colour);
// As ReadPalettePixel, -1 outside the image.
int ReadPalettePixelChecked(int x, int y, const PixelReadContext& ctx, DWORD& colour);

// Bit (x, y) of a 1-bit raster, most significant bit first: 0 or 1 (also put in colour), or -1
// outside the image.
inline int ReadBitPixel(int x, int y, const PixelReadContext& ctx, DWORD& colour) {
  if (!ReaderInside(x, y, ctx)) {
    return -1;
  }
  const BYTE* row = ctx.firstRow + static_cast<ptrdiff_t>(y) * ctx.stride;
  const int bit = (row[x >> 3] >> (7 - (x & 7))) & 1;
  colour = static_cast<DWORD>(bit);
  return bit;
}

// One reader result: the colour word and whether the reader had one.
struct PixelSample {
  DWORD color = 0;
  bool present = false;
};

// For each of rowCount rows of rowLength samples (row r at samples[r * rowLength]), the
// per-channel maximum (takeMax, starting at 0) or minimum (starting at 255) over the present
// samples; result[r] = red << 16 | green << 8 | blue.
void RowChannelExtremes(const PixelSample* samples, size_t rowCount, size_t rowLength, DWORD* result,
                        bool takeMax);

// True when red + green + blue of a is less than that of b.
bool IsDarkerColor(const RGBQUAD& a, const RGBQUAD& b);

// 1-bit images only: makes palette entry 0 the darker one, exchanging the two entries and every
// pixel's index when entry 1 is darker.
void NormalizeBwPalette(CxRaster& image);

// The two colours of an image, the darker as dark (COLORREF 0x00BBGGRR). 1-bit images: the two
// palette entries. Others: pixel (0, 0) and the first different colour in row order; false when
// a third colour exists or the image holds no pixels. An image of one colour gives that colour
// as both.
bool GetTwoColors(const CxRaster& image, COLORREF& dark, COLORREF& light);

// Removes the first entry with the largest red + green + blue.
void RemoveBrightestColor(std::vector<RGBQUAD>& palette);

// Distinct colours of an image. Above 8 bits: in order of first appearance (rows from 0),
// at most maxCount of them (no limit for maxCount <= 0); indices stays empty. Palette images:
// the palette colour and index of every index that occurs, in index order.
void CollectColors(const CxRaster& image, int maxCount, std::vector<RGBQUAD>& colors,
                   std::vector<int>& indices);

// Bit rasters: bit (128 >> (column % 8)) of byte row * stride + column / 8.
inline int GetBit(size_t row, size_t column, const BYTE* buffer, size_t stride) {
  return (buffer[row * stride + (column >> 3)] & (0x80u >> (column & 7))) ? 1 : 0;
}
inline void SetBit(size_t row, size_t column, BYTE* buffer, size_t stride, int value) {
  BYTE& b = buffer[row * stride + (column >> 3)];
  const BYTE mask = static_cast<BYTE>(0x80u >> (column & 7));
  if (value == 1) {
    b = static_cast<BYTE>(b | mask);
  } else {
    b = static_cast<BYTE>(b & ~mask);
  }
}

// For each of count rows of n ints: 1 when the row holds a value > 0, else 0.
void RowAnyPositive(const int* rows, size_t n, size_t count, int* result);
// For each of count rows of n ints: 1 unless the row holds a 0 (negative values are ignored).
void RowAllNonZero(const int* rows, size_t n, size_t count, int* result);

// Palette entry i becomes white when byte i of table row (row - 1) is nonzero, else black;
// the fourth bytes stay. table holds rows of 256 bytes; row is 1-based (nothing for row < 1).
void SetPaletteFromMaskRow(CxRaster& image, const BYTE* table, int row);

// Every pixel becomes the mean of the window x window box starting at offset -window / 2, the
// box clamped at the image border (edge pixels repeat). Palette images take the nearest palette
// entry of the mean colour. False for a window below 1 or an image without pixels.
bool BoxMeanFilter(CxRaster& image, int window);

// Images above 8 bits: returns the bit depth and writes nothing. Else writes one line
// "x y index" per pixel (rows from 0) and returns 1; 0 when the file cannot be opened or written
// or the image holds no pixels.
int DumpIndexGrid(const std::string& path, const CxRaster& image);

// Euclidean and squared RGB distance of two byte triples (blue, green, red order or any order
// used alike for both).
int ColorDistanceSq(const BYTE* a, const BYTE* b);
double ColorDistance(const BYTE* a, const BYTE* b);

struct RasterPoint {
  int x = 0;
  int y = 0;
};

inline RasterPoint OffsetPoint(const RasterPoint& p, const RasterPoint& offset) {
  return RasterPoint{p.x + offset.x, p.y + offset.y};
}

// Predicate object: true for values above the threshold.
struct IsAboveThreshold {
  float threshold = 0.0f;
  explicit IsAboveThreshold(float t) : threshold(t) {}
  bool operator()(float v) const { return v > threshold; }
};
