// Kodak band coding: four-row bands of one luma-like and two chroma planes, each coded as
// Huffman tokens over a half-width grid with neighbour prediction, then merged back into the
// mosaic.
#include "rawdecoder/BitReader.h"
#include "rawdecoder/Huffman.h"
#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/rawd_loaders2.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace rawd_loader;

namespace {
enum { kTrees = 18, kMinRow = 386 };

struct Pair {
  signed char depth, leaf;
};

// (depth, leaf) pairs of the 18 code trees, in order; a depth of 0 ends a list.
const Pair kTreeLists[kTrees][10] = {
    {{1, 1}, {2, 3}, {3, 4}, {4, 2}, {5, 7}, {6, 5}, {7, 6}, {7, 8}},
    {{1, 0}, {2, 1}, {3, 3}, {4, 4}, {5, 2}, {6, 7}, {7, 6}, {8, 5}, {8, 8}},
    {{2, 1}, {2, 3}, {3, 0}, {3, 2}, {3, 4}, {4, 6}, {5, 5}, {6, 7}, {6, 8}},
    {{2, 0}, {2, 1}, {2, 3}, {3, 2}, {4, 4}, {5, 6}, {6, 7}, {7, 5}, {7, 8}},
    {{2, 1}, {2, 4}, {3, 0}, {3, 2}, {3, 3}, {4, 7}, {5, 5}, {6, 6}, {6, 8}},
    {{2, 3}, {3, 1}, {3, 2}, {3, 4}, {3, 5}, {3, 6}, {4, 7}, {5, 0}, {5, 8}},
    {{2, 3}, {2, 6}, {3, 0}, {3, 1}, {4, 4}, {4, 5}, {4, 7}, {5, 2}, {5, 8}},
    {{2, 4}, {2, 7}, {3, 3}, {3, 6}, {4, 1}, {4, 2}, {4, 5}, {5, 0}, {5, 8}},
    {{2, 6}, {3, 1}, {3, 3}, {3, 5}, {3, 7}, {3, 8}, {4, 0}, {5, 2}, {5, 4}},
    {{2, 0}, {2, 1}, {3, 2}, {3, 3}, {4, 4}, {4, 5}, {5, 6}, {5, 7}, {4, 8}},
    {{1, 0}, {2, 2}, {2, -2}},
    {{1, -3}, {1, 3}},
    {{2, -17}, {2, -5}, {2, 5}, {2, 17}},
    {{2, -7}, {2, 2}, {2, 9}, {2, 18}},
    {{2, -18}, {2, -9}, {2, -2}, {2, 7}},
    {{2, -28}, {2, 28}, {3, -49}, {3, -9}, {3, 9}, {4, 49}, {5, -79}, {5, 79}},
    {{2, -1}, {2, 13}, {2, 26}, {3, 39}, {4, -16}, {5, 55}, {6, -37}, {6, 76}},
    {{2, -26}, {2, -13}, {2, 1}, {3, -39}, {4, 16}, {5, -55}, {6, -76}, {6, 37}}};

// Hands out the next node of the context pool; running out of nodes throws rawd_failure(2).
rawd_huff_node* TakeNode(rawd_context* ctx) {
  if (ctx->free_node >= ctx->huffman_nodes + RAWD_HUFF_NODES) throw rawd_failure(2);
  return ctx->free_node++;
}

// Builds a prefix tree depth first. A node above the next pair's depth splits, left child first;
// otherwise it becomes that pair's leaf. The first list gives the codes 0 → 1, 10 → 3 and 110 → 4,
// and leaves left over after a list ends get 0.
void BuildTree(rawd_context* ctx, rawd_huff_node* node, int level, const Pair* list, int& next) {
  const bool more = next < 10 && list[next].depth > 0;
  if (more && level < list[next].depth) {
    for (int b = 0; b < 2; ++b) {
      node->child[b] = TakeNode(ctx);
      BuildTree(ctx, node->child[b], level + 1, list, next);
    }
    return;
  }
  node->child[0] = node->child[1] = nullptr;
  node->leaf = more ? list[next++].leaf : 0;
}

class BandDecoder {
 public:
  explicit BandDecoder(rawd_context* ctx) : ctx_(ctx), half_(ctx->width / 2) {
    rawd_reset_huffman(ctx);
    for (int t = 0; t < kTrees; ++t) {
      roots_[t] = TakeNode(ctx);
      int next = 0;
      BuildTree(ctx, roots_[t], 0, kTreeLists[t], next);
    }
    stride_ = std::max<int>(kMinRow, half_ + 2);
    // Each plane keeps three rows, all starting at 2048: row 0 holds context from the previous
    // pass, and rows 1 and 2 the rows being decoded.
    for (auto& plane : buf_) plane.assign(size_t(3) * stride_, 2048);
  }

  void Run() {
    rawd_get_bits(ctx_, -1);
    const int width = ctx_->width;
    std::vector<int> band(size_t(4) * width);
    for (int row = 0; row < ctx_->height; row += 4) {
      std::fill(band.begin(), band.end(), 0);
      int mul[3];
      // One 6-bit multiplier per plane comes before each band's data.
      for (int& m : mul) m = int(rawd_get_bits(ctx_, 6));
      for (int c = 0; c < 3; ++c) DecodeColour(c, mul[c], band);
      Merge(band);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < width; ++x) Place(ctx_, row + y, x, unsigned(band[size_t(y) * width + x]));
      if (StreamEnded(ctx_)) break;
    }
  }

 private:
  // Tree 18 is a fixed-width literal rather than a tree. With kodak_bits 243, six bits b give 4b +
  // 2 (b = 10 gives 42); otherwise five bits give 8b + 4. The other trees take one bit per level,
  // and a missing child yields 0.
  int Token(int tree) {
    if (tree == 18) {
      if (ctx_->kodak_bits == 243) return int(rawd_get_bits(ctx_, 6) << 2) + 2;
      return int(rawd_get_bits(ctx_, 5) << 3) + 4;
    }
    const rawd_huff_node* node = roots_[tree];
    while (node->child[0]) {
      node = node->child[rawd_get_bits(ctx_, 1)];
      if (!node) return 0;
    }
    return node->leaf;
  }

  // Cells outside the row buffer read as zero and take writes in a scratch cell.
  int16_t& Cell(int c, int y, int x) {
    if (x < 0 || x >= stride_ || y < 0 || y > 2) {
      scratch_ = 0;
      return scratch_;
    }
    return buf_[c][size_t(y) * stride_ + x];
  }

  // Rows decode right to left, so the right neighbour is already known. For luma, above-right
  // 2048, above 2048 and right 2052 give (2048 + 4096 + 2052) / 4 = 2049.
  int Predict(int c, int y, int x) {
    if (c) return (Cell(c, y - 1, x) + Cell(c, y, x + 1)) / 2;
    return (Cell(c, y - 1, x + 1) + 2 * Cell(c, y - 1, x) + Cell(c, y, x + 1)) / 4;
  }

  void Rescale(int c, int mul) {
    int last = last_[c];
    if (!last) {  // a zero multiplier in the previous band leaves nothing to divide by
      rawd_report_corrupt_data(ctx_);
      last = 1;
    }
    // This is about 4096 × mul / last. With last 16 and mul 32, (0x100000 + 0x7FF) >> 12 = 256,
    // times 32 gives 8192, and with s = 12 each value becomes (v × 8192 + 2047) >> 12 = 2v.
    int val = ((0x1000000 / last + 0x7FF) >> 12) * mul;
    const int s = val > 65564 ? 10 : 12;
    const int64_t round = (int64_t(1) << (s - 1)) - 1;
    val <<= 12 - s;
    for (int16_t& v : buf_[c]) v = int16_t((int64_t(v) * val + round) >> s);
    last_[c] = mul;
  }

  void DecodeColour(int c, int mul, std::vector<int>& band) {
    Rescale(c, mul);
    // Luma runs two passes and chroma one; each pass fills grid rows 1 and 2 from right to left in
    // 2 × 2 groups.
    for (int r = 0; r <= (c == 0 ? 1 : 0); ++r) {
      // Seeds the cells right of the edge so the first predictions start from mul << 7, which is
      // 2048 for mul 16.
      Cell(c, 1, half_) = Cell(c, 2, half_) = int16_t(mul << 7);
      int tree = 1;
      int col = half_;
      while (col > 0) {
        // Each token picks the tree for the next one: 1 to 7 code steps from trees 11 to 17, 8
        // codes a literal and 0 starts a run.
        tree = Token(tree);
        if (tree) {
          col -= 2;
          for (int y = 1; y < 3; ++y)
            for (int x = col + 1; x >= col; --x) {
              const int v = tree == 8 ? Token(18) * mul : Token(tree + 10) * 16 + Predict(c, y, x);
              Cell(c, y, x) = int16_t(v);
            }
          continue;
        }
        int reps;
        do {
          // The run length comes from tree 9, with at most eight groups per count; a count of 9
          // reads another count after its eight groups. Every second group of a run gets a common
          // step from tree 10 added, and when col ≤ 2 one group is predicted without reading a
          // count.
          reps = col > 2 ? Token(9) + 1 : 1;
          for (int rep = 0; rep < 8 && rep < reps && col > 0; ++rep) {
            col -= 2;
            for (int y = 1; y < 3; ++y)
              for (int x = col + 1; x >= col; --x) Cell(c, y, x) = int16_t(Predict(c, y, x));
            if (rep & 1) {
              const int step = Token(10) * 16;
              for (int y = 1; y < 3; ++y)
                for (int x = col + 1; x >= col; --x) Cell(c, y, x) = int16_t(Cell(c, y, x) + step);
            }
          }
        } while (reps == 9);
      }
      Output(c, r, mul, band);
      // Row 2 becomes the context row of the next pass; the luma grid is offset by one.
      std::vector<int16_t>& p = buf_[c];
      if (c == 0)
        std::copy(p.begin() + 2 * stride_, p.begin() + 3 * stride_ - 1, p.begin() + 1);
      else
        std::copy(p.begin() + 2 * stride_, p.begin() + 3 * stride_, p.begin());
    }
  }

  // Divides each cell by mul / 16, so cell 2048 with mul 16 gives 2048. Luma pass r fills band
  // rows 2r and 2r + 1 at even and then odd columns; plane 1 fills rows 0 and 2 at odd columns,
  // and plane 2 fills rows 1 and 3 at even columns.
  void Output(int c, int r, int mul, std::vector<int>& band) {
    const int width = ctx_->width;
    if (!mul) rawd_report_corrupt_data(ctx_);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < half_; ++x) {
        int v = mul ? Cell(c, y + 1, x) * 16 / mul : 0;
        if (v < 0) v = 0;
        const int by = c ? 2 * y + c - 1 : 2 * r + y;
        const int bx = c ? 2 * x + 2 - c : 2 * x + y;
        if (by < 4 && bx < width) band[size_t(by) * width + bx] = v;
      }
  }

  // At chroma positions the value becomes twice its offset from 2048 plus the mean of its left and
  // right neighbours, mirrored at the edges. For example, 2060 between 1000 and 1004 gives 24 +
  // 1002 = 1026. It reads from a copy so new values don't feed their neighbours.
  void Merge(std::vector<int>& band) {
    const int width = ctx_->width;
    std::vector<int> src = band;
    auto at = [&](int y, int x) { return x >= 0 && x < width ? src[size_t(y) * width + x] : 0; };
    for (int y = 0; y < 4; ++y)
      for (int x = (y & 1) ^ 1; x < width; x += 2) {
        const int left = x == 0 ? x + 1 : x - 1;
        const int right = x == width - 1 ? x - 1 : x + 1;
        const int v = (at(y, x) - 2048) * 2 + (at(y, left) + at(y, right)) / 2;
        band[size_t(y) * width + x] = std::max(0, v);
      }
  }

  rawd_context* ctx_;
  int half_;
  int stride_ = kMinRow;
  rawd_huff_node* roots_[kTrees] = {};
  std::vector<int16_t> buf_[3];
  // The first band rescales as if the previous multiplier had been 16.
  int last_[3] = {16, 16, 16};
  int16_t scratch_ = 0;
};
}  // namespace

void rawd_kodak_band_loader(rawd_context* ctx) {
  BandDecoder decoder(ctx);
  decoder.Run();
  ctx->apply_gamma = 0;
  ctx->saturation_level = 0xFFF;
}
