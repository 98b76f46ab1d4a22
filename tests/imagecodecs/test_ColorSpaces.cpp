/*
 * Checks the colour-space helpers on fixed inputs. RgbToHsl packs hue, saturation and lightness
 * into the red, green and blue bytes. HueToRgbComponent chooses a segment from a hue given in
 * degrees. Each inverse transform returns pixels whose fourth byte is zero. Every test builds its
 * own RgbQuad values, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include "imagecodecs/ColorSpaces.h"

TEST(ColorSpaces, GreysHaveNoHueOrSaturation) {
  for (int v : {0, 1, 100, 127, 128, 254, 255}) {
    const RGBQUAD hsl = RgbToHsl(RgbQuad(static_cast<BYTE>(v), static_cast<BYTE>(v), static_cast<BYTE>(v)));
    // Greys get the same hue byte, 170, as pure blue in the next test, so only the zero saturation
    // marks them as grey.
    EXPECT_EQ(hsl.rgbRed, 170);
    EXPECT_EQ(hsl.rgbGreen, 0);
    // Lightness rounds (max + min) / 2 onto 0..255. For v = 100: 201 * 255 / 510 = 100.5, which
    // truncates to 100. For v = 255: 511 * 255 / 510 gives 255.
    EXPECT_EQ(hsl.rgbBlue, ((2 * v + 1) * 255) / 510);
    const RGBQUAD back = HslToRgb(hsl);
    EXPECT_EQ(back.rgbRed, back.rgbGreen);
    EXPECT_EQ(back.rgbGreen, back.rgbBlue);
  }
}

TEST(ColorSpaces, PureBlueInHsl) {
  const RGBQUAD hsl = RgbToHsl(RgbQuad(0, 0, 255));
  EXPECT_EQ(hsl.rgbRed, 170);
  EXPECT_EQ(hsl.rgbGreen, 255);
  EXPECT_EQ(hsl.rgbBlue, 128);
  EXPECT_EQ(hsl.rgbReserved, 0);
}

TEST(ColorSpaces, HueWrapsInEightBits) {
  // Red with a little blue: Bdelta - Gdelta is negative and wraps below 256.
  const RGBQUAD hsl = RgbToHsl(RgbQuad(255, 0, 40));
  EXPECT_GT(hsl.rgbRed, 240);
}

TEST(ColorSpaces, HueComponentSegments) {
  // The expected values follow p + (q - p) * h / 60 below 60 degrees, q up to 180, p + (q - p) *
  // (240 - h) / 60 up to 240, and p above that. So 30 gives 0.2 + 0.6 * 0.5 = 0.5, and 210 gives
  // 0.5 as well.
  EXPECT_FLOAT_EQ(HueToRgbComponent(0.2f, 0.8f, 30.0f), 0.5f);
  EXPECT_FLOAT_EQ(HueToRgbComponent(0.2f, 0.8f, 100.0f), 0.8f);
  EXPECT_FLOAT_EQ(HueToRgbComponent(0.2f, 0.8f, 210.0f), 0.5f);
  EXPECT_FLOAT_EQ(HueToRgbComponent(0.2f, 0.8f, 300.0f), 0.2f);
  EXPECT_FLOAT_EQ(HueToRgbComponent(0.2f, 0.8f, 390.0f), 0.5f);  // wraps once
  // Negative hues wrap upward: -150 + 360 = 210, which gives 0.5.
  EXPECT_FLOAT_EQ(HueToRgbComponent(0.2f, 0.8f, -150.0f), 0.5f);
}

TEST(ColorSpaces, YuvOfGreyIsCentred) {
  const RGBQUAD yuv = RgbToYuv(RgbQuad(90, 90, 90));
  EXPECT_NEAR(yuv.rgbRed, 90, 1);
  EXPECT_NEAR(yuv.rgbGreen, 128, 1);
  EXPECT_NEAR(yuv.rgbBlue, 128, 1);
}

TEST(ColorSpaces, ConversionsStayInByteRange) {
  // Extreme inputs of the inverse transforms clamp instead of wrapping.
  const RGBQUAD extremes[] = {RgbQuad(255, 0, 0), RgbQuad(0, 255, 255), RgbQuad(255, 255, 0), RgbQuad(0, 0, 255)};
  for (const RGBQUAD& e : extremes) {
    for (auto f : {YuvToRgb, YiqToRgb, XyzToRgb, HslToRgb}) {
      const RGBQUAD o = f(e);
      EXPECT_EQ(o.rgbReserved, 0);
    }
  }
  const RGBQUAD hot = YuvToRgb(RgbQuad(255, 255, 0));  // Y 255, U 255, V 0
  EXPECT_EQ(hot.rgbBlue, 255);
  EXPECT_EQ(hot.rgbRed, 75);  // 255 + 1.403 * (0 - 128) = 75.4
}

TEST(ColorSpaces, ColorRefFormTakesRedAsHue) {
  // The COLORREF form reads its red, green and blue bytes as hue, saturation and lightness,
  // exactly as the RGBQUAD form does.
  const RGBQUAD a = HslToRgbFromColorRef(RGB(0, 255, 128));
  const RGBQUAD b = HslToRgb(RgbQuad(0, 255, 128));
  EXPECT_EQ(RgbQuadToColorRef(a), RgbQuadToColorRef(b));
  EXPECT_GE(a.rgbRed, 254);  // truncation of a float that lands a hair below 255
}
