// Colour-space conversions. The constants are the single-precision values of the original
// coefficients used in double arithmetic, so results match the library's tables bit for bit.
#include "imagecodecs/ColorSpaces.h"

#include <algorithm>
#include <cmath>

namespace {

// Truncates toward zero before clamping, so 254.9 gives 254 and -0.7 gives 0. Every conversion
// below therefore rounds down rather than to nearest.
BYTE ClampByte(double v) {
  const double t = std::trunc(v);
  if (t <= 0.0) return 0;
  if (t >= 255.0) return 255;
  return static_cast<BYTE>(t);
}

// Puts the first component in rgbRed and the third in rgbBlue, because an RGBQUAD initialiser
// lists blue, green, red, then the reserved byte.
RGBQUAD Components(BYTE first, BYTE second, BYTE third) { return RGBQUAD{third, second, first, 0}; }

// Single-precision coefficient widened to double, as the conversions are defined.
constexpr double F(float v) { return static_cast<double>(v); }

}  // namespace

RGBQUAD RgbToHsl(RGBQUAD rgb) {
  const int r = rgb.rgbRed;
  const int g = rgb.rgbGreen;
  const int b = rgb.rgbBlue;
  const int cmax = std::max(r, std::max(g, b));
  const int cmin = std::min(r, std::min(g, b));
  // Rounded midpoint of the extremes on the 0..255 scale: max 255 and min 0 give (255*255+255)/510
  // = 128.
  const int l = ((cmax + cmin) * 255 + 255) / 510;
  // Greys answer hue 170 and saturation 0 before any division, which also keeps range and d above
  // zero below.
  if (cmax == cmin) {
    return Components(170, 0, static_cast<BYTE>(l));
  }
  const int range = cmax - cmin;
  // The divisor is the sum of the extremes in the dark half and their distance from 510 in the
  // light half, so s stays within 0..255 and the min below only guards it; pure red has d = 255
  // and s = 255.
  const int d = (l <= 127) ? (cmax + cmin) : (510 - cmax - cmin);
  const int s = (range * 255 + d / 2) / d;
  // Each channel's distance from the maximum, scaled so the full range is 42 steps, a sixth of the
  // 255-step hue circle; pure red gives rd 0 and gd = bd = 42.
  const int rd = ((cmax - r) * 42 + range / 2) / range;
  const int gd = ((cmax - g) * 42 + range / 2) / range;
  const int bd = ((cmax - b) * 42 + range / 2) / range;
  int h;
  // Sectors start at 0, 85 and 170 for a red, green or blue maximum; a negative red-sector hue
  // wraps through & 0xFF, so rgb(255,0,128) gives bd 21, gd 42, h -21, stored as 235.
  if (r == cmax) {
    h = bd - gd;
  } else if (g == cmax) {
    h = 85 + rd - bd;
  } else {
    h = 170 + gd - rd;
  }
  return Components(static_cast<BYTE>(h & 0xFF), static_cast<BYTE>(std::min(s, 255)), static_cast<BYTE>(l));
}

// One wrap is enough for the h+120 and h-120 arguments HslToRgb passes with h in 0..360. The level
// rises from m1 to m2 over the first 60 degrees, holds m2 up to 180, falls back to m1 by 240 and
// stays at m1 after that.
float HueToRgbComponent(float m1, float m2, float hue) {
  if (hue > 360.0f) {
    hue -= 360.0f;
  } else if (hue < 0.0f) {
    hue += 360.0f;
  }
  if (hue < 60.0f) return m1 + (m2 - m1) * hue / 60.0f;
  if (hue < 180.0f) return m2;
  if (hue < 240.0f) return m1 + (m2 - m1) * (240.0f - hue) / 60.0f;
  return m1;
}

RGBQUAD HslToRgb(RGBQUAD hsl) {
  // Hue byte 255 maps to 360 degrees.
  const float h = static_cast<float>(hsl.rgbRed) * 360.0f / 255.0f;
  const float s = static_cast<float>(hsl.rgbGreen) / 255.0f;
  const float l = static_cast<float>(hsl.rgbBlue) / 255.0f;
  const float m2 = (l <= 0.5f) ? l * (1.0f + s) : l + s - l * s;
  const float m1 = 2.0f * l - m2;
  // With zero saturation m2 and m1 both equal l, so every channel is the lightness.
  if (s == 0.0f) {
    const BYTE v = ClampByte(l * 255.0f);
    return RGBQUAD{v, v, v, 0};
  }
  // Red is taken 120 degrees ahead of the hue and blue 120 behind; at h = 0 red falls on the m2
  // plateau and blue wraps to 240, where it is m1.
  const BYTE r = ClampByte(255.0f * HueToRgbComponent(m1, m2, h + 120.0f));
  const BYTE g = ClampByte(255.0f * HueToRgbComponent(m1, m2, h));
  const BYTE b = ClampByte(255.0f * HueToRgbComponent(m1, m2, h - 120.0f));
  return RGBQUAD{b, g, r, 0};
}

RGBQUAD HslToRgbFromColorRef(COLORREF hsl) { return HslToRgb(ColorRefToRgbQuad(hsl)); }

RGBQUAD RgbToYuv(RGBQUAD rgb) {
  const double r = rgb.rgbRed, g = rgb.rgbGreen, b = rgb.rgbBlue;
  // Y is truncated to a byte before U and V use it, so the chroma differences come from the stored
  // luma; black gives Y 0 and U, V 128.
  const BYTE y = ClampByte(F(0.299f) * r + F(0.587f) * g + F(0.114f) * b);
  const BYTE u = ClampByte((b - y) * F(0.565f) + 128.0);
  const BYTE v = ClampByte((r - y) * F(0.713f) + 128.0);
  return Components(y, u, v);
}

RGBQUAD YuvToRgb(RGBQUAD yuv) {
  const double y = yuv.rgbRed;
  // Removes the 128 offsets that RgbToYuv adds before the inverse matrix is applied.
  const double u = yuv.rgbGreen - 128.0;
  const double v = yuv.rgbBlue - 128.0;
  const BYTE r = ClampByte(y + F(1.403f) * v);
  const BYTE g = ClampByte(y - F(0.344f) * u - F(0.714f) * v);
  const BYTE b = ClampByte(y + F(1.770f) * u);
  return RGBQUAD{b, g, r, 0};
}

RGBQUAD RgbToYiq(RGBQUAD rgb) {
  const double r = rgb.rgbRed, g = rgb.rgbGreen, b = rgb.rgbBlue;
  const BYTE y = ClampByte(F(0.2992f) * r + F(0.5868f) * g + F(0.114f) * b);
  const BYTE i = ClampByte(F(0.596f) * r - F(0.2742f) * g - F(0.3219f) * b + 128.0);
  const BYTE q = ClampByte(F(0.2109f) * r - F(0.5229f) * g + F(0.312f) * b + 128.0);
  return Components(y, i, q);
}

RGBQUAD YiqToRgb(RGBQUAD yiq) {
  const double y = yiq.rgbRed;
  const double i = yiq.rgbGreen - 128.0;
  const double q = yiq.rgbBlue - 128.0;
  const BYTE r = ClampByte(y + F(0.956f) * i + F(0.621f) * q);
  const BYTE g = ClampByte(y - F(0.273f) * i - F(0.647f) * q);
  const BYTE b = ClampByte(y - F(1.104f) * i + F(1.701f) * q);
  return RGBQUAD{b, g, r, 0};
}

RGBQUAD RgbToXyz(RGBQUAD rgb) {
  const double r = rgb.rgbRed, g = rgb.rgbGreen, b = rgb.rgbBlue;
  // The sums stay inside 0..255; the clamp only guards the last float ulp.
  const BYTE x = ClampByte(F(0.412453f) * r + F(0.35758f) * g + F(0.180423f) * b);
  const BYTE y = ClampByte(F(0.212671f) * r + F(0.71516f) * g + F(0.072169f) * b);
  // Z is scaled by 0.9184837; XyzToRgb multiplies the stored Z by 1.088751 to undo this scaling.
  const BYTE z = ClampByte((F(0.019334f) * r + F(0.119193f) * g + F(0.950227f) * b) * F(0.9184837f));
  return Components(x, y, z);
}

RGBQUAD XyzToRgb(RGBQUAD xyz) {
  const double x = xyz.rgbRed;
  const double y = xyz.rgbGreen;
  const double z = xyz.rgbBlue * 1.088751;
  const BYTE r = ClampByte(F(3.240479f) * x - F(1.53715f) * y - F(0.498535f) * z);
  const BYTE g = ClampByte(F(-0.969256f) * x + F(1.875992f) * y + F(0.041556f) * z);
  const BYTE b = ClampByte(F(0.055648f) * x - F(0.204043f) * y + F(1.057311f) * z);
  return RGBQUAD{b, g, r, 0};
}

RGBQUAD ColorSpaceToRgb(RGBQUAD color, int space) {
  switch (space) {
    case ColorSpaceHsl: return HslToRgb(color);
    case ColorSpaceYuv: return YuvToRgb(color);
    case ColorSpaceYiq: return YiqToRgb(color);
    case ColorSpaceXyz: return XyzToRgb(color);
    // ColorSpaceRgb and any unlisted code land here: the components stay in their places and only
    // the fourth byte is set to 0.
    default: return RGBQUAD{color.rgbBlue, color.rgbGreen, color.rgbRed, 0};
  }
}
