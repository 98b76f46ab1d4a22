/*
 * Exercises the raw decoder's low-level helpers: byte-order-aware readers over an in-memory
 * stream, the bounded byte search, 64-bit time conversion, the colour-filter lookup for the 8 by 2
 * pattern and the 16 by 16 tile, and the failure paths for allocation, corrupt data and context
 * release. Each test builds a RawTestContext, sets fields of its ctx, then calls the helper. Reads
 * advance the stream, so the order of calls decides which bytes each read sees.
 */
#include "rawdecoder/RawReaders.h"
#include "tests/rawdecoder/RawTestStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// Byte-order values as stored in the context: with kII the readers assemble bytes low first, with
// kMM high first.
constexpr uint16_t kII = 0x4949;
constexpr uint16_t kMM = 0x4D4D;

TEST(RawReaders, PeekFollowsByteOrder) {
  RawTestContext t;
  const unsigned char b[4] = {0x12, 0x34, 0x56, 0x78};
  t.ctx->byte_order = kII;
  // Little-endian: bytes 12 34 give 0x3412, read from the given buffer rather than the stream.
  EXPECT_EQ(rawd_peek16(t.ctx, b), 0x3412);
  EXPECT_EQ(rawd_peek32(t.ctx, b), 0x78563412u);
  t.ctx->byte_order = kMM;
  EXPECT_EQ(rawd_peek16(t.ctx, b), 0x1234);
  EXPECT_EQ(rawd_peek32(t.ctx, b), 0x12345678u);
}

TEST(RawReaders, ReadBothOrders) {
  struct Case { uint16_t order; uint16_t v16; uint32_t v32; };
  const Case cases[] = {{kII, 0x0201, 0x06050403u}, {kMM, 0x0102, 0x03040506u}};
  for (const Case& c : cases) {
    RawTestContext t({1, 2, 3, 4, 5, 6});
    t.ctx->byte_order = c.order;
    EXPECT_EQ(rawd_read16(t.ctx), c.v16);
    EXPECT_EQ(rawd_read32(t.ctx), c.v32);
  }
}

TEST(RawReaders, ShortReadsYieldOnes) {
  RawTestContext t({0x12});
  t.ctx->byte_order = kMM;
  // Only one byte exists, so the missing low byte of the big-endian value comes back as 0xFF.
  // Later reads find nothing and yield all ones.
  EXPECT_EQ(rawd_read16(t.ctx), 0x12FF);
  EXPECT_EQ(rawd_read16(t.ctx), 0xFFFF);
  EXPECT_EQ(rawd_read32(t.ctx), 0xFFFFFFFFu);
}

TEST(RawReaders, ReadIntAndReal) {
  // The second argument of rawd_read_real and rawd_read_int is the field type code labelled beside
  // each group of bytes. Each call consumes that type's width, so the bytes must match the calls
  // one for one.
  RawTestContext t({0xFF, 0xFE,                    // SHORT 65534
                    0xFF, 0xFF, 0xFF, 0xFE,        // LONG
                    0, 0, 0, 3, 0, 0, 0, 4,        // RATIONAL 3/4
                    0xFF, 0xFE,                    // SSHORT -2
                    0xFF, 0xFF, 0xFF, 0xFD,        // SLONG -3
                    0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 4,  // SRATIONAL -1/4
                    0x3F, 0xC0, 0, 0,              // FLOAT 1.5
                    0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18,  // DOUBLE pi
                    0x2A,                          // BYTE
                    0x00, 0x07, 0xFF, 0xFF, 0xFF, 0xFF});
  t.ctx->byte_order = kMM;
  EXPECT_EQ(rawd_read_real(t.ctx, 3), 65534.0);
  EXPECT_EQ(rawd_read_real(t.ctx, 4), 4294967294.0);
  EXPECT_EQ(rawd_read_real(t.ctx, 5), 0.75);
  EXPECT_EQ(rawd_read_real(t.ctx, 8), -2.0);
  EXPECT_EQ(rawd_read_real(t.ctx, 9), -3.0);
  EXPECT_EQ(rawd_read_real(t.ctx, 10), -0.25);
  EXPECT_EQ(rawd_read_real(t.ctx, 11), 1.5);
  EXPECT_DOUBLE_EQ(rawd_read_real(t.ctx, 12), 3.141592653589793);
  EXPECT_EQ(rawd_read_real(t.ctx, 1), 42.0);
  // The last six bytes: 00 07 as type 3 gives 7, while FF FF FF FF as type 4 gives -1 here, where
  // rawd_read_real gave 4294967294 for the same type.
  EXPECT_EQ(rawd_read_int(t.ctx, 3), 7);
  EXPECT_EQ(rawd_read_int(t.ctx, 4), -1);
}

TEST(RawReaders, DoubleInLittleEndianFile) {
  RawTestContext t({0x18, 0x2D, 0x44, 0x54, 0xFB, 0x21, 0x09, 0x40});
  t.ctx->byte_order = kII;
  EXPECT_DOUBLE_EQ(rawd_read_real(t.ctx, 12), 3.141592653589793);
}

TEST(RawReaders, StreamLengthKeepsThePosition) {
  RawTestContext t({1, 2, 3, 4, 5, 6, 7});
  t.ctx->byte_order = kMM;
  EXPECT_EQ(rawd_read16(t.ctx), 0x0102);
  // Measured after a read: the next read16 still sees bytes 3 and 4, so the length query puts the
  // position back.
  EXPECT_EQ(rawd_stream_length(t.ctx), 7);
  EXPECT_EQ(rawd_read16(t.ctx), 0x0304);
}

TEST(RawReaders, ReadShortsSwapsAndReportsShortRead) {
  RawTestContext t({0x01, 0x02, 0x03, 0x04, 0x05});
  t.ctx->byte_order = kMM;
  uint16_t v[3] = {0, 0, 0};
  rawd_read_shorts(t.ctx, v, 3);
  EXPECT_EQ(v[0], 0x0102);
  EXPECT_EQ(v[1], 0x0304);
  // Five bytes fill two shorts; the third lacks a byte, which counts as one reported error.
  EXPECT_EQ(t.ctx->error_reported, 1u);
}

TEST(RawReaders, MemmemAndTime) {
  const unsigned char hay[] = "xxHEAPCCDRyy";
  const unsigned char needle[] = "HEAPCCDR";
  EXPECT_EQ(rawd_memmem(hay, 12, needle, 8), hay + 2);
  // The length bounds the search: nine bytes end before the needle's last byte, and four are
  // shorter than the needle.
  EXPECT_EQ(rawd_memmem(hay, 9, needle, 8), nullptr);
  EXPECT_EQ(rawd_memmem(hay, 4, needle, 8), nullptr);
  std::tm tm{};
  ASSERT_TRUE(rawd_gmtime(int64_t(4102444800), &tm));  // beyond 32-bit time
  EXPECT_EQ(tm.tm_year, 200);
  EXPECT_EQ(tm.tm_mon, 0);
  EXPECT_EQ(tm.tm_mday, 1);
}

TEST(RawFilterColours, BayerPatternRepeatsEightByTwo) {
  RawTestContext t;
  t.ctx->filter_pattern = 0x94949494;  // R G / G B
  t.ctx->top_margin = 3;               // margins matter only for the 16 x 16 tile
  EXPECT_EQ(rawd_filter_colour(t.ctx, 0, 0), 0);
  EXPECT_EQ(rawd_filter_colour(t.ctx, 0, 1), 1);
  EXPECT_EQ(rawd_filter_colour(t.ctx, 1, 0), 1);
  EXPECT_EQ(rawd_filter_colour(t.ctx, 1, 1), 2);
  t.ctx->filter_pattern = 0x16161616 ^ 0x0000F000;  // rows differ inside the 8-row tile
  // Moving 8k rows and 2k columns at once, for k from 1 to 3, must give the same colour at every
  // cell of one 8 by 2 block.
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 2; ++c)
      for (int k = 1; k < 4; ++k)
        EXPECT_EQ(rawd_filter_colour(t.ctx, r + 8 * k, c + 2 * k), rawd_filter_colour(t.ctx, r, c));
}

TEST(RawFilterColours, SixteenTileUsesMargins) {
  RawTestContext t;
  t.ctx->filter_pattern = 1;
  // A pattern value of 1 switches to the 16 by 16 tile, and (16, 16) wraps back to the colour of
  // (0, 0).
  EXPECT_EQ(rawd_filter_colour(t.ctx, 0, 0), 2);
  EXPECT_EQ(rawd_filter_colour(t.ctx, 0, 3), 3);
  EXPECT_EQ(rawd_filter_colour(t.ctx, 15, 15), 3);
  EXPECT_EQ(rawd_filter_colour(t.ctx, 16, 16), 2);
  // The margins are added before the tile lookup: row 14 plus 1 and column 13 plus 2 reach cell
  // (15, 15), which gave 3 above.
  t.ctx->top_margin = 1;
  t.ctx->left_margin = 2;
  EXPECT_EQ(rawd_filter_colour(t.ctx, 0, 0), 0);  // tile row 1, column 2
  EXPECT_EQ(rawd_filter_colour(t.ctx, 14, 13), 3);  // tile row 15, column 15
}

TEST(RawFailures, OutOfMemoryWritesTextAndThrows) {
  RawTestContext t;
  char text[256] = "";
  t.ctx->error_text = text;
  t.ctx->input_name = "CxRasterRAW";
  rawd_out_of_memory(t.ctx, text, "nothing()");  // non-null: nothing happens
  EXPECT_STREQ(text, "");
  try {
    rawd_calloc(t.ctx, size_t(1) << 40, 8, "canon_compressed_load_raw()");
    FAIL() << "no failure raised";
  } catch (const rawd_failure& f) {
    EXPECT_EQ(f.code(), 1);
  }
  EXPECT_STREQ(text, "CxRasterRAW: Out of memory in canon_compressed_load_raw()\n");
  // rawd_guarded_call returns the failure code when the callee raises and 0 when it returns
  // normally; a null pointer passed to rawd_out_of_memory is what raises.
  EXPECT_EQ(rawd_guarded_call(t.ctx, [](rawd_context* c) { rawd_out_of_memory(c, nullptr, "f()"); }), 1);
  EXPECT_EQ(rawd_guarded_call(t.ctx, [](rawd_context*) {}), 0);
}

TEST(RawFailures, OverflowingSizeProductIsRefused) {
  RawTestContext t;
  char text[64] = "";
  t.ctx->error_text = text;
  t.ctx->error_text_size = sizeof text;
  // SIZE_MAX / 2 times 4 wraps past size_t, and the product is refused with a failure rather than
  // allocating a wrapped size.
  EXPECT_THROW(rawd_calloc(t.ctx, SIZE_MAX / 2, 4, "x()"), rawd_failure);
  void* p = rawd_calloc(t.ctx, 10, 8, "x()");
  ASSERT_NE(p, nullptr);
  free(p);
}

TEST(RawFailures, CorruptDataReportedOnce) {
  RawTestContext t({1, 2});
  testing::internal::CaptureStderr();
  rawd_report_corrupt_data(t.ctx);
  rawd_report_corrupt_data(t.ctx);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "test: Corrupt data near 0x0\n");
  t.ctx->error_reported = 0;
  // Clearing the flag allows another report; a Getc at position 2 of two bytes reaches the end,
  // and the report then names end of file.
  t.stream.pos = 2;
  RawTestStream::Getc(&t.stream);
  testing::internal::CaptureStderr();
  rawd_report_corrupt_data(t.ctx);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "test: Unexpected end of file\n");
}

TEST(RawContext, InitSetsDefaultsAndFreeReleases) {
  RawTestContext t;
  EXPECT_EQ(t.ctx->opt_brightness, 1.0f);
  EXPECT_EQ(t.ctx->opt_gamma[0], 0.45);
  EXPECT_EQ(t.ctx->opt_gamma[1], 4.5);
  EXPECT_EQ(t.ctx->opt_aberration[3], 1.0);
  EXPECT_EQ(t.ctx->opt_flip, -1);
  EXPECT_EQ(t.ctx->opt_quality, -1);
  EXPECT_EQ(t.ctx->opt_fuji_rotate, 1);
  EXPECT_EQ(t.ctx->opt_colour_space, 1);
  EXPECT_EQ(t.ctx->opt_output_bits, 8);
  EXPECT_EQ(t.ctx->opt_grey_box[2], 0xFFFFFFFFu);
  EXPECT_EQ(t.ctx->opt_camera_matrix, -1);
  // Blocks hung on the context are released by rawd_free_context, which nulls image so the second
  // call has nothing left.
  t.ctx->image = static_cast<uint16_t(*)[4]>(rawd_calloc(t.ctx, 4, 8, "t()"));
  t.ctx->meta_block = static_cast<char*>(rawd_calloc(t.ctx, 4, 1, "t()"));
  rawd_free_context(t.ctx);
  rawd_free_context(t.ctx);  // a second release must be harmless
  EXPECT_EQ(t.ctx->image, nullptr);
}
}  // namespace
