// Combining a second image into this one at an offset: per-pixel arithmetic, bitwise,
// masking, copying and blending operations, and a paste that skips background pixels.
#include <algorithm>
#include <cstdlib>

#include "imagecodecs/PixelOpsCommon.h"

namespace {

enum MixOperation {
  kAdd = 0,
  kAnd = 1,
  kXor = 2,
  kOr = 3,
  kMask = 4,
  kSourceCopy = 5,
  kDestinationCopy = 6,
  kSubtract = 7,
  kSourceBlend = 8,
  kBlendBySourceAlpha = 9,
  kAverage = 10,
  kAlphaComposite = 11,
};

template <typename Op>
RGBQUAD PerChannel(RGBQUAD d, RGBQUAD s, bool withAlpha, Op op) {
  RGBQUAD r = d;
  r.rgbRed = static_cast<BYTE>(op(d.rgbRed, s.rgbRed));
  r.rgbGreen = static_cast<BYTE>(op(d.rgbGreen, s.rgbGreen));
  r.rgbBlue = static_cast<BYTE>(op(d.rgbBlue, s.rgbBlue));
  if (withAlpha) r.rgbReserved = static_cast<BYTE>(op(d.rgbReserved, s.rgbReserved));
  return r;
}

// Length of the overlap along one axis: this image's extent, or the source's extent past
// the offset when that is smaller; a negative remainder counts as very large.
LONG MixExtent(LONG own, LONG source, LONG offset) {
  const long long rest = static_cast<long long>(source) - offset;
  if (rest < 0 || own < rest) return own;
  return static_cast<LONG>(rest);
}

}  // namespace

void CxRaster::MixImage(CxRaster& source, int operation, LONG xOffset, LONG yOffset, bool mixAlpha) {
  if (!IsValid() || !source.IsValid()) return;
  const LONG w = MixExtent(GetWidth(), source.GetWidth(), xOffset);
  const LONG h = MixExtent(GetHeight(), source.GetHeight(), yOffset);
  const bool withAlpha = source.HasAlphaPlane() && mixAlpha;
  if (withAlpha && !HasAlphaPlane()) CreateAlphaPlane();
  const RGBQUAD bg = GetBackgroundColor();
  const LONG height = GetHeight();

  for (LONG y = 0; y < h; ++y) {
    if (RowProgress(*this, y, height)) return;
    const long long sy = static_cast<long long>(y) + yOffset;
    if (sy < 0 || sy >= source.GetHeight()) continue;
    for (LONG x = 0; x < w; ++x) {
      const long long sxl = static_cast<long long>(x) + xOffset;
      if (sxl < 0 || sxl >= source.GetWidth()) continue;
      const LONG sx = static_cast<LONG>(sxl), syl = static_cast<LONG>(sy);
      if (!IsSelectedAt(x, y) || !source.IsSelectedAt(sx, syl)) continue;
      const RGBQUAD d = GetPixelColor(x, y, true);
      const RGBQUAD s = source.GetPixelColor(sx, syl, true);
      RGBQUAD r = d;
      switch (operation) {
        case kAdd: r = PerChannel(d, s, withAlpha, [](int a, int b) { return std::min(a + b, 255); }); break;
        case kAnd: r = PerChannel(d, s, withAlpha, [](int a, int b) { return a & b; }); break;
        case kXor: r = PerChannel(d, s, withAlpha, [](int a, int b) { return a ^ b; }); break;
        case kOr: r = PerChannel(d, s, withAlpha, [](int a, int b) { return a | b; }); break;
        case kMask: r = (s.rgbRed || s.rgbGreen || s.rgbBlue) ? d : bg; break;
        case kSourceCopy: r = IsBackgroundPixel(x, y) ? s : d; break;
        case kDestinationCopy: r = source.IsBackgroundPixel(sx, syl) ? d : s; break;
        case kSubtract: r = PerChannel(d, s, withAlpha, [](int a, int b) { return std::max(a - b, 0); }); break;
        case kAverage: r = PerChannel(d, s, withAlpha, [](int a, int b) { return (a + b) >> 1; }); break;
        case kSourceBlend: {
          if (IsBackgroundPixel(x, y)) {
            r = s;
            break;
          }
          const int distance = (std::abs(d.rgbRed - bg.rgbRed) + std::abs(d.rgbGreen - bg.rgbGreen) +
                                std::abs(d.rgbBlue - bg.rgbBlue)) / 3;
          if (distance >= 17) break;
          const float ws = (16.0f - static_cast<float>(distance)) / 16.0f;
          const float wd = static_cast<float>(distance) / 16.0f;
          r.rgbRed = ClampByteF(ws * s.rgbRed + wd * d.rgbRed);
          r.rgbGreen = ClampByteF(ws * s.rgbGreen + wd * d.rgbGreen);
          r.rgbBlue = ClampByteF(ws * s.rgbBlue + wd * d.rgbBlue);
          break;
        }
        case kBlendBySourceAlpha: {
          int a = 0;
          if (!source.IsBackgroundPixel(sx, syl)) {
            if (source.HasAlphaPlane()) {
              a = source.GetAlphaAtFast(sx, syl) * source.GetAlphaMax() / 255;
              if (a == 255) {
                r = s;
              } else if (a != 0) {
                r.rgbRed = static_cast<BYTE>((d.rgbRed * (255 - a) + s.rgbRed * a) / 255);
                r.rgbGreen = static_cast<BYTE>((d.rgbGreen * (255 - a) + s.rgbGreen * a) / 255);
                r.rgbBlue = static_cast<BYTE>((d.rgbBlue * (255 - a) + s.rgbBlue * a) / 255);
              }
            } else {
              a = 255;
              r = s;
            }
          }
          if (withAlpha) r.rgbReserved = static_cast<BYTE>(a * d.rgbReserved / 255);
          break;
        }
        case kAlphaComposite: {
          const int sa = s.rgbReserved, da = d.rgbReserved;
          if (sa == 0) {
            r.rgbReserved = 0;
          } else if (da < 5 || sa > 250) {
            r = s;
          } else {
            const int f = ((255 - sa) * da) >> 8;
            const int g = sa + f;
            r.rgbRed = static_cast<BYTE>((d.rgbRed * f + s.rgbRed * sa) / g);
            r.rgbGreen = static_cast<BYTE>((d.rgbGreen * f + s.rgbGreen * sa) / g);
            r.rgbBlue = static_cast<BYTE>((d.rgbBlue * f + s.rgbBlue * sa) / g);
            if (withAlpha) r.rgbReserved = static_cast<BYTE>(g);
          }
          break;
        }
        default:
          return;
      }
      SetPixelColor(x, y, r, withAlpha);
    }
  }
}

void CxRaster::PasteImage(CxRaster& source, LONG xOffset, LONG yOffset) {
  if (!IsValid() || !source.IsValid()) return;
  // Only the overlap can change (writes outside this image do nothing), so the loops are
  // cut to it; the offsets are taken in 64 bits so that no sum wraps.
  const long long x0 = std::max<long long>(0, -static_cast<long long>(xOffset));
  const long long x1 = std::min<long long>(source.GetWidth(), static_cast<long long>(GetWidth()) - xOffset);
  const long long y0 = std::max<long long>(0, -static_cast<long long>(yOffset));
  const long long y1 = std::min<long long>(source.GetHeight(), static_cast<long long>(GetHeight()) - yOffset);
  const bool skipBackground = source.HasBackgroundIndex();
  auto copyPixel = [&](long long x, long long y) {
    const LONG sx = static_cast<LONG>(x), sy = static_cast<LONG>(y);
    if (skipBackground && source.IsBackgroundPixel(sx, sy)) return;
    SetPixelColor(static_cast<LONG>(x + xOffset), static_cast<LONG>(y + yOffset),
                  source.GetPixelColorFast(sx, sy, false), false);
  };
  // Pasting an image onto its own pixels reads pixels already written, so the visiting
  // order (columns outer) decides the result there and is kept. Otherwise every target is
  // written once from an unchanged source and rows outer give the same pixels without
  // striding across the rows at every step.
  if (source.GetBits(0) == GetBits(0)) {
    for (long long x = x0; x < x1; ++x) {
      for (long long y = y0; y < y1; ++y) copyPixel(x, y);
    }
    return;
  }
  for (long long y = y0; y < y1; ++y) {
    for (long long x = x0; x < x1; ++x) copyPixel(x, y);
  }
}
