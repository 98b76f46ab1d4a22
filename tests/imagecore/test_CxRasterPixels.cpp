// Pixel packing, colours, palette, background, resolution and format ids of CxRaster.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "imagecore/CxFile.h"
#include "imagecore/CxRaster.h"
#include "tests/imagecore/RasterTestUtil.h"

namespace {

struct PackCase {
  LONG bpp, x;
  BYTE index;
  LONG byteIndex;
  BYTE byteValue;
};

class IndexPacking : public ::testing::TestWithParam<PackCase> {};

TEST_P(IndexPacking, WritesTheDocumentedBitsOnly) {
  const PackCase& c = GetParam();
  // The checks below expect every byte except the target one to be 0, so they assume a new 16x2
  // image starts zero-filled. The 16-pixel width gives two bytes of pixels at 1 bpp and eight at 4
  // bpp.
  CxRaster image(16, 2, static_cast<DWORD>(c.bpp), 0);
  image.SetPixelIndex(c.x, 0, c.index);
  const BYTE* row = image.GetBits(0);
  // The loop runs over the whole row stride, including any padding past the last pixel, so a write
  // that spills into padding would also fail.
  for (LONG i = 0; i < image.GetRowStride(); ++i)
    EXPECT_EQ(row[i], i == c.byteIndex ? c.byteValue : 0) << "byte " << i;
  // The read-back is the index masked to the depth: 1, 15 or 255. For example, index 3 at 1 bpp
  // reads back as 1, and 0x1F at 4 bpp reads back as 0xF.
  EXPECT_EQ(image.GetPixelIndex(c.x, 0), c.index & ((1 << c.bpp) - 1));
  EXPECT_EQ(image.ReadPixelIndex(c.x, 0), image.GetPixelIndex(c.x, 0));
  // Row 1 stays untouched.
  EXPECT_EQ(image.GetBits(1)[c.byteIndex], 0);
}

// In each case, bits fill from the most significant end. At 1 bpp, x = 9 is bit 1 of byte 1,
// giving 0x40. At 4 bpp, even x takes the high nibble and odd x the low one, so index 0x1F at x =
// 2 becomes 0xF0 in byte 1.
INSTANTIATE_TEST_SUITE_P(Cases, IndexPacking,
                         ::testing::Values(PackCase{1, 0, 1, 0, 0x80}, PackCase{1, 9, 1, 1, 0x40},
                                           PackCase{1, 15, 3, 1, 0x01}, PackCase{4, 2, 0x1F, 1, 0xF0},
                                           PackCase{4, 3, 0x0A, 1, 0x0A}, PackCase{8, 5, 200, 5, 200}));

// Pixels 2 and 3 share byte 1 at 4 bpp: 5 goes in the low nibble and the masked 0xF in the high
// one, giving 0xF5. Writing 0 to pixel 2 then clears only the high nibble.
TEST(CxRasterPixels, FourBitWriteKeepsTheOtherNibble) {
  CxRaster image(4, 1, 4, 0);
  image.SetPixelIndex(3, 0, 0x5);
  image.SetPixelIndex(2, 0, 0x1F);
  EXPECT_EQ(image.GetBits(0)[1], 0xF5);
  image.WritePixelIndex(2, 0, 0);
  EXPECT_EQ(image.GetBits(0)[1], 0x05);
}

// Clear(1) at 1 bpp sets the byte to 0xFF. Clearing pixel 3 removes only bit 0x10, leaving 0xEF,
// and pixel 4 stays 1.
TEST(CxRasterPixels, OneBitWriteKeepsNeighbours) {
  CxRaster image(8, 1, 1, 0);
  image.Clear(1);
  image.SetPixelIndex(3, 0, 0);
  EXPECT_EQ(image.GetBits(0)[0], 0xEF);
  EXPECT_EQ(ReadIndex1(image, 3, 0), 0);
  EXPECT_EQ(ReadIndex1(image, 4, 0), 1);
}

// Before a background index is set, a read outside the image returns the index of pixel (0,0).
// Once a background index is set, outside reads return it on every side. Writes outside the bounds
// are dropped.
TEST(CxRasterPixels, OutsideReadsBackgroundOrFirstPixel) {
  CxRaster image(4, 4, 8, 0);
  image.SetPixelIndex(0, 0, 42);
  EXPECT_EQ(image.GetPixelIndex(-1, 0), 42);
  image.SetBackgroundIndex(7);
  EXPECT_EQ(image.GetPixelIndex(-1, 0), 7);
  EXPECT_EQ(image.GetPixelIndex(4, 0), 7);
  image.SetPixelIndex(-1, 0, 99);  // ignored
  image.SetPixelIndex(0, 4, 99);
  EXPECT_EQ(image.GetPixelIndex(0, 0), 42);
}

// The first byte is 0xC0, but the outside read still yields a 1-bit index (1) rather than the raw
// byte.
TEST(CxRasterPixels, OutsideOneBitGivesAnIndexNotAByte) {
  CxRaster image(8, 1, 1, 0);
  image.SetPixelIndex(0, 0, 1);
  image.SetPixelIndex(1, 0, 1);  // first byte 0xC0
  EXPECT_EQ(image.GetPixelIndex(-3, 0), 1);
}

// At 24 bpp, an outside read copies pixel (0,0) until a background index exists. From then on it
// returns the background colour, with the fourth byte 0 because alpha was not requested. An empty
// image reads as black.
TEST(CxRasterPixels, ColourOutsideTwentyFourBit) {
  CxRaster image(3, 3, 24, 0);
  image.SetPixelColor(0, 0, Quad(10, 20, 30));
  EXPECT_TRUE(SameQuad(image.GetPixelColor(-1, 5, false), Quad(10, 20, 30)));
  image.SetBackgroundIndex(0);  // 24 bpp: no palette, index becomes 0
  image.SetBackgroundColor(Quad(1, 2, 3, 77));
  EXPECT_TRUE(SameQuad(image.GetPixelColor(9, 9, false), Quad(1, 2, 3, 0)));
  CxRaster empty(0);
  EXPECT_TRUE(SameQuad(empty.GetPixelColor(0, 0), Quad(0, 0, 0)));
}

// With no alpha plane, asking for alpha still yields a fourth byte of 0. After CreateAlphaPlane,
// the stored 200 comes back only when the read asks for alpha. p[2] holding red shows the pixel
// bytes are in blue, green, red order. GetPixelPointer gives null for a palette image.
TEST(CxRasterPixels, UncheckedColourHasZeroFourthByteWithoutAlpha) {
  CxRaster image(2, 2, 24, 0);
  image.SetPixelColor(1, 1, Quad(5, 6, 7, 200));
  EXPECT_TRUE(SameQuad(image.GetPixelColorUnchecked(1, 1, true), Quad(5, 6, 7, 0)));
  ASSERT_TRUE(image.CreateAlphaPlane());
  image.SetPixelColor(1, 1, Quad(5, 6, 7, 200), true);
  EXPECT_EQ(image.GetPixelColorFast(1, 1, true).rgbReserved, 200);
  EXPECT_EQ(image.GetPixelColorFast(1, 1, false).rgbReserved, 0);
  BYTE* p = image.GetPixelPointer(1, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[2], 5);
  CxRaster pal(2, 2, 8, 0);
  EXPECT_EQ(pal.GetPixelPointer(0, 0), nullptr);
}

// A colour written to a palette image is stored as the index of the closest entry in the standard
// black/white palette. Near-white (250, 240, 230) becomes 1 and (5, 5, 5) becomes 0.
TEST(CxRasterPixels, PaletteImagesTakeTheNearestEntry) {
  CxRaster image(2, 1, 1, 0);
  image.SetStandardPalette();
  image.SetPixelColor(0, 0, Quad(250, 240, 230));
  image.SetPixelColorRef(1, 0, RGB(5, 5, 5));
  EXPECT_EQ(image.GetPixelIndex(0, 0), 1);
  EXPECT_EQ(image.GetPixelIndex(1, 0), 0);
  EXPECT_EQ(image.GetPixelGray(0, 0), 255);
  image.SetPixelColorUnchecked(5, 0, Quad(255, 255, 255));  // checked index write: ignored
  EXPECT_EQ(image.GetPixelIndex(1, 0), 0);
}

// Each pure primary at full strength yields only its own share of the grey level: red 76, green
// 149, blue 29. The overloads take either an RGBQUAD or an RGB value.
TEST(CxRasterPixels, GreyLevel) {
  CxRaster image(3, 1, 24, 0);
  image.SetPixelColorRgb(0, 0, Quad(255, 0, 0));
  image.SetPixelColorRgb(1, 0, RGB(0, 255, 0));
  image.SetPixelColorUnchecked(2, 0, RGB(0, 0, 255));
  EXPECT_EQ(image.GetPixelGray(0, 0), 76);
  EXPECT_EQ(image.GetPixelGray(1, 0), 149);
  EXPECT_EQ(image.GetPixelGrayChecked(2, 0), 29);
}

// The weight is clamped to 0..1 and the result is old*(1-w) + new*w. So 0.5 gives 100*0.5 +
// 200*0.5 = 150, 2.0 acts as 1 (giving 200), and -1.0 acts as 0 (giving 100).
TEST(CxRasterPixels, BlendClampsTheWeight) {
  struct Case {
    float blend;
    BYTE red;
  };
  for (const Case c : {Case{2.0f, 200}, Case{1.0f, 200}, Case{-1.0f, 100}, Case{0.0f, 100}, Case{0.5f, 150}}) {
    CxRaster image(1, 1, 24, 0);
    image.SetPixelColor(0, 0, Quad(100, 0, 0));
    image.BlendPixelColor(0, 0, Quad(200, 0, 0), c.blend);
    EXPECT_EQ(image.GetPixelColor(0, 0, false).rgbRed, c.red) << c.blend;
  }
}

// DrawLine takes both x values first, then both y values. It sets max(|dx|, |dy|) + 1 pixels,
// including both ends. For example, (0,0) to (3,9) sets 10 pixels, and a line from a point to
// itself sets 1.
TEST(CxRasterPixels, DrawLineVisitsEveryMajorStep) {
  struct Case {
    LONG x1, x2, y1, y2;
    size_t pixels;
  };
  for (const Case c : {Case{0, 9, 0, 0, 10}, Case{9, 0, 9, 0, 10}, Case{0, 3, 0, 9, 10}, Case{2, 2, 2, 2, 1}}) {
    CxRaster image(10, 10, 8, 0);
    // With the grey palette, white maps to a nonzero index (255), so drawn pixels can be counted
    // as nonzero indices.
    image.SetGrayPalette();
    image.DrawLine(c.x1, c.x2, c.y1, c.y2, RGB(255, 255, 255));
    size_t n = 0;
    for (LONG y = 0; y < 10; ++y)
      for (LONG x = 0; x < 10; ++x) n += image.GetPixelIndex(x, y) != 0;
    EXPECT_EQ(n, c.pixels);
    EXPECT_NE(image.GetPixelIndex(c.x1, c.y1), 0);
    EXPECT_NE(image.GetPixelIndex(c.x2, c.y2), 0);
  }
}

// Entries 3 and 4 are equally near (11, 10, 10), and the lower index, 3, wins. Once important
// colours is 2, only entries 0 and 1 are searched; both are 200-grey, so the tie again goes to the
// lower index, 0.
TEST(CxRasterPalette, NearestIndexRules) {
  CxRaster image(1, 1, 8, 0);
  image.SetPaletteColor(3, 10, 10, 10);
  image.SetPaletteColor(4, 10, 10, 10);
  for (DWORD i = 0; i < 256; ++i)
    if (i != 3 && i != 4) image.SetPaletteColor(i, 200, 200, 200);
  EXPECT_EQ(image.NearestPaletteIndex(Quad(11, 10, 10)), 3);
  image.SetImportantColors(2);
  EXPECT_EQ(image.GetImportantColors(), 2u);
  EXPECT_EQ(image.NearestPaletteIndex(Quad(11, 10, 10)), 0);
}

// The cases show the stored count is capped at the palette size for 1 bpp (5 becomes 2) and 4 bpp
// (20 becomes 16). At 8 bpp, 300 becomes 0 rather than 256. A 24-bit image, which has no palette,
// always stores 0.
TEST(CxRasterPalette, ImportantColoursPerDepth) {
  struct Case {
    DWORD bpp, asked, stored;
  };
  for (const Case c : {Case{1, 5, 2}, Case{4, 20, 16}, Case{8, 100, 100}, Case{8, 300, 0}, Case{8, 0, 0}, Case{24, 5, 0}}) {
    CxRaster image(1, 1, c.bpp, 0);
    image.SetImportantColors(c.asked);
    EXPECT_EQ(image.GetImportantColors(), c.stored) << c.bpp << " " << c.asked;
  }
}

// Each ramp steps 255 / (entries - 1): 255 for 2 entries, 17 for 16 and 1 for 256. Only the
// 256-entry ramp counts as grey scale for IsGrayScale.
TEST(CxRasterPalette, GreyRamps) {
  struct Case {
    DWORD bpp, step;
  };
  for (const Case c : {Case{1, 255}, Case{4, 17}, Case{8, 1}}) {
    CxRaster image(1, 1, c.bpp, 0);
    image.SetPaletteColor(1, 0, 0, 0, 33);
    image.SetGrayPalette();
    for (DWORD i = 0; i < image.GetColorCount(); ++i) {
      const RGBQUAD q = image.GetPaletteColor(i);
      EXPECT_EQ(q.rgbRed, i * c.step);
      EXPECT_EQ(q.rgbGreen, q.rgbRed);
      EXPECT_EQ(q.rgbBlue, q.rgbRed);
    }
    EXPECT_EQ(image.GetPaletteColor(1).rgbReserved, 33);  // fourth bytes kept
    EXPECT_EQ(image.IsGrayScale(), c.bpp == 8);
  }
}

// The black/white standard palette is not reported as grey scale, because only the 8 bpp ramp is.
TEST(CxRasterPalette, StandardPalettes) {
  CxRaster bw(1, 1, 1, 0);
  bw.SetStandardPalette();
  EXPECT_TRUE(SameQuad(bw.GetPaletteColor(0), Quad(0, 0, 0)));
  EXPECT_TRUE(SameQuad(bw.GetPaletteColor(1), Quad(255, 255, 255)));
  EXPECT_FALSE(bw.IsGrayScale());

  CxRaster sixteen(1, 1, 4, 0);
  sixteen.SetStandardPalette();
  EXPECT_TRUE(SameQuad(sixteen.GetPaletteColor(1), Quad(0x80, 0, 0)));
  EXPECT_TRUE(SameQuad(sixteen.GetPaletteColor(7), Quad(0xC0, 0xC0, 0xC0)));
  EXPECT_TRUE(SameQuad(sixteen.GetPaletteColor(8), Quad(0x80, 0x80, 0x80)));
  EXPECT_TRUE(SameQuad(sixteen.GetPaletteColor(12), Quad(0, 0, 0xFF)));

  struct Entry {
    DWORD index;
    BYTE r, g, b;
  };
  CxRaster full(1, 1, 8, 0);
  full.SetStandardPalette();
  // The 256-entry layout checked here runs as follows. Indices 0-9 and 246-255 are system colours.
  // Indices 10-225 form groups of twelve, each with six tints, an anchor colour and five shades;
  // in the first group, 10-15 are tints, 16 is the anchor FFAA00 and 17-21 are shades. Indices
  // 226-245 are a grey ramp falling from F2 to 0E in steps of 12.
  const Entry entries[] = {
      {0, 0, 0, 0},          {8, 0xC0, 0xDC, 0xC0},  {9, 0xA6, 0xCA, 0xF0},   // system colours
      {10, 255, 240, 212},   {15, 255, 170, 37},     // tints of FFAA00 (k = 0 and 5)
      {16, 0xFF, 0xAA, 0x00}, {17, 220, 146, 0},      {21, 80, 50, 0},         // anchor and shades
      {22, 255, 227, 212},   {28, 0xFF, 0x55, 0x00}, // next group
      {214, 255, 255, 212},  {220, 0xFE, 0xFE, 0x00}, {225, 80, 80, 0},        // last group
      {226, 0xF2, 0xF2, 0xF2}, {245, 0x0E, 0x0E, 0x0E},                        // grey ramp
      {246, 0xFF, 0xFB, 0xF0}, {247, 0xA0, 0xA0, 0xA4}, {255, 0xFF, 0xFF, 0xFF}};
  for (const Entry& e : entries)
    EXPECT_TRUE(SameQuad(full.GetPaletteColor(e.index), Quad(e.r, e.g, e.b))) << "entry " << e.index;
}

// A 1 bpp palette has two entries. Writes past the end are ignored, reads past the end return
// black, and GetPaletteEntryRgb returns false. A 24-bit image has a null palette of size 0.
TEST(CxRasterPalette, AccessorsIgnoreBadIndices) {
  CxRaster image(1, 1, 1, 0);
  image.SetPaletteColor(5, RGB(1, 2, 3));
  EXPECT_TRUE(SameQuad(image.GetPaletteColor(5), Quad(0, 0, 0)));
  BYTE r = 0, g = 0, b = 0;
  EXPECT_FALSE(image.GetPaletteEntryRgb(2, &r, &g, &b));
  image.SetPaletteColor(1, RGB(1, 2, 3));
  EXPECT_TRUE(image.GetPaletteEntryRgb(1, &r, &g, &b));
  EXPECT_EQ(r, 1);
  EXPECT_EQ(b, 3);
  CxRaster rgb(1, 1, 24, 0);
  EXPECT_EQ(rgb.GetPalette(), nullptr);
  EXPECT_EQ(rgb.GetPaletteSize(), 0u);
}

// Three quads given to a two-entry palette keep only the first two. When only the red channel
// array is given, it feeds all three channels, so entry 1 becomes (20, 20, 20). Triples are read
// in red, green, blue order. With a weight of 150, BlendPalette leaves entry 1 equal to the blend
// colour.
TEST(CxRasterPalette, BulkSetters) {
  CxRaster image(1, 1, 1, 0);
  const RGBQUAD quads[3] = {Quad(1, 1, 1), Quad(2, 2, 2), Quad(3, 3, 3)};
  image.SetPalette(quads, 3);  // clipped to two entries
  EXPECT_TRUE(SameQuad(image.GetPaletteColor(1), Quad(2, 2, 2)));
  const BYTE red[2] = {10, 20};
  image.SetPaletteFromChannels(2, red, nullptr, nullptr);
  EXPECT_TRUE(SameQuad(image.GetPaletteColor(1), Quad(20, 20, 20)));
  const BYTE triples[6] = {1, 2, 3, 4, 5, 6};
  image.SetPaletteFromTriples(triples, 2);
  EXPECT_TRUE(SameQuad(image.GetPaletteColor(1), Quad(4, 5, 6)));
  image.BlendPalette(RGB(0, 0, 106), 150);
  EXPECT_TRUE(SameQuad(image.GetPaletteColor(1), Quad(0, 0, 106)));
}

// The swap exchanges both the palette entries and the pixel indices, so each pixel keeps its
// colour. Pixel 0 now holds index 5, whose entry is the old 2*17 = 34 grey. Pixels with other
// indices, such as pixel 2 at 0, are unchanged.
TEST(CxRasterPalette, SwapIndexExchangesEntriesAndPixels) {
  CxRaster image(3, 1, 4, 0);
  image.SetGrayPalette();
  image.SetPixelIndex(0, 0, 2);
  image.SetPixelIndex(1, 0, 5);
  image.SwapPaletteIndex(2, 5);
  EXPECT_EQ(image.GetPixelIndex(0, 0), 5);
  EXPECT_EQ(image.GetPixelIndex(1, 0), 2);
  EXPECT_EQ(image.GetPixelIndex(2, 0), 0);
  EXPECT_EQ(image.GetPaletteColor(5).rgbRed, 34);
  EXPECT_TRUE(SameQuad(image.GetPixelColor(0, 0), Quad(34, 34, 34)));
}

// Fourth bytes are compared only when the second argument is true, so the extra 9 in entry 3 is
// seen only then. Palettes of different sizes (16 and 256 entries) never match.
// ComparePaletteBrightness is a qsort comparator that puts the darkest entry first.
TEST(CxRasterPalette, SamePaletteAndBrightnessOrder) {
  CxRaster a(1, 1, 4, 0), b(1, 1, 4, 0), c(1, 1, 8, 0);
  a.SetGrayPalette();
  b.SetGrayPalette();
  EXPECT_TRUE(a.IsSamePalette(b));
  b.SetPaletteColor(3, 51, 51, 51, 9);
  EXPECT_FALSE(a.IsSamePalette(b, true));
  EXPECT_TRUE(a.IsSamePalette(b, false));
  EXPECT_FALSE(a.IsSamePalette(c));
  RGBQUAD q[3] = {Quad(255, 255, 255), Quad(0, 0, 0), Quad(128, 128, 128)};
  std::qsort(q, 3, sizeof(RGBQUAD), CxRaster::ComparePaletteBrightness);
  EXPECT_EQ(q[0].rgbRed, 0);
  EXPECT_EQ(q[2].rgbRed, 255);
}

// A background index past the palette end is stored as 0, while -1 is kept as -1. Without a
// palette (24 bpp), any index of 0 or more is stored as 0. For a palette image, the background
// colour is the palette entry at that index.
TEST(CxRasterBackground, IndexRulesAndColour) {
  struct Case {
    DWORD bpp;
    LONG asked, stored;
  };
  for (const Case c : {Case{8, 300, 0}, Case{8, 255, 255}, Case{8, -1, -1}, Case{1, 2, 0}, Case{24, 5, 0}, Case{24, -1, -1}}) {
    CxRaster image(1, 1, c.bpp, 0);
    image.SetBackgroundIndex(c.asked);
    EXPECT_EQ(image.GetBackgroundIndex(), c.stored) << c.bpp << " " << c.asked;
  }
  CxRaster pal(1, 1, 1, 0);
  pal.SetStandardPalette();
  pal.SetBackgroundIndex(1);
  EXPECT_TRUE(SameQuad(pal.GetBackgroundColor(), Quad(255, 255, 255)));
}

// For palette images, IsBackgroundPixel compares indices. AlphaFromBackground then gives
// background pixels alpha 0 and all others 255.
TEST(CxRasterBackground, PixelsAndMask) {
  CxRaster image(3, 2, 8, 0);
  image.SetPixelIndex(1, 0, 4);
  image.SetBackgroundIndex(4);
  EXPECT_TRUE(image.IsBackgroundPixel(1, 0));
  EXPECT_FALSE(image.IsBackgroundPixel(0, 0));
  ASSERT_TRUE(image.AlphaFromBackground());
  EXPECT_EQ(image.GetAlphaAt(1, 0), 0);
  EXPECT_EQ(image.GetAlphaAt(0, 0), 255);

  // Given a target, CreateBackgroundMask writes into it a 1 bpp mask with 1 at background pixels
  // and leaves the source intact. Given no target, it turns the image itself into 1 bpp.
  CxRaster mask(0);
  ASSERT_TRUE(image.CreateBackgroundMask(&mask));
  EXPECT_EQ(mask.GetBpp(), 1);
  EXPECT_EQ(mask.GetPixelIndex(1, 0), 1);
  EXPECT_EQ(mask.GetPixelIndex(0, 0), 0);
  EXPECT_TRUE(image.IsValid());
  ASSERT_TRUE(image.CreateBackgroundMask());
  EXPECT_EQ(image.GetBpp(), 1);

  // At 24 bpp, background pixels are found by colour, so the background index must first be set
  // (it is stored as 0) for the colour to take effect. An empty image has no background pixels and
  // cannot make a mask.
  CxRaster rgb(2, 1, 24, 0);
  rgb.SetBackgroundIndex(0);
  rgb.SetBackgroundColor(Quad(9, 9, 9));
  rgb.SetPixelColor(1, 0, Quad(9, 9, 9));
  EXPECT_TRUE(rgb.IsBackgroundPixel(1, 0));
  EXPECT_FALSE(rgb.IsBackgroundPixel(0, 0));
  CxRaster empty(0);
  EXPECT_FALSE(empty.IsBackgroundPixel(0, 0));
  EXPECT_FALSE(empty.CreateBackgroundMask());
}

// DPI values of 0 or less become 96. Pixels per metre is dpi / 0.0254 rounded to nearest: 300
// gives 11811.02, so 11811; 72 gives 2834.6, so 2835; 96 gives 3779.5, so 3780; 1 gives 39. Both
// the header copy and the DIB's own header receive the value.
TEST(CxRasterResolution, DotsPerInchToPixelsPerMetre) {
  struct Case {
    LONG dpi, stored, perMetre;
  };
  for (const Case c : {Case{0, 96, 3780}, Case{-5, 96, 3780}, Case{300, 300, 11811}, Case{72, 72, 2835},
                       Case{600, 600, 23622}, Case{1, 1, 39}}) {
    CxRaster image(2, 2, 8, 0);
    image.SetXDpi(c.dpi);
    image.SetYDpi(c.dpi);
    EXPECT_EQ(image.GetXDpi(), c.stored);
    EXPECT_EQ(image.GetYDpi(), c.stored);
    EXPECT_EQ(image.GetHeader().biXPelsPerMeter, c.perMetre) << c.dpi;
    EXPECT_EQ(reinterpret_cast<const BITMAPINFOHEADER*>(image.GetDib())->biYPelsPerMeter, c.perMetre);
  }
}

// The quality getters round the float: 89.5 reads as 90, and negative values clamp to 0. SetFlags
// with true keeps only the low 16 bits (0x5678) and replaces the whole value otherwise. A codec
// option with no type, or with a type that is not a format id (16), uses the image's own type.
// GetOffset accepts null outputs, and a plain image has no frame 0.
TEST(CxRasterSettings, SmallFields) {
  CxRaster image(FormatTif);
  image.SetJpegQualityF(89.5f);
  EXPECT_EQ(image.GetJpegQuality(), 90);
  image.SetJpegQualityF(-3.0f);
  EXPECT_EQ(image.GetJpegQualityF(), 0.0f);
  image.SetJpegQuality(75);
  EXPECT_EQ(image.GetJpegQuality(), 75);
  image.SetFlags(0x12345678, true);
  EXPECT_EQ(image.GetFlags(), 0x5678u);
  image.SetFlags(0x12345678);
  EXPECT_EQ(image.GetFlags(), 0x12345678u);
  EXPECT_TRUE(image.SetCodecOption(5));  // the image's own type
  EXPECT_EQ(image.GetCodecOption(FormatTif), 5u);
  EXPECT_TRUE(image.SetCodecOption(9, FormatRaw));
  EXPECT_EQ(image.GetCodecOption(FormatRaw), 9u);
  EXPECT_EQ(image.GetCodecOption(16), 5u);  // not a format: the image's own
  image.SetOffset(3, -4);
  LONG x = 0, y = 0;
  image.GetOffset(&x, &y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, -4);
  image.GetOffset(nullptr, nullptr);
  EXPECT_EQ(image.GetFrame(0), nullptr);
  EXPECT_EQ(image.GetFrame(-1), nullptr);
}

// RasterProbe exposes the info block. While littleEndian is set, both swaps are identity. When it
// is cleared, bytes are reversed: 0x1234 becomes 0x3412. SwapBitmapHeader reverses each field at
// its own width, so the DWORD 40 becomes 0x28000000 and the WORD 8 becomes 0x0800. A null header
// is accepted.
TEST(CxRasterSettings, ByteOrder) {
  RasterProbe image(0);
  EXPECT_EQ(image.SwapShort(0x1234), 0x1234);
  EXPECT_EQ(image.SwapLong(0x12345678u), 0x12345678u);
  image.Info().littleEndian = 0;
  EXPECT_EQ(image.SwapShort(0x1234), 0x3412);
  EXPECT_EQ(image.SwapLong(0x12345678u), 0x78563412u);
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biBitCount = 8;
  image.SwapBitmapHeader(&h);
  EXPECT_EQ(h.biSize, 0x28000000u);
  EXPECT_EQ(h.biBitCount, 0x0800);
  image.SwapBitmapHeader(nullptr);
}

// Extensions match case-insensitively and include aliases (jpe and jfif give 3; 3fr and cr2 give
// 19). Unknown or partial text, the empty string and null all give 0.
TEST(CxRasterFormats, ExtensionsAndIds) {
  struct Case {
    const char* text;
    DWORD id;
  };
  for (const Case c : {Case{"JPEG", 3}, Case{"jpe", 3}, Case{"Jfif", 3}, Case{"tif", 6}, Case{"TIFF", 6},
                       Case{"png", 4}, Case{"CUR", 5}, Case{"wbmp", 9}, Case{"emf", 10}, Case{"j2k", 11},
                       Case{"j2c", 12}, Case{"ppm", 14}, Case{"ska", 18}, Case{"CR2", 19}, Case{"3fr", 19},
                       Case{"xyz", 0}, Case{"pn", 0}, Case{"", 0}, Case{nullptr, 0}})
    EXPECT_EQ(CxRaster::FormatIdFromExtension(c.text), c.id) << (c.text ? c.text : "(null)");

  // Ids 16 and 17 are not formats, so ids 18 and 19 fold down to indices 16 and 17. This keeps the
  // 17 indices contiguous, and ids or indices outside the map return 0.
  struct Map {
    DWORD id, index;
  };
  for (const Map m : {Map{0, 0}, Map{1, 1}, Map{15, 15}, Map{18, 16}, Map{19, 17}})
    EXPECT_EQ(CxRaster::FormatIdToIndex(m.id), m.index);
  for (DWORD bad : {16u, 17u, 20u}) EXPECT_EQ(CxRaster::FormatIdToIndex(bad), 0u);
  EXPECT_EQ(CxRaster::FormatIndexToId(16), 18u);
  EXPECT_EQ(CxRaster::FormatIndexToId(17), 19u);
  EXPECT_EQ(CxRaster::FormatIndexToId(18), 0u);
  EXPECT_EQ(CxRaster::GetFormatCount(), 17u);

  // SetType refuses 16, which is not a format id, and the type then reads 0. Id 19 is accepted and
  // also becomes the file format.
  CxRaster image(FormatBmp);
  EXPECT_FALSE(image.SetType(16));
  EXPECT_EQ(image.GetType(), 0u);
  EXPECT_EQ(image.GetFileFormat(), 0u);
  EXPECT_TRUE(image.SetType(19));
  EXPECT_EQ(image.GetFileFormat(), 19u);
}

// Rows are one stride apart starting from row 0, and a row index equal to the height gives null.
// The colour type reads 1 for a palette image, 4 after an alpha plane is added to it, and 2 for
// 24-bit.
TEST(CxRasterGeometry, RowsAndColourType) {
  CxRaster image(3, 4, 8, 0);
  EXPECT_EQ(image.GetBits(0), image.GetRowUnchecked(0));
  EXPECT_EQ(image.GetBits(3), image.GetBits(0) + 3 * image.GetRowStride());
  EXPECT_EQ(image.GetBits(4), nullptr);
  EXPECT_EQ(image.GetColorType(), 1);
  image.CreateAlphaPlane();
  EXPECT_EQ(image.GetColorType(), 4);
  CxRaster rgb(1, 1, 24, 0);
  EXPECT_EQ(rgb.GetColorType(), 2);
  EXPECT_TRUE(image.IsInside(2, 3));
  EXPECT_FALSE(image.IsInside(3, 0));
  EXPECT_FALSE(image.IsInside(0, -1));
}

// The check covers every byte up to biSizeImage, padding included. At 1 bpp, any nonzero value
// fills 0xFF. At 4 bpp, the low nibble fills both halves (0x13 becomes 0x33). At 8 and 24 bpp, the
// value is used as is.
TEST(CxRasterWhole, ClearFillsPerDepth) {
  struct Case {
    DWORD bpp;
    BYTE value, fill;
  };
  for (const Case c : {Case{1, 5, 0xFF}, Case{1, 0, 0x00}, Case{4, 0x13, 0x33}, Case{8, 7, 7}, Case{24, 9, 9}}) {
    CxRaster image(5, 3, c.bpp, 0);
    image.Clear(c.value);
    for (DWORD i = 0; i < image.GetHeader().biSizeImage; ++i) ASSERT_EQ(image.GetBits(0)[i], c.fill) << c.bpp;
  }
}

// Only whole three-byte groups within both the length and width*3 (12 bytes here) are swapped.
// Length 7 or 6 swaps 2 groups, length 2 swaps none, and length 100 stops at 4 groups, leaving
// byte 12 alone. A palette image leaves the buffer untouched.
TEST(CxRasterWhole, SwapRedBlueOnlyWholeGroups) {
  CxRaster image(4, 1, 24, 0);
  struct Case {
    DWORD length;
    int swapped;
  };
  for (const Case c : {Case{7, 2}, Case{6, 2}, Case{2, 0}, Case{100, 4}}) {
    BYTE buf[16];
    for (int i = 0; i < 16; ++i) buf[i] = static_cast<BYTE>(i);
    image.SwapRedBlue(buf, c.length);
    for (int g = 0; g < 5; ++g) {
      const bool swapped = g < c.swapped;
      // Group 5 would reach byte 17, past the 16-byte buffer, so the loop stops there.
      if (g * 3 + 2 >= 16) break;
      EXPECT_EQ(buf[g * 3], swapped ? g * 3 + 2 : g * 3) << c.length << " group " << g;
    }
    EXPECT_EQ(buf[12], 12);  // beyond width*3
  }
  CxRaster pal(4, 1, 8, 0);
  BYTE buf[3] = {1, 2, 3};
  pal.SwapRedBlue(buf, 3);
  EXPECT_EQ(buf[0], 1);
}

// At 24 bpp the pixels are swapped; for a palette image the palette entries are swapped instead.
TEST(CxRasterWhole, SwapRedBlueImage) {
  CxRaster rgb(2, 2, 24, 0);
  rgb.SetPixelColor(1, 1, Quad(1, 2, 3));
  rgb.SwapRedBlueImage();
  EXPECT_TRUE(SameQuad(rgb.GetPixelColor(1, 1, false), Quad(3, 2, 1)));
  CxRaster pal(1, 1, 1, 0);
  pal.SetPaletteColor(1, 10, 20, 30);
  pal.SwapRedBlueImage();
  EXPECT_TRUE(SameQuad(pal.GetPaletteColor(1), Quad(30, 20, 10)));
}

struct BitfieldCase {
  const char* name;
  BYTE bpp;
  DWORD redMask, greenMask, blueMask;
  std::vector<BYTE> pixel;  // one source pixel
  BYTE red, green, blue;
};

class Bitfields : public ::testing::TestWithParam<BitfieldCase> {};

// The source is 2x2, with rows of 4 bytes at 16 bpp and 8 bytes at 32 bpp. Column 1 of source row
// 1 must come out at image pixel (1,1), and pixel (0,0), whose source bytes are zero, stays black.
TEST_P(Bitfields, EachChannelByItsOwnMask) {
  const BitfieldCase& c = GetParam();
  CxRaster image(2, 2, 24, 0);
  std::vector<BYTE> source(c.bpp == 16 ? 2 * 4 : 2 * 2 * 4, 0);
  const size_t stride = c.bpp == 16 ? 4 : 8;
  // Pixel (1, 1) of the source.
  std::memcpy(source.data() + stride + c.pixel.size(), c.pixel.data(), c.pixel.size());
  image.ConvertBitfieldsToRgb(source.data(), c.redMask, c.greenMask, c.blueMask, c.bpp);
  const RGBQUAD q = image.GetPixelColor(1, 1, false);
  EXPECT_EQ(q.rgbRed, c.red) << c.name;
  EXPECT_EQ(q.rgbGreen, c.green) << c.name;
  EXPECT_EQ(q.rgbBlue, c.blue) << c.name;
  EXPECT_TRUE(SameQuad(image.GetPixelColor(0, 0, false), Quad(0, 0, 0)));
}

// Each field's top bits move to the top of the output byte, with lower bits left zero. For
// example, 0xF810 gives red 11111 as F8 and blue 10000 as 80. The 10-bit case keeps the top 8
// bits: 0x300 becomes C0. All-zero masks give black.
INSTANTIATE_TEST_SUITE_P(
    Cases, Bitfields,
    ::testing::Values(
        // 5-6-5: red 11111, green 000000, blue 10000 -> F8, 00, 80
        BitfieldCase{"565", 16, 0xF800, 0x07E0, 0x001F, {0x10, 0xF8}, 0xF8, 0x00, 0x80},
        // 5-5-5: w = 0x7FFF -> all channels F8
        BitfieldCase{"555", 16, 0x7C00, 0x03E0, 0x001F, {0xFF, 0x7F}, 0xF8, 0xF8, 0xF8},
        // blue in the high bits: the channel order of the masks does not matter
        BitfieldCase{"bgr565", 16, 0x001F, 0x07E0, 0xF800, {0x1F, 0x00}, 0xF8, 0x00, 0x00},
        BitfieldCase{"8888", 32, 0x00FF0000, 0x0000FF00, 0x000000FF, {0x11, 0x22, 0x33, 0x44}, 0x33, 0x22, 0x11},
        BitfieldCase{"rgba", 32, 0x000000FF, 0x0000FF00, 0x00FF0000, {0x11, 0x22, 0x33, 0x44}, 0x11, 0x22, 0x33},
        // 10-10-10: the top 8 bits of each field
        BitfieldCase{"1010102", 32, 0x3FF00000, 0x000FFC00, 0x000003FF, {0xFF, 0x03, 0x00, 0x30}, 0xC0, 0x00, 0xFF},
        BitfieldCase{"nomask", 32, 0, 0, 0, {0xFF, 0xFF, 0xFF, 0xFF}, 0, 0, 0}),
    [](const ::testing::TestParamInfo<BitfieldCase>& info) { return std::string("m") + info.param.name; });

// Neither a 24-bit source depth nor a null source changes the image; its bytes keep the cleared 7.
TEST(CxRasterWhole, BitfieldsIgnoreOtherDepths) {
  CxRaster image(1, 1, 24, 0);
  image.Clear(7);
  const BYTE src[4] = {1, 2, 3, 4};
  image.ConvertBitfieldsToRgb(src, 0xFF, 0xFF00, 0xFF0000, 24);
  image.BitfieldsToRgb(nullptr, 0xFF, 0xFF00, 0xFF0000, 32);
  EXPECT_EQ(image.GetBits(0)[0], 7);
}

// NullFile implements every CxFile method with a fixed do-nothing result. CheckEncodeTarget
// returns true when it refuses, and a null file is reported before an empty image is. A valid
// image with a file returns false.
TEST(CxRasterEncodeTarget, RefusesNullFileAndEmptyImage) {
  class NullFile : public CxFile {
   public:
    bool Close() override { return true; }
    size_t Read(void*, size_t, size_t) override { return 0; }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    bool Seek(LONG, int) override { return false; }
    LONG Tell() override { return 0; }
    LONG Size() override { return 0; }
    bool Flush() override { return true; }
    bool Eof() override { return true; }
    LONG Error() override { return 0; }
    LONG GetC() override { return -1; }
    char* GetS(char*, int) override { return nullptr; }
    LONG Scanf(const char*, void*) override { return -1; }
  } file;
  CxRaster empty(0);
  EXPECT_TRUE(empty.CheckEncodeTarget(nullptr));
  EXPECT_STREQ(empty.GetLastErrorText(), "null file handler");
  EXPECT_TRUE(empty.CheckEncodeTarget(&file));
  EXPECT_STREQ(empty.GetLastErrorText(), "null image!!!");
  CxRaster image(1, 1, 8, 0);
  EXPECT_FALSE(image.CheckEncodeTarget(&file));
}

}  // namespace

namespace {

TEST(CxRasterPixels, AlphaWritesByWriter) {
  struct Case {
    DWORD bpp;
    bool checked;  // SetPixelColor (checked) or SetPixelColorUnchecked
    BYTE alpha;    // alpha found afterwards
  };
  // The checked writer sets alpha for both kinds; the unchecked one ignores it for
  // palette images.
  for (const Case c : {Case{8, true, 9}, Case{24, true, 9}, Case{8, false, 255}, Case{24, false, 9}}) {
    CxRaster image(2, 2, c.bpp, 0);
    ASSERT_TRUE(image.CreateAlphaPlane());
    if (c.checked) image.SetPixelColor(1, 0, Quad(1, 1, 1, 9), true);
    else image.SetPixelColorUnchecked(1, 0, Quad(1, 1, 1, 9), true);
    EXPECT_EQ(image.GetAlphaAt(1, 0), c.alpha) << c.bpp << " " << c.checked;
  }
}

// On a 24-bit image, index reads give 0 and index writes leave the colour unchanged. On an empty
// image, every call here has no effect and the image stays invalid.
TEST(CxRasterPixels, IndexAccessOnTwentyFourBitAndEmptyImages) {
  CxRaster rgb(2, 2, 24, 0);
  rgb.SetPixelColor(0, 0, Quad(9, 9, 9));
  EXPECT_EQ(rgb.GetPixelIndex(0, 0), 0);
  EXPECT_EQ(rgb.ReadPixelIndex(0, 0), 0);
  rgb.SetPixelIndex(0, 0, 3);
  rgb.WritePixelIndex(0, 0, 3);
  EXPECT_TRUE(SameQuad(rgb.GetPixelColor(0, 0, false), Quad(9, 9, 9)));
  CxRaster empty(0);
  EXPECT_EQ(empty.GetPixelIndex(0, 0), 0);
  empty.SetPixelIndex(0, 0, 1);
  empty.SetPixelColor(0, 0, Quad(1, 1, 1));
  empty.BlendPixelColor(0, 0, Quad(1, 1, 1), 0.5f);
  empty.DrawLine(0, 5, 0, 5, RGB(1, 1, 1));
  empty.Clear(3);
  empty.SwapRedBlueImage();
  EXPECT_FALSE(empty.IsValid());
}

}  // namespace
