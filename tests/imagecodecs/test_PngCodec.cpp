/*
 * Tests the PNG codec. Round trips build a CxRaster, encode it with EncodeTo<CxRasterPNG>, decode
 * it with DecodeFrom and compare pixels, alpha, resolution and codec options. Hand-built files
 * from WritePngRaw cover 2-bit grey, 16-bit and interlaced decoding, and data files are compared
 * with other readers' expected pixels. Malformed input must fail with a non-empty error text. Cut
 * files must report how many rows they decoded, which RowsInflatedFrom checks independently with
 * zlib.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tests/imagecodecs/CodecDataFiles.h"
#include "tests/imagecodecs/ImageFixtures.h"
#include "tests/imagecodecs/PngJpegFixtures.h"

namespace {

// Pixels are compared through GetPixelColor, so palette images match if their colours match, even
// with different indices. The ASSERTs leave only this helper at the first mismatch, not the
// calling test.
void ExpectSamePixels(const CxRaster& a, const CxRaster& b, bool withAlpha) {
  ASSERT_EQ(a.GetWidth(), b.GetWidth());
  ASSERT_EQ(a.GetHeight(), b.GetHeight());
  for (LONG y = 0; y < a.GetHeight(); ++y)
    for (LONG x = 0; x < a.GetWidth(); ++x) {
      const RGBQUAD p = a.GetPixelColor(x, y, withAlpha);
      const RGBQUAD q = b.GetPixelColor(x, y, withAlpha);
      ASSERT_EQ(p.rgbRed, q.rgbRed) << x << "," << y;
      ASSERT_EQ(p.rgbGreen, q.rgbGreen) << x << "," << y;
      ASSERT_EQ(p.rgbBlue, q.rgbBlue) << x << "," << y;
      if (withAlpha) {
        ASSERT_EQ(p.rgbReserved, q.rgbReserved) << x << "," << y;
      }
    }
}

// Parameters of one round trip: bpp 24 builds an RGB image, any other bpp a palette image of that
// depth. alpha adds an alpha plane and interlace sets bit 0 of the PNG codec option.
struct DepthCase {
  DWORD bpp;
  bool alpha;
  bool interlace;
};

class PngRoundTrip : public ::testing::TestWithParam<DepthCase> {};

TEST_P(PngRoundTrip, DecodesWhatWasWritten) {
  const DepthCase c = GetParam();
  CxRaster image;
  if (c.bpp == 24) {
    MakeRgbImage(image, 23, 17, Pattern);
  } else {
    // Indices wrap at the palette size, e.g. for bpp 1 the pixel (1,0) is 7 % 2 = 1, so every
    // entry of a 1-bit or 4-bit palette is used.
    MakeIndexImage(image, 23, 17, c.bpp, [&](LONG x, LONG y) {
      return static_cast<BYTE>((x * 7 + y * 3) % (1 << c.bpp));
    });
    // BYTE casts wrap, e.g. entry 20 gets red 260 - 256 = 4; entries only need to differ enough
    // for the colour comparison.
    for (DWORD i = 0; i < image.GetColorCount(); ++i)
      image.SetPaletteColor(i, static_cast<BYTE>(i * 13), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 5 + 1));
  }
  if (c.alpha) {
    ASSERT_TRUE(image.CreateAlphaPlane());
    // x * 11 + y reaches 258 at (22,16) and wraps to 2, so alpha covers both ends of the range.
    for (LONG y = 0; y < 17; ++y)
      for (LONG x = 0; x < 23; ++x) image.SetAlphaAt(x, y, static_cast<BYTE>(x * 11 + y));
  }
  image.SetXDpi(300);
  image.SetYDpi(150);
  if (c.interlace) image.SetCodecOption(1, FormatPng);
  Bytes file;
  ASSERT_TRUE(EncodeTo<CxRasterPNG>(image, file)) << image.GetLastErrorText();
  CxRasterPNG back;
  ASSERT_TRUE(DecodeFrom(file, back)) << back.GetLastErrorText();
  ExpectSamePixels(image, back, c.alpha);
  EXPECT_EQ(back.HasAlphaPlane(), c.alpha);
  EXPECT_EQ(back.GetXDpi(), 300);
  EXPECT_EQ(back.GetYDpi(), 150);
  EXPECT_EQ(back.GetCodecOption(FormatPng) & 1u, c.interlace ? 1u : 0u);
  // A palette image with an alpha plane is written as RGBA, as
  // PaletteWithAlphaPlaneIsWrittenAsRgba shows, so its depth is only expected to survive without
  // alpha.
  if (!c.alpha) {
    EXPECT_EQ(back.GetBpp(), static_cast<LONG>(c.bpp));
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, PngRoundTrip,
                         ::testing::Values(DepthCase{1, false, false}, DepthCase{4, false, false},
                                           DepthCase{8, false, false}, DepthCase{24, false, false},
                                           DepthCase{24, true, false}, DepthCase{8, true, false},
                                           DepthCase{24, false, true}, DepthCase{24, true, true},
                                           DepthCase{4, false, true}));

TEST(PngCodec, GreyRampIsWrittenAsGreyAndReadBack) {
  CxRaster image;
  MakeIndexImage(image, 16, 16, 8, [](LONG x, LONG y) { return static_cast<BYTE>(x * 16 + y); });
  image.SetGrayPalette();
  Bytes file;
  ASSERT_TRUE(EncodeTo<CxRasterPNG>(image, file));
  // Byte 25 follows the 8-byte signature, the chunk length and type (8 bytes), width and height (8
  // bytes) and the bit depth byte.
  EXPECT_EQ(file[25], PNG_COLOR_TYPE_GRAY);  // colour type byte of IHDR
  CxRasterPNG back;
  ASSERT_TRUE(DecodeFrom(file, back));
  EXPECT_TRUE(back.IsGrayScale());
  ExpectSamePixels(image, back, false);
}

// Seven 2-bit pixels fill 14 bits, so each row is 2 bytes. The decoder widens them to a 4-bit
// palette whose entries are the 2-bit level times 85.
TEST(PngCodec, TwoBitGreyWidensToFourBits) {
  std::vector<Bytes> rows(3, Bytes(2));
  rows[0] = {0x1B, 0xE4};  // 0 1 2 3 | 3 2 1 0
  rows[1] = {0x00, 0xFF};
  rows[2] = {0x55, 0xAA};
  const Bytes file = WritePngRaw(7, 3, PNG_COLOR_TYPE_GRAY, 2, rows);
  CxRasterPNG image;
  ASSERT_TRUE(DecodeFrom(file, image)) << image.GetLastErrorText();
  ASSERT_EQ(image.GetBpp(), 4);
  const BYTE greys[4] = {0, 85, 170, 255};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(image.GetPaletteColor(static_cast<DWORD>(i)).rgbRed, greys[i]);
  const BYTE expectTop[7] = {0, 1, 2, 3, 3, 2, 1};
  // File row 0 is raster row 2, because GetPixelIndex counts rows from the bottom; 0xE4 gives 3 2
  // 1 0 but only 3 2 1 fit in width 7.
  for (LONG x = 0; x < 7; ++x) EXPECT_EQ(image.GetPixelIndex(x, 2), expectTop[x]) << x;
  for (LONG x = 0; x < 4; ++x) EXPECT_EQ(image.GetPixelIndex(x, 1), 0);
  // 0x55 is all level 1 and 0xAA all level 2, so the bottom row reads 1 1 1 1 2 2 2.
  for (LONG x = 0; x < 7; ++x) EXPECT_EQ(image.GetPixelIndex(x, 0), x < 4 ? 1 : 2);
}

TEST(PngCodec, SixteenBitRgbaKeepsHighBytes) {
  std::vector<Bytes> rows(2, Bytes(2 * 8));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      for (int ch = 0; ch < 4; ++ch) {
        // The high byte is 10 * (y*8 + x*4 + ch) + 1, at most 151 for (1,1) alpha. The low byte
        // 0xEE would change the result if the decoder rounded instead of keeping the high byte.
        rows[y][x * 8 + ch * 2] = static_cast<BYTE>(10 * (y * 8 + x * 4 + ch) + 1);
        rows[y][x * 8 + ch * 2 + 1] = 0xEE;
      }
  for (bool interlace : {false, true}) {
    const Bytes file = WritePngRaw(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 16, rows, interlace);
    CxRasterPNG image;
    ASSERT_TRUE(DecodeFrom(file, image)) << image.GetLastErrorText();
    ASSERT_EQ(image.GetBpp(), 24);
    ASSERT_TRUE(image.HasAlphaPlane());
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) {
        // Raster rows count from the bottom, so file row y is read at 1 - y.
        const RGBQUAD c = image.GetPixelColor(x, 1 - y, true);
        const int b = 10 * (y * 8 + x * 4) + 1;
        EXPECT_EQ(c.rgbRed, b);
        EXPECT_EQ(c.rgbGreen, b + 10);
        EXPECT_EQ(c.rgbBlue, b + 20);
        EXPECT_EQ(c.rgbReserved, b + 30);
      }
  }
}

TEST(PngCodec, InterlacedFileMatchesItsTwin) {
  std::vector<Bytes> rows(13, Bytes(3 * 11));
  for (int y = 0; y < 13; ++y)
    for (int i = 0; i < 33; ++i) rows[y][i] = static_cast<BYTE>(y * 19 + i * 7);
  CxRasterPNG plain, laced;
  ASSERT_TRUE(DecodeFrom(WritePngRaw(11, 13, PNG_COLOR_TYPE_RGB, 8, rows, false), plain));
  ASSERT_TRUE(DecodeFrom(WritePngRaw(11, 13, PNG_COLOR_TYPE_RGB, 8, rows, true), laced));
  ExpectSamePixels(plain, laced, false);
  EXPECT_EQ(plain.GetCodecOption(FormatPng) & 1u, 0u);
  EXPECT_EQ(laced.GetCodecOption(FormatPng) & 1u, 1u);
}

// Interlaced files (made by independent tools) cut at half their size, inside their sixth
// pass: the pixels of the passes that arrived lie all over the picture, exactly where Pillow
// puts them, and the text says which passes those are (it once said "0 of 48 rows"). The
// rows of the sixth pass the deflate stream holds whole were counted with zlib.
TEST(PngCodec, InterlacedFileCutShortKeepsItsEarlierPasses) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"png_interlaced_cut50", "PNG: file truncated: interlace passes 1 to 5 of 7 whole, pass 6 cut after 19 of its 24 rows"},
      {"png_rgb_interlaced_cut50",
       "PNG: file truncated: interlace passes 1 to 5 of 7 whole, pass 6 cut after 61 of its 76 rows"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ExpectedPixels pillow = ReadExpected(std::string(c.name) + ".expected.ppm");
    // The same file must decode the same way whether the format is named or detected.
    for (DWORD id : {DWORD{FormatPng}, DWORD{FormatUnknown}}) {
      CxRaster image;
      ASSERT_TRUE(DecodeDataFile(image, std::string(c.name) + ".png", id)) << image.GetLastErrorText();
      EXPECT_STREQ(image.GetLastErrorText(), c.text);
      EXPECT_TRUE(MatchesExpected(image, pillow)) << id;
    }
  }
}

// 16-bit files whose transparent grey level (0x8005) or colour (0x4005, 0x8080, 0xC0C0) is
// held by six samples, with hundreds more of the same high byte: the six alone are
// transparent, as ImageMagick decodes them (it rounds the colours where the high byte is
// kept here, hence the one level).
TEST(PngCodec, SixteenBitTransparentKeyIsMatchedAtFullDepth) {
  for (const char* name : {"png_grey16_trns_key8005", "png_rgb16_trns_key"}) {
    SCOPED_TRACE(name);
    CxRaster image;
    ASSERT_TRUE(DecodeDataFile(image, std::string(name) + ".png", FormatPng)) << image.GetLastErrorText();
    EXPECT_STREQ(image.GetLastErrorText(), "");
    ASSERT_TRUE(image.HasAlphaPlane());
    // A 16-bit key must become zeros in the alpha plane, not a background index, since six exact
    // samples must differ from their hundreds of neighbours that share the high byte.
    EXPECT_FALSE(image.HasBackgroundIndex());
    LONG transparent = 0;
    for (LONG y = 0; y < image.GetHeight(); ++y)
      for (LONG x = 0; x < image.GetWidth(); ++x) transparent += image.GetAlphaAt(x, y) == 0;
    EXPECT_EQ(transparent, 6);
    EXPECT_TRUE(MatchesExpected(image, ReadExpected(std::string(name) + ".expected.pam"), 1));
  }
}

TEST(PngCodec, TransparentIndexGoesToEntryZeroWithoutChangingTheImage) {
  CxRaster image;
  MakeIndexImage(image, 9, 5, 8, [](LONG x, LONG y) { return static_cast<BYTE>((x + y) % 8); });
  for (DWORD i = 0; i < 256; ++i) image.SetPaletteColor(i, static_cast<BYTE>(i * 30), 7, static_cast<BYTE>(200 - i));
  image.SetBackgroundIndex(5);
  // The copy keeps the caller's palette and pixels to check that the encoder reorders only its own
  // output.
  const CxRaster before(image);
  Bytes file;
  ASSERT_TRUE(EncodeTo<CxRasterPNG>(image, file));
  // The caller's palette and pixels are untouched.
  ExpectSamePixels(before, image, false);
  EXPECT_EQ(image.GetPaletteColor(5).rgbRed, before.GetPaletteColor(5).rgbRed);
  CxRasterPNG back;
  ASSERT_TRUE(DecodeFrom(file, back));
  // Index 5 moves to entry 0 in the file: entry 0 now has red 150, the 5 * 30 of the old entry 5,
  // and colours per pixel stay the same.
  EXPECT_EQ(back.GetBackgroundIndex(), 0);
  EXPECT_EQ(back.GetPaletteColor(0).rgbRed, 150);
  ExpectSamePixels(image, back, false);
}

TEST(PngCodec, RgbTransparentColourBecomesZeroAlphaWithAnAlphaPlane) {
  CxRaster image;
  // RGBQUAD's field order is blue, green, red, reserved, so column 2 has the same colour as the
  // background set below.
  MakeRgbImage(image, 4, 4, [](LONG x, LONG) { return x == 2 ? RGBQUAD{1, 2, 3, 0} : RGBQUAD{9, 9, 9, 0}; });
  ASSERT_TRUE(image.CreateAlphaPlane());
  image.SetBackgroundColor(RGBQUAD{1, 2, 3, 0});
  image.SetBackgroundIndex(0);
  Bytes file;
  ASSERT_TRUE(EncodeTo<CxRasterPNG>(image, file));
  EXPECT_EQ(image.GetAlphaAt(2, 0), 255);  // the caller's plane is not touched
  CxRasterPNG back;
  ASSERT_TRUE(DecodeFrom(file, back));
  // Because the image has an alpha plane, the key colour is decoded as alpha 0 on column 2, while
  // the other columns stay opaque.
  EXPECT_EQ(back.GetAlphaAt(2, 1), 0);
  EXPECT_EQ(back.GetAlphaAt(1, 1), 255);
}

TEST(PngCodec, PaletteWithAlphaPlaneIsWrittenAsRgba) {
  CxRaster image;
  MakeIndexImage(image, 5, 3, 4, [](LONG x, LONG) { return static_cast<BYTE>(x); });
  for (DWORD i = 0; i < 16; ++i) image.SetPaletteColor(i, static_cast<BYTE>(i * 16), 3, 200);
  ASSERT_TRUE(image.CreateAlphaPlane());
  image.SetAlphaAt(3, 1, 40);
  Bytes file;
  ASSERT_TRUE(EncodeTo<CxRasterPNG>(image, file)) << image.GetLastErrorText();
  // A 4-bit palette with an alpha plane cannot stay indexed with alpha per pixel, so colour type 6
  // (RGB with alpha) is expected.
  EXPECT_EQ(file[25], PNG_COLOR_TYPE_RGB_ALPHA);
  CxRasterPNG back;
  ASSERT_TRUE(DecodeFrom(file, back));
  ExpectSamePixels(image, back, true);
}

TEST(PngCodec, DimensionsOnlyRequest) {
  CxRaster image;
  MakeRgbImage(image, 31, 7, Pattern);
  Bytes file;
  ASSERT_TRUE(EncodeTo<CxRasterPNG>(image, file));
  CxRasterPNG probe;
  // A cancel value of all ones turns the decode into a header probe: it succeeds with width,
  // height and type set, but there are no pixels, so IsValid is false.
  probe.SetCancel(static_cast<DWORD>(-1));
  ASSERT_TRUE(DecodeFrom(file, probe));
  EXPECT_EQ(probe.GetWidth(), 31);
  EXPECT_EQ(probe.GetHeight(), 7);
  EXPECT_EQ(probe.GetType(), static_cast<DWORD>(FormatPng));
  EXPECT_FALSE(probe.IsValid());
}

TEST(PngCodec, CompressionLevelsAllDecode) {
  CxRaster image;
  MakeRgbImage(image, 40, 40, Pattern);
  size_t sizes[4] = {};
  for (DWORD level = 0; level < 4; ++level) {
    // The level goes in the bits above bit 0, which would otherwise request interlacing.
    image.SetCodecOption(level << 1, FormatPng);
    Bytes file;
    ASSERT_TRUE(EncodeTo<CxRasterPNG>(image, file));
    sizes[level] = file.size();
    CxRasterPNG back;
    ASSERT_TRUE(DecodeFrom(file, back));
    ExpectSamePixels(image, back, false);
  }
  EXPECT_GT(sizes[1], sizes[3]);  // level "none" is larger than "best"
}

TEST(PngCodec, ThroughTheFormatDispatch) {
  CxRaster image;
  MakeRgbImage(image, 12, 8, Pattern);
  BYTE* buffer = nullptr;
  LONG size = 0;
  // Encode allocates the buffer and reports its size. The test frees it with std::free once back
  // has been decoded.
  ASSERT_TRUE(image.Encode(buffer, size, FormatPng)) << image.GetLastErrorText();
  CxRaster back;
  EXPECT_TRUE(back.Decode(buffer, size, FormatUnknown)) << back.GetLastErrorText();
  std::free(buffer);
  ExpectSamePixels(image, back, false);
}

struct BadPng {
  const char* name;
  Bytes bytes;
};

TEST(PngCodec, MalformedFilesFailWithAText) {
  CxRaster image;
  MakeRgbImage(image, 8, 8, Pattern);
  Bytes good;
  ASSERT_TRUE(EncodeTo<CxRasterPNG>(image, good));
  Bytes badCrc = good;
  // Byte 29 is the first byte of the IHDR CRC (8 + 4 + 4 + 13), so only the checksum is broken.
  badCrc[29] ^= 0xFF;  // inside the IHDR CRC
  Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  Bytes huge = good;  // 100000 x 100000 with a recomputed CRC
  // 0x000186A0 is 100000. The CRC over the chunk type and data (bytes 12 to 28, 17 bytes) is
  // recomputed, so the size check, not the CRC check, rejects the file.
  const BYTE side[4] = {0x00, 0x01, 0x86, 0xA0};
  std::memcpy(&huge[16], side, 4);
  std::memcpy(&huge[20], side, 4);
  const png_uint_32 crc = Crc32(&huge[12], 17);
  huge[29] = static_cast<BYTE>(crc >> 24);
  huge[30] = static_cast<BYTE>(crc >> 16);
  huge[31] = static_cast<BYTE>(crc >> 8);
  huge[32] = static_cast<BYTE>(crc);
  const BadPng cases[] = {{"empty", {}}, {"signature", Bytes(good.begin(), good.begin() + 8)},
                          {"bad crc", badCrc}, {"truncated", truncated}, {"huge", huge},
                          {"not png", Bytes(100, 0x42)}};
  for (const BadPng& c : cases) {
    CxRasterPNG codec;
    EXPECT_FALSE(DecodeFrom(c.bytes, codec)) << c.name;
    EXPECT_NE(codec.GetLastErrorText()[0], '\0') << c.name;
  }
  // The huge case is decoded again to pin down its exact text, where the loop only requires some
  // text.
  CxRasterPNG codec;
  EXPECT_FALSE(DecodeFrom(huge, codec));
  EXPECT_STREQ(codec.GetLastErrorText(), "PNG: image dimensions too large");
}

TEST(PngCodec, WriteFailureIsReported) {
  CxRaster image;
  MakeRgbImage(image, 8, 8, Pattern);
  CxRasterPNG codec;
  // The codec encodes the pixels of image through shared buffers. The sink cannot take the whole
  // file, so Encode must fail with a text. A codec with no image must fail as well.
  codec.ShareBuffersOf(&image);
  FullDiskFile mem(20);
  EXPECT_FALSE(codec.Encode(&mem));
  EXPECT_STREQ(codec.GetLastErrorText(), "Error saving PNG file");
  CxRasterPNG empty;
  EXPECT_FALSE(empty.Encode(&mem));
}

TEST(PngCodec, PaletteAlphaRoundTrip) {
  CxRaster image;
  MakeIndexImage(image, 6, 4, 8, [](LONG x, LONG y) { return static_cast<BYTE>(x + y); });
  // Alpha is 255 - 20 * (i % 10), e.g. 195 for entry 3. Checking entries 0 to 11 covers all ten
  // levels; the pixels x + y use indices 0 to 8.
  for (DWORD i = 0; i < 256; ++i) image.SetPaletteColor(i, static_cast<BYTE>(i), 50, 60, static_cast<BYTE>(255 - 20 * (i % 10)));
  image.SetAlphaPaletteEnabled(1);
  Bytes file;
  ASSERT_TRUE(EncodeTo<CxRasterPNG>(image, file));
  CxRasterPNG back;
  ASSERT_TRUE(DecodeFrom(file, back));
  EXPECT_EQ(back.GetAlphaPaletteEnabled(), 1);
  for (DWORD i = 0; i < 12; ++i) EXPECT_EQ(back.GetPaletteColor(i).rgbReserved, image.GetPaletteColor(i).rgbReserved) << i;
  ExpectSamePixels(image, back, false);
}

TEST(PngCodec, RgbTransparentColourRoundTrip) {
  CxRaster image;
  MakeRgbImage(image, 5, 5, Pattern);
  // Without an alpha plane the key colour is expected back as a background colour, in contrast to
  // the alpha-plane case above; blue is 10 and red 30.
  image.SetBackgroundColor(RGBQUAD{10, 20, 30, 0});
  image.SetBackgroundIndex(0);
  Bytes file;
  ASSERT_TRUE(EncodeTo<CxRasterPNG>(image, file));
  CxRasterPNG back;
  ASSERT_TRUE(DecodeFrom(file, back));
  EXPECT_TRUE(back.HasBackgroundIndex());
  const RGBQUAD c = back.GetBackgroundColor();
  EXPECT_EQ(c.rgbBlue, 10);
  EXPECT_EQ(c.rgbGreen, 20);
  EXPECT_EQ(c.rgbRed, 30);
}

TEST(PngCodec, ExpandTwoToFourBitsInPlace) {
  CxRasterPNG image;
  ASSERT_TRUE(image.Create(5, 1, 4, FormatPng));
  // 0x1B holds 0 1 2 3, and 0x80 holds 2 as the fifth pixel. The widened row needs 3 bytes, so the
  // 4-byte buffer leaves room to expand in place.
  BYTE row[4] = {0x1B, 0x80, 0, 0};  // 0 1 2 3 2
  image.Expand2To4Bits(row);
  EXPECT_EQ(row[0], 0x01);
  EXPECT_EQ(row[1], 0x23);
  // Only the high nibble of byte 2 is checked; the low nibble lies past the fifth pixel.
  EXPECT_EQ(row[2] >> 4, 0x2);
}

}  // namespace

namespace {

// Rows whose filtered bytes (a filter byte and the row's samples) zlib inflates from the
// image data the file holds: what a reader of a cut file can decode at the most.
int RowsInflatedFrom(const Bytes& file, size_t rowBytes) {
  // Walks the chunks after the 8-byte signature: a 4-byte big-endian length, the type, the data
  // and a 4-byte CRC, hence the step of 12 + length. The last IDAT is clipped to the bytes the cut
  // file still has.
  Bytes compressed;
  for (size_t at = 8; at + 8 <= file.size();) {
    const size_t length = (size_t{file[at]} << 24) | (size_t{file[at + 1]} << 16) | (size_t{file[at + 2]} << 8) |
                          file[at + 3];
    const bool data = std::memcmp(&file[at + 4], "IDAT", 4) == 0;
    const size_t have = std::min(length, file.size() - (at + 8));
    if (data) compressed.insert(compressed.end(), file.begin() + static_cast<long>(at + 8),
                                file.begin() + static_cast<long>(at + 8 + have));
    at += 12 + length;
  }
  z_stream z{};
  inflateInit(&z);
  Bytes out(1 << 20);
  z.next_in = compressed.data();
  z.avail_in = static_cast<uInt>(compressed.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // A single sync-flush call inflates all the data there is. Its return code is ignored because a
  // cut stream stops short either way, and total_out counts what came out.
  inflate(&z, Z_SYNC_FLUSH);
  const size_t produced = z.total_out;
  inflateEnd(&z);
  // Each filtered row is one filter byte plus rowBytes, e.g. 289 bytes for 96 RGB pixels, so 96
  // rows (27744 bytes) fit well within the 1 MiB buffer.
  return static_cast<int>(produced / (rowBytes + 1));
}

}  // namespace

// A file cut inside its image data gives every row that data holds: libpng would lose the
// last piece it reads if that piece were larger than what is left of the file.
TEST(PngCodec, CutFileGivesEveryRowItsDataHolds) {
  constexpr int kSide = 96;
  std::vector<Bytes> rows(kSide, Bytes(3 * kSide));
  unsigned noise = 5;
  for (Bytes& r : rows)
    for (BYTE& v : r) v = static_cast<BYTE>((noise = noise * 1103515245u + 12345u) >> 24);
  const Bytes whole = WritePngRaw(kSide, kSide, PNG_COLOR_TYPE_RGB, 8, rows);
  for (size_t cut : {whole.size() / 3, whole.size() / 2 + 7, whole.size() - 40}) {
    const Bytes part(whole.begin(), whole.begin() + static_cast<long>(cut));
    // The expected text always names fewer than all 96 rows, so the count from zlib is capped at
    // 95 for the cut 40 bytes before the end.
    const int expected = std::min(RowsInflatedFrom(part, 3 * kSide), kSide - 1);
    CxRasterPNG image;
    ASSERT_TRUE(DecodeFrom(part, image)) << image.GetLastErrorText();
    EXPECT_STREQ(image.GetLastErrorText(),
                 ("PNG: file truncated: " + std::to_string(expected) + " of 96 rows decoded").c_str())
        << cut;
  }
}
