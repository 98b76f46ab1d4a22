// GPS directory: reference letters, coordinates, altitude, time stamp and texts into the
// 32 words of gps_data.
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_parsers.h"

void rawd_parse_gps(rawd_context* ctx, int64_t base) {
  rawd_parse_scope scope(ctx);
  if (!scope.ok()) return;
  const unsigned entries = rawd_read16(ctx);
  if (!rawd_parse_take_entries(entries)) return;
  for (unsigned e = 0; e < entries; ++e) {
    unsigned tag, type, count;
    int64_t next;
    rawd_read_tiff_tag_header(ctx, base, &tag, &type, &count, &next);
    switch (tag) {
      case 1: case 3: case 5: {
        const int c = ctx->io_ops->getc(ctx->io_stream);
        ctx->gps_data[29 + tag / 2] = static_cast<uint32_t>(c < 0 ? 0 : c);
        break;
      }
      case 2: case 4: case 7:
        for (int c = 0; c < 6; ++c) ctx->gps_data[tag / 3 * 6 + c] = rawd_read32(ctx);
        break;
      case 6:
        for (int c = 0; c < 2; ++c) ctx->gps_data[18 + c] = rawd_read32(ctx);
        break;
      case 18: case 29: {
        // Twelve bytes (three words) of text area each; the copy never leaves it.
        char* text = reinterpret_cast<char*>(ctx->gps_data + 14 + tag / 3);
        const unsigned size = count < 12 ? count : 12;
        if (size) rawd_parse_read_text(ctx, text, size, size, true);
        break;
      }
      default: break;
    }
    if (!rawd_parse_seek(ctx, next)) break;
  }
}
