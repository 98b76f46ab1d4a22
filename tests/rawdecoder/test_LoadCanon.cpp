/*
 * Builds Canon-style raw streams by hand and checks that each loader restores samples, black and
 * saturation levels exactly. The formats are the oldest model's 10-bit packing, 10-bit
 * little-endian words with margins, and a Huffman-coded compressed format with and without a block
 * of low bits. LoaderRig supplies the context, pixel access and error flag; FuzzLoader gets the
 * bytes, a loader and a callback that sets the geometry. Further tests cover low-bit-block
 * detection, black from margins, the table builder and the row-byte probe.
 */
#include "rawdecoder/Huffman.h"
#include "rawdecoder/rawd_loaders3.h"
#include "tests/rawdecoder/LoaderTestRig.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

// Packs each group of 8 samples into 10 bytes. First come sample 0's high 8 bits, then a byte of
// the low 2 bits of samples 0-3 (sample 0 in the top pair), then the high bits of samples 1-7,
// then a byte of the low bits of samples 4-7 (sample 4 in the bottom pair). A partial trailing
// group is dropped; 0x2AD gives 0xAB and low pair 01.
std::vector<unsigned char> Pack600Row(const std::vector<uint16_t>& s) {
  std::vector<unsigned char> out;
  for (size_t g = 0; g + 8 <= s.size(); g += 8) {
    const uint16_t* p = &s[g];
    out.push_back(static_cast<unsigned char>(p[0] >> 2));
    out.push_back(static_cast<unsigned char>((p[0] & 3) << 6 | (p[1] & 3) << 4 | (p[2] & 3) << 2 | (p[3] & 3)));
    for (int i = 1; i < 8; ++i) out.push_back(static_cast<unsigned char>(p[i] >> 2));
    out.push_back(static_cast<unsigned char>((p[4] & 3) | (p[5] & 3) << 2 | (p[6] & 3) << 4 | (p[7] & 3) << 6));
  }
  return out;
}

TEST(RawLoadCanon, OldestModelInterlacesRowsAndAppliesRowGains) {
  const int width = 8, height = 4;
  const std::vector<uint16_t> v = RandomValues(size_t(width) * height, 10, 17);
  std::vector<unsigned char> bytes;
  for (int i = 0; i < height; ++i) {
    const std::vector<unsigned char> row =
        Pack600Row(std::vector<uint16_t>(v.begin() + i * width, v.begin() + (i + 1) * width));
    bytes.insert(bytes.end(), row.begin(), row.end());
  }
  LoaderRig rig(bytes, width, height, width, height);
  rig.ctx->colour_count = 4;
  rig.Run(rawd_canon_600_loader);
  EXPECT_FALSE(rig.Reported());
  static const int gain[4][2] = {{1141, 1145}, {1128, 1109}, {1178, 1149}, {1128, 1109}};
  // Stored rows land on image rows 0, 2, (4: outside, dropped), 1; row 3 stays empty.
  const int stored_of_row[4] = {0, 3, 1, -1};
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      // A row that no stored row reaches is expected to stay 0.
      const int s = stored_of_row[r] < 0 ? 0 : v[size_t(stored_of_row[r]) * width + c];
      // Expected value is sample × gain[row & 3][col & 1] >> 9, so 400 in row 0, column 0 becomes
      // 400 × 1141 >> 9 = 891.
      ASSERT_EQ(rig.At(r, c), s * gain[r & 3][c & 1] >> 9) << r << "," << c;
    }
  EXPECT_EQ(rig.ctx->black_level, 0u);
  // 1023 scaled by 1109, the smallest gain in the table: 1023 × 1109 >> 9 = 2215.
  EXPECT_EQ(rig.ctx->saturation_level, uint32_t(1023 * 1109 >> 9));
  EXPECT_EQ(rig.ctx->raw_colour_only, 0u);
  EXPECT_NE(rig.ctx->rgb_from_camera[0][0], 0.0f);
  EXPECT_GT(rig.ctx->preset_multipliers[0], 0.0f);
}

TEST(RawLoadCanon, OldestModelOddHeightVisitsEveryRowAndSurvivesWideRows) {
  const int width = 8, height = 3;
  std::vector<unsigned char> bytes;
  for (int i = 0; i < height; ++i) {
    const std::vector<unsigned char> row = Pack600Row(std::vector<uint16_t>(width, uint16_t(400 + i)));
    bytes.insert(bytes.end(), row.begin(), row.end());
  }
  LoaderRig rig(bytes, width, height, width, height);
  rig.Run(rawd_canon_600_loader);
  // With three rows, stored rows 0, 1 and 2 land on image rows 0, 2 and 1, so every row is filled,
  // each with its own row gain.
  EXPECT_EQ(rig.At(0, 0), 400 * 1141 >> 9);
  EXPECT_EQ(rig.At(2, 0), 401 * 1178 >> 9);
  EXPECT_EQ(rig.At(1, 0), 402 * 1128 >> 9);
  // Rows wider than the camera's row buffer are read whole, never written past it.
  LoaderRig wide(bytes, 4000, 2, 3990, 2);
  // The bytes hold only 30 per stored row, so a 4000-wide read runs out of data and must report.
  wide.Run(rawd_canon_600_loader);
  EXPECT_TRUE(wide.Reported());
  FuzzLoader(bytes, rawd_canon_600_loader, [](LoaderRig& k) {
    k.ctx->raw_width = 8;
    k.ctx->width = 8;
    k.ctx->raw_height = k.ctx->height = 3;
  });
}

TEST(RawLoadCanon, OldestModelAutoWhiteBalanceAndFlashMatrix) {
  const int width = 48, height = 40;
  std::vector<unsigned char> bytes;
  for (int i = 0; i < height; ++i) {
    const std::vector<unsigned char> row = Pack600Row(std::vector<uint16_t>(width, 300));
    bytes.insert(bytes.end(), row.begin(), row.end());
  }
  // Uniform samples of 300, run once without flash and once with it; every multiplier must lie
  // strictly between 0 and 1, and the flash run also checks two matrix entries.
  for (float flash : {0.0f, 1.0f}) {
    SCOPED_TRACE(flash);
    LoaderRig rig(bytes, width, height, width, height, 0x1B1B1B1B);
    rig.ctx->colour_count = 4;
    rig.ctx->flash_used = flash;
    rig.Run(rawd_canon_600_loader);
    for (int c = 0; c < 4; ++c) {
      EXPECT_GT(rig.ctx->camera_multipliers[c], 0.0f) << c;
      EXPECT_LT(rig.ctx->camera_multipliers[c], 1.0f) << c;
    }
    if (flash != 0.0f) {
      EXPECT_FLOAT_EQ(rig.ctx->rgb_from_camera[0][0], -807 / 1024.0f);
      EXPECT_FLOAT_EQ(rig.ctx->rgb_from_camera[2][3], -1555 / 1024.0f);
    }
  }
}

TEST(RawLoadCanon, TenBitWordsWithMarginsAndBlack) {
  const int raw_width = 16, raw_height = 3, top = 1, left = 2, width = 12, height = 2;
  const std::vector<uint16_t> v = RandomValues(size_t(raw_width) * raw_height, 10, 23);
  MsbBitWriter w;
  for (uint16_t s : v) w.Put(s, 10);
  std::vector<unsigned char> bytes = w.Finish(2);
  // After the swap the loader must read 16-bit little-endian words, and it leaves byte_order at
  // 0x4949.
  for (size_t i = 0; i < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);  // little-endian words
  LoaderRig rig(bytes, raw_width, raw_height, width, height);
  rig.ctx->top_margin = top;
  rig.ctx->left_margin = left;
  rig.ctx->byte_order = 0x4D4D;
  rig.Run(rawd_canon_10bit_loader);
  EXPECT_FALSE(rig.Reported());
  EXPECT_EQ(rig.ctx->byte_order, 0x4949);
  uint64_t sum = 0, count = 0;
  // Visible pixels must match exactly. Black is the integer mean of the other samples, skipping
  // raw columns 0-1 and the column at c == width. That is 13 top-row samples plus column 13 of
  // both visible rows, 15 in all.
  for (int r = -top; r < raw_height - top; ++r)
    for (int c = -left; c < raw_width - left; ++c) {
      const uint16_t s = v[size_t(r + top) * raw_width + c + left];
      if (r >= 0 && r < height && c >= 0 && c < width) {
        ASSERT_EQ(rig.At(r, c), s) << r << "," << c;
      } else if (c > 1 - left && c != width) {
        sum += s;
        ++count;
      }
    }
  EXPECT_EQ(rig.ctx->black_level, sum / count);
  // 1023 is the largest 10-bit value.
  EXPECT_EQ(rig.ctx->saturation_level, 1023u);
  FuzzLoader(bytes, rawd_canon_10bit_loader, [&](LoaderRig& k) {
    k.ctx->raw_width = raw_width;
    k.ctx->raw_height = raw_height;
    k.ctx->width = width;
    k.ctx->height = height;
    k.ctx->top_margin = top;
    k.ctx->left_margin = left;
  });
}

// Canonical codes of a DHT-layout table: symbol -> (code, length).
// Only the first `symbols` symbols are looked at.
std::map<int, std::pair<uint32_t, int>> CanonicalCodes(const unsigned char* table, int symbols) {
  // Codes are assigned in length order and doubled after each length. For kFirst0, symbol 0x04
  // gets 00, symbols 3, 5, 6, 2 get 010 to 101, and symbols 7 and 1 get 1100 and 1101.
  std::map<int, std::pair<uint32_t, int>> codes;
  uint32_t code = 0;
  int k = 16;
  for (int len = 1; len <= 16; ++len) {
    for (int i = 0; i < table[len - 1] && k < 16 + symbols; ++i) codes[table[k++]] = {code++, len};
    code <<= 1;
  }
  return codes;
}

// The first tree of set 0 and the part of the second tree of set 0 that the encoder needs
// (lengths 1..10 with no run).
const unsigned char kFirst0[] = {0, 1, 4, 2, 3, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0x04, 0x03, 0x05, 0x06, 0x02, 0x07, 0x01, 0x08, 0x09, 0x00, 0x0A, 0x0B, 0xFF};
const unsigned char kSecond0Head[] = {0, 2, 2, 2, 1, 4, 2, 1, 2, 5, 1, 1, 0, 0, 0, 139,
                                      0x03, 0x04, 0x02, 0x05, 0x01, 0x06, 0x07, 0x08, 0x12, 0x13, 0x11, 0x14,
                                      0x09, 0x15, 0x22, 0x00, 0x21, 0x16, 0x0A, 0xF0, 0x23};

// Counts the bits of |v|, so 5 and -5 give 3 and 0 gives 0.
int BitLength(int v) {
  int n = 0;
  for (int a = v < 0 ? -v : v; a; a >>= 1) ++n;
  return n;
}

void PutValue(MsbBitWriter& w, int v, int len) {
  // A negative value is stored as v + 2^len - 1, so -5 in 3 bits is 010; length 0 writes nothing.
  if (len) w.Put(v < 0 ? unsigned(v + (1 << len) - 1) : unsigned(v), len);
}

struct CompressedFile {
  std::vector<unsigned char> bytes;
  std::vector<int> samples;  // raw_width x raw_height
};

// Every coefficient is coded with run 0; targets are nudged so that no coefficient after
// the first has a zero difference (which would end the block).
CompressedFile MakeCompressed(int raw_width, int raw_height) {
  auto first = CanonicalCodes(kFirst0, 13);
  // Codes of the second tree up to length 10 come from its first 23 symbols.
  std::vector<unsigned char> second(kSecond0Head, kSecond0Head + sizeof kSecond0Head);
  // The head's counts for lengths 1-10 sum to 21, which equals the 21 symbols present, so the
  // symbol cap stops assignment right there.
  auto codes2 = CanonicalCodes(second.data(), int(second.size()) - 16);
  CompressedFile f;
  f.samples.resize(size_t(raw_width) * raw_height);
  const std::vector<uint16_t> rnd = RandomValues(f.samples.size(), 10, 31);
  MsbBitWriter w;
  // carry holds the previous block's first difference, and base holds the last value of each
  // column parity.
  int carry = 0, base[2] = {512, 512};
  size_t pnum = 0;
  for (size_t block = 0; block < f.samples.size() / 64; ++block) {
    for (int i = 0; i < 64; ++i, ++pnum) {
      // Both parity bases return to 512 at the start of every row.
      if (pnum % raw_width == 0) base[0] = base[1] = 512;
      int target = rnd[pnum];
      if (i == 0) {
        // The first coefficient is coded against the last block's difference: target 600 with
        // carry 30 codes 88 - 30 = 58, and carry becomes 88. Its length is the symbol in the first
        // tree.
        const int coded = (target - base[0]) - carry;
        carry = target - base[0];
        const int len = BitLength(coded);
        w.Put(first[len].first, first[len].second);
        PutValue(w, coded, len);
      } else {
        // A zero difference would end the block, so a repeated value moves up by one, or 1023
        // moves down to 1022.
        if (target == base[i & 1]) target = target == 1023 ? 1022 : target + 1;
        const int coded = target - base[i & 1];
        const int len = BitLength(coded);
        w.Put(codes2[len].first, codes2[len].second);
        PutValue(w, coded, len);
      }
      base[i & 1] = target;
      f.samples[pnum] = target;
    }
  }
  std::vector<unsigned char> stream = w.Finish(1);
  // 540 zero bytes precede the coded stream.
  f.bytes.assign(540, 0);
  for (unsigned char b : stream) {
    f.bytes.push_back(b);
    // Each 0xFF data byte is followed by a stuffed 0x00.
    if (b == 0xFF) f.bytes.push_back(0);
  }
  // A stuffed 0xFF marks the file as one without the low-bit block.
  f.bytes.push_back(0xFF);
  f.bytes.push_back(0x00);
  for (int i = 0; i < 8; ++i) f.bytes.push_back(0);
  return f;
}

TEST(RawLoadCanon, CompressedRawDecodesExactly) {
  const int raw_width = 64, raw_height = 10, width = 62, height = 10;
  const CompressedFile f = MakeCompressed(raw_width, raw_height);
  LoaderRig rig(f.bytes, raw_width, raw_height, width, height);
  // Only 62 of the 64 raw columns are compared.
  rig.Run(canon_compressed_load_raw);
  EXPECT_FALSE(rig.Reported());
  // Without the low-bit block saturation is 0x3FF; with it the next test expects 0.
  EXPECT_EQ(rig.ctx->saturation_level, 0x3FFu);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) ASSERT_EQ(rig.At(r, c), f.samples[size_t(r) * raw_width + c]) << r << "," << c;
  FuzzLoader(f.bytes, canon_compressed_load_raw, [&](LoaderRig& k) {
    k.ctx->raw_width = raw_width;
    k.ctx->raw_height = raw_height;
    k.ctx->width = width;
    k.ctx->height = height;
  }, false);
}

TEST(RawLoadCanon, CompressedRawMergesTheLowBitBlock) {
  const int raw_width = 64, raw_height = 10;
  const CompressedFile f = MakeCompressed(raw_width, raw_height);
  // 540 + 640 / 4 = 700: the coded stream starts after room for 160 bytes of packed 2-bit values.
  const size_t data_start = 540 + size_t(raw_height) * raw_width / 4;
  std::vector<unsigned char> bytes(data_start, 0);
  bytes[540] = 0xFF;  // a marker right after the header: the low-bit block is present
  bytes[541] = 0xD8;
  std::vector<int> low(f.samples.size());
  for (size_t p = 0; p < low.size(); ++p) {
    low[p] = int(p * 7 + p / 5) & 3;
    // Four 2-bit values per byte from offset 26, pixel p%4 == 0 in the lowest pair.
    bytes[26 + p / 4] |= static_cast<unsigned char>(low[p] << ((p % 4) * 2));
  }
  bytes.insert(bytes.end(), f.bytes.begin() + 540, f.bytes.end());
  LoaderRig rig(bytes, raw_width, raw_height, raw_width, raw_height);
  rig.Run(canon_compressed_load_raw);
  EXPECT_FALSE(rig.Reported());
  EXPECT_EQ(rig.ctx->saturation_level, 0u);
  for (int r = 0; r < raw_height; ++r)
    for (int c = 0; c < raw_width; ++c) {
      const size_t p = size_t(r) * raw_width + c;
      // Sample and low bits merge as sample × 4 + low, so 700 with low 3 gives 2803.
      ASSERT_EQ(rig.At(r, c), (f.samples[p] << 2) + low[p]) << r << "," << c;
    }
}

TEST(RawLoadCanon, LowBitBlockDetection) {
  struct Case {
    const char* name;
    std::vector<std::pair<size_t, unsigned char>> bytes;
    int expect;
  } cases[] = {
      {"no 0xFF after 540", {{100, 0xFF}, {101, 0x00}}, 1},
      {"stuffed 0xFF", {{600, 0xFF}, {601, 0x00}}, 0},
      {"marker after stuffing", {{600, 0xFF}, {601, 0x00}, {700, 0xFF}, {701, 0xD9}}, 1},
  };
  // From offset 540: with no 0xFF the result is 1, with only a stuffed 0xFF it is 0, and a marker
  // later makes it 1 again.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<unsigned char> bytes(2000, 0);
    for (auto& p : k.bytes) bytes[p.first] = p.second;
    LoaderRig rig(bytes, 0, 0, 0, 0);
    EXPECT_EQ(rawd_canon_has_low_bits(rig.ctx), k.expect);
  }
}

TEST(RawLoadCanon, BlackFromMarginsEvensOutColumnPhases) {
  LoaderRig rig({}, 10, 2, 6, 2);
  rig.Allocate();
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 6; ++c) rig.ctx->image[r * 6 + c][rawd_filter_colour(rig.ctx, r, c)] = 100;
  // (10 - 6 - 2) * 2 >> 1 = 2 samples per phase.
  double dark[2] = {2 * 40.0, 2 * 30.0};
  // Phase means are 40 and 30: black becomes 40 and odd columns gain the 10 difference, so 100
  // turns into 110 while even columns keep 100.
  rawd_canon_black_from_margins(rig.ctx, dark);
  EXPECT_EQ(rig.ctx->black_level, 40u);
  EXPECT_EQ(rig.At(0, 0), 100);
  EXPECT_EQ(rig.At(0, 1), 110);
  EXPECT_EQ(rig.At(1, 5), 110);
  // Too narrow a margin: nothing changes.
  LoaderRig narrow({}, 9, 2, 6, 2);
  double d2[2] = {1, 2};
  // Raw width 9 leaves (9 - 6 - 2) × 2 >> 1 = 1 sample per phase, which the function does not use.
  rawd_canon_black_from_margins(narrow.ctx, d2);
  EXPECT_EQ(narrow.ctx->black_level, 0u);
}

TEST(RawLoadCanon, TablesBuildTwoTreesAndProbeReadsRowBytes) {
  LoaderRig rig({}, 0, 0, 0, 0);
  for (int set = 0; set < 3; ++set) {
    // Each set places the second tree after the first in the pool, and free_node moves past both.
    rawd_canon_tables(rig.ctx, set);
    EXPECT_GT(rig.ctx->second_tree, rig.ctx->huffman_nodes);
    EXPECT_GT(rig.ctx->free_node, rig.ctx->second_tree);
  }
  std::vector<unsigned char> bytes(100 * 3340 + 3300, 3);
  LoaderRig low(bytes, 0, 0, 0, 0);
  EXPECT_EQ(rawd_canon_s2is_probe(low.ctx), 0);
  // One byte of 16 at this offset changes the probe's answer from 0 to 1; a stream with no data
  // gives 0.
  bytes[50 * 3340 + 3284] = 16;
  LoaderRig high(bytes, 0, 0, 0, 0);
  EXPECT_EQ(rawd_canon_s2is_probe(high.ctx), 1);
  LoaderRig empty({}, 0, 0, 0, 0);
  EXPECT_EQ(rawd_canon_s2is_probe(empty.ctx), 0);
}

}  // namespace
