/*
 * These tests cover the raster colour helpers. Pixel readers pack a pixel's red, green and blue
 * into a DWORD through a context built from a raster, with checked versions returning -1 outside
 * the image. Row reductions work over sample and flag grids. Palette helpers reorder, recolour and
 * collect colours, and bit helpers address packed 1-bit rows. The remaining tests cover a box mean
 * filter, a text dump of palette indices, and small distance and threshold helpers. Fixtures are
 * 24-bit images filled from a coordinate function, and temporary files carry the process id so
 * concurrent runs do not share them.
 */
#include "imagecore/RasterColorUtils.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imagecore/CxRaster.h"

namespace {

RGBQUAD Colour(BYTE r, BYTE g, BYTE b) { return RgbQuad(r, g, b); }

// Recreates the image at 24 bits before filling it, so any earlier size or depth is discarded.
void FillRgb(CxRaster& image, LONG w, LONG h, RGBQUAD (*f)(LONG, LONG)) {
  image.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 24, 0);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) image.SetPixelColor(x, y, f(x, y), false);
}

// For grids up to 4x3 the channels stay in byte range (x*40 up to 120), and each pixel gets a
// distinct colour.
RGBQUAD Ramp(LONG x, LONG y) { return RgbQuad(static_cast<BYTE>(x * 40), static_cast<BYTE>(y * 30), static_cast<BYTE>(x + y)); }

std::string TempPath(const char* name) {
  return ::testing::TempDir() + "qf_rcu_" + std::to_string(getpid()) + "_" + name;
}

}  // namespace

TEST(PixelReaders, RgbReaderReadsThreeBytesUpToTheLastPixel) {
  CxRaster image;
  // Four pixels of 3 bytes give 12 bytes, already a multiple of 4, so the rows have no padding.
  FillRgb(image, 4, 3, Ramp);  // stride 12: the last pixel ends exactly at the block's end
  const PixelReadContext ctx = MakePixelReadContext(image);
  DWORD c = 0;
  // A return of 1 means the pixel was read into c.
  EXPECT_EQ(ReadRgbPixel(3, 2, ctx, c), 1);
  EXPECT_EQ(c, PackRgb(Ramp(3, 2)));
  EXPECT_EQ(ReadRgbPixel(0, 0, ctx, c), 1);
  EXPECT_EQ(c, PackRgb(Ramp(0, 0)));
  // The top byte stays zero, which shows that only three bytes were read.
  EXPECT_EQ(c & 0xFF000000u, 0u);  // the next pixel's byte never leaks into the word
}

TEST(PixelReaders, CheckedReadersAnswerMinusOneOutside) {
  CxRaster rgb;
  FillRgb(rgb, 4, 3, Ramp);
  CxRaster pal(5, 2, 8, 0);
  pal.Clear(3);
  pal.SetPaletteColor(3, 10, 20, 30);
  const PixelReadContext a = MakePixelReadContext(rgb);
  const PixelReadContext b = MakePixelReadContext(pal);
  struct Pos {
    int x, y;
  };
  // The out-of-range positions are x -1, y -1, x equal to the width 4, and y equal to the height
  // 3. Each one returns -1 and leaves c at 7.
  for (const Pos& p : {Pos{-1, 0}, Pos{0, -1}, Pos{4, 0}, Pos{0, 3}}) {
    DWORD c = 7;
    EXPECT_EQ(ReadRgbPixelChecked(p.x, p.y, a, c), -1);
    EXPECT_EQ(c, 7u);
  }
  // For the 5x2 palette image, x 5 and y 2 are each one past the edge.
  for (const Pos& p : {Pos{-1, 0}, Pos{5, 1}, Pos{0, 2}}) {
    DWORD c = 7;
    EXPECT_EQ(ReadPalettePixelChecked(p.x, p.y, b, c), -1);
  }
  DWORD c = 0;
  EXPECT_EQ(ReadPalettePixelChecked(4, 1, b, c), 1);
  // Red 10 lands in bits 16..23, green 20 in bits 8..15 and blue 30 in bits 0..7.
  EXPECT_EQ(c, 0x000A141Eu);
  EXPECT_EQ(ReadPalettePixel(0, 0, b, c), 1);
  EXPECT_EQ(c, 0x000A141Eu);
  EXPECT_EQ(ReadRgbPixelChecked(1, 2, a, c), 1);
  EXPECT_EQ(c, PackRgb(Ramp(1, 2)));
}

TEST(PixelReaders, PaletteReaderDropsTheFourthByte) {
  CxRaster pal(2, 1, 1, 0);
  pal.SetPaletteColor(0u, RGBQUAD{1, 2, 3, 0xFF});
  pal.Clear(0);
  DWORD c = 0;
  EXPECT_EQ(ReadPalettePixel(1, 0, MakePixelReadContext(pal), c), 1);
  // RGBQUAD{1,2,3,0xFF} is blue 1, green 2, red 3, reserved 0xFF. Packing gives red 3 at the top,
  // and the reserved byte is dropped.
  EXPECT_EQ(c, 0x00030201u);
}

TEST(PixelReaders, BitReaderIsMostSignificantBitFirst) {
  CxRaster bits(10, 2, 1, 0);
  bits.Clear(0);
  bits.SetPixelIndex(0, 0, 1);
  bits.SetPixelIndex(9, 1, 1);
  const PixelReadContext ctx = MakePixelReadContext(bits);
  DWORD c = 0;
  // The return value is the bit itself (1 or 0), or -1 outside the image. Pixel 0 is the top bit
  // 0x80 of the row's first byte.
  EXPECT_EQ(ReadBitPixel(0, 0, ctx, c), 1);
  EXPECT_EQ(bits.GetBits(0)[0], 0x80);
  EXPECT_EQ(ReadBitPixel(1, 0, ctx, c), 0);
  EXPECT_EQ(ReadBitPixel(9, 1, ctx, c), 1);
  EXPECT_EQ(ReadBitPixel(10, 1, ctx, c), -1);
  EXPECT_EQ(ReadBitPixel(0, -1, ctx, c), -1);
}

// Only samples flagged present take part. A row with none present yields 0 for the maximum and
// 0x00FFFFFF for the minimum, and an absent white sample in row 1 does not raise that row's
// maximum.
TEST(RowChannelExtremes, AbsentSamplesNeverCountEvenNextToWhite) {
  const PixelSample s[] = {
      {0x00102030u, true}, {0x00FFFFFFu, true}, {0x00000000u, false},  // row 0
      {0x00405060u, true}, {0x00010203u, true}, {0x00FFFFFFu, false},  // row 1
      {0u, false},         {0u, false},         {0u, false},           // row 2: nothing present
  };
  DWORD maxima[3], minima[3];
  RowChannelExtremes(s, 3, 3, maxima, true);
  RowChannelExtremes(s, 3, 3, minima, false);
  EXPECT_EQ(maxima[0], 0x00FFFFFFu);  // white is a colour, not "absent"
  EXPECT_EQ(minima[0], 0x00102030u);
  EXPECT_EQ(maxima[1], 0x00405060u);
  EXPECT_EQ(minima[1], 0x00010203u);
  EXPECT_EQ(maxima[2], 0x00000000u);
  EXPECT_EQ(minima[2], 0x00FFFFFFu);
}

TEST(PaletteColors, IsDarkerColorComparesByteSums) {
  // The byte sums are 30 and 31, and the comparison is strict, so equal sums (30 against 30, or
  // two blacks) are not darker.
  EXPECT_TRUE(IsDarkerColor(Colour(10, 10, 10), Colour(0, 0, 31)));
  EXPECT_FALSE(IsDarkerColor(Colour(10, 10, 10), Colour(0, 0, 30)));
  EXPECT_FALSE(IsDarkerColor(RGBQUAD{0, 0, 0, 0}, RGBQUAD{0, 0, 0, 0}));
}

TEST(PaletteColors, NormalizeBwPaletteMakesEntryZeroDark) {
  CxRaster bw(9, 2, 1, 0);
  bw.SetPaletteColor(0, 255, 255, 255);
  bw.SetPaletteColor(1, 0, 0, 0);
  bw.Clear(0);
  bw.SetPixelIndex(3, 1, 1);  // one black pixel
  // The palette is swapped so entry 0 is the darker one, and each pixel's index is remapped. The
  // black pixel goes from 1 to 0, and the white pixels from 0 to 1.
  NormalizeBwPalette(bw);
  EXPECT_EQ(RgbQuadToColorRef(bw.GetPaletteColor(0)), RGB(0, 0, 0));
  EXPECT_EQ(RgbQuadToColorRef(bw.GetPaletteColor(1)), RGB(255, 255, 255));
  EXPECT_EQ(bw.GetPixelIndex(3, 1), 0);
  EXPECT_EQ(bw.GetPixelIndex(4, 1), 1);
  NormalizeBwPalette(bw);  // already normal: nothing moves
  EXPECT_EQ(bw.GetPixelIndex(3, 1), 0);

  CxRaster grey(2, 2, 8, 0);
  grey.SetPaletteColor(0, 255, 255, 255);
  grey.SetPaletteColor(1, 0, 0, 0);
  NormalizeBwPalette(grey);  // only 1-bit images are touched
  EXPECT_EQ(RgbQuadToColorRef(grey.GetPaletteColor(0)), RGB(255, 255, 255));
}

TEST(PaletteColors, GetTwoColors) {
  COLORREF dark = 1, light = 1;
  CxRaster empty;
  // An empty image is refused, and dark and light are not checked afterwards.
  EXPECT_FALSE(GetTwoColors(empty, dark, light));

  CxRaster bw(4, 4, 1, 0);
  bw.SetPaletteColor(0, 200, 200, 200);
  bw.SetPaletteColor(1, 10, 0, 0);
  bw.Clear(0);
  ASSERT_TRUE(GetTwoColors(bw, dark, light));
  // For 1-bit images the two palette entries are ordered by darkness. Entry 1, with a byte sum of
  // 10, is the dark one even though entry 0 is the one in use.
  EXPECT_EQ(dark, RGB(10, 0, 0));
  EXPECT_EQ(light, RGB(200, 200, 200));

  CxRaster rgb(5, 3, 24, 0);
  rgb.Clear(255);
  rgb.SetPixelColor(4, 2, Colour(0, 0, 90), false);
  ASSERT_TRUE(GetTwoColors(rgb, dark, light));
  EXPECT_EQ(dark, RGB(0, 0, 90));
  EXPECT_EQ(light, RGB(255, 255, 255));

  CxRaster one(3, 3, 24, 0);
  one.Clear(40);
  // A single-colour image succeeds with dark and light equal.
  ASSERT_TRUE(GetTwoColors(one, dark, light));
  EXPECT_EQ(dark, RGB(40, 40, 40));
  EXPECT_EQ(light, dark);

  rgb.SetPixelColor(0, 1, Colour(1, 2, 3), false);  // a third colour
  // A third distinct colour makes the call fail.
  EXPECT_FALSE(GetTwoColors(rgb, dark, light));
}

TEST(PaletteColors, RemoveBrightestColorTakesTheFirstOfEqualEntries) {
  // Red and blue both sum to 255, the highest sum, and the first of them is removed.
  std::vector<RGBQUAD> p = {Colour(1, 1, 1), Colour(255, 0, 0), Colour(0, 0, 255), Colour(3, 3, 3)};
  RemoveBrightestColor(p);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[1].rgbBlue, 255);  // the red entry went, the equally bright blue stayed
  std::vector<RGBQUAD> none;
  RemoveBrightestColor(none);
  EXPECT_TRUE(none.empty());
}

TEST(PaletteColors, CollectColorsOfTrueColourImages) {
  CxRaster rgb(4, 2, 24, 0);
  const RGBQUAD order[8] = {Colour(1, 0, 0), Colour(2, 0, 0), Colour(1, 0, 0), Colour(3, 0, 0),
                            Colour(2, 0, 0), Colour(4, 0, 0), Colour(5, 0, 0), Colour(1, 0, 0)};
  for (int i = 0; i < 8; ++i) rgb.SetPixelColor(i % 4, i / 4, order[i], false);
  std::vector<RGBQUAD> colours(3);
  std::vector<int> indices(2);
  // The output vectors are replaced rather than appended to. Colours come out in first-seen order
  // 1..5, with no indices for a true-colour image, and a limit of 0 does not cap them.
  CollectColors(rgb, 0, colours, indices);
  ASSERT_EQ(colours.size(), 5u);
  EXPECT_TRUE(indices.empty());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(colours[static_cast<size_t>(i)].rgbRed, i + 1);
  // A limit of 2 keeps the first two distinct colours, red 1 and red 2.
  CollectColors(rgb, 2, colours, indices);
  ASSERT_EQ(colours.size(), 2u);
  EXPECT_EQ(colours[1].rgbRed, 2);
}

TEST(PaletteColors, CollectColorsOfPaletteImagesInIndexOrder) {
  CxRaster pal(6, 1, 4, 0);
  pal.Clear(0);
  const BYTE idx[6] = {9, 2, 9, 15, 2, 2};
  for (LONG x = 0; x < 6; ++x) pal.SetPixelIndex(x, 0, idx[x]);
  for (DWORD i = 0; i < 16; ++i) pal.SetPaletteColor(i, static_cast<BYTE>(i * 10), 0, 0);
  std::vector<RGBQUAD> colours;
  std::vector<int> indices;
  CollectColors(pal, 1, colours, indices);  // the limit applies to true-colour images only
  // The used indices come out in ascending order, 2, 9, 15, not the order in which pixels show
  // them (9, 2, 15).
  ASSERT_EQ(indices, (std::vector<int>{2, 9, 15}));
  ASSERT_EQ(colours.size(), 3u);
  // colours[2] is entry 15, whose red is 15*10 = 150.
  EXPECT_EQ(colours[2].rgbRed, 150);
}

TEST(BitRaster, GetAndSetBit) {
  BYTE buffer[8] = {};
  // The first argument is the row and the second the column, with 4 bytes per row. Row 1 starts at
  // byte 4, column 9 falls in byte 4 + 9/8 = 5, and the mask is 0x80 >> (9%8) = 0x40.
  SetBit(1, 9, buffer, 4, 1);
  EXPECT_EQ(buffer[5], 0x40);
  EXPECT_EQ(GetBit(1, 9, buffer, 4), 1);
  EXPECT_EQ(GetBit(1, 8, buffer, 4), 0);
  SetBit(1, 9, buffer, 4, 2);  // any value other than 1 clears
  EXPECT_EQ(buffer[5], 0);
  SetBit(0, 0, buffer, 4, 1);
  EXPECT_EQ(buffer[0], 0x80);
}

TEST(RowFlags, AnyPositiveAndAllNonZero) {
  // Four rows of three values: {0,0,3}, {-1,-2,-3}, {0,0,0} and {5,-1,2}. The call passes 3 values
  // per row and 4 rows.
  const int rows[] = {0, 0, 3,  -1, -2, -3,  0, 0, 0,  5, -1, 2};
  int any[4], all[4];
  RowAnyPositive(rows, 3, 4, any);
  RowAllNonZero(rows, 3, 4, all);
  EXPECT_EQ(any[0], 1);
  EXPECT_EQ(any[1], 0);
  EXPECT_EQ(any[2], 0);
  EXPECT_EQ(any[3], 1);
  EXPECT_EQ(all[0], 0);
  EXPECT_EQ(all[1], 1);  // negative values are not zeros
  EXPECT_EQ(all[2], 0);
  EXPECT_EQ(all[3], 1);
}

// The table holds 256 bytes per row and rows are counted from 1, so row 2 reads table[256..511].
// Entries with a nonzero byte become white and the rest black, while each entry's reserved byte is
// kept.
TEST(PaletteColors, SetPaletteFromMaskRow) {
  CxRaster pal(2, 2, 4, 0);
  pal.SetPaletteColor(3u, RGBQUAD{9, 9, 9, 0x55});
  std::vector<BYTE> table(2 * 256, 0);
  table[256 + 3] = 1;
  table[256 + 5] = 7;
  table[0 + 4] = 1;  // row 1 of the table, unused below
  SetPaletteFromMaskRow(pal, table.data(), 2);
  const RGBQUAD e3 = pal.GetPaletteColor(3);
  EXPECT_EQ(RgbQuadToColorRef(e3), RGB(255, 255, 255));
  EXPECT_EQ(e3.rgbReserved, 0x55);
  EXPECT_EQ(RgbQuadToColorRef(pal.GetPaletteColor(5)), RGB(255, 255, 255));
  // Entry 4's byte in row 2 is zero, so it becomes black. The 1 at table[4] belongs to row 1.
  EXPECT_EQ(RgbQuadToColorRef(pal.GetPaletteColor(4)), RGB(0, 0, 0));
  SetPaletteFromMaskRow(pal, table.data(), 0);  // rows are 1-based: nothing happens
  EXPECT_EQ(RgbQuadToColorRef(pal.GetPaletteColor(5)), RGB(255, 255, 255));
}

TEST(BoxMeanFilter, MeansOverTheWindowWithEdgesRepeated) {
  CxRaster image(5, 5, 24, 0);
  image.Clear(0);
  image.SetPixelColor(2, 2, Colour(90, 180, 255), false);
  // With a 3x3 window the centre becomes 90/9 = 10, 180/9 = 20 and 255/9 = 28.
  ASSERT_TRUE(BoxMeanFilter(image, 3));
  const RGBQUAD centre = image.GetPixelColor(2, 2, false);
  EXPECT_EQ(centre.rgbRed, 10);
  EXPECT_EQ(centre.rgbGreen, 20);
  EXPECT_EQ(centre.rgbBlue, 28);
  // The window around (1,1) still reaches (2,2), so it averages to 10 as well, while the window
  // around (0,0) does not.
  EXPECT_EQ(image.GetPixelColor(1, 1, false).rgbRed, 10);
  EXPECT_EQ(image.GetPixelColor(0, 0, false).rgbRed, 0);

  CxRaster corner(3, 3, 24, 0);
  corner.Clear(0);
  corner.SetPixelColor(0, 0, Colour(90, 90, 90), false);
  ASSERT_TRUE(BoxMeanFilter(corner, 3));
  // The clamped window sees the corner pixel four times: 4 * 90 / 9.
  EXPECT_EQ(corner.GetPixelColor(0, 0, false).rgbRed, 40);
}

TEST(BoxMeanFilter, UniformImagesAndRefusals) {
  CxRaster image(7, 4, 24, 0);
  image.Clear(77);
  // A uniform image stays uniform even with an even window size of 6.
  ASSERT_TRUE(BoxMeanFilter(image, 6));
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 7; ++x) EXPECT_EQ(image.GetPixelColor(x, y, false).rgbGreen, 77);
  // A window of 0 and an empty image are both refused.
  EXPECT_FALSE(BoxMeanFilter(image, 0));
  CxRaster empty;
  EXPECT_FALSE(BoxMeanFilter(empty, 3));

  CxRaster pal(4, 4, 8, 0);
  pal.SetGrayPalette();
  pal.Clear(100);
  // 8-bit palette images are filtered too, and here the index value of 100 survives.
  ASSERT_TRUE(BoxMeanFilter(pal, 3));
  EXPECT_EQ(pal.GetPixelIndex(2, 2), 100);
}

TEST(DumpIndexGrid, WritesOneLinePerPixelInRowOrder) {
  CxRaster bits(3, 2, 1, 0);
  bits.Clear(0);
  bits.SetPixelIndex(1, 0, 1);
  bits.SetPixelIndex(2, 1, 1);
  const std::string path = TempPath("grid.txt");
  // A return of 1 means success. Each line is "x y index", with x varying fastest along each row.
  ASSERT_EQ(DumpIndexGrid(path, bits), 1);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "0 0 0\n1 0 1\n2 0 0\n0 1 0\n1 1 0\n2 1 1\n");
  std::remove(path.c_str());
}

TEST(DumpIndexGrid, TrueColourAndUnwritablePaths) {
  CxRaster rgb(2, 2, 24, 0);
  const std::string path = TempPath("never.txt");
  // A 24-bit image is not dumped: the call returns its depth, 24, and creates no file.
  EXPECT_EQ(DumpIndexGrid(path, rgb), 24);
  EXPECT_FALSE(std::ifstream(path).good());
  CxRaster pal(2, 2, 8, 0);
  // A failure to open or to write the file returns 0. The full-device check runs only where that
  // device is writable.
  EXPECT_EQ(DumpIndexGrid("/nonexistent-dir/x.txt", pal), 0);
  if (access("/dev/full", W_OK) == 0) {
    EXPECT_EQ(DumpIndexGrid("/dev/full", pal), 0);
  }
  CxRaster empty;
  EXPECT_EQ(DumpIndexGrid(path, empty), 0);
}

TEST(SmallHelpers, DistancesPointsAndThresholds) {
  const BYTE a[3] = {10, 20, 30};
  const BYTE b[3] = {13, 24, 30};
  // The differences are 3, 4 and 0, so the squared distance is 9 + 16 = 25 and the distance is 5.
  EXPECT_EQ(ColorDistanceSq(a, b), 25);
  EXPECT_DOUBLE_EQ(ColorDistance(a, b), 5.0);
  // The offset adds component-wise: 3 + -1 = 2 and -4 + 10 = 6.
  const RasterPoint p = OffsetPoint(RasterPoint{3, -4}, RasterPoint{-1, 10});
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.y, 6);
  const IsAboveThreshold above(0.5f);
  EXPECT_TRUE(above(0.6f));
  // The threshold test is strict, so a value equal to 0.5 is not above it.
  EXPECT_FALSE(above(0.5f));
}
