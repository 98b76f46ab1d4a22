// Crafted and cut camera files through the raw codec: each must end quickly, and a file that
// cannot hold the picture it claims must not pass for a sound one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "imagecodecs/CxMemFile.h"
#include "imagecodecs/CxRasterRAW.h"
#include "imagecore/CxRaster.h"
#include "tests/imagecodecs/RawCodecFixtures.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<unsigned char> ReadFixture(const char* name) {
  const std::string path = std::string(QF_SOURCE_DIR) + "/tests/rawdecoder/data/" + name;
  std::vector<unsigned char> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  unsigned char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(f);
  return bytes;
}

struct Outcome {
  bool decoded;
  std::string text;
  double seconds;
  long width, height;
};

Outcome DecodeThroughCodec(std::vector<unsigned char> bytes) {
  CxRasterRAW codec;
  CxMemFile file(bytes.data(), static_cast<LONG>(bytes.size()));
  const auto start = std::chrono::steady_clock::now();
  const bool ok = codec.Decode(&file);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {ok, codec.GetLastErrorText(), seconds, static_cast<long>(codec.GetWidth()),
          static_cast<long>(codec.GetHeight())};
}

// A header that claims far more than its file holds fails before anything is allocated; a
// copy cut short decodes what it holds and says that it was cut.
// A sensor file whose header claims width x height but that stops after `keep` bytes.
std::vector<unsigned char> LyingSensorFile(uint32_t width, uint32_t height, size_t keep) {
  std::vector<unsigned char> bytes = rawfix::BuildSensorTiff(rawfix::SensorTiff{});
  for (int i = 0; i < 4; ++i) {
    bytes[18 + i] = static_cast<unsigned char>(width >> (8 * i));  // first entry: width
    bytes[30 + i] = static_cast<unsigned char>(height >> (8 * i));  // second: height
  }
  bytes.resize(keep);
  return bytes;
}

TEST(RawHostile, FuzzReproducersEndFastWithAText) {
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    bool decoded;
    const char* text;
  };
  const Case cases[] = {
      {"raw-hostile-timeout-1.bin", ReadFixture("raw-hostile-timeout-1.bin"), false,
       "too short for the 32x65512 frame"},
      {"raw-truncated-success-1.bin", ReadFixture("raw-truncated-success-1.bin"), true, "file truncated"},
      {"8000 x 8000 in 4 KB", LyingSensorFile(8000, 8000, 4096), false, "too short for the 8000x8000"},
      {"data offset past the end", LyingSensorFile(64, 48, 1000), false, "past the end of the file"},
      {"cut to half", LyingSensorFile(64, 48, 1024 + 64 * 24 * 2), true, "file truncated"},
  };
  for (const Case& c : cases) {
    const std::vector<unsigned char>& bytes = c.bytes;
    ASSERT_FALSE(bytes.empty()) << c.name;
    const Outcome out = DecodeThroughCodec(bytes);
    EXPECT_EQ(out.decoded, c.decoded) << c.name;
    EXPECT_NE(out.text.find(c.text), std::string::npos) << c.name << ": " << out.text;
    EXPECT_LT(out.seconds, 1.0) << c.name;
  }
}

// A ".badpixels" list in the folder the program runs from belongs to some other camera: a
// picture opened through the codec is decoded the same with and without it.
TEST(RawHostile, CodecReadsNoBadPixelListFromTheWorkingFolder) {
  const std::vector<unsigned char> tiff = rawfix::BuildSensorTiff(rawfix::SensorTiff{});
  auto pixels = [&] {
    CxRasterRAW codec;
    CxMemFile file(const_cast<unsigned char*>(tiff.data()), static_cast<LONG>(tiff.size()));
    EXPECT_TRUE(codec.Decode(&file)) << codec.GetLastErrorText();
    const BYTE* bits = codec.GetBits(0);
    return std::vector<unsigned char>(bits, bits + codec.GetHeight() * codec.GetRowStride());
  };
  const std::vector<unsigned char> clean = pixels();
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  const std::string dir = "/tmp/qf_badpixels_" + std::to_string(getpid());
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const std::string list = dir + "/.badpixels";
  FILE* f = std::fopen(list.c_str(), "w");
  ASSERT_NE(f, nullptr);
  for (int col = 30; col < 34; ++col)
    for (int row = 0; row < 48; ++row) std::fprintf(f, "%d %d 0\n", col, row);
  std::fclose(f);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  const std::vector<unsigned char> withList = pixels();
  EXPECT_EQ(chdir(previous), 0);
  std::remove(list.c_str());
  rmdir(dir.c_str());
  EXPECT_TRUE(clean == withList);
}

}  // namespace
