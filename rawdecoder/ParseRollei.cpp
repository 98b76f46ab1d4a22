// Rollei d530flex files: a text header of key=value lines.
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/ParserLoaders.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_parsers.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int kMaxLines = 4096;

// One line of at most size - 1 bytes; false at the end of the stream.
bool ReadLine(rawd_context* ctx, char* line, int size) {
  int n = 0;
  for (;;) {
    const int c = ctx->io_ops->getc(ctx->io_stream);
    if (c < 0) {
      line[n] = 0;
      return n > 0;
    }
    if (c == '\n') break;
    if (n < size - 1) line[n++] = static_cast<char>(c);
  }
  line[n] = 0;
  return true;
}

// A size or offset of the header; one its field cannot hold refuses the file, as a frame or
// thumbnail read from the wrong place would be no picture of it.
uint32_t HeaderNumber(rawd_context* ctx, const char* key, const char* value, int64_t highest) {
  int64_t n = 0;
  if (rawd_parse_integer(value, 0, highest, &n)) return static_cast<uint32_t>(n);
  char text[128];
  std::snprintf(text, sizeof text, "the header's %s value \"%.32s\" is no number from 0 to %lld\n", key, value,
                static_cast<long long>(highest));
  rawd_refuse_file(ctx, text);
}
}  // namespace

void rawd_parse_rollei(rawd_context* ctx) {
  rawd_parse_scope scope(ctx);
  if (!scope.ok() || !rawd_parse_seek(ctx, 0)) return;
  int date[6] = {};  // year, month, day, hour, minute, second
  char line[128];
  for (int i = 0; i < kMaxLines && ReadLine(ctx, line, sizeof line); ++i) {
    if (!std::strncmp(line, "EOHD", 4)) break;
    char* value = std::strchr(line, '=');
    if (!value) continue;
    *value++ = 0;
    if (!std::strcmp(line, "DAT")) std::sscanf(value, "%d.%d.%d", &date[2], &date[1], &date[0]);
    if (!std::strcmp(line, "TIM")) std::sscanf(value, "%d:%d:%d", &date[3], &date[4], &date[5]);
    if (!std::strcmp(line, "HDR")) ctx->thumb_offset = HeaderNumber(ctx, "HDR", value, UINT32_MAX);
    if (!std::strcmp(line, "X  ")) ctx->raw_width = static_cast<uint16_t>(HeaderNumber(ctx, "X", value, 0xFFFF));
    if (!std::strcmp(line, "Y  ")) ctx->raw_height = static_cast<uint16_t>(HeaderNumber(ctx, "Y", value, 0xFFFF));
    if (!std::strcmp(line, "TX ")) ctx->thumb_width = static_cast<uint16_t>(HeaderNumber(ctx, "TX", value, 0xFFFF));
    if (!std::strcmp(line, "TY ")) ctx->thumb_height = static_cast<uint16_t>(HeaderNumber(ctx, "TY", value, 0xFFFF));
  }
  const uint64_t data_offset = uint64_t(ctx->thumb_offset) + uint64_t(ctx->thumb_width) * ctx->thumb_height * 2;
  if (data_offset > UINT32_MAX) rawd_refuse_file(ctx, "the raw data lies beyond the 4 GiB the header can address\n");
  ctx->data_offset = static_cast<uint32_t>(data_offset);
  rawd_store_local_time(ctx, date);
  std::strcpy(ctx->make, "Rollei");
  std::strcpy(ctx->model, "d530flex");
  ctx->thumbnail_writer = rollei_thumb;
}
