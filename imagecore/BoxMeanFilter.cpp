// Box mean over a window x window square. The window is clamped at the border (edge pixels
// repeat) so no read leaves the image; the divisor stays window * window.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "imagecore/RasterColorUtils.h"
#include "imagecore/RasterPixelRows.h"

namespace {

// Source rows as blue, green, red byte triples, palette images through their palette.
class TripleRowReader {
 public:
  // Reads all 256 palette entries once, so Read maps each index through this array rather than
  // calling GetPaletteColor for every pixel.
  explicit TripleRowReader(const CxRaster& img)
      : image(img),
        width(static_cast<int>(img.GetWidth())),
        bpp(static_cast<int>(img.GetBpp())),
        indices(static_cast<size_t>(width)) {
    for (int i = 0; i < 256; ++i) palette[static_cast<size_t>(i)] = image.GetPaletteColor(static_cast<BYTE>(i));
  }

  void Read(int y, BYTE* out) {
    const BYTE* row = image.GetBits(static_cast<DWORD>(y));
    // A 24-bit row is copied as it is; any other depth is unpacked to one index per pixel and then
    // expanded through the cached palette.
    if (bpp == 24) {
      std::copy(row, row + static_cast<size_t>(width) * 3, out);
      return;
    }
    UnpackRowIndices(row, width, bpp, indices.data());
    for (int x = 0; x < width; ++x, out += 3) {
      const RGBQUAD& c = palette[indices[static_cast<size_t>(x)]];
      out[0] = c.rgbBlue;
      out[1] = c.rgbGreen;
      out[2] = c.rgbRed;
    }
  }

 private:
  const CxRaster& image;
  int width;
  int bpp;
  std::vector<BYTE> indices;
  std::array<RGBQUAD, 256> palette{};
};

// Horizontal window sums of one row: sums[3x + ch] = sum over the clamped window at x.
void HorizontalSums(const BYTE* row, int width, int window, int64_t* sums) {
  // Sliding sum: the window at x covers columns x-half through x-half+window-1, so it is centred
  // for odd windows and reaches one column further left for even ones; clamped reads repeat the
  // edge pixels.
  const int half = window / 2;
  auto at = [&](int x, int ch) -> int64_t {
    return row[static_cast<size_t>(std::clamp(x, 0, width - 1)) * 3 + static_cast<size_t>(ch)];
  };
  for (int ch = 0; ch < 3; ++ch) {
    int64_t s = 0;
    for (int k = 0; k < window; ++k) s += at(k - half, ch);
    for (int x = 0; x < width; ++x) {
      sums[static_cast<size_t>(x) * 3 + static_cast<size_t>(ch)] = s;
      // Adds the column that enters on the right and drops the one that leaves on the left; with
      // window 3 and width 4, x=0 holds p0+p0+p1 and x=1 holds p0+p1+p2.
      s += at(x + 1 - half + window - 1, ch) - at(x - half, ch);
    }
  }
}

}  // namespace

bool BoxMeanFilter(CxRaster& image, int window) {
  if (window < 1 || !image.IsValid()) {
    return false;
  }
  const int width = static_cast<int>(image.GetWidth());
  const int height = static_cast<int>(image.GetHeight());
  const int bpp = static_cast<int>(image.GetBpp());
  const int half = window / 2;
  const size_t n3 = static_cast<size_t>(width) * 3;

  CxRaster result(image, true, true, true);
  if (!result.IsValid()) {
    return false;
  }
  TripleRowReader reader(image);
  std::vector<BYTE> src(n3);
  std::vector<int64_t> hsum(n3);
  std::vector<int64_t> column(n3, 0);
  // column keeps, for each byte position, the sum of the horizontal sums over the window's rows;
  // sign is +1 for a row that enters and -1 for one that leaves.
  auto addRow = [&](int y, int sign) {
    reader.Read(std::clamp(y, 0, height - 1), src.data());
    HorizontalSums(src.data(), width, window, hsum.data());
    for (size_t i = 0; i < n3; ++i) column[i] += sign * hsum[i];
  };
  // Primes the window for y=0 with rows -half through window-1-half, clamped to row 0.
  for (int k = 0; k < window; ++k) addRow(k - half, 1);

  // Clamped repeats are counted, so dividing by the full area keeps each mean within 0..255; with
  // window 3, a sum of 2000 gives 222 after truncation.
  const int64_t area = static_cast<int64_t>(window) * window;
  std::vector<BYTE> out(n3);
  std::vector<BYTE> outIndices(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    for (size_t i = 0; i < n3; ++i) out[i] = static_cast<BYTE>(column[i] / area);
    BYTE* dst = result.GetBits(static_cast<DWORD>(y));
    if (bpp == 24) {
      std::copy(out.begin(), out.end(), dst);
    } else {
      for (int x = 0; x < width; ++x) {
        const BYTE* c = &out[static_cast<size_t>(x) * 3];
        // Pixels that are not 24-bit are stored as the nearest entry of result's palette.
        outIndices[static_cast<size_t>(x)] = result.NearestPaletteIndex(RGBQUAD{c[0], c[1], c[2], 0});
      }
      PackRowIndices(outIndices.data(), width, bpp, dst);
    }
    // Slides the window down one row; this is skipped after the last row, where no later row reads
    // column.
    if (y + 1 < height) {
      addRow(y + 1 - half + window - 1, 1);
      addRow(y - half, -1);
    }
  }
  // Result's buffers move into image, and the outcome of that move is the return value.
  return image.Transfer(result, true);
}
