/*
 * Checks that the packed, unpacked and grouped raw loaders return exactly the samples that small
 * in-test encoders wrote. Each test builds a byte stream with MsbBitWriter, Shorts, ThreeByteRows
 * or a hand-made packer. It gives the stream and the frame geometry to a LoaderRig, runs one
 * loader, and compares At or Channel values, plus context fields the loader rewrites, against the
 * source values. Altered padding or filler bytes must make Reported() true. The last test hands a
 * valid 12-bit stream to FuzzLoader with geometries that disagree with it.
 */
#include "tests/rawdecoder/LoaderTestRig.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Writes each value as two bytes, high byte first when big_endian and low byte first otherwise:
// 0x0ABC becomes 0A BC or BC 0A.
std::vector<unsigned char> Shorts(const std::vector<uint16_t>& v, bool big_endian) {
  std::vector<unsigned char> out;
  for (uint16_t s : v) {
    out.push_back(static_cast<unsigned char>(big_endian ? s >> 8 : s & 0xFF));
    out.push_back(static_cast<unsigned char>(big_endian ? s & 0xFF : s >> 8));
  }
  return out;
}

struct Packed12Case {
  const char* name;
  uint32_t flags;
  int raw_width_field;  // as identification stores it (samples, or bytes)
  int samples;          // samples per stored row
  int pad_bits;         // bits after each row
};

TEST(RawLoadPacked, TwelveBitWordsBothOrdersAndByteWidths) {
  const Packed12Case cases[] = {
      {"big-endian words", 0, 8, 8, 0},
      {"little-endian words", 1, 8, 8, 0},
      {"width in bytes", 0, 14, 9, 4},
      {"width in bytes, little-endian", 1, 14, 9, 4},
  };
  for (const Packed12Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int width = 8, height = 3;
    const std::vector<uint16_t> v = RandomValues(size_t(k.samples) * height, 12, 3);
    MsbBitWriter w;
    for (int r = 0; r < height; ++r) {
      for (int c = 0; c < k.samples; ++c) w.Put(v[r * k.samples + c], 12);
      // With pad_bits 0 this adds no bits, so plain rows of 8 samples are exactly 96 bits (12
      // bytes) and need no fill.
      w.Put(0, k.pad_bits);
    }
    std::vector<unsigned char> bytes = w.Finish(4);
    // Flag bit 1 marks the little-endian word order, so the big-endian bit stream is passed
    // through SwapWords to match it.
    if (k.flags & 1) bytes = SwapWords(bytes);
    LoaderRig rig(bytes, k.raw_width_field, height, width, height);
    rig.ctx->loader_flags = k.flags;
    rig.Run(rawd_packed_12_loader);
    EXPECT_FALSE(rig.Reported());
    EXPECT_EQ(rig.ctx->raw_width, k.samples);
    // Only the first `width` (8) samples of each stored row are compared; the ninth sample in the
    // byte-width cases falls outside the picture.
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c) ASSERT_EQ(rig.At(r, c), v[r * k.samples + c]) << r << "," << c;
  }
}

TEST(RawLoadPacked, TwelveBitInterlacedRowsAndPaddedGroups) {
  const int width = 10, height = 4;
  const std::vector<uint16_t> v = RandomValues(size_t(width) * height, 12, 4);
  MsbBitWriter w;
  for (int i = 0; i < height * width; ++i) {
    w.Put(v[i], 12);
    // Ten 12-bit samples are 120 bits; the 8 zero bits after every tenth sample make 16-byte
    // groups, so byte 15 of the stream is the first group's padding.
    if (i % 10 == 9) w.Put(0, 8);
  }
  const std::vector<unsigned char> bytes = w.Finish(4);
  LoaderRig rig(bytes, width, height, width, height);
  // Bit 2 selects interlaced row order and bit 8 the padded groups; the dirty copy below uses the
  // same flags, so only the padding byte differs.
  rig.ctx->loader_flags = 2 | 8;
  rig.Run(rawd_packed_12_loader);
  EXPECT_FALSE(rig.Reported());
  const int order[] = {0, 2, 1, 3};  // stored rows 0, 1, 2, 3 land on these image rows
  for (int i = 0; i < height; ++i)
    for (int c = 0; c < width; ++c) ASSERT_EQ(rig.At(order[i], c), v[i * width + c]);

  std::vector<unsigned char> dirty = bytes;
  dirty[15] = 0x5A;  // padding byte of the first group
  LoaderRig bad(dirty, width, height, width, height);
  bad.ctx->loader_flags = 2 | 8;
  bad.Run(rawd_packed_12_loader);
  EXPECT_TRUE(bad.Reported());
}

// Interlaced frames store the even rows, then the odd ones; an odd height has one even row
// more, and every row must still land once on its own place.
TEST(RawLoadPacked, TwelveBitInterlacedRowsOfAnyHeight) {
  // Odd heights give the even rows one extra row: for height 5 the stored order is image rows 0,
  // 2, 4, then 1, 3.
  for (int height : {2, 3, 5, 6, 7}) {
    SCOPED_TRACE(height);
    const int width = 6;
    const std::vector<uint16_t> v = RandomValues(size_t(width) * height, 12, 9);
    MsbBitWriter w;
    for (int parity : {0, 1})
      for (int r = parity; r < height; r += 2)
        for (int c = 0; c < width; ++c) w.Put(v[size_t(r) * width + c], 12);
    LoaderRig rig(w.Finish(4), width, height, width, height);
    rig.ctx->loader_flags = 2;
    rig.Run(rawd_packed_12_loader);
    EXPECT_FALSE(rig.Reported());
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c) ASSERT_EQ(rig.At(r, c), v[size_t(r) * width + c]) << r << "," << c;
  }
}

TEST(RawLoadPacked, SixteenBitWithMarginsAndRangeCheck) {
  // A 6 x 3 raw frame with one margin row and column on top and left gives a 4 x 2 picture, so
  // picture (r, c) reads raw (r + 1, c + 1).
  const int raw_width = 6, raw_height = 3, width = 4, height = 2;
  std::vector<uint16_t> v = RandomValues(size_t(raw_width) * raw_height, 12, 5);
  for (bool big : {false, true}) {
    LoaderRig rig(Shorts(v, big), raw_width, raw_height, width, height);
    // 0x4D4D and 0x4949 are the TIFF "MM" and "II" byte-order markers, matched to the order Shorts
    // used for the stream.
    rig.ctx->byte_order = big ? 0x4D4D : 0x4949;
    rig.ctx->top_margin = 1;
    rig.ctx->left_margin = 1;
    rig.ctx->saturation_level = 4095;
    rig.Run(unpacked_load_raw);
    EXPECT_FALSE(rig.Reported());
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c) ASSERT_EQ(rig.At(r, c), v[(r + 1) * raw_width + c + 1]);
  }
  v[raw_width + 2] = 0x1234;  // 13 bits where 12 are allowed: reported and kept
  LoaderRig rig(Shorts(v, false), raw_width, raw_height, width, height);
  rig.ctx->top_margin = rig.ctx->left_margin = 1;
  rig.ctx->saturation_level = 4095;
  rig.Run(unpacked_load_raw);
  EXPECT_TRUE(rig.Reported());
  // Picture (0, 1) maps to raw (1, 2), which is index raw_width + 2, the value set above.
  EXPECT_EQ(rig.At(0, 1), 0x1234);
}

TEST(RawLoadPacked, TenBitFiveByteGroupsWithBlackRows) {
  const int width = 8, raw_height = 3;
  const std::vector<uint16_t> v = RandomValues(size_t(width) * raw_height, 10, 6);
  std::vector<unsigned char> bytes;
  // Each group of four 10-bit samples takes five bytes: four bytes with the top 8 bits of each
  // sample, then one byte holding the low 2 bits of sample c at bits 2c and 2c + 1.
  for (size_t g = 0; g < v.size(); g += 4) {
    unsigned low = 0;
    for (int c = 0; c < 4; ++c) {
      bytes.push_back(static_cast<unsigned char>(v[g + c] >> 2));
      low |= (v[g + c] & 3u) << (2 * c);
    }
    bytes.push_back(static_cast<unsigned char>(low));
  }
  // The raw frame has one more row than the picture; with top_margin 1 the loader treats row 0 as
  // a black row instead of placing it.
  LoaderRig rig(bytes, width, raw_height, width, raw_height - 1);
  rig.ctx->top_margin = 1;
  rig.Run(nokia_load_raw);
  EXPECT_FALSE(rig.Reported());
  unsigned sum = 0;
  for (int c = 0; c < width; ++c) sum += v[c];
  // The black level expected is the integer mean of the first stored row, and saturation is the
  // 10-bit maximum.
  EXPECT_EQ(rig.ctx->black_level, sum / width);
  EXPECT_EQ(rig.ctx->saturation_level, 1023u);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < width; ++c) ASSERT_EQ(rig.At(r, c), v[(r + 1) * width + c]);
}

TEST(RawLoadPacked, TenBitBigEndianRows) {
  const int width = 10, height = 2;
  const std::vector<uint16_t> v = RandomValues(size_t(width) * height, 10, 7);
  std::vector<unsigned char> bytes;
  for (int r = 0; r < height; ++r) {
    MsbBitWriter w;
    for (int c = 0; c < width; ++c) w.Put(v[r * width + c], 10);
    std::vector<unsigned char> row = w.Finish();
    // A 10-sample row packs into 13 bytes (100 bits); each row is zero-filled to 3232 bytes, so
    // the loader must step at that fixed row length.
    row.resize(3232, 0);
    bytes.insert(bytes.end(), row.begin(), row.end());
  }
  LoaderRig rig(bytes, width, height, width, height);
  rig.Run(rawd_casio_10bit_loader);
  EXPECT_FALSE(rig.Reported());
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) ASSERT_EQ(rig.At(r, c), v[r * width + c]);
}

TEST(RawLoadPacked, TenBitWithSeparateLowStream) {
  // Within one two-byte pair, the low 2 bits of the first byte and the whole second byte carry a
  // 10-bit sample, and the top 6 bits carry a slice of a 30-bit word. Five pairs therefore carry
  // three more samples.
  const int n = 16;  // a 4 x 4 frame: ten samples from pairs, six from the packed stream
  const std::vector<uint16_t> v = RandomValues(n, 10, 8);
  std::vector<unsigned char> bytes;
  for (int group = 0; group < 2; ++group) {
    // The 30-bit word puts the first of its three samples in the top 10 bits, e.g. v[10] in bits
    // 20..29 for group 0.
    const uint32_t word = (uint32_t(v[10 + 3 * group]) << 20) | (uint32_t(v[11 + 3 * group]) << 10) |
                          v[12 + 3 * group];
    for (int k = 0; k < 5; ++k) {
      const uint16_t s = v[5 * group + k];
      // Pair k carries bits 24 - 6k up to 29 - 6k, so pair 0 sends bits 24..29 and pair 4 sends
      // bits 0..5.
      const unsigned top = (word >> (24 - 6 * k)) & 63;
      bytes.push_back(static_cast<unsigned char>((top << 2) | (s >> 8)));
      bytes.push_back(static_cast<unsigned char>(s & 0xFF));
    }
  }
  LoaderRig rig(bytes, 4, 4, 4, 4);
  rig.Run(rawd_rollei_loader);
  // Frame order is the ten pair samples first, then the six taken from the packed words, so v[i]
  // lands at row i / 4, column i % 4.
  for (int i = 0; i < n; ++i) ASSERT_EQ(rig.At(i / 4, i % 4), v[i]) << i;
  EXPECT_EQ(rig.ctx->saturation_level, 1023u);
}

TEST(RawLoadPacked, FullColourSixteenBit) {
  // Twelve 16-bit values are three channels for each of four pixels, stored pixel by pixel: pixel
  // p, channel c is v[p * 3 + c].
  const std::vector<uint16_t> v = RandomValues(12, 16, 9);
  LoaderRig rig(Shorts(v, true), 2, 2, 2, 2, 0);
  rig.ctx->byte_order = 0x4D4D;
  rig.Run(rawd_imacon_loader);
  for (int p = 0; p < 4; ++p)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(rig.Channel(p / 2, p % 2, c), v[p * 3 + c]);
}

// Packs sample pairs a, b into three bytes: low 8 bits of a; high nibble of a with low nibble of b
// above it; high 8 bits of b. Each row is zero-filled to raw_width * 16 / 10 bytes.
std::vector<unsigned char> ThreeByteRows(const std::vector<uint16_t>& v, int raw_width, int rows) {
  const size_t dwide = size_t(raw_width) * 16 / 10;
  std::vector<unsigned char> bytes;
  for (int r = 0; r < rows; ++r) {
    std::vector<unsigned char> row;
    for (int p = 0; p < raw_width; p += 2) {
      // Before a pair is written, a zero filler goes wherever the row has reached a byte index of
      // 15 mod 16. For raw_width 20 that is byte 15 only: ten pairs fill bytes 0..14 and 16..30,
      // and the resize makes the row 32 bytes.
      if ((row.size() & 15) == 15) row.push_back(0);
      const uint16_t a = v[r * raw_width + p], b = v[r * raw_width + p + 1];
      row.push_back(static_cast<unsigned char>(a & 0xFF));
      row.push_back(static_cast<unsigned char>(((a >> 8) & 15) | ((b & 15) << 4)));
      row.push_back(static_cast<unsigned char>(b >> 4));
    }
    row.resize(dwide, 0);
    bytes.insert(bytes.end(), row.begin(), row.end());
  }
  return bytes;
}

TEST(RawLoadPacked, TwelveBitThreeByteGroupsWithFillers) {
  const int raw_width = 20, rows = 3, width = 16;
  const std::vector<uint16_t> v = RandomValues(size_t(raw_width) * rows, 12, 10);
  LoaderRig rig(ThreeByteRows(v, raw_width, rows), raw_width, rows, width, rows - 1);
  rig.ctx->top_margin = 1;
  rig.ctx->left_margin = 2;
  rig.ctx->black_level = 256;
  // After the run both values come back divided by 16: 256 becomes 16 and 4095 * 16 = 65520
  // becomes 4095.
  rig.ctx->saturation_level = 4095 * 16;
  // The loader skips the top margin rows itself from the data start.
  rig.Run(olympus_e300_load_raw);
  EXPECT_FALSE(rig.Reported());
  EXPECT_EQ(rig.ctx->black_level, 16u);
  EXPECT_EQ(rig.ctx->saturation_level, 4095u);
  for (int r = 0; r < rows - 1; ++r)
    for (int c = 0; c < width; ++c) ASSERT_EQ(rig.At(r, c), v[(r + 1) * raw_width + c + 2]);

  std::vector<unsigned char> dirty = ThreeByteRows(v, raw_width, rows);
  // Rows are 32 bytes, so row 1, the first row placed after the top margin, starts at byte 32, and
  // its filler sits at offset 15.
  dirty[32 + 15] = 1;  // filler of the first placed row
  LoaderRig bad(dirty, raw_width, rows, width, rows - 1);
  bad.ctx->top_margin = 1;
  bad.ctx->left_margin = 2;
  bad.Run(olympus_e300_load_raw);
  EXPECT_TRUE(bad.Reported());
}

TEST(RawLoadPacked, BoxedEightBitRows) {
  std::vector<unsigned char> bytes(1481 * 768);
  // Fills 1481 rows of 768 bytes with a pattern that varies along each row and between rows, so
  // that distinct stored bytes can be told apart.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 768);
  LoaderRig rig(bytes, 1534, 986, 1534, 986);
  rig.Run(rawd_minolta_rd175_loader);
  EXPECT_FALSE(rig.Reported());
  const unsigned char* first = bytes.data();            // input row 0: box 0, image row 1
  const unsigned char* odd_box = bytes.data() + 82 * 768;  // input row 82: box 1, image row 1
  // Directly placed samples are doubled stored bytes, and some picture columns are the sum of two
  // stored bytes; that is why saturation becomes 2 x 255 = 510.
  EXPECT_EQ(rig.At(1, 0), odd_box[0] << 1);
  EXPECT_EQ(rig.At(1, 2), odd_box[0] + odd_box[2]);
  EXPECT_EQ(rig.At(0, 1), odd_box[1] << 1);
  EXPECT_EQ(rig.At(1, 3), first[1] << 1);
  EXPECT_EQ(rig.ctx->saturation_level, 510u);
}

TEST(RawLoadPacked, HostileStreamsNeverFault) {
  MsbBitWriter w;
  // 64 samples of 12 bits give a 96-byte stream. Each set of sizes below is then run over
  // FuzzLoader's cut and altered copies of it.
  for (int i = 0; i < 64; ++i) w.Put(static_cast<uint32_t>(i * 37), 12);
  const std::vector<unsigned char> good = w.Finish(4);
  struct Loader {
    rawd_load_raw_fn fn;
    int raw_width, raw_height, width, height;
    bool short_cut_reported = true;  // a third of the stream lacks data the frame holds
    size_t frame_bytes = SIZE_MAX;   // bytes the frame holds, when fewer than the stream's
  };
  const Loader loaders[] = {
      {rawd_packed_12_loader, 8, 8, 8, 8},      {unpacked_load_raw, 8, 8, 8, 8},
      {nokia_load_raw, 8, 8, 8, 8},             {rawd_casio_10bit_loader, 8, 8, 8, 8},
      {rawd_rollei_loader, 8, 8, 8, 8, false},  {rawd_imacon_loader, 8, 8, 8, 8},
      {olympus_e300_load_raw, 8, 8, 8, 8},
      // Sizes that disagree with the data and with each other.
      {rawd_packed_12_loader, 65535, 3, 40, 60000}, {unpacked_load_raw, 3, 65535, 40, 60000},
      {nokia_load_raw, 2, 65535, 40, 5},        {olympus_e300_load_raw, 1, 65535, 30, 65535},
      // Nine rows of one byte (the first a margin row): the picture's rows past them are not
      // read, so a cut past nine bytes holds the whole frame, and the shorter ones lack it.
      {olympus_e300_load_raw, 1, 9, 30, 65535, true, 9},
      {rawd_rollei_loader, 1, 1, 3, 3, false},
  };
  for (const Loader& l : loaders) {
    FuzzLoader(good, l.fn, [&](LoaderRig& rig) {
      // Sizes are narrowed to uint16_t, so 65535 is the largest raw dimension these cases can ask
      // for.
      rig.ctx->raw_width = static_cast<uint16_t>(l.raw_width);
      rig.ctx->raw_height = static_cast<uint16_t>(l.raw_height);
      rig.ctx->width = static_cast<uint16_t>(l.width);
      rig.ctx->height = static_cast<uint16_t>(l.height);
      rig.ctx->left_margin = 3;
      rig.ctx->top_margin = 1;
      // All four low flag bits are set and saturation is at its maximum, so every flag-driven path
      // and the widest range check are active together.
      rig.ctx->loader_flags = 0xF;
      rig.ctx->saturation_level = 0xFFFFFFFFu;
      rig.Allocate();
    }, l.short_cut_reported, l.frame_bytes);
  }
}
}  // namespace
