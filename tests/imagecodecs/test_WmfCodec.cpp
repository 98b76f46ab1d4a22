// Metafile codec: placeable WMF and EMF files built here, played back onto a bitmap.
#include <gtest/gtest.h>

#include "imagecodecs/CxRasterWMF.h"
#include "tests/imagecodecs/OwnCodecFixtures.h"

namespace {

// Writes the low 16 bits little-endian, low byte first, so 0x02FC becomes FC 02.
void Put16(Bytes& b, int v) {
  b.push_back(static_cast<BYTE>(v));
  b.push_back(static_cast<BYTE>(v >> 8));
}
void Put32(Bytes& b, long long v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
}
// A record's size counts 16-bit words: three for the 32-bit size and the function, plus one for
// each parameter, so a rectangle's four parameters give 7.
void Record(Bytes& b, int function, std::initializer_list<int> params) {
  Put32(b, 3 + static_cast<long long>(params.size()));
  Put16(b, function);
  for (int p : params) Put16(b, p);
}

// A placeable file of the given box (units per inch = 96, so one unit is one pixel) with a
// red filled rectangle from (10, 10) to (30, 20) and a blue line along y = 35.
Bytes PlaceableWmf(int right, int bottom, bool goodChecksum = true) {
  Bytes b;
  Put32(b, 0x9AC6CDD7);
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, right);
  Put16(b, bottom);
  Put16(b, 96);
  Put32(b, 0);
  WORD sum = 0;
  // XORs the ten 16-bit words written so far, which are all 20 header bytes before the checksum;
  // passing false flips the low bit of that result.
  for (int i = 0; i < 10; ++i) sum ^= static_cast<WORD>(b[2 * i] | (b[2 * i + 1] << 8));
  Put16(b, goodChecksum ? sum : sum ^ 1);
  Bytes records;
  Record(records, 0x02FC, {0, 0x00FF, 0, 0});            // solid red brush -> object 0
  Record(records, 0x02FA, {5, 0, 0, 0, 0});              // null pen -> object 1
  Record(records, 0x012D, {0});
  Record(records, 0x012D, {1});
  Record(records, 0x041B, {20, 30, 10, 10});             // bottom, right, top, left
  Record(records, 0x02FA, {0, 1, 0, 0, 0x00FF});         // blue pen -> object 2
  Record(records, 0x012D, {2});
  Record(records, 0x0214, {35, 0});
  Record(records, 0x0213, {35, 39});
  Record(records, 0x0000, {});
  // The 18-byte standard header plus the records. Every record is whole words long, so total / 2
  // below is exact.
  const size_t total = 18 + records.size();
  Put16(b, 1);
  Put16(b, 9);
  Put16(b, 0x300);
  Put32(b, static_cast<long long>(total / 2));
  // Three objects, matching the brush and the two pens that the records create as objects 0, 1 and
  // 2.
  Put16(b, 3);
  Put32(b, 0);
  Put16(b, 0);
  b.insert(b.end(), records.begin(), records.end());
  return b;
}

// GetPixelColor counts rows from the bottom, so y is flipped: in a 40-row image, y = 5 reads row
// 34.
RGBQUAD TopPixel(const CxRaster& image, LONG x, LONG y) { return image.GetPixelColor(x, image.GetHeight() - 1 - y); }

TEST(WmfCodec, PlaceableFileIsPlayedBack) {
  CxRaster image;
  ASSERT_TRUE(DecodeBytes(image, PlaceableWmf(40, 40), FormatWmf)) << image.GetLastErrorText();
  EXPECT_EQ(image.GetWidth(), 40);
  EXPECT_EQ(image.GetHeight(), 40);
  EXPECT_EQ(image.GetType(), static_cast<DWORD>(FormatWmf));
  // (15, 15) lies inside the red rectangle from (10, 10) to (30, 20).
  EXPECT_EQ(TopPixel(image, 15, 15).rgbRed, 255);
  EXPECT_EQ(TopPixel(image, 15, 15).rgbGreen, 0);
  EXPECT_EQ(TopPixel(image, 5, 5).rgbGreen, 255);  // window colour
  // (20, 35) lies on the blue line, which runs from x 0 to 39 at y 35.
  EXPECT_EQ(TopPixel(image, 20, 35).rgbBlue, 255);
  EXPECT_EQ(TopPixel(image, 20, 35).rgbRed, 0);
}

TEST(WmfCodec, WrongChecksumFallsThroughToCorrupted) {
  CxRaster image;
  EXPECT_FALSE(DecodeBytes(image, PlaceableWmf(40, 40, false), FormatWmf));
  EXPECT_STREQ(image.GetLastErrorText(), "corrupted WMF");
}

TEST(WmfCodec, LargeCanvasIsLimitedTo4000) {
  CxRaster probe;
  // With every cancel bit set, decoding stops once the size is known and still reports the
  // unlimited 8000 width.
  probe.SetCancel(static_cast<DWORD>(-1));
  ASSERT_TRUE(DecodeBytes(probe, PlaceableWmf(8000, 2000), FormatWmf));
  EXPECT_EQ(probe.GetWidth(), 8000);
  EXPECT_STREQ(probe.GetLastErrorText(), "output dimensions returned");
  CxRaster image;
  // A full decode shrinks the longer side to 4000 and keeps the ratio, so 8000 x 2000 becomes 4000
  // x 1000.
  ASSERT_TRUE(DecodeBytes(image, PlaceableWmf(8000, 2000), FormatWmf));
  EXPECT_EQ(image.GetWidth(), 4000);
  EXPECT_EQ(image.GetHeight(), 1000);
}

TEST(WmfCodec, ForcedSizeScalesThePicture) {
  CxRasterWMF codec;
  const Bytes file = PlaceableWmf(40, 40);
  CxMemFile in(const_cast<BYTE*>(file.data()), static_cast<LONG>(file.size()));
  // The 40 x 40 box is forced to 80 x 20, which doubles x and halves y. Pixel (30, 7) maps back to
  // (15, 14), inside the red rectangle, while the blue line lands near row 17.
  ASSERT_TRUE(codec.Decode(&in, 80, 20));
  EXPECT_EQ(codec.GetWidth(), 80);
  EXPECT_EQ(TopPixel(codec, 30, 7).rgbRed, 255);
  EXPECT_EQ(TopPixel(codec, 30, 7).rgbBlue, 0);
}

TEST(WmfCodec, EmptyAndUnsavable) {
  CxRaster image;
  // A zero width in the box is reported as an empty file.
  EXPECT_FALSE(DecodeBytes(image, PlaceableWmf(0, 40), FormatWmf));
  EXPECT_STREQ(image.GetLastErrorText(), "empty WMF");
  CxRaster rgb;
  MakeRgbImage(rgb, 2, 2, Pattern);
  EXPECT_TRUE(EncodeToBytes(rgb, FormatWmf).empty());
}

Bytes SimpleEmf() {
  Bytes b;
  Put32(b, 1);
  Put32(b, 88);
  for (long long v : {0, 0, 30, 20}) Put32(b, v);  // bounds
  for (long long v : {0, 0, 3000, 2000}) Put32(b, v);  // frame
  Put32(b, 0x464D4520);
  Put32(b, 0x10000);
  // The byte-count field is written as 0 here and patched once the whole file is built.
  const size_t sizeAt = b.size();
  Put32(b, 0);  // bytes, patched below
  for (int i = 0; i < 9; ++i) Put32(b, 0);
  // Pads the header record to its stated 88 bytes.
  b.resize(88, 0);
  // green brush, null pen, a triangle of 16-bit points
  Put32(b, 39); Put32(b, 24); Put32(b, 1); Put32(b, 0); Put32(b, 0x0000FF00); Put32(b, 0);
  Put32(b, 37); Put32(b, 12); Put32(b, 1);
  Put32(b, 37); Put32(b, 12); Put32(b, 0x80000008);
  // Size 28 + 12 is the 8-byte record head, the 16-byte bounds and the 4-byte count, plus three
  // 16-bit points of 4 bytes each.
  Put32(b, 86); Put32(b, 28 + 12); for (int i = 0; i < 4; ++i) Put32(b, 0); Put32(b, 3);
  Put16(b, 0); Put16(b, 0); Put16(b, 30); Put16(b, 0); Put16(b, 0); Put16(b, 20);
  Put32(b, 14); Put32(b, 20); Put32(b, 0); Put32(b, 0); Put32(b, 20);
  const size_t n = b.size();
  // Stores the final length, little-endian, in the header's byte-count field.
  for (int i = 0; i < 4; ++i) b[sizeAt + static_cast<size_t>(i)] = static_cast<BYTE>(n >> (8 * i));
  return b;
}

TEST(WmfCodec, EnhancedMetafileIsPlayedBack) {
  CxRaster image;
  ASSERT_TRUE(DecodeBytes(image, SimpleEmf(), FormatWmf)) << image.GetLastErrorText();
  EXPECT_EQ(image.GetWidth(), 30);
  EXPECT_EQ(image.GetHeight(), 20);
  // (3, 3) satisfies x/30 + y/20 ≤ 1, so it lies inside the triangle.
  EXPECT_EQ(TopPixel(image, 3, 3).rgbGreen, 255);
  EXPECT_EQ(TopPixel(image, 3, 3).rgbRed, 0);
  // At (28, 18) the sum is about 1.83, outside the triangle, so the pixel stays white.
  EXPECT_EQ(TopPixel(image, 28, 18).rgbRed, 255);
}

TEST(WmfCodec, DamagedFilesFailCleanly) {
  FuzzDecode(PlaceableWmf(60, 50), FormatWmf, 31);
  FuzzDecode(SimpleEmf(), FormatWmf, 32);
}

}  // namespace
