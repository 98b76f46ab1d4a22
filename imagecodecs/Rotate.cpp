// Turning an image by any angle: nearest-pixel rotation onto the rotated bounding box,
// cutting out a rotated rectangle, and the interpolating rotation.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "imagecodecs/FloatPoint.h"
#include "imagecodecs/GeometryHelpers.h"
#include "imagecore/CxRaster.h"

namespace {

// All four bytes are 255 except reserved, so the fill is white with zero reserved byte.
constexpr RGBQUAD kDefaultReplacement = {255, 255, 255, 0};

// A size computed from float extremes, or 0 when it is not a usable image size.
LONG SizeFromExtent(double extent) {
  // The negated test also rejects NaN.
  if (!(extent >= 1.0) || extent > 2147483647.0) return 0;
  return static_cast<LONG>(extent);
}

LONG ClampToLong(int64_t v) {
  return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// Nearest-pixel turn by an angle in degrees onto the rotated bounding box. Odd multiples of 180 go
// to RotateHalfTurn. The result replaces the destination, or this image when none is given.
bool CxRaster::RotateByAngle(float angle, CxRaster* destination) {
  if (!IsValid()) {
    SetLastError("RotateByAngle: the image holds no pixels");
    return false;
  }
  if (!std::isfinite(angle)) {
    SetLastError("RotateByAngle: the angle is not a finite number");
    return false;
  }
  // 180, -180 and 540 pass this test; 0 and 360 fail it and take the general path.
  if (std::fmod(angle, 180.0f) == 0.0f && std::fmod(angle, 360.0f) != 0.0f) {
    return RotateHalfTurn(destination);
  }
  // acos(0) is π/2, so this is minus the angle in radians.
  const double a = -static_cast<double>(angle) * std::acos(0.0) / 90.0;
  const double c = std::cos(a);
  const double s = std::sin(a);
  const float w = static_cast<float>(GetWidth());
  const float h = static_cast<float>(GetHeight());
  const float fc = static_cast<float>(c);
  const float fs = static_cast<float>(s);
  // The image's four corners turned by a. At 90 degrees, c = 0 and s = -1, so xs are {0, 0, h, h}
  // and ys {0, -w, 0, -w}, giving a box h wide and w high.
  const float xs[4] = {0.0f, w * fc, -h * fs, w * fc - h * fs};
  const float ys[4] = {0.0f, w * fs, h * fc, w * fs + h * fc};
  const float minX = *std::min_element(xs, xs + 4);
  const float maxX = *std::max_element(xs, xs + 4);
  const float minY = *std::min_element(ys, ys + 4);
  const float maxY = *std::max_element(ys, ys + 4);
  // Adding 0.5 before the floor rounds the extent to the nearest whole pixel.
  const LONG newWidth = SizeFromExtent(std::floor(static_cast<double>(maxX) + 0.5 - minX));
  const LONG newHeight = SizeFromExtent(std::floor(static_cast<double>(maxY) + 0.5 - minY));
  if (newWidth == 0 || newHeight == 0) {
    SetLastError("RotateByAngle: the rotated size is too large");
    return false;
  }
  CxRaster out;
  out.CopyInfoBlock(*this);
  if (!out.Create(static_cast<DWORD>(newWidth), static_cast<DWORD>(newHeight), static_cast<DWORD>(GetBpp()),
                  GetType())) {
    SetLastError(out.GetLastErrorText());
    return false;
  }
  if (IsPaletteImage()) out.SetPalette(PaletteEntries(), std::min<DWORD>(GetColorCount(), 256));
  if (alpha) {
    if (!out.CreateAlphaPlane()) {
      SetLastError("RotateByAngle: can't allocate the alpha plane");
      return false;
    }
    out.FillAlphaPlane(0);
  }
  const bool palette = IsPaletteImage();
  // Each new pixel is the unit square at (minX + dx, minY + dy) of the rotated frame; its
  // centre turned back lands in the source pixel square it is taken from. Sampling the
  // centres keeps a right-angle turn free of a lost edge row and an empty opposite one.
  for (LONG dy = 0; dy < newHeight; ++dy) {
    info.progress = static_cast<LONG>(int64_t{dy} * 100 / newHeight);
    if (info.cancel) break;
    const double y = static_cast<double>(minY) + dy + 0.5;
    for (LONG dx = 0; dx < newWidth; ++dx) {
      const double x = static_cast<double>(minX) + dx + 0.5;
      // The inverse turn brings the centre back into source coordinates. At 90 degrees, minX is 0
      // and minY is -w, so new pixel (dx, dy) reads source column floor(w - dy - 0.5) = w - dy - 1
      // and row dx.
      const LONG sx = TruncatePosition(static_cast<float>(std::floor(x * c + y * s)));
      const LONG sy = TruncatePosition(static_cast<float>(std::floor(y * c - x * s)));
      if (palette) {
        out.WritePixelIndex(dx, dy, GetPixelIndex(sx, sy));
      } else {
        out.SetPixelColorFast(dx, dy, GetPixelColor(sx, sy, true), false);
      }
      if (alpha) out.alpha[out.PlaneOffset(dx, dy)] = GetAlphaAt(sx, sy);
    }
  }
  return (destination ? *destination : *this).Transfer(out, false);
}

// The angle here is in radians: it goes straight to cos and sin, and is converted to degrees only
// for RotateByAngle. Under 0.0002 radians a plain crop is done, with right and bottom clamped to
// the 32-bit range.
bool CxRaster::CropRotated(LONG left, LONG top, LONG width, LONG height, float angle,
                           CxRaster* destination) {
  if (!IsValid()) {
    SetLastError("CropRotated: the image holds no pixels");
    return false;
  }
  if (!std::isfinite(angle)) {
    SetLastError("CropRotated: the angle is not a finite number");
    return false;
  }
  if (std::fabs(angle) < 0.0002f) {
    return Crop(left, top, ClampToLong(int64_t{left} + width), ClampToLong(int64_t{top} + height), destination);
  }
  const double c = std::cos(static_cast<double>(angle));
  const double s = std::sin(static_cast<double>(angle));
  // The box of the turned rectangle runs in x from the lesser of left and left - s * height to
  // left + width * c, and in y from top to top + s * width + height * c. Both corners must lie
  // inside the image.
  const int64_t startX = std::min<int64_t>(left, int64_t{left} - static_cast<int64_t>(s * height));
  const int64_t endX = int64_t{left} + static_cast<int64_t>(width * c);
  const int64_t endY = int64_t{top} + static_cast<int64_t>(s * width + height * c);
  auto inside = [&](int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < GetWidth() && y < GetHeight();
  };
  if (!inside(startX, top) || !inside(endX, endY)) {
    SetLastError("CropRotated: the rectangle reaches beyond the image");
    return false;
  }
  CxRaster work(*this, true, false, true);
  if (!work.IsValid()) {
    SetLastError(work.GetLastErrorText());
    return false;
  }
  if (!work.Crop(static_cast<LONG>(startX), top, static_cast<LONG>(endX), static_cast<LONG>(endY))) {
    SetLastError(work.GetLastErrorText());
    return false;
  }
  // Radians times 180/π gives degrees, negated because RotateByAngle turns by minus its angle.
  if (!work.RotateByAngle(static_cast<float>(-angle * 57.29577951308232))) {
    SetLastError(work.GetLastErrorText());
    return false;
  }
  const LONG w = work.GetWidth();
  const LONG h = work.GetHeight();
  // The window is centred on the turned box and sized width by height.
  if (!work.Crop((w - width) / 2, (h + height) / 2, (w + width) / 2, (h - height) / 2)) {
    SetLastError(work.GetLastErrorText());
    return false;
  }
  return (destination ? *destination : *this).Transfer(work, false);
}

// Each new pixel is sampled with the chosen interpolation and overflow methods, using the
// replacement colour (white by default) where the overflow method calls for it. With keepSize the
// output keeps the source size and turns about its centre. With rightAngleShortcuts,
// near-right-angle turns go to the exact routines.
bool CxRaster::RotateInterpolated(float angle, CxRaster* destination, LONG interpolationMethod,
                                  LONG overflowMethod, const RGBQUAD* replacement,
                                  bool rightAngleShortcuts, bool keepSize) {
  if (!IsValid()) {
    SetLastError("RotateInterpolated: the image holds no pixels");
    return false;
  }
  if (!std::isfinite(angle)) {
    SetLastError("RotateInterpolated: the angle is not a finite number");
    return false;
  }
  if (std::fmod(angle, 180.0f) == 0.0f && std::fmod(angle, 360.0f) != 0.0f) {
    return RotateHalfTurn(destination);
  }
  const float quarter = static_cast<float>(std::acos(0.0));
  const double a = -static_cast<double>(angle) * quarter / 90.0;
  const float c = static_cast<float>(std::cos(a));
  const float s = static_cast<float>(std::sin(a));
  const LONG W = GetWidth();
  const LONG H = GetHeight();
  const float fw = static_cast<float>(W);
  const float fh = static_cast<float>(H);
  // Corners sit on pixel edges, half a pixel outside the centres at whole coordinates.
  FloatPoint corners[4] = {{-0.5f, -0.5f}, {fw - 0.5f, -0.5f}, {-0.5f, fh - 0.5f}, {fw - 0.5f, fh - 0.5f}};
  if (!keepSize) {
    for (FloatPoint& p : corners) p = FloatPoint(p.x * c - p.y * s, p.x * s + p.y * c);
    if (rightAngleShortcuts) {
      const FloatPoint& p = corners[3];
      // Where the lower-right corner lands, within a quarter pixel, identifies a right-angle turn.
      // At 90 degrees (c = 0, s = -1) it lands at (fh - 0.5, 0.5 - fw), the first case.
      if (p.Distance(fh - 0.5f, 0.5f - fw) < 0.25f) return RotateClockwise90(destination);
      if (p.Distance(0.5f - fh, fw - 0.5f) < 0.25f) return RotateCounterclockwise90(destination);
      if (p.Distance(0.5f - fw, 0.5f - fh) < 0.25f) return RotateHalfTurn(destination);
      if (p.Distance(fw - 0.5f, fh - 0.5f) < 0.25f) {
        if (destination && destination != this) return destination->Copy(*this, true, true, true);
        return true;
      }
    }
  }
  float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const FloatPoint& p : corners) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  const LONG newWidth = SizeFromExtent(std::floor(static_cast<float>(maxX - minX + 0.5f)));
  const LONG newHeight = SizeFromExtent(std::floor(static_cast<float>(maxY - minY + 0.5f)));
  if (newWidth == 0 || newHeight == 0) {
    SetLastError("RotateInterpolated: the rotated size is too large");
    return false;
  }
  // Centres the new pixel grid on the box. Unturned with W = 4, the corners span -0.5 to 3.5, so
  // newWidth is 4 and startX is (3.5 - 0.5 - 3) / 2 = 0, and u runs over the source columns 0 to
  // 3.
  float startX = (maxX + minX - static_cast<float>(newWidth - 1)) * 0.5f;
  float startY = (maxY + minY - static_cast<float>(newHeight - 1)) * 0.5f;
  const float centerX = 0.5f * static_cast<float>(newWidth);
  const float centerY = 0.5f * static_cast<float>(newHeight);
  if (keepSize) {
    // With keepSize the corners are unturned, so startX becomes -fw/2. Adding centerX back after
    // the turn, for example -2 + 2 with W = 4, turns about the image's middle.
    startX -= 0.5f * fw;
    startY -= 0.5f * fh;
  }

  CxRaster out;
  out.CopyInfoBlock(*this);
  if (!out.Create(static_cast<DWORD>(newWidth), static_cast<DWORD>(newHeight), static_cast<DWORD>(GetBpp()),
                  GetType())) {
    SetLastError(out.GetLastErrorText());
    return false;
  }
  if (IsPaletteImage()) out.SetPalette(PaletteEntries(), std::min<DWORD>(GetColorCount(), 256));
  if (alpha && !out.CreateAlphaPlane()) {
    SetLastError("RotateInterpolated: can't allocate the alpha plane");
    return false;
  }
  const RGBQUAD fill = replacement ? *replacement : kDefaultReplacement;
  const bool palette = IsPaletteImage();
  const bool withAlpha = alpha != nullptr;
  float v = startY;
  for (LONG dy = 0; dy < newHeight; ++dy, v += 1.0f) {
    info.progress = static_cast<LONG>(int64_t{dy} * 100 / newHeight);
    if (info.cancel) break;
    BYTE* row = palette ? nullptr : out.GetPixelPointer(0, dy);
    BYTE* alphaRow = withAlpha ? out.AlphaPointerAt(0, dy) : nullptr;
    float u = startX;
    for (LONG dx = 0; dx < newWidth; ++dx, u += 1.0f) {
      // The inverse turn of (u, v) gives the source position to sample.
      float sx = u * c + v * s;
      float sy = v * c - u * s;
      if (keepSize) {
        sx += centerX;
        sy += centerY;
      }
      const RGBQUAD colour = SampleColorAt(sx, sy, interpolationMethod, overflowMethod, &fill);
      if (palette) {
        // Palette images go through SetPixelColor; other images write blue, green and red bytes,
        // with alpha from the sample's reserved byte.
        out.SetPixelColor(dx, dy, colour, withAlpha);
        continue;
      }
      row[3 * dx] = colour.rgbBlue;
      row[3 * dx + 1] = colour.rgbGreen;
      row[3 * dx + 2] = colour.rgbRed;
      if (alphaRow) alphaRow[dx] = colour.rgbReserved;
    }
  }
  return (destination ? *destination : *this).Transfer(out, false);
}
