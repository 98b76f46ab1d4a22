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
#include "tests/rawdecoder/MetaFileBuilder.h"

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

// A file, whether the codec decodes it, and a piece of the last-error text it leaves.
struct Case {
  const char* name;
  std::vector<unsigned char> bytes;
  bool decoded;
  const char* text;
};

TEST(RawHostile, FuzzReproducersEndFastWithAText) {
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

// Rollei header for a 32 x 24 frame of packed 10-bit samples, followed by `samples_kept`
// bytes of them.
std::vector<unsigned char> RolleiFile(size_t bytes_kept) {
  const std::string head = "DSC-Image\nHDR=256\nX  =32\nY  =24\nEOHD\n";
  std::vector<unsigned char> b(head.begin(), head.end());
  b.resize(256, 0);
  for (size_t i = 0; i < bytes_kept; ++i) b.push_back(static_cast<unsigned char>(i * 37 + 11));
  return b;
}

// A cut file decodes what it holds and says so; a file whose loader finds nothing it can
// decode is refused, not passed off as a black picture.
TEST(RawHostile, CutOrMissingRawDataIsNeverASoundPicture) {
  rawfix::SensorTiff canon;
  canon.make = "Canon";
  canon.model = "EOS 350D";  // lossless JPEG data, here plain samples
  const Case cases[] = {
      {"whole Rollei frame", RolleiFile(960), true, ""},
      {"Rollei cut to half", RolleiFile(480), true, "file truncated"},
      {"Rollei with one group of ten bytes", RolleiFile(10), true, "file truncated"},
      {"no lossless JPEG where the raw data is", rawfix::BuildSensorTiff(canon), false,
       "no raw data could be read (Corrupt data near"},
  };
  for (const Case& c : cases) {
    const Outcome out = DecodeThroughCodec(c.bytes);
    EXPECT_EQ(out.decoded, c.decoded) << c.name;
    EXPECT_NE(out.text.find(c.text), std::string::npos) << c.name << ": " << out.text;
    if (!*c.text) {
      EXPECT_EQ(out.text.find("truncated"), std::string::npos) << c.name << ": " << out.text;
    }
  }
}

// A 32 x 24 DNG of plain 16-bit samples with the given colour tags.
std::vector<unsigned char> Dng(const std::vector<TiffEntry>& colour) {
  TiffBuilder b(true);
  const uint32_t dataAt = 2048;
  std::vector<TiffEntry> e = {b.Long(256, 32), b.Long(257, 24), b.Short(258, 16), b.Short(259, 1),
                              b.Short(262, 32803), b.Long(273, dataAt), b.Short(277, 1), b.Long(279, 32 * 24 * 2),
                              b.Bytes(50706, 1, {1, 4, 0, 0}), b.Shorts(33421, {2, 2}), b.Bytes(33422, 1, {0, 1, 1, 2}),
                              b.Long(50717, 4095)};
  e.insert(e.end(), colour.begin(), colour.end());
  b.AddDirectory(e, true);
  std::vector<unsigned char> file = b.Build();
  file.resize(dataAt, 0);
  for (int i = 0; i < 32 * 24; ++i) {
    const int v = 200 + (i * 97) % 3800;
    file.push_back(static_cast<unsigned char>(v));
    file.push_back(static_cast<unsigned char>(v >> 8));
  }
  return file;
}

std::vector<unsigned char> DevelopedPixels(std::vector<unsigned char> bytes, DWORD quality) {
  CxRasterRAW codec;
  codec.SetCodecOption(quality, FormatRaw);
  CxMemFile file(bytes.data(), static_cast<LONG>(bytes.size()));
  EXPECT_TRUE(codec.Decode(&file)) << codec.GetLastErrorText();
  const BYTE* bits = codec.GetBits(0);
  if (!bits) return {};
  return std::vector<unsigned char>(bits, bits + codec.GetHeight() * codec.GetRowStride());
}

// The picture of a packed frame comes from the frame alone: a file that goes on after it
// (here 33 bytes) develops exactly as the frame cut out by itself and as the frame followed by
// other bytes.
TEST(RawHostile, PackedFrameIsReadUpToItsEndOnly) {
  const std::vector<unsigned char> longer = ReadFixture("raw-packed-reads-past-its-frame.bin");
  // Header up to byte 512, a 16 x 12 thumbnail of two bytes a pixel, then 32 x 24 samples of
  // ten bits.
  const size_t frameEnd = 512 + 16 * 12 * 2 + 32 * 24 * 10 / 8;
  ASSERT_GT(longer.size(), frameEnd);
  std::vector<unsigned char> frameOnly(longer.begin(), longer.begin() + frameEnd);
  std::vector<unsigned char> otherTail = longer;
  for (size_t i = frameEnd; i < otherTail.size(); ++i) otherTail[i] = static_cast<unsigned char>(~otherTail[i]);
  const std::vector<unsigned char> picture = DevelopedPixels(frameOnly, 0);
  ASSERT_FALSE(picture.empty());
  EXPECT_TRUE(DevelopedPixels(longer, 0) == picture);
  EXPECT_TRUE(DevelopedPixels(otherTail, 0) == picture);
  const Outcome out = DecodeThroughCodec(longer);
  EXPECT_TRUE(out.decoded);
  EXPECT_EQ(out.text.find("truncated"), std::string::npos) << out.text;
}

// Colour tags whose numbers are no numbers (zero denominators) develop the picture as if the
// tags were absent, with every demosaicing (AHD converts through Lab, where they once went).
TEST(RawHostile, ColourTagsOfNoNumbersDevelopAsIfAbsent) {
  TiffBuilder b(true);
  TiffEntry matrix = b.Rationals(50721, {8, 10, uint32_t(-2), 10, 112, 0, uint32_t(-4), 10, 12, 10, 1, 10, 0, 1,
                                         2, 10, 6, 10});
  matrix.type = 10;  // SRATIONAL
  const TiffEntry neutral = b.Rationals(50728, {0, 0, 1, 1, 0, 0});
  const TiffEntry balance = b.Rationals(50727, {1, 0, 1, 1, 1, 1});
  const TiffEntry white = b.Rationals(50729, {3127, 0, 3290, 10000});
  for (DWORD quality = 0; quality <= 3; ++quality) {
    const std::vector<unsigned char> plain = DevelopedPixels(Dng({}), quality);
    ASSERT_FALSE(plain.empty());
    for (const TiffEntry& tag : {matrix, neutral, balance, white})
      EXPECT_TRUE(DevelopedPixels(Dng({tag}), quality) == plain) << "tag " << tag.tag << ", quality " << quality;
    EXPECT_TRUE(DevelopedPixels(Dng({matrix, neutral, balance, white}), quality) == plain) << quality;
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
