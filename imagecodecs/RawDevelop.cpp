/*
 * Develops a camera raw file held in a decoder context into a picture. PrepareWorkingImage sizes
 * and allocates the working image. LoadRawData runs the camera's loader and turns a load that
 * placed no sample into an exception. Develop then runs the decoder's processing steps in a fixed
 * order. RawDevelop copies the result, turned by the context's flip, into a 24-bit raster through
 * an 8-bit gamma table, while RawDevelopToStream hands it to the decoder's writer. The three steps
 * must run in this order on one context, because each reads fields the previous one set: shrink,
 * working size, the image buffer and colour_count.
 */
#include "imagecodecs/RawDevelop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "rawdecoder/rawd_loaders.h"
#include "rawdecoder/rawd_output.h"
#include "rawdecoder/rawd_processing.h"

namespace {

// Tags every allocation made here and heads the error text written into the context.
const char kName[] = "CxRasterRAW";

void PrepareWorkingImage(rawd_context& ctx) {
  // Shrinking halves the working image in each direction. It is asked for by half size, by
  // denoising, or by an aberration scale other than 1 on red (index 0) or blue (index 2). It is
  // only taken when the sensor has a colour filter pattern.
  const bool shrinkAsked = ctx.opt_half_size || ctx.opt_denoise != 0.0f ||
                           ctx.opt_aberration[0] != 1.0 || ctx.opt_aberration[2] != 1.0;
  ctx.shrink = static_cast<uint16_t>(ctx.filter_pattern && shrinkAsked ? 1 : 0);
  // The shift rounds up: with shrink 1, 4001 rows give (4001 + 1) >> 1 = 2001; with shrink 0 the
  // size is unchanged.
  ctx.image_height = static_cast<uint16_t>((ctx.height + ctx.shrink) >> ctx.shrink);
  ctx.image_width = static_cast<uint16_t>((ctx.width + ctx.shrink) >> ctx.shrink);
  // A camera matrix whose first entry is above 0.25 becomes the camera-to-RGB matrix and turns
  // colour conversion on; otherwise the camera's own white balance is asked for instead.
  if (ctx.opt_camera_matrix && ctx.camera_matrix[0][0] > 0.25f) {
    std::memcpy(ctx.rgb_from_camera, ctx.camera_matrix, sizeof ctx.rgb_from_camera);
    ctx.raw_colour_only = 0;
  } else {
    ctx.opt_camera_wb = 1;
  }
  const size_t pixels = static_cast<size_t>(ctx.image_height) * ctx.image_width;
  // Four zeroed 16-bit samples a pixel; NothingPlaced relies on the zeroing.
  ctx.image = static_cast<uint16_t(*)[4]>(rawd_calloc(&ctx, pixels, sizeof *ctx.image, kName));
  if (ctx.meta_length) ctx.meta_block = static_cast<char*>(rawd_calloc(&ctx, ctx.meta_length, 1, kName));
}

// True when there is no working image or every sample is still zero, so the loader wrote nothing
// into the calloc'ed block.
bool NothingPlaced(const rawd_context& ctx) {
  const size_t samples = static_cast<size_t>(ctx.image_height) * ctx.image_width * 4;
  const uint16_t* first = ctx.image ? &ctx.image[0][0] : nullptr;
  return !first || std::all_of(first, first + samples, [](uint16_t s) { return s == 0; });
}

void LoadRawData(rawd_context& ctx) {
  // Origin 0 seeks from the start, as SEEK_SET does; any nonzero result means the offset could not
  // be reached.
  if (ctx.io_ops->seek(ctx.io_stream, ctx.data_offset, 0) != 0) throw "CxRasterRAW: the raw data lies past the end of the file";
  // Data errors are noted once a file: a note the metadata left must not hide the loader's,
  // which tells a cut or damaged picture from a sound one.
  ctx.error_reported = 0;
  ctx.loader(&ctx);
  rawd_check_frame_end(&ctx);
  // A noted error with at least one placed sample keeps the partly read picture.
  if (!ctx.error_reported || !NothingPlaced(ctx)) return;
  // The loader met a data error before it could place a single sample: a black picture
  // would pass the file off as read.
  char note[160] = "";
  // Only the noted text after its first ": " and before its first newline is kept, so "loader:
  // Unexpected end of file\n" becomes "Unexpected end of file".
  if (ctx.error_text) {
    const char* text = std::strstr(ctx.error_text, ": ");
    std::snprintf(note, sizeof note, "%s", text ? text + 2 : ctx.error_text);
    note[std::strcspn(note, "\n")] = '\0';
  }
  if (std::strstr(note, "Unexpected end of file")) throw "CxRasterRAW: file truncated: no raw data before the end of the file";
  if (!ctx.error_text) throw "CxRasterRAW: no raw data could be read";
  // The context's error text is rewritten with the kept note in brackets, assuming 256 bytes when
  // no size is recorded; the empty throw tells the caller that the text is there.
  std::snprintf(ctx.error_text, ctx.error_text_size ? ctx.error_text_size : 256,
                "%s: no raw data could be read (%s)", kName, note);
  throw "";
}

void Demosaic(rawd_context& ctx, int quality) {
  // Quality 0 gives bilinear, 1 VNG, 2 PPG, and any other value AHD; with more than three colours,
  // every quality above 0 uses VNG.
  if (quality == 0)
    rawd_bilinear_demosaic(&ctx);
  else if (quality == 1 || ctx.colour_count > 3)
    vng_interpolate(&ctx);
  else if (quality == 2)
    rawd_ppg_demosaic(&ctx);
  else
    ahd_interpolate(&ctx);
}

void MergeGreens(rawd_context& ctx) {
  // Averages the second green into the first, so 1000 and 1003 give 1001, and leaves three
  // colours. The pixel count is capped at the working image's size, since a shrunk image holds
  // fewer than height * width pixels.
  ctx.colour_count = 3;
  size_t pixels = static_cast<size_t>(ctx.height) * ctx.width;
  const size_t held = static_cast<size_t>(ctx.image_height) * ctx.image_width;
  if (pixels > held) pixels = held;
  for (size_t i = 0; i < pixels; ++i)
    ctx.image[i][1] = static_cast<uint16_t>((ctx.image[i][1] + ctx.image[i][3]) >> 1);
}

// Dead pixels and the dark frame are fixed on raw samples, and the black and saturation overrides
// are set before scale_colors uses them. Demosaicing follows pre_interpolate, and highlight
// handling works on the demosaiced colours. fuji_rotate comes before convert_to_rgb and stretch
// after it.
void Develop(rawd_context& ctx, int quality) {
  if (ctx.zeros_are_dead) rawd_fill_zero_pixels(&ctx);
  // The decoder alone would look for a ".badpixels" list in the working folder and its
  // parents; a picture opened from anywhere must not pick up a list that belongs elsewhere.
  if (ctx.opt_dead_pixels) rawd_fix_listed_dead_pixels(&ctx, ctx.opt_dead_pixels);
  if (ctx.opt_dark_frame) subtract(&ctx, ctx.opt_dark_frame);
  ctx.demosaic_quality = quality;
  // A negative override keeps the level the file gave.
  if (ctx.opt_black >= 0) ctx.black_level = static_cast<uint32_t>(ctx.opt_black);
  if (ctx.opt_saturation >= 0) ctx.saturation_level = static_cast<uint32_t>(ctx.opt_saturation);
  if (!ctx.is_foveon && ctx.opt_document < 2) scale_colors(&ctx);
  pre_interpolate(&ctx);
  if (ctx.filter_pattern && ctx.opt_document == 0) Demosaic(ctx, quality);
  if (ctx.merge_greens) MergeGreens(ctx);
  if (!ctx.is_foveon) {
    if (ctx.colour_count == 3) rawd_colour_difference_median(&ctx);
    if (ctx.opt_highlight == 2) rawd_highlight_blending(&ctx);
    if (ctx.opt_highlight > 2) recover_highlights(&ctx);
  }
  if (ctx.opt_fuji_rotate) fuji_rotate(&ctx);
  convert_to_rgb(&ctx);
  if (ctx.opt_fuji_rotate) stretch(&ctx);
}

bool InWorkingImage(const rawd_context& ctx, long long index) {
  // The index counts pixels of the working image, which holds image_height * image_width of them.
  return index >= 0 && index < static_cast<long long>(ctx.image_height) * ctx.image_width;
}

}  // namespace

void RawDevelop(rawd_context& ctx, int quality, CxRaster& image) {
  // Flip bit 4 swaps the output's width and height.
  const bool swapAxes = (ctx.flip & 4) != 0;
  PrepareWorkingImage(ctx);
  LoadRawData(ctx);
  Develop(ctx, quality);

  // From here the working image is taken as full sensor size, which the flipped index computation
  // and the corner checks below use.
  ctx.image_height = ctx.height;
  ctx.image_width = ctx.width;
  const int outWidth = swapAxes ? ctx.height : ctx.width;
  const int outHeight = swapAxes ? ctx.width : ctx.height;
  if (outWidth <= 0 || outHeight <= 0) throw "CxRasterRAW: the developed image has no size";
  // Create leaves its own text in the raster's error field, hence the empty throw.
  if (!image.Create(static_cast<DWORD>(outWidth), static_cast<DWORD>(outHeight), 24, FormatRaw)) throw "";

  // The working image is walked in the camera's orientation; every index of the walk lies
  // between those of the output's corners, so checking the corners covers it.
  const int start = rawd_flipped_pixel_index(&ctx, 0, 0);
  // colStep is the index change for one output column.
  const int colStep = rawd_flipped_pixel_index(&ctx, 0, 1) - start;
  // rowStep carries the index from where the walk stands after outWidth columns to the first pixel
  // of the next row. Unflipped with width 4: start 0, colStep 1, and index(1,0) = index(0,4) = 4,
  // so rowStep is 0.
  const int rowStep = rawd_flipped_pixel_index(&ctx, 1, 0) - rawd_flipped_pixel_index(&ctx, 0, outWidth);
  const long long lastCol = static_cast<long long>(outWidth - 1) * colStep;
  const long long rowSpan = static_cast<long long>(outWidth) * colStep + rowStep;
  const long long lastRow = static_cast<long long>(outHeight - 1) * rowSpan;
  if (!InWorkingImage(ctx, start) || !InWorkingImage(ctx, start + lastCol) ||
      !InWorkingImage(ctx, start + lastRow) || !InWorkingImage(ctx, start + lastRow + lastCol))
    throw "CxRasterRAW: the developed image does not match its size";

  // One 8-bit value for each of the 65536 sample values, so any 16-bit sample can index the table.
  std::vector<unsigned char> table(0x10000);
  rawd_histogram_white_gamma(&ctx, table.data());
  // One sample is grey; three or more are red, green, blue.
  const bool grey = ctx.colour_count < 3;
  long long offset = start;
  for (int r = 0; r < outHeight; ++r, offset += rowStep) {
    // Output row r goes to raster line outHeight - 1 - r, so the first row lands in the last line
    // index.
    BYTE* out = image.GetBits(static_cast<DWORD>(outHeight - 1 - r));
    for (int c = 0; c < outWidth; ++c, offset += colStep, out += 3) {
      const uint16_t* sample = ctx.image[offset];
      const BYTE red = table[sample[0]];
      // The raster's byte order is blue, green, red, hence sample 2 first and red last.
      out[0] = grey ? red : table[sample[2]];
      out[1] = grey ? red : table[sample[1]];
      out[2] = red;
    }
  }
}

// Same preparation, loading and developing as RawDevelop, but without the flip or the 8-bit copy;
// the writer's result is returned.
bool RawDevelopToStream(rawd_context& ctx, int quality, FILE* out) {
  PrepareWorkingImage(ctx);
  LoadRawData(ctx);
  Develop(ctx, quality);
  return write_ppm_tiff(&ctx, out);
}
