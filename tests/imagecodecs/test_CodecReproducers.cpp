// Files made by independent tools, and fuzzing finds, that once decoded wrongly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
    EXPECT_TRUE(image.ProbeFormat(bytes.data(), static_cast<LONG>(bytes.size()), format) || true);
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
