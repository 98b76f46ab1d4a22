// The code blocks a JPEG 2000 file asks the decoder to set up, counted from its headers, and
// the codec's bound on them: files written by opj_compress with known block, precinct and
// tile sizes, blank pictures whose files are tiny, and headers that cut the blocks down to
// single pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "imagecodecs/CxMemFile.h"
#include "imagecodecs/J2kCodeBlocks.h"
#include "imagecore/CxRaster.h"
#include "tests/imagecodecs/TiffJ2kFixtures.h"

using tj::Bytes;

namespace {

bool HaveOpjCompress() { return std::system("command -v opj_compress >/dev/null 2>&1") == 0; }

// A binary PGM of `w` x `h`, blank or with a ramp in it.
Bytes Pgm(int w, int h, bool blank) {
  const std::string head = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  Bytes out(head.begin(), head.end());
  out.reserve(out.size() + static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) out.push_back(blank ? 255 : static_cast<BYTE>(x * 7 + y * 3));
  }
  return out;
}

// The code stream opj_compress writes for that picture with `options`; empty on failure.
Bytes Compress(const std::string& name, int w, int h, bool blank, const std::string& options) {
  const std::string source = tj::ScratchPath(name + ".pgm");
  const std::string target = tj::ScratchPath(name + ".j2k");
  tj::WriteFile(source, Pgm(w, h, blank));
  const std::string command = "opj_compress -i " + source + " -o " + target + " " + options + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  std::remove(source.c_str());
  return tj::ReadFile(target);
}

double Count(Bytes bytes) {
  CxMemFile file(bytes.data(), static_cast<LONG>(bytes.size()));
  return J2kDeclaredCodeBlocks(&file, 0, false);
}

// The code stream with its precincts set to 2^(low nibble) x 2^(high nibble) of `lowest` at
// the lowest resolution and of `others` at the rest: a main header change that leaves the
// tile parts where they were.
Bytes WithPrecincts(Bytes bytes, BYTE lowest, BYTE others) {
  const BYTE cod[2] = {0xFF, 0x52};
  const auto at = static_cast<size_t>(std::search(bytes.begin(), bytes.end(), cod, cod + 2) - bytes.begin());
  if (at + 14 > bytes.size()) return {};
  const size_t length = (bytes[at + 2] << 8) | bytes[at + 3];
  const size_t resolutions = bytes[at + 9] + 1u;
  std::vector<BYTE> sizes(resolutions, others);
  sizes[0] = lowest;
  const size_t body = at + 4;
  if (bytes[body] & 1) {
    std::copy(sizes.begin(), sizes.end(), bytes.begin() + static_cast<long>(body + 10));
    return bytes;
  }
  bytes[body] |= 1;
  bytes.insert(bytes.begin() + static_cast<long>(at + 2 + length), sizes.begin(), sizes.end());
  const size_t grown = length + resolutions;
  bytes[at + 2] = static_cast<BYTE>(grown >> 8);
  bytes[at + 3] = static_cast<BYTE>(grown);
  return bytes;
}

// Where the bands fill their blocks exactly the count is the picture's area over the block's;
// precincts halve the blocks of the higher bands. Tiles smaller than a band's block period
// are counted from above, never below what OpenJPEG makes.
TEST(J2kCodeBlocks, CountsWhatTheHeadersDeclare) {
  if (!HaveOpjCompress()) GTEST_SKIP() << "opj_compress is missing";
  const struct {
    const char* name;
    const char* options;
    double exact;  // blocks OpenJPEG lays out
    double most;   // what the count may reach
  } cases[] = {
      {"plain", "-n 4 -b 64,64", 128, 128},
      {"small-blocks", "-n 4 -b 32,16", 1024, 1024},
      // precincts of 64 at the highest resolution, halved at each lower one: blocks of 32, 16
      // and 8 in the high bands (16 x 8 of them in each), 8 in the lowest band
      {"precincts", "-n 4 -c [64,64]", 3 * 3 * 128 + 128, 3 * 3 * 128 + 128},
      // 8 tiles of 256 x 256: per tile 1 + 3 + 3 + 3 * 4 blocks
      {"tiles", "-n 4 -b 64,64 -t 256,256", 8 * 19, 2 * 8 * 19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = Compress(c.name, 1024, 512, false, c.options);
    ASSERT_FALSE(bytes.empty());
    const double count = Count(bytes);
    EXPECT_GE(count, c.exact);
    EXPECT_LE(count, c.most);
    CxRaster image;
    ASSERT_TRUE(tj::DecodeFromMemory(bytes, FormatJpc, image)) << image.GetLastErrorText();
    EXPECT_EQ(image.GetWidth(), 1024);
  }
  EXPECT_LT(Count(Bytes{0xFF, 0x4F, 0xFF, 0x51, 0, 41}), 0);
  EXPECT_LT(Count(Bytes(64, 0)), 0);
}

// A tile-part header may set its tile's own coding style: a COD there with precincts of 2 x 2
// (blocks of a pixel in the higher bands) is counted for that tile.
TEST(J2kCodeBlocks, TilePartCodingStylesAreCounted) {
  if (!HaveOpjCompress()) GTEST_SKIP() << "opj_compress is missing";
  const Bytes tiled = Compress("tile-style", 1024, 512, false, "-n 4 -b 64,64 -t 256,256");
  ASSERT_FALSE(tiled.empty());
  const BYTE sot[2] = {0xFF, 0x90};
  const auto at = static_cast<size_t>(std::search(tiled.begin(), tiled.end(), sot, sot + 2) - tiled.begin());
  ASSERT_LT(at + 12, tiled.size());
  // The main header's COD with precinct sizes, placed after the first SOT segment.
  const Bytes own = WithPrecincts(Bytes(tiled.begin(), tiled.begin() + static_cast<long>(at)), 0x00, 0x11);
  const BYTE cod[2] = {0xFF, 0x52};
  const auto c = static_cast<size_t>(std::search(own.begin(), own.end(), cod, cod + 2) - own.begin());
  ASSERT_LT(c + 4, own.size());
  const Bytes segment(own.begin() + static_cast<long>(c), own.begin() + static_cast<long>(c + 2 + ((own[c + 2] << 8) | own[c + 3])));
  Bytes bytes = tiled;
  bytes.insert(bytes.begin() + static_cast<long>(at + 12), segment.begin(), segment.end());
  uint32_t psot = (bytes[at + 6] << 24) | (bytes[at + 7] << 16) | (bytes[at + 8] << 8) | bytes[at + 9];
  psot += static_cast<uint32_t>(segment.size());
  for (int k = 0; k < 4; ++k) bytes[at + 6 + k] = static_cast<BYTE>(psot >> (24 - 8 * k));
  EXPECT_GT(Count(bytes) - Count(tiled), 0.7 * 256 * 256);
}

// A blank page compresses to a few hundred bytes whatever its size: such a file is read
// (JPEG 2000 files of a blank 4000 x 4000 page were once refused as "image too large").
TEST(J2kCodeBlocks, BlankPagesInTinyFilesAreRead) {
  if (!HaveOpjCompress()) GTEST_SKIP() << "opj_compress is missing";
  const Bytes bytes = Compress("blank", 4000, 4000, true, "-n 6");
  ASSERT_FALSE(bytes.empty());
  ASSERT_GT(4000.0 * 4000 / static_cast<double>(bytes.size()), 65536.0) << bytes.size() << " bytes";
  CxRaster image;
  ASSERT_TRUE(tj::DecodeFromMemory(bytes, FormatJpc, image)) << image.GetLastErrorText();
  EXPECT_STREQ(image.GetLastErrorText(), "");
  ASSERT_EQ(image.GetWidth(), 4000);
  ASSERT_EQ(image.GetHeight(), 4000);
  for (const auto& at : {std::pair<LONG, LONG>{0, 0}, {3999, 3999}, {1234, 2345}}) {
    EXPECT_EQ(tj::TopColor(image, at.first, at.second).rgbGreen, 255);
  }
}

// Precincts of 2 x 2 cut every block of the higher bands down to a pixel: a header of a few
// bytes then asks for a block a pixel, which took OpenJPEG seconds and gigabytes to set up
// before it read any data. Such files are refused at once; the same picture in ordinary
// blocks is read.
TEST(J2kCodeBlocks, PixelSizedBlocksAreRefused) {
  if (!HaveOpjCompress()) GTEST_SKIP() << "opj_compress is missing";
  const struct {
    int side;
    const char* text;
  } cases[] = {{800, "error: cannot load image data: more code blocks than the file can hold"},
               {3000, "error: image too large"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    const Bytes plain = Compress("pixel-blocks", c.side, c.side, true, "-n 6");
    CxRaster sound;
    ASSERT_TRUE(tj::DecodeFromMemory(plain, FormatJpc, sound)) << sound.GetLastErrorText();
    const Bytes bytes = WithPrecincts(plain, 0x00, 0x11);
    ASSERT_FALSE(bytes.empty());
    EXPECT_GT(Count(bytes), 0.9 * c.side * c.side);
    CxRaster image;
    EXPECT_FALSE(tj::DecodeFromMemory(bytes, FormatJpc, image));
    EXPECT_STREQ(image.GetLastErrorText(), c.text);
    EXPECT_FALSE(image.IsValid());
  }
}

}  // namespace
