// Canon 10-bit samples packed into 16-bit little-endian words.
#include "rawdecoder/rawd_loaders3.h"

#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_processing.h"

#include <vector>

void rawd_canon_10bit_loader(rawd_context* ctx) {
  ctx->byte_order = 0x4949;
  const int top = ctx->top_margin, left = ctx->left_margin;
  const int raw_width = ctx->raw_width, width = ctx->width;
  // Ten bits per sample spread over 16-bit words: for example, raw_width 2000 gives 2000 * 10 / 16
  // = 1250 words per row.
  const size_t words = size_t(raw_width) * 10 / 16;
  std::vector<uint16_t> row_words(words + 1);
  uint32_t bitbuf = 0;
  int vbits = 0;
  uint64_t sum = 0, count = 0;
  for (int row = -top; row < ctx->raw_height - top; ++row) {
    if (row != -top && rawd_loader::StreamEnded(ctx)) break;
    std::fill(row_words.begin(), row_words.end(), 0);
    rawd_read_shorts(ctx, row_words.data(), int(words));
    size_t next = 0;
    for (int col = -left; col < raw_width - left; ++col) {
      if (vbits < 10) {
        // Each refill puts one word below the leftover bits, and past the row's last word it
        // shifts in zeros; bitbuf and vbits are never reset, so leftover bits carry into the next
        // row.
        bitbuf = bitbuf << 16 | (next < words ? row_words[next++] : 0u);
        vbits += 16;
      }
      const unsigned val = bitbuf >> (vbits -= 10) & 0x3FF;
      if (row >= 0 && row < ctx->height && col >= 0 && col < width) {
        rawd_loader::Place(ctx, row, col, val);
      } else if (col > 1 - left && col != width) {
        sum += val;
        ++count;
      }
    }
  }
  if (count) ctx->black_level = uint32_t(sum / count);
  ctx->saturation_level = 1023;
  if (raw_width > 1600) rawd_fill_zero_pixels(ctx);
}
