// Mixing a second image into this one and pasting.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/imagecodecs/PixelOpsFixtures.h"

// Each case pairs a MixImage operation code with a per-channel reference. Code 0 adds and clips at
// 255; 1, 2 and 3 are and, xor and or; 7 subtracts and clips at 0; 10 averages, rounding down. For
// op 0, d = 200 and s = 100 give min(300, 255) = 255.
TEST(MixImage, PerChannelOperationsMatchReference) {
  struct Case {
    int op;
    int (*f)(int, int);
  };
  const Case cases[] = {
      {0, [](int d, int s) { return std::min(d + s, 255); }}, {1, [](int d, int s) { return d & s; }},
      {2, [](int d, int s) { return d ^ s; }},                {3, [](int d, int s) { return d | s; }},
      {7, [](int d, int s) { return std::max(d - s, 0); }},   {10, [](int d, int s) { return (d + s) >> 1; }},
  };
  for (const Case& c : cases) {
    CxRaster dest, source;
    MakeRgbImage(dest, 5, 4, Pattern);
    // The source reads the pattern with x and y swapped and x shifted by 3, so the two images are
    // built from different inputs to the same pattern.
    MakeRgbImage(source, 5, 4, [](LONG x, LONG y) { return Pattern(y, x + 3); });
    // MixImage writes into dest, so the reference takes the destination's old colours from this
    // copy made beforehand.
    CxRaster before(dest);
    dest.MixImage(source, c.op, 0, 0, false);
    for (LONG y = 0; y < 4; ++y) {
      for (LONG x = 0; x < 5; ++x) {
        const RGBQUAD d = before.GetPixelColor(x, y), s = source.GetPixelColor(x, y), r = dest.GetPixelColor(x, y);
        EXPECT_EQ(r.rgbRed, c.f(d.rgbRed, s.rgbRed)) << "op " << c.op;
        EXPECT_EQ(r.rgbGreen, c.f(d.rgbGreen, s.rgbGreen)) << "op " << c.op;
        EXPECT_EQ(r.rgbBlue, c.f(d.rgbBlue, s.rgbBlue)) << "op " << c.op;
      }
    }
  }
}

// A 3 x 3 white source added to a 6 x 5 image changes only the overlapping corner, since any
// channel plus 255 clips to white. The image then mixed with itself by op 7 must end black, d - d
// = 0, although source and destination are one object.
TEST(MixImage, WhiteAddAndSelfSubtract) {
  CxRaster image, white;
  MakeRgbImage(image, 6, 5, Pattern);
  MakeFlatRgb(white, 3, 3, RgbQuad(255, 255, 255));
  image.MixImage(white, 0, 0, 0, false);
  for (LONG y = 0; y < 5; ++y) {
    for (LONG x = 0; x < 6; ++x) {
      const bool overlap = x < 3 && y < 3;
      if (overlap) EXPECT_TRUE(SameColour(image.GetPixelColor(x, y), RgbQuad(255, 255, 255)));
      else EXPECT_TRUE(SameColour(image.GetPixelColor(x, y), Pattern(x, y)));
    }
  }
  CxRaster self;
  MakeRgbImage(self, 4, 4, Pattern);
  self.MixImage(self, 7, 0, 0, false);
  for (const RGBQUAD& c : Colours(self)) EXPECT_TRUE(SameColour(c, RgbQuad(0, 0, 0)));
}

TEST(MixImage, OffsetsAndUnknownOperation) {
  CxRaster image, source;
  MakeRgbImage(image, 6, 4, Pattern);
  MakeFlatRgb(source, 4, 4, RgbQuad(255, 255, 255));
  CxRaster before(image);
  image.MixImage(source, 0, 10, 0, false);  // offset past the source: nothing mixes
  EXPECT_TRUE(SameColours(image, before));
  // 12 is none of the operation codes used above, and the test expects it to leave the image as it
  // was.
  image.MixImage(source, 12, 0, 0, false);
  EXPECT_TRUE(SameColours(image, before));
  image.MixImage(source, 0, 2, 1, false);  // this (x, y) takes source (x + 2, y + 1)
  for (LONG y = 0; y < 4; ++y) {
    for (LONG x = 0; x < 6; ++x) {
      // Source (x + 2, y + 1) exists only for x 0..1 and y 0..2. Those pixels turn white; every
      // other pixel keeps its colour, which is white only where it already was.
      const bool mixed = x + 2 < 4 && y + 1 < 4;
      EXPECT_EQ(SameColour(image.GetPixelColor(x, y), RgbQuad(255, 255, 255)),
                mixed || SameColour(before.GetPixelColor(x, y), RgbQuad(255, 255, 255)))
          << x << "," << y;
    }
  }
  image.MixImage(source, 0, -0x7fffffff, -0x7fffffff, false);  // far offsets stay safe
}

// Op 9 weights the source by its own alpha. Over black, white at alpha 51 gives 255 * 51 / 255 =
// 51, and at alpha 255 it gives the full 255.
TEST(MixImage, BlendBySourceAlpha) {
  CxRaster dest, source;
  MakeFlatRgb(dest, 2, 1, RgbQuad(0, 0, 0));
  MakeFlatRgb(source, 2, 1, RgbQuad(255, 255, 255));
  ASSERT_TRUE(source.CreateAlphaPlane());
  source.SetAlphaAt(0, 0, 51);
  source.SetAlphaAt(1, 0, 255);
  dest.MixImage(source, 9, 0, 0, false);
  EXPECT_EQ(dest.GetPixelColor(0, 0).rgbRed, 51);
  EXPECT_EQ(dest.GetPixelColor(1, 0).rgbRed, 255);
}

TEST(MixImage, AlphaCompositeAndMask) {
  CxRaster dest, source;
  MakeFlatRgb(dest, 1, 1, RgbQuad(0, 0, 0));
  ASSERT_TRUE(dest.CreateAlphaPlane());
  MakeFlatRgb(source, 1, 1, RgbQuad(200, 200, 200));
  ASSERT_TRUE(source.CreateAlphaPlane());
  source.SetAlphaAt(0, 0, 128);
  dest.MixImage(source, 11, 0, 0, true);
  // F = (127 * 255) >> 8 = 126, G = 254, value = 200 * 128 / 254.
  const RGBQUAD c = dest.GetPixelColor(0, 0, true);
  EXPECT_EQ(c.rgbRed, 200 * 128 / 254);
  EXPECT_EQ(c.rgbReserved, 254);

  // Op 4 uses the source as a mask. Where the mask pixel is black, the destination takes its
  // background colour (9, 8, 7); where any channel is non-zero, here blue 1, the pattern stays.
  CxRaster masked, mask;
  MakeRgbImage(masked, 2, 1, Pattern);
  MakeRgbImage(mask, 2, 1, [](LONG x, LONG) { return x == 0 ? RgbQuad(0, 0, 0) : RgbQuad(0, 0, 1); });
  masked.SetBackgroundColor(RgbQuad(9, 8, 7));
  masked.MixImage(mask, 4, 0, 0, false);
  EXPECT_TRUE(SameColour(masked.GetPixelColor(0, 0), RgbQuad(9, 8, 7)));
  EXPECT_TRUE(SameColour(masked.GetPixelColor(1, 0), Pattern(1, 0)));
}

TEST(MixImage, CancelStops) {
  CxRaster image, source;
  MakeRgbImage(image, 4, 4, Pattern);
  MakeFlatRgb(source, 4, 4, RgbQuad(255, 255, 255));
  CxRaster before(image);
  // Cancel is set before the call, so MixImage must return without changing a pixel.
  image.SetCancel(1);
  image.MixImage(source, 0, 0, 0, false);
  EXPECT_TRUE(SameColours(image, before));
}

// Pasting at (3, -1) maps this (x, y) to source (x - 3, y + 1). Only x = 3 with y 0..1 takes (200,
// 100, 50): x = 4 lands on source column 1, which is background index 0 and is skipped, and y = 2
// maps to source row 3, which is outside.
TEST(PasteImage, OnlyOverlapAndBackgroundSkipped) {
  CxRaster image, source;
  MakeFlatRgb(image, 5, 5, RgbQuad(0, 0, 0));
  MakeIndexImage(source, 3, 3, 8, [](LONG x, LONG) { return static_cast<BYTE>(x == 1 ? 0 : 1); });
  source.SetPaletteColor(0, 10, 10, 10, 0);
  source.SetPaletteColor(1, 200, 100, 50, 0);
  source.SetBackgroundIndex(0);
  image.PasteImage(source, 3, -1);
  for (LONG y = 0; y < 5; ++y) {
    for (LONG x = 0; x < 5; ++x) {
      const LONG sx = x - 3, sy = y + 1;
      const bool pasted = sx >= 0 && sx < 3 && sy < 3 && sx != 1;
      EXPECT_TRUE(SameColour(image.GetPixelColor(x, y), pasted ? RgbQuad(200, 100, 50) : RgbQuad(0, 0, 0)))
          << x << "," << y;
    }
  }
  // Offsets at the LONG maximum put the source wholly outside the image; nothing is checked beyond
  // the call returning.
  image.PasteImage(source, 0x7fffffff, 0x7fffffff);
}

TEST(PasteImage, OntoItselfVisitsColumnsOuter) {
  // The source is the image being written, so pixels pasted earlier are read again: the
  // result depends on the visiting order, columns outer and rows inner.
  const LONG w = 4, h = 4;
  for (const POINT offset : {POINT{1, -1}, POINT{-1, 1}, POINT{1, 1}, POINT{0, 2}}) {
    CxRaster image;
    MakeGreyImage(image, w, h, [](LONG x, LONG y) { return x * 16 + y; });
    BYTE expected[h][w];
    for (LONG y = 0; y < h; ++y) {
      for (LONG x = 0; x < w; ++x) expected[y][x] = image.GetPixelIndex(x, y);
    }
    // The expected grid is updated in place in the same order, so a value already moved can move
    // again. With offset (1, 1), pixel (0, 0) goes to (1, 1), and when the loop reaches (1, 1) it
    // carries that same value on to (2, 2).
    for (LONG x = 0; x < w; ++x) {
      for (LONG y = 0; y < h; ++y) {
        const LONG tx = x + offset.x, ty = y + offset.y;
        if (tx >= 0 && tx < w && ty >= 0 && ty < h) expected[ty][tx] = expected[y][x];
      }
    }
    image.PasteImage(image, offset.x, offset.y);
    for (LONG y = 0; y < h; ++y) {
      for (LONG x = 0; x < w; ++x) {
        EXPECT_EQ(image.GetPixelIndex(x, y), expected[y][x]) << offset.x << "," << offset.y << " at " << x << "," << y;
      }
    }
  }
}
