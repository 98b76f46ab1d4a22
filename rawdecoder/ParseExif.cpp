// EXIF directory: shot data, date, maker notes and the EXIF colour-filter pattern.
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_parsers.h"

#include <cmath>
#include <cstring>

// Each entry is handled by its tag, and then the stream moves to the next entry's start. A count
// that the entries budget refuses ends the directory before any entry is read.
void rawd_parse_exif(rawd_context* ctx, int64_t base) {
  rawd_parse_scope scope(ctx);
  if (!scope.ok()) return;
  const unsigned entries = rawd_read16(ctx);
  if (!rawd_parse_take_entries(entries)) return;
  for (unsigned e = 0; e < entries; ++e) {
    unsigned tag, type, count;
    int64_t next;
    // This fills the tag, type and count, and the position where the following entry begins. It
    // leaves the stream at this entry's value, where the cases below read.
    rawd_read_tiff_tag_header(ctx, base, &tag, &type, &count, &next);
    switch (tag) {
      case 33434: rawd_read_reals(ctx, type, &ctx->shutter, 1); break;
      case 33437: rawd_read_reals(ctx, type, &ctx->aperture, 1); break;
      case 34855: ctx->iso_speed = rawd_read16(ctx); break;
      case 36867: case 36868: rawd_read_timestamp(ctx, 0); break;
      case 37377: {
        double value;
        // The store happens only when a real was actually read. The value is negated before it
        // goes to the helper.
        if (rawd_read_reals(ctx, type, &value, 1)) rawd_parse_store_power_of_two(&ctx->shutter, -value);
        break;
      }
      case 37378: {
        double value;
        // As with the entry above, the store happens only after a successful read. The value is
        // halved first.
        if (rawd_read_reals(ctx, type, &value, 1)) rawd_parse_store_power_of_two(&ctx->aperture, value / 2);
        break;
      }
      case 37386: rawd_read_reals(ctx, type, &ctx->focal_length, 1); break;
      case 37500: rawd_read_maker_notes(ctx, base, 0); break;
      case 40962:
        // The size is taken only when make starts with "EASTMAN". The 32-bit value is cut to 16
        // bits.
        if (std::strncmp(ctx->make, "EASTMAN", 7) == 0) ctx->raw_width = static_cast<uint16_t>(rawd_read32(ctx));
        break;
      case 40963:
        if (std::strncmp(ctx->make, "EASTMAN", 7) == 0) ctx->raw_height = static_cast<uint16_t>(rawd_read32(ctx));
        break;
      case 41730:
        // The pattern is read only when this leading word matches exactly. Otherwise
        // exif_cfa_pattern keeps its earlier value.
        if (rawd_read32(ctx) == 0x20002) {
          ctx->exif_cfa_pattern = 0;
          for (int shift = 0; shift < 8; shift += 2) {
            const int b = ctx->io_ops->getc(ctx->io_stream);
            // Each of the four bytes is copied into all four byte lanes, shifted two bits further
            // than the one before, and ORed in. A byte of 1 at shift 0 adds 0x01010101.
            ctx->exif_cfa_pattern |= (uint32_t(b & 0xFF) * 0x01010101u) << shift;
          }
        }
        break;
      default: break;
    }
    // The stream jumps to the next entry however much the case consumed. A failed seek ends the
    // walk.
    if (!rawd_parse_seek(ctx, next)) break;
  }
}
