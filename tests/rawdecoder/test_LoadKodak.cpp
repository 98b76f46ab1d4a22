// Kodak and QuickTake loaders over small synthetic streams, plus truncated and mutated copies.
#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/rawd_loaders2.h"
#include "tests/rawdecoder/LoaderTestRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
using Bytes = std::vector<unsigned char>;

// Packs differences for the 65000 block coding: a nibble length per value, then the values
// as one least-significant-first bit string cut into 32-bit groups stored as two
// big-endian 16-bit halves, low half first.
Bytes Encode65000(const std::vector<int>& diffs) {
  // The input is copied and padded with zeros to a multiple of four values, so the length bytes
  // always come in whole pairs and the final group is complete.
  std::vector<int> v = diffs;
  while (v.size() % 4) v.push_back(0);
  std::vector<int> len(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    // n ends as the number of bits in the magnitude. For example, 0 gives 0, -3 gives 2, 100 gives
    // 7 and 2047 gives 11, so every test value fits a nibble.
    int n = 0;
    const int mag = v[i] < 0 ? -v[i] : v[i];
    while ((1 << n) <= mag) ++n;
    len[i] = n;
  }
  Bytes out;
  // Two lengths go in each byte, with the first of the pair in the low nibble. For example, 100
  // and 200 give 7 | 8 << 4 = 0x87.
  for (size_t i = 0; i < v.size(); i += 2) out.push_back(uint8_t(len[i] | len[i + 1] << 4));
  std::vector<int> bits;
  for (size_t i = 0; i < v.size(); ++i) {
    // A zero-length value adds no bits, so zeros cost only their nibble.
    if (!len[i]) continue;
    // A negative value is stored as v + 2^len - 1, which has a clear top bit. For example, -3 with
    // length 2 becomes 0, and -100 with length 7 becomes 27.
    const unsigned code = v[i] >= 0 ? unsigned(v[i]) : unsigned(v[i] + (1 << len[i]) - 1);
    for (int b = 0; b < len[i]; ++b) bits.push_back((code >> b) & 1);
  }
  size_t at = 0;
  // When the value count is 4 mod 8, as for 4 or 12 values, the first 16 bits go into one
  // big-endian word before the 32-bit groups begin.
  if (v.size() % 8 == 4) {
    unsigned w = 0;
    for (int b = 0; b < 16; ++b) w |= unsigned(at < bits.size() ? bits[at++] : 0) << b;
    out.push_back(uint8_t(w >> 8));
    out.push_back(uint8_t(w));
  }
  // Bits past the end of the string are filled with zeros, so the last group is always a full four
  // bytes.
  while (at < bits.size()) {
    uint32_t w = 0;
    for (int b = 0; b < 32; ++b) w |= uint32_t(at < bits.size() ? bits[at++] : 0) << b;
    out.push_back(uint8_t(w >> 8));
    out.push_back(uint8_t(w));
    out.push_back(uint8_t(w >> 24));
    out.push_back(uint8_t(w >> 16));
  }
  // Eight zero bytes follow the last group as trailing data.
  for (int pad = 0; pad < 8; ++pad) out.push_back(0);
  return out;
}

// Takes the first vector by value and appends the second to it, so neither argument changes.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
}  // namespace

TEST(LoadKodak, EightBitPlacesAndMeasuresBlack) {
  // 6 x 3 raw, visible 4 x 2 from column 1 and row 1.
  Bytes bytes;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 6; ++c) bytes.push_back(uint8_t(10 * r + c));
  // The raw frame is 6 x 3 and the visible frame is 4 x 2.
  LoaderRig rig(bytes, 6, 3, 4, 2);
  rig.ctx->left_margin = 1;
  rig.ctx->top_margin = 1;
  std::strcpy(rig.ctx->model, "DCS420");
  rig.Run(eight_bit_load_raw);
  // Visible pixel (r, c) comes from raw (r + 1, c + 1). For example, (0, 0) reads the byte 11.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(rig.At(r, c), 10 * (r + 1) + c + 1);
  // Outside columns 0 and 5 of rows 1, 2: 10 + 15 + 20 + 25 = 70 over 2 x 2.
  EXPECT_EQ(rig.ctx->black_level, 17u);
  // Eight-bit samples give a saturation level of 255.
  EXPECT_EQ(rig.ctx->saturation_level, 255u);
  EXPECT_FALSE(rig.Reported());
}

TEST(LoadKodak, EightBitDc2ModelHasNoBlack) {
  // Every byte is 9 and columns 4 and 5 lie outside the visible width, so a measured black level
  // would be 9. The test expects 0 for this model name.
  LoaderRig rig(Bytes(18, 9), 6, 3, 4, 3);
  std::strcpy(rig.ctx->model, "DC25");
  rig.Run(eight_bit_load_raw);
  EXPECT_EQ(rig.ctx->black_level, 0u);
}

TEST(LoadKodak, YrgbConvertsTwoRows) {
  // Row 0 luma, chroma pair, row 1 luma.
  Bytes bytes = {100, 50, 128 + 20, 128 - 8, 200, 250};
  // The two chroma bytes after the first luma row serve both rows and both columns.
  LoaderRig rig(bytes, 2, 2, 2, 2, 0);
  rig.Run(kodak_yrgb_load_raw);
  // Green takes away a rounded quarter of the summed chroma offsets: (20 - 8 + 2) >> 2 = 3, so g0
  // is 97. Red then adds the -8 offset and blue adds the +20 offset.
  const int g0 = 100 - ((20 - 8 + 2) >> 2);
  EXPECT_EQ(rig.Channel(0, 0, 1), g0);
  EXPECT_EQ(rig.Channel(0, 0, 0), g0 - 8);
  EXPECT_EQ(rig.Channel(0, 0, 2), g0 + 20);
  EXPECT_EQ(rig.Channel(1, 1, 2), 255);  // 250 - 3 + 20 clipped
  // Column 1 uses the same green correction, so 50 becomes 47.
  EXPECT_EQ(rig.Channel(0, 1, 1), 50 - 3);
  // The loader is expected to clear the gamma flag.
  EXPECT_EQ(rig.ctx->apply_gamma, 0u);
}

TEST(LoadKodak, Dc120RotationWraps) {
  Bytes bytes;
  for (int r = 0; r < 2; ++r)
    for (int i = 0; i < 848; ++i) bytes.push_back(uint8_t(i * 7 + r));
  // Raw rows are 848 bytes wide, and only the first 30 columns are checked.
  LoaderRig rig(bytes, 848, 2, 30, 2);
  rig.Run(rawd_kodak_dc120_loader);
  for (int c = 0; c < 30; ++c) {
    // Row 0 is read without any shift.
    EXPECT_EQ(rig.At(0, c), uint8_t(c * 7));
    // Row 1 starts at raw column 828, so (c + 828) % 848 reaches 0 at c = 20.
    const int i = (c + 192 + 636) % 848;  // wraps from column 20 on
    EXPECT_EQ(rig.At(1, c), uint8_t(i * 7 + 1)) << c;
  }
  EXPECT_EQ(rig.ctx->saturation_level, 255u);
}

TEST(LoadKodak, ThumbLoaderReadsPerPixelSamples) {
  // The six little-endian 16-bit samples hold two pixels of three channels each. The byte pair
  // 0x10, 0x0F reads as 0x0F10.
  Bytes bytes = {1, 0, 2, 0, 3, 0, 0x10, 0x0F, 5, 0, 6, 0};
  LoaderRig rig(bytes, 2, 1, 2, 1, 0);
  // The bits from 5 up give three samples per pixel, and the low five bits give 12. The test
  // expects the 12 to set the saturation to 2^12 - 1 = 4095.
  rig.ctx->thumb_format = (3 << 5) | 12;
  rig.Run(rawd_kodak_thumb_loader);
  EXPECT_EQ(rig.ctx->colour_count, 3);
  EXPECT_EQ(rig.Channel(0, 0, 2), 3);
  EXPECT_EQ(rig.Channel(0, 1, 0), 0x0F10);
  EXPECT_EQ(rig.ctx->saturation_level, 4095u);
}

TEST(LoadKodak, ThumbLoaderRejectsImpossibleChannelCount) {
  LoaderRig rig(Bytes(64, 1), 2, 1, 2, 1, 0);
  // A count of nine samples per pixel must be reported, and the image must be left unwritten.
  rig.ctx->thumb_format = (9 << 5) | 12;
  rig.Run(rawd_kodak_thumb_loader);
  EXPECT_TRUE(rig.Reported());
  EXPECT_EQ(rig.Channel(0, 0, 0), 0);
}

TEST(LoadKodak, EmptyLoaderLeavesImageZero) {
  // The 0xAB input bytes must not reach the image. All four entries of each pixel stay zero.
  LoaderRig rig(Bytes(16, 0xAB), 2, 2, 2, 2);
  rig.Run(rawd_kodak_empty_loader);
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(rig.ctx->image[i][c], 0);
}

TEST(LoadKodak, Decode65000Differences) {
  struct Case {
    std::vector<int> diffs;
  };
  const Case cases[] = {{{100, 200, 5, -3, 0, 7, -100, 1}},
                        {{1, -1, 2047, -2047}},
                        {{0, 0, 0, 0, 0, 0, 0, 0, 3, -4, 5, -6}}};
  for (const Case& k : cases) {
    // Each case is encoded with Encode65000 and decoded straight back from position 0. A return
    // value of 0 marks a block of differences.
    LoaderRig rig(Encode65000(k.diffs), 8, 1, 8, 1);
    // The buffer has room for the longest case, which has 12 values.
    int16_t out[16] = {};
    rig.t.stream.pos = 0;
    EXPECT_EQ(rawd_kodak_65000_decode(rig.ctx, out, int(k.diffs.size())), 0);
    for (size_t i = 0; i < k.diffs.size(); ++i) EXPECT_EQ(out[i], k.diffs[i]) << i;
    EXPECT_FALSE(rig.Reported());
  }
}

TEST(LoadKodak, Decode65000PlainBlock) {
  // A length nibble of 13 marks the block as plain 12-bit samples.
  const unsigned hi[6] = {1, 2, 3, 4, 5, 6};
  // The low byte of the first word is 0xFD, so the first length nibble is 13.
  const unsigned lo[6] = {0x0FD, 0x123, 0x456, 0x789, 0xABC, 0xDEF};
  Bytes bytes;
  for (int j = 0; j < 6; ++j) {
    // Each little-endian word holds a 4-bit high part over a 12-bit sample.
    const unsigned r = hi[j] << 12 | lo[j];
    bytes.push_back(uint8_t(r));
    bytes.push_back(uint8_t(r >> 8));
  }
  LoaderRig rig(bytes, 8, 1, 8, 1);
  int16_t out[8] = {};
  rig.t.stream.pos = 0;
  EXPECT_EQ(rawd_kodak_65000_decode(rig.ctx, out, 8), 1);
  // The high nibbles of words 0, 2 and 4 form out[0], and those of words 1, 3 and 5 form out[1].
  // The return value 1 marks this plain layout.
  EXPECT_EQ(out[0], (1 << 8) | (3 << 4) | 5);
  EXPECT_EQ(out[1], (2 << 8) | (4 << 4) | 6);
  for (int j = 0; j < 6; ++j) EXPECT_EQ(out[2 + j], int(lo[j]));
}

TEST(LoadKodak, Loader65000SumsPerParity) {
  LoaderRig rig(Encode65000({100, 200, 5, -3, 0, 7, -100, 1}), 8, 1, 8, 1);
  rig.Run(rawd_kodak_65000_loader);
  // Even and odd columns keep separate running sums. The even columns give 100, 105, 105 and 5
  // (after -100). The odd columns give 200, 197, 204 and 205.
  const int expect[8] = {100, 200, 105, 197, 105, 204, 5, 205};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(rig.At(0, c), expect[c]) << c;
  EXPECT_FALSE(rig.Reported());
}

TEST(LoadKodak, RgbLoaderRunningSums) {
  // The differences cover two pixels of three channels, and each channel sums over its own
  // entries.
  LoaderRig rig(Encode65000({10, 20, 30, 1, -2, 3}), 2, 1, 2, 1, 0);
  rig.Run(rawd_kodak_rgb_loader);
  EXPECT_EQ(rig.Channel(0, 0, 0), 10);
  EXPECT_EQ(rig.Channel(0, 0, 2), 30);
  EXPECT_EQ(rig.Channel(0, 1, 0), 11);
  // The green of pixel 1 is 20 + (-2) = 18. Pixel 1's red is 10 + 1 and its blue is 30 + 3.
  EXPECT_EQ(rig.Channel(0, 1, 1), 18);
  EXPECT_EQ(rig.Channel(0, 1, 2), 33);
}

TEST(LoadKodak, YcbcrLoaderGroups) {
  // The last two differences set the chroma, and the expectations apply the same offsets to all
  // four pixels.
  LoaderRig rig(Encode65000({100, 10, 200, -20, 8, 4}), 2, 2, 2, 2, 0);
  rig.Run(rawd_kodak_ycbcr_loader);
  // Offsets: G -3, B +5, R +1; luma 100 110 / 200 180.
  const int luma[2][2] = {{100, 110}, {200, 180}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      EXPECT_EQ(rig.Channel(r, c, 0), luma[r][c] + 1);
      EXPECT_EQ(rig.Channel(r, c, 1), luma[r][c] - 3);
      EXPECT_EQ(rig.Channel(r, c, 2), luma[r][c] + 5);
    }
}

namespace {
// Canonical codes of the two DCS 262 trees: code length per symbol 0..9.
const int kLen262[2][10] = {{2, 3, 3, 3, 3, 3, 4, 5, 6, 6}, {2, 2, 2, 3, 4, 5, 6, 7, 8, 8}};

// Writes the bit-length category of d as its canonical Huffman code from the chosen tree. Any
// nonzero category is followed by that many bits of d, with negatives mapped as v + 2^s - 1.
void PutDiff(MsbBitWriter& w, int tree, int d) {
  int s = 0;
  const int mag = d < 0 ? -d : d;
  while ((1 << s) <= mag) ++s;
  // Canonical code of symbol s in its tree.
  unsigned code = 0;
  int len = 0, sym = 0;
  // Codes are assigned by length and then by symbol order. In tree 0, symbol 0 gets 00, symbols 1
  // to 5 get 010 to 110, and symbol 6 gets 1110.
  for (int l = 1; l <= 16; ++l) {
    code <<= 1;
    for (int k = 0; k < 10; ++k)
      if (kLen262[tree][k] == l) {
        if (k == s) {
          len = l;
          sym = int(code);
        }
        ++code;
      }
  }
  w.Put(unsigned(sym), len);
  if (s) w.Put(d >= 0 ? unsigned(d) : unsigned(d + (1 << s) - 1), s);
}
}  // namespace

TEST(LoadKodak, Dcs262ChessboardPrediction) {
  // The raw frame is 4 x 2 and the visible width is 3, so column 3 is outside the visible area.
  const int rw = 4, rh = 2;
  const int values[rh][rw] = {{10, 20, 30, 40}, {15, 25, 35, 255}};
  // Reference prediction over the decoded values.
  std::vector<int> v(32 * rw, 0);
  MsbBitWriter w;
  int pi = 0;
  for (int row = 0; row < rh; ++row)
    for (int col = 0; col < rw; ++col, ++pi) {
      // The chessboard parity picks both the tree and the neighbours. Odd squares use the pixels
      // two to the left and two rows up. Even squares use the upper diagonals.
      const int chess = (row + col) & 1;
      int a = chess ? pi - 2 : pi - rw - 1;
      int b = chess ? pi - 2 * rw : pi - rw + 1;
      if (col <= chess) a = -1;
      if (a < 0) a = b;
      if (b < 0) b = a;
      // For (0, 0) no neighbour exists, so the prediction is 0 and the difference is 10. For (0,
      // 2) both fallbacks land on pixel 0, so the prediction is 10 and the difference is 20.
      if (a < 0 && col > 1) a = b = pi - 2;
      const int pred = a < 0 ? 0 : (v[a] + v[b]) >> 1;
      v[pi] = values[row][col];
      PutDiff(w, chess, values[row][col] - pred);
    }
  Bytes data = w.Finish();
  // Eight zero bytes follow the coded data.
  for (int i = 0; i < 8; ++i) data.push_back(0);
  Bytes bytes = {0, 0, 0, 8, 0, 0, 0, 8};  // two strip offsets, big-endian
  bytes = Concat(bytes, data);
  LoaderRig rig(bytes, rw, rh, 3, 2);
  rig.Run(kodak_262_load_raw);
  for (int r = 0; r < rh; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(rig.At(r, c), values[r][c]) << r << "," << c;
  // Black is the mean of the hidden column 3, (40 + 255) / 2 = 147.
  EXPECT_EQ(rig.ctx->black_level, unsigned((40 + 255) / 2));
  EXPECT_FALSE(rig.Reported());
}

TEST(LoadKodak, QuickTakeFlatStreamIsUniform) {
  // Steps +2 / -2 around 128: green codes 8 (+2) and red/blue codes alternate so the image
  // stays within the curve; check the output range and the saturation.
  LoaderRig rig(Bytes(2000, 0x88), 0, 0, 16, 8);
  rig.Run(rawd_quicktake_loader);
  // The expected saturation is 1023, so every output sample must lie between 0 and 1023.
  EXPECT_EQ(rig.ctx->saturation_level, 1023u);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 16; ++c) {
      EXPECT_GE(rig.At(r, c), 0);
      EXPECT_LE(rig.At(r, c), 1023);
    }
  EXPECT_FALSE(rig.Reported());
}

TEST(LoadKodak, QuickTakeOversizedFrameIsCut) {
  // The raw size is 0 x 0 and the frame is 700 x 500 over only 64 bytes. The test expects a
  // report.
  LoaderRig rig(Bytes(64, 0x55), 0, 0, 700, 500);
  rig.Run(rawd_quicktake_loader);
  EXPECT_TRUE(rig.Reported());
}

TEST(LoadKodak, TruncatedAndMutatedStreams) {
  // Twenty-four values of 37 each need 6 bits. Because 24 is a multiple of 8, no leading 16-bit
  // word is written.
  const Bytes blocks = Encode65000(std::vector<int>(24, 37));
  FuzzLoader(Bytes(18, 9), eight_bit_load_raw, [](LoaderRig& r) {
    r.ctx->raw_width = 6; r.ctx->raw_height = 3; r.ctx->width = 4; r.ctx->height = 3;
  });
  FuzzLoader(Bytes(12, 100), kodak_yrgb_load_raw, [](LoaderRig& r) {
    // The visible width of 6 is larger than the raw width of 2.
    r.ctx->raw_width = 2; r.ctx->raw_height = 4; r.ctx->width = 6; r.ctx->height = 4;
    r.ctx->filter_pattern = 0;
  });
  FuzzLoader(Bytes(848 * 2, 3), rawd_kodak_dc120_loader, [](LoaderRig& r) {
    // The visible width of 900 is larger than the 848-byte raw row.
    r.ctx->width = 900; r.ctx->height = 2;
  });
  FuzzLoader(blocks, rawd_kodak_65000_loader, [](LoaderRig& r) {
    // A width of 300 asks for far more samples than the 24 encoded differences.
    r.ctx->width = 300; r.ctx->height = 3;
  });
  FuzzLoader(blocks, rawd_kodak_rgb_loader, [](LoaderRig& r) {
    r.ctx->width = 9; r.ctx->height = 3; r.ctx->filter_pattern = 0;
  });
  FuzzLoader(blocks, rawd_kodak_ycbcr_loader, [](LoaderRig& r) {
    // The odd width of 131 leaves a partial group at the end of each row.
    r.ctx->width = 131; r.ctx->height = 3; r.ctx->filter_pattern = 0;
  });
  FuzzLoader(Bytes(64, 0x21), rawd_kodak_thumb_loader, [](LoaderRig& r) {
    // Four 16-bit samples per pixel over 5 x 5 pixels would need 200 bytes, but only 64 are given.
    r.ctx->width = 5; r.ctx->height = 5; r.ctx->thumb_format = (4 << 5) | 16; r.ctx->filter_pattern = 0;
  });
  Bytes k262 = {0, 0, 0, 8, 0, 0, 0, 8};
  // Two strip offsets are followed by 40 bytes of a simple pattern, not a coded stream.
  for (int i = 0; i < 40; ++i) k262.push_back(uint8_t(i * 37));
  FuzzLoader(k262, kodak_262_load_raw, [](LoaderRig& r) {
    // The visible width is 38 of the 40 raw columns.
    r.ctx->raw_width = 40; r.ctx->raw_height = 40; r.ctx->width = 38; r.ctx->height = 40;
  });
  FuzzLoader(Bytes(300, 0x5A), rawd_quicktake_loader, [](LoaderRig& r) {
    r.ctx->width = 64; r.ctx->height = 48;
  });
}

namespace {
// One band of 4 x 4: multipliers of 16 keep every value at 2048 where the passes only
// predict ("0" from tree 1); `chroma_literal` makes the first chroma pass store literal
// values of 4 x 16 (tree 1 leaf 8, then four 5-bit zero tokens).
Bytes BandStream(bool chroma_literal) {
  MsbBitWriter w;
  // These are the three multipliers of 16, written as 6-bit fields.
  for (int c = 0; c < 3; ++c) w.Put(16, 6);
  w.Put(0, 1);  // luma, first pass
  w.Put(0, 1);  // luma, second pass
  if (chroma_literal) {
    // Eight one-bits select the literal path described above.
    w.Put(0xFF, 8);
    for (int i = 0; i < 4; ++i) w.Put(0, 5);
  } else {
    w.Put(0, 1);
  }
  w.Put(0, 1);  // second chroma
  Bytes b = w.Finish();
  // Eight zero bytes follow the coded bits.
  for (int i = 0; i < 8; ++i) b.push_back(0);
  return b;
}
}  // namespace

TEST(LoadKodak, BandCodingPredictedBand) {
  LoaderRig rig(BandStream(false), 4, 4, 4, 4);
  rig.Run(rawd_kodak_band_loader);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(rig.At(r, c), 2048) << r << c;
  // The expected saturation is 12-bit, and gamma is cleared.
  EXPECT_EQ(rig.ctx->saturation_level, 0xFFFu);
  EXPECT_EQ(rig.ctx->apply_gamma, 0u);
  EXPECT_FALSE(rig.Reported());
}

TEST(LoadKodak, BandCodingLiteralChroma) {
  LoaderRig rig(BandStream(true), 4, 4, 4, 4);
  rig.Run(rawd_kodak_band_loader);
  // The literal chroma samples (64) sit on even rows, odd columns; the merge step turns them
  // into max(0, (64 - 2048) * 2 + 2048) = 0.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(rig.At(r, c), (r % 2 == 0 && c % 2 == 1) ? 0 : 2048) << r << c;
}

TEST(LoadKodak, BandCodingHostileStreams) {
  Bytes noise;
  // The noise bytes follow a simple linear pattern.
  for (int i = 0; i < 400; ++i) noise.push_back(uint8_t(i * 73 + 11));
  FuzzLoader(noise, rawd_kodak_band_loader, [](LoaderRig& r) {
    // A width of 1000 over 400 bytes of noise makes the stream run out early.
    r.ctx->width = 1000; r.ctx->height = 9;
  });
  FuzzLoader(BandStream(true), rawd_kodak_band_loader, [](LoaderRig& r) {
    // An odd 7 x 5 frame is paired with a stream built for 4 x 4, and the band bit count is set
    // far past the stream.
    r.ctx->width = 7; r.ctx->height = 5; r.ctx->kodak_bits = 243;
  }, false);
}
