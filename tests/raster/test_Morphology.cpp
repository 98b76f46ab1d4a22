// Despeckle, erosion and dilation, palette remapping, region growing and boundary correction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "raster/CorrectBoundariesByTemplates.h"
#include "raster/DespeckleBW.h"
#include "raster/ErodeDilateStep.h"
#include "raster/GrowRegionFromSeed.h"
#include "raster/RemapToPalette.h"
#include "tests/raster/RasterTestImages.h"

namespace {

// Counts the pixels whose palette index equals index. It is used to measure how far ink spread or
// shrank.
int Count(const CxRaster& image, int index) {
  int n = 0;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      n += image.GetPixelIndex(x, y) == index ? 1 : 0;
    }
  }
  return n;
}

// Lists the indices in row order from y = 0, so two whole images can be compared with one
// equality.
std::vector<int> Indices(const CxRaster& image) {
  std::vector<int> v;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      v.push_back(image.GetPixelIndex(x, y));
    }
  }
  return v;
}

// About one pixel in three gets index 0 and the rest get 1. The seed fixes the pattern, so every
// run sees the same image.
void RandomBW(CxRaster& image, int w, int h, unsigned seed) {
  MakeBW(image, w, h);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      image.SetPixelIndex(x, y, rng() % 3 == 0 ? 0 : 1);
    }
  }
}

// The despeckle rule counted pixel by pixel.
std::vector<int> SlowDespeckle(const CxRaster& image, int r, double threshold, int ink) {
  const int w = image.GetWidth();
  const int h = image.GetHeight();
  std::vector<int> out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int count = 0;
      // The window has (2r+1)^2 cells. Cells outside the image never count as ink but still sit in
      // the denominator, so a border pixel needs more of its inside neighbours to stay ink.
      for (int j = y - r; j <= y + r; ++j) {
        for (int i = x - r; i <= x + r; ++i) {
          count += image.IsInside(i, j) && image.GetPixelIndex(i, j) == ink ? 1 : 0;
        }
      }
      // For example, r = 1 with two ink cells gives 2/9 = 0.222.
      const double share = static_cast<double>(count) / ((2 * r + 1) * (2 * r + 1));
      // With >=, a share exactly at the threshold keeps ink. A threshold of 0 makes every pixel
      // ink, and one above 1, or NaN, makes none ink.
      out.push_back(share >= threshold ? ink : 1 - ink);
    }
  }
  return out;
}

}  // namespace

TEST(DespeckleBW, ThresholdEdgeCases) {
  CxRaster image;
  RandomBW(image, 21, 13, 1);
  const std::vector<int> before = Indices(image);
  CxRaster copy(image);
  // Radius 0 is a 1 x 1 window, so every share is 0 or 1 and any threshold in (0, 1] leaves the
  // image as it was.
  DespeckleBW(copy, 0, 0.5);
  EXPECT_EQ(Indices(copy), before);
  copy = image;
  DespeckleBW(copy, 0, 1.0);
  EXPECT_EQ(Indices(copy), before);
  copy = image;
  // Threshold 0 lets every share pass, so all 21 * 13 = 273 pixels become ink, index 0.
  DespeckleBW(copy, 2, 0.0);
  EXPECT_EQ(Count(copy, 0), 21 * 13);
  copy = image;
  // 1.01 is above any possible share, so all 273 pixels become background, index 1.
  DespeckleBW(copy, 2, 1.01);
  EXPECT_EQ(Count(copy, 1), 21 * 13);
}

TEST(DespeckleBW, IsolatedPixelGoesAndGapFills) {
  CxRaster image;
  MakeBW(image, 9, 9);
  // One ink pixel stands alone at (2,2); two others sit at (6,5) and (6,7), with a one-pixel gap
  // at (6,6).
  image.SetPixelIndex(2, 2, 0);
  image.SetPixelIndex(6, 5, 0);
  image.SetPixelIndex(6, 7, 0);
  DespeckleBW(image, 1, 0.2);
  // (2,2) sees only itself, a share of 1/9 = 0.111, which is below 0.2, so it clears.
  EXPECT_EQ(image.GetPixelIndex(2, 2), 1);
  EXPECT_EQ(image.GetPixelIndex(6, 6), 0);  // two ink neighbours: 2/9 >= 0.2
}

TEST(DespeckleBW, MatchesSlowCountIncludingBorders) {
  // Radius 20 exceeds the 33 x 17 image, so the larger windows overrun every border.
  for (int r : {1, 2, 5, 20}) {
    CxRaster image;
    RandomBW(image, 33, 17, 9 + r);
    const std::vector<int> expected = SlowDespeckle(image, r, 0.4, 0);
    DespeckleBW(image, r, 0.4);
    EXPECT_EQ(Indices(image), expected) << r;
  }
}

TEST(DespeckleBW, EquallyBrightPaletteTakesIndexOneAsInk) {
  CxRaster image;
  RandomBW(image, 12, 8, 5);
  image.SetPaletteColor(0, 90, 90, 90);
  image.SetPaletteColor(1, 90, 90, 90);
  // With both entries equally bright, the expected ink is index 1, so the slow rule is run with
  // ink 1.
  const std::vector<int> expected = SlowDespeckle(image, 1, 0.5, 1);
  DespeckleBW(image, 1, 0.5);
  EXPECT_EQ(Indices(image), expected);
}

TEST(DespeckleBW, OtherDepthsUntouched) {
  CxRaster image;
  MakeGrey(image, 4, 4, [](int x, int) { return x * 60; });
  // The image is 8-bit grey. Threshold 0 would turn every 1-bit pixel into ink, yet (3,0) keeps
  // its level 3 * 60 = 180.
  DespeckleBW(image, 1, 0.0);
  EXPECT_EQ(image.GetPixelIndex(3, 0), 180);
}

TEST(ErodeDilateStep, SinglePixelGrowsAndVanishes) {
  CxRaster image;
  MakeBW(image, 7, 7);
  // Index 1 is the light entry of this palette, and a positive step grows it.
  image.Clear(0);
  image.SetPixelIndex(3, 3, 1);
  CxRaster grown(image);
  // +3 grows the single pixel to its 3 x 3 block of 9 pixels: (2,4) falls inside it, while (1,3),
  // two columns away, stays 0.
  ErodeDilateStep(grown, 3);
  EXPECT_EQ(Count(grown, 1), 9);
  EXPECT_EQ(grown.GetPixelIndex(2, 4), 1);
  EXPECT_EQ(grown.GetPixelIndex(1, 3), 0);
  // -3 shrinks ink of index 1, and a single pixel has no 3 x 3 block to survive in, so it
  // vanishes.
  ErodeDilateStep(image, -3);
  EXPECT_EQ(Count(image, 1), 0);
}

TEST(ErodeDilateStep, BorderWindowIsClipped) {
  CxRaster image;
  MakeBW(image, 5, 5);
  image.Clear(0);
  image.SetPixelIndex(0, 0, 1);
  // At the corner the 3 x 3 window is clipped to 2 x 2, so 4 pixels.
  ErodeDilateStep(image, 3);
  EXPECT_EQ(Count(image, 1), 4);
  CxRaster full;
  MakeBW(full, 5, 5);
  ErodeDilateStep(full, -3);
  EXPECT_EQ(Count(full, 1), 25);  // outside takes no part: nothing erodes from the border
}

TEST(ErodeDilateStep, InkFollowsTheDarkerEntry) {
  // Palette 0 white, 1 black: +3 grows the light entry, which is index 0 here.
  CxRaster image;
  MakeBW(image, 7, 7);
  image.SetPaletteColor(0, 255, 255, 255);
  image.SetPaletteColor(1, 0, 0, 0);
  image.Clear(1);
  image.SetPixelIndex(3, 3, 0);
  // +3 grows the white pixel at index 0 to 9 pixels, and -3 then shrinks the block back to the
  // centre pixel alone.
  ErodeDilateStep(image, 3);
  EXPECT_EQ(Count(image, 0), 9);
  ErodeDilateStep(image, -3);
  EXPECT_EQ(Count(image, 0), 1);
}

TEST(ErodeDilateStep, ColourImagesTakeChannelExtremes) {
  CxRaster image(5, 5, 24);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      image.SetPixelColor(x, y, RGBQUAD{10, 20, 30, 0});
    }
  }
  // RGBQUAD fields run blue, green, red, so the centre has blue 200, green 5 and red 30.
  image.SetPixelColor(2, 2, RGBQUAD{200, 5, 30, 0});
  CxRaster maxed(image);
  // +3 takes per-channel maxima: (1,1) touches the centre and gets blue 200 while green stays 20;
  // (0,0) is two cells away and keeps blue 10.
  ErodeDilateStep(maxed, 3);
  const RGBQUAD m = maxed.GetPixelColor(1, 1, false);
  EXPECT_EQ(m.rgbBlue, 200);
  EXPECT_EQ(m.rgbGreen, 20);
  EXPECT_EQ(maxed.GetPixelColor(0, 0, false).rgbBlue, 10);
  // -3 takes per-channel minima: at (3,3) green drops to the centre's 5, and blue keeps the
  // smaller 10.
  ErodeDilateStep(image, -3);
  EXPECT_EQ(image.GetPixelColor(3, 3, false).rgbGreen, 5);
  EXPECT_EQ(image.GetPixelColor(3, 3, false).rgbBlue, 10);
}

TEST(ErodeDilateStep, MatchesSlowWindowsOfEverySize) {
  std::mt19937 rng(21);
  // Even sizes make an uneven window. For k = 2, n = 1, the window covers columns x-1..x+1 but
  // only rows y-1..y; for k = 4 it covers columns x-2..x+2 and rows y-2..y+1.
  for (int a : {2, 3, -3, 4, -5, 9}) {
    const int k = std::abs(a);
    const int n = k / 2;
    CxRaster bw;
    RandomBW(bw, 19, 14, static_cast<unsigned>(a + 40));
    CxRaster colour(17, 12, 24);
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 17; ++x) {
        colour.SetPixelColor(x, y, RGBQUAD{static_cast<BYTE>(rng()), static_cast<BYTE>(rng()), static_cast<BYTE>(rng()), 0});
      }
    }
    std::vector<int> expectedBW;
    for (int y = 0; y < bw.GetHeight(); ++y) {
      for (int x = 0; x < bw.GetWidth(); ++x) {
        bool any = false;
        for (int j = y - n; j <= y - n + k - 1; ++j) {
          for (int i = x - n; i <= x + n; ++i) {
            // Index 1 is white, the light entry: it grows with a > 0, index 0 with a < 0.
            any = any || (bw.IsInside(i, j) && bw.GetPixelIndex(i, j) == (a > 0 ? 1 : 0));
          }
        }
        // With a > 0, a pixel becomes 1 if any window cell is 1; with a < 0, it becomes 0 if any
        // cell is 0. Outside cells take no part.
        expectedBW.push_back(a > 0 ? (any ? 1 : 0) : (any ? 0 : 1));
      }
    }
    std::vector<RGBQUAD> expectedColour;
    for (int y = 0; y < colour.GetHeight(); ++y) {
      for (int x = 0; x < colour.GetWidth(); ++x) {
        // Each channel starts at the neutral value for max (0) or min (255), so clipped windows
        // reduce only over inside cells.
        int c[3] = {a > 0 ? 0 : 255, a > 0 ? 0 : 255, a > 0 ? 0 : 255};
        for (int j = y - n; j <= y - n + k - 1; ++j) {
          for (int i = x - n; i <= x + n; ++i) {
            if (!colour.IsInside(i, j)) {
              continue;
            }
            const RGBQUAD q = colour.GetPixelColor(i, j, false);
            // The channels are taken in blue, green, red order, the same order as the RGBQUAD
            // initialiser at the push below.
            const int v[3] = {q.rgbBlue, q.rgbGreen, q.rgbRed};
            for (int ch = 0; ch < 3; ++ch) {
              c[ch] = a > 0 ? std::max(c[ch], v[ch]) : std::min(c[ch], v[ch]);
            }
          }
        }
        expectedColour.push_back(RGBQUAD{static_cast<BYTE>(c[0]), static_cast<BYTE>(c[1]), static_cast<BYTE>(c[2]), 0});
      }
    }
    ErodeDilateStep(bw, a);
    EXPECT_EQ(Indices(bw), expectedBW) << a;
    ErodeDilateStep(colour, a);
    size_t i = 0;
    for (int y = 0; y < colour.GetHeight(); ++y) {
      for (int x = 0; x < colour.GetWidth(); ++x, ++i) {
        const RGBQUAD q = colour.GetPixelColor(x, y, false);
        ASSERT_EQ(RgbQuadToColorRef(q), RgbQuadToColorRef(expectedColour[i])) << a << " " << x << "," << y;
      }
    }
  }
}

TEST(ErodeDilateStep, PaletteImagesTakeTheNearestEntry) {
  CxRaster grey;
  MakeGrey(grey, 6, 6, [](int x, int y) { return x == 2 && y == 3 ? 200 : 10; });
  // The one 200 pixel at (2,3) spreads over its 3 x 3 block: 9 pixels at index 200, (3,4) among
  // them.
  ErodeDilateStep(grey, 3);
  int bright = 0;
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      bright += grey.GetPixelIndex(x, y) == 200 ? 1 : 0;
    }
  }
  EXPECT_EQ(bright, 9);
  EXPECT_EQ(grey.GetPixelIndex(3, 4), 200);
}

TEST(ErodeDilateOpenClose, PassCounts) {
  CxRaster image;
  MakeBW(image, 11, 11);
  image.Clear(0);
  image.SetPixelIndex(5, 5, 1);
  CxRaster twice(image);
  // The single pixel ends as a 5 x 5 block of 25 pixels, which is what two +3 passes would give.
  ErodeDilateOpenClose(twice, true, 2, 99);
  EXPECT_EQ(Count(twice, 1), 25);
  CxRaster opened(image);
  ErodeDilateOpenClose(opened, false, 99, -1);  // -3 removes the pixel, +3 has nothing to grow
  EXPECT_EQ(Count(opened, 1), 0);
  CxRaster closed(image);
  // Closing grows the pixel to 3 x 3, then the shrink returns exactly the original pixel.
  ErodeDilateOpenClose(closed, false, 99, 1);  // +3 then -3 gives the pixel back
  EXPECT_EQ(Count(closed, 1), 1);
  CxRaster none(image);
  // A last argument of 0 leaves the image unchanged.
  ErodeDilateOpenClose(none, false, 5, 0);
  EXPECT_EQ(Count(none, 1), 1);
}

TEST(RemapToPalette, CountsDecideTheDepth) {
  CxRaster image(4, 2, 24);
  for (int x = 0; x < 4; ++x) {
    // Row 0 varies in blue (0, 80, 160, 240) and row 1 in green, because the first RGBQUAD field
    // is blue.
    image.SetPixelColor(x, 0, RGBQUAD{static_cast<BYTE>(x * 80), 0, 0, 0});
    image.SetPixelColor(x, 1, RGBQUAD{0, static_cast<BYTE>(x * 80), 0, 0});
  }
  CxRaster copy(image);
  // 300 entries or no entries both return false and leave the image at 24 bpp.
  EXPECT_FALSE(RemapToPalette(copy, std::vector<RGBQUAD>(300, RGBQUAD{1, 2, 3, 0})));
  EXPECT_EQ(copy.GetBpp(), 24);
  EXPECT_FALSE(RemapToPalette(copy, {}));
  EXPECT_EQ(copy.GetBpp(), 24);
  // Two entries, black and pure blue, give 1 bpp. Blue 240 at (3,0) is nearer to entry 1, and
  // black at (0,1) takes entry 0.
  ASSERT_TRUE(RemapToPalette(copy, {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 0, 0, 0}}));
  EXPECT_EQ(copy.GetBpp(), 1);
  EXPECT_EQ(copy.GetPixelIndex(3, 0), 1);
  EXPECT_EQ(copy.GetPixelIndex(0, 1), 0);
  // Three colours without black: unused entries stay out of the choice.
  ASSERT_TRUE(RemapToPalette(image, {RGBQUAD{200, 0, 0, 0}, RGBQUAD{0, 200, 0, 0}, RGBQUAD{90, 90, 90, 0}}));
  // Three entries give 8 bpp. Black at (0,0) is nearer grey 90 (distance 24300) than either 200
  // entry (distance 40000), so it takes index 2.
  EXPECT_EQ(image.GetBpp(), 8);
  EXPECT_EQ(image.GetPixelIndex(0, 0), 2);
  EXPECT_EQ(image.GetPixelIndex(3, 0), 0);
  EXPECT_EQ(image.GetPixelIndex(3, 1), 1);
}

TEST(GrowRegionFromSeed, CopiesTheConnectedSimilarRegion) {
  CxRaster image(6, 3, 24);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x) {
      // Columns 0..2 hold levels 100, 104 and 108; columns 3..5 hold 250.
      const BYTE v = x < 3 ? static_cast<BYTE>(100 + 4 * x) : 250;
      image.SetPixelColor(x, y, RGBQUAD{v, v, v, 0});
    }
  }
  CxRaster out;
  // From seed (0,1) with 7, the region reaches (2,2) at 108 although that is 8 above the seed, so
  // neighbouring steps of 4 are what count. Column 3 at 250 stays out and reads 0 in out.
  ASSERT_TRUE(GrowRegionFromSeed(image, 0, 1, 7, out));
  EXPECT_EQ(out.GetPixelColor(2, 2, false).rgbBlue, 108);
  EXPECT_EQ(out.GetPixelColor(3, 1, false).rgbBlue, 0);
  // x = 6 and x = -1 lie outside the 6-wide image, so no region is grown.
  EXPECT_FALSE(GrowRegionFromSeed(image, 6, 0, 7, out));
  EXPECT_FALSE(GrowRegionFromSeed(image, -1, 0, 7, out));
}

TEST(CorrectBoundariesByTemplates, FirstTemplateMovesTheCentre) {
  // Side B cells of the first template around the centre (2, 2) of a 5 x 5 index image.
  const int bCells[][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}};
  for (int colourIsB : {0, 1}) {
    CxRaster index(5, 5, 8);
    index.SetPaletteColor(0, 0, 0, 0);
    index.SetPaletteColor(1, 200, 200, 200);
    index.Clear(0);
    for (const auto& c : bCells) {
      // The five B cells get index 1. The centre and every other cell stay 0.
      index.SetPixelIndex(2 + c[0], 2 + c[1], 1);
    }
    CxRaster colour(5, 5, 24);
    const BYTE v = colourIsB ? 180 : 0;
    colour.SetPixelColor(2, 2, RGBQUAD{v, v, v, 0});
    CorrectBoundariesByTemplates(colour, index);
    // The centre's index follows the colour image: black leaves it at 0, and grey 180, nearer
    // entry 1's 200, moves it to 1.
    EXPECT_EQ(index.GetPixelIndex(2, 2), colourIsB);
  }
}

TEST(Morphology, EdgeSizesMatchTheSlowRules) {
  // Single pixels, single rows and columns, odd widths around byte boundaries and a very
  // wide strip, for despeckle and for one pass each way.
  const int sizes[][2] = {{1, 1}, {1, 6}, {7, 1}, {9, 2}, {17, 3}, {6007, 2}};
  for (const auto& size : sizes) {
    const int w = size[0];
    const int h = size[1];
    for (int r : {0, 1, 3}) {
      CxRaster image;
      RandomBW(image, w, h, static_cast<unsigned>(w + h + r));
      const std::vector<int> expected = SlowDespeckle(image, r, 0.3, 0);
      DespeckleBW(image, r, 0.3);
      ASSERT_EQ(Indices(image), expected) << w << "x" << h << " r " << r;
    }
    for (int a : {3, -3}) {
      CxRaster image;
      RandomBW(image, w, h, static_cast<unsigned>(w * 3 + h));
      std::vector<int> expected;
      // One pass of +3 or -3 is a full 3 x 3 window, clipped at the borders.
      const int grow = a > 0 ? 1 : 0;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          bool any = false;
          for (int j = y - 1; j <= y + 1; ++j) {
            for (int i = x - 1; i <= x + 1; ++i) {
              any = any || (image.IsInside(i, j) && image.GetPixelIndex(i, j) == grow);
            }
          }
          expected.push_back(any ? grow : 1 - grow);
        }
      }
      ErodeDilateStep(image, a);
      ASSERT_EQ(Indices(image), expected) << w << "x" << h << " a " << a;
    }
  }
}

TEST(ErodeDilateStep, OneBitMatchesSlowWindowsAcrossWidthsAndPalettes) {
  // Every width up to three bytes and around a 64-bit word, windows narrower and wider than
  // the image, with ink at index 0 and at index 1.
  std::vector<int> widths;
  for (int w = 1; w <= 24; ++w) widths.push_back(w);
  for (int w : {63, 64, 65, 130}) widths.push_back(w);
  for (int w : widths) {
    for (int a : {1, -1, 2, -2, 3, -3, 6, -7, 41, -41}) {
      for (bool inkAtOne : {false, true}) {
        CxRaster image;
        RandomBW(image, w, 5, static_cast<unsigned>(w * 100 + a + 50));
        if (inkAtOne) {
          image.SetPaletteColor(0, 255, 255, 255);
          image.SetPaletteColor(1, 0, 0, 0);
        }
        const int k = std::abs(a);
        const int n = k / 2;
        // a > 0 grows the light entry, a < 0 the dark one.
        const int grow = (a > 0) != inkAtOne ? 1 : 0;
        std::vector<int> expected;
        for (int y = 0; y < 5; ++y) {
          for (int x = 0; x < w; ++x) {
            bool any = false;
            for (int j = y - n; j <= y - n + k - 1; ++j) {
              for (int i = x - n; i <= x + n; ++i) {
                any = any || (image.IsInside(i, j) && image.GetPixelIndex(i, j) == grow);
              }
            }
            expected.push_back(any ? grow : 1 - grow);
          }
        }
        ErodeDilateStep(image, a);
        ASSERT_EQ(Indices(image), expected) << "width " << w << " a " << a << " ink at one " << inkAtOne;
        // Bits past the last pixel stay clear.
        for (int y = 0; y < 5; ++y) {
          const BYTE* row = image.GetBits(static_cast<DWORD>(y));
          // A row of w pixels fills (w + 7) / 8 bytes. For w = 13 that is 2 bytes, and bits 13..15
          // are padding.
          const int bytes = (w + 7) / 8;
          for (int bit = w; bit < bytes * 8; ++bit) {
            // Bit 0 of a row is the top bit of its first byte, so bit b sits at position 7 - (b &
            // 7) of byte b >> 3.
            ASSERT_EQ((row[bit >> 3] >> (7 - (bit & 7))) & 1, 0) << "width " << w << " a " << a;
          }
        }
      }
    }
  }
}

TEST(ErodeDilateStep, ColourMatchesSlowWindowsAcrossWidths) {
  std::mt19937 rng(77);
  for (int w : {1, 2, 3, 4, 5, 8, 33}) {
    // 41 is wider than every width here, so at that size each window covers the whole row span.
    for (int a : {1, 3, -3, 4, -5, 41, -41}) {
      const int h = 4;
      CxRaster colour(w, h, 24);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          colour.SetPixelColor(x, y, RGBQUAD{static_cast<BYTE>(rng()), static_cast<BYTE>(rng()), static_cast<BYTE>(rng()), 0});
        }
      }
      const int k = std::abs(a);
      const int n = k / 2;
      std::vector<COLORREF> expected;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          int c[3] = {a > 0 ? 0 : 255, a > 0 ? 0 : 255, a > 0 ? 0 : 255};
          for (int j = y - n; j <= y - n + k - 1; ++j) {
            for (int i = x - n; i <= x + n; ++i) {
              if (!colour.IsInside(i, j)) {
                continue;
              }
              const RGBQUAD q = colour.GetPixelColor(i, j, false);
              const int v[3] = {q.rgbBlue, q.rgbGreen, q.rgbRed};
              for (int ch = 0; ch < 3; ++ch) {
                c[ch] = a > 0 ? std::max(c[ch], v[ch]) : std::min(c[ch], v[ch]);
              }
            }
          }
          // The RGB macro takes red first, so the channels gathered in blue, green, red order are
          // reversed.
          expected.push_back(RGB(c[2], c[1], c[0]));
        }
      }
      ErodeDilateStep(colour, a);
      std::vector<COLORREF> got;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          got.push_back(RgbQuadToColorRef(colour.GetPixelColor(x, y, false)));
        }
      }
      ASSERT_EQ(got, expected) << "width " << w << " a " << a;
    }
  }
}

TEST(DespeckleBW, ThresholdsAtAndAroundExactShares) {
  // Shares k / 9 of a 3 x 3 window meet thresholds computed the same way exactly; the
  // neighbouring doubles fall on either side.
  const double exact = 2.0 / 9.0;
  // NaN fails every >= comparison, so the slow rule clears all ink; -1 makes all ink; the double
  // just above 1 clears all.
  for (double threshold : {-1.0, 0.0, 1.0 / 9.0, exact, std::nextafter(exact, 0.0), std::nextafter(exact, 1.0),
                           0.5, 1.0, std::nextafter(1.0, 2.0), std::nan("")}) {
    CxRaster image;
    RandomBW(image, 23, 11, 4);
    const std::vector<int> expected = SlowDespeckle(image, 1, threshold, 0);
    DespeckleBW(image, 1, threshold);
    ASSERT_EQ(Indices(image), expected) << threshold;
  }
}

TEST(DespeckleBW, HugeRadiusSeesTheWholeImage) {
  // Every window covers the whole image: one ink pixel is a share of about 2e-19.
  for (double threshold : {1e-30, 0.5}) {
    CxRaster image;
    MakeBW(image, 9, 5);
    image.SetPixelIndex(4, 2, 0);
    DespeckleBW(image, 1 << 30, threshold);
    EXPECT_EQ(Count(image, 0), threshold < 1e-20 ? 45 : 0) << threshold;
  }
}
