#include "rawdecoder/rawd_output.h"

#include <cstdio>

// Only digits and fixed texts go into the header, so the C locale of printf integers holds
// whatever the process locale is.
bool rawd_write_pnm_header(const rawd_context* ctx, FILE* out) {
  const int colours = ctx->colour_count;
  const int maxval = (1 << ctx->opt_output_bits) - 1;
  int n;
  if (colours == 1 || colours == 3) {
    n = std::fprintf(out, "P%d\n%d %d\n%d\n", colours / 2 + 5, ctx->width, ctx->height, maxval);
  } else {
    // Four colours, and the odd two-colour image, which a PPM header would misdescribe.
    n = std::fprintf(out, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %.4s\nENDHDR\n", ctx->width,
                     ctx->height, colours, maxval, ctx->colour_letters);
  }
  return n > 0;
}
