// Operations that compute each pixel from a square window of the unchanged image: integer
// convolution, per-channel minimum/maximum/range, median, contour mark, noise, jitter and
// the curvature smoothing of channel images.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "imagecodecs/ColorSpaces.h"
#include "imagecodecs/PixelOpsCommon.h"

namespace {

// Window offsets of size k: -k/2 .. k - k/2 - 1, one pixel further left and down for an even k.
struct Window {
  // Size 3 gives offsets -1..1; size 4 gives -2..1, so the window covers x-2..x+1; size 1 gives
  // 0..0, the pixel alone.
  explicit Window(int size) : low(-(size / 2)), high(size - size / 2 - 1) {}
  int low;
  int high;
};

// A full copy that receives the results; on failure its reason goes into image.
bool MakeResultCopy(CxRaster& image, CxRaster& copy) {
  // The filters write only selected pixels inside the working box into this copy, so every other
  // pixel keeps what the copy took from the image.
  if (!copy.Copy(image, true, true, true)) {
    CopyErrorText(image, copy);
    return false;
  }
  return true;
}

// Uniform integers 0..32767; a fixed seed keeps the results reproducible.
class Rand15 {
 public:
  // The mask keeps the low 15 bits of each 32-bit draw, which are uniform in 0..32767.
  int Next() { return static_cast<int>(engine_() & 0x7FFF); }
  // trunc((r / 32767 - 0.5) * scale)
  int Offset(double scale) { return static_cast<int>((Next() / 32767.0 - 0.5) * scale); }

 private:
  // Each Rand15 starts from the same seed, so Noise and Jitter draw the same offset sequence on
  // every call.
  std::mt19937 engine_{0x5eed};
};

enum class RangeMode { Minimum, Maximum, Range };

// Each window is read from the unchanged image and the result goes into the copy, so no result
// feeds a later window; windows are clipped at the edges, so border pixels see fewer neighbours.
bool WindowRangeFilter(CxRaster& image, int kernelSize, RangeMode mode, const char* name) {
  if (!image.IsValid()) return false;
  if (kernelSize < 1) {
    SetErrorText(image, (std::string(name) + ": the window size must be at least 1").c_str());
    return false;
  }
  CxRaster out;
  if (!MakeResultCopy(image, out)) return false;
  const Window win(kernelSize);
  const WorkBox box = WorkingBoxOf(image);
  const LONG width = image.GetWidth(), height = image.GetHeight();
  for (LONG y = box.ymin; y < box.ymax; ++y) {
    // When RowProgress asks to stop, the copy is still transferred, so rows already done keep
    // their new values and the rest keep their old ones.
    if (RowProgress(image, y, height)) break;
    const LONG y0 = std::max<LONG>(0, y + win.low), y1 = std::min<LONG>(height - 1, y + win.high);
    for (LONG x = box.xmin; x < box.xmax; ++x) {
      if (!image.IsSelectedAtFast(x, y)) continue;
      const LONG x0 = std::max<LONG>(0, x + win.low), x1 = std::min<LONG>(width - 1, x + win.high);
      // lo starts at 255 and hi at 0, so the first pixel read sets both; the clipped window always
      // holds at least the centre pixel.
      BYTE lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
      for (LONG j = y0; j <= y1; ++j) {
        for (LONG i = x0; i <= x1; ++i) {
          const RGBQUAD c = image.GetPixelColorFast(i, j, true);
          const BYTE v[3] = {c.rgbRed, c.rgbGreen, c.rgbBlue};
          for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v[k]);
            hi[k] = std::max(hi[k], v[k]);
          }
        }
      }
      const BYTE* pick = mode == RangeMode::Minimum ? lo : hi;
      BYTE r[3];
      for (int k = 0; k < 3; ++k) {
        // Range is inverted: channel values 40..200 in a window give 255 - 160 = 95, and a flat
        // window gives 255, so edges come out dark on white.
        r[k] = mode == RangeMode::Range ? static_cast<BYTE>(255 - (hi[k] - lo[k])) : pick[k];
      }
      out.SetPixelColorFast(x, y, RgbQuad(r[0], r[1], r[2]), false);
    }
  }
  return image.Transfer(out, false);
}

}  // namespace

bool CxRaster::Convolve(const int* kernel, int kernelSize, int factor, int offset) {
  if (!IsValid()) return false;
  if (kernel == nullptr || kernelSize < 1) {
    SetLastError("Convolve: the kernel is missing or empty");
    return false;
  }
  long long total = 0;
  // total is the full kernel weight; a window clipped at the border sums only part of it (w !=
  // total), and scale rescales that partial sum to the full kernel.
  for (int i = 0; i < kernelSize * kernelSize; ++i) total += kernel[i];
  CxRaster out;
  if (!MakeResultCopy(*this, out)) return false;
  const Window win(kernelSize);
  // kernel is read row-major, kernelSize by kernelSize, and k2 moves the window offsets onto
  // kernel columns and rows.
  const int k2 = kernelSize / 2;
  const WorkBox box = WorkingBoxOf(*this);
  const LONG width = GetWidth(), height = GetHeight();
  const bool greyFast = GetBpp() == 8 && IsGrayScale();
  // 64-bit sums and divisors: large kernels times 255 pass the int range, and factor * w
  // can too. The border rescaling sum * total passes even 64 bits for fixed-point kernels
  // (15 x 15 weights of 2^20 do), so it is worked in 128 bits and clamped before the offset.
  auto scale = [&](long long sum, long long w) -> int {
    long long v;
    // With factor 0, or weights that sum to 0 in this window, the raw weighted sum plus offset is
    // clamped to a byte.
    if (factor == 0 || w == 0) {
      v = sum + offset;
    } else if (w != total) {
      // Example: a 3x3 kernel of ones, factor 9, total 9; at a corner w = 4 and four pixels of 100
      // give sum 400, so q = 400 * 9 / (9 * 4) = 100, as an inner pixel of that flat area gets.
      const __int128 q = static_cast<__int128>(sum) * total / (static_cast<__int128>(factor) * w);
      // Clamping to 2^40 either way keeps the narrowing to 64 bits in range; any value that far
      // out ends as 0 or 255 anyway.
      constexpr __int128 kFar = __int128{1} << 40;
      v = static_cast<long long>(q < -kFar ? -kFar : (q > kFar ? kFar : q)) + offset;
    } else {
      // Integer division truncates toward zero: a sum of -5 with factor 9 gives 0 before the
      // offset.
      v = sum / factor + offset;
    }
    return ClampByte(v);
  };

  for (LONG y = box.ymin; y < box.ymax; ++y) {
    if (RowProgress(*this, y, height)) break;
    const LONG y0 = std::max<LONG>(0, y + win.low), y1 = std::min<LONG>(height - 1, y + win.high);
    for (LONG x = box.xmin; x < box.xmax; ++x) {
      if (!IsSelectedAtFast(x, y)) continue;
      const LONG x0 = std::max<LONG>(0, x + win.low), x1 = std::min<LONG>(width - 1, x + win.high);
      long long w = 0, s[3] = {0, 0, 0};
      for (LONG j = y0; j <= y1; ++j) {
        // krow is shifted so that krow[i - x] picks the column: for size 3, i - x runs -1..1 onto
        // columns 0..2; for size 4, k2 = 2 and -2..1 maps onto columns 0..3, rows alike.
        const int* krow = kernel + static_cast<ptrdiff_t>(j - y + k2) * kernelSize + k2;
        // 8-bit grey images are read and written as raw row bytes and summed in one channel
        // instead of three colour lookups per pixel.
        if (greyFast) {
          const BYTE* row = RowAt(j);
          for (LONG i = x0; i <= x1; ++i) {
            s[0] += static_cast<long long>(krow[i - x]) * row[i];
            w += krow[i - x];
          }
          continue;
        }
        for (LONG i = x0; i <= x1; ++i) {
          const RGBQUAD c = GetPixelColorFast(i, j, true);
          s[0] += static_cast<long long>(krow[i - x]) * c.rgbRed;
          s[1] += static_cast<long long>(krow[i - x]) * c.rgbGreen;
          s[2] += static_cast<long long>(krow[i - x]) * c.rgbBlue;
          w += krow[i - x];
        }
      }
      if (greyFast) {
        out.RowAt(y)[x] = static_cast<BYTE>(scale(s[0], w));
      } else {
        out.SetPixelColorFast(x, y, RgbQuad(static_cast<BYTE>(scale(s[0], w)), static_cast<BYTE>(scale(s[1], w)),
                                            static_cast<BYTE>(scale(s[2], w))),
                              false);
      }
    }
  }
  return Transfer(out, false);
}

bool CxRaster::Erode(int kernelSize) { return WindowRangeFilter(*this, kernelSize, RangeMode::Minimum, "Erode"); }

bool CxRaster::Dilate(int kernelSize) { return WindowRangeFilter(*this, kernelSize, RangeMode::Maximum, "Dilate"); }

bool CxRaster::EdgeFilter(int kernelSize) {
  return WindowRangeFilter(*this, kernelSize, RangeMode::Range, "EdgeFilter");
}

bool CxRaster::Median(int kernelSize) {
  if (!IsValid()) return false;
  // An empty window would leave no colour to pick.
  if (kernelSize < 1) {
    SetLastError("Median: the window size must be at least 1");
    return false;
  }
  CxRaster out;
  if (!MakeResultCopy(*this, out)) return false;
  const Window win(kernelSize);
  const WorkBox box = WorkingBoxOf(*this);
  const LONG width = GetWidth(), height = GetHeight();
  // Palette images gather indices: grey level and written index depend on the palette entry
  // alone, so they are worked out once per entry instead of once per window pixel. The
  // written index is the one the colour write would choose (the first entry of that colour).
  const bool palette = IsPaletteImage();
  // 256 entries cover every index up to 8 bits per pixel; the loop fills the 1 << bpp entries the
  // palette has.
  BYTE greyOfIndex[256] = {};
  BYTE writtenIndex[256] = {};
  if (palette) {
    const RGBQUAD* pal = PaletteEntries();
    for (int i = 0; i < (1 << GetBpp()); ++i) {
      greyOfIndex[i] = GreyOf(pal[i]);
      writtenIndex[i] = NearestPaletteIndex(pal[i]);
    }
  }
  struct Entry {
    BYTE grey;
    BYTE index;
    RGBQUAD colour;
  };
  std::vector<Entry> gathered;
  gathered.reserve(static_cast<size_t>(kernelSize) * static_cast<size_t>(kernelSize));
  for (LONG y = box.ymin; y < box.ymax; ++y) {
    if (RowProgress(*this, y, height)) break;
    const LONG y0 = std::max<LONG>(0, y + win.low), y1 = std::min<LONG>(height - 1, y + win.high);
    for (LONG x = box.xmin; x < box.xmax; ++x) {
      if (!IsSelectedAtFast(x, y)) continue;
      const LONG x0 = std::max<LONG>(0, x + win.low), x1 = std::min<LONG>(width - 1, x + win.high);
      gathered.clear();
      for (LONG i = x0; i <= x1; ++i) {
        for (LONG j = y0; j <= y1; ++j) {
          if (palette) {
            const BYTE index = ReadPixelIndex(i, j);
            gathered.push_back({greyOfIndex[index], index, RGBQUAD{}});
          } else {
            const RGBQUAD c = GetPixelColorRgb(i, j);
            gathered.push_back({GreyOf(c), 0, c});
          }
        }
      }
      // mid = size / 2: a full 3x3 window has 9 entries and takes index 4, the median grey; an
      // even count such as a 2x2 corner takes index 2, the upper middle value. Entries of equal
      // grey may land there in any order.
      const size_t mid = gathered.size() / 2;
      std::nth_element(gathered.begin(), gathered.begin() + static_cast<ptrdiff_t>(mid), gathered.end(),
                       [](const Entry& a, const Entry& b) { return a.grey < b.grey; });
      if (palette) {
        // writtenIndex turns the gathered index into the first palette entry of the same colour.
        out.WritePixelIndex(x, y, writtenIndex[gathered[mid].index]);
      } else {
        out.SetPixelColorFast(x, y, gathered[mid].colour, false);
      }
    }
  }
  return Transfer(out, false);
}

bool CxRaster::ContourMark() {
  if (!IsValid()) return false;
  CxRaster out;
  if (!MakeResultCopy(*this, out)) return false;
  const WorkBox box = WorkingBoxOf(*this);
  const LONG width = GetWidth(), height = GetHeight();
  for (LONG y = box.ymin; y < box.ymax; ++y) {
    if (RowProgress(*this, y, height)) break;
    for (LONG x = box.xmin; x < box.xmax; ++x) {
      if (!IsSelectedAtFast(x, y)) continue;
      const RGBQUAD c = GetPixelColorFast(x, y, true);
      const int centre[3] = {c.rgbRed, c.rgbGreen, c.rgbBlue};
      int m[3] = {0, 0, 0};
      for (LONG j = std::max<LONG>(0, y - 1); j <= std::min<LONG>(height - 1, y + 1); ++j) {
        for (LONG i = std::max<LONG>(0, x - 1); i <= std::min<LONG>(width - 1, x + 1); ++i) {
          const RGBQUAD n = GetPixelColorFast(i, j, true);
          const int v[3] = {n.rgbRed, n.rgbGreen, n.rgbBlue};
          for (int k = 0; k < 3; ++k) {
            if (v[k] - centre[k] > m[k]) m[k] = v[k];
          }
        }
      }
      // A channel with no neighbour brighter than the centre keeps m at 0 and is written as 255,
      // so flat areas turn white.
      out.SetPixelColorFast(x, y, RgbQuad(static_cast<BYTE>(255 - m[0]), static_cast<BYTE>(255 - m[1]),
                                          static_cast<BYTE>(255 - m[2])),
                            false);
    }
  }
  return Transfer(out, false);
}

bool CxRaster::Noise(int level) {
  if (!IsValid()) return false;
  Rand15 rng;
  const WorkBox box = WorkingBoxOf(*this);
  const LONG height = GetHeight();
  for (LONG y = box.ymin; y < box.ymax; ++y) {
    RowProgress(*this, y, height);
    for (LONG x = box.xmin; x < box.xmax; ++x) {
      if (!IsSelectedAtFast(x, y)) continue;
      RGBQUAD c = GetPixelColorFast(x, y, false);
      // Each channel draws its own offset: level 40 gives offsets in -20..20, and the sum is
      // clamped to 0..255.
      const int dr = rng.Offset(level), dg = rng.Offset(level), db = rng.Offset(level);
      c.rgbRed = ClampByte(c.rgbRed + dr);
      c.rgbGreen = ClampByte(c.rgbGreen + dg);
      c.rgbBlue = ClampByte(c.rgbBlue + db);
      SetPixelColorFast(x, y, c, false);
    }
  }
  return true;
}

bool CxRaster::Jitter(int radius) {
  if (!IsValid()) return false;
  CxRaster out;
  if (!MakeResultCopy(*this, out)) return false;
  Rand15 rng;
  const WorkBox box = WorkingBoxOf(*this);
  const LONG height = GetHeight();
  // Doubling the radius makes Offset span -radius..radius after truncation: radius 3 moves the
  // read position by up to 3 pixels each way.
  const double spread = 2.0 * radius;
  for (LONG y = box.ymin; y < box.ymax; ++y) {
    if (RowProgress(*this, y, height)) break;
    for (LONG x = box.xmin; x < box.xmax; ++x) {
      if (!IsSelectedAtFast(x, y)) continue;
      LONG nx = x + rng.Offset(spread);
      LONG ny = y + rng.Offset(spread);
      // A displaced position outside the image falls back to the pixel itself.
      if (!IsInside(nx, ny)) {
        nx = x;
        ny = y;
      }
      if (IsPaletteImage()) {
        out.WritePixelIndex(x, y, ReadPixelIndex(nx, ny));
      } else {
        out.SetPixelColorFast(x, y, GetPixelColorFast(nx, ny, false), false);
      }
      out.SetAlphaAt(x, y, GetAlphaAt(nx, ny));
    }
  }
  return Transfer(out, false);
}

bool CxRaster::CurvatureStep(CxRaster* channel, float dt) {
  if (channel == nullptr || !channel->IsValid() || channel->GetBpp() != 8) {
    SetLastError("CurvatureStep: the channel must be an 8-bit image");
    return false;
  }
  CxRaster out;
  if (!out.Copy(*channel, true, true, true)) {
    CopyErrorText(*this, out);
    return false;
  }
  const CxRaster& src = *channel;
  const LONG width = src.GetWidth(), height = src.GetHeight();
  for (LONG y = 0; y < height; ++y) {
    // Pixels on the outer ring read through GetPixelIndex; inner pixels have all eight neighbours
    // inside and read the row bytes directly.
    const bool edgeRow = y == 0 || y == height - 1;
    BYTE* dst = out.RowAt(y);
    for (LONG x = 0; x < width; ++x) {
      const bool border = edgeRow || x == 0 || x == width - 1;
      auto at = [&](LONG i, LONG j) -> double {
        return border ? src.GetPixelIndex(i, j) : src.RowAt(j)[i];
      };
      const double c = at(x, y);
      const double ix = (at(x + 1, y) - at(x - 1, y)) / 2.0;
      const double iy = (at(x, y + 1) - at(x, y - 1)) / 2.0;
      const double ixx = at(x + 1, y) - 2.0 * c + at(x - 1, y);
      const double iyy = at(x, y + 1) - 2.0 * c + at(x, y - 1);
      const double ixy = (at(x + 1, y + 1) + at(x - 1, y - 1) - at(x - 1, y + 1) - at(x + 1, y - 1)) / 4.0;
      // On a flat area or a linear ramp every second derivative is 0, so k = 0 and the value
      // stays; a single pixel 10 above a flat 0 gives ix = iy = 0, ixx = iyy = -20, k = -40, and
      // dt 0.25 brings it to 0.
      const double k = ((iy * iy + 1.0) * ixx - ixy * ix * iy + (ix * ix + 1.0) * iyy) / (ix * ix + iy * iy + 1.0);
      dst[x] = ClampByteF(c + dt * k + 0.5);
    }
  }
  // Every derivative reads the channel as it was before this step; only then does the channel take
  // the results.
  return channel->Transfer(out, false);
}

bool CxRaster::SmoothChannels(float dt, int iterations, int colorSpace) {
  if (!IsValid()) return false;
  const LONG width = GetWidth(), height = GetHeight();
  CxRaster channels[3];
  for (CxRaster& c : channels) {
    if (c.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 8, 0) == nullptr) {
      CopyErrorText(*this, c);
      return false;
    }
    c.SetGrayPalette();
  }
  for (LONG y = 0; y < height; ++y) {
    BYTE* r0 = channels[0].RowAt(y);
    BYTE* r1 = channels[1].RowAt(y);
    BYTE* r2 = channels[2].RowAt(y);
    for (LONG x = 0; x < width; ++x) {
      RGBQUAD c = GetPixelColorFast(x, y, false);
      // Each pixel is converted to the chosen space and its three components become three separate
      // 8-bit grey images; any other colorSpace value splits plain RGB.
      switch (colorSpace) {
        case ColorSpaceHsl: c = RgbToHsl(c); break;
        case ColorSpaceYuv: c = RgbToYuv(c); break;
        case ColorSpaceYiq: c = RgbToYiq(c); break;
        case ColorSpaceXyz: c = RgbToXyz(c); break;
        default: break;
      }
      r0[x] = c.rgbRed;
      r1[x] = c.rgbGreen;
      r2[x] = c.rgbBlue;
    }
  }
  for (CxRaster& c : channels) {
    // Each channel is smoothed on its own for the given number of steps; a failing step returns
    // before Combine, so this image keeps its pixels.
    for (int i = 0; i < iterations; ++i) {
      if (!CurvatureStep(&c, dt)) return false;
    }
  }
  CxRaster alphaImage;
  // The alpha plane goes through as a grey image untouched, so transparency is not smoothed.
  const bool withAlpha = HasAlphaPlane() && AlphaPlaneToGray(&alphaImage);
  // An unknown colorSpace recombines as RGB, matching the default branch of the split.
  const int space = colorSpace >= ColorSpaceHsl && colorSpace <= ColorSpaceXyz ? colorSpace : ColorSpaceRgb;
  Combine(&channels[0], &channels[1], &channels[2], withAlpha ? &alphaImage : nullptr, space);
  return true;
}
