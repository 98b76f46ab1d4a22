/*
 * Sets up and tears down the decoder context and supplies default stream operations backed by C
 * stdio. The rawd_stdio_ops table adapts FILE calls to the void-pointer stream signatures, so the
 * context reads and writes through io_ops without knowing the stream type. rawd_init_context
 * zeroes the whole record, sets the options that need non-zero defaults and installs that table;
 * rawd_free_context releases its three heap buffers.
 */
#include "rawdecoder/rawd_context.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

static_assert(std::is_trivially_copyable<rawd_context>::value,
              "the context is zeroed as a whole and must stay a plain record");

namespace {
FILE* AsFile(void* stream) { return static_cast<FILE*>(stream); }

int StdRead(void* s, void* buffer, int size, int count) {
  // Non-positive sizes or counts return 0 without reaching fread.
  if (size <= 0 || count <= 0) return 0;
  return static_cast<int>(std::fread(buffer, size_t(size), size_t(count), AsFile(s)));
}
int StdWrite(void* s, const void* buffer, int size, int count) {
  if (size <= 0 || count <= 0) return 0;
  return static_cast<int>(std::fwrite(buffer, size_t(size), size_t(count), AsFile(s)));
}
int StdSeek(void* s, int64_t offset, int origin) {
  // fseeko and ftello take off_t rather than long offsets.
  return fseeko(AsFile(s), static_cast<off_t>(offset), origin);
}
int StdClose(void* s) { return std::fclose(AsFile(s)); }
char* StdGets(void* s, char* buffer, int size) { return std::fgets(buffer, size, AsFile(s)); }
int StdEof(void* s) { return std::feof(AsFile(s)); }
int64_t StdTell(void* s) { return static_cast<int64_t>(ftello(AsFile(s))); }
int StdGetc(void* s) { return std::fgetc(AsFile(s)); }
int StdScanf(void* s, const char* format, void* address) {
  return std::fscanf(AsFile(s), format, address);
}
}  // namespace

const rawd_io_ops rawd_stdio_ops = {StdRead, StdWrite, StdSeek,  StdClose, StdGets,
                                    StdEof,  StdTell,  StdGetc,  StdScanf};

void rawd_init_context(rawd_context* ctx) {
  // The zeroing leaves every field not set below at zero or null.
  std::memset(static_cast<void*>(ctx), 0, sizeof *ctx);
  ctx->opt_brightness = 1.0f;
  for (double& a : ctx->opt_aberration) a = 1.0;
  ctx->opt_gamma[0] = 0.45;
  ctx->opt_gamma[1] = 4.5;
  ctx->opt_flip = ctx->opt_black = ctx->opt_quality = ctx->opt_saturation = -1;
  ctx->opt_fuji_rotate = 1;
  ctx->opt_colour_space = 1;
  ctx->opt_output_bits = 8;
  ctx->opt_grey_box[2] = ctx->opt_grey_box[3] = 0xFFFFFFFFu;
  ctx->opt_camera_matrix = -1;
  ctx->io_ops = &rawd_stdio_ops;
  // The Huffman node allocation starts at the first entry of huffman_nodes.
  ctx->free_node = ctx->huffman_nodes;
}

void rawd_free_context(rawd_context* ctx) {
  std::free(ctx->meta_block);
  std::free(ctx->output_profile);
  std::free(ctx->image);
  // Cleared so that a second release (error path after a normal one) is harmless.
  ctx->meta_block = nullptr;
  ctx->output_profile = nullptr;
  ctx->image = nullptr;
}
