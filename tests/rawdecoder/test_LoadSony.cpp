/*
 * Tests the enciphered, column-coded and block-coded raw loaders against inputs that the test
 * builds itself, so each expected sample is known exactly. SonyKeyStream reproduces the key stream
 * byte by byte; it checks rawd_sony_decipher directly and enciphers the layout from MakeSonyFile,
 * where a file key hides a header holding the data key that in turn hides the rows. PutArwDiff and
 * Arw2Block write the two packed formats read by rawd_sony_arw_loader and sony_arw2_load_raw. Each
 * test runs a loader through LoaderRig, compares every sample and whether an error was reported,
 * and several also hand the good bytes to FuzzLoader.
 */
#include "rawdecoder/rawd_loaders3.h"
#include "tests/rawdecoder/LoaderTestRig.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The Sony key stream written out on its own, byte by byte, so that the loader's version
// is checked against an independent one.
struct SonyKeyStream {
  // Ring of 128 words; the constructor fills only slots 0..126.
  uint32_t pad[128];
  // Starting at 127 makes the first Next fill slot 127, the one slot the constructor leaves unset,
  // and return it.
  unsigned p = 127;
  explicit SonyKeyStream(uint32_t key) {
    // Each of the first four words is the next step of a congruential sequence on key, wrapping
    // modulo 2^32.
    for (int i = 0; i < 4; ++i) pad[i] = key = key * 48828125u + 1u;
    // Word 3 is shifted left one place, and its freed low bit is the top bit of words 0 and 2
    // XORed together.
    pad[3] = pad[3] << 1 | (pad[0] ^ pad[2]) >> 31;
    // Words 4..126 each come from four earlier words: pairs 4 and 2 back supply the shifted part,
    // pairs 3 and 1 back supply the low bit.
    for (int i = 4; i < 127; ++i) pad[i] = (pad[i - 4] ^ pad[i - 2]) << 1 | (pad[i - 3] ^ pad[i - 1]) >> 31;
  }
  uint32_t Next() {
    // Indices wrap with & 127, so each output overwrites slot p with slots p+1 and p+65 of the
    // ring and is returned; p only ever grows.
    pad[p & 127] = pad[(p + 1) & 127] ^ pad[(p + 65) & 127];
    return pad[p++ & 127];
  }
  // XORs whole 4-byte words of bytes (most significant key byte first).
  void Apply(unsigned char* bytes, size_t words) {
    // bytes must hold words * 4 bytes; each key word is applied most significant byte first.
    for (size_t w = 0; w < words; ++w) {
      const uint32_t k = Next();
      for (int b = 0; b < 4; ++b) bytes[w * 4 + b] ^= static_cast<unsigned char>(k >> (24 - 8 * b));
    }
  }
};

// Big-endian: the high byte goes first.
void PutBe16(std::vector<unsigned char>& f, size_t at, unsigned v) {
  f[at] = static_cast<unsigned char>(v >> 8);
  f[at + 1] = static_cast<unsigned char>(v);
}

// Deciphering 6 words and then 10 more must equal 16 words of one independent stream, so the
// loader has to keep its key stream between calls.
TEST(RawLoadSony, DecipherMatchesIndependentKeyStreamAndContinuesAcrossCalls) {
  unsigned char plain[64];
  for (int i = 0; i < 64; ++i) plain[i] = static_cast<unsigned char>(i * 37 + 5);
  unsigned char expect[64];
  std::memcpy(expect, plain, 64);
  SonyKeyStream ks(0xCAFEBABE);
  ks.Apply(expect, 16);
  uint32_t words[16];
  std::memcpy(words, plain, 64);
  // Third argument 1 starts a new stream from the key; the next call passes 0 and key 0 and must
  // continue where this one stopped.
  rawd_sony_decipher(words, 6, 1, 0xCAFEBABE);
  rawd_sony_decipher(words + 6, 10, 0, 0);
  EXPECT_EQ(0, std::memcmp(words, expect, 64));
  // Deciphering twice with the same start restores the data.
  rawd_sony_decipher(words, 16, 1, 0xCAFEBABE);
  EXPECT_EQ(0, std::memcmp(words, plain, 64));
}

struct SonyFile {
  std::vector<unsigned char> bytes;
  std::vector<uint16_t> plain;  // raw_width x height samples
};

// Each stored row holds 16 samples; the picture is the 6 columns starting at column 10, so columns
// 0..9 are margin.
constexpr int kSonyRawWidth = 16, kSonyLeft = 10, kSonyWidth = 6, kSonyHeight = 3;
constexpr uint32_t kSonyDataOffset = 1000;

SonyFile MakeSonyFile() {
  SonyFile s;
  s.bytes.assign(200904, 0);
  s.bytes[200896] = 1;  // skip 1 * 4 - 1 bytes: the key follows at 200900
  const uint32_t file_key = 0x31415926, data_key = 0x27182818;
  // File key stored big-endian at 200900.
  for (int b = 0; b < 4; ++b) s.bytes[200900 + b] = static_cast<unsigned char>(file_key >> (24 - 8 * b));
  unsigned char head[40] = {};
  // Data key stored little-endian at bytes 22..25 of the 40-byte header, which is then enciphered
  // as 10 words with the file key and copied to 164600.
  for (int b = 0; b < 4; ++b) head[22 + b] = static_cast<unsigned char>(data_key >> (8 * b));
  SonyKeyStream(file_key).Apply(head, 10);
  std::memcpy(s.bytes.data() + 164600, head, 40);
  s.plain = RandomValues(size_t(kSonyRawWidth) * kSonyHeight, 14, 11);
  std::vector<unsigned char> rows(s.plain.size() * 2);
  for (size_t i = 0; i < s.plain.size(); ++i) PutBe16(rows, i * 2, s.plain[i]);
  SonyKeyStream ks(data_key);
  // Each row is 16 samples, that is 32 bytes or 8 words; ks is not reset, so the stream runs on
  // from one row into the next.
  for (int r = 0; r < kSonyHeight; ++r) ks.Apply(rows.data() + size_t(r) * kSonyRawWidth * 2, kSonyRawWidth / 2);
  std::memcpy(s.bytes.data() + kSonyDataOffset, rows.data(), rows.size());
  return s;
}

void SetupSony(LoaderRig& rig) {
  rig.ctx->raw_width = kSonyRawWidth;
  rig.ctx->raw_height = kSonyHeight;
  rig.ctx->width = kSonyWidth;
  rig.ctx->height = kSonyHeight;
  rig.ctx->left_margin = kSonyLeft;
  rig.ctx->data_offset = kSonyDataOffset;
}

TEST(RawLoadSony, EncipheredRowsDecodeExactlyWithBlackFromMargin) {
  const SonyFile s = MakeSonyFile();
  LoaderRig rig(s.bytes, 0, 0, 0, 0);
  SetupSony(rig);
  rig.Run(sony_load_raw);
  EXPECT_FALSE(rig.Reported());
  unsigned black = 0;
  for (int r = 0; r < kSonyHeight; ++r) {
    // Column 9 is the last margin column; black_level is expected to be the integer mean of it
    // over the 3 rows.
    black += s.plain[size_t(r) * kSonyRawWidth + 9];
    for (int c = 0; c < kSonyWidth; ++c)
      ASSERT_EQ(rig.At(r, c), s.plain[size_t(r) * kSonyRawWidth + kSonyLeft + c]) << r << "," << c;
  }
  EXPECT_EQ(rig.ctx->black_level, black / kSonyHeight);
  EXPECT_EQ(rig.ctx->saturation_level, 0x3FF0u);
}

TEST(RawLoadSony, EncipheredLayoutSurvivesTruncationAndBogusMargins) {
  const SonyFile s = MakeSonyFile();
  FuzzLoader(std::vector<unsigned char>(s.bytes.begin(), s.bytes.end()), sony_load_raw, SetupSony, false);
  LoaderRig rig(s.bytes, 0, 0, 0, 0);
  SetupSony(rig);
  // The test only requires that Run returns with a margin past the stored row.
  rig.ctx->left_margin = 400;  // far beyond the stored row
  rig.Run(sony_load_raw);
}

// Column-wise coding: writes the length code and value for one difference.
void PutArwDiff(MsbBitWriter& w, int diff) {
  // len is the bit length of |diff|; for example diff -5 gives len 3, prefix bits 01 then 0, then
  // value -5 + 8 - 1 = 2 in 3 bits.
  int len = 0;
  for (int a = diff < 0 ? -diff : diff; a; a >>= 1) ++len;
  switch (len) {
    case 0: w.Put(1, 2); w.Put(1, 1); break;
    case 1: w.Put(3, 2); break;
    case 2: w.Put(2, 2); break;
    case 3: w.Put(1, 2); w.Put(0, 1); break;
    default:
      w.Put(0, 2);
      // From length 4 up, len - 4 zero bits follow the two zero bits, closed by a one bit except
      // at length 17 and above.
      w.Put(0, len - 4);
      if (len < 17) w.Put(1, 1);
  }
  // Negative differences are stored as diff + 2^len - 1, so their top bit is 0 while positive
  // values have it set.
  if (len) w.Put(diff < 0 ? unsigned(diff + (1 << len) - 1) : unsigned(diff), len);
}

TEST(RawLoadSony, ColumnCodingVisitsEvenRowsThenOddRowsRightToLeft) {
  const int raw_width = 5, raw_height = 4, width = 5, height = 4;
  const std::vector<uint16_t> v = RandomValues(size_t(raw_width) * raw_height, 12, 21);
  MsbBitWriter w;
  int sum = 0;
  // Columns are coded right to left, rows 0, 2, 1, 3 in each; sum is not reset between columns.
  for (int col = raw_width - 1; col >= 0; --col)
    for (int row : {0, 2, 1, 3}) {
      const int target = v[size_t(row) * raw_width + col];
      PutArwDiff(w, target - sum);
      sum = target;
    }
  std::vector<unsigned char> bytes = w.Finish(4);
  LoaderRig rig(bytes, raw_width, raw_height, width, height);
  rig.Run(rawd_sony_arw_loader);
  EXPECT_FALSE(rig.Reported());
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) ASSERT_EQ(rig.At(r, c), v[size_t(r) * raw_width + c]) << r << "," << c;
  FuzzLoader(bytes, rawd_sony_arw_loader, [&](LoaderRig& k) {
    k.ctx->raw_width = raw_width;
    k.ctx->raw_height = raw_height;
    k.ctx->width = width;
    k.ctx->height = height;
  });
}

// An odd number of rows ends the even pass one past the last row; the odd rows follow all
// the same, in every column.
TEST(RawLoadSony, ColumnCodingOfAnOddHeightDecodesEveryRow) {
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{5, 3}, Size{6, 5}, Size{3, 7}, Size{4, 1}}) {
    const std::vector<uint16_t> v = RandomValues(size_t(size.width) * size.height, 12, 23);
    MsbBitWriter w;
    int sum = 0;
    for (int col = size.width - 1; col >= 0; --col)
      for (int parity : {0, 1})
        for (int row = parity; row < size.height; row += 2) {
          const int target = v[size_t(row) * size.width + col];
          PutArwDiff(w, target - sum);
          sum = target;
        }
    LoaderRig rig(w.Finish(4), size.width, size.height, size.width, size.height);
    rig.Run(rawd_sony_arw_loader);
    EXPECT_FALSE(rig.Reported()) << size.width << "x" << size.height;
    for (int r = 0; r < size.height; ++r)
      for (int c = 0; c < size.width; ++c)
        ASSERT_EQ(rig.At(r, c), v[size_t(r) * size.width + c])
            << size.width << "x" << size.height << " at " << r << "," << c;
  }
}

// One 16-pixel block of the block coding as a little-endian 128-bit field.
struct Arw2Block {
  // max and min are 11-bit values and imax and imin 4-bit positions; sh is used only by Value to
  // compute the expected samples.
  int max, min, imax, imin, sh;
  // The entries at imax and imin are not written to the field.
  int delta[16];  // 7-bit deltas for the other 14 positions
  std::vector<unsigned char> Bytes() const {
    unsigned char b[16] = {};
    // Writes value least significant bit first, starting at absolute bit position bit.
    auto put = [&](int bit, uint32_t value, int bits) {
      for (int i = 0; i < bits; ++i)
        if (value >> i & 1) b[(bit + i) >> 3] |= static_cast<unsigned char>(1 << ((bit + i) & 7));
    };
    put(0, uint32_t(max), 11);
    put(11, uint32_t(min), 11);
    put(22, uint32_t(imax), 4);
    put(26, uint32_t(imin), 4);
    // The 14 deltas of 7 bits fill bits 30..127, exactly 128 bits.
    for (int i = 0, bit = 30; i < 16; ++i)
      if (i != imax && i != imin) put(bit, uint32_t(delta[i]), 7), bit += 7;
    return std::vector<unsigned char>(b, b + 16);
  }
  int Value(int i) const {
    if (i == imax) return max;
    if (i == imin) return min;
    // Example for block 0: delta[0] = 3 with sh 4 gives 3 << 4 plus 300 = 348; results are capped
    // at 0x7FF.
    return std::min((delta[i] << sh) + min, 0x7FF);
  }
};

TEST(RawLoadSony, BlockCodingPlacesEvenThenOddColumns) {
  Arw2Block blocks[2] = {{1500, 300, 3, 9, 4, {}}, {700, 700, 0, 15, 0, {}}};  // second: max = min
  for (int i = 0; i < 16; ++i) {
    blocks[0].delta[i] = (i * 29 + 3) & 0x7F;
    blocks[1].delta[i] = (i * 13 + 1) & 0x7F;
  }
  std::vector<unsigned char> bytes;
  for (int row = 0; row < 2; ++row)
    for (const Arw2Block& b : blocks) {
      const std::vector<unsigned char> one = b.Bytes();
      bytes.insert(bytes.end(), one.begin(), one.end());
    }
  // Each row is two 16-byte blocks; the asserts expect the first block in the even columns and the
  // second in the odd columns.
  LoaderRig rig(bytes, 32, 2, 32, 2);
  rig.ctx->tiff_bps = 8;
  rig.Run(sony_arw2_load_raw);
  EXPECT_FALSE(rig.Reported());
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 16; ++i) {
      ASSERT_EQ(rig.At(row, 2 * i), blocks[0].Value(i)) << i;
      ASSERT_EQ(rig.At(row, 2 * i + 1), blocks[1].Value(i)) << i;
    }
  FuzzLoader(bytes, sony_arw2_load_raw, [](LoaderRig& k) {
    k.ctx->raw_width = 32;
    k.ctx->raw_height = k.ctx->height = 2;
    k.ctx->width = 32;
    k.ctx->tiff_bps = 8;
  });
}

TEST(RawLoadSony, TwelveBitPairs) {
  const int width = 6, height = 2;
  const std::vector<uint16_t> v = RandomValues(size_t(width) * height, 12, 5);
  std::vector<unsigned char> bytes;
  // Two 12-bit samples in three bytes: for example 0xABC and 0x123 become 0xBC, 0x3A, 0x12.
  for (size_t i = 0; i < v.size(); i += 2) {
    bytes.push_back(static_cast<unsigned char>(v[i]));
    bytes.push_back(static_cast<unsigned char>((v[i] >> 8) | (v[i + 1] & 15) << 4));
    bytes.push_back(static_cast<unsigned char>(v[i + 1] >> 4));
  }
  LoaderRig rig(bytes, width, height, width, height);
  rig.ctx->tiff_bps = 12;
  rig.Run(sony_arw2_load_raw);
  EXPECT_FALSE(rig.Reported());
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) ASSERT_EQ(rig.At(r, c), v[size_t(r) * width + c] << 1);
  // A width far beyond the stored rows only reads zeros.
  LoaderRig wide(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 5), width, height, 3000, height);
  wide.ctx->tiff_bps = 12;
  wide.Run(sony_arw2_load_raw);
  // Only 5 bytes for a width of 3000: running out of data must be reported.
  EXPECT_TRUE(wide.Reported());
}

}  // namespace
