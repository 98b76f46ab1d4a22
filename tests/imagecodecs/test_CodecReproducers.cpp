// Files made by independent tools, and fuzzing finds, that once decoded wrongly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "imagecodecs/CodecGuards.h"
#include "imagecodecs/CxMemFile.h"
#include "tests/imagecodecs/CodecDataFiles.h"
#include "tests/imagecodecs/OwnCodecFixtures.h"

namespace {

bool SaysTruncated(const CxRaster& image) {
  return std::strstr(image.GetLastErrorText(), "truncated") != nullptr;
}

void ExpectRgb(RGBQUAD c, int r, int g, int b) {
  EXPECT_EQ(c.rgbRed, r);
  EXPECT_EQ(c.rgbGreen, g);
  EXPECT_EQ(c.rgbBlue, b);
}

}  // namespace

TEST(IcoReproducer, FailedInnerPngKeepsAReadableText) {
  // A 47-byte icon whose PNG payload fails: the text once pointed into a destroyed image.
  for (DWORD format : {static_cast<DWORD>(FormatIco), static_cast<DWORD>(FormatUnknown)}) {
    CxRaster image;
    Bytes bytes = ReadDataFile("fmt_ico-stack-use-after-scope-1.bin");
    ASSERT_EQ(bytes.size(), 47u);
    // The probe reaches the inner PNG too; whatever it answers, it must not read freed memory.
    CxRaster probe;
    static_cast<void>(probe.ProbeFormat(bytes.data(), static_cast<LONG>(bytes.size()), format));
    EXPECT_FALSE(DecodeBytes(image, bytes, format));
    EXPECT_STRNE(image.GetLastErrorText(), "");
  }
}

TEST(GifReproducer, LocalTablesKeepEachFramesColours) {
  // Frame 1 paints red through its own table, frame 2 blue through another, over a white
  // first frame: composed frames show all three colours, as ImageMagick's -coalesce does.
  CxRaster image;
  image.SetFrameIndex(2);
  ASSERT_TRUE(DecodeDataFile(image, "gif_anim_local_tables.gif", FormatGif));
  ASSERT_EQ(image.GetWidth(), 203);
  ExpectRgb(TopDownPixel(image, 0, 0), 255, 255, 255);
  ExpectRgb(TopDownPixel(image, 60, 70), 255, 0, 0);
  ExpectRgb(TopDownPixel(image, 110, 30), 0, 0, 255);
  ExpectRgb(TopDownPixel(image, 5, 140), 255, 255, 255);

  CxRaster first;
  ASSERT_TRUE(DecodeDataFile(first, "gif_anim_local_tables.gif", FormatGif));
  EXPECT_TRUE(first.IsPaletteImage());  // one table so far: still a palette picture
  ExpectRgb(TopDownPixel(first, 60, 70), 255, 255, 255);
}

TEST(GifAnimation, FramesOfDifferentPalettesCarryTheirOwnTables) {
  CxRaster a, b;
  MakeIndexImage(a, 6, 4, 1, [](LONG x, LONG) { return static_cast<BYTE>(x & 1); });
  MakeIndexImage(b, 6, 4, 1, [](LONG x, LONG) { return static_cast<BYTE>(x & 1); });
  a.SetPaletteColor(0, 0, 0, 0);
  a.SetPaletteColor(1, 255, 255, 255);
  b.SetPaletteColor(0, 0, 0, 255);
  b.SetPaletteColor(1, 255, 0, 0);
  CxRaster* list[2] = {&a, &b};
  CxMemFile file;
  file.Open();
  CxRaster writer;
  ASSERT_TRUE(writer.Encode(&file, list, 2, FormatGif));
  Bytes bytes(file.GetBuffer(false), file.GetBuffer(false) + file.Size());
  CxRaster second;
  second.SetFrameIndex(1);
  ASSERT_TRUE(DecodeBytes(second, bytes, FormatGif));
  ExpectRgb(second.GetPixelColor(0, 0, false), 0, 0, 255);
  ExpectRgb(second.GetPixelColor(1, 0, false), 255, 0, 0);
}

TEST(GifReproducer, CutFilesDecodeTheirRowsAndSaySo) {
  for (const char* name : {"gif_truncated_50pct.gif", "fmt_gif-truncated-success-1.bin"}) {
    SCOPED_TRACE(name);
    CxRaster image;
    ASSERT_TRUE(DecodeDataFile(image, name, FormatGif));
    EXPECT_TRUE(SaysTruncated(image)) << image.GetLastErrorText();
    EXPECT_NE(std::strstr(image.GetLastErrorText(), "GIF"), nullptr);
  }
  // A sound file says nothing of the kind.
  CxRaster sound;
  ASSERT_TRUE(DecodeDataFile(sound, "gif_anim_local_tables.gif", FormatGif));
  EXPECT_FALSE(SaysTruncated(sound));
}

TEST(GifReproducer, FilesCutAfterTheFrameAskedForSaySo) {
  CxRaster a, b;
  MakeIndexImage(a, 6, 4, 1, [](LONG x, LONG) { return static_cast<BYTE>(x & 1); });
  MakeIndexImage(b, 6, 4, 1, [](LONG x, LONG y) { return static_cast<BYTE>((x + y) & 1); });
  CxRaster* list[2] = {&a, &b};
  CxMemFile file;
  file.Open();
  CxRaster writer;
  ASSERT_TRUE(writer.Encode(&file, list, 2, FormatGif));
  const Bytes whole(file.GetBuffer(false), file.GetBuffer(false) + file.Size());
  CxRaster sound;
  ASSERT_TRUE(DecodeBytes(sound, whole, FormatGif));
  EXPECT_STREQ(sound.GetLastErrorText(), "");
  ASSERT_EQ(sound.GetFrameCount(), 2);
  // Where the second frame begins: its graphic control block is the last one.
  size_t second = 0;
  for (size_t i = 0; i + 1 < whole.size(); ++i)
    if (whole[i] == 0x21 && whole[i + 1] == 0xF9) second = i;
  ASSERT_GT(second, 13u);
  // Cut inside the second frame's control block, descriptor and code stream, and just
  // before the trailer: the first frame decodes whole, and the text says the file is cut.
  for (const size_t keep : {second + 3, second + 8 + 5, whole.size() - 3, whole.size() - 1}) {
    SCOPED_TRACE(keep);
    CxRaster first;
    ASSERT_TRUE(DecodeBytes(first, Bytes(whole.begin(), whole.begin() + static_cast<long>(keep)), FormatGif));
    EXPECT_TRUE(SaysTruncated(first)) << first.GetLastErrorText();
    EXPECT_EQ(first.GetPixelIndex(1, 0), 1);
  }
  // Found by fuzzing: two frames, cut in the blocks before the second one's picture.
  CxRaster found;
  ASSERT_TRUE(DecodeDataFile(found, "fmt_gif-truncated-success-2.bin", FormatGif)) << found.GetLastErrorText();
  EXPECT_STREQ(found.GetLastErrorText(), "GIF: file truncated: it ends before its trailer (1 frame found)");
  EXPECT_EQ(found.GetFrameCount(), 1);
  // The frame that is not there is refused, and the text says why.
  CxRaster missing;
  missing.SetFrameIndex(1);
  EXPECT_FALSE(DecodeDataFile(missing, "fmt_gif-truncated-success-2.bin", FormatGif));
  EXPECT_STREQ(missing.GetLastErrorText(), "GIF: frame index out of range (file truncated)");
}

TEST(BmpReproducer, NarrowFieldsAndAlphaMasksMatchAnIndependentReader) {
  const struct {
    const char* file;
    const char* expected;
  } cases[] = {
      {"bmp_16_555.bmp", "bmp_16_555.expected.ppm"},
      {"bmp_16_565.bmp", "bmp_16_565.expected.ppm"},
      {"bmp_v5_argb_bitfields.bmp", "bmp_v5_argb_bitfields.expected.pam"},  // ImageMagick's decode
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CxRaster image;
    ASSERT_TRUE(DecodeDataFile(image, c.file, FormatBmp)) << image.GetLastErrorText();
    EXPECT_TRUE(MatchesExpected(image, ReadExpected(c.expected)));
  }
}

TEST(BmpReproducer, ArgbFourFourFourFourGivesAlpha) {
  // 16-bit bit fields with an alpha mask in a 56-byte header: 0xF00F is opaque blue,
  // 0x8F00 half-transparent red (8 of 15 scales to 136).
  Bytes f = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 14 + 56, 0, 0, 0};
  Bytes h(56, 0);
  codecguard::PutLe32(&h[0], 56);
  codecguard::PutLe32(&h[4], 2);
  codecguard::PutLe32(&h[8], 1);
  codecguard::PutLe16(&h[12], 1);
  codecguard::PutLe16(&h[14], 16);
  codecguard::PutLe32(&h[16], BI_BITFIELDS);
  codecguard::PutLe32(&h[40], 0x0F00);
  codecguard::PutLe32(&h[44], 0x00F0);
  codecguard::PutLe32(&h[48], 0x000F);
  codecguard::PutLe32(&h[52], 0xF000);
  f.insert(f.end(), h.begin(), h.end());
  for (BYTE b : {0x0F, 0xF0, 0x00, 0x8F}) f.push_back(b);
  CxRaster image;
  ASSERT_TRUE(DecodeBytes(image, f, FormatBmp)) << image.GetLastErrorText();
  ASSERT_TRUE(image.HasAlphaPlane());
  ExpectRgb(image.GetPixelColor(0, 0, false), 0, 0, 255);
  EXPECT_EQ(image.GetAlphaAt(0, 0), 255);
  ExpectRgb(image.GetPixelColor(1, 0, false), 255, 0, 0);
  EXPECT_EQ(image.GetAlphaAt(1, 0), 136);
}

TEST(BmpReproducer, CutRleFilesDecodeTheirRowsAndSaySo) {
  for (const char* name : {"bmp_rle8_truncated_70pct.bmp", "fmt_bmp-truncated-success-1.bin"}) {
    SCOPED_TRACE(name);
    CxRaster image;
    ASSERT_TRUE(DecodeDataFile(image, name, FormatBmp));
    EXPECT_TRUE(SaysTruncated(image)) << image.GetLastErrorText();
    EXPECT_EQ(std::strncmp(image.GetLastErrorText(), "BMP: file truncated: ", 21), 0);
  }
  // 70% of the 64 x 48 file: the bottom rows are there, the top rows as Create left them.
  CxRaster image;
  ASSERT_TRUE(DecodeDataFile(image, "bmp_rle8_truncated_70pct.bmp", FormatBmp));
  unsigned rows = 0, total = 0;
  ASSERT_EQ(std::sscanf(image.GetLastErrorText(), "BMP: file truncated: %u of %u", &rows, &total), 2);
  EXPECT_EQ(total, 48u);
  EXPECT_GT(rows, 20u);
  EXPECT_LT(rows, 48u);
  EXPECT_EQ(image.GetPixelIndex(10, 47), 0);
  // Found by detection, the file says the same.
  CxRaster detected;
  ASSERT_TRUE(DecodeDataFile(detected, "bmp_rle8_truncated_70pct.bmp", FormatUnknown));
  EXPECT_STREQ(detected.GetLastErrorText(), image.GetLastErrorText());
}

TEST(BmpReproducer, LargeOneBitScanIsNotRefusedForItsPixelCount) {
  // 12000 x 12000 at one bit is 18 MB: over 2^27 pixels, far under a byte budget.
  const LONG side = 12000;
  const size_t stride = ((side + 31) / 32) * 4;
  Bytes f(14 + 40 + 8, 0);
  f[0] = 'B';
  f[1] = 'M';
  codecguard::PutLe32(&f[10], 14 + 40 + 8);
  codecguard::PutLe32(&f[14], 40);
  codecguard::PutLe32(&f[18], side);
  codecguard::PutLe32(&f[22], side);
  codecguard::PutLe16(&f[26], 1);
  codecguard::PutLe16(&f[28], 1);
  codecguard::PutLe32(&f[46], 2);
  f[58] = f[59] = f[60] = 255;  // entry 1 white
  f.resize(f.size() + stride * side, 0);
  f[f.size() - 1] = 0xFF;
  CxRaster image;
  ASSERT_TRUE(DecodeBytes(image, f, FormatBmp)) << image.GetLastErrorText();
  EXPECT_EQ(image.GetWidth(), side);
  EXPECT_EQ(image.GetPixelIndex(side - 1, side - 1), 1);
  EXPECT_EQ(image.GetPixelIndex(0, 0), 0);
}

namespace {

// An 8 x 4 true-colour icon whose three left columns are its transparent colour.
Bytes MaskedTrueColourIcon() {
  CxRaster image;
  MakeRgbImage(image, 8, 4, [](LONG x, LONG) { return x < 3 ? RgbQuad(255, 0, 255) : RgbQuad(10, 20, 30); });
  image.SetBackgroundColor(RgbQuad(255, 0, 255));
  image.SetBackgroundIndex(0);
  const Bytes file = EncodeToBytes(image, FormatIco);
  EXPECT_FALSE(file.empty()) << image.GetLastErrorText();
  return file;
}

}  // namespace

TEST(IcoCodec, TrueColourIconMasksItsTransparentColour) {
  const Bytes file = MaskedTrueColourIcon();
  // 6 + 16 header bytes, 40 of bitmap header, 4 rows of 24 pixel bytes, then the mask.
  const size_t mask = 6 + 16 + 40 + 4 * 24;
  ASSERT_EQ(file.size(), mask + 4 * 4);
  for (int row = 0; row < 4; ++row) EXPECT_EQ(file[mask + 4 * row], 0xE0) << row;
  CxRaster back;
  ASSERT_TRUE(DecodeBytes(back, file, FormatIco)) << back.GetLastErrorText();
  ASSERT_TRUE(back.HasAlphaPlane());
  EXPECT_EQ(back.GetAlphaAt(1, 2), 0);
  EXPECT_EQ(back.GetAlphaAt(5, 2), 255);
}

TEST(IcoCodec, IconsCutInsideTheirMaskSaySo) {
  const Bytes file = MaskedTrueColourIcon();
  ASSERT_FALSE(file.empty());
  // The mask's last two rows (the top ones: rows are stored bottom-up) cut away: the rows it
  // holds still mask their pixels.
  CxRaster half;
  ASSERT_TRUE(DecodeBytes(half, Bytes(file.begin(), file.end() - 8), FormatIco)) << half.GetLastErrorText();
  EXPECT_STREQ(half.GetLastErrorText(), "ICO: file truncated: 2 of 4 mask rows read");
  ASSERT_TRUE(half.HasAlphaPlane());
  EXPECT_EQ(half.GetAlphaAt(1, 0), 0);
  EXPECT_EQ(half.GetAlphaAt(1, 3), 255);
  EXPECT_EQ(half.GetAlphaAt(5, 0), 255);
  // Cut where the mask begins: the picture is whole, the file is not.
  CxRaster bare;
  ASSERT_TRUE(DecodeBytes(bare, Bytes(file.begin(), file.end() - 16), FormatIco)) << bare.GetLastErrorText();
  EXPECT_STREQ(bare.GetLastErrorText(), "ICO: file truncated: 0 of 4 mask rows read");
  EXPECT_FALSE(bare.HasAlphaPlane());
  // A 32-bit icon written without a mask (its directory size leaving the mask out) is sound:
  // its alpha says it all.
  CxRaster alpha;
  MakeRgbImage(alpha, 8, 4, [](LONG x, LONG) { return RgbQuad(static_cast<BYTE>(x * 30), 0, 0); });
  ASSERT_TRUE(alpha.CreateAlphaPlane());
  alpha.SetAlphaAt(2, 1, 40);
  const Bytes withAlpha = EncodeToBytes(alpha, FormatIco);
  ASSERT_FALSE(withAlpha.empty());
  Bytes maskless(withAlpha.begin(), withAlpha.end() - 16);
  ASSERT_GE(maskless[6 + 8], 16);
  maskless[6 + 8] = static_cast<BYTE>(maskless[6 + 8] - 16);
  CxRaster noMask;
  ASSERT_TRUE(DecodeBytes(noMask, maskless, FormatIco));
  EXPECT_STREQ(noMask.GetLastErrorText(), "");
  EXPECT_EQ(noMask.GetAlphaAt(2, 1), 40);
  // Found by fuzzing: a 16 x 12 icon cut inside its mask.
  CxRaster found;
  ASSERT_TRUE(DecodeDataFile(found, "fmt_ico-truncated-success-1.bin", FormatIco)) << found.GetLastErrorText();
  EXPECT_STREQ(found.GetLastErrorText(), "ICO: file truncated: 5 of 12 mask rows read");
}

TEST(IcoCodec, CutIconsDecodeTheirRowsAndSaySo) {
  CxRaster image;
  MakePaletteImage(image, 16, 8, 8);
  const Bytes file = EncodeToBytes(image, FormatIco);
  // Mask (8 rows of 4 bytes) and two and a half of the pixel rows cut away.
  const Bytes cut(file.begin(), file.end() - 32 - 40);
  CxRaster back;
  ASSERT_TRUE(DecodeBytes(back, cut, FormatIco)) << back.GetLastErrorText();
  EXPECT_STREQ(back.GetLastErrorText(), "ICO: file truncated: 5 of 8 rows decoded");
  EXPECT_EQ(back.GetPixelIndex(7, 4), image.GetPixelIndex(7, 4));  // bottom-up rows
  EXPECT_EQ(back.GetPixelIndex(7, 5), 0);
  EXPECT_FALSE(DecodeBytes(back, Bytes(file.begin(), file.begin() + 6 + 16 + 40 + 1024 + 8), FormatIco));
}

// Found by fuzzing: a two-page TIFF whose second page is unreadable, and whose first page
// the raw reader also takes (a colour filter array). Automatic detection used to hand the
// raw reader's picture back as page 2 and as a page past the end.
TEST(AutomaticDetection, PagesATiffDoesNotHoldAreRefusedNotTakenFromAnotherReader) {
  CxRaster first;
  ASSERT_TRUE(DecodeDataFile(first, "fmt_auto-frame-past-end-1.bin", FormatUnknown)) << first.GetLastErrorText();
  EXPECT_EQ(first.GetType(), static_cast<DWORD>(FormatTif));
  ASSERT_EQ(first.GetFrameCount(), 2);
  for (const LONG index : {1, 2, 7}) {
    SCOPED_TRACE(index);
    CxRaster page;
    page.SetFrameIndex(index);
    EXPECT_FALSE(DecodeDataFile(page, "fmt_auto-frame-past-end-1.bin", FormatUnknown));
    EXPECT_STREQ(page.GetLastErrorText(), "Error: page not present in TIFF file");
  }
}
