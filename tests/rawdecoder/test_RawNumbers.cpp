// Numbers from camera files: reals that are no number count as absent where they are read,
// and every conversion of a real to an integer is defined for every input.
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/RawNumbers.h"
#include "rawdecoder/RawReaders.h"
#include "tests/rawdecoder/RawTestStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {
// Checks two rules for reals taken from camera data. First, every conversion of a double to an
// integer has a defined result, including for NaN, infinities and values beyond the target range.
// Second, reads from binary fields, scanned text and parsed text turn a value that is not a
// finite, usable number into 0.0 or a refusal. The binary tests build byte streams with
// RawTestContext and read them back through the context, so the stream position after a rejected
// value is checked too.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(RawNumbers, ConversionsToIntegersAreTotal) {
  // One input and its expected result under each conversion. The table shows that values truncate
  // toward zero, clamp to the target's range, and that NaN gives 0.
  struct Case {
    double v;
    int as_int;
    int64_t as_int64;
    uint32_t as_u32;
    int clip16;
  };
  // For example, 4294967295.5 fits in int64 and truncates to 4294967295, but it exceeds int and
  // uint32, so those saturate. -2.9 becomes -2 for the signed targets and 0 for uint32 and clip16,
  // whose range is 0 to 65535. 2^63 is one past INT64_MAX and saturates.
  const Case cases[] = {
      {kNaN, 0, 0, 0, 0},
      {kInf, INT32_MAX, INT64_MAX, UINT32_MAX, 65535},
      {-kInf, INT32_MIN, INT64_MIN, 0, 0},
      {1e30, INT32_MAX, INT64_MAX, UINT32_MAX, 65535},
      {-1e30, INT32_MIN, INT64_MIN, 0, 0},
      {9223372036854775808.0, INT32_MAX, INT64_MAX, UINT32_MAX, 65535},  // 2^63
      {4294967295.5, INT32_MAX, 4294967295, UINT32_MAX, 65535},
      {65535.5, 65535, 65535, 65535, 65535},
      {41.9, 41, 41, 41, 41},
      {-2.9, -2, -2, 0, 0},
      {0.0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The streamed value names the failing input in the gtest message.
    EXPECT_EQ(rawnum::saturate<int>(c.v), c.as_int) << c.v;
    EXPECT_EQ(rawnum::saturate<int64_t>(c.v), c.as_int64) << c.v;
    EXPECT_EQ(rawnum::saturate<uint32_t>(c.v), c.as_u32) << c.v;
    EXPECT_EQ(rawnum::clip16(c.v), c.clip16) << c.v;
  }
}

// Each value is followed by the 16-bit marker 0xBEEF, so the stream position after the read
// is checked too.
TEST(RawReaders, RealsThatAreNoNumberReadAsZero) {
  // type is the code handed to rawd_read_real; each case's name says which kind of field its code
  // stands for.
  struct Case {
    const char* what;
    int type;
    std::vector<unsigned char> bytes;
  };
  // The last case is a finite double that only fails when narrowed to float, so the range check
  // covers float as well as non-finite values.
  const Case cases[] = {
      {"rational over zero", 5, {0, 0, 0, 112, 0, 0, 0, 0}},
      {"rational zero over zero", 5, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"signed rational over zero", 10, {0xFF, 0xFF, 0xFF, 0xFD, 0, 0, 0, 0}},
      {"float NaN", 11, {0x7F, 0xC0, 0, 0}},
      {"float infinity", 11, {0xFF, 0x80, 0, 0}},
      {"double infinity", 12, {0x7F, 0xF0, 0, 0, 0, 0, 0, 0}},
      {"double beyond float range", 12, {0x48, 0x10, 0, 0, 0, 0, 0, 0}},  // about 1.1e39
  };
  for (const Case& c : cases) {
    // Copied so the two marker bytes can be appended without changing the table.
    std::vector<unsigned char> bytes = c.bytes;
    bytes.push_back(0xBE);
    bytes.push_back(0xEF);
    RawTestContext t(bytes);
    // Under this byte order the appended bytes 0xBE, 0xEF read back as 0xBEEF.
    t.ctx->byte_order = 0x4D4D;
    EXPECT_EQ(rawd_read_real(t.ctx, c.type), 0.0) << c.what;
    // Reading the marker proves that the rejected value still consumed exactly its own bytes.
    EXPECT_EQ(rawd_read16(t.ctx), 0xBEEF) << c.what;
  }
}

TEST(RawReaders, FieldOfRealsIsReadWholeOrNotAtAll) {
  // A field of three rationals followed by the marker; the first block asserts they read as 0.5,
  // 0.25 and 0.75.
  const std::vector<unsigned char> sound = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 4,
                                            0xBE, 0xEF};
  std::vector<unsigned char> broken = sound;
  broken[15] = 0;  // the second rational becomes 1/0
  {
    RawTestContext t(sound);
    t.ctx->byte_order = 0x4D4D;
    // Prefilled with 9 so that any write into the array is visible.
    double values[3] = {9, 9, 9};
    // The same call fills a double array here and a float array below.
    ASSERT_TRUE(rawd_read_reals(t.ctx, 5, values, 3));
    EXPECT_EQ(values[0], 0.5);
    EXPECT_EQ(values[1], 0.25);
    EXPECT_EQ(values[2], 0.75);
    EXPECT_EQ(rawd_read16(t.ctx), 0xBEEF);
  }
  {
    RawTestContext t(broken);
    t.ctx->byte_order = 0x4D4D;
    float values[3] = {9, 9, 9};
    EXPECT_FALSE(rawd_read_reals(t.ctx, 5, values, 3));
    // Even the first rational, which is valid, is left unwritten when a later one fails.
    for (float v : values) EXPECT_EQ(v, 9.0f);
    EXPECT_EQ(rawd_read16(t.ctx), 0xBEEF);  // past all three either way
  }
}

// The stream's scanf reads numbers in texts; "nan" and "inf" are numbers to it, not to us.
TEST(RawReaders, ScannedRealsMustBeUsableNumbers) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fputs("1.5 nan inf 1e39 -2.25 x", f);
  std::rewind(f);
  RawTestContext t;
  // Routes reads through the stdio operations so that rawd_scan_real reads from the temporary
  // FILE.
  t.ctx->io_ops = &rawd_stdio_ops;
  t.ctx->io_stream = f;
  // Expected results for the six tokens in order. "1e39" is refused because it exceeds float
  // range, and v keeps 7 whenever the call returns false.
  const bool expected[] = {true, false, false, false, true, false};
  const float values[] = {1.5f, 7, 7, 7, -2.25f, 7};
  for (size_t i = 0; i < sizeof expected; ++i) {
    // Reset on every pass so a refused token shows v left untouched.
    float v = 7;
    EXPECT_EQ(rawd_scan_real(t.ctx, &v), expected[i]) << i;
    EXPECT_EQ(v, values[i]) << i;
  }
  std::fclose(f);
}

TEST(RawParse, TextNumbersThatAreNoUsableNumberAreAbsent) {
  EXPECT_EQ(rawd_parse_number(" +2.5"), 2.5);
  // None of these texts is a usable number, and each yields 0.0, the same value an absent number
  // has.
  for (const char* text : {"nan", "inf", "-inf", "1e39", "1e400", "", "x"}) EXPECT_EQ(rawd_parse_number(text), 0.0) << text;
  // rawd_parse_bits_float reinterprets a 32-bit pattern as a float; the last two patterns are
  // expected to come back as 0.0.
  EXPECT_EQ(rawd_parse_bits_float(0x3FC00000u), 1.5f);
  EXPECT_EQ(rawd_parse_bits_float(0x7FC00000u), 0.0f);
  EXPECT_EQ(rawd_parse_bits_float(0xFF800000u), 0.0f);
}

TEST(RawParse, IntegersOutsideTheirRangeAreRefused) {
  struct Case {
    const char* text;
    int64_t lowest, highest;
    bool ok;
    int64_t value;
  };
  // "12.7" is accepted and truncated to 12. "4294967296" is one past UINT32_MAX and is refused,
  // and "-1" lies below lowest 0. "1e30" and "-1e30" are beyond int64 even with the widest range.
  const Case cases[] = {
      {"4000000000", 0, UINT32_MAX, true, 4000000000},
      {"4294967296", 0, UINT32_MAX, false, 0},
      {"70000", 0, 0xFFFF, false, 0},
      {"12.7", 0, 100, true, 12},
      {"-1", 0, 10, false, 0},
      {"1e30", INT64_MIN, INT64_MAX, false, 0},
      {"-1e30", INT64_MIN, INT64_MAX, false, 0},
      {"1700000000", INT64_MIN, INT64_MAX, true, 1700000000},
      {"nan", INT64_MIN, INT64_MAX, false, 0},
      {"abc", 0, 10, false, 0},
  };
  for (const Case& c : cases) {
    // -7 marks the slot; it is compared only when the parse succeeds, so the test makes no demand
    // on v after a refusal.
    int64_t v = -7;
    EXPECT_EQ(rawd_parse_integer(c.text, c.lowest, c.highest, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

}  // namespace
