/*
 * Formats "Cannot write" with the input name into the caller's error buffer when one is set,
 * otherwise onto stderr.
 */
#include "rawdecoder/rawd_output.h"

#include <cstdio>

void rawd_report_write_failure(rawd_context* ctx, const char* what) {
  const char* name = ctx->input_name ? ctx->input_name : "";
  if (ctx->error_text) {
    const size_t size = ctx->error_text_size ? ctx->error_text_size : 256;
    std::snprintf(ctx->error_text, size, "%s: Cannot write %s\n", name, what);
  } else {
    std::fprintf(stderr, "%s: Cannot write %s\n", name, what);
  }
}
