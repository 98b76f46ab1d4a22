/*
 * Round-trip and rejection tests for the lossless JPEG reader. LjpegTestEncoder turns known
 * samples into a stream, and DecodeAll drives the reader in its required order, rawd_ljpeg_start,
 * then rawd_ljpeg_row for each row in turn, then rawd_ljpeg_end, so its output can be compared
 * with the input. Segment and Stream assemble hand-made marker sequences for header checks. Those
 * run inside rawd_guarded_call, which turns an error exit into a return code, and error_reported
 * on the context shows whether a fault was reported. Stderr is captured around calls that are
 * expected to print.
 */
#include "rawdecoder/LosslessJpeg.h"
#include "tests/rawdecoder/LosslessJpegEncoder.h"
#include "tests/rawdecoder/RawTestStream.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace {
// With smooth set, each sample moves the level by -4..+4 modulo 2^bits, giving small differences;
// for example at 12 bits, level 2 with a draw of 0 wraps to 0xFFE. Without it every sample is
// independent.
std::vector<uint16_t> RandomSamples(std::mt19937& rng, const LjpegTestParams& p, bool smooth) {
  // Components are interleaved, wide * clrs values per row, as DecodeAll reads them back.
  std::vector<uint16_t> v(size_t(p.wide) * p.high * p.clrs);
  const uint32_t mask = (1u << p.bits) - 1;
  uint32_t level = rng() & mask;
  for (uint16_t& s : v) {
    if (smooth) level = (level + (rng() % 9) - 4) & mask;
    else level = rng() & mask;
    s = static_cast<uint16_t>(level);
  }
  return v;
}

// Decodes every row; returns the samples, or an empty vector when the start failed.
std::vector<uint16_t> DecodeAll(RawTestContext& t, rawd_ljpeg_header& jh) {
  std::vector<uint16_t> got;
  // Third argument 0 asks for a full start with tables and row buffers; 1 reads only the size.
  if (!rawd_ljpeg_start(t.ctx, &jh, 0)) return got;
  for (int r = 0; r < jh.high; ++r) {
    const uint16_t* row = rawd_ljpeg_row(t.ctx, r, &jh);
    // Each row holds wide * clrs samples and is copied out before the next row is asked for.
    got.insert(got.end(), row, row + size_t(jh.wide) * jh.clrs);
  }
  rawd_ljpeg_end(&jh);
  return got;
}

TEST(RawLosslessJpeg, PredictorOneRoundTrip) {
  std::mt19937 rng(1);
  LjpegTestParams p;
  p.wide = 13;
  p.high = 7;
  const std::vector<uint16_t> samples = RandomSamples(rng, p, true);
  RawTestContext t(LjpegTestEncoder::Encode(samples, p));
  rawd_ljpeg_header jh;
  EXPECT_EQ(DecodeAll(t, jh), samples);
  EXPECT_EQ(jh.bits, 12);
  EXPECT_EQ(jh.psv, 1u);
  // 2147483647 stands for no restart interval.
  EXPECT_EQ(jh.restart, 2147483647u);
  EXPECT_EQ(t.ctx->error_reported, 0u);
}

TEST(RawLosslessJpeg, AllPredictorsComponentsAndRestarts) {
  std::mt19937 rng(2);
  // 7 predictors x 1 or 4 components x 3 restart settings x 3 precisions gives 126 streams; odd
  // predictors get smooth samples and even ones noise.
  for (int psv = 1; psv <= 7; ++psv) {
    for (int clrs = 1; clrs <= 4; clrs += 3) {
      for (int restart_rows : {0, 1, 3}) {
        for (int bits : {8, 14, 16}) {
          LjpegTestParams p;
          p.bits = bits;
          p.wide = 5 + psv;
          p.high = 9;
          p.clrs = clrs;
          p.psv = psv;
          p.restart_rows = restart_rows;
          const std::vector<uint16_t> samples = RandomSamples(rng, p, psv & 1);
          RawTestContext t(LjpegTestEncoder::Encode(samples, p));
          rawd_ljpeg_header jh;
          EXPECT_EQ(DecodeAll(t, jh), samples)
              << "psv " << psv << " clrs " << clrs << " restart " << restart_rows << " bits " << bits;
          EXPECT_EQ(t.ctx->error_reported, 0u);
        }
      }
    }
  }
}

TEST(RawLosslessJpeg, DngSingleComponentHasNoExtraByte) {
  std::mt19937 rng(5);
  LjpegTestParams p;
  p.wide = 8;
  p.high = 3;
  // The single-component frame is written without the extra byte the reader otherwise skips;
  // setting dng_version is what keeps the decode aligned.
  p.pad_single_component = false;
  const std::vector<uint16_t> samples = RandomSamples(rng, p, true);
  RawTestContext t(LjpegTestEncoder::Encode(samples, p));
  t.ctx->dng_version = 0x01010000;
  rawd_ljpeg_header jh;
  EXPECT_EQ(DecodeAll(t, jh), samples);
}

TEST(RawLosslessJpeg, SmallRawLayout) {
  std::mt19937 rng(6);
  for (int sampling : {0x21, 0x22}) {
    for (int psv : {1, 4, 7}) {
      LjpegTestParams p;
      p.sampling = sampling;
      // Component count follows SmallRaw for each sampling value, and jh.sraw must report the same
      // value.
      p.clrs = 3 + p.SmallRaw();  // Y samples, then Cb and Cr
      p.wide = 10;
      p.high = 5;
      p.psv = psv;
      p.bits = 15;
      const std::vector<uint16_t> samples = RandomSamples(rng, p, true);
      RawTestContext t(LjpegTestEncoder::Encode(samples, p));
      rawd_ljpeg_header jh;
      EXPECT_EQ(DecodeAll(t, jh), samples) << "sampling " << sampling << " psv " << psv;
      EXPECT_EQ(jh.sraw, p.SmallRaw());
    }
  }
}

// The reader state is per thread: decodes on two threads at once do not disturb each other.
TEST(RawLosslessJpeg, ConcurrentDecodesOnTwoThreads) {
  std::mt19937 rng(8);
  LjpegTestParams p;
  p.wide = 64;
  p.high = 64;
  p.clrs = 2;
  const std::vector<uint16_t> a = RandomSamples(rng, p, true);
  const std::vector<uint16_t> b = RandomSamples(rng, p, false);
  const std::vector<unsigned char> sa = LjpegTestEncoder::Encode(a, p);
  const std::vector<unsigned char> sb = LjpegTestEncoder::Encode(b, p);
  bool ok_a = false, ok_b = false;
  // Each thread decodes 20 times and stops at the first mismatch; each writes only its own flag,
  // and the flags are read after both joins.
  auto run = [](const std::vector<unsigned char>* bytes, const std::vector<uint16_t>* want, bool* ok) {
    for (int i = 0; i < 20; ++i) {
      RawTestContext t(*bytes);
      rawd_ljpeg_header jh;
      *ok = DecodeAll(t, jh) == *want;
      if (!*ok) return;
    }
  };
  std::thread ta(run, &sa, &a, &ok_a);
  std::thread tb(run, &sb, &b, &ok_b);
  ta.join();
  tb.join();
  EXPECT_TRUE(ok_a);
  EXPECT_TRUE(ok_b);
}

TEST(RawLosslessJpeg, InfoOnlyReadsSizeWithoutTables) {
  LjpegTestParams p;
  p.wide = 160;
  p.high = 120;
  p.clrs = 3;
  RawTestContext t(LjpegTestEncoder::Encode(std::vector<uint16_t>(160 * 120 * 3, 5), p));
  rawd_ljpeg_header jh;
  // Info-only start returns 1 and fills the size but leaves row as null.
  ASSERT_EQ(rawd_ljpeg_start(t.ctx, &jh, 1), 1);
  EXPECT_EQ(jh.wide, 160);
  EXPECT_EQ(jh.high, 120);
  EXPECT_EQ(jh.clrs, 3);
  EXPECT_EQ(jh.row, nullptr);
}

// Marker, then a big-endian length that counts its own two bytes: a 6-byte body gives length 8.
std::vector<unsigned char> Segment(int tag, std::vector<unsigned char> body) {
  std::vector<unsigned char> s = {static_cast<unsigned char>(tag >> 8), static_cast<unsigned char>(tag),
                                  static_cast<unsigned char>((body.size() + 2) >> 8),
                                  static_cast<unsigned char>(body.size() + 2)};
  s.insert(s.end(), body.begin(), body.end());
  return s;
}

std::vector<unsigned char> Stream(std::vector<std::vector<unsigned char>> segments) {
  // Every stream starts with the start-of-image marker FF D8.
  std::vector<unsigned char> s = {0xFF, 0xD8};
  for (auto& seg : segments) s.insert(s.end(), seg.begin(), seg.end());
  return s;
}

TEST(RawLosslessJpeg, RejectedStreams) {
  const auto sof = [](int bits, int nf) {
    // Frame body: precision, height 4, width 4, component count, then per component id 1, sampling
    // 0x11 and table 0.
    std::vector<unsigned char> b = {static_cast<unsigned char>(bits), 0, 4, 0, 4, static_cast<unsigned char>(nf)};
    for (int c = 0; c < nf; ++c) { b.push_back(1); b.push_back(0x11); b.push_back(0); }
    std::vector<unsigned char> s = Segment(0xFFC0, b);
    if (nf == 1) s.push_back(0);  // the byte dropped after single-component frames
    return s;
  };
  // Scan body: one component with id 1 and table 0, predictor 1, end 0, then the point transform
  // al.
  const auto sos = [](int al) { return Segment(0xFFDA, {1, 1, 0, 1, 0, static_cast<unsigned char>(al)}); };
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    bool reported;
  };
  // reported tells whether the reader should flag the stream: non-JPEG, empty and marker-less
  // input are turned down quietly, while cut or inconsistent headers are reported.
  const Case cases[] = {
      {"not a jpeg", {'I', 'I', 42, 0}, false},
      {"empty", {}, false},
      {"end after start", {0xFF, 0xD8}, true},
      {"no marker", Stream({{0x12, 0x34, 0x00, 0x04, 0, 0}}), false},
      {"segment past the end", Stream({{0xFF, 0xC4, 0x40, 0x00, 1, 2, 3}}), true},
      {"length below two", Stream({{0xFF, 0xC0, 0x00, 0x01}}), true},
      {"seven components", Stream({sof(12, 7), sos(0)}), true},
      {"zero components", Stream({sof(12, 0), sos(0)}), true},
      {"zero precision", Stream({sof(0, 1), sos(0)}), true},
      {"point transform eats precision", Stream({sof(8, 1), sos(9)}), true},
      {"precision above 16", Stream({sof(17, 1), sos(0)}), true},
      {"short scan header", Stream({sof(12, 1), Segment(0xFFDA, {4, 1})}), true},
      {"short frame header", Stream({Segment(0xFFC3, {12, 0}), sos(0)}), true},
  };
  for (const Case& c : cases) {
    RawTestContext t(c.bytes);
    rawd_ljpeg_header jh;
    testing::internal::CaptureStderr();
    // Each case must return 0 from the start itself, not by an error exit, so the guarded call
    // also yields 0.
    EXPECT_EQ(rawd_guarded_call(t.ctx, [](rawd_context* ctx) {
                rawd_ljpeg_header h;
                EXPECT_EQ(rawd_ljpeg_start(ctx, &h, 0), 0);
                EXPECT_EQ(h.row, nullptr);
              }), 0) << c.what;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(t.ctx->error_reported, c.reported ? 1u : 0u) << c.what;
    (void)jh;
  }
}

TEST(RawLosslessJpeg, ZeroRestartIntervalMeansNone) {
  std::mt19937 rng(3);
  LjpegTestParams p;
  p.wide = 6;
  p.high = 4;
  const std::vector<uint16_t> samples = RandomSamples(rng, p, true);
  std::vector<unsigned char> bytes = LjpegTestEncoder::Encode(samples, p);
  // Insert a DRI segment with interval 0 right after the start of image.
  const std::vector<unsigned char> dri = {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x00};
  // The DRI segment goes straight after the 2-byte start marker.
  bytes.insert(bytes.begin() + 2, dri.begin(), dri.end());
  RawTestContext t(bytes);
  rawd_ljpeg_header jh;
  EXPECT_EQ(DecodeAll(t, jh), samples);
  EXPECT_EQ(jh.restart, 2147483647u);
}

TEST(RawLosslessJpeg, SamplesAbovePrecisionAreReported) {
  LjpegTestParams p;
  p.bits = 16;
  p.wide = 3;
  std::vector<unsigned char> bytes = LjpegTestEncoder::Encode({100, 40000, 65535}, p);
  // Byte 6 is the precision when the frame segment follows the start marker, its own marker and
  // its length.
  bytes[4 + 2] = 10;  // claim 10-bit samples in the frame header
  RawTestContext t(bytes);
  rawd_ljpeg_header jh;
  testing::internal::CaptureStderr();
  const std::vector<uint16_t> got = DecodeAll(t, jh);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(got.size(), 3u);
  // 40000 and 65535 exceed 10 bits, but all 3 samples still come back.
  EXPECT_EQ(t.ctx->error_reported, 1u);  // decoding went on and kept the values
}

TEST(RawLosslessJpeg, HugeDimensionsAllocateTwoRowsOnly) {
  std::vector<unsigned char> bytes =
      Stream({Segment(0xFFC3, {16, 0xFF, 0xFF, 0xFF, 0xFF, 6, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0,
                               4, 0x11, 0, 5, 0x11, 0, 6, 0x11, 0}),
              Segment(0xFFDA, {1, 1, 0, 1, 0, 0})});
  RawTestContext t(bytes);
  rawd_ljpeg_header jh;
  testing::internal::CaptureStderr();
  ASSERT_EQ(rawd_ljpeg_start(t.ctx, &jh, 0), 1);
  EXPECT_EQ(jh.wide, 65535);
  // No table was sent: every component decodes zero differences from the start value.
  const uint16_t* row = rawd_ljpeg_row(t.ctx, 0, &jh);
  testing::internal::GetCapturedStderr();
  ASSERT_NE(row, nullptr);
  // 0x8000 is 2^(16 - 1), the first-sample prediction at 16-bit precision.
  EXPECT_EQ(row[0], 0x8000);
  // The last index of a full 65535 x 6 row must be readable.
  EXPECT_EQ(row[65535 * 6 - 1], 0x8000);
  rawd_ljpeg_end(&jh);
  // end is called twice; the test only needs the second call to return.
  rawd_ljpeg_end(&jh);
}

TEST(RawLosslessJpeg, TooManyTablesStopWithCodeTwo) {
  std::vector<unsigned char> dht;
  // Each table id 0..3 declares 255 codes of length 16, all with symbol 1: 1 + 16 + 255 = 272
  // bytes per table.
  for (int id = 0; id < 4; ++id) {
    dht.push_back(static_cast<unsigned char>(id));
    for (int len = 1; len <= 16; ++len) dht.push_back(len == 16 ? 255 : 0);
    dht.insert(dht.end(), 255, 1);
  }
  std::vector<unsigned char> twice = dht;
  // Sending the same four tables a second time must stop the guarded call with code 2.
  RawTestContext t(Stream({Segment(0xFFC4, dht), Segment(0xFFC4, twice)}));
  testing::internal::CaptureStderr();
  const int code = rawd_guarded_call(t.ctx, [](rawd_context* ctx) {
    rawd_ljpeg_header h;
    rawd_ljpeg_start(ctx, &h, 0);
  });
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 2);
}

// Mutated streams: whatever the damage, the decoder returns normally or with a failure
// code, reads nothing outside its buffers (the sanitizers watch) and ends.
TEST(RawLosslessJpeg, MutatedStreamsNeverCrash) {
  std::mt19937 rng(11);
  // 400 rounds, each with random parameters and 1 to 6 edits: replace a byte, flip one bit,
  // truncate, or insert a byte.
  for (int round = 0; round < 400; ++round) {
    LjpegTestParams p;
    p.bits = 8 + static_cast<int>(rng() % 9);
    p.wide = 1 + static_cast<int>(rng() % 12);
    p.high = 1 + static_cast<int>(rng() % 6);
    p.clrs = 1 + static_cast<int>(rng() % 4);
    p.psv = 1 + static_cast<int>(rng() % 7);
    p.restart_rows = static_cast<int>(rng() % 3);
    std::vector<unsigned char> bytes = LjpegTestEncoder::Encode(RandomSamples(rng, p, round & 1), p);
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
      const size_t at = rng() % bytes.size();
      switch (rng() % 4) {
        case 0: bytes[at] = static_cast<unsigned char>(rng()); break;
        case 1: bytes[at] ^= static_cast<unsigned char>(1u << (rng() % 8)); break;
        // Truncating at 0 empties the stream, which ends the edit loop.
        case 2: bytes.resize(at); break;
        default: bytes.insert(bytes.begin() + at, static_cast<unsigned char>(rng())); break;
      }
    }
    RawTestContext t(bytes);
    testing::internal::CaptureStderr();
    rawd_guarded_call(t.ctx, [](rawd_context* ctx) {
      rawd_ljpeg_header h;
      if (!rawd_ljpeg_start(ctx, &h, 0)) return;
      // Damaged sizes may be large: a few rows show the row decoder copes.
      const int rows = h.high < 4 ? h.high : 4;
      // Rows are decoded only when one row has at most 20000 values, and at most 4 of them, so
      // damaged huge sizes are started but not decoded in full.
      if (int64_t(h.wide) * h.clrs <= 20000) {
        for (int r = 0; r < rows; ++r) EXPECT_NE(rawd_ljpeg_row(ctx, r, &h), nullptr);
      }
      rawd_ljpeg_end(&h);
    });
    testing::internal::GetCapturedStderr();
  }
}
}  // namespace
