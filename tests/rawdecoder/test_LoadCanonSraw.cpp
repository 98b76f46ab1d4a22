/*
 * Encodes small-raw cells, each two luma samples then Cb and Cr offset by 16384, as a
 * four-component lossless JPEG, then checks rawd_canon_sraw_loader's RGB. Ids below 0x80000200 use
 * one set of integer weights; others scale chroma by 4, add a hue term and use a second set. Each
 * channel is then scaled by small_raw_multipliers >> 10 and clipped to 0..65535. Odd columns
 * average their cell's chroma with the next cell's, except the last column. A second test feeds
 * non-JPEG bytes and oversized slice values.
 */
#include "rawdecoder/rawd_loaders3.h"
#include "tests/rawdecoder/LoaderTestRig.h"
#include "tests/rawdecoder/LosslessJpegEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int kCells = 3, kRows = 3;  // 6 x 3 pixels, one two-pixel cell = Y0 Y1 Cb Cr

std::vector<uint16_t> SrawSamples() {
  std::vector<uint16_t> s;
  std::mt19937 rng(41);
  for (int i = 0; i < kCells * kRows; ++i) {
    // Luma ranges over 1000..2999 and chroma over 16184..16583, so chroma differences stay within
    // ±200.
    s.push_back(static_cast<uint16_t>(1000 + rng() % 2000));
    s.push_back(static_cast<uint16_t>(1000 + rng() % 2000));
    s.push_back(static_cast<uint16_t>(16384 - 200 + rng() % 400));
    s.push_back(static_cast<uint16_t>(16384 - 200 + rng() % 400));
  }
  return s;
}

std::vector<unsigned char> SrawStream(const std::vector<uint16_t>& s) {
  LjpegTestParams p;
  p.bits = 15;
  p.wide = kCells;
  p.high = kRows;
  p.clrs = 4;
  p.sampling = 0x21;
  std::vector<unsigned char> bytes = LjpegTestEncoder::Encode(s, p);
  // The camera states twice the cell count as line width.
  bytes[9] = static_cast<unsigned char>((2 * kCells) >> 8);
  bytes[10] = static_cast<unsigned char>(2 * kCells);
  return bytes;
}

void SetupSraw(LoaderRig& k, uint32_t camera_id) {
  k.ctx->raw_width = k.ctx->width = 2 * kCells;
  k.ctx->raw_height = k.ctx->height = kRows;
  k.ctx->filter_pattern = 0;
  k.ctx->camera_id = camera_id;
  // Units of 1024, so 1024 leaves a channel unchanged and 900 turns 2048 into 1800.
  const uint16_t mul[4] = {1024, 900, 1100, 1024};
  std::copy(mul, mul + 4, k.ctx->small_raw_multipliers);
}

int Clip(long long v) { return int(std::min(std::max(v, 0LL), 65535LL)); }

TEST(RawLoadCanonSraw, SmallRawConvertsLumaChromaToRgb) {
  const std::vector<uint16_t> s = SrawSamples();
  const std::vector<unsigned char> bytes = SrawStream(s);
  for (uint32_t id : {0x80000100u, 0x80000250u}) {
    SCOPED_TRACE(id);
    LoaderRig rig(bytes, 0, 0, 0, 0);
    SetupSraw(rig, id);
    rig.Run(rawd_canon_sraw_loader);
    EXPECT_FALSE(rig.Reported());
    EXPECT_EQ(rig.ctx->saturation_level, 0x3FFFu);
    const int hue = (1 + 1) << 2;
    for (int r = 0; r < kRows; ++r)
      for (int col = 0; col < 2 * kCells; ++col) {
        // Four samples of the cell that holds col; cell[6] and cell[7] are the next cell's chroma.
        const uint16_t* cell = &s[(size_t(r) * kCells + col / 2) * 4];
        const int y = cell[col & 1];
        int cb, cr;
        if (!(col & 1)) {
          cb = cell[2] - 16384, cr = cell[3] - 16384;
        } else if (col == 2 * kCells - 1) {
          cb = cell[2] - 16384, cr = cell[3] - 16384;
        } else {
          // Rounded mean: -100 and -51 give (-151 + 1) >> 1 = -75.
          cb = (cell[2] - 16384 + cell[6] - 16384 + 1) >> 1;
          cr = (cell[3] - 16384 + cell[7] - 16384 + 1) >> 1;
        }
        long long rgb[3];
        if (id < 0x80000200u) {
          rgb[0] = y + cr - 512;
          rgb[2] = y + cb - 512;
          // With zero chroma every channel is y - 512.
          rgb[1] = y + ((-778 * cb - cr * 2048) >> 12) - 512;
        } else {
          // Hue is 8 here, so zero chroma becomes 8 before weighting.
          cb = cb * 4 + hue, cr = cr * 4 + hue;
          rgb[0] = y + ((200 * cb + 22929 * cr) >> 14);
          rgb[1] = y + ((-5640 * cb - 11751 * cr) >> 14);
          rgb[2] = y + ((29040 * cb - 101 * cr) >> 14);
        }
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(rig.Channel(r, col, c), Clip(rgb[c] * rig.ctx->small_raw_multipliers[c] >> 10))
              << r << "," << col << "," << c;
      }
  }
}

TEST(RawLoadCanonSraw, NotLosslessJpegLeavesImageEmptyAndBrokenStreamsAreSafe) {
  // 100 bytes of 7 are not a lossless JPEG, so the image stays zero and saturation stays 0.
  LoaderRig rig(std::vector<unsigned char>(100, 7), 0, 0, 0, 0);
  SetupSraw(rig, 0x80000250u);
  rig.Run(rawd_canon_sraw_loader);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < 2 * kCells; ++c) ASSERT_EQ(rig.Channel(r, c, 0), 0);
  EXPECT_EQ(rig.ctx->saturation_level, 0u);
  const std::vector<unsigned char> good = SrawStream(SrawSamples());
  FuzzLoader(good, rawd_canon_sraw_loader, [](LoaderRig& k) { SetupSraw(k, 0x80000250u); }, false);
  // Slices that claim far more columns and slices than the image has.
  LoaderRig sliced(good, 0, 0, 0, 0);
  SetupSraw(sliced, 0x80000250u);
  // Slice values far beyond the 6-column image; the run only has to return.
  sliced.ctx->canon_slices[0] = 60000;
  sliced.ctx->canon_slices[1] = 1;
  sliced.Run(rawd_canon_sraw_loader);
}

}  // namespace
