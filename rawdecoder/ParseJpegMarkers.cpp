// JPEG files whose application segments carry a CIFF heap or a TIFF block.
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_parsers.h"

#include <cstring>

int rawd_parse_jpeg_markers(rawd_context* ctx, int64_t offset) {
  rawd_parse_scope scope(ctx);
  if (!scope.ok() || !rawd_parse_seek(ctx, offset)) return 0;
  // Without a JPEG start marker at offset, 0 is returned. Otherwise the result is 1, however the
  // segment walk ends.
  if (ctx->io_ops->getc(ctx->io_stream) != 0xFF || ctx->io_ops->getc(ctx->io_stream) != 0xD8) return 0;
  while (ctx->io_ops->getc(ctx->io_stream) == 0xFF) {
    const int mark = ctx->io_ops->getc(ctx->io_stream);
    // The walk stops at start of scan (0xDA), at end of stream, or when the entries budget runs
    // out.
    if (mark < 0 || mark == 0xDA || !rawd_parse_take_entries(1)) break;
    ctx->byte_order = 0x4D4D;
    // Segment lengths are big-endian and include their own two bytes, which are removed here.
    const int length = rawd_read16(ctx) - 2;
    const int64_t segment = rawd_parse_tell(ctx);
    // A segment length below its own two bytes would walk backwards forever.
    if (length < 0) break;
    // For these frame headers, the precision byte is skipped and then height and width are read.
    if (mark == 0xC0 || mark == 0xC3) {
      ctx->io_ops->getc(ctx->io_stream);
      ctx->raw_height = rawd_read16(ctx);
      ctx->raw_width = rawd_read16(ctx);
    }
    // The segment's own byte-order word sets the order for the header length and the TIFF reader.
    // Next comes a 32-bit header length; a "HEAP" tag then hands the rest of the segment to the
    // CIFF parser.
    ctx->byte_order = rawd_read16(ctx);
    const int64_t header_length = rawd_read32(ctx);
    char heap[4] = {};
    rawd_parse_read_bytes(ctx, heap, 4);
    if (std::memcmp(heap, "HEAP", 4) == 0) rawd_parse_ciff(ctx, segment + header_length, length - header_length);
    // Every segment is also offered to the TIFF reader, six bytes past its start.
    rawd_choose_tiff_loader(ctx, segment + 6);
    if (!rawd_parse_seek(ctx, segment + length)) break;
  }
  return 1;
}
