// Reading a colour at a fractional position: positions outside the image, the kernel
// windows, bilinear blending and the area average.
#include <algorithm>
#include <cmath>

#include "imagecodecs/FloatRect.h"
#include "imagecodecs/InterpolationKernels.h"
#include "imagecore/CxRaster.h"

namespace {

// Positions farther out than this are all "outside" alike; holding them here keeps every
// integer derived from them (window taps included) inside the LONG range.
constexpr float kFarLimit = 1073741824.0f;  // 2^30

// Colour for outside positions when the caller passes no replacement: in RGBQUAD order blue,
// green, red and the fourth byte, so white with a zero fourth byte.
constexpr RGBQUAD kDefaultReplacement = {255, 255, 255, 0};

// The overflow methods that turn an outside position into one inside the image, so the image's own
// pixels are read there.
bool MapsIntoImage(LONG overflowMethod) {
  return overflowMethod == kOverflowWrap || overflowMethod == kOverflowRepeat ||
         overflowMethod == kOverflowMirror;
}

// The overflow methods that answer any outside position with one colour, whatever the position:
// the background, the replacement or a transparent one.
bool ReplacesOutside(LONG overflowMethod) {
  return overflowMethod == kOverflowColorAlt || overflowMethod == kOverflowBackground ||
         overflowMethod == kOverflowTransparent;
}

// Clamps to 0 .. 255 and truncates: 254.9 gives 254, and -3 or not-a-number gives 0.
BYTE ClampToByte(float value) {
  if (!(value > 0.0f)) return 0;  // not-a-number too
  if (value >= 255.0f) return 255;
  return static_cast<BYTE>(value);
}

// Modulo that never goes negative for a positive size: v = -3, size 5 gives -3 % 5 = -3, plus 5 =
// 2.
LONG MapWrap(LONG v, LONG size) {
  LONG r = v % size;
  if (r < 0) r += size;
  return r;
}

// Reflects an outside coordinate back into 0 .. size-1: with size 5, -2 gives 2 and 7 gives 5 - 2
// - 1 = 2.
LONG MapMirror(LONG v, LONG size) {
  // The negation is done in 64 bits so the most negative LONG does not overflow.
  if (v < 0) return static_cast<LONG>((-static_cast<long long>(v)) % size);
  if (v >= size) return size - (v % size) - 1;
  return v;
}

// Float form of MapWrap: -1.5 in a width of 4 gives fmod = -1.5, plus 4 = 2.5.
float MapWrapF(float v, float size) {
  float r = std::fmod(v, size);
  if (r < 0.0f) r += size;
  return r;
}

// Float form of MapMirror; an infinite v makes fmod return not-a-number, which SampleColorAt tests
// for afterwards.
float MapMirrorF(float v, float size) {
  if (v < 0.0f) return std::fmod(-v, size);
  if (v >= size) return size - std::fmod(v, size) - 1.0f;
  return v;
}

// Floor rather than truncation, so -0.25 gives -1 and the window's base is the pixel left of zero.
LONG FloorToLong(float v) { return static_cast<LONG>(std::floor(v)); }

}  // namespace

// Adds weight times each of the four channels to the running sums; the callers clamp or divide
// them at the end.
void CxRaster::AccumulateWeighted(RGBQUAD color, float weight, float& red, float& green,
                                  float& blue, float& fourth) {
  red += weight * color.rgbRed;
  green += weight * color.rgbGreen;
  blue += weight * color.rgbBlue;
  fourth += weight * color.rgbReserved;
}

// Returns at once for an empty image or a position already inside. Wrap, repeat and mirror always
// leave both coordinates in the image; any other method leaves them unchanged.
void CxRaster::MapOutsidePosition(LONG& x, LONG& y, LONG overflowMethod) const {
  const LONG w = GetWidth();
  const LONG h = GetHeight();
  if (w <= 0 || h <= 0 || IsInside(x, y)) return;
  switch (overflowMethod) {
    case kOverflowWrap:
      x = MapWrap(x, w);
      y = MapWrap(y, h);
      break;
    case kOverflowRepeat:
      x = std::clamp(x, LONG{0}, w - 1);
      y = std::clamp(y, LONG{0}, h - 1);
      break;
    case kOverflowMirror:
      x = MapMirror(x, w);
      y = MapMirror(y, h);
      break;
    default:
      break;
  }
}

// Float form, used before a window is placed; repeat clamps to w - 1 so the floor of the result is
// the last column, e.g. x = 7.3 in a width of 5 becomes 4.
void CxRaster::MapOutsidePosition(float& x, float& y, LONG overflowMethod) const {
  const float w = static_cast<float>(GetWidth());
  const float h = static_cast<float>(GetHeight());
  if (GetWidth() <= 0 || GetHeight() <= 0) return;
  if (x >= 0.0f && y >= 0.0f && x < w && y < h) return;
  switch (overflowMethod) {
    case kOverflowWrap:
      x = MapWrapF(x, w);
      y = MapWrapF(y, h);
      break;
    case kOverflowRepeat:
      x = std::clamp(x, 0.0f, w - 1.0f);
      y = std::clamp(y, 0.0f, h - 1.0f);
      break;
    case kOverflowMirror:
      x = MapMirrorF(x, w);
      y = MapMirrorF(y, h);
      break;
    default:
      break;
  }
}

// Inside positions read the image. Outside, background uses the background colour only when a
// background index exists; transparent gives the replacement with a zero fourth byte when an alpha
// plane exists, else background or replacement; wrap, repeat and mirror read the mapped pixel; any
// other method gives the replacement or the default.
RGBQUAD CxRaster::FetchColorWithOverflow(LONG x, LONG y, LONG overflowMethod,
                                         const RGBQUAD* replacement) const {
  if (dib && IsInside(x, y)) return GetPixelColorUnchecked(x, y, true);
  RGBQUAD r = replacement ? *replacement : kDefaultReplacement;
  if (!dib) return r;
  switch (overflowMethod) {
    case kOverflowBackground:
      if (HasBackgroundIndex()) return GetBackgroundColor();
      return r;
    case kOverflowTransparent:
      if (alpha) {
        r.rgbReserved = 0;
        return r;
      }
      if (HasBackgroundIndex()) return GetBackgroundColor();
      return r;
    case kOverflowWrap:
    case kOverflowRepeat:
    case kOverflowMirror:
      MapOutsidePosition(x, y, overflowMethod);
      return GetPixelColorUnchecked(x, y, true);
    default:
      return r;
  }
}

// Nearest rounds to one pixel; any other method weighs a square of taps around floor(x), floor(y):
// bilinear 2 by 2, Lanczos 12 by 12, the other windowed kernels 4 by 4. Far, infinite or
// not-a-number coordinates are settled first.
RGBQUAD CxRaster::SampleColorAt(float x, float y, LONG interpolationMethod, LONG overflowMethod,
                                const RGBQUAD* replacement) const {
  if (!dib) return replacement ? *replacement : kDefaultReplacement;
  const LONG w = GetWidth();
  const LONG h = GetHeight();
  // The negated test also catches infinity and not-a-number. Wrapping and mirroring run before the
  // clamp so a finite far position still lands inside the image.
  if (!(std::fabs(x) < kFarLimit) || !(std::fabs(y) < kFarLimit)) {
    if (MapsIntoImage(overflowMethod)) MapOutsidePosition(x, y, overflowMethod);
    x = std::clamp(x, -kFarLimit, kFarLimit);
    y = std::clamp(y, -kFarLimit, kFarLimit);
  }
  // No position can be made of not-a-number, given or left by wrapping or mirroring an
  // infinite one: it reads as the plain outside colour.
  if (std::isnan(x) || std::isnan(y)) {
    // Mapping methods become the plain colour method here, since mapping not-a-number finds no
    // pixel.
    return FetchColorWithOverflow(-1, -1, MapsIntoImage(overflowMethod) ? kOverflowColor : overflowMethod,
                                  replacement);
  }

  if (interpolationMethod == kInterpNearest) {
    // Adds 0.5 and truncates, so 3.6 reads pixel 4 and 3.4 reads pixel 3.
    return FetchColorWithOverflow(static_cast<LONG>(x + 0.5f), static_cast<LONG>(y + 0.5f),
                                  overflowMethod, replacement);
  }

  LONG xi = FloorToLong(x);
  LONG yi = FloorToLong(y);
  const bool windowed = interpolationMethod >= kInterpBSpline && interpolationMethod <= kInterpPower;
  // Taps of the window relative to (xi, yi); bilinear uses 0 .. 1.
  const LONG lo = !windowed ? 0 : (interpolationMethod == kInterpLanczos ? -5 : -1);
  const LONG hi = !windowed ? 1 : (interpolationMethod == kInterpLanczos ? 6 : 2);
  // Every tap is outside: a replacing method answers with one outside colour; otherwise the
  // position is mapped into the image (no change for the plain colour method) and the window
  // rebuilt there.
  if (xi + hi < 0 || xi + lo >= w || yi + hi < 0 || yi + lo >= h) {
    if (ReplacesOutside(overflowMethod)) {
      return FetchColorWithOverflow(-1, -1, overflowMethod, replacement);
    }
    MapOutsidePosition(x, y, overflowMethod);
    xi = FloorToLong(x);
    yi = FloorToLong(y);
  }

  if (windowed) {
    float kx[12];
    float ky[12];
    const LONG taps = hi - lo + 1;
    for (LONG i = 0; i < taps; ++i) {
      // Each weight is the kernel at the tap's distance from the position: x = 3.25 with lo = -1
      // gives taps 2 .. 5 at distances -1.25, -0.25, 0.75, 1.75.
      kx[i] = InterpolationKernel(interpolationMethod, static_cast<float>(xi + lo + i) - x);
      ky[i] = InterpolationKernel(interpolationMethod, static_cast<float>(yi + lo + i) - y);
    }
    float red = 0.0f, green = 0.0f, blue = 0.0f, fourth = 0.0f;
    // A window wholly inside skips the per-tap overflow tests; otherwise each tap goes through
    // FetchColorWithOverflow, so its edges follow the overflow method.
    const bool inside = xi + lo >= 0 && yi + lo >= 0 && xi + hi < w && yi + hi < h;
    for (LONG j = 0; j < taps; ++j) {
      const LONG row = yi + lo + j;
      for (LONG i = 0; i < taps; ++i) {
        const LONG col = xi + lo + i;
        const RGBQUAD c = inside ? GetPixelColorUnchecked(col, row, true)
                                 : FetchColorWithOverflow(col, row, overflowMethod, replacement);
        AccumulateWeighted(c, kx[i] * ky[j], red, green, blue, fourth);
      }
    }
    // The sums are not divided by the total weight; each channel is clamped to 0 .. 255.
    return RGBQUAD{ClampToByte(blue), ClampToByte(green), ClampToByte(red), ClampToByte(fourth)};
  }

  // Bilinear.
  const float dx = x - static_cast<float>(xi);
  const float dy = y - static_cast<float>(yi);
  // Integer path for non-palette images whose 2 by 2 block is inside. Weights in 1/256 always add
  // to 256: dx = 0.5, dy = 0.25 gives ix = 128, iy = 64, w11 = 32, w10 = 96, w01 = 32, w00 = 96,
  // so the shift by 8 never passes 255.
  if (!IsPaletteImage() && xi >= 0 && yi >= 0 && xi + 1 < w && yi + 1 < h) {
    const int ix = static_cast<int>(256.0f * dx);
    const int iy = static_cast<int>(256.0f * dy);
    const int w11 = (ix * iy) >> 8;
    const int w10 = ix - w11;
    const int w01 = iy - w11;
    const int w00 = 256 - ix - iy + w11;
    // Three bytes a pixel, bytes 0, 1, 2 going to blue, green, red, so +3 reads the same channel
    // of the next column.
    const BYTE* p0 = RowAt(yi) + 3 * static_cast<ptrdiff_t>(xi);
    const BYTE* p1 = RowAt(yi + 1) + 3 * static_cast<ptrdiff_t>(xi);
    auto mix = [&](int k) {
      return static_cast<BYTE>((p0[k] * w00 + p0[k + 3] * w10 + p1[k] * w01 + p1[k + 3] * w11) >> 8);
    };
    RGBQUAD c{mix(0), mix(1), mix(2), 0};
    if (alpha) {
      // The alpha plane has one byte a pixel, so index 1 is the right-hand neighbour.
      const BYTE* a0 = alpha + PlaneOffset(xi, yi);
      const BYTE* a1 = alpha + PlaneOffset(xi, yi + 1);
      c.rgbReserved = static_cast<BYTE>((a0[0] * w00 + a0[1] * w10 + a1[0] * w01 + a1[1] * w11) >> 8);
    }
    return c;
  }
  // Palette images and blocks touching an edge read each corner through the overflow method; the
  // four float weights add to 1.
  const RGBQUAD c00 = FetchColorWithOverflow(xi, yi, overflowMethod, replacement);
  const RGBQUAD c10 = FetchColorWithOverflow(xi + 1, yi, overflowMethod, replacement);
  const RGBQUAD c01 = FetchColorWithOverflow(xi, yi + 1, overflowMethod, replacement);
  const RGBQUAD c11 = FetchColorWithOverflow(xi + 1, yi + 1, overflowMethod, replacement);
  const float f00 = (1.0f - dx) * (1.0f - dy);
  const float f10 = dx * (1.0f - dy);
  const float f01 = (1.0f - dx) * dy;
  const float f11 = dx * dy;
  auto blend = [&](BYTE a, BYTE b, BYTE c, BYTE d) {
    return ClampToByte(a * f00 + b * f10 + c * f01 + d * f11);
  };
  return RGBQUAD{blend(c00.rgbBlue, c10.rgbBlue, c01.rgbBlue, c11.rgbBlue),
                 blend(c00.rgbGreen, c10.rgbGreen, c01.rgbGreen, c11.rgbGreen),
                 blend(c00.rgbRed, c10.rgbRed, c01.rgbRed, c11.rgbRed),
                 blend(c00.rgbReserved, c10.rgbReserved, c01.rgbReserved, c11.rgbReserved)};
}

// Mean colour of a width by height rectangle centred on the point, each pixel weighted by how much
// of its unit cell the rectangle covers.
RGBQUAD CxRaster::SampleAreaColor(float centerX, float centerY, float width, float height,
                                  LONG interpolationMethod, LONG overflowMethod,
                                  const RGBQUAD* replacement) const {
  // An area without surface (or a not-a-number size) has nothing to average over: the
  // colour at its centre stands for it instead of a division by zero.
  if ((width <= 1.0f && height <= 1.0f) || !(width > 0.0f) || !(height > 0.0f) ||
      std::isnan(centerX) || std::isnan(centerY)) {
    return SampleColorAt(centerX, centerY, interpolationMethod, overflowMethod, replacement);
  }
  const FloatRect area(centerX - width / 2.0f, centerY - height / 2.0f, centerX + width / 2.0f,
                       centerY + height / 2.0f);
  // Index of the pixel whose cell, x - 0.5 .. x + 0.5, holds v; held at 2^30 either way so the
  // loop bounds fit a LONG.
  auto tap = [](float v) {
    return static_cast<LONG>(std::clamp(v + 0.5f, -kFarLimit, kFarLimit));
  };
  // Centre 10, width 3 spans 8.5 .. 11.5, giving x0 = 9 and x1 = 12; column 12 only touches the
  // edge and is skipped for its zero surface.
  const LONG x0 = tap(area.lowerLeft.x);
  const LONG x1 = tap(area.upperRight.x);
  const LONG y0 = tap(area.lowerLeft.y);
  const LONG y1 = tap(area.upperRight.y);
  // When both sides exceed one pixel each covered pixel is read whole; a thin area instead samples
  // the centre of each overlap with the chosen interpolation.
  const bool wholePixels = width > 1.0f && height > 1.0f;
  float red = 0.0f, green = 0.0f, blue = 0.0f, fourth = 0.0f;
  for (LONG y = y0; y <= y1; ++y) {
    for (LONG x = x0; x <= x1; ++x) {
      const FloatRect cell(static_cast<float>(x) - 0.5f, static_cast<float>(y) - 0.5f,
                           static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      const FloatRect part = cell.Intersection(area);
      const float surface = part.Surface();
      if (surface <= 0.0f) continue;
      RGBQUAD c;
      if (wholePixels) {
        c = FetchColorWithOverflow(x, y, overflowMethod, replacement);
      } else {
        const FloatPoint mid = part.Center();
        c = SampleColorAt(mid.x, mid.y, interpolationMethod, overflowMethod, replacement);
      }
      AccumulateWeighted(c, surface, red, green, blue, fourth);
    }
  }
  // Divided by the area's own surface: in the example, three full columns over width 3 give their
  // plain mean.
  const float total = width * height;
  return RGBQUAD{ClampToByte(blue / total), ClampToByte(green / total), ClampToByte(red / total),
                 ClampToByte(fourth / total)};
}
