// Icon, WBMP and SKA codecs: round trips, mask handling, directory layout, variable-length
// sizes, padded rows and damaged files.
#include <gtest/gtest.h>

#include <cstring>

#include "imagecodecs/CxRasterICO.h"
#include "imagecodecs/FormatDispatch.h"
#include "tests/imagecodecs/OwnCodecFixtures.h"

namespace {

TEST(IcoCodec, RoundTripOfEveryDepth) {
  for (DWORD bpp : {1u, 4u, 8u, 24u}) {
    CxRaster image;
    if (bpp == 24) MakeRgbImage(image, 16, 16, Pattern);
    else MakePaletteImage(image, 16, 16, bpp);
    // Each depth must come back as a single picture without an alpha plane.
    const Bytes file = EncodeToBytes(image, FormatIco);
    ASSERT_FALSE(file.empty()) << image.GetLastErrorText();
    CxRaster back;
    ASSERT_TRUE(DecodeBytes(back, file, FormatIco)) << back.GetLastErrorText();
    EXPECT_EQ(back.GetFrameCount(), 1);
    EXPECT_FALSE(back.HasAlphaPlane()) << bpp;
    EXPECT_TRUE(SamePicture(image, back)) << bpp;
  }
}

TEST(IcoCodec, ThirtyTwoBitKeepsItsAlpha) {
  CxRaster image;
  MakeRgbImage(image, 20, 12, Pattern);
  image.CreateAlphaPlane();
  for (LONG x = 0; x < 20; ++x) image.SetAlphaAt(x, 3, static_cast<BYTE>(x * 12));
  const Bytes file = EncodeToBytes(image, FormatIco);
  // Byte 12 is the bit count of the first directory entry. It lies 6 bytes into the entry, which
  // starts after the 6-byte header.
  EXPECT_EQ(file[6 + 6], 32);
  CxRaster back;
  ASSERT_TRUE(DecodeBytes(back, file, FormatIco));
  ASSERT_TRUE(back.HasAlphaPlane());
  EXPECT_TRUE(SamePicture(image, back));
}

// Pixels of index 200 become the transparent index. They must come back as that index and not as
// an alpha plane.
TEST(IcoCodec, MaskOverOneColourBecomesTheTransparentIndex) {
  CxRaster image;
  MakePaletteImage(image, 8, 8, 8);
  for (LONG x = 0; x < 8; ++x) image.SetPixelIndex(x, 0, 200);
  image.SetBackgroundIndex(200);
  const Bytes file = EncodeToBytes(image, FormatIco);
  CxRaster back;
  ASSERT_TRUE(DecodeBytes(back, file, FormatIco));
  EXPECT_EQ(back.GetBackgroundIndex(), 200);
  EXPECT_FALSE(back.HasAlphaPlane());
}

TEST(IcoCodec, CursorTypeReadsLikeAnIcon) {
  CxRaster image;
  MakePaletteImage(image, 8, 8, 4);
  Bytes file = EncodeToBytes(image, FormatIco);
  // Byte 2 is the file type. Changing it to 2 makes the file a cursor, which must decode the same.
  file[2] = 2;
  CxRaster back;
  ASSERT_TRUE(DecodeBytes(back, file, FormatIco));
  EXPECT_TRUE(SamePicture(image, back));
}

// An icon of two 32-bit pictures whose directory sizes leave the AND mask out, as Pillow
// writes them: the bytes after the first picture are the second picture's, not its mask, and
// its alpha is the whole transparency. Each picture is 4 x 2 with its own alpha levels.
constexpr int kMasklessPictures = 2;

// Gives every pixel of each picture its own alpha. For example, picture 1 at (3,1) gets 40 + 20 +
// 9 + 1 = 70.
BYTE MasklessAlpha(int picture, LONG x, LONG y) { return static_cast<BYTE>(40 * picture + 20 * y + 3 * x + 1); }

Bytes MasklessIcon() {
  // The 40-byte header plus 4 by 2 pixels of 4 bytes makes 72 bytes, with no room for a mask.
  constexpr DWORD kPictureBytes = 40 + 4 * 2 * 4;
  Bytes file = {0, 0, 1, 0, kMasklessPictures, 0};
  for (int i = 0; i < kMasklessPictures; ++i) {
    // The pictures follow the 6-byte header and two 16-byte entries, so they start at 38 and 110.
    const DWORD offset = 6 + 16 * kMasklessPictures + i * kPictureBytes;
    // Each entry gives 4 by 2 pixels, no palette count, 1 plane, 32 bits, 72 bytes and its offset.
    const BYTE entry[16] = {4, 2, 0, 0, 1, 0, 32, 0,
                            BYTE(kPictureBytes), 0, 0, 0, BYTE(offset), BYTE(offset >> 8), 0, 0};
    file.insert(file.end(), entry, entry + 16);
  }
  for (int i = 0; i < kMasklessPictures; ++i) {
    // Bitmap header of size 40 for width 4 and height 4, which is twice the picture height as icon
    // bitmaps store it, with 1 plane and 32 bits.
    BYTE header[40] = {40, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 1, 0, 32, 0};
    file.insert(file.end(), header, header + 40);
    for (LONG y = 0; y < 2; ++y) {
      for (LONG x = 0; x < 4; ++x) {
        // Blue, green, red and alpha. Red is 200 minus the picture number, which tells the two
        // pictures apart.
        const BYTE pixel[4] = {BYTE(10 * x), BYTE(50 + y), BYTE(200 - i), MasklessAlpha(i, x, y)};
        file.insert(file.end(), pixel, pixel + 4);
      }
    }
  }
  return file;
}

::testing::AssertionResult MasklessPictureRead(const CxRaster& back, int picture) {
  if (!back.HasAlphaPlane()) return ::testing::AssertionFailure() << "no alpha plane";
  for (LONG y = 0; y < 2; ++y) {
    for (LONG x = 0; x < 4; ++x) {
      // A picture passes only if every alpha and every red value matches the picture asked for.
      if (back.GetAlphaAt(x, y) != MasklessAlpha(picture, x, y) || back.GetPixelColor(x, y, false).rgbRed != 200 - picture) {
        return ::testing::AssertionFailure() << "picture " << picture << " differs at " << x << "," << y;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(IcoCodec, MaskIsNotReadPastTheBytesTheDirectoryGivesAPicture) {
  const Bytes file = MasklessIcon();
  for (int i = 0; i < kMasklessPictures; ++i) {
    CxRaster back;
    back.SetFrameIndex(i);
    ASSERT_TRUE(DecodeBytes(back, file, FormatIco)) << back.GetLastErrorText();
    // An empty error text shows the decoder read no mask past the 72 bytes and reported nothing
    // amiss.
    EXPECT_STREQ(back.GetLastErrorText(), "") << i;
    EXPECT_TRUE(MasklessPictureRead(back, i));
  }
}

// A file cut inside its second picture is a cut file even when the first is asked for: the
// first decodes whole, and the text says the file is cut.
TEST(IcoCodec, WholePictureOfACutFileSaysTheFileIsCut) {
  const Bytes whole = MasklessIcon();
  // The cuts remove 1, 20 or 72 bytes. Removing 72 leaves 110 bytes, ending exactly where the
  // second picture starts.
  for (size_t cut : {whole.size() - 1, whole.size() - 20, whole.size() - 72}) {
    const Bytes file(whole.begin(), whole.begin() + static_cast<long>(cut));
    CxRaster back;
    ASSERT_TRUE(DecodeBytes(back, file, FormatIco)) << back.GetLastErrorText();
    EXPECT_TRUE(MasklessPictureRead(back, 0)) << cut;
    EXPECT_NE(std::strstr(back.GetLastErrorText(), "truncated"), nullptr) << cut << ": " << back.GetLastErrorText();
  }
}

TEST(IcoCodec, ThreeImagesAreLaidOutInOrder) {
  CxRaster a, b, c;
  MakePaletteImage(a, 16, 16, 4);
  MakePaletteImage(b, 32, 32, 8);
  MakeRgbImage(c, 24, 24, Pattern);
  CxRaster* list[3] = {&a, &b, &c};
  CxRasterICO writer;
  CxMemFile mem;
  mem.Open();
  ASSERT_TRUE(writer.Encode(&mem, list, 3)) << writer.GetLastErrorText();
  const Bytes file(mem.GetBuffer(false), mem.GetBuffer(false) + mem.Size());
  EXPECT_EQ(file[4], 3);
  // Data must start at 54, after the 6-byte header and three 16-byte entries. Each later picture
  // starts where the previous one's size ends.
  DWORD expected = 6 + 3 * 16;
  for (int i = 0; i < 3; ++i) {
    const BYTE* e = &file[6 + 16 * static_cast<size_t>(i)];
    // The entry's size and offset are little-endian 32-bit values at bytes 8 and 12.
    const DWORD size = e[8] | (e[9] << 8) | (e[10] << 16) | (static_cast<DWORD>(e[11]) << 24);
    const DWORD offset = e[12] | (e[13] << 8) | (e[14] << 16) | (static_cast<DWORD>(e[15]) << 24);
    EXPECT_EQ(offset, expected);
    expected += size;
  }
  // The last picture ends the file, with no gap or trailing bytes.
  EXPECT_EQ(expected, file.size());
  CxRaster* originals[3] = {&a, &b, &c};
  for (LONG i = 0; i < 3; ++i) {
    CxRaster back;
    back.SetFrameIndex(i);
    ASSERT_TRUE(DecodeBytes(back, file, FormatIco));
    EXPECT_EQ(back.GetFrameCount(), 3);
    EXPECT_TRUE(SamePicture(*originals[i], back));
  }
  CxRaster beyond;
  beyond.SetFrameIndex(3);
  EXPECT_FALSE(DecodeBytes(beyond, file, FormatIco));
}

TEST(IcoCodec, LargeImageNeedsThePngCodec) {
  CxRaster image;
  MakePaletteImage(image, 256, 256, 8);
  const Bytes file = EncodeToBytes(image, FormatIco);
  if (!FormatHasEncoder(FormatPng)) {
    EXPECT_TRUE(file.empty());
    EXPECT_NE(std::string(image.GetLastErrorText()).find("PNG"), std::string::npos);
    return;
  }
  ASSERT_FALSE(file.empty()) << image.GetLastErrorText();
  // Width and height bytes of 0 in the directory stand for 256.
  EXPECT_EQ(file[6], 0);
  EXPECT_EQ(file[7], 0);
  CxRaster back;
  ASSERT_TRUE(DecodeBytes(back, file, FormatIco)) << back.GetLastErrorText();
  EXPECT_TRUE(SamePicture(image, back));
}

TEST(IcoCodec, DirectoryLiesAreRefused) {
  CxRaster image;
  MakePaletteImage(image, 8, 8, 4);
  const Bytes good = EncodeToBytes(image, FormatIco);
  struct Case {
    size_t at;
    BYTE value;
  };
  // Changed bytes: the reserved field, the type, the count (200), the top byte of the first
  // offset, the low byte of the bitmap width at offset 26 (the bitmap header starts at 22), and
  // the bit count at 36, set to 16.
  for (const Case c : {Case{0, 1}, Case{2, 3}, Case{4, 200}, Case{6 + 15, 0x40}, Case{22 + 4, 0x7F}, Case{22 + 14, 16}}) {
    Bytes f = good;
    f[c.at] = c.value;
    CxRaster back;
    // A lie that makes the data look cut (a wider picture) may decode the rows it covers,
    // but never passes for a sound file.
    const bool decoded = DecodeBytes(back, f, FormatIco);
    EXPECT_TRUE(!decoded || std::strstr(back.GetLastErrorText(), "truncated") != nullptr) << c.at;
    EXPECT_STRNE(back.GetLastErrorText(), "") << c.at;
  }
  CxRaster probe;
  // With cancel set to all ones, only the size is read and no pixels, so the raster is not valid.
  probe.SetCancel(static_cast<DWORD>(-1));
  ASSERT_TRUE(DecodeBytes(probe, good, FormatIco));
  EXPECT_EQ(probe.GetWidth(), 8);
  EXPECT_FALSE(probe.IsValid());
}

TEST(WbmpCodec, RoundTripAndSizeCoding) {
  CxRaster image;
  // Every third diagonal is set, giving a 1-bit pattern that is not the same from row to row.
  MakeIndexImage(image, 200, 3, 1, [](LONG x, LONG y) { return static_cast<BYTE>((x + y) % 3 == 0); });
  image.SetPaletteColor(0, 0, 0, 0);
  image.SetPaletteColor(1, 255, 255, 255);
  const Bytes file = EncodeToBytes(image, FormatWbmp);
  ASSERT_GE(file.size(), 5u);
  // The width 200 is written as a multi-byte integer: 0x81 carries 1 with the continuation bit,
  // and 0x48 adds 72, so 1*128 + 72 = 200.
  EXPECT_EQ(file[2], 0x81);
  EXPECT_EQ(file[3], 0x48);
  // Five header bytes (type, fixed header, two width bytes, one height byte), then 25 bytes per
  // 200-pixel row for 3 rows.
  EXPECT_EQ(file.size(), 5u + 25u * 3u);
  CxRaster back;
  ASSERT_TRUE(DecodeBytes(back, file, FormatWbmp));
  EXPECT_TRUE(SamePicture(image, back));
}

TEST(WbmpCodec, FaultsAreNamed) {
  struct Case {
    Bytes file;
    const char* text;
  };
  // In order: a width with no final byte, type 1, a zero width, sizes of six continued bytes each,
  // and a 9 by 2 image with fewer bytes than one row.
  const Case cases[] = {{{0, 0, 0x81}, "Not a WBMP"},
                        {{1, 0, 2, 2, 0, 0}, "Unsupported WBMP type"},
                        {{0, 0, 0, 2, 0}, "Corrupted WBMP"},
                        {{0, 0, 0x8F, 0xFF, 0x7F, 0x8F, 0xFF, 0x7F, 0}, "Corrupted WBMP: the file is shorter than its size fields"},
                        {{0, 0, 9, 2, 0xFF}, "Corrupted WBMP: the file is shorter than its size fields"}};
  for (const Case& c : cases) {
    CxRaster image;
    EXPECT_FALSE(DecodeBytes(image, c.file, FormatWbmp));
    EXPECT_STREQ(image.GetLastErrorText(), c.text);
  }
  // Cut inside its second row: the first (top) row is decoded, the rest left as created.
  CxRaster cut;
  // A 9-pixel row takes 2 bytes, so three data bytes hold one full row and part of the next.
  ASSERT_TRUE(DecodeBytes(cut, {0, 0, 9, 2, 0xFF, 0xFF, 0xFF}, FormatWbmp));
  EXPECT_STREQ(cut.GetLastErrorText(), "WBMP: file truncated: 1 of 2 rows decoded");
  // The top row is y = 1 in the bottom-up raster. Pixel 8 falls in its second byte and is 1, while
  // the bottom row stays 0.
  EXPECT_EQ(cut.GetPixelIndex(8, 1), 1);
  EXPECT_EQ(cut.GetPixelIndex(0, 0), 0);
  CxRaster rgb;
  MakeRgbImage(rgb, 2, 2, Pattern);
  EXPECT_TRUE(EncodeToBytes(rgb, FormatWbmp).empty());
  EXPECT_STREQ(rgb.GetLastErrorText(), "Can't save this image as WBMP");
}

TEST(SkaCodec, OddWidthRoundTrip) {
  CxRaster image;
  MakePaletteImage(image, 9, 5, 8);
  const Bytes file = EncodeToBytes(image, FormatSka);
  // A 9-byte header, a 768-byte palette and one byte per pixel, 9 * 5 = 45, with no row padding
  // for the odd width.
  EXPECT_EQ(file.size(), 9u + 768u + 45u);
  CxRaster back;
  ASSERT_TRUE(DecodeBytes(back, file, FormatSka)) << back.GetLastErrorText();
  EXPECT_TRUE(SamePicture(image, back));
  CxRaster four;
  MakePaletteImage(four, 5, 3, 4);
  // The 4-bit round trip is compared against a copy taken before encoding.
  CxRaster copy(four);
  CxRaster back4;
  ASSERT_TRUE(DecodeBytes(back4, EncodeToBytes(four, FormatSka), FormatSka));
  EXPECT_TRUE(SamePicture(copy, back4));
  CxRaster rgb;
  MakeRgbImage(rgb, 2, 2, Pattern);
  EXPECT_TRUE(EncodeToBytes(rgb, FormatSka).empty());
  EXPECT_STREQ(rgb.GetLastErrorText(), "SKA Images must be 8 bit or less");
}

TEST(SkaCodec, CutFilesDecodeTheirRowsAndSaySo) {
  CxRaster image;
  MakePaletteImage(image, 9, 5, 8);
  const Bytes file = EncodeToBytes(image, FormatSka);
  CxRaster back;
  // Cutting 22 of the 45 pixel bytes leaves 23, which is two whole 9-byte rows and 5 bytes of a
  // third.
  ASSERT_TRUE(DecodeBytes(back, Bytes(file.begin(), file.end() - 22), FormatSka)) << back.GetLastErrorText();
  EXPECT_STREQ(back.GetLastErrorText(), "SKA: file truncated: 2 of 5 rows decoded");
  // Rows are stored top first, so the top rows y = 4 and y = 3 are filled and y = 1 stays 0.
  EXPECT_EQ(back.GetPixelIndex(3, 4), image.GetPixelIndex(3, 4));  // top rows come first
  EXPECT_EQ(back.GetPixelIndex(3, 3), image.GetPixelIndex(3, 3));
  EXPECT_EQ(back.GetPixelIndex(3, 1), 0);
  // Without its palette, or without one row, there is nothing to show.
  EXPECT_FALSE(DecodeBytes(back, Bytes(file.begin(), file.begin() + 9 + 700), FormatSka));
  EXPECT_STREQ(back.GetLastErrorText(), "SKA file is truncated");
  EXPECT_FALSE(DecodeBytes(back, Bytes(file.begin(), file.begin() + 9 + 768 + 8), FormatSka));
}

TEST(OwnCodecFuzz, IconWbmpSkaFailCleanly) {
  CxRaster a, b, c;
  MakePaletteImage(a, 9, 7, 4);
  MakeRgbImage(b, 5, 4, Pattern);
  b.CreateAlphaPlane();
  MakePaletteImage(c, 6, 3, 8);
  CxRaster* list[3] = {&a, &b, &c};
  CxRasterICO writer;
  CxMemFile mem;
  mem.Open();
  // An icon of 4-bit, 32-bit with alpha, and 8-bit pictures is the seed for damaged copies. WBMP
  // and SKA files of their own depths follow.
  ASSERT_TRUE(writer.Encode(&mem, list, 3));
  FuzzDecode(Bytes(mem.GetBuffer(false), mem.GetBuffer(false) + mem.Size()), FormatIco, 5);
  CxRaster w;
  MakeIndexImage(w, 19, 4, 1, [](LONG x, LONG) { return static_cast<BYTE>(x & 1); });
  FuzzDecode(EncodeToBytes(w, FormatWbmp), FormatWbmp, 6);
  FuzzDecode(EncodeToBytes(c, FormatSka), FormatSka, 8, 200);
}

}  // namespace
