// PNM files whose maxval is not a power of two minus one, and PAM files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/imagecodecs/CodecDataFiles.h"
#include "tests/imagecodecs/TiffJ2kFixtures.h"

namespace {

using tj::Bytes;

Bytes Text(const std::string& header, const Bytes& samples = {}) {
  Bytes f(header.begin(), header.end());
  f.insert(f.end(), samples.begin(), samples.end());
  return f;
}

}  // namespace

TEST(PnmReproducer, MaxvalThousandMatchesAnIndependentReader) {
  CxRaster image;
  ASSERT_TRUE(DecodeDataFile(image, "pnm_p6_maxval1000.ppm", FormatPnm)) << image.GetLastErrorText();
  // netpbm's pamdepth 255 (which rounds, as the decoder does; ImageMagick truncates).
  EXPECT_TRUE(MatchesExpected(image, ReadExpected("pnm_p6_maxval1000.expected.ppm")));
}

TEST(PnmReproducer, FullScaleIsWhiteWhateverTheMaxval) {
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"P5 maxval 1000", Text("P5 2 1 1000\n", {0x03, 0xE8, 0x01, 0xF4})},  // 1000, 500
      {"P5 maxval 15", Text("P5 2 1 15\n", {15, 7})},
      {"P2 maxval 1000", Text("P2 2 1 1000\n1000 500\n")},
      {"P6 maxval 15", Text("P6 2 1 15\n", {15, 15, 15, 7, 7, 7})},
      {"P3 maxval 5", Text("P3 2 1 5\n5 5 5 2 2 2\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CxRaster image;
    ASSERT_TRUE(tj::DecodeFromMemory(c.file, FormatPnm, image)) << image.GetLastErrorText();
    const RGBQUAD white = image.GetPixelColor(0, 0, false);
    EXPECT_EQ(white.rgbRed, 255);
    EXPECT_EQ(white.rgbBlue, 255);
    const RGBQUAD middle = image.GetPixelColor(1, 0, false);
    EXPECT_NEAR(middle.rgbGreen, 128, 26) << int(middle.rgbGreen);  // 7/15, 2/5 and 1/2 of full scale
  }
  // Exact values: 500 of 1000 is 128 (127.5 rounded), 7 of 15 is 119, 2 of 5 is 102.
  CxRaster p5;
  ASSERT_TRUE(tj::DecodeFromMemory(cases[0].file, FormatPnm, p5));
  EXPECT_EQ(p5.GetPixelColor(1, 0, false).rgbRed, 128);
  CxRaster p3;
  ASSERT_TRUE(tj::DecodeFromMemory(cases[4].file, FormatPnm, p3));
  EXPECT_EQ(p3.GetPixelColor(1, 0, false).rgbRed, 102);
}

TEST(PamReproducer, ColourSamplesOfAnRgbaPamMatchAnIndependentReader) {
  CxRaster image;
  ASSERT_TRUE(DecodeDataFile(image, "pam_p7_rgba.pam", FormatPnm)) << image.GetLastErrorText();
  EXPECT_EQ(image.GetBpp(), 24);
  EXPECT_TRUE(MatchesExpected(image, ReadExpected("pam_p7_rgba.expected.ppm")));
  CxRaster detected;
  ASSERT_TRUE(DecodeDataFile(detected, "pam_p7_rgba.pam", FormatUnknown)) << detected.GetLastErrorText();
  EXPECT_EQ(detected.GetWidth(), 40);
}

TEST(PamReproducer, GreyTuplesAndBrokenHeaders) {
  CxRaster grey;
  ASSERT_TRUE(tj::DecodeFromMemory(
      Text("P7\nWIDTH 3\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n", {10, 255, 20, 0, 30, 9}),
      FormatPnm, grey))
      << grey.GetLastErrorText();
  EXPECT_EQ(grey.GetWidth(), 3);
  EXPECT_EQ(grey.GetPixelColor(2, 0, false).rgbRed, 30);
  EXPECT_EQ(grey.GetPixelColor(1, 0, false).rgbGreen, 20);
  const Bytes broken[] = {
      Text("P7\nWIDTH 3\nDEPTH 1\nMAXVAL 255\nENDHDR\n", {1, 2, 3}),            // no height
      Text("P7\nWIDTH 3\nHEIGHT 1\nDEPTH 5\nMAXVAL 255\nENDHDR\n", Bytes(15)),  // depth 5
      Text("P7\nWIDTH 3\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\n", {1, 2, 3}),          // no end
      Text("P7\nWIDTH 300\nHEIGHT 100\nDEPTH 3\nMAXVAL 255\nENDHDR\n", {1, 2, 3}),
  };
  for (const Bytes& b : broken) {
    CxRaster image;
    EXPECT_FALSE(tj::DecodeFromMemory(b, FormatPnm, image));
    EXPECT_EQ(std::strstr(image.GetLastErrorText(), "unknowm"), nullptr) << image.GetLastErrorText();
    EXPECT_STRNE(image.GetLastErrorText(), "");
  }
}

// Samples land in the rows as the codec maps any member's components: one component is a
// grey image of its precision (at most 8 bits; wider samples shifted down, signed ones
// centred), three are colour stretched or shifted to 8 bits.
TEST(PlainSamples, EveryPrecisionMapsAsTheComponentsDo) {
  const struct {
    const char* name;
    Bytes file;
    LONG bpp;
    std::vector<int> red, green;  // of the pixels of the one row
  } cases[] = {
      {"PGX signed 8", Text("PG ML - 8 3 1\n", {0x80, 0x00, 0x7F}), 8, {0, 128, 255}, {0, 128, 255}},
      {"PGX 3 bits", Text("PG ML + 3 3 1\n", {0, 5, 7}), 4, {0, 85, 119}, {0, 85, 119}},
      {"PGX 16 bits", Text("PG ML + 16 2 1\n", {0xFF, 0xFF, 0x12, 0x34}), 8, {255, 0x12}, {255, 0x12}},
      {"P5 maxval 65535", Text("P5 2 1 65535\n", {0xFF, 0xFF, 0x80, 0x00}), 8, {255, 128}, {255, 128}},
      {"P5 maxval 1", Text("P5 3 1 1\n", {1, 0, 1}), 1, {255, 0, 255}, {255, 0, 255}},
      {"P7 grey", Text("P7\nWIDTH 3\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nENDHDR\n", {5, 6, 7}), 8, {5, 6, 7}, {5, 6, 7}},
      {"P6 maxval 1", Text("P6 2 1 1\n", {1, 0, 1, 0, 1, 0}), 24, {255, 0}, {0, 255}},
      {"P6 maxval 65535", Text("P6 1 1 65535\n", {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00}), 24, {255}, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CxRaster image;
    ASSERT_TRUE(tj::DecodeFromMemory(c.file, FormatUnknown, image)) << image.GetLastErrorText();
    EXPECT_STREQ(image.GetLastErrorText(), "");
    EXPECT_EQ(image.GetBpp(), c.bpp);
    for (size_t x = 0; x < c.red.size(); ++x) {
      const RGBQUAD p = image.GetPixelColor(static_cast<LONG>(x), 0, false);
      EXPECT_EQ(p.rgbRed, c.red[x]) << x;
      EXPECT_EQ(p.rgbGreen, c.green[x]) << x;
    }
  }
  // One component is one frame: another frame index fails.
  CxRaster frame;
  EXPECT_FALSE(tj::DecodeFromMemory(cases[0].file, FormatPgx, frame, 1));
  EXPECT_STREQ(frame.GetLastErrorText(), "wrong frame!");
}
