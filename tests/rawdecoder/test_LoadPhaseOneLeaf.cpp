// Phase One and Leaf loaders and the Phase One sensor corrections over synthetic streams.
#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/rawd_loaders2.h"
#include "tests/rawdecoder/LoaderTestRig.h"
#include "tests/rawdecoder/PhaseOneMetaBlock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
using namespace tiffbytes;

// Appends b to a copy of a and returns it, so the caller's first argument is left unchanged.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Places 100 + 10r + c at every picture position, e.g. 123 at (2, 3); the correction tests derive
// their expected values from this gradient.
void FillGradient(LoaderRig& rig) {
  rig.Allocate();
  for (int r = 0; r < rig.ctx->height; ++r)
    for (int c = 0; c < rig.ctx->width; ++c) rawd_loader::Place(rig.ctx, r, c, 100 + 10 * r + c);
}
}  // namespace

TEST(LoadPhaseOne, UncompressedUndoesKeyInterleave) {
  const unsigned ka = 0x1234, kb = 0xA5A5, mask = 0x5555;
  const unsigned want[2][4] = {{1000, 2000, 3000, 4000}, {5, 6, 65535, 0}};
  Bytes bytes;
  Le16(bytes, ka);
  Le16(bytes, kb);
  for (const auto& row : want)
    for (int c = 0; c < 4; c += 2) {
      // Each sample pair is mixed through the mask: a takes the first sample's masked bits and the
      // second's other bits, b the opposite. Both are then XORed with the two keys stored at the
      // stream start, which the loader must undo.
      const unsigned a = (row[c] & mask) | (row[c + 1] & ~mask);
      const unsigned b = (row[c + 1] & mask) | (row[c] & ~mask);
      Le16(bytes, (a ^ ka) & 0xFFFF);
      Le16(bytes, (b ^ kb) & 0xFFFF);
    }
  LoaderRig rig(bytes, 4, 2, 3, 2);
  rig.ctx->phase_one.format = 1;
  rig.ctx->phase_one.key_offset = 0;
  rig.ctx->data_offset = 4;
  rig.ctx->left_margin = 1;
  rig.Run(phase_one_load_raw);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(rig.At(r, c), int(want[r][c + 1])) << r << c;
  EXPECT_FALSE(rig.Reported());
}

namespace {
// Compressed row: first eight columns with code length 8 for both parities, the last
// columns as 16-bit literals.
Bytes CompressedRow(const std::vector<int>& samples) {
  // Writes one length header per column parity, then the first eight columns as 8-bit differences
  // from the same-parity previous sample biased by 127, and later columns as 16-bit literals; the
  // result is word-swapped for the loader.
  MsbBitWriter w;
  w.Put(0b010, 3);  // parity 0: one zero, a one, then 0 -> length 8
  w.Put(0b010, 3);
  int pred[2] = {0, 0};
  for (size_t c = 0; c < samples.size(); ++c) {
    if (c < 8) {
      const int d = samples[c] - pred[c & 1];
      w.Put(unsigned(d + 127), 8);
      pred[c & 1] = samples[c];
    } else {
      w.Put(unsigned(samples[c]), 16);
    }
  }
  return SwapWords(w.Finish(4));
}
}  // namespace

TEST(LoadPhaseOne, CompressedRowsWithBlackPairs) {
  const std::vector<int> row = {50, 60, 40, 70, 167, 100, 168, 99, 1234, 4321};
  Bytes bytes;
  Le32(bytes, 0);          // row offset, at 0
  Le16(bytes, 2);          // black pair at 4: left 2, right 6
  Le16(bytes, 6);
  const Bytes data = CompressedRow(row);
  bytes.insert(bytes.end(), data.begin(), data.end());
  for (int i = 0; i < 8; ++i) bytes.push_back(0);
  LoaderRig rig(bytes, 10, 1, 10, 1);
  rig.ctx->strip_offset = 0;
  rig.ctx->phase_one.black_offset = 4;
  rig.ctx->phase_one.black = 4;
  rig.ctx->phase_one.split_col = 5;
  rig.ctx->data_offset = 8;
  rig.Run(phase_one_load_raw_c);
  // Samples are shifted left by 2 and reduced by phase_one.black (4). The black pair then adds 2
  // to columns before split_col 5 and 6 to the rest: column 0 gives 50 x 4 - 4 + 2 = 198.
  for (int c = 0; c < 10; ++c) EXPECT_EQ(rig.At(0, c), row[c] * 4 - 4 + (c >= 5 ? 6 : 2)) << c;
  // Saturation drops by the same black of 4 from 0xFFFC.
  EXPECT_EQ(rig.ctx->saturation_level, 0xFFFCu - 4);
  EXPECT_FALSE(rig.Reported());
}

TEST(LoadPhaseOne, CompressedFormat5MapsSmallSamples) {
  const std::vector<int> row = {50, 60, 40, 70, 167, 100, 168, 99, 1234, 4321};
  Bytes bytes;
  Le32(bytes, 0);
  const Bytes data = CompressedRow(row);
  bytes.insert(bytes.end(), data.begin(), data.end());
  LoaderRig rig(bytes, 10, 1, 10, 1);
  rig.ctx->phase_one.format = 5;
  rig.ctx->data_offset = 4;
  rig.Run(phase_one_load_raw_c);
  // Format 5 maps a small sample as int(s x s / 3.969 + 0.5) before the shift: 50 gives
  // int(630.38) = 630, then 2520. The literal 1234 is only shifted.
  EXPECT_EQ(rig.At(0, 0), int(50 * 50 / 3.969 + 0.5) * 4);
  EXPECT_EQ(rig.At(0, 8), 1234 * 4);
}

TEST(PhaseOneCorrect, DefectPixelAndIgnoredColumn) {
  Bytes defects;
  // Pixel at (2, 2), then a column past the image which must be ignored.
  for (unsigned v : {2u, 2u, 129u, 0u, 40u, 0u, 131u, 0u}) Le16(defects, v);
  const Bytes meta = MetaBlock({{0x400, defects}});
  LoaderRig rig(meta, 5, 5, 5, 5);
  FillGradient(rig);
  rig.ctx->meta_offset = 0;
  rig.ctx->meta_length = uint32_t(meta.size());
  rig.Run(phase_one_correct);
  // A colour-1 site averages offsets 0..7 (the four diagonals and the four straight neighbours two
  // away); any other site uses offsets 4..11 (straight and diagonal, both two away). The sum
  // starts at 4 so that the shift by 3 rounds.
  const int j = rawd_filter_colour(rig.ctx, 2, 2) == 1 ? 0 : 4;
  static const int off[12][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1},  {-2, 0},  {0, -2},
                                 {0, 2},   {2, 0},  {-2, -2}, {-2, 2}, {2, -2}, {2, 2}};
  int sum = 4;
  for (int i = j; i < j + 8; ++i) sum += 100 + 10 * (2 + off[i][0]) + 2 + off[i][1];
  EXPECT_EQ(rig.At(2, 2), sum >> 3);
  // The two corner pixels keep their gradient values, so the out-of-range column changed nothing.
  EXPECT_EQ(rig.At(0, 4), 104);
  EXPECT_EQ(rig.At(4, 4), 144);
}

TEST(PhaseOneCorrect, CubicCurveAndNoLinearisationWithoutTable) {
  Bytes curve;
  // The curve's four floats are 5, 0, 0, 0, and every sample rises by exactly 5.
  for (float p : {5.0f, 0.0f, 0.0f, 0.0f}) LeFloat(curve, p);
  const Bytes meta = MetaBlock({{0x41A, curve}});
  LoaderRig rig(meta, 4, 3, 4, 3);
  FillGradient(rig);
  rig.ctx->meta_length = uint32_t(meta.size());
  rig.Run(phase_one_correct);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(rig.At(r, c), 105 + 10 * r + c);
}

TEST(PhaseOneCorrect, SkippedInHalfSizeOrWithoutMetadata) {
  const Bytes meta = MetaBlock({{0x41A, Bytes(16, 0x40)}});
  for (int half : {0, 1}) {
    LoaderRig rig(meta, 4, 3, 4, 3);
    FillGradient(rig);
    rig.ctx->opt_half_size = half;
    // Half 0 runs with no metadata length and half 1 with metadata under half-size; both leave (1,
    // 1) at its gradient value of 111.
    rig.ctx->meta_length = half ? uint32_t(meta.size()) : 0;
    rig.Run(phase_one_correct);
    EXPECT_EQ(rig.At(1, 1), 111);
  }
}

TEST(PhaseOneCorrect, HostileMetadataDoesNotFault) {
  Bytes flat;
  for (unsigned v : {0u, 0u, 8u, 2u, 4u, 1u, 0u, 0u}) Le16(flat, v);
  for (int i = 0; i < 64; ++i) Le16(flat, 32768 + i * 100);
  Bytes lin(36, 0);
  Le16(lin, 7);
  Bytes head;
  for (uint32_t v : {0u, 3u, 2u, 2u, 1u, 0u, 0u, 0u, 0u}) Le32(head, v);
  Le16(head, 0);
  for (int i = 0; i < 20; ++i) LeFloat(head, 0.01f * i);
  for (int i = 0; i < 20; ++i) Le16(head, uint16_t(i * 40));
  Bytes defects;
  for (unsigned v : {1u, 0u, 131u, 0u, 0u, 9u, 129u, 0u}) Le16(defects, v);
  const Bytes meta = MetaBlock({{0x401, Bytes(64, 0x3F)}, {0x416, flat}, {0x40B, flat},
                                {0x419, Bytes(36, 0x41)}, {0x400, defects}, {0x412, lin}});
  // The appended block holds nine 32-bit words, a 16-bit word, then 20 floats and 20 16-bit points
  // after the tags; meta_length is set to only 1.
  const Bytes good = Concat(meta, head);
  FuzzLoader(good, phase_one_correct, [&](LoaderRig& r) {
    r.ctx->width = r.ctx->raw_width = 8;
    r.ctx->height = r.ctx->raw_height = 6;
    r.ctx->meta_length = 1;
  }, false);
}

TEST(LoadLeaf, TiledPlanesWithoutPattern) {
  Bytes bytes;
  // Three planes of one tile each: table of offsets, then 2 x 2 samples per plane.
  for (uint32_t p = 0; p < 3; ++p) Le32(bytes, 12 + 8 * p);
  for (int p = 0; p < 3; ++p)
    for (int i = 0; i < 4; ++i) Le16(bytes, unsigned(1000 * p + i));
  LoaderRig rig(bytes, 2, 2, 2, 2, 0);
  rig.ctx->tiff_samples = 3;
  rig.ctx->tile_length = 2;
  rig.ctx->data_offset = 0;
  rig.Run(leaf_hdr_load_raw);
  for (int p = 0; p < 3; ++p)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.Channel(i / 2, i % 2, p), 1000 * p + i);
  EXPECT_EQ(rig.ctx->saturation_level, 0xFFFFu);
  // With three planes the loader fills full colour, sets raw_colour_only, and sets saturation to
  // the 16-bit maximum.
  EXPECT_EQ(rig.ctx->raw_colour_only, 1u);
}

TEST(LoadLeaf, PatternReadsSelectedShotWithMargins) {
  Bytes bytes;
  // Two planes, tiles of one row: four tile offsets.
  for (uint32_t t = 0; t < 4; ++t) Le32(bytes, 16 + 6 * t);
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 3; ++i) Le16(bytes, unsigned(100 * t + i));
  LoaderRig rig(bytes, 2, 2, 2, 1);
  rig.ctx->tiff_samples = 2;
  rig.ctx->tile_length = 1;
  rig.ctx->opt_shot = 1;
  rig.ctx->left_margin = 1;
  rig.ctx->top_margin = 1;
  rig.Run(leaf_hdr_load_raw);
  // Plane 1, raw row 1 is tile 3; the left margin skips its first sample.
  EXPECT_EQ(rig.At(0, 0), 301);
  EXPECT_EQ(rig.At(0, 1), 302);
}

TEST(LoadPhaseOneLeaf, TruncatedAndMutatedStreams) {
  Bytes p1;
  Le32(p1, 0x5A5A1234);
  for (int i = 0; i < 64; ++i) Le16(p1, unsigned(i * 999));
  FuzzLoader(p1, phase_one_load_raw, [](LoaderRig& r) {
    r.ctx->raw_width = 7; r.ctx->raw_height = 4; r.ctx->width = 8; r.ctx->height = 4;
    r.ctx->left_margin = 2; r.ctx->data_offset = 4;
  });
  Bytes p1c;
  for (uint32_t i = 0; i < 4; ++i) Le32(p1c, i * 12);
  const Bytes row = CompressedRow({50, 60, 40, 70, 167, 100, 168, 99, 1234, 4321});
  // The offset table points every row at 12-byte steps, matching the length of one compressed row.
  for (int i = 0; i < 4; ++i) p1c.insert(p1c.end(), row.begin(), row.end());
  FuzzLoader(p1c, phase_one_load_raw_c, [](LoaderRig& r) {
    r.ctx->raw_width = 10; r.ctx->raw_height = 4; r.ctx->width = 12; r.ctx->height = 4;
    r.ctx->data_offset = 16; r.ctx->phase_one.black_offset = 2;
  });
  Bytes leaf;
  // Tiles of one row start at 16, 24, 32 and 40 with four samples each.
  for (uint32_t t = 0; t < 4; ++t) Le32(leaf, 16 + 8 * t);
  for (int i = 0; i < 16; ++i) Le16(leaf, unsigned(i));
  FuzzLoader(leaf, leaf_hdr_load_raw, [](LoaderRig& r) {
    r.ctx->raw_width = 4; r.ctx->raw_height = 2; r.ctx->width = 5; r.ctx->height = 2;
    r.ctx->tiff_samples = 2; r.ctx->tile_length = 1; r.ctx->filter_pattern = 0;
  });
}

TEST(PhaseOneCorrect, FlatFieldScalesFirstBlock) {
  Bytes flat;
  // Origin (0, 0), span 4 columns in steps of 2, 2 rows in steps of 1.
  for (unsigned v : {0u, 0u, 4u, 2u, 2u, 1u, 0u, 0u}) Le16(flat, v);
  for (int y = 0; y < 2; ++y) {
    Le16(flat, 16384);  // 0.5
    Le16(flat, 32768);  // 1.0
  }
  const Bytes meta = MetaBlock({{0x416, flat}});
  LoaderRig rig(meta, 4, 2, 4, 2);
  FillGradient(rig);
  rig.ctx->meta_length = uint32_t(meta.size());
  rig.Run(phase_one_correct);
  EXPECT_EQ(rig.At(0, 0), 50);  // 100 x 0.5
  // Column 1 lies between the 0.5 and 1.0 grid points and gets 0.75.
  EXPECT_EQ(rig.At(0, 1), 75);  // 101 x 0.75, truncated
  EXPECT_EQ(rig.At(0, 2), 102);
  // Column 2 and row 1 come out unscaled.
  EXPECT_EQ(rig.At(1, 0), 110);
}

TEST(PhaseOneCorrect, LinearisationByClosestTable) {
  auto table = [](unsigned selector) {
    Bytes b;
    // Each table has nine 32-bit header words, a 16-bit selector, four floats and four 16-bit
    // points.
    for (uint32_t v : {0u, 2u, 2u, 1u, 1u, 0u, 0u, 0u, 0u}) Le32(b, v);
    Le16(b, selector);
    for (float f : {0.0f, 2.0f, 0.0f, 2.0f}) LeFloat(b, f);
    for (unsigned x : {0u, 10u, 0u, 10u}) Le16(b, x);
    return b;
  };
  // Two candidate tables; the one whose selector is nearest tag_21a (7) is used. The other
  // one is cut short and would fail if chosen.
  Bytes far = table(100);
  // 38 bytes keeps the 36-byte header and the selector but none of the floats or points.
  far.resize(38);
  const Bytes meta = MetaBlock({{0x412, far}, {0x412, table(6)}});
  LoaderRig rig(meta, 4, 3, 4, 3);
  FillGradient(rig);
  rig.ctx->phase_one.tag_21a = 7;
  rig.ctx->meta_length = uint32_t(meta.size());
  rig.Run(phase_one_correct);
  // Every sample lies above the table, so the last multiplier (2) applies: s + 2 x 2 x row.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(rig.At(r, c), 100 + 10 * r + c + 4 * r) << r << c;
  EXPECT_FALSE(rig.Reported());
}

TEST(PhaseOneCorrect, PolynomialCurveFromSplitColumn) {
  Bytes poly(4, 0);
  // p1 = 7 and p6 = 0, so p3 becomes 1 and the curve is v + 7.
  for (float p : {0.0f, 7.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}) LeFloat(poly, p);
  const Bytes meta = MetaBlock({{0x419, poly}});
  LoaderRig rig(meta, 4, 2, 4, 2);
  FillGradient(rig);
  // With split_col 2 the curve applies only from column 2 onward.
  rig.ctx->phase_one.split_col = 2;
  rig.ctx->meta_length = uint32_t(meta.size());
  rig.Run(phase_one_correct);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(rig.At(r, c), 100 + 10 * r + c + (c >= 2 ? 7 : 0));
}

TEST(PhaseOneCorrect, DefectColumnInterpolated) {
  Bytes defects;
  // One defect record marks column 3 as a defective column (type 131).
  for (unsigned v : {3u, 0u, 131u, 0u}) Le16(defects, v);
  const Bytes meta = MetaBlock({{0x400, defects}});
  LoaderRig rig(meta, 7, 6, 7, 6);
  FillGradient(rig);
  auto s = [&](int r, int c) {
    return (r < 0 || c < 0 || r >= 6 || c >= 7) ? 0 : 100 + 10 * r + c;
  };
  std::vector<int> expect(6);
  for (int r = 0; r < 6; ++r) {
    if (rawd_filter_colour(rig.ctx, r, 3) == 1) {
      // A colour-1 site averages its four diagonal neighbours after dropping the one farthest from
      // their mean, counting off-image pixels as 0.
      const int n[4] = {s(r - 1, 2), s(r - 1, 4), s(r + 1, 2), s(r + 1, 4)};
      const int sum = n[0] + n[1] + n[2] + n[3];
      int worst = 0;
      for (int i = 1; i < 4; ++i)
        if (std::abs(4 * n[i] - sum) > std::abs(4 * n[worst] - sum)) worst = i;
      expect[r] = int((sum - n[worst]) / 3.0 + 0.5);
    } else {
      // Other sites weight the same-row samples two columns away by 0.3535534 and the four two
      // rows and two columns away by 0.0732233.
      const int far = s(r - 2, 1) + s(r - 2, 5) + s(r + 2, 1) + s(r + 2, 5);
      expect[r] = int(0.5 + far * 0.0732233 + (s(r, 1) + s(r, 5)) * 0.3535534);
    }
  }
  rig.ctx->meta_length = uint32_t(meta.size());
  rig.Run(phase_one_correct);
  for (int r = 0; r < 6; ++r) EXPECT_EQ(rig.At(r, 3), expect[r]) << r;
  // Column 2 next to the defect keeps its gradient value.
  EXPECT_EQ(rig.At(2, 2), 122);
}

TEST(LoadPhaseOneLeaf, GeometryDisagreeingWithData) {
  struct Geometry {
    int raw_width, raw_height, width, height, left, top;
  };
  const Geometry shapes[] = {{3, 2, 9, 5, 0, 0}, {9, 9, 4, 3, 7, 8}, {1, 1, 1, 1, 0, 0},
                             {17, 3, 17, 3, 1, 1}, {0, 0, 5, 5, 0, 0}};
  // Every loader is run on every shape with random bytes and random offsets; nothing is checked,
  // so each run only has to finish.
  const rawd_load_raw_fn loaders[] = {phase_one_load_raw, phase_one_load_raw_c, leaf_hdr_load_raw,
                                      eight_bit_load_raw, kodak_yrgb_load_raw,
                                      rawd_kodak_dc120_loader, kodak_262_load_raw,
                                      rawd_kodak_65000_loader, rawd_kodak_ycbcr_loader,
                                      rawd_kodak_rgb_loader, rawd_kodak_thumb_loader,
                                      rawd_kodak_band_loader, rawd_quicktake_loader};
  std::mt19937 rng(11);
  for (const Geometry& g : shapes)
    for (rawd_load_raw_fn loader : loaders)
      for (int round = 0; round < 6; ++round) {
        Bytes bytes(size_t(rng() % 300));
        for (unsigned char& b : bytes) b = uint8_t(rng());
        LoaderRig rig(bytes, g.raw_width, g.raw_height, g.width, g.height,
                      round & 1 ? 0 : 0x94949494);
        rig.ctx->left_margin = uint16_t(g.left);
        rig.ctx->top_margin = uint16_t(g.top);
        // Round bit 2 sets meta_length to 1, so metadata reads are tried with and without a
        // length.
        rig.ctx->meta_length = round & 2 ? 1 : 0;
        rig.ctx->meta_offset = uint32_t(rng() % 64);
        rig.ctx->tiff_samples = rng() % 6;
        rig.ctx->tile_length = rng() % 3;
        rig.ctx->data_offset = uint32_t(rng() % 400);
        rig.ctx->strip_offset = uint32_t(rng() % 400);
        rig.ctx->phase_one.key_offset = int(rng() % 400);
        rig.ctx->phase_one.black_offset = int(rng() % 400);
        rig.ctx->phase_one.split_col = int(rng() % 20) - 5;
        rig.ctx->phase_one.format = int(rng() % 6);
        rig.ctx->thumb_format = uint32_t(rng());
        rig.Run(loader);
      }
}
