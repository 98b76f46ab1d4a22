#pragma once
// Small inline helpers shared by the processing steps of the raw decoder.
#include "rawdecoder/RawNumbers.h"
#include "rawdecoder/rawd_context.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

namespace rawproc {

inline int clip16(int v) { return v < 0 ? 0 : (v > 65535 ? 65535 : v); }
inline int clip16(int64_t v) { return static_cast<int>(v < 0 ? 0 : (v > 65535 ? 65535 : v)); }
inline int clip16(double v) { return rawnum::clip16(v); }  // NaN gives 0

// Limits v to the closed interval between a and b, whichever order they come in.
inline int ulim(int v, int a, int b) {
  if (a > b) { const int t = a; a = b; b = t; }
  return v < a ? a : (v > b ? b : v);
}

// Filter colour that also accepts positions a few pixels left of or above the origin:
// the pattern repeats every 16 rows and columns, so shifting by 16 changes nothing.
inline int colourAt(const rawd_context* ctx, int row, int col) {
  return rawd_filter_colour(ctx, row + 16, col + 16);
}

// The raw sample of sensor position (row, col) while the image still holds one sample per
// pixel (before pre-interpolation), honouring the half-size shrink.
inline uint16_t& rawSample(rawd_context* ctx, int row, int col) {
  const size_t index = static_cast<size_t>(row >> ctx->shrink) * ctx->image_width +
                       static_cast<size_t>(col >> ctx->shrink);
  return ctx->image[index][rawd_filter_colour(ctx, row, col)];
}

// PPG and AHD need a three-colour pattern whose codes are 0..2 with green as 1.
inline bool threeColourPattern(const rawd_context* ctx) {
  if (ctx->colour_count != 3 || ctx->filter_pattern == 0) return false;
  for (int row = 0; row < 16; ++row)
    for (int col = 0; col < 16; ++col)
      if (rawd_filter_colour(ctx, row, col) > 2) return false;
  return true;
}

// True for a Bayer layout: greens on a checkerboard, and red and blue each repeating every
// second row and column, so that the diagonal neighbours of red are blue and back.
inline bool bayerPattern(const rawd_context* ctx) {
  if (!threeColourPattern(ctx)) return false;
  const int greenParity = rawd_filter_colour(ctx, 0, 0) == 1 ? 0 : 1;
  for (int row = 0; row < 16; ++row)
    for (int col = 0; col < 16; ++col) {
      const int c = rawd_filter_colour(ctx, row, col);
      if ((c == 1) != (((row + col) & 1) == greenParity)) return false;
      if (c != 1 && c == rawd_filter_colour(ctx, row + 1, col + 1)) return false;
      if (c != rawd_filter_colour(ctx, row + 2, col) || c != rawd_filter_colour(ctx, row, col + 2)) return false;
    }
  return true;
}

// Threads pay off only on pictures of some size: for small ones (and hostile files are mostly
// small) starting and parking the team costs more than the work, and far more on a loaded
// machine.
inline bool worthThreads(const rawd_context* ctx) {
  return static_cast<size_t>(ctx->height) * ctx->width >= (size_t(1) << 16);
}

// Sizes a work buffer; an allocation failure is reported through the decoder's failure path.
template <typename T>
void allocate(rawd_context* ctx, std::vector<T>& buffer, size_t count, const char* where) {
  try {
    buffer.assign(count, T());
  } catch (const std::bad_alloc&) {
    buffer.clear();
    rawd_out_of_memory(ctx, nullptr, where);
  } catch (const std::length_error&) {
    buffer.clear();
    rawd_out_of_memory(ctx, nullptr, where);
  }
}

}  // namespace rawproc
