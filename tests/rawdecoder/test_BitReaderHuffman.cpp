/*
 * Checks the bit reader and the Huffman decoder on byte streams served from memory. The cases
 * cover most-significant-first order, reads of up to 25 bits, 0xFF stuffing and markers, and
 * end-of-file behaviour. They also decode differences through trees built from a DHT-style
 * count-and-symbol table or read from the file. Tests reset the reader with get_bits(-1) before
 * reading bits. Huffman tests call rawd_reset_huffman first and keep free_node, which becomes the
 * root of the next tree built.
 */
#include "rawdecoder/BitReader.h"
#include "rawdecoder/Huffman.h"
#include "tests/rawdecoder/RawTestStream.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {
TEST(RawBitReader, ReadsMostSignificantFirst) {
  RawTestContext t({0xB3, 0x5C, 0xF0, 0x0F, 0xAA});
  // -1 resets the reader, and its result is ignored.
  rawd_get_bits(t.ctx, -1);
  EXPECT_EQ(rawd_get_bits(t.ctx, 0), 0u);
  EXPECT_EQ(rawd_get_bits(t.ctx, 3), 0x5u);   // 101
  EXPECT_EQ(rawd_get_bits(t.ctx, 5), 0x13u);  // 10011
  EXPECT_EQ(rawd_get_bits(t.ctx, 12), 0x5CFu);
  EXPECT_EQ(rawd_get_bits(t.ctx, 1), 0u);
  EXPECT_EQ(rawd_get_bits(t.ctx, 15), 0x00FAu);  // 000, 0000 1111, 1010
  EXPECT_EQ(t.ctx->error_reported, 0u);
}

// 25 bits is the widest read that returns data; a 26-bit request yields 0 in the end-of-file test.
TEST(RawBitReader, TwentyFiveBitsAtOnce) {
  RawTestContext t({0xFF, 0xFF, 0xFF, 0x80, 0x00});
  rawd_get_bits(t.ctx, -1);
  EXPECT_EQ(rawd_get_bits(t.ctx, 7), 0x7Fu);
  EXPECT_EQ(rawd_get_bits(t.ctx, 25), 0x1FFFF80u);  // 18 ones, 7 zeros
}

TEST(RawBitReader, StuffedBytesAndMarkers) {
  RawTestContext t({0xFF, 0x00, 0x12, 0xFF, 0xD0, 0x34});
  t.ctx->ff_stuffing = 1;
  rawd_get_bits(t.ctx, -1);
  // With stuffing on, the pair FF 00 delivers a single FF data byte.
  EXPECT_EQ(rawd_get_bits(t.ctx, 8), 0xFFu);
  EXPECT_EQ(rawd_get_bits(t.ctx, 8), 0x12u);
  EXPECT_EQ(rawd_get_bits(t.ctx, 8), 0u);  // marker: the data stops
  EXPECT_EQ(rawd_get_bits(t.ctx, 4), 0u);
  // A reset after a marker resumes with the byte that follows it.
  rawd_get_bits(t.ctx, -1);
  EXPECT_EQ(rawd_get_bits(t.ctx, 8), 0x34u);
}

TEST(RawBitReader, WithoutStuffingFFIsData) {
  RawTestContext t({0xFF, 0x00});
  rawd_get_bits(t.ctx, -1);
  // With stuffing off, the 0x00 after 0xFF stays data.
  EXPECT_EQ(rawd_get_bits(t.ctx, 16), 0xFF00u);
}

TEST(RawBitReader, EndOfFileGivesOnesAndReports) {
  RawTestContext t({0x00});
  rawd_get_bits(t.ctx, -1);
  // Only 8 real bits exist, so the last 4 read as ones (0000 0000 1111), and the short read sets
  // error_reported.
  EXPECT_EQ(rawd_get_bits(t.ctx, 12), 0x00Fu);
  EXPECT_EQ(t.ctx->error_reported, 1u);
  EXPECT_EQ(rawd_get_bits(t.ctx, 26), 0u);  // beyond the reader's width
  // Negative counts other than -1 also give 0.
  EXPECT_EQ(rawd_get_bits(t.ctx, -7), 0u);
}

TEST(RawBitReader, RandomStreamsStayInRange) {
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    // Streams of 0 to 63 bytes with about a third 0xFF, so stuffed pairs and markers are common.
    std::vector<unsigned char> bytes(rng() % 64);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(rng() % 3 == 0 ? 0xFF : rng());
    RawTestContext t(bytes);
    t.ctx->ff_stuffing = round & 1;
    rawd_get_bits(t.ctx, -1);
    for (int i = 0; i < 200; ++i) {
      // n runs from -1 to 25, so resets happen mid-stream; every read must fit in n bits.
      const int n = static_cast<int>(rng() % 27) - 1;
      const unsigned v = rawd_get_bits(t.ctx, n);
      if (n >= 0 && n <= 25) {
        EXPECT_LT(uint64_t(v), uint64_t(1) << n);
      }
    }
  }
}

// DHT layout: counts for lengths 1..16, then symbols. Codes: 0 -> 0, 10 -> 2, 110 -> 3,
// 111 -> 16 (canonical assignment).
const unsigned char kTable[] = {1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 16};

TEST(RawHuffman, BuildAndDecodeHandMadeCode) {
  // 0 | 10 01 | 10 11 | 110 101 | 110 010 | 111 | 0 -> 0, -2, 3, 5, -5, -32768, 0
  // bits: 01001101 11101011 10010111 0 (then padding 1s)
  RawTestContext t({0x4D, 0xEB, 0x97, 0x7F});
  rawd_reset_huffman(t.ctx);
  rawd_huff_node* root = t.ctx->free_node;
  // Returns a pointer just past the table: 16 counts plus 4 symbols is 20.
  EXPECT_EQ(rawd_build_huffman(t.ctx, kTable, 0), kTable + 20);
  rawd_get_bits(t.ctx, -1);
  const int expected[] = {0, -2, 3, 5, -5, -32768, 0};
  // A length-n code reads n bits; a value with top bit 0 is negative, v - 2^n + 1, so 01 gives -2
  // and 010 gives -5. Length 16 reads nothing and gives -32768.
  for (int e : expected) EXPECT_EQ(rawd_decode_diff(t.ctx, root), e);
  EXPECT_EQ(t.ctx->error_reported, 0u);
}

TEST(RawHuffman, SixteenBitLengthReadsValueInOlderDng) {
  RawTestContext t({0xE0, 0x00, 0x1F, 0xFF});  // 111, then 16 bits 0000 0000 0000 0000 1...
  rawd_reset_huffman(t.ctx);
  rawd_huff_node* root = t.ctx->free_node;
  rawd_build_huffman(t.ctx, kTable, 0);
  // At this version a length-16 code reads 16 value bits, and all zeros give 0 - 65536 + 1.
  t.ctx->dng_version = 0x01000000;
  rawd_get_bits(t.ctx, -1);
  EXPECT_EQ(rawd_decode_diff(t.ctx, root), 0 - 65535);
}

TEST(RawHuffman, BogusLengthIsCorruptNotUndefined) {
  // One code of length 1 whose symbol is 200, beyond any usable length; decoding gives 0 and a
  // reported error.
  const unsigned char table[] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200};
  RawTestContext t({0x00, 0x00, 0x00, 0x00});
  rawd_reset_huffman(t.ctx);
  rawd_huff_node* root = t.ctx->free_node;
  rawd_build_huffman(t.ctx, table, 0);
  rawd_get_bits(t.ctx, -1);
  EXPECT_EQ(rawd_decode_diff(t.ctx, root), 0);
  EXPECT_EQ(t.ctx->error_reported, 1u);
}

TEST(RawHuffman, PoolOverflowRaisesCodeTwo) {
  RawTestContext t;
  rawd_reset_huffman(t.ctx);
  testing::internal::CaptureStderr();
  // rawd_guarded_call returns the code the failure raised, here 2, with its message on stderr.
  const int result = rawd_guarded_call(t.ctx, [](rawd_context* c) {
    unsigned char s[16 + 255] = {};
    s[15] = 255;  // 255 codes of 16 bits: about 530 nodes per tree
    // Repeated builds of this size exhaust the node pool. The overflow raises code 2, and
    // free_node must stay within huffman_nodes + RAWD_HUFF_NODES.
    for (int k = 0; k < 8; ++k) rawd_build_huffman(c, s, 0);
  });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "test: decoder table overflow\n");
  EXPECT_LE(t.ctx->free_node, t.ctx->huffman_nodes + RAWD_HUFF_NODES);
}

TEST(RawHuffman, TreeFromFile) {
  // Codes in the top 12 bits' low end: symbol i has code i in 4 bits for i < 13.
  std::vector<unsigned char> bytes;
  for (int i = 0; i < 13; ++i) {
    bytes.push_back(0);
    bytes.push_back(static_cast<unsigned char>(i << 4));  // bits 11..8 = 0, bits 7..4 = i
  }
  for (int i = 0; i < 13; ++i) bytes.push_back(8);  // follow bits 11..4
  bytes.push_back(0x00);  // code of symbol 0
  bytes.push_back(0x05);  // code of symbol 5
  bytes.push_back(0x1F);  // five value bits 00011, then padding
  RawTestContext t(bytes);
  // 0x4D4D makes the 16-bit codes read high byte first.
  t.ctx->byte_order = 0x4D4D;
  rawd_pentax_tree(t.ctx);
  rawd_get_bits(t.ctx, -1);
  // Leaves hold the symbol index, which decode_diff reads as a length.
  // First code: 00000000 -> symbol 0 (length 0, diff 0).
  EXPECT_EQ(rawd_decode_diff(t.ctx, t.ctx->huffman_nodes), 0);
  // Second code 0000 0101: symbol 5, then 5 value bits 00011 -> 3 - 32 + 1.
  EXPECT_EQ(rawd_decode_diff(t.ctx, t.ctx->huffman_nodes), -28);
  EXPECT_EQ(t.ctx->error_reported, 0u);
}

TEST(RawHuffman, TreeFromFileWithLongLengthsStaysInPool) {
  // 13 codes of 0xFFFF followed by 13 length bytes of 0x0F; the build must report an error instead
  // of running past the pool.
  std::vector<unsigned char> bytes(26, 0xFF);
  bytes.resize(39, 0x0F);
  RawTestContext t(bytes);
  t.ctx->byte_order = 0x4D4D;
  rawd_pentax_tree(t.ctx);
  EXPECT_EQ(t.ctx->error_reported, 1u);
}
}  // namespace
