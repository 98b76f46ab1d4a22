/*
 * Copies an embedded JPEG thumbnail from the raw stream to an output file. When the thumbnail has
 * no Exif segment of its own, it inserts an Exif APP1 segment, built from the context's header
 * record, right after the start-of-image marker. rawd_write_jpeg_thumb reads the whole thumbnail
 * into a zeroed buffer, checks for Exif and then writes the marker, the optional Exif block and
 * the rest of the thumbnail. jpeg_thumb calls it and drops the result.
 */
#include "rawdecoder/rawd_output.h"

#include "rawdecoder/rawd_loaders.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// A zero-length write counts as success without calling fwrite; any other size succeeds only if
// every byte is written.
bool writeAll(FILE* out, const void* data, size_t size) {
  return size == 0 || std::fwrite(data, 1, size, out) == size;
}

// Exif APP1 segment wrapping a header record built for a thumbnail.
bool writeExifBlock(const rawd_context* ctx, FILE* out) {
  rawd_tiff_header header;
  rawd_build_tiff_header(ctx, &header, 0);
  // The length field covers its own two bytes, "Exif" and its two NUL bytes (8 in all) plus the
  // header record, but not the FF E1 marker.
  const unsigned length = 8 + sizeof header;
  const unsigned char segment[10] = {0xFF, 0xE1, static_cast<unsigned char>(length >> 8),
                                     static_cast<unsigned char>(length & 0xFF), 'E', 'x', 'i', 'f', 0, 0};
  return writeAll(out, segment, sizeof segment) && writeAll(out, &header, sizeof header);
}

}  // namespace

bool rawd_write_jpeg_thumb(rawd_context* ctx, FILE* out) {
  const size_t length = ctx->thumb_length;
  if (length < 2) {
    // Not even a start-of-image marker: nothing that could be a JPEG to copy.
    rawd_report_corrupt_data(ctx);
    return false;
  }
  if (!rawd_thumb_fits_file(ctx, length)) return false;
  std::unique_ptr<unsigned char, FreeDeleter> thumb(
      static_cast<unsigned char*>(rawd_calloc(ctx, length, 1, "jpeg_thumb()")));
  // A short read is reported but does not stop the copy: the zero-filled buffer is still written
  // out in full.
  const int got = ctx->io_ops->read(ctx->io_stream, thumb.get(), 1, static_cast<int>(length));
  if (got < 0 || static_cast<size_t>(got) < length) rawd_report_corrupt_data(ctx);

  static const unsigned char kStartOfImage[2] = {0xFF, 0xD8};
  // In a JPEG whose first segment is APP1, bytes 6 to 9 hold "Exif", and only then is the existing
  // segment kept.
  const bool hasExif = length >= 10 && std::memcmp(thumb.get() + 6, "Exif", 4) == 0;
  // The thumbnail's own first two bytes are replaced by kStartOfImage so an Exif block can sit
  // directly after it; evaluation stops at the first failed write.
  const bool written = writeAll(out, kStartOfImage, 2) && (hasExif || writeExifBlock(ctx, out)) &&
                       writeAll(out, thumb.get() + 2, length - 2) && std::fflush(out) == 0;
  if (!written) rawd_report_write_failure(ctx, "thumbnail");
  return written;
}

void jpeg_thumb(rawd_context* ctx, FILE* out) { rawd_write_jpeg_thumb(ctx, out); }
