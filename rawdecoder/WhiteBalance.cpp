// White balance and colour scaling of the raw samples, lateral chromatic aberration,
// pre-interpolation (undoing the half-size shrink and folding the second green), and the
// helpers that derive the camera colour matrix from a camera-to-XYZ matrix.
#include "rawdecoder/RawNumbers.h"
#include "rawdecoder/RawProcSupport.h"
#include "rawdecoder/rawd_processing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Linear sRGB to XYZ; multiplied onto a camera-from-XYZ matrix, it gives the camera's response to
// sRGB primaries.
const double kXyzFromSrgb[3][3] = {{0.412453, 0.357580, 0.180423},
                                   {0.212671, 0.715160, 0.072169},
                                   {0.019334, 0.119193, 0.950227}};

// Averages the grey box in 8 x 8 blocks, skipping blocks that touch saturation.
void autoWhiteBalance(rawd_context* ctx) {
  // opt_grey_box is x, y, width, height. The sums are done in 64 bits so they cannot wrap, then
  // cut to the image, so a box reaching past the edge stops there.
  const uint64_t boxBottom = static_cast<uint64_t>(ctx->opt_grey_box[1]) + ctx->opt_grey_box[3];
  const uint64_t boxRight = static_cast<uint64_t>(ctx->opt_grey_box[0]) + ctx->opt_grey_box[2];
  const unsigned bottom = static_cast<unsigned>(std::min<uint64_t>(boxBottom, ctx->height));
  const unsigned right = static_cast<unsigned>(std::min<uint64_t>(boxRight, ctx->width));
  // Any sample above saturation minus 25 rejects its whole 8 x 8 block, so clipped highlights do
  // not bias the average.
  const int64_t limit = static_cast<int64_t>(ctx->saturation_level) - 25;
  const int64_t black = ctx->black_level;
  double total[8] = {0};
  for (unsigned row = ctx->opt_grey_box[1]; row < bottom; row += 8)
    for (unsigned col = ctx->opt_grey_box[0]; col < right; col += 8) {
      // sum[0..3] add black-subtracted values per colour, and sum[4..7] count them.
      uint64_t sum[8] = {0};
      bool usable = true;
      for (unsigned y = row; usable && y < row + 8 && y < bottom; ++y)
        for (unsigned x = col; usable && x < col + 8 && x < right; ++x)
          for (int c = 0; c < 4; ++c) {
            int colour = c;
            int64_t val;
            if (ctx->filter_pattern) {
              colour = rawd_filter_colour(ctx, y, x);
              val = rawproc::rawSample(ctx, y, x);
            } else {
              val = ctx->image[static_cast<size_t>(y) * ctx->image_width + x][c];
            }
            if (val > limit) { usable = false; break; }
            val -= black;
            if (val < 0) val = 0;
            sum[colour] += static_cast<uint64_t>(val);
            sum[colour + 4]++;
            // A filter-pattern pixel holds a single raw sample, so only one pass over c is made,
            // with the colour taken from the filter.
            if (ctx->filter_pattern) break;
          }
      if (!usable) continue;
      for (int i = 0; i < 8; ++i) total[i] += static_cast<double>(sum[i]);
    }
  // The multiplier is count over total, the reciprocal of the mean: a mean of 500 gives 0.002. A
  // colour with nothing summed keeps its old multiplier.
  for (int c = 0; c < 4; ++c)
    if (total[c] != 0) ctx->preset_multipliers[c] = static_cast<float>(total[c + 4] / total[c]);
}

// Derives multipliers from the camera's 8 x 8 white block: each is the sample count over the
// black-subtracted sum, and all four sums must be non-zero. Failing that, it uses the camera's own
// multipliers if [0] and [2] are set, and otherwise only leaves a note.
void cameraWhitePatch(rawd_context* ctx) {
  double sum[8] = {0};
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      const int c = rawd_filter_colour(ctx, row, col);
      const int64_t val = int64_t(ctx->white_block[row][col]) - int64_t(ctx->black_level);
      // Values at or below black add nothing to the sum but still count.
      if (val > 0) sum[c] += val;
      sum[c + 4]++;
    }
  if (sum[0] && sum[1] && sum[2] && sum[3]) {
    for (int c = 0; c < 4; ++c) ctx->preset_multipliers[c] = static_cast<float>(sum[c + 4] / sum[c]);
  } else if (ctx->camera_multipliers[0] && ctx->camera_multipliers[2]) {
    std::memcpy(ctx->preset_multipliers, ctx->camera_multipliers, sizeof ctx->preset_multipliers);
  } else {
    const char* name = ctx->input_name ? ctx->input_name : "";
    // A library caller gets the note in its error text, unless a graver note (corrupt data)
    // is already there; only a verbose run talks to the console.
    if (ctx->error_text && !ctx->opt_verbose) {
      if (!ctx->error_text[0])
        std::snprintf(ctx->error_text, ctx->error_text_size ? ctx->error_text_size : 256,
                      "%s: Cannot use camera p->white balance.\n", name);
    } else {
      std::fprintf(stderr, "%s: Cannot use camera p->white balance.\n", name);
    }
  }
}

void correctAberration(rawd_context* ctx) {
  if (ctx->opt_verbose) std::fprintf(stderr, "Correcting chromatic aberration...\n");
  const int h = ctx->image_height, w = ctx->image_width;
  if (h < 2 || w < 2) return;
  std::vector<uint16_t> plane;
  // Only planes 0 and 2 are rescaled, and a factor of 1 skips the plane. The plane is copied first
  // because the image is overwritten while old values are still read.
  for (int c = 0; c <= 2; c += 2) {
    const double factor = ctx->opt_aberration[c];
    if (factor == 1) continue;
    rawproc::allocate(ctx, plane, static_cast<size_t>(w) * h, "scale_colors()");
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = ctx->image[i][c];
    for (int row = 0; row < h; ++row) {
      // Reads the plane at the point scaled about the centre and blends four neighbours. With h =
      // 1000 and factor 1.001, row 100 reads r = 99.6, which is rows 99 and 100 with weight 0.6 on
      // 100.
      const double r = h * 0.5 + (row - h * 0.5) * factor;
      if (!(r >= 0) || r >= h - 1) continue;  // source row outside the picture: keep as is
      const int ur = static_cast<int>(r);
      const double fr = r - ur;
      for (int col = 0; col < w; ++col) {
        const double cf = w * 0.5 + (col - w * 0.5) * factor;
        if (!(cf >= 0) || cf >= w - 1) continue;
        const int uc = static_cast<int>(cf);
        const double fc = cf - uc;
        const uint16_t* p0 = &plane[static_cast<size_t>(ur) * w + uc];
        const uint16_t* p1 = p0 + w;
        const double v = (p0[0] * (1 - fc) + p0[1] * fc) * (1 - fr) + (p1[0] * (1 - fc) + p1[1] * fc) * fr;
        ctx->image[static_cast<size_t>(row) * w + col][c] = static_cast<uint16_t>(rawproc::clip16(v));
      }
    }
  }
}

}  // namespace

void scale_colors(rawd_context* ctx) {
  float* mul = ctx->preset_multipliers;
  // A user multiplier set replaces the preset; the automatic or camera balance below may then
  // replace it in turn.
  if (ctx->opt_multipliers[0]) std::memcpy(mul, ctx->opt_multipliers, sizeof ctx->opt_multipliers);
  // Averaging runs on request, or when camera balance is wanted and camera_multipliers[0] is -1;
  // the white patch is used only when it is not -1.
  if (ctx->opt_auto_wb || (ctx->opt_camera_wb && ctx->camera_multipliers[0] == -1))
    autoWhiteBalance(ctx);
  if (ctx->opt_camera_wb && ctx->camera_multipliers[0] != -1) cameraWhitePatch(ctx);
  // A missing fourth multiplier copies mul[1] when there are fewer than four colours, and
  // otherwise becomes 1.
  if (mul[3] == 0) mul[3] = ctx->colour_count < 4 ? mul[1] : 1;

  // Captured before denoising, which may shift black and saturation left; the verbose line reports
  // these earlier levels.
  const unsigned dark = ctx->black_level, sat = ctx->saturation_level;
  if (ctx->opt_denoise) wavelet_denoise(ctx);
  // A white level at or below black would divide by zero or wrap: keep one step of range.
  ctx->saturation_level = ctx->saturation_level > ctx->black_level
                              ? ctx->saturation_level - ctx->black_level : 1;

  float dmin = mul[0], dmax = mul[0];
  for (int c = 1; c < 4; ++c) {
    dmin = std::min(dmin, mul[c]);
    dmax = std::max(dmax, mul[c]);
  }
  // Highlight modes divide by the largest multiplier so none exceeds 1; otherwise the smallest is
  // used so none falls below 1. For example, {2, 1, 1.5, 1} becomes {1, 0.5, 0.75, 0.5} in a
  // highlight mode and stays as it is otherwise.
  float divisor = ctx->opt_highlight ? dmax : dmin;
  if (!(divisor > 0)) divisor = dmax;  // a zero multiplier must not become the unit
  if (!(divisor > 0)) {                // no usable multiplier at all: leave colours unbalanced
    for (int c = 0; c < 4; ++c) mul[c] = 1;
    divisor = 1;
  }
  float scale[4];
  for (int c = 0; c < 4; ++c) {
    mul[c] /= divisor;
    // Maps the range above black onto 0..65535. With black 95, saturation 4095 and multiplier 2,
    // the scale is 32.7675 and a sample of 2095 becomes 65535.
    scale[c] = mul[c] * 65535.0f / ctx->saturation_level;
  }
  if (ctx->opt_verbose) {
    std::fprintf(stderr, "Scaling with darkness %d, saturation %d, and\nmultipliers", static_cast<int>(dark),
                 static_cast<int>(sat));
    for (int c = 0; c < 4; ++c) std::fprintf(stderr, " %f", mul[c]);
    std::fputc('\n', stderr);
  }

  const size_t pixels = static_cast<size_t>(ctx->image_height) * ctx->image_width;
  const double black = ctx->black_level;  // any 32-bit level, so never as an int
  for (size_t i = 0; i < pixels; ++i) {
    uint16_t* pix = ctx->image[i];
    for (int c = 0; c < 4; ++c) {
      // Samples that are zero are skipped and stay zero.
      if (!pix[c]) continue;
      pix[c] = static_cast<uint16_t>(rawproc::clip16((pix[c] - black) * scale[c]));
    }
  }
  // Aberration correction runs after scaling and only for three-colour images.
  if ((ctx->opt_aberration[0] != 1 || ctx->opt_aberration[2] != 1) && ctx->colour_count == 3)
    correctAberration(ctx);
}

void pre_interpolate(rawd_context* ctx) {
  // A shrunk image is either taken as the output size when half size is set, or spread back to
  // full size. In the second case each pixel gets only its own filter colour, from the half-size
  // pixel at (row/2, col/2), and its other channels stay zero.
  if (ctx->shrink) {
    if (ctx->opt_half_size) {
      ctx->height = ctx->image_height;
      ctx->width = ctx->image_width;
    } else {
      const int height = ctx->height, width = ctx->width;
      auto* full = static_cast<uint16_t(*)[4]>(
          rawd_calloc(ctx, static_cast<size_t>(height) * width, sizeof *ctx->image, "pre_interpolate()"));
      for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
          const int c = rawd_filter_colour(ctx, row, col);
          full[static_cast<size_t>(row) * width + col][c] =
              ctx->image[static_cast<size_t>(row >> 1) * ctx->image_width + (col >> 1)][c];
        }
      std::free(ctx->image);
      ctx->image = full;
      ctx->shrink = 0;
    }
  }
  if (ctx->filter_pattern && ctx->colour_count == 3) {
    // Four-colour mode keeps the second green as colour 3. Otherwise, where the filter gives
    // colour 3, the sample moves into channel 1.
    ctx->merge_greens = ctx->opt_four_colour;
    if (ctx->merge_greens) {
      ctx->colour_count = 4;
    } else {
      const int height = ctx->height, width = ctx->width;
      for (int row = rawd_filter_colour(ctx, 1, 0) >> 1; row < height; row += 2)
        for (int col = rawd_filter_colour(ctx, row, 1) & 1; col < width; col += 2) {
          uint16_t* pix = ctx->image[static_cast<size_t>(row) * width + col];
          pix[1] = pix[3];
        }
      // Clears the high bit of every 2-bit filter entry whose low bit is set, so entry 3 becomes 1
      // while 0, 1 and 2 are unchanged.
      ctx->filter_pattern &= ~((ctx->filter_pattern & 0x55555555u) << 1);
    }
  }
  // Half-size pixels carry all their colours, so later steps see no filter.
  if (ctx->opt_half_size) ctx->filter_pattern = 0;
}

// Builds [AᵀA | I] from the rows x 3 input A and reduces it by Gauss-Jordan without pivoting, so
// the right half becomes (AᵀA)⁻¹. The output is A(AᵀA)⁻¹, which is the transpose of the
// pseudoinverse, rows x 3.
void rawd_pseudoinverse(const double (*in)[3], double (*out)[3], int rows) {
  double work[3][6];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 6; ++j) work[i][j] = j == i + 3;
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < rows; ++k) work[i][j] += in[k][i] * in[k][j];
  }
  for (int i = 0; i < 3; ++i) {
    double num = work[i][i];
    if (num == 0) num = 1e-30;  // singular input: keep the numbers finite
    for (int j = 0; j < 6; ++j) work[i][j] /= num;
    for (int k = 0; k < 3; ++k) {
      if (k == i) continue;
      num = work[k][i];
      for (int j = 0; j < 6; ++j) work[k][j] -= work[i][j] * num;
    }
  }
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < 3; ++j) {
      out[i][j] = 0;
      for (int k = 0; k < 3; ++k) out[i][j] += work[j][k + 3] * in[i][k];
    }
}

// Works on local copies and commits only when every check passes, so a bad matrix leaves the
// multipliers, rgb_from_camera and raw_colour_only untouched.
void rawd_camera_xyz_coefficients(rawd_context* ctx, const double camera_xyz[][3]) {
  const int colours = std::min(std::max(ctx->colour_count, 0), 4);
  double camRgb[4][3] = {{0}}, inverse[4][3] = {{0}};
  float multipliers[4];
  std::memcpy(multipliers, ctx->preset_multipliers, sizeof multipliers);
  // A matrix from a damaged file that cannot be normalised or inverted within the range of
  // the context's floats is no colour matrix: the camera's colours stay as they were.
  for (int i = 0; i < colours; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) camRgb[i][j] += camera_xyz[i][k] * kXyzFromSrgb[k][j];
  // Each row is scaled to sum to 1 so that sRGB white gives 1 in every camera channel. 1/sum
  // becomes that colour's multiplier; a row summing to 0.5 gives 2.
  for (int i = 0; i < colours; ++i) {
    double sum = 0;
    for (int j = 0; j < 3; ++j) sum += camRgb[i][j];
    if (sum == 0) continue;  // an empty row has no white point; leave its multiplier alone
    if (!rawnum::usable(1 / sum)) return;
    for (int j = 0; j < 3; ++j) camRgb[i][j] /= sum;
    multipliers[i] = static_cast<float>(1 / sum);
  }
  rawd_pseudoinverse(camRgb, inverse, colours);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < colours; ++j)
      if (!rawnum::usable(inverse[j][i])) return;
  std::memcpy(ctx->preset_multipliers, multipliers, sizeof multipliers);
  ctx->raw_colour_only = 0;
  // Transposing the rows x 3 result gives the pseudoinverse itself, 3 x colours.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < colours; ++j) ctx->rgb_from_camera[i][j] = static_cast<float>(inverse[j][i]);
}
