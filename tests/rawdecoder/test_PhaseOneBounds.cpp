// Phase One corrections and black levels from hostile files: the work stays bounded by the
// frame, and values from the file cannot overflow.
#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/rawd_loaders2.h"
#include "tests/rawdecoder/LoaderTestRig.h"
#include "tests/rawdecoder/PhaseOneMetaBlock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {
using namespace tiffbytes;

void Fill(LoaderRig& rig, int base) {
  rig.Allocate();
  for (int r = 0; r < rig.ctx->height; ++r)
    for (int c = 0; c < rig.ctx->width; ++c) rawd_loader::Place(rig.ctx, r, c, unsigned(base + 7 * r + c));
}

double Seconds(LoaderRig& rig, rawd_load_raw_fn fn) {
  const auto start = std::chrono::steady_clock::now();
  rig.Run(fn);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Bytes Cubic(float p0) {
  Bytes b;
  for (float p : {p0, 0.0f, 0.0f, 0.0f}) LeFloat(b, p);
  return b;
}
}  // namespace

// Cases that would each take the decode seconds to minutes: every one applies what a frame
// needs and refuses the rest with a text.
TEST(PhaseOneBounds, RepeatedOrOversizedListsAreRefused) {
  struct Case {
    const char* name;
    Bytes meta;
    int expect_first;  // sample (0, 0) after the corrections
  };
  std::vector<std::pair<uint32_t, Bytes>> repeated;
  for (int i = 0; i < 200; ++i) repeated.push_back({0x41A, Cubic(3)});
  Bytes columns;
  for (int i = 0; i < 5000; ++i)
    for (unsigned v : {unsigned(i % 8), 0u, 131u, 0u}) Le16(columns, v);
  const Case cases[] = {
      {"200 curves", MetaBlock(repeated, 200), 103},
      {"count past the block", MetaBlock({{0x41A, Cubic(3)}}, 100000000), 100},
      {"more column mends than columns", MetaBlock({{0x400, columns}}, 1), -1},
  };
  for (const Case& c : cases) {
    LoaderRig rig(c.meta, 8, 600, 8, 600);
    Fill(rig, 100);
    char text[200] = {};
    rig.ctx->error_text = text;
    rig.ctx->error_text_size = sizeof text;
    rig.ctx->meta_length = uint32_t(c.meta.size());
    EXPECT_LT(Seconds(rig, phase_one_correct), 0.5) << c.name;
    EXPECT_NE(std::string(text).find("refused"), std::string::npos) << c.name << ": " << text;
    if (c.expect_first >= 0) {
      EXPECT_EQ(rig.At(0, 0), c.expect_first) << c.name;
    }
  }
}

// The linearisation looks each sample up in a column band; with unsorted table values the
// first entry above the sample decides. Reference: the plain linear search.
TEST(PhaseOneBounds, LinearisationMatchesTheLinearSearchOnUnsortedTables) {
  const unsigned xs[2][5] = {{40, 90, 60, 300, 200}, {10, 500, 80, 120, 700}};
  const float ys[2][5] = {{0.1f, 0.4f, 0.2f, 0.9f, 0.5f}, {0.3f, 0.6f, 0.05f, 0.7f, 0.2f}};
  Bytes lin;
  for (uint32_t v : {0u, 5u, 5u, 1u, 1u, 0u, 0u, 0u, 0u}) Le32(lin, v);
  Le16(lin, 0);
  for (const auto& band : ys)
    for (float f : band) LeFloat(lin, f);
  for (const auto& band : xs)
    for (unsigned x : band) Le16(lin, x);
  // The entry's payload is the table itself: nine sizes, then the selector (tag_21a is 0).
  const Bytes meta = MetaBlock({{0x412, lin}}, 1);
  const int width = 6, height = 4;
  LoaderRig rig(meta, width, height, width, height);
  rig.Allocate();
  std::vector<int> before;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      const int v = 30 * r * width + 37 * c + 20;  // 20 .. 700: below, inside and above the tables
      rawd_loader::Place(rig.ctx, r, c, unsigned(v));
      before.push_back(v);
    }
  rig.ctx->meta_length = uint32_t(meta.size());
  rig.Run(phase_one_correct);
  const double x[10] = {40, 90, 60, 300, 200, 10, 500, 80, 120, 700};
  const double y[10] = {0.1f, 0.4f, 0.2f, 0.9f, 0.5f, 0.3f, 0.6f, 0.05f, 0.7f, 0.2f};
  auto X = [&](long k) { return k >= 0 && k < 10 ? x[k] : 0.0; };
  auto Y = [&](long k) { return k >= 0 && k < 10 ? y[k] : 0.0; };
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      double cfrac = double(c) * 1 / width;
      const int cip = int(cfrac);
      cfrac -= cip;
      const double num = before[size_t(r) * width + c] * 0.5;
      double mult[2];
      for (int i = cip; i < cip + 2; ++i) {
        long k = 0;
        int j = 0;
        for (; j < 5; ++j) {
          k = 5L * i + j;
          if (num < X(k)) break;
        }
        const double frac = (j == 0 || j == 5) ? 0 : (X(k) - num) / (X(k) - X(k - 1));
        mult[i - cip] = Y(k - 1) * frac + Y(k) * (1 - frac);
      }
      const double v = ((mult[0] * (1 - cfrac) + mult[1] * cfrac) * r + num) * 2;
      EXPECT_EQ(rig.At(r, c), int(v)) << r << "," << c;
    }
}

// A long table no longer costs its length per pixel.
TEST(PhaseOneBounds, LongLinearisationTableStaysFast) {
  const unsigned n = 30000;
  Bytes lin;
  for (uint32_t v : {0u, n, 0u, 1u, 1u, 0u, 0u, 0u, 0u}) Le32(lin, v);
  Le16(lin, 0);
  for (unsigned i = 0; i < n; ++i) LeFloat(lin, 0.0f);
  for (unsigned i = 0; i < n; ++i) Le16(lin, 60000 + i % 7);
  const Bytes meta = MetaBlock({{0x412, lin}}, 1);
  LoaderRig rig(meta, 200, 200, 200, 200);
  Fill(rig, 1000);
  rig.ctx->meta_length = uint32_t(meta.size());
  EXPECT_LT(Seconds(rig, phase_one_correct), 1.0);
  EXPECT_EQ(rig.At(3, 5), 1000 + 21 + 5);  // zero multipliers keep the sample
}

// A black of 0x80000000 from the file: no signed overflow (UBSan would stop here), samples
// clip and the saturation stays positive.
TEST(PhaseOneBounds, ExtremeBlackLevelsDoNotOverflow) {
  for (int black : {INT_MIN, INT_MAX, -1}) {
    Bytes p1c;
    Le32(p1c, 0);  // one row offset
    Bytes row;
    for (int i = 0; i < 8; ++i) row.push_back(0xFF);
    Bytes bytes = p1c;
    bytes.insert(bytes.end(), row.begin(), row.end());
    LoaderRig rig(bytes, 4, 1, 4, 1);
    rig.ctx->strip_offset = 0;
    rig.ctx->data_offset = 4;
    rig.ctx->phase_one.black = black;
    rig.Run(phase_one_load_raw_c);
    EXPECT_GE(rig.ctx->saturation_level, 1u) << black;
    EXPECT_LE(rig.ctx->saturation_level, 0xFFFCu + 0x80000000u) << black;
  }
}
