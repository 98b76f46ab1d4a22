// Thumbnails of camera files come out upright for every orientation the camera records,
// the mirrored ones included; developed pictures can be written at the decoder's full depth.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "imagecodecs/CxRasterRAW.h"
#include "imagecore/CxRaster.h"
#include "tests/imagecodecs/RawCodecFixtures.h"
#include "tests/rawdecoder/TiffBytes.h"

namespace {

using Bytes = std::vector<unsigned char>;

using tiffbytes::Le16;
using tiffbytes::Le32;
using tiffbytes::WriteDirectory;

const int kThumbW = 40, kThumbH = 30;

// A sensor directory with the given TIFF orientation, and an 8-bit RGB thumbnail whose top
// left quarter is white and the rest black.
Bytes CameraFileWithThumbnail(int orientation) {
  const uint32_t makeAt = 300, modelAt = 340, thumbAt = 512;
  const uint32_t thumbBytes = kThumbW * kThumbH * 3, rawAt = thumbAt + thumbBytes;
  const uint32_t rawW = 64, rawH = 48;
  Bytes b = {'I', 'I'};
  Le16(b, 42);
  Le32(b, 8);
  WriteDirectory(b, {{256, 4, 1, rawW}, {257, 4, 1, rawH}, {258, 3, 1, 16}, {259, 3, 1, 1}, {262, 3, 1, 32803},
                {271, 2, 10, makeAt}, {272, 2, 5, modelAt}, {273, 4, 1, rawAt}, {274, 3, 1, uint32_t(orientation)},
                {277, 3, 1, 1}, {279, 4, 1, rawW * rawH * 2}},
            200);
  b.resize(200, 0);
  WriteDirectory(b, {{256, 4, 1, kThumbW}, {257, 4, 1, kThumbH}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 2},
                {273, 4, 1, thumbAt}, {277, 3, 1, 3}, {279, 4, 1, thumbBytes}},
            0);
  b.resize(thumbAt, 0);
  for (const char* text : {"TestMaker"}) std::copy(text, text + 10, b.begin() + makeAt);
  for (const char* text : {"TM-2"}) std::copy(text, text + 5, b.begin() + modelAt);
  for (int r = 0; r < kThumbH; ++r)
    for (int c = 0; c < kThumbW; ++c)
      for (int k = 0; k < 3; ++k) b.push_back(r < kThumbH / 2 && c < kThumbW / 2 ? 255 : 0);
  for (uint32_t i = 0; i < rawW * rawH; ++i) Le16(b, 1000);
  return b;
}

double Brightness(const CxRaster& image, int x, int y) {
  const BYTE* row = image.GetBits(static_cast<DWORD>(image.GetHeight() - 1 - y));
  return (row[x * 3] + row[x * 3 + 1] + row[x * 3 + 2]) / 3.0;
}

TEST(RawThumbnails, EveryOrientationComesOutUpright) {
  // TIFF orientation -> the corner where the camera's top-left quarter belongs, and whether
  // the axes are exchanged.
  struct Case {
    int orientation;
    bool right, bottom, swapped;
  };
  const Case cases[] = {{1, false, false, false}, {2, true, false, false}, {3, true, true, false},
                        {4, false, true, false},  {5, false, false, true}, {6, true, false, true},
                        {7, true, true, true},    {8, false, true, true}};
  const std::string dir = "/tmp/qf_rawthumb_" + std::to_string(getpid());
  for (const Case& c : cases) {
    const std::string raw = dir + "_in.tif", out = dir + "_out.jpg";
    const Bytes bytes = CameraFileWithThumbnail(c.orientation);
    FILE* f = std::fopen(raw.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    CxRasterRAW codec;
    ASSERT_TRUE(codec.SaveThumbnail(raw.c_str(), out.c_str())) << c.orientation << " " << codec.GetLastErrorText();
    CxRaster thumb(out.c_str(), FormatUnknown);
    ASSERT_TRUE(thumb.IsValid()) << c.orientation;
    const int w = thumb.GetWidth(), h = thumb.GetHeight();
    EXPECT_EQ(w, c.swapped ? kThumbH : kThumbW) << c.orientation;
    const int x = c.right ? w * 3 / 4 : w / 4, y = c.bottom ? h * 3 / 4 : h / 4;
    EXPECT_GT(Brightness(thumb, x, y), 200) << "orientation " << c.orientation;
    EXPECT_LT(Brightness(thumb, w - 1 - x, h - 1 - y), 50) << "orientation " << c.orientation;
    std::remove(raw.c_str());
    std::remove(out.c_str());
  }
}

// A thumbnail directory that claims far more than the file holds is copied only as far as the
// file goes: extraction ends at once, and no output of the claimed size is written.
TEST(RawThumbnails, ThumbnailLargerThanItsFileIsNotCopiedOutOfNothing) {
  struct Case {
    const char* name;
    uint32_t width, height, compression, bytes;
  };
  const Case cases[] = {{"RGB of 4000 x 4000", 4000, 4000, 1, kThumbW * kThumbH * 3},
                        {"JPEG of 900 MB", kThumbW, kThumbH, 6, 900000000u}};
  const std::string raw = "/tmp/qf_rawthumb_big_" + std::to_string(getpid()) + ".tif";
  const std::string out = raw + ".jpg";
  for (const Case& c : cases) {
    Bytes b = CameraFileWithThumbnail(1);
    // The thumbnail directory sits at 200: width, height, ..., compression (4th), byte count (8th).
    const auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put32(200 + 2 + 0 * 12 + 8, c.width);
    put32(200 + 2 + 1 * 12 + 8, c.height);
    put32(200 + 2 + 3 * 12 + 8, c.compression);
    put32(200 + 2 + 7 * 12 + 8, c.bytes);
    FILE* f = std::fopen(raw.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    std::remove(out.c_str());
    CxRasterRAW codec;
    const auto start = std::chrono::steady_clock::now();
    codec.SaveThumbnail(raw.c_str(), out.c_str());
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0) << c.name;
    FILE* written = std::fopen(out.c_str(), "rb");
    if (written) {
      std::fseek(written, 0, SEEK_END);
      EXPECT_LT(std::ftell(written), 1 << 20) << c.name;
      std::fclose(written);
    }
    std::remove(out.c_str());
  }
  std::remove(raw.c_str());
}

std::string Shell(const std::string& command) {
  std::string text;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p)) text += buffer;
  pclose(p);
  return text;
}

// 16-bit PNM and TIFF as an independent reader sees them: size, depth, and the bright half of
// the sensor picture brighter than the dark half.
TEST(RawThumbnails, DevelopedPictureAtSixteenBits) {
  const Bytes tiff = rawfix::BuildSensorTiff(rawfix::SensorTiff{});
  const std::string base = "/tmp/qf_raw16_" + std::to_string(getpid());
  const std::string raw = base + ".tif";
  FILE* f = std::fopen(raw.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(tiff.data(), 1, tiff.size(), f);
  std::fclose(f);
  for (const bool asTiff : {false, true}) {
    const std::string out = base + (asTiff ? "_out.tif" : "_out.ppm");
    CxRasterRAW codec;
    ASSERT_TRUE(codec.SaveDeveloped(raw.c_str(), out.c_str(), 16, asTiff)) << codec.GetLastErrorText();
    if (!asTiff) {
      FILE* in = std::fopen(out.c_str(), "rb");
      ASSERT_NE(in, nullptr);
      char head[32] = {};
      ASSERT_EQ(std::fread(head, 1, 15, in), 15u);
      std::fclose(in);
      EXPECT_EQ(std::string(head, 15), "P6\n64 48\n65535\n");
    }
    if (std::system("command -v identify >/dev/null 2>&1") == 0) {
      EXPECT_EQ(Shell("identify -format '%w %h %z' " + out + " 2>/dev/null"), "64 48 16") << out;
      const std::string left = Shell("convert " + out + " -crop 16x48+4+0 -format '%[fx:mean]' info: 2>/dev/null");
      const std::string right = Shell("convert " + out + " -crop 16x48+44+0 -format '%[fx:mean]' info: 2>/dev/null");
      EXPECT_LT(std::stod(left.empty() ? "1" : left), std::stod(right.empty() ? "0" : right)) << out;
    }
    std::remove(out.c_str());
  }
  CxRasterRAW codec;
  EXPECT_FALSE(codec.SaveDeveloped(raw.c_str(), (base + "_x.ppm").c_str(), 12, false));
  EXPECT_STRNE(codec.GetLastErrorText(), "");
  std::remove(raw.c_str());
}

}  // namespace
