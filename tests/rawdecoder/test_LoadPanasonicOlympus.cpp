/*
 * Checks the Panasonic and Olympus compressed loaders against in-test encoders that write streams
 * matching the decoders' reading order. PanasonicFrame generates 14-sample groups and hands every
 * field to PanasonicWriter, which places the bits back to front in 16384-byte blocks; Stream then
 * rotates each block by a split the loader learns from loader_flags. OlympusStream encodes each
 * sample as a prediction error with adaptive bit widths that depend on per-parity state kept
 * within each row. Each decoder must reproduce the frame exactly, and then runs under FuzzLoader
 * with oversized geometry.
 */
#include "tests/rawdecoder/LoaderTestRig.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
// Writes values where the Panasonic reader will look for them: positions run backwards
// through 16384-byte blocks, each stored rotated by `split` bytes.
class PanasonicWriter {
 public:
  // pos_ counts down modulo 0x20000 bits (one 16384-byte block). Starting at 0 opens a new block
  // of 0x4001 bytes, whose spare last byte Stream never copies. For the first 8-bit Put, pos_
  // becomes 0x1FFF8 and the byte index is 0x3FFF ^ 0x3FF0 = 0x0F. Bits of the value go in least
  // significant first, starting at bit pos_ & 7 of that byte.
  void Put(unsigned value, int n) {
    if (pos_ == 0) blocks_.emplace_back(0x4001, 0);
    pos_ = (pos_ - unsigned(n)) & 0x1FFFF;
    std::vector<unsigned char>& block = blocks_.back();
    const unsigned byte = (pos_ >> 3) ^ 0x3FF0;
    for (int k = 0; k < n; ++k) {
      const unsigned bit = (pos_ & 7) + unsigned(k);
      unsigned char& b = block[byte + bit / 8];
      if ((value >> k) & 1) b = static_cast<unsigned char>(b | (1u << (bit % 8)));
    }
  }
  // Each block is emitted from byte `split` to its end, then its first `split` bytes, so the
  // decoder must undo that rotation.
  std::vector<unsigned char> Stream(unsigned split) const {
    std::vector<unsigned char> out;
    for (const std::vector<unsigned char>& b : blocks_) {
      out.insert(out.end(), b.begin() + split, b.begin() + 0x4000);
      out.insert(out.end(), b.begin(), b.begin() + split);
    }
    return out;
  }

 private:
  unsigned pos_ = 0;
  std::vector<std::vector<unsigned char>> blocks_;
};

// Encodes rows of 14-sample groups with shift 0: each group's first sample of a parity is
// sent whole, later ones as steps of at most 127.
std::vector<uint16_t> PanasonicFrame(int width, int height, unsigned seed, PanasonicWriter& w) {
  std::mt19937 rng(seed);
  std::vector<uint16_t> v(size_t(width) * height);
  for (int r = 0; r < height; ++r) {
    int pred[2] = {0, 0};
    for (int col = 0; col < width; ++col) {
      // i is the position within the 14-column group; before positions 2, 5, 8 and 11 a 2-bit
      // shift field of 0 is written.
      const int i = col % 14;
      if (i % 3 == 2) w.Put(0, 2);  // shift 4 >> 3 = 0
      int t;
      if (i < 2) {
        t = 200 + int(rng() % 2800);
        // Group starts go as 12 bits, high 8 then low 4, and are kept in 200..2999.
        w.Put(unsigned(t >> 4), 8);
        w.Put(unsigned(t & 15), 4);
      } else {
        t = std::max(130, std::min(4000, pred[i & 1] + int(rng() % 201) - 100));
        // The clamp moves t toward the predictor, so steps stay within plus or minus 100 and j
        // within 28..228. An unchanged value is sent as 0.
        const int j = t == pred[i & 1] ? 0 : t - pred[i & 1] + 128;
        w.Put(unsigned(j), 8);
      }
      pred[i & 1] = t;
      v[size_t(r) * width + col] = static_cast<uint16_t>(t);
    }
  }
  return v;
}

TEST(RawLoadPanasonic, BlocksDecodeExactly) {
  struct Case {
    int width, height;
    unsigned split;
  };
  // 14 columns cost 2 x 12 + 12 x 8 + 4 x 2 = 128 bits = 16 bytes. The 140 x 120 frame needs 1200
  // groups (19200 bytes) and so crosses into a second block; the 28 x 3 frames fit in 96 bytes.
  for (const Case& k : {Case{28, 3, 0}, Case{28, 3, 0x2008}, Case{140, 120, 0x1000}}) {
    SCOPED_TRACE(k.split);
    PanasonicWriter w;
    const std::vector<uint16_t> v = PanasonicFrame(k.width, k.height, 19, w);
    LoaderRig rig(w.Stream(k.split), k.width, k.height, k.width, k.height);
    rig.ctx->loader_flags = k.split;
    rig.Run(rawd_panasonic_loader);
    EXPECT_FALSE(rig.Reported());
    for (int i = 0; i < k.width * k.height; ++i) ASSERT_EQ(rig.At(i / k.width, i % k.width), v[i]) << i;
  }
}

TEST(RawLoadPanasonic, HostileStreamsNeverFault) {
  PanasonicWriter w;
  PanasonicFrame(28, 3, 20, w);
  const std::vector<unsigned char> good = w.Stream(0x200);
  // Splits equal to the whole block size and the all-ones value check that out-of-range rotations
  // are handled within the stream bounds.
  for (uint32_t flags : {0x200u, 0x4000u, 0xFFFFFFFFu}) {
    FuzzLoader(good, rawd_panasonic_loader, [flags](LoaderRig& rig) {
      rig.ctx->raw_width = 65535;
      rig.ctx->raw_height = 3;
      rig.ctx->width = 30;
      rig.ctx->height = 40000;
      rig.ctx->loader_flags = flags;
      rig.Allocate();
    });
  }
}

// Mirrors the Olympus decoder to write a frame of slowly varying samples.
std::vector<unsigned char> OlympusStream(const std::vector<uint16_t>& v, int width, int height) {
  MsbBitWriter w;
  for (int k = 0; k < 7; ++k) w.Put(0xA5, 8);  // header bytes the loader skips
  auto at = [&](int r, int c) { return int(v[size_t(r) * width + c]); };
  for (int row = 0; row < height; ++row) {
    // Each column parity keeps three values, reset every row: the last magnitude, a running
    // average of diffs, and a count of consecutive small magnitudes.
    int carries[2][3] = {};
    for (int col = 0; col < width; ++col) {
      int* carry = carries[col & 1];
      // While fewer than three recent magnitudes were small, i is 2; nbits starts at 2 + i and
      // grows until the last magnitude shifted right by nbits + i is zero, up to 16.
      const int i = carry[2] < 3 ? 2 : 0;
      int nbits = 2 + i;
      while (nbits < 16 && ((carry[0] & 0xFFFF) >> (nbits + i))) ++nbits;
      int pred;
      // The first two rows and columns predict from the same-parity neighbour two places back, or
      // 0. Elsewhere the west, north and north-west values pick a gradient, an average or the
      // nearer edge.
      if (row < 2 && col < 2) pred = 0;
      else if (row < 2) pred = at(row, col - 2);
      else if (col < 2) pred = at(row - 2, col);
      else {
        const int wv = at(row, col - 2), n = at(row - 2, col), nw = at(row - 2, col - 2);
        if ((wv < nw && nw < n) || (n < nw && nw < wv))
          pred = (std::abs(wv - nw) > 32 || std::abs(n - nw) > 32) ? wv + n - nw : (wv + n) >> 1;
        else
          pred = std::abs(wv - nw) > std::abs(n - nw) ? wv : n;
      }
      const int delta = at(row, col) - pred;
      // delta's low 2 bits go out raw; the rest, less the running average, is coded by magnitude
      // with a separate sign bit.
      const int diff = delta >> 2, low = delta & 3;
      const int m = diff - carry[1];
      const int sign = m < 0 ? 1 : 0;
      const int c0 = m < 0 ? ~m : m;
      const int high = c0 >> nbits;
      w.Put(unsigned(sign), 1);
      w.Put(unsigned(low), 2);
      if (high < 12) {
        // A magnitude high part under 12 goes in unary: high zero bits, then a one.
        w.Put(1, high + 1);
      } else {
        // Larger high parts use an escape of 12 zero bits followed by high << 1 in the 16 - nbits
        // bits that remain.
        w.Put(0, 12);
        w.Put(unsigned(high << 1), 16 - nbits);
      }
      w.Put(unsigned(c0 & ((1 << nbits) - 1)), nbits);
      carry[0] = c0;
      carry[1] = (diff * 3 + carry[1]) >> 5;
      carry[2] = c0 > 16 ? 0 : carry[2] + 1;
    }
  }
  std::vector<unsigned char> out = w.Finish();
  // Eight zero bytes follow the data, so a reader that looks ahead at the end still finds bytes.
  out.resize(out.size() + 8, 0);
  return out;
}

TEST(RawLoadOlympus, AdaptiveCodingDecodesExactly) {
  const int width = 24, height = 6;
  std::mt19937 rng(21);
  std::vector<uint16_t> v(size_t(width) * height);
  int level = 1500;
  for (uint16_t& s : v) {
    level = std::max(0, std::min(4095, level + int(rng() % 61) - 30));
    s = static_cast<uint16_t>(level);
  }
  v[5] = 4000;  // a jump that needs the escape for long values
  v[6] = 3;
  const std::vector<unsigned char> bytes = OlympusStream(v, width, height);
  LoaderRig rig(bytes, width, height, width, height);
  rig.Run(rawd_olympus_compressed_loader);
  EXPECT_FALSE(rig.Reported());
  for (int i = 0; i < width * height; ++i) ASSERT_EQ(rig.At(i / width, i % width), v[i]) << i;

  // FuzzLoader reruns the decoder on altered copies with a very wide raw frame, a tall picture and
  // ff_stuffing set.
  FuzzLoader(bytes, rawd_olympus_compressed_loader, [](LoaderRig& rig) {
    rig.ctx->raw_width = 65535;
    rig.ctx->raw_height = 2;
    rig.ctx->width = 20;
    rig.ctx->height = 50000;
    rig.ctx->ff_stuffing = 1;
    rig.Allocate();
  });
}
}  // namespace
