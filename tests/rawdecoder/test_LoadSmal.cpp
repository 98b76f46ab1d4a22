#include "rawdecoder/rawd_loaders3.h"
#include "tests/rawdecoder/LoaderTestRig.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

void PutLe32(std::vector<unsigned char>& f, size_t at, uint32_t v) {
  for (int b = 0; b < 4; ++b) f[at + b] = static_cast<unsigned char>(v >> (8 * b));
}

TEST(RawLoadSmal, MedianOfFourDropsExtremes) {
  EXPECT_EQ(rawd_median_of_four(1, 2, 3, 4), 2);
  EXPECT_EQ(rawd_median_of_four(4, 3, 2, 1), 2);
  EXPECT_EQ(rawd_median_of_four(7, 7, 7, 7), 7);
  EXPECT_EQ(rawd_median_of_four(0, 100, 10, 11), 10);
}

TEST(RawLoadSmal, HoleRowsAreRebuiltFromNeighbours) {
  // raw_height 8: hole bit k marks rows with (row - 8) & 7 == k, i.e. row k.
  const int width = 12, height = 10;
  LoaderRig rig({}, width, 8, width, height, 0);  // no filter: one channel per test
  rig.ctx->filter_pattern = 0;
  rig.Allocate();
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) rig.ctx->image[r * width + c][0] = static_cast<uint16_t>(r * 10 + c);
  rig.ctx->image[4 * width + 2][0] = 0;
  rig.ctx->image[4 * width + 1][0] = 0;
  rig.ctx->image[4 * width + 5][0] = 0;
  rawd_smal_fill_holes(rig.ctx, 1 << 4);
  // Column 1: median of four diagonal neighbours 30, 32, 50, 52 -> (30+32+50+52-52-30)/2 = 41.
  EXPECT_EQ(rig.Channel(4, 1, 0), 41);
  EXPECT_EQ(rig.Channel(4, 5, 0), 45);
  // Column 2: rows 2 and 6 are not hole rows: median of (40, 44, 22, 62) = 42.
  EXPECT_EQ(rig.Channel(4, 2, 0), 42);
  // With row 6 also a hole row, column 2 takes the mean of left2 and right2.
  rig.ctx->image[4 * width + 2][0] = 0;
  rawd_smal_fill_holes(rig.ctx, (1 << 4) | (1 << 6));
  EXPECT_EQ(rig.Channel(4, 2, 0), (40 + 44) >> 1);
  // Untouched rows stay.
  EXPECT_EQ(rig.Channel(3, 2, 0), 32);
}

std::vector<unsigned char> NoiseBytes(size_t n, unsigned seed) {
  std::vector<unsigned char> b(n);
  std::mt19937 rng(seed);
  for (unsigned char& x : b) x = static_cast<unsigned char>(rng());
  return b;
}

TEST(RawLoadSmal, SegmentEndingWithinTwelveBytesDecodesZeroDifferences) {
  std::vector<unsigned char> bytes = NoiseBytes(400, 3);
  LoaderRig rig(bytes, 8, 4, 8, 4);
  rig.Allocate();
  for (size_t i = 0; i < size_t(8) * 4; ++i)
    for (int c = 0; c < 4; ++c) rig.ctx->image[i][c] = 0x5555;
  const uint32_t seg[2][2] = {{0, 100}, {32, 110}};
  rawd_smal_decode_segment(rig.ctx, seg, 0);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 8; ++c) ASSERT_EQ(rig.At(r, c), 0) << r << "," << c;
  EXPECT_EQ(rig.ctx->saturation_level, 255u);
}

TEST(RawLoadSmal, DecodingIsRepeatableAndStaysInRange) {
  std::vector<unsigned char> bytes = NoiseBytes(4000, 9);
  bytes[16] = 40;  // little-endian 16-bit data offset
  bytes[17] = 0;
  LoaderRig a(bytes, 16, 12, 14, 10);
  a.Run(rawd_smal_v6_loader);
  LoaderRig b(bytes, 16, 12, 14, 10);
  b.Run(rawd_smal_v6_loader);
  EXPECT_EQ(a.ctx->apply_gamma, 0u);
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 14; ++c) {
      ASSERT_EQ(a.At(r, c), b.At(r, c));
      ASSERT_LE(a.At(r, c), 255);
    }
}

TEST(RawLoadSmal, HoleRowsKeepTheColumnsTheCameraLeftOut) {
  // raw_height 4: row 1 is a hole row when bit (1 - 4) & 7 = 5 is set.
  std::vector<unsigned char> bytes = NoiseBytes(2000, 12);
  LoaderRig rig(bytes, 8, 4, 8, 4);
  rig.Allocate();
  for (size_t i = 0; i < size_t(8) * 4; ++i)
    for (int c = 0; c < 4; ++c) rig.ctx->image[i][c] = 0x5555;
  const uint32_t seg[2][2] = {{0, 10}, {32, 1900}};
  rawd_smal_decode_segment(rig.ctx, seg, 1 << 5);
  for (int c = 0; c < 8; ++c) {
    const bool skipped = c == 1 || c == 2 || c == 5 || c == 6;
    EXPECT_EQ(rig.At(1, c) == 0x5555, skipped) << c;
    EXPECT_LE(rig.At(0, c), 255) << c;
    EXPECT_LE(rig.At(2, c), 255) << c;
  }
}

std::vector<unsigned char> MakeV9(unsigned seed) {
  std::vector<unsigned char> bytes = NoiseBytes(3000, seed);
  PutLe32(bytes, 67, 200);  // segment table
  bytes[71] = 2;            // two segments
  bytes[78] = 0x10;         // holes
  PutLe32(bytes, 200, 0);
  PutLe32(bytes, 204, 300);
  PutLe32(bytes, 208, 96);
  PutLe32(bytes, 212, 1200);
  PutLe32(bytes, 88, 2900);
  return bytes;
}

void SetupV9(LoaderRig& k) {
  k.ctx->raw_width = 16;
  k.ctx->raw_height = 12;
  k.ctx->width = 16;
  k.ctx->height = 12;
}

TEST(RawLoadSmal, VersionNineSegmentsSurviveMutationAndTruncation) {
  const std::vector<unsigned char> good = MakeV9(5);
  LoaderRig rig(good, 0, 0, 0, 0);
  SetupV9(rig);
  rig.Run(rawd_smal_v9_loader);
  FuzzLoader(good, rawd_smal_v9_loader, SetupV9, false);
  FuzzLoader(good, rawd_smal_v6_loader, SetupV9, false);
  // A segment table that claims 255 segments with offsets far outside the file.
  std::vector<unsigned char> bogus = good;
  bogus[71] = 255;
  for (size_t i = 200; i < 200 + 8 * 255 && i < bogus.size(); ++i) bogus[i] = 0xEE;
  LoaderRig r2(bogus, 0, 0, 0, 0);
  SetupV9(r2);
  r2.Run(rawd_smal_v9_loader);
}

// Cut anywhere between the segment count and the end of the segment table, the file no
// longer says where its segments are: that is reported, not decoded as an empty picture.
TEST(RawLoadSmal, CutSegmentTableIsReported) {
  const std::vector<unsigned char> good = MakeV9(5);
  for (size_t keep = 72; keep < 216; ++keep) {
    LoaderRig rig(std::vector<unsigned char>(good.begin(), good.begin() + long(keep)), 0, 0, 0, 0);
    SetupV9(rig);
    rig.Run(rawd_smal_v9_loader);
    EXPECT_TRUE(rig.Reported()) << keep;
  }
}

TEST(RawLoadSmal, HugeClaimedSizeStopsAtEndOfData) {
  std::vector<unsigned char> bytes = NoiseBytes(200, 4);
  bytes[16] = 20;
  bytes[17] = 0;
  LoaderRig rig(bytes, 60000, 60000, 8, 8);
  const auto t0 = std::chrono::steady_clock::now();
  rig.Run(rawd_smal_v6_loader);
  EXPECT_TRUE(rig.Reported());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  LoaderRig zero(bytes, 0, 0, 8, 8);
  zero.Run(rawd_smal_v6_loader);
}

}  // namespace
