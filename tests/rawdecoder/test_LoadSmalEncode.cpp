// Builds SMaL streams that decode to a chosen image: the adaptive range decoder reads its
// bits only as it goes, so each symbol's fresh bits can be chosen by trying every value.
#include "rawdecoder/rawd_loaders3.h"
#include "tests/rawdecoder/LoaderTestRig.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Model {
  unsigned char m[13];
};

struct CoderState {
  int high = 0xFF, carry = 0, nbits = 8;
  uint16_t data = 0, range = 0;
  Model model[3] = {{{7, 7, 0, 0, 63, 55, 47, 39, 31, 23, 15, 7, 0}},
                    {{7, 7, 0, 0, 63, 55, 47, 39, 31, 23, 15, 7, 0}},
                    {{3, 3, 0, 0, 63, 47, 31, 15, 0, 0, 0, 0, 0}}};
};

// One symbol step of the decoder with bits taken from `bits`; returns the bin.
int Step(CoderState& st, int s, const std::function<unsigned(int)>& bits) {
  unsigned char* h = st.model[s].m;
  st.data = static_cast<uint16_t>(unsigned(st.data) << st.nbits | bits(st.nbits));
  if (st.carry < 0) {
    st.nbits += st.carry + 1;
    st.carry = st.nbits < 1 ? st.nbits - 1 : 0;
  }
  while (--st.nbits >= 0)
    if ((st.data >> st.nbits & 0xFF) == 0xFF) break;
  if (st.nbits > 0) {
    const unsigned d = st.data, half = 1u << (st.nbits - 1);
    st.data = static_cast<uint16_t>(((d & (half - 1)) << 1) | ((d + ((d & half) << 1)) & (~0u << st.nbits)));
  }
  if (st.nbits >= 0) {
    st.data = static_cast<uint16_t>(st.data + bits(1));
    st.carry = st.nbits - 8;
  }
  const int step = st.high >> 4;
  const int count = ((int((st.data - st.range + 1) & 0xFFFF) << 2) - 1) / step;
  int bin = 0;
  while (bin < 7 && h[bin + 5] > count) ++bin;
  const int low = h[bin + 5] * step >> 2;
  if (bin) st.high = h[bin + 4] * step >> 2;
  st.high -= low;
  if (st.high <= 0) return -1;
  st.nbits = 0;
  while ((st.high << st.nbits) < 128) ++st.nbits;
  st.range = static_cast<uint16_t>((st.range + low) << st.nbits);
  st.high <<= st.nbits;
  const int index = h[1];
  int next = index;
  if (++h[2] > h[3]) {
    next = (next + 1) & h[0];
    h[3] = static_cast<unsigned char>((h[next + 4] - h[next + 5]) >> 2);
    h[2] = 1;
  }
  if (h[index + 4] - h[index + 5] > 1) {
    if (bin < index)
      for (int i = bin; i < index; ++i) --h[i + 5];
    else if (next <= bin)
      for (int i = index; i < bin; ++i) ++h[i + 5];
  }
  h[1] = static_cast<unsigned char>(next);
  return bin;
}

// Finds fresh bits for symbols[k..] by depth-first search: the bits read for one symbol
// also fix part of the next symbols' value, so a dead end shows within a few symbols and the
// search steps back. Appends the chosen bits to `out`.
bool EncodeSymbols(const CoderState& st, const std::vector<int>& symbols, size_t k,
                   std::vector<std::pair<unsigned, int>>& out, long& budget) {
  if (k == symbols.size()) return true;
  if (--budget < 0) return false;
  const int s = int(k % 3);
  for (unsigned cand = 0; cand < 512; ++cand) {  // at most 8 + 1 fresh bits
    CoderState next = st;
    int used = 0;
    std::vector<std::pair<unsigned, int>> taken;
    auto bits = [&](int n) -> unsigned {
      if (n <= 0) return 0;
      const unsigned v = (cand >> used) & ((1u << n) - 1);
      used += n;
      taken.push_back({v, n});
      return v;
    };
    if (Step(next, s, bits) != symbols[k]) continue;
    if (used < 9 && (cand >> used) != 0) continue;  // each choice once
    const size_t mark = out.size();
    out.insert(out.end(), taken.begin(), taken.end());
    if (EncodeSymbols(next, symbols, k + 1, out, budget)) return true;
    out.resize(mark);
  }
  return false;
}

TEST(RawLoadSmal, StreamBuiltForChosenSamplesDecodesExactly) {
  const int width = 8, height = 4;
  std::vector<int> target(width * height);
  // Even pixels rise, odd pixels fall (negative differences), and one step is exactly 128.
  for (int i = 0; i < width * height; ++i) target[i] = (i & 1) ? (250 - i * 23) & 0xFF : (i * 37) & 0xFF;
  target[5] = (target[3] + 128) & 0xFF;
  target[6] = target[4];  // a zero difference
  std::vector<int> symbols;
  int pred[2] = {0, 0};
  for (int pix = 0; pix < width * height; ++pix) {
    const int d = (target[pix] - pred[pix & 1]) & 0xFF;
    int sym[3];
    if (d < 128) {
      sym[0] = d & 3, sym[1] = (d >> 2) & 7, sym[2] = d >> 5;
    } else if (d == 128) {
      sym[0] = 4, sym[1] = 0, sym[2] = 0;
    } else {
      const int m = 256 - d;
      sym[0] = 4 | (m & 3), sym[1] = (m >> 2) & 7, sym[2] = m >> 5;
    }
    symbols.insert(symbols.end(), sym, sym + 3);
    pred[pix & 1] = target[pix];
  }
  std::vector<std::pair<unsigned, int>> chosen;
  long budget = 200000;
  ASSERT_TRUE(EncodeSymbols(CoderState(), symbols, 0, chosen, budget));
  MsbBitWriter w;
  for (auto& b : chosen) w.Put(b.first, b.second);
  std::vector<unsigned char> bytes(32, 0);
  bytes[16] = 31;  // the segment's bits start one byte after this offset
  const std::vector<unsigned char> stream = w.Finish(1);
  bytes.insert(bytes.end(), stream.begin(), stream.end());
  bytes.resize(bytes.size() + 64, 0);
  LoaderRig rig(bytes, width, height, width, height);
  rig.Run(rawd_smal_v6_loader);
  EXPECT_FALSE(rig.Reported());
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) ASSERT_EQ(rig.At(r, c), target[r * width + c]) << r << "," << c;
  // Truncated copies decode without faults.
  FuzzLoader(bytes, rawd_smal_v6_loader, [&](LoaderRig& k) {
    k.ctx->raw_width = k.ctx->width = width;
    k.ctx->raw_height = k.ctx->height = height;
  }, false);
}

}  // namespace
