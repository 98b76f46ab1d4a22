#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/LosslessJpeg.h"
#include "rawdecoder/rawd_loaders.h"
#include "rawdecoder/rawd_loaders3.h"

#include <climits>
#include <cstdint>
#include <strings.h>

using rawd_loader::Place;

namespace {
// Maps the running position of a sliced stream to the raw frame. Returns false when the
// slice table cannot describe the stream.
bool SlicePosition(const rawd_context* ctx, int64_t jidx, int high, int64_t* row, int64_t* col) {
  const int64_t slices = ctx->canon_slices[0];
  const int64_t slice_area = int64_t(ctx->canon_slices[1]) * high;
  if (slice_area <= 0) return false;
  int64_t i = jidx / slice_area;
  const int j = i >= slices ? 1 : 0;
  if (j) i = slices;
  jidx -= i * slice_area;
  const int64_t slice_width = ctx->canon_slices[1 + j];
  if (slice_width <= 0) return false;
  *row = jidx / slice_width;
  *col = jidx % slice_width + i * ctx->canon_slices[1];
  return true;
}
}  // namespace

void rawd_lossless_jpeg_loader(rawd_context* ctx) {
  rawd_ljpeg_header jh;
  if (!rawd_ljpeg_start_raw_data(ctx, &jh)) return;
  const int jwide = jh.wide * jh.clrs;
  int64_t row = 0, col = 0;
  int min = INT_MAX;
  double dark[2] = {0, 0};
  bool sliced_ok = true;
  rawd_loader::StallGuard guard(ctx);
  for (int jrow = 0; jrow < jh.high && sliced_ok; ++jrow) {
    const uint16_t* rp = rawd_ljpeg_row(ctx, jrow, &jh);
    if (!rp) break;
    for (int jcol = 0; jcol < jwide; ++jcol) {
      int val = rp[jcol];
      if (jh.bits <= 12) val = ctx->tone_curve[val & 0xFFF];
      if (ctx->canon_slices[0] &&
          !SlicePosition(ctx, int64_t(jrow) * jwide + jcol, jh.high, &row, &col)) {
        rawd_report_corrupt_data(ctx);
        sliced_ok = false;
        break;
      }
      if (ctx->raw_width == 3984 && (col -= 2) < 0) {
        col += ctx->raw_width;
        --row;
      }
      const int64_t r = row - ctx->top_margin;
      const int64_t c = col - ctx->left_margin;
      if (r >= 0 && r < ctx->height) {
        if (c >= 0 && c < ctx->width) {
          Place(ctx, static_cast<int>(r), static_cast<int>(c), static_cast<unsigned>(val));
          if (val < min) min = val;
        } else if (col > 1) {
          dark[c & 1] += val;
        }
      }
      if (++col >= ctx->raw_width) {
        col = 0;
        ++row;
      }
    }
    if (guard.Stalled(jwide)) break;
  }
  rawd_ljpeg_end(&jh);
  rawd_canon_black_from_margins(ctx, dark);
  // Kodak stores no masked columns worth measuring; its smallest sample is the black level.
  // A frame that placed nothing leaves the level alone rather than setting it to INT_MAX.
  if (strcasecmp(ctx->make, "KODAK") == 0 && min != INT_MAX)
    ctx->black_level = static_cast<uint32_t>(min);
}
