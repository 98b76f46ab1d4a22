/*
 * Copies an embedded thumbnail from the input stream to a binary PPM or PGM. ppm_thumb passes
 * interleaved 8-bit RGB straight through, layer_thumb interleaves planes that are stored one after
 * another, and rollei_thumb expands packed 16-bit pixels to three bytes each. Each writer records
 * thumb_length, returns when rawd_thumb_fits_file refuses the size, reads into a zeroed buffer,
 * then writes the header and the pixels to out.
 */
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_loaders.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
// Lets unique_ptr release rawd_calloc memory with free, so the buffer goes when the writer
// returns.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Buffer = std::unique_ptr<T, FreeDeleter>;

// Reads count bytes of thumbnail data; what the file lacks stays zero and is reported.
void ReadThumb(rawd_context* ctx, unsigned char* dest, size_t count) {
  size_t done = 0;
  while (done < count) {
    // Asks for at most 2^30 bytes per call so the count fits the int the read callback takes; 3
    // GiB needs at least three calls.
    const int chunk = static_cast<int>(std::min<size_t>(count - done, 1 << 30));
    const int got = ctx->io_ops->read(ctx->io_stream, dest + done, 1, chunk);
    // A short stream ends the loop early, and the rest of dest keeps the zeros the callers got
    // from rawd_calloc.
    if (got <= 0) {
      rawd_report_corrupt_data(ctx);
      return;
    }
    done += size_t(got);
  }
}
}  // namespace

void ppm_thumb(rawd_context* ctx, FILE* out) {
  const size_t length = size_t(ctx->thumb_width) * ctx->thumb_height * 3;
  ctx->thumb_length = static_cast<uint32_t>(length);
  if (!rawd_thumb_fits_file(ctx, length)) return;
  Buffer<unsigned char> thumb(
      static_cast<unsigned char*>(rawd_calloc(ctx, length + 1, 1, "ppm_thumb()")));
  ReadThumb(ctx, thumb.get(), length);
  std::fprintf(out, "P6\n%d %d\n255\n", ctx->thumb_width, ctx->thumb_height);
  std::fwrite(thumb.get(), 1, length, out);
}

void layer_thumb(rawd_context* ctx, FILE* out) {
  // Bits 5 to 7 give the plane count, and the magic is P(5 + colours/2): P5 for one plane, P6 for
  // three.
  const int colours = (ctx->thumb_format >> 5) & 7;
  const size_t length = size_t(ctx->thumb_width) * ctx->thumb_height;
  ctx->colour_count = colours;
  ctx->thumb_length = static_cast<uint32_t>(length);
  // Only grey (one plane) and three-plane colour thumbnails exist.
  if (colours != 1 && colours != 3) {
    rawd_report_corrupt_data(ctx);
    return;
  }
  if (!rawd_thumb_fits_file(ctx, uint64_t(length) * colours)) return;
  static const int kOrder[2][3] = {{0, 1, 2}, {1, 0, 2}};
  // Any bit from 8 up swaps the first two planes on output; byte c of pixel i comes from offset i
  // + length * order[c].
  const int* order = kOrder[(ctx->thumb_format >> 8) ? 1 : 0];
  Buffer<unsigned char> thumb(
      static_cast<unsigned char*>(rawd_calloc(ctx, length * colours + 1, 1, "layer_thumb()")));
  ReadThumb(ctx, thumb.get(), length * colours);
  std::fprintf(out, "P%d\n%d %d\n255\n", 5 + (colours >> 1), ctx->thumb_width, ctx->thumb_height);
  for (size_t i = 0; i < length; ++i)
    for (int c = 0; c < colours; ++c) std::putc(thumb.get()[i + length * order[c]], out);
}

void rollei_thumb(rawd_context* ctx, FILE* out) {
  const size_t length = size_t(ctx->thumb_width) * ctx->thumb_height;
  ctx->thumb_length = static_cast<uint32_t>(length);
  if (!rawd_thumb_fits_file(ctx, uint64_t(length) * 2)) return;
  Buffer<uint16_t> thumb(
      static_cast<uint16_t*>(rawd_calloc(ctx, length + 1, sizeof(uint16_t), "rollei_thumb()")));
  rawd_read_shorts(ctx, thumb.get(), static_cast<int>(length));
  std::fprintf(out, "P6\n%d %d\n255\n", ctx->thumb_width, ctx->thumb_height);
  for (size_t i = 0; i < length; ++i) {
    const unsigned v = thumb.get()[i];
    // Splits each pixel 5-6-5 from the low bits up and lifts each field to the top of a byte, so
    // 0xFFFF gives 248, 252, 248.
    std::putc(static_cast<unsigned char>(v << 3), out);
    std::putc(static_cast<unsigned char>((v >> 5) << 2), out);
    std::putc(static_cast<unsigned char>((v >> 11) << 3), out);
  }
}
