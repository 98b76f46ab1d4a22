// Whole-image colour changes built on the colour-space conversions: re-expressing the pixel
// bytes in another space, saturation, colourising with one hue, and a hue-circle palette.
#include <cmath>

#include "imagecodecs/ColorSpaces.h"
#include "imagecodecs/PixelOpsCommon.h"

namespace {

// The known spaces form one contiguous range from ColorSpaceRgb to ColorSpaceXyz.
bool KnownSpace(int space) { return space >= ColorSpaceRgb && space <= ColorSpaceXyz; }

// RGB and any unlisted value pass through unchanged, so callers check KnownSpace first.
RGBQUAD RgbToSpace(RGBQUAD rgb, int space) {
  switch (space) {
    case ColorSpaceHsl: return RgbToHsl(rgb);
    case ColorSpaceYuv: return RgbToYuv(rgb);
    case ColorSpaceYiq: return RgbToYiq(rgb);
    case ColorSpaceXyz: return RgbToXyz(rgb);
    default: return rgb;
  }
}

RGBQUAD SpaceToRgb(RGBQUAD color, int space) {
  // A conversion always passes through RGB: from the source space to RGB here, then to the
  // destination with RgbToSpace.
  return space == ColorSpaceRgb ? color : ColorSpaceToRgb(color, space);
}

// HSL components travel in the red (H), green (S) and blue (L) bytes.
RGBQUAD Hsl(BYTE h, BYTE s, BYTE l) { return RGBQUAD{l, s, h, 0}; }

// Only lightness survives from the original colour; hue and saturation are replaced outright.
RGBQUAD WithHueAndSaturation(RGBQUAD rgb, BYTE hue, BYTE saturation) {
  RGBQUAD hsl = RgbToHsl(rgb);
  hsl.rgbRed = hue;
  hsl.rgbGreen = saturation;
  return HslToRgb(hsl);
}

}  // namespace

bool CxRaster::ConvertColorSpace(int destination, int source) {
  if (!IsValid()) return false;
  // Equal spaces leave the pixel bytes untouched, even if the value is not a known space.
  if (destination == source) return true;
  if (!KnownSpace(source)) {
    SetLastError("ConvertColorSpace: unknown source colorspace");
    return false;
  }
  if (!KnownSpace(destination)) {
    SetLastError("ConvertColorSpace: unknown destination colorspace");
    return false;
  }
  const LONG width = GetWidth();
  const LONG height = GetHeight();
  for (LONG y = 0; y < height; ++y) {
    // When RowProgress returns true, the loop stops, the remaining rows keep their old bytes, and
    // the call still reports success.
    if (RowProgress(*this, y, height)) break;
    for (LONG x = 0; x < width; ++x) {
      const RGBQUAD rgb = SpaceToRgb(GetPixelColorRgb(x, y), source);
      RGBQUAD out = RgbToSpace(rgb, destination);
      out.rgbReserved = 0;
      SetPixelColorFast(x, y, out, false);
    }
  }
  return true;
}

bool CxRaster::Saturate(int amount, int colorSpace) {
  if (!IsValid()) return false;
  const WorkBox box = WorkingBoxOf(*this);
  if (box.Empty()) return false;
  BYTE table[256];
  if (colorSpace == ColorSpaceHsl) {
    // For HSL, the saturation byte is shifted by amount and clamped to 0..255.
    for (int i = 0; i < 256; ++i) table[i] = ClampByte(static_cast<long long>(i) + amount);
  } else if (colorSpace == ColorSpaceYuv) {
    for (int i = 0; i < 256; ++i) {
      // For YUV, chroma is scaled around 128 by (amount + 100) / 100. With amount 50, i = 200
      // gives 72 × 1.5 + 128.5 = 236.5, which truncates to 236. With amount -100, every value
      // becomes 128, which is grey.
      table[i] = ClampByteF(std::trunc((i - 128) * (static_cast<double>(amount) + 100.0) / 100.0 + 128.5));
    }
  } else {
    SetLastError("Saturate: wrong colorspace");
    return false;
  }
  for (LONG y = box.ymin; y < box.ymax; ++y) {
    if (RowProgress(*this, y - box.ymin, box.Height())) break;
    for (LONG x = box.xmin; x < box.xmax; ++x) {
      if (!IsSelectedAtFast(x, y)) continue;
      const RGBQUAD rgb = GetPixelColorRgb(x, y);
      RGBQUAD out;
      if (colorSpace == ColorSpaceHsl) {
        RGBQUAD hsl = RgbToHsl(rgb);
        hsl.rgbGreen = table[hsl.rgbGreen];
        out = HslToRgb(hsl);
      } else {
        RGBQUAD yuv = RgbToYuv(rgb);
        yuv.rgbGreen = table[yuv.rgbGreen];
        // U and V travel in the green and blue bytes; Y in red passes through unchanged.
        yuv.rgbBlue = table[yuv.rgbBlue];
        out = YuvToRgb(yuv);
      }
      SetPixelColorFast(x, y, out, false);
    }
  }
  return true;
}

bool CxRaster::Colorize(BYTE hue, BYTE saturation, float blend) {
  if (!IsValid()) return false;
  // The negated test also turns NaN into 0.
  if (!(blend > 0.0f)) blend = 0.0f;
  if (blend > 1.0f) blend = 1.0f;
  // a and b weight the new and old colours in 256ths: a blend of 0.5 gives a = b = 128.
  const int a = static_cast<int>(blend * 256.0f);
  const int b = 256 - a;
  // At full blend, the pixel keeps its own lightness; otherwise, the tint is built from its grey
  // and mixed in.
  const bool replace = blend > 0.999f;

  if (IsPaletteImage()) {
    RGBQUAD* pal = PaletteEntries();
    for (DWORD i = 0; i < GetColorCount(); ++i) {
      const RGBQUAD old = pal[i];
      RGBQUAD out;
      if (replace) {
        out = WithHueAndSaturation(old, hue, saturation);
      } else {
        const RGBQUAD c = HslToRgb(Hsl(hue, saturation, GrayOf(old)));
        // Palette entries are blended in floats, while pixels use the integer weights a and b.
        out.rgbRed = static_cast<BYTE>(blend * c.rgbRed + (1.0f - blend) * old.rgbRed);
        out.rgbGreen = static_cast<BYTE>(blend * c.rgbGreen + (1.0f - blend) * old.rgbGreen);
        out.rgbBlue = static_cast<BYTE>(blend * c.rgbBlue + (1.0f - blend) * old.rgbBlue);
      }
      // A palette's transparency is not a colour: it stays with its entry.
      out.rgbReserved = old.rgbReserved;
      pal[i] = out;
    }
    return true;
  }

  const WorkBox box = WorkingBoxOf(*this);
  for (LONG y = box.ymin; y < box.ymax; ++y) {
    if (RowProgress(*this, y - box.ymin, box.Height())) break;
    for (LONG x = box.xmin; x < box.xmax; ++x) {
      if (!IsSelectedAtFast(x, y)) continue;
      const RGBQUAD old = GetPixelColorRgb(x, y);
      RGBQUAD out;
      if (replace) {
        out = WithHueAndSaturation(old, hue, saturation);
      } else {
        const RGBQUAD c = HslToRgb(Hsl(hue, saturation, GrayOf(old)));
        // For example, c = 200, old = 100 and a = b = 128 give (25600 + 12800) >> 8 = 150.
        out.rgbRed = static_cast<BYTE>((c.rgbRed * a + old.rgbRed * b) >> 8);
        out.rgbGreen = static_cast<BYTE>((c.rgbGreen * a + old.rgbGreen * b) >> 8);
        out.rgbBlue = static_cast<BYTE>((c.rgbBlue * a + old.rgbBlue * b) >> 8);
        out.rgbReserved = 0;
      }
      SetPixelColorFast(x, y, out, false);
    }
  }
  return true;
}

void CxRaster::SetHuePalette(float correction) {
  if (!IsPaletteImage()) return;
  const DWORD n = GetColorCount();
  // A one-entry palette has no spread; its single entry takes hue 0.
  const unsigned step = n > 1 ? 255u / (n - 1) : 0u;
  RGBQUAD* pal = PaletteEntries();
  for (DWORD i = 0; i < n; ++i) {
    const double h = std::trunc(static_cast<double>(step) * (static_cast<double>(correction) * i));
    // Large or negative products wrap on the hue circle as an 8-bit value would.
    double wrapped = std::isfinite(h) ? std::fmod(h, 256.0) : 0.0;
    // fmod keeps the sign of h, so -10 becomes 246, and a non-finite product becomes hue 0.
    if (wrapped < 0.0) wrapped += 256.0;
    // Every entry gets the same saturation (240) and lightness (120); only the hue varies.
    RGBQUAD out = HslToRgb(Hsl(static_cast<BYTE>(wrapped), 240, 120));
    out.rgbReserved = 0;
    pal[i] = out;
  }
}
