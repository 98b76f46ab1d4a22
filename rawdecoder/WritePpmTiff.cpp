/*
 * Writes the developed image as PNM or TIFF, one row at a time. It checks the sample layout, swaps
 * the output dimensions for transposing flips, and writes the header. It then walks the image in
 * output order through rawd_flipped_pixel_index, mapping samples through an 8-bit table or storing
 * 16-bit words. Each failure is reported and returns false.
 */
#include "rawdecoder/rawd_output.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// Largest image a single strip of the decoder's TIFF can describe (32-bit offsets).
bool fitsTiff(const rawd_context* ctx) {
  // Computed in 64 bits: 10000 x 8000 x 3 colours x 16 bits gives 3,840,000,000 before the
  // division, past what an int holds.
  const uint64_t bytes = uint64_t(ctx->width) * ctx->height * static_cast<unsigned>(ctx->colour_count) *
                         static_cast<unsigned>(ctx->opt_output_bits) / 8;
  return bytes + sizeof(rawd_tiff_header) + 1024 <= 0xFFFFFFFFu;
}

// PNM samples are big-endian; the decoder's TIFF is marked "II" and so little-endian.
void store16(unsigned char* p, uint16_t v, bool bigEndian) {
  // For v = 0x1234, big-endian stores 12 34 and little-endian 34 12.
  p[bigEndian ? 0 : 1] = static_cast<unsigned char>(v >> 8);
  p[bigEndian ? 1 : 0] = static_cast<unsigned char>(v & 0xFF);
}

}  // namespace

bool write_ppm_tiff(rawd_context* ctx, FILE* out) {
  const int colours = ctx->colour_count, bits = ctx->opt_output_bits;
  if (colours < 1 || colours > 4 || (bits != 8 && bits != 16)) {
    rawd_report_write_failure(ctx, "image (unsupported sample layout)");
    return false;
  }
  // image_height and image_width keep the stored dimensions. From here on, height and width
  // describe the output, swapped when flip has bit 4 set.
  ctx->image_height = ctx->height;
  ctx->image_width = ctx->width;
  if (ctx->flip & 4) {
    const uint16_t t = ctx->height;
    ctx->height = ctx->width;
    ctx->width = t;
  }
  if (ctx->opt_tiff && !fitsTiff(ctx)) {
    rawd_report_write_failure(ctx, "image (too large for TIFF)");
    return false;
  }
  const int width = ctx->width, height = ctx->height;
  // Example: width 4000, 3 colours, 16 bits gives 24,000 bytes a row. A zero width still allocates
  // one byte.
  const size_t rowBytes = static_cast<size_t>(width) * colours * bits / 8;
  std::unique_ptr<unsigned char, FreeDeleter> row(
      static_cast<unsigned char*>(rawd_calloc(ctx, rowBytes ? rowBytes : 1, 1, "write_ppm_tiff()")));

  const bool headerWritten = ctx->opt_tiff ? rawd_write_tiff_prefix(ctx, out) : rawd_write_pnm_header(ctx, out);
  if (!headerWritten) {
    rawd_report_write_failure(ctx, "image");
    return false;
  }
  std::vector<unsigned char> table;
  if (bits == 8) {
    table.resize(0x10000);
    rawd_histogram_white_gamma(ctx, table.data());
  }

  bool written = true;
  if (width > 0 && height > 0) {
    const bool bigEndian = !ctx->opt_tiff;
    // Assumes the index is linear in row and column. After a row, offset has moved width column
    // steps, to index(0, width). Adding rowStep then lands on index(1, 0), the start of the next
    // output row.
    int offset = rawd_flipped_pixel_index(ctx, 0, 0);
    const int colStep = rawd_flipped_pixel_index(ctx, 0, 1) - offset;
    const int rowStep = rawd_flipped_pixel_index(ctx, 1, 0) - rawd_flipped_pixel_index(ctx, 0, width);
    unsigned char* dst = row.get();
    for (int r = 0; r < height && written; ++r, offset += rowStep) {
      for (int col = 0; col < width; ++col, offset += colStep) {
        const uint16_t* s = ctx->image[offset];
        for (int c = 0; c < colours; ++c) {
          const size_t at = static_cast<size_t>(col) * colours + c;
          if (bits == 8)
            dst[at] = table[s[c]];
          else
            store16(dst + 2 * at, s[c], bigEndian);
        }
      }
      written = std::fwrite(dst, rowBytes, 1, out) == 1;
    }
  }
  // Flushing surfaces write errors still held in the stream's buffer.
  if (written) written = std::fflush(out) == 0;
  if (!written) rawd_report_write_failure(ctx, "image");
  return written;
}
