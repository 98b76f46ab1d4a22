#include "raster/ErodeDilateStep.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "raster/CRowRing.h"

namespace {

int SumOf(const RGBQUAD& q) { return q.rgbBlue + q.rgbGreen + q.rgbRed; }

struct Window {
  int k = 0;
  int n = 0;
  int Top(int y) const { return y - n; }
  int Bottom(int y) const { return y - n + k - 1; }
};

// One dilation of a packed most-significant-bit-first row by one pixel each way: bit x of
// the result is set when bit x - 1, x or x + 1 is. Bits shifted past either end are dropped,
// so positions outside the row take no part.
void DilateBitsByOne(const BYTE* in, size_t bytes, BYTE* out) {
  for (size_t i = 0; i < bytes; ++i) {
    const unsigned left = i > 0 ? in[i - 1] : 0u;
    const unsigned right = i + 1 < bytes ? in[i + 1] : 0u;
    const unsigned c = in[i];
    out[i] = static_cast<BYTE>(c | (c >> 1) | (left << 7) | (c << 1) | (right >> 7));
  }
}

// Two-colour images, 8 pixels per byte: a window is "any" when one of its pixels is of the
// growing entry. The column reduction ORs the window rows, and n one-pixel dilations of that
// row widen it to the 2n + 1 columns (a dilation repeated n times is the dilation by n).
void StepTwoColour(CxRaster& image, const Window& win, bool growLight) {
  const int w = static_cast<int>(image.GetWidth());
  const int h = static_cast<int>(image.GetHeight());
  const BYTE darkIndex = SumOf(image.GetPaletteColor(1)) < SumOf(image.GetPaletteColor(0)) ? 1 : 0;
  const BYTE growIndex = growLight ? static_cast<BYTE>(1 - darkIndex) : darkIndex;
  const size_t bytes = (static_cast<size_t>(w) + 7) / 8;
  const int rest = w & 7;
  // The bits of the last byte that hold pixels.
  const BYTE lastMask = static_cast<BYTE>(rest == 0 ? 0xFF : (0xFF00 >> rest) & 0xFF);
  const BYTE flip = growIndex == 1 ? 0x00 : 0xFF;
  // Growing-entry flags of the unchanged rows: every window reaches at most k rows, and a row
  // is decoded before the pass overwrites it (windows never end above their own row).
  CRowRing grow(bytes, std::min(win.k, h));
  int decoded = -1;
  auto decodeUpTo = [&](int last) {
    while (decoded < last) {
      ++decoded;
      const BYTE* src = image.GetBits(static_cast<DWORD>(decoded));
      BYTE* flags = grow.Row(decoded);
      for (size_t i = 0; i < bytes; ++i) {
        flags[i] = static_cast<BYTE>(src[i] ^ flip);
      }
      flags[bytes - 1] &= lastMask;
    }
  };
  std::vector<BYTE> column(bytes);
  std::vector<BYTE> spare(bytes);
  // Past the row's length more dilations change nothing inside it.
  const int passes = static_cast<int>(std::min<int64_t>(win.n, static_cast<int64_t>(w)));
  for (int y = 0; y < h; ++y) {
    const int top = std::max(0, win.Top(y));
    const int bottom = std::min(h - 1, win.Bottom(y));
    decodeUpTo(bottom);
    std::fill(column.begin(), column.end(), 0);
    for (int row = top; row <= bottom; ++row) {
      const BYTE* flags = grow.Row(row);
      for (size_t i = 0; i < bytes; ++i) {
        column[i] = static_cast<BYTE>(column[i] | flags[i]);
      }
    }
    for (int pass = 0; pass < passes; ++pass) {
      DilateBitsByOne(column.data(), bytes, spare.data());
      column.swap(spare);
    }
    BYTE* dst = image.GetBits(static_cast<DWORD>(y));
    for (size_t i = 0; i < bytes; ++i) {
      dst[i] = static_cast<BYTE>(column[i] ^ flip);
    }
    dst[bytes - 1] &= lastMask;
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

// out[i] = the extreme of in[i - 3], in[i] and in[i + 3] (one pixel each way of one channel of
// blue, green, red triples); values past either end take no part.
template <bool TakeMax>
void WidenChannelsByOne(const BYTE* in, size_t count, BYTE* out) {
  auto pick = [](BYTE a, BYTE b) { return TakeMax ? std::max(a, b) : std::min(a, b); };
  if (count <= 3) {
    std::copy(in, in + count, out);
    return;
  }
  for (size_t i = 0; i < 3; ++i) {
    out[i] = pick(in[i], in[i + 3]);
  }
  for (size_t i = 3; i + 3 < count; ++i) {
    out[i] = pick(pick(in[i - 3], in[i]), in[i + 3]);
  }
  for (size_t i = count - 3; i < count; ++i) {
    out[i] = pick(in[i - 3], in[i]);
  }
}

// Other images on blue, green and red: the column reduction takes the extreme over the window
// rows, and n one-pixel widenings of that row take it over the 2n + 1 columns (the extreme is
// associative, so widening n times by one equals widening once by n).
template <bool TakeMax>
void StepColour(CxRaster& image, const Window& win) {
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
  const BYTE start = TakeMax ? 0 : 255;
  std::vector<BYTE> column(rowBytes);
  std::vector<BYTE> spare(rowBytes);
  std::unordered_map<DWORD, BYTE> nearest;
  const int passes = std::min(win.n, w);
  for (int y = 0; y < h; ++y) {
    const int top = std::max(0, win.Top(y));
    const int bottom = std::min(h - 1, win.Bottom(y));
    decodeUpTo(bottom);
    std::fill(column.begin(), column.end(), start);
    for (int row = top; row <= bottom; ++row) {
      const BYTE* src = colours.Row(row);
      BYTE* col = column.data();
      for (size_t i = 0; i < rowBytes; ++i) {
        col[i] = TakeMax ? std::max(col[i], src[i]) : std::min(col[i], src[i]);
      }
    }
    for (int pass = 0; pass < passes; ++pass) {
      WidenChannelsByOne<TakeMax>(column.data(), rowBytes, spare.data());
      column.swap(spare);
    }
    if (bpp == 24) {
      std::copy(column.begin(), column.end(), image.GetBits(static_cast<DWORD>(y)));
      continue;
    }
    for (int x = 0; x < w; ++x) {
      const BYTE* c = column.data() + 3 * static_cast<size_t>(x);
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
    if (a > 0) {
      StepColour<true>(image, win);
    } else {
      StepColour<false>(image, win);
    }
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
