// Palette and colour-set helpers: dark/light decisions for black-and-white images, colour
// collection and palette rewrites from mask tables.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imagecore/RasterColorUtils.h"
#include "imagecore/RasterPixelRows.h"

namespace {

// Ranks colours as darker or lighter by the plain sum R + G + B, collects the distinct colours of
// an image and rewrites palettes. RowColorReader gives GetTwoColors one form of pixel, packed
// 0x00RRGGBB words, whether the image is 24-bit or palette, by unpacking indices and mapping them
// through a 256-entry table filled once in its constructor. CollectColors splits the same two
// cases itself: a bitset over all 24-bit colours for true-colour images and a used-index table for
// palette ones.
int ByteSum(const RGBQUAD& c) { return c.rgbRed + c.rgbGreen + c.rgbBlue; }

// Reads whole stored rows as 0x00RRGGBB words, through a palette table for palette images.
class RowColorReader {
 public:
  explicit RowColorReader(const CxRaster& img)
      : image(img),
        width(static_cast<int>(img.GetWidth())),
        bpp(static_cast<int>(img.GetBpp())),
        indices(static_cast<size_t>(width)) {
    for (int i = 0; i < 256; ++i) {
      lut[static_cast<size_t>(i)] = PackRgb(image.GetPaletteColor(static_cast<BYTE>(i)));
    }
  }

  // out must hold width words; 24-bit rows store blue, green, red, so byte 2 is red.
  void Read(int y, DWORD* out) {
    const BYTE* row = image.GetBits(static_cast<DWORD>(y));
    if (bpp == 24) {
      for (int x = 0; x < width; ++x, row += 3) out[x] = PackRgb(row[2], row[1], row[0]);
      return;
    }
    UnpackRowIndices(row, width, bpp, indices.data());
    for (int x = 0; x < width; ++x) out[x] = lut[indices[static_cast<size_t>(x)]];
  }

 private:
  const CxRaster& image;
  int width;
  int bpp;
  std::vector<BYTE> indices;
  std::array<DWORD, 256> lut{};
};

COLORREF PackedToColorRef(DWORD c) {
  return RGB(static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c));
}

// Gives the same sum as ByteSum for the same colour, so the 1-bit and the packed path of
// GetTwoColors rank colours alike.
int PackedSum(DWORD c) { return static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)); }

// RGBQUAD holds blue, green, red, reserved in that order; the reserved byte is set to 0.
RGBQUAD PackedToQuad(DWORD c) {
  return RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
}

}  // namespace

bool IsDarkerColor(const RGBQUAD& a, const RGBQUAD& b) { return ByteSum(a) < ByteSum(b); }

void NormalizeBwPalette(CxRaster& image) {
  if (!image.IsValid() || image.GetBpp() != 1) {
    return;
  }
  // Puts the darker entry at index 0; equal sums leave the order as it is.
  if (ByteSum(image.GetPaletteColor(1)) < ByteSum(image.GetPaletteColor(0))) {
    image.SwapPaletteIndex(0, 1);
  }
}

bool GetTwoColors(const CxRaster& image, COLORREF& dark, COLORREF& light) {
  if (!image.IsValid()) {
    return false;
  }
  if (image.GetBpp() == 1) {
    const RGBQUAD c0 = image.GetPaletteColor(0);
    const RGBQUAD c1 = image.GetPaletteColor(1);
    const bool firstDark = ByteSum(c0) < ByteSum(c1);
    dark = RgbQuadToColorRef(firstDark ? c0 : c1);
    light = RgbQuadToColorRef(firstDark ? c1 : c0);
    return true;
  }
  // The first pixel of row 0 becomes first; a third distinct colour ends the scan with false. A
  // one-colour image returns true with dark and light both set to that colour, since second stays
  // equal to first.
  const int width = static_cast<int>(image.GetWidth());
  const int height = static_cast<int>(image.GetHeight());
  RowColorReader reader(image);
  std::vector<DWORD> row(static_cast<size_t>(width));
  reader.Read(0, row.data());
  const DWORD first = row[0];
  DWORD second = first;
  bool haveSecond = false;
  for (int y = 0; y < height; ++y) {
    reader.Read(y, row.data());
    for (int x = 0; x < width; ++x) {
      const DWORD c = row[static_cast<size_t>(x)];
      if (c == first || (haveSecond && c == second)) {
        continue;
      }
      if (haveSecond) {
        return false;
      }
      second = c;
      haveSecond = true;
    }
  }
  // On equal sums firstDark is false, so first is reported as the light colour.
  const bool firstDark = PackedSum(first) < PackedSum(second);
  dark = PackedToColorRef(firstDark ? first : second);
  light = PackedToColorRef(firstDark ? second : first);
  return true;
}

void RemoveBrightestColor(std::vector<RGBQUAD>& palette) {
  if (palette.empty()) {
    return;
  }
  // Only a strictly greater sum replaces best, so among equal brightest entries the earliest is
  // removed.
  size_t best = 0;
  for (size_t i = 1; i < palette.size(); ++i) {
    if (ByteSum(palette[i]) > ByteSum(palette[best])) {
      best = i;
    }
  }
  palette.erase(palette.begin() + static_cast<ptrdiff_t>(best));
}

void CollectColors(const CxRaster& image, int maxCount, std::vector<RGBQUAD>& colors,
                   std::vector<int>& indices) {
  colors.clear();
  indices.clear();
  if (!image.IsValid()) {
    return;
  }
  const int width = static_cast<int>(image.GetWidth());
  const int height = static_cast<int>(image.GetHeight());
  const int bpp = static_cast<int>(image.GetBpp());
  // This path leaves indices empty and keeps colours in first-seen order from row 0; maxCount of 0
  // or less means no limit.
  if (bpp > 8) {
    // One bit per possible colour (2 MiB) keeps the scan linear on photographs.
    std::vector<uint64_t> seen((1u << 24) / 64, 0);
    const size_t limit = maxCount > 0 ? static_cast<size_t>(maxCount) : SIZE_MAX;
    for (int y = 0; y < height; ++y) {
      const BYTE* p = image.GetBits(static_cast<DWORD>(y));
      for (int x = 0; x < width; ++x, p += 3) {
        const DWORD c = PackRgb(p[2], p[1], p[0]);
        // c >> 6 picks the word and c & 63 the bit; for example 0x0000FF (255) is word 3, bit 63.
        uint64_t& word = seen[c >> 6];
        const uint64_t bit = uint64_t{1} << (c & 63);
        if (word & bit) {
          continue;
        }
        word |= bit;
        colors.push_back(PackedToQuad(c));
        if (colors.size() >= limit) {
          return;
        }
      }
    }
    return;
  }
  // The palette path ignores maxCount and lists used indices in ascending order, each colour
  // paired with its index.
  std::array<bool, 256> used{};
  std::vector<BYTE> row(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    UnpackRowIndices(image.GetBits(static_cast<DWORD>(y)), width, bpp, row.data());
    for (int x = 0; x < width; ++x) used[row[static_cast<size_t>(x)]] = true;
  }
  for (int i = 0; i < 256; ++i) {
    if (used[static_cast<size_t>(i)]) {
      colors.push_back(image.GetPaletteColor(static_cast<BYTE>(i)));
      indices.push_back(i);
    }
  }
}

void SetPaletteFromMaskRow(CxRaster& image, const BYTE* table, int row) {
  if (table == nullptr || row < 1 || !image.IsValid()) {
    return;
  }
  // row is 1-based: row 1 reads the first 256 bytes, so the table must hold at least row * 256
  // bytes. A nonzero mask byte makes the entry white, zero makes it black, and the reserved byte
  // is kept.
  const BYTE* mask = table + static_cast<size_t>(row - 1) * 256;
  const int count = static_cast<int>(image.GetColorCount());
  for (int i = 0; i < count; ++i) {
    RGBQUAD c = image.GetPaletteColor(static_cast<BYTE>(i));
    const BYTE v = mask[i] ? 255 : 0;
    c.rgbBlue = v;
    c.rgbGreen = v;
    c.rgbRed = v;
    image.SetPaletteColor(static_cast<BYTE>(i), c);
  }
}

// At most 3 * 255 * 255 = 195075, well within int.
int ColorDistanceSq(const BYTE* a, const BYTE* b) {
  const int d0 = a[0] - b[0];
  const int d1 = a[1] - b[1];
  const int d2 = a[2] - b[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

double ColorDistance(const BYTE* a, const BYTE* b) { return std::sqrt(static_cast<double>(ColorDistanceSq(a, b))); }
