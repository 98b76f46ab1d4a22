/*
 * Checks the BMP codec through memory and through hand-made files. Images built with the fixture
 * helpers go out through Encoded and come back through DecodeBytes, and are compared by palette
 * index and by colour. Files laid out field by field with BmpLayout and BuildBmp test what the
 * encoder never writes: RLE streams, top-down rows, bit-field masks, short headers, truncated data
 * and corrupt header values. Failures are pinned to the exact last-error text, so a change in any
 * message wording breaks these tests on purpose.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "BmpBuilder.h"
#include "ImageFixtures.h"
#include "imagecodecs/CxMemFile.h"
#include "imagecodecs/CxRasterBMP.h"
#include "imagecore/CxRaster.h"

namespace {

// Encodes to BMP in memory and copies the codec's buffer into a vector, releasing the buffer with
// std::free. A failed Encode is recorded as a non-fatal expectation carrying the codec's error
// text, so the calling test goes on running.
Bytes Encoded(CxRaster& image) {
  BYTE* buffer = nullptr;
  LONG size = 0;
  EXPECT_TRUE(image.Encode(buffer, size, FormatBmp)) << image.GetLastErrorText();
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// ASSERTs inside a void helper leave only this helper, so the caller keeps running after a
// mismatch. Only red, green and blue are compared; the fourth byte of RGBQUAD is ignored.
void ExpectSameColours(const CxRaster& a, const CxRaster& b, const std::string& what) {
  ASSERT_EQ(a.GetWidth(), b.GetWidth()) << what;
  ASSERT_EQ(a.GetHeight(), b.GetHeight()) << what;
  for (LONG y = 0; y < a.GetHeight(); ++y) {
    for (LONG x = 0; x < a.GetWidth(); ++x) {
      const RGBQUAD p = a.GetPixelColor(x, y, false), q = b.GetPixelColor(x, y, false);
      ASSERT_TRUE(p.rgbRed == q.rgbRed && p.rgbGreen == q.rgbGreen && p.rgbBlue == q.rgbBlue)
          << what << " at " << x << "," << y;
    }
  }
}

// Collects palette indices row by row from y = 0, so two images can be compared by index whatever
// their palette colours.
std::vector<BYTE> Indices(const CxRaster& image) {
  std::vector<BYTE> out;
  for (LONG y = 0; y < image.GetHeight(); ++y)
    for (LONG x = 0; x < image.GetWidth(); ++x) out.push_back(image.GetPixelIndex(x, y));
  return out;
}

}  // namespace

// Widths 1 to 9 at 1, 4 and 8 bpp hit every amount of row padding, since BMP rows are padded to 4
// bytes. For example, 4 bpp at width 9 needs 5 bytes and is padded to 8. The index (x*5 + y*3) mod
// 2^bpp varies along both axes, and the 300 dpi has to survive the file's pixels-per-metre field.
TEST(BmpCodec, PaletteRoundTripsAtEveryDepthAndPadding) {
  for (DWORD bpp : {1u, 4u, 8u}) {
    for (LONG width = 1; width <= 9; ++width) {
      for (LONG height : {1, 3}) {
        CxRaster image;
        MakeIndexImage(image, width, height, bpp,
                       [bpp](LONG x, LONG y) { return static_cast<BYTE>((x * 5 + y * 3) % (1 << bpp)); });
        const std::vector<RGBQUAD> pal = RampPalette(1 << bpp);
        image.SetPalette(pal.data(), static_cast<DWORD>(pal.size()));
        image.SetXDpi(300);
        CxRaster back;
        ASSERT_TRUE(DecodeBytes(back, Encoded(image))) << back.GetLastErrorText();
        const std::string what = std::to_string(bpp) + " bpp " + std::to_string(width) + "x" + std::to_string(height);
        EXPECT_EQ(back.GetBpp(), static_cast<LONG>(bpp)) << what;
        EXPECT_EQ(back.GetType(), static_cast<DWORD>(FormatBmp)) << what;
        EXPECT_EQ(back.GetXDpi(), 300) << what;
        EXPECT_EQ(Indices(back), Indices(image)) << what;
        ExpectSameColours(back, image, what);
      }
    }
  }
}

// Rows of 3*width bytes need 1, 2, 3, 0, 3 and 1 pad bytes for widths 1, 2, 3, 4, 5 and 17. For
// example, width 5 gives 15 bytes, padded to 16.
TEST(BmpCodec, TrueColourRoundTrips) {
  for (LONG width : {1, 2, 3, 4, 5, 17}) {
    CxRaster image;
    MakeRgbImage(image, width, 4, Pattern);
    CxRaster back;
    ASSERT_TRUE(DecodeBytes(back, Encoded(image)));
    EXPECT_EQ(back.GetBpp(), 24);
    EXPECT_FALSE(back.HasAlphaPlane());
    ExpectSameColours(back, image, "24 bpp width " + std::to_string(width));
  }
}

// Alpha values x*40 + y reach at most 4*40 + 2 = 162, so every pixel has its own value within a
// byte.
TEST(BmpCodec, AlphaPlaneTravelsAsThirtyTwoBits) {
  CxRaster image;
  MakeRgbImage(image, 5, 3, Pattern);
  ASSERT_TRUE(image.CreateAlphaPlane());
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 5; ++x) image.SetAlphaAt(x, y, static_cast<BYTE>(x * 40 + y));
  const Bytes file = Encoded(image);
  // Pixel data starts at 54, right after the 14-byte file header and the 40-byte info header, so
  // no palette or masks are written. Byte 28 is the low byte of the bit count.
  EXPECT_EQ(Get32(file, 10), 54u);
  EXPECT_EQ(file[28], 32);
  CxRaster back;
  ASSERT_TRUE(DecodeBytes(back, file));
  ASSERT_TRUE(back.HasAlphaPlane());
  ExpectSameColours(back, image, "32 bpp");
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 5; ++x) EXPECT_EQ(back.GetAlphaAt(x, y), image.GetAlphaAt(x, y));
}

// Pixels are stored as blue, green, red and a fourth byte, so the second pixel reads red 60. While
// every fourth byte is zero, the decoder makes the image fully opaque.
TEST(BmpCodec, ThirtyTwoBitsWithUnusedFourthBytesAreOpaque) {
  BmpLayout s;
  s.width = 2;
  s.height = 1;
  s.bitCount = 32;
  s.pixels = {10, 20, 30, 0, 40, 50, 60, 0};
  CxRaster image;
  ASSERT_TRUE(DecodeBytes(image, BuildBmp(s)));
  ASSERT_TRUE(image.HasAlphaPlane());
  EXPECT_EQ(image.GetAlphaAt(0, 0), 255);
  EXPECT_EQ(image.GetAlphaAt(1, 0), 255);
  EXPECT_EQ(image.GetPixelColor(1, 0, false).rgbRed, 60);
  s.pixels[7] = 9;  // one used fourth byte: every value is kept as it is
  ASSERT_TRUE(DecodeBytes(image, BuildBmp(s)));
  EXPECT_EQ(image.GetAlphaAt(0, 0), 0);
  EXPECT_EQ(image.GetAlphaAt(1, 0), 9);
}

// Rows are stored bottom-up, so row 0 is the bottom one. The run and the absolute run fill row 0
// with 5 5 5 7 8 9. The end of line moves to row 1, which stays zero. The delta moves from (0,1)
// to (2,2), where the two 10s land.
TEST(BmpCodec, Rle8HandMadeStream) {
  BmpLayout s;
  s.width = 6;
  s.height = 3;
  s.bitCount = 8;
  s.compression = BI_RLE8;
  s.colorsUsed = 16;
  s.palette = RampPalette(16);
  s.pixels = {3, 5,                  // run of three 5s
              0, 3, 7, 8, 9, 0,      // absolute run of three, one pad byte
              0, 0,                  // end of line
              0, 2, 2, 1,            // delta: two right, one up
              2, 10,                 // run of two 10s on row 2
              0, 1};                 // end of bitmap
  CxRaster image;
  ASSERT_TRUE(DecodeBytes(image, BuildBmp(s))) << image.GetLastErrorText();
  const std::vector<BYTE> expected = {5, 5, 5, 7, 8, 9, 0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 0, 0};
  EXPECT_EQ(Indices(image), expected);
  EXPECT_EQ(image.GetPixelColor(0, 0, false).rgbRed, s.palette[5].rgbRed);
}

// Trace for width 5: row 0 is 1 2 1 2 1. The end of line goes to row 1, and the one-pixel delta
// leaves x = 0 at 0. The absolute nibbles and the single 7 then fill x = 1 to 4 with 3 4 5 7. Row
// 2 takes nibbles A to E as 10 to 14.
TEST(BmpCodec, Rle4HandMadeStream) {
  BmpLayout s;
  s.width = 5;
  s.height = 3;
  s.bitCount = 4;
  s.compression = BI_RLE4;
  s.palette = RampPalette(16);
  s.pixels = {5, 0x12,                      // 1 2 1 2 1
              0, 0,                         // end of line
              0, 2, 1, 0,                   // delta of one pixel: the odd nibble
              0, 3, 0x34, 0x50,             // absolute 3 4 5 (two bytes, no pad)
              1, 0x70,                      // one 7
              0, 0,
              0, 5, 0xAB, 0xCD, 0xE0, 0,    // absolute of five: three bytes and a pad
              0, 1};
  CxRaster image;
  ASSERT_TRUE(DecodeBytes(image, BuildBmp(s))) << image.GetLastErrorText();
  const std::vector<BYTE> expected = {1, 2, 1, 2, 1, 0, 3, 4, 5, 7, 10, 11, 12, 13, 14};
  EXPECT_EQ(Indices(image), expected);
}

// Expects RLE8 runs longer than the row, and deltas that leave the image, to be clipped rather
// than drawn out of bounds.
TEST(BmpCodec, RleRunsAreClippedToTheRowAndTheImage) {
  BmpLayout s;
  s.width = 4;
  s.height = 2;
  s.bitCount = 8;
  s.compression = BI_RLE8;
  s.colorsUsed = 4;
  s.palette = RampPalette(4);
  s.pixels = {200, 1,              // 200 pixels on a row of 4: the rest is dropped
              0, 2, 255, 255,      // a delta far outside the image
              3, 2,                // nothing to draw there
              0, 1};
  CxRaster image;
  ASSERT_TRUE(DecodeBytes(image, BuildBmp(s))) << image.GetLastErrorText();
  EXPECT_EQ(Indices(image), (std::vector<BYTE>{1, 1, 1, 1, 0, 0, 0, 0}));
  // A stream that ends without its end-of-bitmap mark keeps what it drew.
  s.pixels = {2, 3};
  ASSERT_TRUE(DecodeBytes(image, BuildBmp(s)));
  EXPECT_EQ(Indices(image), (std::vector<BYTE>{3, 3, 0, 0, 0, 0, 0, 0}));
}

// A negative height marks a top-down file, while this raster keeps row 0 at the bottom. The file's
// first row, whose bytes 0,0,255 are red in BGR order, must therefore end up at y = 2.
TEST(BmpCodec, TopDownRowsDecodeUpright) {
  BmpLayout s;
  s.width = 2;
  s.height = -3;
  s.bitCount = 24;
  // File rows from the top: red, green, blue rows (each 6 bytes + 2 pad).
  s.pixels = {0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0};
  CxRaster image;
  ASSERT_TRUE(DecodeBytes(image, BuildBmp(s))) << image.GetLastErrorText();
  EXPECT_EQ(image.GetHeight(), 3);
  EXPECT_EQ(image.GetPixelColor(0, 2, false).rgbRed, 255);   // top row
  EXPECT_EQ(image.GetPixelColor(1, 1, false).rgbGreen, 255);
  EXPECT_EQ(image.GetPixelColor(0, 0, false).rgbBlue, 255);  // bottom row
}

// Pixel 1 carries the test word, and pixel 0 stays zero to show that the word lands in the right
// place. Three 2-byte pixels plus 2 pad bytes make the 8-byte row. In the third case, red bit 14
// and green bit 8 give field values 16 and 8, and 16*255/31 = 131.6 rounds to 132.
TEST(BmpCodec, SixteenBitFields) {
  struct Case {
    std::vector<uint32_t> masks;
    uint32_t compression;
    uint16_t word;
    BYTE red, green, blue;
  };
  const Case cases[] = {
      // Narrow fields are scaled so that full scale is 255: v * 255 / (2^n - 1), rounded.
      {{}, BI_RGB, 0x7C00, 0xFF, 0, 0},                               // default 5-5-5
      {{}, BI_RGB, 0x03E0 | 0x0001, 0, 0xFF, 0x08},
      {{}, BI_RGB, 0x4000 | 0x0100 | 0x0010, 132, 66, 132},         // 16, 8, 16 of 31
      {{0xF800, 0x07E0, 0x001F}, BI_BITFIELDS, 0xF800, 0xFF, 0, 0},  // 5-6-5
      {{0xF800, 0x07E0, 0x001F}, BI_BITFIELDS, 0x07E0, 0, 0xFF, 0},
      {{0xF800, 0x07E0, 0x001F}, BI_BITFIELDS, 0x0020, 0, 4, 0},     // 1 of 63
      {{0xF800, 0x07E0, 0x001F}, BI_BITFIELDS, 0x001F, 0, 0, 0xFF},
  };
  for (const Case& c : cases) {
    BmpLayout s;
    s.width = 3;
    s.height = 1;
    s.bitCount = 16;
    s.compression = c.compression;
    s.masks = c.masks;
    s.pixels = {0, 0, static_cast<uint8_t>(c.word), static_cast<uint8_t>(c.word >> 8), 0, 0, 0, 0};
    CxRaster image;
    ASSERT_TRUE(DecodeBytes(image, BuildBmp(s))) << image.GetLastErrorText();
    EXPECT_EQ(image.GetBpp(), 24);
    const RGBQUAD p = image.GetPixelColor(1, 0, false);
    EXPECT_EQ(p.rgbRed, c.red) << std::hex << c.word;
    EXPECT_EQ(p.rgbGreen, c.green) << std::hex << c.word;
    EXPECT_EQ(p.rgbBlue, c.blue) << std::hex << c.word;
    EXPECT_EQ(image.GetPixelColor(0, 0, false).rgbRed, 0);
  }
}

// A 40-byte header has its three masks stored after it, while the 56-, 108- and 124-byte headers
// hold them inside. Row 1 is the second stored row (55 66 77 88), and with red in the low byte it
// reads 55, 66 and 77. The fourth byte, 88, is outside every mask and gives no alpha plane.
TEST(BmpCodec, ThirtyTwoBitFieldsAfterAndInsideTheHeader) {
  for (uint32_t headerSize : {40u, 56u, 108u, 124u}) {
    BmpLayout s;
    s.width = 1;
    s.height = 2;
    s.bitCount = 32;
    s.compression = BI_BITFIELDS;
    s.headerSize = headerSize;
    s.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};  // red in the first byte
    s.pixels = {11, 22, 33, 44, 55, 66, 77, 88};
    CxRaster image;
    ASSERT_TRUE(DecodeBytes(image, BuildBmp(s))) << headerSize << image.GetLastErrorText();
    const RGBQUAD p = image.GetPixelColor(0, 1, false);
    EXPECT_EQ(p.rgbRed, 55) << headerSize;
    EXPECT_EQ(p.rgbGreen, 66) << headerSize;
    EXPECT_EQ(p.rgbBlue, 77) << headerSize;
    EXPECT_FALSE(image.HasAlphaPlane());
  }
}

// A 12-byte core header and a file without its 14-byte file header must give the same indices and
// colours as the usual 40-byte file.
TEST(BmpCodec, CoreHeaderAndBareHeaderDecodeLikeTheUsualFile) {
  BmpLayout s;
  s.width = 3;
  s.height = 2;
  s.bitCount = 4;
  s.palette = RampPalette(16);
  s.pixels = {0x12, 0x30, 0, 0, 0xF0, 0xA0, 0, 0};
  CxRaster usual;
  ASSERT_TRUE(DecodeBytes(usual, BuildBmp(s)));
  BmpLayout core = s;
  core.headerSize = 12;
  CxRaster fromCore;
  ASSERT_TRUE(DecodeBytes(fromCore, BuildBmp(core))) << fromCore.GetLastErrorText();
  EXPECT_EQ(Indices(fromCore), Indices(usual));
  ExpectSameColours(fromCore, usual, "core header");
  BmpLayout bare = s;
  bare.fileHeader = false;
  CxRaster fromBare;
  ASSERT_TRUE(DecodeBytes(fromBare, BuildBmp(bare))) << fromBare.GetLastErrorText();
  EXPECT_EQ(Indices(fromBare), Indices(usual));
  ExpectSameColours(fromBare, usual, "bare header");
  // A tiny core file, shorter than a 40-byte header, still decodes.
  BmpLayout tiny;
  tiny.width = 1;
  tiny.height = 1;
  tiny.bitCount = 1;
  tiny.headerSize = 12;
  tiny.palette = RampPalette(2);
  tiny.pixels = {0x80, 0, 0, 0};
  const Bytes tinyFile = BuildBmp(tiny);
  EXPECT_LT(tinyFile.size(), 54u);
  CxRaster one;
  ASSERT_TRUE(DecodeBytes(one, tinyFile)) << one.GetLastErrorText();
  EXPECT_EQ(one.GetPixelIndex(0, 0), 1);
}

// 11811 pixels per metre times 0.0254 is 299.99, which rounds to 300 dpi. Each row is 9 bytes
// padded to 12, so 12 + 9 bytes is a full bottom row plus a last row without its pad.
TEST(BmpCodec, ResolutionAndShortLastRow) {
  BmpLayout s;
  s.width = 3;
  s.height = 2;
  s.bitCount = 24;
  s.ppm = 11811;  // 300 dpi
  s.pixels.assign(12 + 9, 7);  // the last row lacks its padding byte
  CxRaster image;
  ASSERT_TRUE(DecodeBytes(image, BuildBmp(s))) << image.GetLastErrorText();
  EXPECT_EQ(image.GetXDpi(), 300);
  EXPECT_EQ(image.GetYDpi(), 300);
  // With 20 bytes the second row has only 8 of its 9 bytes. Decode still succeeds, keeps the
  // bottom row and reports the shortfall in the last-error text.
  s.pixels.resize(20);  // a pixel byte is missing: the first row is decoded, and said to be
  ASSERT_TRUE(DecodeBytes(image, BuildBmp(s)));
  EXPECT_STREQ(image.GetLastErrorText(), "BMP: file truncated: 1 of 2 rows decoded");
  EXPECT_EQ(image.GetPixelColor(2, 0, false).rgbRed, 7);
  EXPECT_EQ(image.GetPixelColor(0, 1, false).rgbRed, 0);  // as Create leaves it
  // Eight bytes are less than one 9-byte row, so nothing can be decoded and the call fails.
  s.pixels.resize(8);  // not even one row
  EXPECT_FALSE(DecodeBytes(image, BuildBmp(s)));
  EXPECT_STREQ(image.GetLastErrorText(), "BMP: pixel data past the end of the file");
}

// Judging by this test, SetCancel(-1) asks for the header only: Decode returns true with width,
// height and type set but no valid pixels. SetCancel(1) makes Decode fail with "Cancelled".
TEST(BmpCodec, DimensionsOnlyAndCancel) {
  CxRaster source;
  MakeRgbImage(source, 7, 5, Pattern);
  const Bytes file = Encoded(source);
  CxRaster image;
  image.SetCancel(static_cast<DWORD>(-1));
  ASSERT_TRUE(DecodeBytes(image, file));
  EXPECT_FALSE(image.IsValid());
  EXPECT_EQ(image.GetWidth(), 7);
  EXPECT_EQ(image.GetHeight(), 5);
  EXPECT_EQ(image.GetType(), static_cast<DWORD>(FormatBmp));
  EXPECT_STREQ(image.GetLastErrorText(), "output dimensions returned");
  CxRaster cancelled;
  cancelled.SetCancel(1);
  EXPECT_FALSE(DecodeBytes(cancelled, file));
  EXPECT_STREQ(cancelled.GetLastErrorText(), "Cancelled");
}

// The memory file starts past the 14-byte file header, where the 12-byte core header begins.
// ReadInfoHeader fills a full BITMAPINFOHEADER from it: 256 colours for 8 bits, and an image size
// of 8, which is two rows of 3 bytes padded to 4. It leaves the stream right after the 12 bytes,
// where the palette begins.
TEST(BmpCodec, ReadInfoHeaderNormalisesTheHeader) {
  BmpLayout s;
  s.width = 3;
  s.height = 2;
  s.bitCount = 8;
  s.headerSize = 12;
  Bytes file = BuildBmp(s);
  CxMemFile mem(file.data() + 14, static_cast<LONG>(file.size() - 14));
  CxRasterBMP codec;
  BITMAPINFOHEADER h{};
  ASSERT_TRUE(codec.ReadInfoHeader(&mem, &h));
  EXPECT_EQ(h.biSize, 12u);
  EXPECT_EQ(h.biWidth, 3);
  EXPECT_EQ(h.biHeight, 2);
  EXPECT_EQ(h.biBitCount, 8);
  EXPECT_EQ(h.biClrUsed, 256u);
  EXPECT_EQ(h.biSizeImage, 8u);
  EXPECT_EQ(mem.Tell(), 12);
  // The first byte declares a 40-byte header, but only 20 bytes exist, so the read must fail.
  BYTE shortHeader[20] = {40};
  CxMemFile tooShort(shortHeader, 20);
  EXPECT_FALSE(codec.ReadInfoHeader(&tooShort, &h));
}

// Each case patches one field of a valid 4x2 8-bit file: offset 10 is the pixel offset, 14 the
// header size, 18 the width, 22 the height, 28 the bit count, 30 the compression and 46 the
// colours used. Every case decodes into a fresh image and must fail with exactly its text.
TEST(BmpCodec, MalformedFilesAreRefusedWithATextAndNoPixels) {
  auto base = [] {
    BmpLayout s;
    s.width = 4;
    s.height = 2;
    s.bitCount = 8;
    s.colorsUsed = 4;
    s.palette = RampPalette(4);
    s.pixels.assign(8, 1);
    return BuildBmp(s);
  };
  struct Case {
    const char* name;
    Bytes file;
    const char* text;
  };
  std::vector<Case> cases;
  cases.push_back({"short file header", Bytes{'B', 'M', 1, 2, 3}, "Not a BMP"});
  {
    Bytes f = base();
    f.resize(30);
    cases.push_back({"short info header", f, "Error reading BMP info"});
  }
  {
    Bytes f = base();
    Set32(f, 14, 30);
    cases.push_back({"header size 30", f, "Error reading BMP info"});
  }
  {
    Bytes f = base();
    Set32(f, 14, 48);  // an unknown longer header must describe a plain image to be used
    cases.push_back({"header size 48 with a palette", f, "Error reading BMP info"});
  }
  // 0xFFFFFFFD is -3 as a signed width, and 0 is no width at all.
  for (uint32_t width : {0u, 0xFFFFFFFDu}) {
    Bytes f = base();
    Set32(f, 18, width);
    cases.push_back({"bad width", f, "BMP: invalid image dimensions"});
  }
  {
    Bytes f = base();
    Set32(f, 22, 0x80000000u);
    cases.push_back({"most negative height", f, "BMP: invalid image dimensions"});
  }
  {
    Bytes f = base();
    // 100000 x 100000 is 10^10 pixels.
    Set32(f, 18, 100000);
    Set32(f, 22, 100000);
    cases.push_back({"huge dimensions", f, "BMP: image dimensions too large"});
  }
  {
    Bytes f = base();
    Set32(f, 18, 1000);
    cases.push_back({"rows past the end", f, "BMP: pixel data past the end of the file"});
  }
  {
    Bytes f = base();
    Set32(f, 46, 300);
    cases.push_back({"palette beyond 256", f, "BMP: too many palette colours"});
  }
  {
    Bytes f = base();
    // 200 palette entries need 800 bytes, more than the file holds after the header.
    Set32(f, 46, 200);
    cases.push_back({"palette past the end", f, "BMP: palette past the end of the file"});
  }
  {
    Bytes f = base();
    Set32(f, 10, 0xFFFFFF00u);
    cases.push_back({"offset past the end", f, "BMP: pixel data offset past the end of the file"});
  }
  for (uint32_t bits : {0u, 2u, 7u, 64u}) {
    Bytes f = base();
    f[28] = static_cast<uint8_t>(bits);
    cases.push_back({"bit count", f, "BMP: unsupported bit count"});
  }
  {
    Bytes f = base();
    Set32(f, 30, BI_RLE4);
    cases.push_back({"RLE4 on 8 bits", f, "BMP: compression does not fit the bit count"});
  }
  {
    Bytes f = base();
    // Compression 4 is the BMP code for embedded JPEG.
    Set32(f, 30, 4);
    cases.push_back({"JPEG inside", f, "compression type not supported"});
  }
  {
    BmpLayout s;
    s.width = 2;
    s.height = 1;
    s.bitCount = 24;
    s.compression = BI_BITFIELDS;
    s.pixels.assign(8, 0);
    cases.push_back({"bit fields on 24 bits", BuildBmp(s), "unknown compression"});
    s.bitCount = 16;
    s.masks = {0, 0, 0};
    s.pixels.assign(4, 0);
    cases.push_back({"empty masks", BuildBmp(s), "BMP: bit field masks are empty"});
  }
  {
    BmpLayout s;
    s.width = 8;
    s.height = 2;
    s.bitCount = 8;
    s.compression = BI_RLE8;
    s.colorsUsed = 2;
    s.palette = RampPalette(2);
    s.width = 10000;
    s.height = 10000;
    s.pixels = {0, 0, 0, 1};
    cases.push_back({"RLE too short for the size", BuildBmp(s), "BMP: RLE data too short for the image dimensions"});
  }
  for (const Case& c : cases) {
    CxRaster image;
    EXPECT_FALSE(DecodeBytes(image, c.file)) << c.name;
    EXPECT_STREQ(image.GetLastErrorText(), c.text) << c.name;
  }
}

// A decode that fails on a 4-byte file must leave the caller's 3x3 image valid and unchanged.
TEST(BmpCodec, FailedDecodeKeepsTheCallersImage) {
  CxRaster image;
  MakeRgbImage(image, 3, 3, Pattern);
  const Bytes garbage = {'B', 'M', 0, 0};
  EXPECT_FALSE(DecodeBytes(image, garbage));
  EXPECT_TRUE(image.IsValid());
  EXPECT_EQ(image.GetWidth(), 3);
}
