/*
 * Writes the full TIFF header and then the colour profile it points to; false means a failed write
 * or a profile over 1024 bytes.
 */
#include "rawdecoder/rawd_output.h"

#include <cstdio>

bool rawd_write_tiff_prefix(const rawd_context* ctx, FILE* out) {
  rawd_tiff_header header;
  rawd_build_tiff_header(ctx, &header, 1);
  if (std::fwrite(&header, sizeof header, 1, out) != 1) return false;
  const uint32_t profileSize = rawd_output_profile_size(ctx);
  if (profileSize == 0) return true;
  if (profileSize > 1024) return false;  // never read past the profile block
  return std::fwrite(ctx->output_profile, profileSize, 1, out) == 1;
}
