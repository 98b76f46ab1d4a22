/*
 * Exercises the JPEG codec through encode and decode round trips, and through byte streams that
 * are either hand-built or patched by hand. Fixture helpers encode a raster into a byte vector and
 * decode it back. The tests then compare pixel depth, size, resolution and channel error against
 * the source. A small marker walker checks the frame header of written files, and a second walker
 * rewrites the frame dimensions to feed the decoder hostile sizes. Error paths are checked against
 * the exact text that GetLastErrorText leaves.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/imagecodecs/ImageFixtures.h"
#include "tests/imagecodecs/PngJpegFixtures.h"

namespace {

// Component count of the first start-of-frame section.
int FrameComponents(const Bytes& file) {
  // Walks marker segments starting just past the two-byte start-of-image marker. Each segment is
  // 0xFF, a marker byte and a big-endian length that counts itself but not the marker, hence the
  // step of 2 + length. The bound i + 9 keeps the read of the component byte in range.
  for (size_t i = 2; i + 9 < file.size();) {
    // A byte that is not a marker start means the walk has lost alignment, so the helper gives up
    // with -1 instead of reading further.
    if (file[i] != 0xFF) return -1;
    const BYTE marker = file[i + 1];
    const size_t length = (size_t{file[i + 2]} << 8) | file[i + 3];
    // 0xC0 to 0xC2 are the baseline, extended and progressive start-of-frame markers. After the
    // marker, length, precision, height and width, the component count sits at offset 9.
    if (marker >= 0xC0 && marker <= 0xC2) return file[i + 9];
    i += 2 + length;
  }
  return -1;
}

TEST(JpegCodec, ColourRoundTripWithinTolerance) {
  CxRaster image;
  MakeSmoothRgb(image, 48, 32);
  image.SetJpegQuality(95);
  Bytes file;
  ASSERT_TRUE(EncodeTo<CxRasterJPG>(image, file)) << image.GetLastErrorText();
  // A colour source must be written as three components, not converted to grey.
  EXPECT_EQ(FrameComponents(file), 3);
  CxRasterJPG back;
  ASSERT_TRUE(DecodeFrom(file, back)) << back.GetLastErrorText();
  ASSERT_EQ(back.GetBpp(), 24);
  ASSERT_EQ(back.GetWidth(), 48);
  ASSERT_EQ(back.GetHeight(), 32);
  // Quality 95 on a smooth image keeps every channel within 12 of the source.
  EXPECT_LE(MaxChannelDifference(image, back), 12);
}

TEST(JpegCodec, GreyRampWritesOneComponent) {
  // Each palette depth with a grey palette must be written as a single-component JPEG and decode
  // as 8-bit grey. The ramp value wraps at 1 << bpp, so 1 bpp gives only the values 0 and 1.
  for (DWORD bpp : {1u, 4u, 8u}) {
    CxRaster image;
    MakeIndexImage(image, 32, 16, bpp, [&](LONG x, LONG y) { return static_cast<BYTE>((x / 8 + y / 8) % (1 << bpp)); });
    image.SetGrayPalette();
    Bytes file;
    ASSERT_TRUE(EncodeTo<CxRasterJPG>(image, file)) << bpp << image.GetLastErrorText();
    EXPECT_EQ(FrameComponents(file), 1);
    CxRasterJPG back;
    ASSERT_TRUE(DecodeFrom(file, back));
    EXPECT_EQ(back.GetBpp(), 8);
    EXPECT_TRUE(back.IsGrayScale());
    EXPECT_LE(MaxChannelDifference(image, back), 16) << bpp;
  }
}

TEST(JpegCodec, QualityChangesTheSize) {
  CxRaster image;
  MakeRgbImage(image, 64, 64, Pattern);
  Bytes low, high;
  image.SetJpegQuality(20);
  ASSERT_TRUE(EncodeTo<CxRasterJPG>(image, low));
  image.SetJpegQuality(98);
  ASSERT_TRUE(EncodeTo<CxRasterJPG>(image, high));
  // For the same patterned image, quality 98 must produce more than twice the bytes of quality 20.
  EXPECT_LT(low.size() * 2, high.size());
}

TEST(JpegCodec, ColourPaletteIsRefused) {
  CxRaster image;
  MakeIndexImage(image, 4, 4, 8, [](LONG, LONG) { return BYTE{1}; });
  image.SetPaletteColor(1, 200, 10, 10);
  Bytes file;
  // A palette that is not grey is refused rather than expanded to RGB.
  EXPECT_FALSE(EncodeTo<CxRasterJPG>(image, file));
  EXPECT_STREQ(image.GetLastErrorText(), "JPEG can save only RGB or GreyScale images");
}

TEST(JpegCodec, WritingOptionsAllDecode) {
  CxRaster image;
  MakeSmoothRgb(image, 40, 24);
  // Each writing option must still yield a file that the decoder accepts. Colour error stays
  // within 16 for every option except 0x4, which the test only expects to come back at 8 bits per
  // pixel.
  for (DWORD option : {0x1u, 0x2u, 0x8u, 0x10u, 0x1000u, 0x2000u, 0x4u, 0x40u}) {
    image.SetCodecOption(option, FormatJpg);
    Bytes file;
    ASSERT_TRUE(EncodeTo<CxRasterJPG>(image, file)) << option << image.GetLastErrorText();
    CxRasterJPG back;
    ASSERT_TRUE(DecodeFrom(file, back)) << option << back.GetLastErrorText();
    if (option == 0x4u) {
      EXPECT_EQ(back.GetBpp(), 8);
    } else {
      EXPECT_LE(MaxChannelDifference(image, back), 16) << option;
    }
  }
}

TEST(JpegCodec, ReadingOptions) {
  CxRaster image;
  MakeSmoothRgb(image, 40, 24);
  Bytes file;
  ASSERT_TRUE(EncodeTo<CxRasterJPG>(image, file));
  CxRasterJPG grey;
  // With 0x80 set before decoding, the colour file comes back at 8 bits per pixel.
  grey.SetCodecOption(0x80, FormatJpg);
  ASSERT_TRUE(DecodeFrom(file, grey));
  EXPECT_EQ(grey.GetBpp(), 8);
  CxRasterJPG quantised;
  // These two flags together with quality 64 must give an 8-bit image whose important colour count
  // is between 1 and 64.
  quantised.SetCodecOption(0x100 | 0x400, FormatJpg);
  quantised.SetJpegQuality(64);
  ASSERT_TRUE(DecodeFrom(file, quantised)) << quantised.GetLastErrorText();
  EXPECT_EQ(quantised.GetBpp(), 8);
  EXPECT_LE(quantised.GetImportantColors(), 64u);
  EXPECT_GT(quantised.GetImportantColors(), 0u);
  CxRasterJPG half;
  // Scale 2 halves each dimension, so 40 by 24 becomes 20 by 12.
  half.SetJpegScale(2);
  ASSERT_TRUE(DecodeFrom(file, half));
  EXPECT_EQ(half.GetWidth(), 20);
  EXPECT_EQ(half.GetHeight(), 12);
}

TEST(JpegCodec, JfifDensityPerCentimetre) {
  std::vector<Bytes> rows(8, Bytes(8 * 3, 128));
  // JFIF density unit 2 means dots per centimetre. 118 per cm times 2.54 is 299.72, which the
  // decoder rounds to 300 dpi. The values 200 and 100 dpi, written back, must then survive a
  // second round trip.
  const Bytes file = WriteJpegRaw(8, 8, 3, JCS_RGB, rows, 2, 118, 118);
  CxRasterJPG image;
  ASSERT_TRUE(DecodeFrom(file, image));
  EXPECT_EQ(image.GetXDpi(), 300);
  EXPECT_EQ(image.GetYDpi(), 300);
  image.SetXDpi(200);
  image.SetYDpi(100);
  Bytes again;
  ASSERT_TRUE(EncodeTo<CxRasterJPG>(image, again));
  CxRasterJPG back;
  ASSERT_TRUE(DecodeFrom(again, back));
  EXPECT_EQ(back.GetXDpi(), 200);
  EXPECT_EQ(back.GetYDpi(), 100);
}

TEST(JpegCodec, CmykScalesByTheFourthSample) {
  std::vector<Bytes> rows(16, Bytes(16 * 4));
  for (Bytes& r : rows)
    for (int x = 0; x < 16; ++x) {
      r[4 * x] = 200;
      r[4 * x + 1] = 100;
      r[4 * x + 2] = 50;
      r[4 * x + 3] = 128;
    }
  // Every CMYK pixel has a fourth sample of 128. The expected colour is each of the first three
  // samples scaled by 128/255, so red is 128*200/255 = 100, green 50 and blue 25, each within 2.
  const Bytes file = WriteJpegRaw(16, 16, 4, JCS_CMYK, rows);
  CxRasterJPG image;
  ASSERT_TRUE(DecodeFrom(file, image)) << image.GetLastErrorText();
  ASSERT_EQ(image.GetBpp(), 24);
  const RGBQUAD c = image.GetPixelColor(5, 5, false);
  EXPECT_NEAR(c.rgbRed, 128 * 200 / 255, 2);
  EXPECT_NEAR(c.rgbGreen, 128 * 100 / 255, 2);
  EXPECT_NEAR(c.rgbBlue, 128 * 50 / 255, 2);
}

TEST(JpegCodec, TruncatedFileDecodesEmptyFileFails) {
  CxRaster image;
  MakeSmoothRgb(image, 64, 64);
  Bytes file;
  ASSERT_TRUE(EncodeTo<CxRasterJPG>(image, file));
  // Keeping two thirds of the bytes cuts off the tail of the scan data. The decoder must still
  // succeed and report the full height of 64.
  const Bytes cut(file.begin(), file.begin() + static_cast<long>(file.size() * 2 / 3));
  CxRasterJPG partial;
  EXPECT_TRUE(DecodeFrom(cut, partial));
  EXPECT_EQ(partial.GetHeight(), 64);
  CxRasterJPG empty;
  EXPECT_FALSE(DecodeFrom(Bytes{}, empty));
  EXPECT_STREQ(empty.GetLastErrorText(), "Empty input file");
  CxRasterJPG header;
  // Twenty bytes hold only the start of the headers, so decoding must fail and leave some error
  // text.
  EXPECT_FALSE(DecodeFrom(Bytes(file.begin(), file.begin() + 20), header));
  EXPECT_NE(header.GetLastErrorText()[0], '\0');
}

TEST(JpegCodec, DimensionsOnlyRequest) {
  CxRaster image;
  MakeSmoothRgb(image, 33, 9);
  Bytes file;
  ASSERT_TRUE(EncodeTo<CxRasterJPG>(image, file));
  CxRasterJPG probe;
  // With cancel set to all ones, the decoder fills in width, height and type but leaves the image
  // invalid.
  probe.SetCancel(static_cast<DWORD>(-1));
  ASSERT_TRUE(DecodeFrom(file, probe));
  EXPECT_EQ(probe.GetWidth(), 33);
  EXPECT_EQ(probe.GetHeight(), 9);
  EXPECT_EQ(probe.GetType(), static_cast<DWORD>(FormatJpg));
  EXPECT_FALSE(probe.IsValid());
}

TEST(JpegCodec, CancelEndsAsFailure) {
  CxRaster image;
  MakeSmoothRgb(image, 16, 16);
  Bytes file;
  ASSERT_TRUE(EncodeTo<CxRasterJPG>(image, file));
  CxRasterJPG codec;
  // A cancel value of 1 ends the decode as a failure with the text Cancelled.
  codec.SetCancel(1);
  EXPECT_FALSE(DecodeFrom(file, codec));
  EXPECT_STREQ(codec.GetLastErrorText(), "Cancelled");
}

TEST(JpegCodec, WriteFailureIsReported) {
  CxRaster image;
  MakeRgbImage(image, 64, 64, Pattern);
  CxRasterJPG codec;
  // The codec encodes the pixels of image through shared buffers. Writing to the FullDiskFile
  // built with 100 must fail and leave error text.
  codec.ShareBuffersOf(&image);
  FullDiskFile file(100);
  EXPECT_FALSE(codec.Encode(&file));
  EXPECT_NE(codec.GetLastErrorText()[0], '\0');
}

TEST(JpegCodec, ThroughTheFormatDispatch) {
  CxRaster image;
  MakeSmoothRgb(image, 24, 16);
  BYTE* buffer = nullptr;
  LONG size = 0;
  // Encode allocates the output buffer and the caller releases it with std::free. FormatUnknown on
  // decode makes the dispatcher detect JPEG from the bytes.
  ASSERT_TRUE(image.Encode(buffer, size, FormatJpg)) << image.GetLastErrorText();
  CxRaster back;
  EXPECT_TRUE(back.Decode(buffer, size, FormatUnknown)) << back.GetLastErrorText();
  std::free(buffer);
  EXPECT_EQ(back.GetType(), static_cast<DWORD>(FormatJpg));
  EXPECT_LE(MaxChannelDifference(image, back), 16);
}

}  // namespace

namespace {

// Start-of-frame dimensions patched to the given size.
Bytes WithFrameSize(Bytes file, unsigned width, unsigned height) {
  // Same walk as FrameComponents but without the 0xFF check. Height and then width are written
  // big-endian at offsets 5 to 8 of the first start-of-frame segment. If no such segment is found,
  // the file comes back unchanged.
  for (size_t i = 2; i + 9 < file.size();) {
    const BYTE marker = file[i + 1];
    const size_t length = (size_t{file[i + 2]} << 8) | file[i + 3];
    if (marker >= 0xC0 && marker <= 0xC2) {
      file[i + 5] = static_cast<BYTE>(height >> 8);
      file[i + 6] = static_cast<BYTE>(height);
      file[i + 7] = static_cast<BYTE>(width >> 8);
      file[i + 8] = static_cast<BYTE>(width);
      break;
    }
    i += 2 + length;
  }
  return file;
}

TEST(JpegCodec, HugeFrameFromATinyFileIsRefused) {
  CxRaster image;
  MakeSmoothRgb(image, 16, 16);
  Bytes file;
  ASSERT_TRUE(EncodeTo<CxRasterJPG>(image, file));
  CxRasterJPG codec;
  // A 65000 by 65000 frame patched into a 16 by 16 file must be refused by the size check.
  EXPECT_FALSE(DecodeFrom(WithFrameSize(file, 65000, 65000), codec));
  EXPECT_STREQ(codec.GetLastErrorText(), "JPEG: image dimensions too large");
  CxRasterJPG probe;  // the dimensions alone are still reported
  probe.SetCancel(static_cast<DWORD>(-1));
  EXPECT_TRUE(DecodeFrom(WithFrameSize(file, 65000, 65000), probe));
  EXPECT_EQ(probe.GetWidth(), 65000);
}

TEST(JpegCodec, ProbeThroughTheDispatch) {
  CxRaster image;
  MakeSmoothRgb(image, 16, 12);
  Bytes jpeg, png;
  ASSERT_TRUE(EncodeTo<CxRasterJPG>(image, jpeg));
  ASSERT_TRUE(EncodeTo<CxRasterPNG>(image, png));
  CxRaster probe;
  // With FormatUnknown, ProbeFormat has to tell JPEG from PNG by the bytes alone, and for PNG it
  // also reports the width.
  EXPECT_TRUE(probe.ProbeFormat(jpeg.data(), static_cast<LONG>(jpeg.size()), FormatUnknown));
  EXPECT_EQ(probe.GetType(), static_cast<DWORD>(FormatJpg));
  CxRaster probePng;
  EXPECT_TRUE(probePng.ProbeFormat(png.data(), static_cast<LONG>(png.size()), FormatUnknown));
  EXPECT_EQ(probePng.GetType(), static_cast<DWORD>(FormatPng));
  EXPECT_EQ(probePng.GetWidth(), 16);
}

}  // namespace
