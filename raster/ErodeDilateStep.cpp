#include "raster/ErodeDilateStep.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "raster/CRowRing.h"
#include "raster/PackBitRow.h"

namespace {

int SumOf(const RGBQUAD& q) { return q.rgbBlue + q.rgbGreen + q.rgbRed; }

struct Window {
  int k = 0;
  int n = 0;
  int Top(int y) const { return y - n; }
  int Bottom(int y) const { return y - n + k - 1; }
};

// Two-colour images: flags 1 where the pixel is of the growing entry.
void StepTwoColour(CxRaster& image, const Window& win, bool growLight) {
  const int w = static_cast<int>(image.GetWidth());
  const int h = static_cast<int>(image.GetHeight());
  const BYTE darkIndex = SumOf(image.GetPaletteColor(1)) < SumOf(image.GetPaletteColor(0)) ? 1 : 0;
  const BYTE growIndex = growLight ? static_cast<BYTE>(1 - darkIndex) : darkIndex;
  const BYTE otherIndex = static_cast<BYTE>(1 - growIndex);
  // Decoded rows of the unchanged image: every window reaches at most k rows, and a row is
  // decoded before the pass overwrites it (windows never end above their own row).
  const size_t n = static_cast<size_t>(w);
  CRowRing grow(n, std::min(win.k, h));
  int decoded = -1;
  auto decodeUpTo = [&](int last) {
    while (decoded < last) {
      ++decoded;
      BYTE* flags = grow.Row(decoded);
      UnpackBitRow(image.GetBits(static_cast<DWORD>(decoded)), w, flags);
      for (int x = 0; x < w; ++x) {
        flags[x] = flags[x] == growIndex ? 1 : 0;
      }
    }
  };
  std::vector<BYTE> column(n);
  std::vector<BYTE> out(n);
  for (int y = 0; y < h; ++y) {
    const int top = std::max(0, win.Top(y));
    const int bottom = std::min(h - 1, win.Bottom(y));
    decodeUpTo(bottom);
    std::fill(column.begin(), column.end(), 0);
    for (int row = top; row <= bottom; ++row) {
      const BYTE* flags = grow.Row(row);
      for (int x = 0; x < w; ++x) {
        column[x] |= flags[x];
      }
    }
    for (int x = 0; x < w; ++x) {
      const int lo = std::max(0, x - win.n);
      const int hi = std::min(w - 1, x + win.n);
      BYTE any = 0;
      for (int c = lo; c <= hi && !any; ++c) {
        any = column[c];
      }
      out[x] = any ? growIndex : otherIndex;
    }
    PackBitRow(out.data(), w, image.GetBits(static_cast<DWORD>(y)));
  }
}

// Blue, green, red of every pixel of a stored row.
void ReadColours(const CxRaster& image, int y, const std::vector<RGBQUAD>& palette, BYTE* bgr) {
  const int w = static_cast<int>(image.GetWidth());
  const BYTE* src = image.GetBits(static_cast<DWORD>(y));
  const int bpp = image.GetBpp();
  for (int x = 0; x < w; ++x, bgr += 3) {
    if (bpp == 24) {
      bgr[0] = src[3 * x];
      bgr[1] = src[3 * x + 1];
      bgr[2] = src[3 * x + 2];
      continue;
    }
    int index = 0;
    if (bpp == 8) {
      index = src[x];
    } else if (bpp == 4) {
      index = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
    } else {
      index = (src[x >> 3] >> (7 - (x & 7))) & 1;
    }
    const RGBQUAD& q = palette[static_cast<size_t>(index)];
    bgr[0] = q.rgbBlue;
    bgr[1] = q.rgbGreen;
    bgr[2] = q.rgbRed;
  }
}

void StepColour(CxRaster& image, const Window& win, bool takeMax) {
  const int w = static_cast<int>(image.GetWidth());
  const int h = static_cast<int>(image.GetHeight());
  const int bpp = image.GetBpp();
  std::vector<RGBQUAD> palette(256, RGBQUAD{0, 0, 0, 0});
  for (int i = 0; i < static_cast<int>(image.GetColorCount()) && i < 256; ++i) {
    palette[static_cast<size_t>(i)] = image.GetPaletteColor(static_cast<BYTE>(i));
  }
  const size_t rowBytes = 3 * static_cast<size_t>(w);
  CRowRing colours(rowBytes, std::min(win.k, h));
  int decoded = -1;
  auto decodeUpTo = [&](int last) {
    while (decoded < last) {
      ++decoded;
      ReadColours(image, decoded, palette, colours.Row(decoded));
    }
  };
  const BYTE start = takeMax ? 0 : 255;
  std::vector<BYTE> column(rowBytes);
  std::unordered_map<DWORD, BYTE> nearest;
  for (int y = 0; y < h; ++y) {
    const int top = std::max(0, win.Top(y));
    const int bottom = std::min(h - 1, win.Bottom(y));
    decodeUpTo(bottom);
    std::fill(column.begin(), column.end(), start);
    for (int row = top; row <= bottom; ++row) {
      const BYTE* src = colours.Row(row);
      for (size_t i = 0; i < rowBytes; ++i) {
        column[i] = takeMax ? std::max(column[i], src[i]) : std::min(column[i], src[i]);
      }
    }
    BYTE* dst = image.GetBits(static_cast<DWORD>(y));
    for (int x = 0; x < w; ++x) {
      const int lo = std::max(0, x - win.n);
      const int hi = std::min(w - 1, x + win.n);
      BYTE c[3] = {start, start, start};
      for (int cx = lo; cx <= hi; ++cx) {
        for (int ch = 0; ch < 3; ++ch) {
          const BYTE v = column[3 * static_cast<size_t>(cx) + ch];
          c[ch] = takeMax ? std::max(c[ch], v) : std::min(c[ch], v);
        }
      }
      if (bpp == 24) {
        dst[3 * x] = c[0];
        dst[3 * x + 1] = c[1];
        dst[3 * x + 2] = c[2];
        continue;
      }
      const DWORD key = static_cast<DWORD>(c[0]) | (static_cast<DWORD>(c[1]) << 8) | (static_cast<DWORD>(c[2]) << 16);
      auto found = nearest.find(key);
      if (found == nearest.end()) {
        found = nearest.emplace(key, image.NearestPaletteIndex(RGBQUAD{c[0], c[1], c[2], 0})).first;
      }
      image.SetPixelIndexUnchecked(x, y, found->second);
    }
  }
}

}  // namespace

void ErodeDilateStep(CxRaster& image, int a) {
  if (!image.IsValid() || a == 0) {
    return;
  }
  const int h = static_cast<int>(image.GetHeight());
  const int w = static_cast<int>(image.GetWidth());
  Window win;
  // Windows wider than the image behave like one that just covers it.
  win.k = static_cast<int>(std::min<long long>(std::llabs(static_cast<long long>(a)), 2LL * std::max(w, h) + 1));
  win.n = win.k / 2;
  if (image.GetBpp() == 1 && image.GetColorCount() == 2) {
    StepTwoColour(image, win, a > 0);
  } else {
    StepColour(image, win, a > 0);
  }
}

void ErodeDilateOpenClose(CxRaster& image, bool erodeDilateMode, int erodeDilateCount, int openCloseCount) {
  if (erodeDilateMode) {
    const int step = erodeDilateCount > 0 ? 3 : -3;
    for (long long i = 0; i < std::llabs(static_cast<long long>(erodeDilateCount)); ++i) {
      ErodeDilateStep(image, step);
    }
    return;
  }
  if (openCloseCount == 0) {
    return;
  }
  const int first = openCloseCount > 0 ? 3 : -3;
  const long long passes = std::llabs(static_cast<long long>(openCloseCount));
  for (long long i = 0; i < passes; ++i) {
    ErodeDilateStep(image, first);
  }
  for (long long i = 0; i < passes; ++i) {
    ErodeDilateStep(image, -first);
  }
}
