#include "raster/DespeckleBW.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/CRowRing.h"
#include "raster/PackBitRow.h"

namespace {

int SumOf(const RGBQUAD& q) { return q.rgbBlue + q.rgbGreen + q.rgbRed; }

}  // namespace

void DespeckleBW(CxRaster& image, int r, double threshold) {
  if (!image.IsValid() || image.GetBpp() != 1 || r < 0) {
    return;
  }
  const int w = static_cast<int>(image.GetWidth());
  const int h = static_cast<int>(image.GetHeight());
  const BYTE inkIndex = SumOf(image.GetPaletteColor(0)) < SumOf(image.GetPaletteColor(1)) ? 0 : 1;
  const BYTE backIndex = static_cast<BYTE>(1 - inkIndex);

  // Ink flags of the rows the window still needs: rows y - r .. y + r, and row y - r once
  // more when it leaves. Row y itself is overwritten only after its flags were taken.
  const size_t n = static_cast<size_t>(w);
  const int ringRows = static_cast<int>(std::min<int64_t>(2 * static_cast<int64_t>(r) + 2, h));
  CRowRing ink(n, ringRows);
  auto load = [&](int y) {
    BYTE* flags = ink.Row(y);
    UnpackBitRow(image.GetBits(static_cast<DWORD>(y)), w, flags);
    for (int x = 0; x < w; ++x) {
      flags[x] = flags[x] == inkIndex ? 1 : 0;
    }
    return flags;
  };

  // Column sums over rows y - r .. y + r, moved down one row at a time; rows outside the
  // image add nothing (background).
  const int64_t side = 2 * static_cast<int64_t>(r) + 1;
  const double area = static_cast<double>(side) * static_cast<double>(side);
  // The share count / area grows with the count, so "share >= threshold" is "count >= the
  // least count whose share passes", found once with the very same division.
  auto passes = [&](int64_t count) { return static_cast<double>(count) / area >= threshold; };
  // No window holds more cells than the image has in each direction.
  const int64_t cells = std::min<int64_t>(side, w) * std::min<int64_t>(side, h);
  int64_t below = 0;         // every count under it fails
  int64_t atLeast = cells + 1;  // a count known to pass, or one past every possible count
  while (below < atLeast) {
    const int64_t mid = below + (atLeast - below) / 2;
    if (passes(mid)) {
      atLeast = mid;
    } else {
      below = mid + 1;
    }
  }
  const int64_t leastInk = below;
  std::vector<int64_t> columns(n, 0);
  std::vector<int64_t> prefix(n + 1, 0);
  std::vector<BYTE> out(n);
  const int64_t firstRows = std::min<int64_t>(r, h - 1);
  for (int64_t y = 0; y <= firstRows; ++y) {
    const BYTE* flags = load(static_cast<int>(y));
    for (int x = 0; x < w; ++x) {
      columns[x] += flags[x];
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      prefix[x + 1] = prefix[x] + columns[x];
    }
    for (int x = 0; x < w; ++x) {
      const int64_t lo = std::max<int64_t>(0, static_cast<int64_t>(x) - r);
      const int64_t hi = std::min<int64_t>(w - 1, static_cast<int64_t>(x) + r);
      out[x] = prefix[hi + 1] - prefix[lo] >= leastInk ? inkIndex : backIndex;
    }
    const int64_t leaving = static_cast<int64_t>(y) - r;
    const int64_t entering = static_cast<int64_t>(y) + r + 1;
    if (leaving >= 0) {
      const BYTE* flags = ink.Row(static_cast<int>(leaving));
      for (int x = 0; x < w; ++x) {
        columns[x] -= flags[x];
      }
    }
    if (entering < h) {
      const BYTE* flags = load(static_cast<int>(entering));
      for (int x = 0; x < w; ++x) {
        columns[x] += flags[x];
      }
    }
    PackBitRow(out.data(), w, image.GetBits(static_cast<DWORD>(y)));
  }
}
