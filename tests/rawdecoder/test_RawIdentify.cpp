/*
 * Checks camera identification from raw bytes: headerless files recognised only by their length,
 * files with known header texts, and a synthetic header carrying make, model and sensor geometry.
 * Each test wraps a byte vector in RawTestContext, runs rawd_identify_camera_file or a matrix
 * lookup on its context, and reads back make, model, sizes, pattern, levels and matrices. Random
 * headers confirm that make and model stay terminated inside their arrays for any input.
 */
#include "rawdecoder/CameraTables.h"
#include "rawdecoder/rawd_output.h"
#include "tests/rawdecoder/RawTestStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {
// Builds a 512-byte header: a fixed six-byte prefix, 8 bytes of make, 8 of model, 16 zero bytes,
// then four big-endian 16-bit fields giving data offset 0x80, an unused field, width 0x40 and
// height 0x30.
std::vector<unsigned char> NokiaStyle(const char* make8, const char* model8) {
  std::vector<unsigned char> b = {0, 1, 0, 1, 0, 0x40};
  b.insert(b.end(), make8, make8 + 8);
  b.insert(b.end(), model8, model8 + 8);
  b.resize(b.size() + 16, 0);
  const unsigned char geometry[] = {0x00, 0x80, 0, 0, 0x00, 0x40, 0x00, 0x30};  // offset, -, w, h
  b.insert(b.end(), geometry, geometry + 8);
  b.resize(512, 0);
  return b;
}

TEST(RawIdentify, HeaderlessFileKnownBySizeTakesTheLaterRow) {
  // All bytes are zero, so no header text can match; only the length of 614400 identifies the
  // file.
  RawTestContext t(std::vector<unsigned char>(614400, 0));
  rawd_identify_camera_file(t.ctx);
  EXPECT_STREQ(t.ctx->make, "Kodak");
  EXPECT_STREQ(t.ctx->model, "KAI-0340");
  EXPECT_EQ(t.ctx->raw_count, 0u);  // no loader for it in this build
  EXPECT_EQ(t.ctx->flip, 0);
}

TEST(RawIdentify, UnknownOrEmptyFilesAreNotRaw) {
  // Empty, tiny and unmatched lengths all leave make empty, raw_count 0 and flip 0.
  for (size_t size : {size_t(0), size_t(3), size_t(1000)}) {
    RawTestContext t(std::vector<unsigned char>(size, 0x11));
    rawd_identify_camera_file(t.ctx);
    EXPECT_EQ(t.ctx->raw_count, 0u) << size;
    EXPECT_STREQ(t.ctx->make, "");
    EXPECT_EQ(t.ctx->flip, 0);
  }
}

TEST(RawIdentify, HeaderTexts) {
  struct Case { const char* head; const char* make; const char* model; unsigned raw_count; };
  const Case cases[] = {{"qktk", "Apple", "QuickTake 100", 1},
                        {"qktn", "Apple", "QuickTake 150", 0},
                        {"PXN", "Logitech", "Fotoman Pixtura", 0}};
  for (const Case& c : cases) {
    std::vector<unsigned char> b(64, 0);
    std::memcpy(b.data(), c.head, std::strlen(c.head));
    RawTestContext t(b);
    rawd_identify_camera_file(t.ctx);
    EXPECT_STREQ(t.ctx->make, c.make);
    EXPECT_STREQ(t.ctx->model, c.model);
    // Every recognised header text gets the JPEG thumbnail writer, even those with no raw loader.
    EXPECT_EQ(t.ctx->thumbnail_writer, &jpeg_thumb);
    EXPECT_EQ(t.ctx->raw_count, c.raw_count) << c.model;  // no loader known for the others
  }
}

TEST(RawIdentify, RandomHeadersNeverCrash) {
  std::mt19937 rng(4);
  const char* const prefixes[] = {"", "qktk", "PXN", "II", "MM", "FUJIFILM", "\0\1\0\1\0@"};
  for (int round = 0; round < 200; ++round) {
    std::vector<unsigned char> b(rng() % 80);
    for (unsigned char& c : b) c = static_cast<unsigned char>(rng());
    const char* p = prefixes[round % 7];
    // The Nokia prefix begins with a NUL, which would end the string-copy loop below at once, so
    // it is copied byte by byte instead.
    if (round % 7 == 6) {
      const unsigned char nokia[6] = {0, 1, 0, 1, 0, 0x40};
      for (size_t i = 0; i < 6 && i < b.size(); ++i) b[i] = nokia[i];
    } else {
      for (size_t i = 0; p[i] && i < b.size(); ++i) b[i] = static_cast<unsigned char>(p[i]);
    }
    RawTestContext t(b);
    rawd_identify_camera_file(t.ctx);
    // Whatever the bytes, make and model must stay NUL-terminated within their arrays.
    EXPECT_LT(std::strlen(t.ctx->make), sizeof t.ctx->make);
    EXPECT_LT(std::strlen(t.ctx->model), sizeof t.ctx->model);
  }
}

TEST(RawIdentify, MakerAndModelNormalised) {
  RawTestContext t(NokiaStyle("xOLYMPUS", "OLYMPUS "));
  rawd_identify_camera_file(t.ctx);
  EXPECT_STREQ(t.ctx->make, "OLYMPUS");
  EXPECT_STREQ(t.ctx->model, "OLYMPUS");  // trimmed first, so no blank follows the maker
  // Trailing blanks are trimmed, and a model that repeats the maker (in any letter case) loses
  // that prefix: "canon G1" becomes "G1".
  RawTestContext u(NokiaStyle("Canon   ", "canon G1"));
  rawd_identify_camera_file(u.ctx);
  EXPECT_STREQ(u.ctx->make, "Canon");
  EXPECT_STREQ(u.ctx->model, "G1");
  EXPECT_EQ(u.ctx->raw_width, 0x40);
  EXPECT_EQ(u.ctx->raw_height, 0x30);
  EXPECT_EQ(u.ctx->data_offset, 0x80u);
  EXPECT_STREQ(u.ctx->colour_letters, "RGBG");
}

TEST(RawIdentify, CameraRows) {
  RawTestContext t(NokiaStyle("Canon   ", "Canon 60"));  // model after the maker: "60"
  rawd_identify_camera_file(t.ctx);
  EXPECT_STREQ(t.ctx->model, "60");
  RawTestContext u(NokiaStyle("OLYMPUS ", "E-330   "));
  rawd_identify_camera_file(u.ctx);
  EXPECT_STREQ(u.ctx->model, "E-330");
  // The E-330 row trims 30 from the raw width of 0x40.
  EXPECT_EQ(u.ctx->width, 0x40 - 30);
  EXPECT_EQ(u.ctx->filter_pattern, 0u);  // taken from the EXIF pattern, none here
  EXPECT_STREQ(u.ctx->colour_letters, "RGBG");
}

TEST(RawIdentify, ColourMatrixLookup) {
  RawTestContext t;
  t.ctx->colour_count = 3;
  t.ctx->raw_colour_only = 1;
  // An unknown camera changes nothing, so raw_colour_only stays set.
  rawd_lookup_colour_matrix(t.ctx, "NoSuch", "Camera");
  EXPECT_EQ(t.ctx->raw_colour_only, 1u);
  rawd_lookup_colour_matrix(t.ctx, "SONY", "DSLR-A900");
  EXPECT_EQ(t.ctx->black_level, 254u);
  EXPECT_EQ(t.ctx->saturation_level, 8190u);
  EXPECT_EQ(t.ctx->raw_colour_only, 0u);
  rawd_lookup_colour_matrix(t.ctx, "Canon", "EOS 5D Mark II");
  EXPECT_EQ(t.ctx->black_level, 254u);  // a zero black in the row keeps the old value
  EXPECT_EQ(t.ctx->saturation_level, 15600u);
}

TEST(RawIdentify, FixedMatrices) {
  RawTestContext t;
  t.ctx->colour_count = 3;
  t.ctx->raw_colour_only = 1;
  // Index 0 fills a three-colour matrix; index 3 with four colours writes the fourth column as
  // well.
  rawd_fixed_colour_matrix(t.ctx, 0);
  EXPECT_EQ(t.ctx->raw_colour_only, 0u);
  EXPECT_FLOAT_EQ(t.ctx->rgb_from_camera[1][1], 1.4816f);
  EXPECT_FLOAT_EQ(t.ctx->rgb_from_camera[2][2], 0.9113f);
  t.ctx->colour_count = 4;
  rawd_fixed_colour_matrix(t.ctx, 3);
  EXPECT_FLOAT_EQ(t.ctx->rgb_from_camera[2][3], -1.818705f);
  EXPECT_FLOAT_EQ(t.ctx->rgb_from_camera[1][0], 1.405365f);
}

TEST(RawIdentify, SizeTableIsComplete) {
  // Pins the number of size-table rows, so adding or dropping a row must update this count.
  EXPECT_EQ(rawd_file_size_count, 68);
}
}  // namespace
