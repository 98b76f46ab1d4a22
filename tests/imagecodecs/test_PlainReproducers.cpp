// PNM files whose maxval is not a power of two minus one, and PAM files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
