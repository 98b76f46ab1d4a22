#pragma once
// Colour-space arithmetic of the image library. A colour in another space travels in the
// bytes of an RGBQUAD: first component in rgbRed, second in rgbGreen, third in rgbBlue, the
// fourth byte 0. HSL components use 0..255 for all three (hue 255 = 360 degrees); U, V, I and
// Q are offset by 128.
#include "platform/WinTypes.h"

// Colour-space codes of Combine.
enum ColorSpace : int {
  ColorSpaceRgb = 0,
  ColorSpaceHsl = 1,
  ColorSpaceYuv = 2,
  ColorSpaceYiq = 3,
  ColorSpaceXyz = 4,
};

RGBQUAD RgbToHsl(RGBQUAD rgb);
RGBQUAD HslToRgb(RGBQUAD hsl);
RGBQUAD RgbToYuv(RGBQUAD rgb);
RGBQUAD YuvToRgb(RGBQUAD yuv);
RGBQUAD RgbToYiq(RGBQUAD rgb);
RGBQUAD YiqToRgb(RGBQUAD yiq);
RGBQUAD RgbToXyz(RGBQUAD rgb);
RGBQUAD XyzToRgb(RGBQUAD xyz);
// One RGB component of a hue (degrees) between the levels m1 and m2.
float HueToRgbComponent(float m1, float m2, float hue);
// The COLORREF's red, green and blue bytes taken as H, S, L.
RGBQUAD HslToRgbFromColorRef(COLORREF hsl);

// Converts the three component bytes of space `space` to RGB; unknown codes leave them as RGB.
RGBQUAD ColorSpaceToRgb(RGBQUAD color, int space);
