#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/LosslessJpeg.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_loaders.h"

#include <cstdint>

namespace {
struct WordBitReader {
  uint64_t buffer = 0;
  int count = 0;
};
// Shared with the Phase One compressed loader; one decode at a time per thread.
thread_local WordBitReader t_words;

// Walks a Huffman tree one word-reader bit per level to its leaf.
int DecodeLength(rawd_context* ctx, const rawd_huff_node* node) {
  while (node && node->child[0]) node = node->child[rawd_p1_bits(ctx, 1)];
  return node ? node->leaf : 0;
}
}  // namespace

unsigned rawd_p1_bits(rawd_context* ctx, int n) {
  WordBitReader& r = t_words;
  if (n == -1) {
    r = WordBitReader();
    return 0;
  }
  if (n == 0) return 0;
  if (n < 0 || n > 32) {
    rawd_report_corrupt_data(ctx);
    return 0;
  }
  if (r.count < n) {
    r.buffer = (r.buffer << 32) | rawd_loader::ReadWord(ctx);
    r.count += 32;
  }
  const unsigned value = static_cast<unsigned>((r.buffer << (64 - r.count)) >> (64 - n));
  r.count -= n;
  return value;
}

void rawd_hasselblad_loader(rawd_context* ctx) {
  rawd_ljpeg_header jh;
  if (!rawd_ljpeg_start_raw_data(ctx, &jh)) return;
  rawd_ljpeg_end(&jh);
  ctx->byte_order = 0x4949;
  rawd_p1_bits(ctx, -1);
  const int left = ctx->left_margin;
  for (int row = -ctx->top_margin; row < ctx->height; ++row) {
    int pred[2] = {0x8000, 0x8000};
    for (int col = -left; col < ctx->raw_width - left; col += 2) {
      int len[2];
      for (int& l : len) l = DecodeLength(ctx, jh.huff[0]);
      for (int c = 0; c < 2; ++c) {
        int diff = 0;
        if (len[c] > 16) {
          rawd_report_corrupt_data(ctx);
        } else if (len[c] > 0) {
          diff = static_cast<int>(rawd_p1_bits(ctx, len[c]));
          if ((diff & (1 << (len[c] - 1))) == 0) diff -= (1 << len[c]) - 1;
        }
        if (diff == 65535) diff = -32768;
        // Only the low 16 bits are ever stored; wrapping keeps long rows free of overflow.
        pred[c] = static_cast<uint16_t>(pred[c] + diff);
        if (row >= 0) rawd_loader::Place(ctx, row, col + c, static_cast<unsigned>(pred[c]));
      }
    }
    if (rawd_loader::StreamEnded(ctx)) break;
  }
  ctx->saturation_level = 0xFFFF;
}
