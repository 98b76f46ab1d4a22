#include "rawdecoder/rawd_context.h"

#include "platform/LargeBlocks.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace {
// No single buffer of a raw decode legitimately comes near this; a larger request comes
// from hostile dimensions and is refused like a failed allocation.
constexpr size_t kMaxAllocation = size_t(1) << 30;

const char* NameOf(const rawd_context* ctx) { return ctx->input_name ? ctx->input_name : ""; }
}  // namespace

namespace {
[[noreturn]] void Fail(rawd_context* ctx, int code, const char* text) {
  if (ctx->error_text) {
    const size_t size = ctx->error_text_size ? ctx->error_text_size : 256;
    std::snprintf(ctx->error_text, size, "%s: %s", NameOf(ctx), text);
  } else {
    std::fprintf(stderr, "%s: %s", NameOf(ctx), text);
  }
  throw rawd_failure(code);
}
}  // namespace

void rawd_out_of_memory(rawd_context* ctx, const void* ptr, const char* where) {
  if (ptr) return;
  char text[160];
  std::snprintf(text, sizeof text, "Out of memory in %s\n", where);
  Fail(ctx, 1, text);
}

void rawd_refuse_file(rawd_context* ctx, const char* text) { Fail(ctx, 3, text); }

void* rawd_calloc(rawd_context* ctx, size_t count, size_t size, const char* where) {
  void* p = nullptr;
  if (size == 0 || count <= kMaxAllocation / size) p = std::calloc(count ? count : 1, size ? size : 1);
  rawd_out_of_memory(ctx, p, where);
  // The working image is filled sample by sample; page by page its first touches can cost
  // more than the loader's reading and decoding.
  AdviseLargeBlock(p, count * size);
  return p;
}

void rawd_report_corrupt_data(rawd_context* ctx) {
  if (ctx->error_reported) return;
  if (ctx->io_ops->eof(ctx->io_stream)) {
    rawd_report_end_of_data(ctx);
    return;
  }
  char text[160];
  std::snprintf(text, sizeof text, "Corrupt data near 0x%" PRIx64 "\n",
                static_cast<uint64_t>(ctx->io_ops->tell(ctx->io_stream)));
  rawd_report_note(ctx, text);
}

void rawd_report_end_of_data(rawd_context* ctx) {
  if (!ctx->error_reported) rawd_report_note(ctx, "Unexpected end of file\n");
}

void rawd_report_note(rawd_context* ctx, const char* text) {
  // A library caller gets the note in its error text; only a verbose run talks to the console.
  if (ctx->error_text && !ctx->opt_verbose) {
    const size_t size = ctx->error_text_size ? ctx->error_text_size : 256;
    std::snprintf(ctx->error_text, size, "%s: %s", NameOf(ctx), text);
  } else {
    std::fprintf(stderr, "%s: %s", NameOf(ctx), text);
  }
  ctx->error_reported = 1;
}

int rawd_guarded_call(rawd_context* ctx, void (*fn)(rawd_context*)) {
  try {
    fn(ctx);
  } catch (const rawd_failure& failure) {
    return failure.code();
  }
  return 0;
}
