/*
 * Checks the Nikon, Pentax and Fuji raw loaders, several model probes and three thumbnail writers.
 * Loader tests build big-endian headers, tone curves or Huffman tables, and MSB-first difference
 * streams using the same two-column prediction that the decoders are expected to invert. They then
 * compare every visible pixel through LoaderRig. Probes are checked on zeroed and patterned
 * buffers, and writer output is captured through a temporary file. The hostile cases pass odd
 * sizes and mutated bytes to FuzzLoader.
 */
#include "rawdecoder/Huffman.h"
#include "tests/rawdecoder/LoaderTestRig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {
void Put16(std::vector<unsigned char>& out, unsigned v) {  // big-endian
  out.push_back(static_cast<unsigned char>(v >> 8));
  out.push_back(static_cast<unsigned char>(v & 0xFF));
}

// Returns the bit count of |d|. For example, 0 gives 0, 5 gives 3 and -8 gives 4.
int Category(int d) {
  int s = 0;
  while ((std::abs(d) >> s) != 0) ++s;
  return s;
}

// Writes the low Category(d) bits of d, mapping negatives as d + 2^s - 1. For example, -3 becomes
// 0 in 2 bits, and zero writes nothing.
void PutDiff(MsbBitWriter& w, int d) {
  const int s = Category(d);
  if (s) w.Put(static_cast<uint32_t>(d >= 0 ? d : d + (1 << s) - 1), s);
}

TEST(RawLoadNikon, HuffmanDifferencesThroughCurve) {
  // 12-bit set: lengths 2:1 3:5 4:1 ... 10:2 with the symbols in table order.
  const int counts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0};
  // Fourteen symbols fill the fourteen code slots given by the counts.
  const int symbols[] = {5, 4, 3, 6, 2, 7, 1, 0, 8, 9, 11, 10, 12, 0};
  std::map<int, std::pair<unsigned, int>> code;  // symbol -> (code, length)
  unsigned next = 0;
  int k = 0;
  // Codes are canonical: after each length the next code doubles. Symbol 5 gets 00, symbols 4, 3,
  // 6, 2 and 7 get 010 to 110, and symbol 1 gets 1110.
  for (int len = 1; len <= 16; ++len, next <<= 1)
    for (int i = 0; i < counts[len - 1]; ++i) code[symbols[k++]] = {next++, len};

  const int width = 8, height = 4;
  const std::vector<uint16_t> v = RandomValues(size_t(width) * height, 12, 22);
  std::vector<unsigned char> file = {0x10, 0x10};
  // The four starting predictors of 2048 match vpred below.
  for (int i = 0; i < 4; ++i) Put16(file, 2048);
  Put16(file, 0x1000);
  // 0x1000 curve entries follow the count, each tripling its index.
  for (int i = 0; i < 0x1000; ++i) Put16(file, (i * 3) & 0xFFFF);
  const uint32_t data_offset = static_cast<uint32_t>(file.size());
  MsbBitWriter w;
  // The first two columns predict from the same column two rows up, and the rest from two columns
  // to the left.
  int vpred[2][2] = {{2048, 2048}, {2048, 2048}}, hpred[2] = {0, 0};
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      const int target = v[r * width + c];
      const int base = c < 2 ? vpred[r & 1][c] : hpred[c & 1];
      const int d = target - base;
      if (c < 2) vpred[r & 1][c] = target;
      hpred[c & 1] = target;
      w.Put(code[Category(d)].first, code[Category(d)].second);
      PutDiff(w, d);
    }
  const std::vector<unsigned char> data = w.Finish();
  file.insert(file.end(), data.begin(), data.end());
  file.resize(file.size() + 4, 0);
  LoaderRig rig(file, width, height, width, height);
  rig.ctx->byte_order = 0x4D4D;
  rig.ctx->tiff_bps = 12;
  rig.ctx->data_offset = data_offset;
  rig.Run(rawd_nikon_compressed_loader);
  EXPECT_FALSE(rig.Reported());
  // Each decoded sample passes through the curve, so the expected value is v * 3.
  for (int i = 0; i < width * height; ++i) ASSERT_EQ(rig.At(i / width, i % width), v[i] * 3) << i;

  FuzzLoader(file, rawd_nikon_compressed_loader, [data_offset](LoaderRig& r) {
    r.ctx->byte_order = 0x4D4D;
    r.ctx->raw_width = 65535;
    r.ctx->raw_height = 3;
    r.ctx->width = 9;
    r.ctx->height = 20000;
    // 14-bit samples are set against a header written for 12 bits.
    r.ctx->tiff_bps = 14;
    r.ctx->data_offset = data_offset;
    r.ctx->meta_offset = 1;
    r.Allocate();
  }, false);
}

TEST(RawLoadPentax, TreeFromFileAndDifferences) {
  std::vector<unsigned char> file;
  // Thirteen big-endian code values are followed by their thirteen lengths of 4. Each category is
  // written as its own 4-bit code.
  for (int k = 0; k < 13; ++k) Put16(file, unsigned(k) << 8);  // 4-bit codes 0..12
  for (int k = 0; k < 13; ++k) file.push_back(4);
  const int width = 6, height = 3;
  const std::vector<uint16_t> v = RandomValues(size_t(width) * height, 12, 23);
  MsbBitWriter w;
  // The Pentax predictors start at 0.
  int vpred[2][2] = {}, hpred[2] = {};
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      const int base = c < 2 ? vpred[r & 1][c] : hpred[c & 1];
      const int d = v[r * width + c] - base;
      if (c < 2) vpred[r & 1][c] = v[r * width + c];
      hpred[c & 1] = v[r * width + c];
      w.Put(static_cast<uint32_t>(Category(d)), 4);
      PutDiff(w, d);
    }
  const std::vector<unsigned char> data = w.Finish();
  file.insert(file.end(), data.begin(), data.end());
  file.resize(file.size() + 4, 0);
  LoaderRig rig(file, width, height, width, height);
  rig.ctx->byte_order = 0x4D4D;
  // The tree must be read from the start of the file before the loader runs. Because Run is not
  // used, the image is allocated here.
  rig.Allocate();
  rawd_pentax_tree(rig.ctx);
  rawd_pentax_loader(rig.ctx);
  EXPECT_FALSE(rig.Reported());
  for (int i = 0; i < width * height; ++i) ASSERT_EQ(rig.At(i / width, i % width), v[i]) << i;
}

TEST(RawLoadNikon, E900RowsInterlacedOnPages) {
  const int width = 8, height = 4, raw_width = 10;
  const std::vector<uint16_t> v = RandomValues(size_t(width) * height, 10, 24);
  // Rows are split over two areas: one at offset 0 and one at offset 4096.
  std::vector<unsigned char> file(4096 + 2 * raw_width + 16, 0);
  const int stored_row[4] = {0, 2, 1, 3};
  for (int i = 0; i < height; ++i) {
    MsbBitWriter w;
    // Eight 10-bit samples fill exactly 10 bytes, which is raw_width.
    for (int c = 0; c < width; ++c) w.Put(v[stored_row[i] * width + c], 10);
    const std::vector<unsigned char> bytes = w.Finish();
    // Stored rows 0 and 1 hold image rows 0 and 2 at offsets 0 and 10. Stored rows 2 and 3 hold
    // image rows 1 and 3 at offsets 4096 and 4106.
    const size_t at = i < 2 ? size_t(i) * raw_width : 4096 + size_t(i - 2) * raw_width;
    std::copy(bytes.begin(), bytes.end(), file.begin() + at);
  }
  LoaderRig rig(file, raw_width, height, width, height);
  rig.Run(rawd_nikon_e900_loader);
  EXPECT_FALSE(rig.Reported());
  for (int i = 0; i < width * height; ++i) ASSERT_EQ(rig.At(i / width, i % width), v[i]) << i;
}

TEST(RawLoadFuji, DiagonalLayout) {
  const int fdw = 3, raw_width = 8, raw_height = 4;
  const std::vector<uint16_t> v = RandomValues(size_t(raw_width) * raw_height, 14, 25);
  std::vector<unsigned char> file;
  for (uint16_t s : v) Put16(file, s);
  for (int layout = 0; layout < 2; ++layout) {
    SCOPED_TRACE(layout);
    // The visible frame is 7 x 6, using fdw + raw_height columns and one fewer row.
    LoaderRig rig(file, raw_width, raw_height, fdw + raw_height, fdw + raw_height - 1);
    rig.ctx->byte_order = 0x4D4D;
    rig.ctx->fuji_diagonal_width = fdw;
    rig.ctx->fuji_layout = static_cast<uint32_t>(layout);
    rig.Run(fuji_load_raw);
    EXPECT_FALSE(rig.Reported());
    // Layout 0 reads 2 * fdw raw columns per row, and layout 1 reads fdw.
    const int wide = layout ? fdw : 2 * fdw;
    for (int row = 0; row < raw_height; ++row)
      for (int col = 0; col < wide; ++col) {
        // In layout 0, raw (0, 0) lands on (2, 0), (0, 1) on (2, 1), and (0, 2) on (1, 1).
        const int r = layout ? fdw - 1 - col + (row >> 1) : fdw - 1 + row - (col >> 1);
        const int c = layout ? col + ((row + 1) >> 1) : row + ((col + 1) >> 1);
        // Positions outside the visible frame are skipped.
        if (r < 0 || c < 0 || r >= rig.ctx->height || c >= rig.ctx->width) continue;
        ASSERT_EQ(rig.At(r, c), v[row * raw_width + col]) << row << "," << col;
      }
  }
}

TEST(RawModelProbes, AnswersFromFileContents) {
  std::vector<unsigned char> file(4096, 0);
  {
    LoaderRig rig(file, 0, 0, 0, 0);
    // On an all-zero buffer every probe is expected to answer 0.
    EXPECT_EQ(rawd_nikon_is_compressed(rig.ctx), 0);
    EXPECT_EQ(rawd_nikon_e995_probe(rig.ctx), 0);
    EXPECT_EQ(rawd_minolta_z2_probe(rig.ctx), 0);
    EXPECT_EQ(rawd_nikon_e2100_probe(rig.ctx), 0);
  }
  // With data_offset at 100, this sets byte 31 of the data.
  file[100 + 31] = 1;
  for (size_t i = 0; i < 2000; ++i) file[file.size() - 2000 + i] = "\x00\x55\xAA\xFF"[i % 4];
  file[3072 + 8] = 3;  // 0x32 with byte 20 = 2: E3700
  file[3072 + 20] = 2;
  LoaderRig rig(file, 0, 0, 0, 0);
  rig.ctx->data_offset = 100;
  EXPECT_EQ(rawd_nikon_is_compressed(rig.ctx), 1);
  EXPECT_EQ(rawd_nikon_e995_probe(rig.ctx), 1);
  EXPECT_EQ(rawd_minolta_z2_probe(rig.ctx), 1);
  rawd_nikon_3700_probe(rig.ctx);
  EXPECT_STREQ(rig.ctx->make, "NIKON");
  EXPECT_STREQ(rig.ctx->model, "E3700");

  // A 12 KiB buffer of 0xFF bytes is expected to satisfy the E2100 probe, while a 5-byte buffer
  // satisfies neither probe.
  std::vector<unsigned char> e2100(12 * 1024, 0xFF);
  LoaderRig yes(e2100, 0, 0, 0, 0);
  EXPECT_EQ(rawd_nikon_e2100_probe(yes.ctx), 1);
  LoaderRig tiny(std::vector<unsigned char>(5, 0xFF), 0, 0, 0, 0);
  EXPECT_EQ(rawd_nikon_e995_probe(tiny.ctx), 0);
  EXPECT_EQ(rawd_nikon_e2100_probe(tiny.ctx), 0);
}

// Runs a thumbnail writer into std::tmpfile, rewinds, and reads every byte back. fclose removes
// the temporary file.
std::string WriteThumb(LoaderRig& rig, rawd_thumb_fn fn) {
  FILE* f = std::tmpfile();
  fn(rig.ctx, f);
  std::rewind(f);
  std::string s;
  for (int ch; (ch = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(ch));
  std::fclose(f);
  return s;
}

TEST(RawThumbWriters, PpmLayerAndRollei) {
  std::vector<unsigned char> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  {
    LoaderRig rig(bytes, 0, 0, 0, 0);
    rig.ctx->thumb_width = 2;
    rig.ctx->thumb_height = 2;
    EXPECT_EQ(WriteThumb(rig, ppm_thumb), std::string("P6\n2 2\n255\n") +
                                              std::string(bytes.begin(), bytes.end()));
    // 2 x 2 pixels of three bytes each give a recorded length of 12.
    EXPECT_EQ(rig.ctx->thumb_length, 12u);
  }
  {
    LoaderRig rig(bytes, 0, 0, 0, 0);
    rig.ctx->thumb_width = 2;
    rig.ctx->thumb_height = 2;
    // Three planes of four bytes each. Output pixel 0 takes plane 1, then plane 0, then plane 2,
    // giving 5, 1, 9.
    rig.ctx->thumb_format = (3 << 5) | (1 << 8);  // three planes, first two swapped
    EXPECT_EQ(WriteThumb(rig, layer_thumb),
              std::string("P6\n2 2\n255\n") + std::string("\5\1\x9\6\2\xA\7\3\xB\x8\4\xC"));
  }
  {
    LoaderRig rig({0x12, 0x34}, 0, 0, 0, 0);
    rig.ctx->byte_order = 0x4D4D;
    rig.ctx->thumb_width = 1;
    rig.ctx->thumb_height = 1;
    const unsigned v = 0x1234;
    // The big-endian word 0x1234 splits into 5-6-5 fields scaled to bytes: 0xA0, 0x44 and 0x10.
    const std::string want = std::string("P6\n1 1\n255\n") + char((v << 3) & 0xFF) +
                             char(((v >> 5) << 2) & 0xFF) + char(((v >> 11) << 3) & 0xFF);
    EXPECT_EQ(WriteThumb(rig, rollei_thumb), want);
  }
  {
    // Two bytes stand in for a 300 x 200 thumbnail with seven planes, and each writer runs on it.
    LoaderRig rig({1, 2}, 0, 0, 0, 0);  // truncated and with an impossible plane count
    rig.ctx->thumb_width = 300;
    rig.ctx->thumb_height = 200;
    rig.ctx->thumb_format = 7 << 5;
    WriteThumb(rig, layer_thumb);
    WriteThumb(rig, ppm_thumb);
    WriteThumb(rig, rollei_thumb);
    EXPECT_TRUE(rig.Reported());
  }
}
}  // namespace

namespace {
TEST(RawLoadNikonPentaxFuji, HostileStreamsNeverFault) {
  std::vector<unsigned char> good;
  for (int i = 0; i < 300; ++i) good.push_back(static_cast<unsigned char>(i * 29 + 3));
  // A tree from the stream first, so the Pentax loader walks whatever the bytes describe.
  FuzzLoader(good, [](rawd_context* ctx) {
    rawd_pentax_tree(ctx);
    rawd_pentax_loader(ctx);
  }, [](LoaderRig& rig) {
    rig.ctx->raw_width = 65535;
    rig.ctx->width = 30;
    rig.ctx->height = 30000;
    rig.Allocate();
  }, false);
  FuzzLoader(good, rawd_nikon_e900_loader, [](LoaderRig& rig) {
    rig.ctx->raw_width = 65535;
    rig.ctx->width = 300;
    rig.ctx->height = 7;
    rig.Allocate();
  }, false);
  FuzzLoader(good, fuji_load_raw, [](LoaderRig& rig) {
    rig.ctx->raw_width = 4;
    rig.ctx->raw_height = 65535;
    // A diagonal width of 9 and a top margin, set over a raw frame that is 4 wide.
    rig.ctx->fuji_diagonal_width = 9;
    rig.ctx->top_margin = 3;
    rig.ctx->width = 40;
    rig.ctx->height = 39;
    rig.Allocate();
  });
  FuzzLoader(good, adobe_dng_load_raw_nc, [](LoaderRig& rig) {
    rig.ctx->raw_width = 50000;
    rig.ctx->raw_height = 65535;
    rig.ctx->tiff_bps = 14;
    rig.ctx->tiff_samples = 1;
    rig.ctx->width = 20;
    rig.ctx->height = 20;
    rig.ctx->top_margin = 2;
    rig.ctx->left_margin = 9;
    rig.Allocate();
  });
}
}  // namespace

namespace {
// Builds canonical codes like the test above, but a repeated symbol keeps its first code. The
// repeat still uses up a codeword, so later codes keep their positions.
std::map<int, std::pair<unsigned, int>> CanonicalCodes(const int counts[16], const int* symbols) {
  std::map<int, std::pair<unsigned, int>> code;
  unsigned next = 0;
  int k = 0;
  for (int len = 1; len <= 16; ++len, next <<= 1)
    for (int i = 0; i < counts[len - 1]; ++i, ++k)
      if (!code.count(symbols[k])) code[symbols[k]] = {next++, len};
      else ++next;
  return code;
}

TEST(RawLoadNikon, SplitRowSwitchesTreeAndWidensRange) {
  const int counts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0};
  // The trailing 0 repeats symbol 0, which keeps its length-5 code.
  const int before[] = {5, 4, 3, 6, 2, 7, 1, 0, 8, 9, 11, 10, 12, 0};
  // After the split, categories 0 to 5 get lengths 8, 7, 6, 5, 4 and 3, and category 12 gets
  // length 10.
  const int after[] = {0x39, 0x5A, 0x38, 0x27, 0x16, 5, 4, 3, 2, 1, 0, 11, 12, 12};
  const auto code0 = CanonicalCodes(counts, before);
  const auto code1 = CanonicalCodes(counts, after);
  const int width = 6, height = 4, split = 2;
  std::mt19937 rng(27);
  std::vector<int> v(size_t(width) * height);
  for (int i = 0; i < width * height; ++i) v[i] = 1000 + int(rng() % 31) - 15;  // steps the second tree can code
  // 4100 sits in the last row, which is coded with the second tree. Its difference of about 3100
  // is category 12.
  v[3 * width + 4] = 4100;  // above the 12-bit range: valid only after the split row

  std::vector<unsigned char> file = {0x44, 0x20};
  // The four starting predictors of 1000 match vpred below.
  for (int i = 0; i < 4; ++i) Put16(file, 1000);
  Put16(file, 2);     // two curve points: 0 at 0 and 8192 at 4096
  Put16(file, 0);
  Put16(file, 8192);
  // Zero-filling up to 562 places the split row number right after it, and the data starts after
  // that.
  file.resize(562, 0);
  Put16(file, split);
  const uint32_t data_offset = static_cast<uint32_t>(file.size());
  MsbBitWriter w;
  int vpred[2][2] = {{1000, 1000}, {1000, 1000}}, hpred[2] = {0, 0};
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      const int target = v[r * width + c];
      const int d = target - (c < 2 ? vpred[r & 1][c] : hpred[c & 1]);
      if (c < 2) vpred[r & 1][c] = target;
      hpred[c & 1] = target;
      const int cat = Category(d);
      // Rows from split onward are coded with the second table.
      const auto& table = r >= split ? code1 : code0;
      w.Put(table.at(cat).first, table.at(cat).second);
      if (cat) w.Put(static_cast<uint32_t>(d >= 0 ? d : d + (1 << cat) - 1), cat);
    }
  const std::vector<unsigned char> data = w.Finish();
  file.insert(file.end(), data.begin(), data.end());
  file.resize(file.size() + 4, 0);
  LoaderRig rig(file, width, height, width, height);
  rig.ctx->byte_order = 0x4D4D;
  rig.ctx->tiff_bps = 12;
  rig.ctx->data_offset = data_offset;
  rig.Run(rawd_nikon_compressed_loader);
  EXPECT_FALSE(rig.Reported());
  for (int i = 0; i < width * height; ++i) {
    const int expect = v[i] < 4096 ? 2 * v[i] : v[i];  // past the curve the entries stay as set
    ASSERT_EQ(rig.At(i / width, i % width), expect) << i;
  }
}
}  // namespace
