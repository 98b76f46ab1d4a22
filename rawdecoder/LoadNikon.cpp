/*
 * Decodes compressed raw data and answers a few probes about a file's layout. The compressed
 * loader reads a header at the meta offset: version bytes, four seed predictors, a tone curve and
 * possibly a split row. It then builds a Huffman tree from a fixed table and maps each predicted
 * sample through the tone curve. Building a tree resets the shared node pool, so the tree built at
 * the split row replaces the first one. The interleaved loader reads plain 10-bit rows, even rows
 * first, and the probes read fixed spots of the file.
 */
#include "rawdecoder/BitReader.h"
#include "rawdecoder/Huffman.h"
#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_loaders.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using rawd_loader::Place;

namespace {
// Huffman tables: 16 code-length counts, then the symbols. A symbol's low nibble is
// the total length of the difference, its high nibble how many low bits are left implicit.
const unsigned char kNikonTrees[6][32] = {
    {0, 1, 5, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0,  // 12-bit
     5, 4, 3, 6, 2, 7, 1, 0, 8, 9, 11, 10, 12, 0},
    {0, 1, 5, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0,  // 12-bit after the split row
     0x39, 0x5A, 0x38, 0x27, 0x16, 5, 4, 3, 2, 1, 0, 11, 12, 12},
    {0, 1, 4, 2, 3, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 12-bit, version 0x46
     5, 4, 6, 3, 7, 2, 8, 1, 9, 0, 10, 11, 12},
    {0, 1, 4, 3, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0,  // 14-bit
     5, 6, 4, 7, 8, 3, 9, 2, 1, 0, 10, 11, 12, 13, 14},
    {0, 1, 5, 1, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0,  // 14-bit after the split row
     8, 0x5C, 0x4B, 0x3A, 0x29, 7, 6, 5, 4, 3, 2, 1, 0, 13, 14},
    {0, 1, 4, 2, 2, 3, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0,  // 14-bit, version 0x46
     7, 6, 8, 5, 9, 4, 10, 3, 11, 12, 2, 0, 1, 13, 14},
};

// The root is the first free node after the reset, so a later call reuses the pool that the
// previous tree lives in.
const rawd_huff_node* BuildNikonTree(rawd_context* ctx, int set) {
  rawd_reset_huffman(ctx);
  const rawd_huff_node* root = ctx->free_node;
  rawd_build_huffman(ctx, kNikonTrees[set], 0);
  return root;
}

int WalkTree(rawd_context* ctx, const rawd_huff_node* node) {
  while (node && node->child[0]) node = node->child[rawd_get_bits(ctx, 1)];
  return node ? node->leaf : 0;
}

// Fills the tone curve from the stored points; entries between two points are linear.
void InterpolateCurve(rawd_context* ctx, int csize, int step, int max) {
  for (int i = 0; i < csize; ++i) ctx->tone_curve[std::min(i * step, 0x4000)] = rawd_read16(ctx);
  for (int i = 0; i < max; ++i) {
    const int phase = i % step;
    const int lo = std::min(i - phase, 0x4000), hi = std::min(i - phase + step, 0x4000);
    ctx->tone_curve[i] = static_cast<uint16_t>(
        (int64_t(ctx->tone_curve[lo]) * (step - phase) + int64_t(ctx->tone_curve[hi]) * phase) / step);
  }
}
}  // namespace

void rawd_nikon_compressed_loader(rawd_context* ctx) {
  ctx->io_ops->seek(ctx->io_stream, ctx->meta_offset, 0);
  const int ver0 = ctx->io_ops->getc(ctx->io_stream);
  const int ver1 = ctx->io_ops->getc(ctx->io_stream);
  if (ver0 == 0x49 || ver1 == 0x58) ctx->io_ops->seek(ctx->io_stream, 2110, 1);
  // Table set 0, or 2 for version 0x46, plus 3 for 14-bit data; the split row switches to the next
  // set.
  int huff = ver0 == 0x46 ? 2 : 0;
  if (ctx->tiff_bps == 14) huff += 3;
  int64_t vpred[2][2], hpred[2] = {0, 0};
  for (auto& pair : vpred)
    for (int64_t& v : pair) v = rawd_read16(ctx);
  // Only 12- and 14-bit data exist; other depths would shift out of range.
  int max = ctx->tiff_bps < 15 ? (1 << ctx->tiff_bps) & 0x7FFF : 0;
  const int csize = rawd_read16(ctx);
  const int step = csize > 1 ? max / (csize - 1) : 0;
  int split = 0;
  if (ver0 == 0x44 && ver1 == 0x20 && step > 0) {
    InterpolateCurve(ctx, csize, step, max);
    ctx->io_ops->seek(ctx->io_stream, int64_t(ctx->meta_offset) + 562, 0);
    split = rawd_read16(ctx);
  } else if (ver0 != 0x46 && csize <= 0x4001) {
    std::fill(ctx->tone_curve, ctx->tone_curve + csize, 0);
    rawd_read_shorts(ctx, ctx->tone_curve, max = csize);
  }
  while (max >= 2 && ctx->tone_curve[max - 2] == ctx->tone_curve[max - 1]) --max;
  const rawd_huff_node* root = BuildNikonTree(ctx, huff);
  ctx->io_ops->seek(ctx->io_stream, ctx->data_offset, 0);
  rawd_get_bits(ctx, -1);
  int min = 0;
  rawd_loader::StallGuard guard(ctx);
  for (int row = 0; row < ctx->height; ++row) {
    // From the split row on, the second table is used, 16 is added to each sample before the range
    // check, and max grows by 32.
    if (split && row == split) {
      root = BuildNikonTree(ctx, huff + 1);
      min = 16;
      max += 32;
    }
    for (int col = 0; col < ctx->raw_width; ++col) {
      const int leaf = WalkTree(ctx, root);
      const int len = leaf & 15, shl = leaf >> 4;
      int diff = 0;
      if (len > 0) {
        // Reads len - shl bits, appends a 1 and shifts, so the implicit low bits get their
        // midpoint. With len 5, shl 2 and bits b this gives 4b + 2; with shl 0 it gives just b.
        diff = int((((rawd_get_bits(ctx, std::max(len - shl, 0)) << 1) + 1) << shl) >> 1);
        // A clear top bit means a negative value: len 3, shl 0 and bits 010 give 2 - 7 = -5.
        if ((diff & (1 << (len - 1))) == 0) diff -= (1 << len) - (shl == 0 ? 1 : 0);
      }
      // The first two columns continue the vertical seed of their row parity; later columns chain
      // on the same-parity column to the left.
      if (col < 2) hpred[col] = vpred[row & 1][col] += diff;
      else hpred[col & 1] += diff;
      const int64_t p = hpred[col & 1];
      // The cast to uint16_t turns negative sums into large values, so they are reported too.
      if (static_cast<uint16_t>(p + min) >= max) rawd_report_corrupt_data(ctx);
      Place(ctx, row, col - ctx->left_margin, ctx->tone_curve[std::clamp<int64_t>(p, 0, 0x3FFF)]);
    }
    if (guard.Stalled(ctx->raw_width)) break;
  }
}

void rawd_nikon_e900_loader(rawd_context* ctx) {
  const int half = ctx->height / 2;
  int64_t offset = 0;
  for (int i = 0; i < ctx->height; ++i) {
    // Even rows first, then the odd ones, which start on a fresh 4096-byte page.
    const int row = int(2 * int64_t(i) % ctx->height + (half ? i / half : 0));
    if (row == 1) offset = (offset + 4095) & ~int64_t(4095);
    ctx->io_ops->seek(ctx->io_stream, offset, 0);
    rawd_get_bits(ctx, -1);
    for (int col = 0; col < ctx->width; ++col) Place(ctx, row, col, rawd_get_bits(ctx, 10));
    if (rawd_loader::StreamEnded(ctx)) break;
    offset += ctx->raw_width;
  }
}

// Reads 256 bytes at the data offset; any nonzero byte at 15, 31, ..., 255 means compressed. Bytes
// missing from a short read count as zeros.
int rawd_nikon_is_compressed(rawd_context* ctx) {
  unsigned char test[256];
  ctx->io_ops->seek(ctx->io_stream, ctx->data_offset, 0);
  const int got = ctx->io_ops->read(ctx->io_stream, test, 1, 256);
  if (got < 256) std::memset(test + std::max(got, 0), 0, size_t(256 - std::max(got, 0)));
  for (int i = 15; i < 256; i += 16)
    if (test[i]) return 1;
  return 0;
}

namespace {
// Reads count bytes at offset (origin as for seek), zero-filling what the file lacks.
void ReadAt(rawd_context* ctx, int64_t offset, int origin, unsigned char* dest, int count) {
  std::memset(dest, 0, size_t(count));
  ctx->io_ops->seek(ctx->io_stream, offset, origin);
  ctx->io_ops->read(ctx->io_stream, dest, 1, count);
}
}  // namespace

// True when each of 0x00, 0x55, 0xAA and 0xFF occurs at least 200 times in the last 2000 bytes.
int rawd_nikon_e995_probe(rawd_context* ctx) {
  unsigned char tail[2000];
  ReadAt(ctx, -2000, 2, tail, 2000);
  int histogram[256] = {};
  for (unsigned char b : tail) ++histogram[b];
  for (int v : {0x00, 0x55, 0xAA, 0xFF})
    if (histogram[v] < 200) return 0;
  return 1;
}

// Each of 1024 twelve-byte groups from the start must have bits 4 and 5 set in bytes 2, 4, 7 and
// 9, and bits 0 and 1 set in bytes 1, 6, 8 and 11. A short read fails the probe.
int rawd_nikon_e2100_probe(rawd_context* ctx) {
  ctx->io_ops->seek(ctx->io_stream, 0, 0);
  for (int i = 0; i < 1024; ++i) {
    unsigned char t[12];
    if (ctx->io_ops->read(ctx->io_stream, t, 1, 12) != 12) return 0;
    if ((((t[2] & t[4] & t[7] & t[9]) >> 4) & t[1] & t[6] & t[8] & t[11] & 3) != 3) return 0;
  }
  return 1;
}

// The key joins the low two bits of byte 8 (high) and byte 20 (low). A matching entry overwrites
// make and model; no match leaves them unchanged.
void rawd_nikon_3700_probe(rawd_context* ctx) {
  unsigned char dp[24];
  ReadAt(ctx, 3072, 0, dp, 24);
  const int bits = ((dp[8] & 3) << 4) | (dp[20] & 3);
  static const struct {
    int bits;
    const char* make;
    const char* model;
  } kTable[] = {{0x00, "PENTAX", "Optio 33WR"}, {0x03, "NIKON", "E3200"},
                {0x32, "NIKON", "E3700"},       {0x33, "OLYMPUS", "C740UZ"}};
  for (const auto& entry : kTable) {
    if (entry.bits != bits) continue;
    std::strcpy(ctx->make, entry.make);
    std::strcpy(ctx->model, entry.model);
  }
}

// True when more than 20 of the last 424 bytes are nonzero.
int rawd_minolta_z2_probe(rawd_context* ctx) {
  unsigned char tail[424];
  ReadAt(ctx, -424, 2, tail, 424);
  int nonzero = 0;
  for (unsigned char b : tail) nonzero += b != 0;
  return nonzero > 20;
}
