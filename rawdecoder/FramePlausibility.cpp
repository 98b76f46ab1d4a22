// Relates the frame a file declares to the bytes it has, before anything is allocated for
// the frame: a few hundred bytes of header may claim 65535 x 65535 samples, and the working
// image alone would then take gigabytes and the loader seconds to find the data missing.
// Thumbnails are held to the same share of what they declare before they are copied out, and
// after the loader the file is held to the whole length it declares for its raw data.
#include "rawdecoder/rawd_loaders.h"
#include "rawdecoder/rawd_loaders2.h"
#include "rawdecoder/rawd_loaders3.h"
#include "rawdecoder/ParserLoaders.h"
#include "rawdecoder/RawReaders.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

struct LoaderCost {
  rawd_load_raw_fn loader;
  double bits_per_pixel;  // the least any file of this layout spends on one sample
};

// Stored samples: every pixel of the frame takes its bits. Entropy-coded samples with one
// code per sample take at least one bit. A file cut short still decodes the rows it
// holds, so only a share of this is asked for (below).
const LoaderCost kCosts[] = {
    {unpacked_load_raw, 16},        {phase_one_load_raw, 16},
    {sony_load_raw, 16},            {leaf_hdr_load_raw, 16},
    {rawd_imacon_loader, 16},       {sinar_4shot_load_raw, 16},
    {rawd_packed_12_loader, 12},    {olympus_e300_load_raw, 12},
    {nokia_load_raw, 10},           {rawd_casio_10bit_loader, 10},
    {rawd_canon_10bit_loader, 10},  {rawd_canon_600_loader, 10},
    {rawd_rollei_loader, 10},       {rawd_nikon_e900_loader, 10},
    {kodak_yrgb_load_raw, 12},      {fuji_load_raw, 8},
    {eight_bit_load_raw, 8},        {rawd_kodak_dc120_loader, 8},
    {sony_arw2_load_raw, 8},        {rawd_panasonic_loader, 8},
    {rawd_minolta_rd175_loader, 6},
    // Block codings that spend a 4-bit length on every value, and the QuickTake's fixed steps.
    {rawd_kodak_65000_loader, 2},   {rawd_kodak_ycbcr_loader, 2},
    {rawd_kodak_rgb_loader, 2},     {rawd_quicktake_loader, 1},
    {rawd_lossless_jpeg_loader, 1}, {rawd_dng_ljpeg_loader, 1},
    {rawd_canon_sraw_loader, 1},    {rawd_nikon_compressed_loader, 1},
    {rawd_pentax_loader, 1},        {rawd_hasselblad_loader, 1},
    {kodak_262_load_raw, 1},        {rawd_sony_arw_loader, 1},
    {rawd_olympus_compressed_loader, 1}, {phase_one_load_raw_c, 1},
    // Blocks of 64 samples of at least two codes (the first value and the end of the block).
    {canon_compressed_load_raw, 2.0 / 64},
    // Reads nothing at all.
    {rawd_kodak_empty_loader, 0},
};

// Codings that may describe whole runs of samples with one code: a generous floor that still
// refuses a header that claims megapixels from a few kilobytes.
constexpr double kRunCodedBitsPerPixel = 1.0 / 64;

// A file that holds less than this share of its stored samples is not a cut copy but a header
// that lies about its frame. The floors of the entropy codings are far below what real data
// takes, so they are asked for whole.
constexpr double kShareOfFrameHeld = 1.0 / 8;

double LeastBitsPerPixel(const rawd_context* ctx) {
  if (ctx->loader == adobe_dng_load_raw_nc) return ctx->tiff_bps > 0 ? std::min<double>(ctx->tiff_bps, 16) : 1;
  for (const LoaderCost& cost : kCosts)
    if (cost.loader == ctx->loader) return cost.bits_per_pixel;
  return kRunCodedBitsPerPixel;
}

// The smaller of the raw and the visible frame: some layouts store fewer samples than they
// show (the 45-degree sensors), others more.
uint64_t FramePixels(const rawd_context* ctx) {
  const uint64_t shown = uint64_t(ctx->width) * ctx->height;
  const uint64_t stored = uint64_t(ctx->raw_width) * ctx->raw_height;
  if (!stored) return shown;
  if (!shown) return stored;
  return std::min(shown, stored);
}

// Layouts of containers that declare no length for their raw data, storing raw_height rows of
// raw_width samples of a fixed size from the data offset. Their loaders skip what they do not
// show (margins, the tail of a row), so a file cut there would otherwise pass for sound.
struct StoredFrame {
  rawd_load_raw_fn loader;
  int bytes_per_sample;
};

const StoredFrame kStoredFrames[] = {
    {unpacked_load_raw, 2}, {phase_one_load_raw, 2}, {eight_bit_load_raw, 1}, {rawd_imacon_loader, 6}};

// The end of the raw data as the file declares it: the byte count of the TIFF directory whose
// data the loader read, the whole frame of a stored layout, or the end the identification
// found; 0 when none is known.
int64_t DeclaredDataEnd(const rawd_context* ctx) {
  int64_t end = ctx->stored_frame_end;
  for (unsigned i = 0; i < ctx->tiff_ifd_count && i < sizeof ctx->tiff_ifds / sizeof ctx->tiff_ifds[0]; ++i) {
    const rawd_tiff_ifd& d = ctx->tiff_ifds[i];
    if (d.bytes > 0 && d.offset >= 0 && uint32_t(d.offset) == ctx->data_offset)
      end = std::max(end, int64_t(d.offset) + d.bytes);
  }
  for (const StoredFrame& frame : kStoredFrames)
    if (frame.loader == ctx->loader)
      end = std::max(end, int64_t(ctx->data_offset) +
                              int64_t(ctx->raw_width) * ctx->raw_height * frame.bytes_per_sample);
  return end;
}

}  // namespace

void rawd_check_frame_end(rawd_context* ctx) {
  const int64_t end = DeclaredDataEnd(ctx);
  if (end <= 0 || rawd_stream_length(ctx) >= end) return;
  // The cut outweighs a data error the loader met on the way: the caller tells a cut copy
  // by this note, and the missing bytes may well be what the error came from.
  ctx->error_reported = 0;
  rawd_report_end_of_data(ctx);
}

int rawd_thumb_fits_file(rawd_context* ctx, uint64_t bytes) {
  if (double(rawd_stream_bytes_left(ctx)) >= double(bytes) * kShareOfFrameHeld) return 1;
  rawd_report_corrupt_data(ctx);
  return 0;
}

int rawd_frame_fits_file(rawd_context* ctx) {
  if (!ctx->loader) return 1;
  const int64_t size = rawd_stream_length(ctx);
  const double bits = LeastBitsPerPixel(ctx);
  const double least_bytes = double(FramePixels(ctx)) * bits / 8 * (bits >= 6 ? kShareOfFrameHeld : 1);
  const char* name = ctx->input_name ? ctx->input_name : "";
  char text[160];
  if (size <= 0 || int64_t(ctx->data_offset) >= size)
    std::snprintf(text, sizeof text, "%s: the raw data lies past the end of the file", name);
  else if (double(size) < least_bytes)
    std::snprintf(text, sizeof text, "%s: the file is too short for the %ux%u frame it declares", name,
                  unsigned(ctx->width), unsigned(ctx->height));
  else
    return 1;
  if (ctx->error_text)
    std::snprintf(ctx->error_text, ctx->error_text_size ? ctx->error_text_size : 256, "%s", text);
  return 0;
}
