// Changing the pixel size of an image: the three quick modes and the filtered resampling.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imagecodecs/InterpolationKernels.h"
#include "imagecore/CxRaster.h"

namespace {

void CopyError(CxRaster& to, const char* text) {
  // Truncates to the fixed last-error buffer and always terminates it.
  std::strncpy(to.GetLastErrorText(), text, kLastErrorSize - 1);
  to.GetLastErrorText()[kLastErrorSize - 1] = '\0';
}

// The empty result of a resampling: this image's settings, depth, type, palette and, when
// the image has one, an alpha plane.
bool MakeTarget(CxRaster& self, CxRaster& out, LONG width, LONG height, LONG bpp) {
  out.CopyInfoBlock(self);
  if (!out.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), static_cast<DWORD>(bpp),
                  self.GetType())) {
    CopyError(self, out.GetLastErrorText());
    return false;
  }
  // The palette is copied only when both images are palette images, capped at 256 entries.
  if (self.IsPaletteImage() && out.IsPaletteImage()) {
    out.SetPalette(self.GetPalette(), std::min<DWORD>(self.GetColorCount(), 256));
  }
  if (self.HasAlphaPlane() && !out.CreateAlphaPlane()) {
    CopyError(self, "Resample: can't allocate the alpha plane");
    return false;
  }
  return true;
}

// Source column or row of a new one for nearest-pixel sampling, held inside the image
// against float rounding at the last column.
inline LONG NearestSource(LONG v, float scale, LONG size) {
  // Shrinking 10 columns to 3 gives a scale of 3.333, so new column 2 reads 6.67, truncated to
  // source column 6.
  const LONG s = static_cast<LONG>(static_cast<float>(v) * scale);
  return std::clamp(s, LONG{0}, size - 1);
}

BYTE ToByte(float v) {
  // The negated test also sends NaN to 0.
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<BYTE>(v);
}

// Per new column (or row): the first source index and the weights, in thousandths of a
// source pixel, of the source pixels that the new one covers.
struct Span {
  LONG first = 0;
  std::vector<LONG> weights;
  // Width of the new pixel in thousandths; it equals the sum of the weights and is the divisor of
  // the average.
  LONG total = 0;
};

std::vector<Span> BoxSpans(LONG oldSize, LONG newSize) {
  std::vector<Span> spans(static_cast<size_t>(newSize));
  for (LONG i = 0; i < newSize; ++i) {
    // a and b are the new pixel's edges in thousandths of a source pixel. Five columns into two:
    // new 0 spans 0 to 2500, so pixels 0, 1 and 2 weigh 1000, 1000 and 500. New 1 spans 2500 to
    // 5000 and starts at pixel 2 with weight 500.
    const int64_t a = int64_t{i} * oldSize * 1000 / newSize;
    const int64_t b = int64_t{i + 1} * oldSize * 1000 / newSize;
    Span& s = spans[static_cast<size_t>(i)];
    s.first = static_cast<LONG>(a / 1000);
    // p < oldSize keeps the walk inside the source row.
    for (int64_t p = s.first; p * 1000 < b && p < oldSize; ++p) {
      const int64_t lo = std::max(a, p * 1000);
      const int64_t hi = std::min(b, (p + 1) * 1000);
      s.weights.push_back(static_cast<LONG>(hi - lo));
    }
    s.total = static_cast<LONG>(b - a);
  }
  return spans;
}

}  // namespace

// Mode 1 takes the nearest pixel and mode 2 a 4x4 B-spline. Any other mode box-averages when a
// non-palette image shrinks in both directions, and interpolates bilinearly otherwise. An
// unchanged size only copies into a separate destination. The result replaces the destination, or
// this image when none is given.
bool CxRaster::ResampleFast(LONG newWidth, LONG newHeight, LONG mode, CxRaster* destination) {
  if (!IsValid() || newWidth <= 0 || newHeight <= 0) {
    SetLastError("ResampleFast: no pixels or an empty new size");
    return false;
  }
  const LONG width = GetWidth();
  const LONG height = GetHeight();
  if (newWidth == width && newHeight == height) {
    if (destination && destination != this) return destination->Copy(*this, true, true, true);
    return true;
  }
  CxRaster out;
  if (!MakeTarget(*this, out, newWidth, newHeight, GetBpp())) return false;
  const float xScale = static_cast<float>(width) / static_cast<float>(newWidth);
  const float yScale = static_cast<float>(height) / static_cast<float>(newHeight);
  const bool palette = IsPaletteImage();

  auto rowStart = [&](LONG y) {
    // Progress is the percentage of rows begun; a nonzero cancel ends the row loop, and the
    // unreached rows stay as Create left them.
    info.progress = static_cast<LONG>(int64_t{y} * 100 / newHeight);
    return info.cancel == 0;
  };

  if (mode == 1) {
    std::vector<LONG> columns(static_cast<size_t>(newWidth));
    // The source column of each new column is the same for every row, so it is computed once.
    for (LONG x = 0; x < newWidth; ++x) columns[static_cast<size_t>(x)] = NearestSource(x, xScale, width);
    for (LONG y = 0; y < newHeight && rowStart(y); ++y) {
      const LONG sy = NearestSource(y, yScale, height);
      if (palette) {
        for (LONG x = 0; x < newWidth; ++x) {
          out.SetPixelColorFast(x, y, GetPixelColorRgb(columns[static_cast<size_t>(x)], sy), false);
        }
      } else {
        const BYTE* in = RowAt(sy);
        BYTE* o = out.RowAt(y);
        for (LONG x = 0; x < newWidth; ++x, o += 3) std::memcpy(o, in + 3 * static_cast<ptrdiff_t>(columns[static_cast<size_t>(x)]), 3);
      }
      // Alpha is copied here with the same nearest columns, which is why the alpha pass below
      // skips mode 1.
      if (alpha) {
        const BYTE* a = alpha + PlaneOffset(0, sy);
        BYTE* b = out.alpha + out.PlaneOffset(0, y);
        for (LONG x = 0; x < newWidth; ++x) b[x] = a[columns[static_cast<size_t>(x)]];
      }
    }
  } else if (mode == 2) {
    for (LONG y = 0; y < newHeight && rowStart(y); ++y) {
      const float fy = static_cast<float>(y) * yScale - 0.5f;
      const LONG iy = static_cast<LONG>(std::floor(fy));
      // iy is the floor and dy the fraction. The taps iy-1 to iy+2 are weighted by the B-spline at
      // distance m - dy, and taps past the edges are clamped onto the border pixels.
      const float dy = fy - static_cast<float>(iy);
      float wy[4];
      for (LONG m = -1; m <= 2; ++m) wy[m + 1] = KernelBSpline(static_cast<float>(m) - dy);
      for (LONG x = 0; x < newWidth; ++x) {
        const float fx = static_cast<float>(x) * xScale - 0.5f;
        const LONG ix = static_cast<LONG>(std::floor(fx));
        const float dx = fx - static_cast<float>(ix);
        float red = 0.0f, green = 0.0f, blue = 0.0f;
        for (LONG m = -1; m <= 2; ++m) {
          const LONG py = std::clamp(iy + m, LONG{0}, height - 1);
          for (LONG n = -1; n <= 2; ++n) {
            const LONG px = std::clamp(ix + n, LONG{0}, width - 1);
            const float weight = wy[m + 1] * KernelBSpline(dx - static_cast<float>(n));
            const RGBQUAD c = GetPixelColorRgb(px, py);
            red += weight * c.rgbRed;
            green += weight * c.rgbGreen;
            blue += weight * c.rgbBlue;
          }
        }
        // RGBQUAD fields run blue, green, red, reserved.
        out.SetPixelColorFast(x, y, RGBQUAD{ToByte(blue), ToByte(green), ToByte(red), 0}, false);
      }
    }
  } else if (!palette && newWidth < width && newHeight < height) {
    const std::vector<Span> cols = BoxSpans(width, newWidth);
    const std::vector<Span> rows = BoxSpans(height, newHeight);
    std::vector<int64_t> across(static_cast<size_t>(newWidth) * 3 + 3);
    std::vector<int64_t> sums(static_cast<size_t>(newWidth) * 3 + 3);
    for (LONG y = 0; y < newHeight && rowStart(y); ++y) {
      std::fill(sums.begin(), sums.end(), 0);
      const Span& rs = rows[static_cast<size_t>(y)];
      for (size_t k = 0; k < rs.weights.size(); ++k) {
        const BYTE* in = RowAt(rs.first + static_cast<LONG>(k));
        for (LONG x = 0; x < newWidth; ++x) {
          const Span& cs = cols[static_cast<size_t>(x)];
          int64_t b = 0, g = 0, r = 0;
          const BYTE* p = in + 3 * static_cast<ptrdiff_t>(cs.first);
          for (size_t j = 0; j < cs.weights.size(); ++j, p += 3) {
            b += int64_t{p[0]} * cs.weights[j];
            g += int64_t{p[1]} * cs.weights[j];
            r += int64_t{p[2]} * cs.weights[j];
          }
          across[3 * x] = b;
          across[3 * x + 1] = g;
          across[3 * x + 2] = r;
        }
        const int64_t wy = rs.weights[k];
        // Each covered source row adds its column sums scaled by that row's weight.
        for (size_t i = 0; i < static_cast<size_t>(newWidth) * 3; ++i) sums[i] += across[i] * wy;
      }
      BYTE* o = out.RowAt(y);
      for (LONG x = 0; x < newWidth; ++x) {
        // With both totals 2500 the area is 6,250,000, and a uniform source of 200 sums to 200 *
        // 2500 * 2500, giving 200 back.
        const int64_t area = int64_t{cols[static_cast<size_t>(x)].total} * rs.total;
        for (int c = 0; c < 3; ++c) o[3 * x + c] = static_cast<BYTE>(std::min<int64_t>(255, sums[3 * x + c] / area));
      }
    }
  } else {
    for (LONG y = 0; y < newHeight && rowStart(y); ++y) {
      const float sy = static_cast<float>(y) * yScale;
      // Bilinear: the lower and right neighbours are clamped to the last row and column, so the
      // border repeats itself.
      const LONG iy = std::min(static_cast<LONG>(sy), height - 1);
      const LONG iy1 = std::min(iy + 1, height - 1);
      const float fy = sy - static_cast<float>(iy);
      for (LONG x = 0; x < newWidth; ++x) {
        const float sx = static_cast<float>(x) * xScale;
        const LONG ix = std::min(static_cast<LONG>(sx), width - 1);
        const LONG ix1 = std::min(ix + 1, width - 1);
        const float fx = sx - static_cast<float>(ix);
        const RGBQUAD p00 = GetPixelColorRgb(ix, iy);
        const RGBQUAD p01 = GetPixelColorRgb(ix, iy1);
        const RGBQUAD p10 = GetPixelColorRgb(ix1, iy);
        const RGBQUAD p11 = GetPixelColorRgb(ix1, iy1);
        auto channel = [&](BYTE c00, BYTE c01, BYTE c10, BYTE c11) {
          // Interpolates down each of the two columns, then across; with c00 = 0, c01 = 100 and fy
          // = 0.5, a is 50.
          const int a = static_cast<int>(c00 + (c01 - c00) * fy);
          const int b = static_cast<int>(c10 + (c11 - c10) * fy);
          return static_cast<BYTE>(std::clamp(static_cast<int>(a + (b - a) * fx), 0, 255));
        };
        const RGBQUAD c{channel(p00.rgbBlue, p01.rgbBlue, p10.rgbBlue, p11.rgbBlue),
                        channel(p00.rgbGreen, p01.rgbGreen, p10.rgbGreen, p11.rgbGreen),
                        channel(p00.rgbRed, p01.rgbRed, p10.rgbRed, p11.rgbRed), 0};
        out.SetPixelColorFast(x, y, c, false);
      }
    }
  }

  // The alpha plane becomes a grey raster, is resampled by a recursive call in the same mode, and
  // is loaded back.
  if (alpha && mode != 1) {
    // The alpha plane is resampled as a grey picture by the same mode.
    CxRaster grey;
    CxRaster greyOut;
    if (!AlphaPlaneToGray(&grey) || !grey.ResampleFast(newWidth, newHeight, mode, &greyOut) ||
        !out.AlphaPlaneFromGray(greyOut)) {
      SetLastError("ResampleFast: can't resample the alpha plane");
      return false;
    }
  }
  return (destination ? *destination : *this).Transfer(out, false);
}

// Point sampling is used when neither axis shrinks or averaging is disabled; otherwise each new
// pixel averages the source area it covers. A size of 0 or less in either direction fails.
bool CxRaster::ResampleFiltered(LONG newWidth, LONG newHeight, LONG interpolationMethod,
                                LONG overflowMethod, CxRaster* destination, bool disableAveraging) {
  if (!IsValid() || newWidth <= 0 || newHeight < 1) {
    SetLastError("ResampleFiltered: no pixels or an empty new size");
    return false;
  }
  const LONG width = GetWidth();
  const LONG height = GetHeight();
  if (newWidth == width && newHeight == height) {
    if (destination && destination != this) return destination->Copy(*this, true, true, true);
    return true;
  }
  CxRaster out;
  if (!MakeTarget(*this, out, newWidth, newHeight, GetBpp())) return false;
  const float xScale = static_cast<float>(width) / static_cast<float>(newWidth);
  const float yScale = static_cast<float>(height) / static_cast<float>(newHeight);
  const bool pointSampling = (xScale <= 1.0f && yScale <= 1.0f) || disableAveraging;
  // Non-palette point sampling writes bytes straight into the row and takes alpha from the
  // sample's reserved byte.
  const bool direct = pointSampling && !IsPaletteImage();

  for (LONG y = 0; y < newHeight; ++y) {
    info.progress = static_cast<LONG>(int64_t{y} * 100 / newHeight);
    if (info.cancel) break;
    // Maps centre to centre: doubling 2 rows to 4 gives a scale of 0.5, so new row 0 samples at
    // -0.25 and row 3 at 1.25.
    const float sy = (static_cast<float>(y) + 0.5f) * yScale - 0.5f;
    BYTE* o = out.RowAt(y);
    BYTE* a = out.alpha ? out.alpha + out.PlaneOffset(0, y) : nullptr;
    for (LONG x = 0; x < newWidth; ++x) {
      const float sx = (static_cast<float>(x) + 0.5f) * xScale - 0.5f;
      if (direct) {
        const RGBQUAD c = SampleColorAt(sx, sy, interpolationMethod, overflowMethod, nullptr);
        o[3 * x] = c.rgbBlue;
        o[3 * x + 1] = c.rgbGreen;
        o[3 * x + 2] = c.rgbRed;
        if (a) a[x] = c.rgbReserved;
        continue;
      }
      const RGBQUAD c = pointSampling
                            ? SampleColorAt(sx, sy, interpolationMethod, overflowMethod, nullptr)
                            : SampleAreaColor(sx, sy, xScale, yScale, interpolationMethod, overflowMethod, nullptr);
      out.SetPixelColorFast(x, y, c, true);
    }
    // Palette and area-averaged pixels take alpha from the nearest source pixel.
    if (a && !direct) {
      const BYTE* src = alpha + PlaneOffset(0, NearestSource(y, yScale, height));
      for (LONG x = 0; x < newWidth; ++x) a[x] = src[NearestSource(x, xScale, width)];
    }
  }
  return (destination ? *destination : *this).Transfer(out, false);
}
