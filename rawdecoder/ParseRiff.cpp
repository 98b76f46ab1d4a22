// RIFF containers of some cameras: shot date from the nctg list or the IDIT text.
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_parsers.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {
// The text holds a weekday word, a month name, the day, hh:mm:ss and the year. The sscanf format
// skips the first word and fills f out of order, in its year-first layout.
void ReadDateText(rawd_context* ctx, uint32_t size) {
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  rawd_parse_read_text(ctx, text, sizeof text, size);
  char month[64] = {};
  int f[6] = {};  // year, month, day, hour, minute, second
  // All six fields must parse, or no time is stored at all.
  if (std::sscanf(text, "%*s %63s %d %d:%d:%d %d", month, &f[2], &f[3], &f[4], &f[5], &f[0]) != 6) return;
  for (int i = 0; i < 12; ++i)
    if (!strcasecmp(month, kMonths[i])) f[1] = i + 1;
  rawd_store_local_time(ctx, f);
}

void ParseChunk(rawd_context* ctx) {
  rawd_parse_scope scope(ctx);
  if (!scope.ok() || !rawd_parse_take_entries(1)) return;
  // RIFF numbers are little-endian whatever order the caller used.
  ctx->byte_order = 0x4949;
  char id[4] = {};
  const int64_t start = rawd_parse_tell(ctx);
  rawd_parse_read_bytes(ctx, id, 4);
  const uint32_t size = rawd_read32(ctx);
  const int64_t body = rawd_parse_tell(ctx);
  // If the 8-byte chunk header could not be read in full, the position has not advanced by 8 and
  // nothing is parsed.
  if (body < start + 8) return;  // the stream ended
  const int64_t end = body + size;
  if (!std::memcmp(id, "RIFF", 4) || !std::memcmp(id, "LIST", 4)) {
    // This skips the four-byte form or list type that follows the size.
    rawd_read32(ctx);
    // A child needs at least 8 bytes for its id and size before end.
    for (int64_t at = rawd_parse_tell(ctx); at + 7 < end;) {
      ParseChunk(ctx);
      const int64_t now = rawd_parse_tell(ctx);
      // A child that leaves the position where it started would make the loop repeat forever, so
      // it stops. It also stops once the depth or entry budget is spent.
      if (now <= at || !scope.ok()) break;  // no progress: truncated or exhausted
      at = now;
    }
  } else if (!std::memcmp(id, "nctg", 4)) {
    for (int64_t at = rawd_parse_tell(ctx); at + 7 < end && rawd_parse_take_entries(1);) {
      const unsigned tag = rawd_read16(ctx);
      const unsigned length = rawd_read16(ctx);
      const int64_t value = rawd_parse_tell(ctx);
      if (value < at + 4) break;
      // Only tags 19 and 20 are read, and only when the length equals the tag rounded up to even:
      // 20 for both.
      if ((tag == 19 || tag == 20) && length == ((tag + 1) & ~1u)) rawd_read_timestamp(ctx, 0);
      if (!rawd_parse_seek(ctx, value + length)) break;
      at = value + length;
    }
  } else if (!std::memcmp(id, "IDIT", 4) && size < 64) {
    ReadDateText(ctx, size);
  }
  // When the chunk's end lies outside the stream, the position goes to the stream's end. The
  // enclosing list then sees progress and its loop condition ends it.
  if (!rawd_parse_seek(ctx, end)) rawd_parse_seek(ctx, rawd_parse_stream_size());
}
}  // namespace

// The top-level chunk is usually RIFF, and its children are walked recursively through ParseChunk.
void rawd_parse_riff(rawd_context* ctx) { ParseChunk(ctx); }
