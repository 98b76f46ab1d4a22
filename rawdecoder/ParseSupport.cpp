#include "rawdecoder/ParseSupport.h"

#include "rawdecoder/RawNumbers.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {
// Deep enough for TIFF -> EXIF -> maker note -> nested note -> sub-directory chains of real
// cameras, shallow enough that a self-referencing file costs nothing.
constexpr int kMaxDepth = 12;
// Real files hold a few thousand entries at most; this bounds work on crafted loops.
constexpr int64_t kEntryBudget = 200000;

struct ParseState {
  int depth = 0;
  int64_t entries_left = 0;
  int64_t stream_size = 0;
  const void* stream = nullptr;
};

int64_t MeasureStream(rawd_context* ctx) {
  const int64_t here = ctx->io_ops->tell(ctx->io_stream);
  ctx->io_ops->seek(ctx->io_stream, 0, 2);
  const int64_t size = ctx->io_ops->tell(ctx->io_stream);
  ctx->io_ops->seek(ctx->io_stream, here < 0 ? 0 : here, 0);
  return size < 0 ? 0 : size;
}
thread_local ParseState state;
}  // namespace

rawd_parse_scope::rawd_parse_scope(rawd_context* ctx)
    : saved_stream_(state.stream), saved_size_(state.stream_size) {
  if (state.depth == 0) state.entries_left = kEntryBudget;
  // A parser may switch to another stream (a companion file, a deciphered block): measure it.
  if (state.depth == 0 || state.stream != ctx->io_stream) {
    state.stream = ctx->io_stream;
    state.stream_size = MeasureStream(ctx);
  }
  ++state.depth;
  ok_ = state.depth <= kMaxDepth && state.entries_left > 0;
}

rawd_parse_scope::~rawd_parse_scope() {
  --state.depth;
  state.stream = saved_stream_;
  state.stream_size = saved_size_;
}

bool rawd_parse_take_entries(int64_t n) {
  if (n < 0 || n > state.entries_left) {
    state.entries_left = 0;
    return false;
  }
  state.entries_left -= n;
  return true;
}

int64_t rawd_parse_stream_size() { return state.stream_size; }

bool rawd_parse_seek(rawd_context* ctx, int64_t position) {
  if (position < 0 || position > state.stream_size) return false;
  return ctx->io_ops->seek(ctx->io_stream, position, 0) == 0;
}

int64_t rawd_parse_tell(rawd_context* ctx) { return ctx->io_ops->tell(ctx->io_stream); }

bool rawd_parse_skip(rawd_context* ctx, int64_t bytes) {
  return rawd_parse_seek(ctx, rawd_parse_tell(ctx) + bytes);
}

int rawd_parse_read_text(rawd_context* ctx, char* dest, size_t size, uint32_t count, bool line) {
  if (!dest || size == 0) return 0;
  const size_t n = count < size - 1 ? count : size - 1;
  int got = n ? ctx->io_ops->read(ctx->io_stream, dest, 1, static_cast<int>(n)) : 0;
  if (got < 0) got = 0;
  dest[got] = 0;
  if (line) {
    char* nl = static_cast<char*>(std::memchr(dest, '\n', static_cast<size_t>(got)));
    if (nl) *nl = 0;
  }
  return got;
}

void rawd_parse_read_bytes(rawd_context* ctx, void* dest, size_t n) {
  std::memset(dest, 0, n);
  if (n) ctx->io_ops->read(ctx->io_stream, dest, 1, static_cast<int>(n));
}

float rawd_parse_bits_float(uint32_t v) {
  float f;
  std::memcpy(&f, &v, sizeof f);
  return rawnum::usable(f) ? f : 0;
}

namespace {
// The number the text states, which may be none at all (NaN then).
double StatedNumber(const char* text) {
  if (!text) return std::nan("");
  while (*text == ' ' || *text == '\t') ++text;
  if (*text == '+') ++text;
  double value = 0;
  const char* end = text + std::strlen(text);
  if (std::from_chars(text, end, value).ec != std::errc()) return std::nan("");
  return value;
}
}  // namespace

double rawd_parse_number(const char* text) {
  const double value = StatedNumber(text);
  return rawnum::usable(value) ? value : 0;
}

bool rawd_parse_integer(const char* text, int64_t lowest, int64_t highest, int64_t* value) {
  const double stated = std::trunc(StatedNumber(text));
  // Compared as reals first: only a value inside the range is converted.
  if (!(stated >= static_cast<double>(lowest) && stated <= static_cast<double>(highest))) return false;
  *value = rawnum::saturate<int64_t>(stated);
  return *value >= lowest && *value <= highest;
}

void rawd_parse_store_power_of_two(float* field, double exponent) {
  const double v = std::pow(2.0, exponent);
  if (rawnum::usable(v)) *field = static_cast<float>(v);
}
