// Rollei d530flex files: a text header of key=value lines.
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/ParserLoaders.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_parsers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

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

int Number(const char* value) { return static_cast<int>(rawd_parse_number(value)); }
}  // namespace

void rawd_parse_rollei(rawd_context* ctx) {
  rawd_parse_scope scope(ctx);
  if (!scope.ok() || !rawd_parse_seek(ctx, 0)) return;
  std::tm t{};
  char line[128];
  for (int i = 0; i < kMaxLines && ReadLine(ctx, line, sizeof line); ++i) {
    if (!std::strncmp(line, "EOHD", 4)) break;
    char* value = std::strchr(line, '=');
    if (!value) continue;
    *value++ = 0;
    if (!std::strcmp(line, "DAT")) std::sscanf(value, "%d.%d.%d", &t.tm_mday, &t.tm_mon, &t.tm_year);
    if (!std::strcmp(line, "TIM")) std::sscanf(value, "%d:%d:%d", &t.tm_hour, &t.tm_min, &t.tm_sec);
    if (!std::strcmp(line, "HDR")) ctx->thumb_offset = static_cast<uint32_t>(Number(value));
    if (!std::strcmp(line, "X  ")) ctx->raw_width = static_cast<uint16_t>(Number(value));
    if (!std::strcmp(line, "Y  ")) ctx->raw_height = static_cast<uint16_t>(Number(value));
    if (!std::strcmp(line, "TX ")) ctx->thumb_width = static_cast<uint16_t>(Number(value));
    if (!std::strcmp(line, "TY ")) ctx->thumb_height = static_cast<uint16_t>(Number(value));
  }
  ctx->data_offset = ctx->thumb_offset + uint32_t(ctx->thumb_width) * ctx->thumb_height * 2;
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  t.tm_isdst = -1;
  const int64_t seconds = rawd_mktime(&t);
  if (seconds > 0) ctx->timestamp = seconds;
  std::strcpy(ctx->make, "Rollei");
  std::strcpy(ctx->model, "d530flex");
  ctx->thumbnail_writer = rollei_thumb;
}
