// The TIFF file reader: walks the directory chain, then picks the raw image, its loader and
// the thumbnail from the directories found.
#include "rawdecoder/LosslessJpeg.h"
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/ParserLoaders.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_parsers.h"

#include <cstring>

namespace {
bool UsableSize(const rawd_tiff_ifd& d) {
  // Sizes are kept in 16 bits further on; anything else cannot be a raw or thumbnail image.
  return d.width > 0 && d.height > 0 && d.width <= 0xFFFF && d.height <= 0xFFFF;
}

// Lossless-JPEG DNG data in several strips: each strip is a JPEG of its own, found through
// the list of strip offsets, so the strips are read as tiles of the frame's width.
void StripsAsTiles(rawd_context* ctx, const rawd_tiff_ifd& d) {
  // The list of strip offsets is used only for DNG lossless JPEG that is not already tiled, has at
  // least two strips and has a known list position.
  if (!ctx->dng_version || d.compression != 7 || d.tiles || d.strips < 2 || d.strip_list <= 0) return;
  // The rows per strip must be fewer than the frame's rows; otherwise one strip holds the whole
  // frame.
  if (d.strip_rows <= 0 || d.strip_rows >= d.height) return;
  ctx->tile_count = static_cast<uint32_t>(d.strips);
  ctx->tile_width = static_cast<uint32_t>(d.width);
  ctx->tile_length = static_cast<uint32_t>(d.strip_rows);
  // data_offset now points at the list of strip offsets, not at pixel data, with each strip read
  // as one tile.
  ctx->data_offset = static_cast<uint32_t>(d.strip_list);
}

// The raw image is the usable directory with the largest area. Its area must strictly exceed
// raw_width * raw_height, which an earlier parser may have set. Ties keep the earlier directory.
// The result is the index, or -1 if none qualifies.
int ChooseRaw(rawd_context* ctx, int* max_samples) {
  int raw = -1;
  *max_samples = 0;
  for (unsigned i = 0; i < ctx->tiff_ifd_count; ++i) {
    const rawd_tiff_ifd& d = ctx->tiff_ifds[i];
    // The largest sample count over every directory, including unusable ones, is capped at 3. A
    // directory with 4 samples raises a maximum of 2 to 3.
    if (*max_samples < d.samples) *max_samples = d.samples > 3 ? 3 : d.samples;
    // Three-sample JPEG (compression 6) directories are never taken as raw.
    if (!UsableSize(d) || (d.compression == 6 && d.samples == 3)) continue;
    if (int64_t(d.width) * d.height <= int64_t(ctx->raw_width) * ctx->raw_height) continue;
    raw = static_cast<int>(i);
    ctx->raw_width = static_cast<uint16_t>(d.width);
    ctx->raw_height = static_cast<uint16_t>(d.height);
    ctx->tiff_bps = static_cast<uint32_t>(d.bps);
    ctx->tiff_compression = static_cast<uint32_t>(d.compression);
    ctx->data_offset = static_cast<uint32_t>(d.offset);
    ctx->tiff_orientation = d.orientation;
    ctx->tiff_samples = static_cast<uint32_t>(d.samples);
    ctx->tile_count = static_cast<uint32_t>(d.tiles);
  }
  return raw;
}

void ChooseLoader(rawd_context* ctx, const rawd_tiff_ifd& d) {
  // pixels is computed once here, for the byte-count tests that tell layouts apart.
  const int64_t pixels = int64_t(ctx->raw_width) * ctx->raw_height;
  switch (ctx->tiff_compression) {
    case 0: case 1:
      switch (ctx->tiff_bps) {
        case 8: ctx->loader = eight_bit_load_raw; break;
        case 12:
          ctx->loader = rawd_packed_12_loader;
          // With RGB photometric, the 12-bit packed loader gets flags 6.
          if (d.photometric == 2) ctx->loader_flags = 6;
          if (std::strncmp(ctx->make, "PENTAX", 6) == 0) ctx->loader = unpacked_load_raw;
          break;
        case 14: case 16: ctx->loader = unpacked_load_raw; break;
        default: break;
      }
      // A byte count of exactly 1.6 bytes per pixel overrides any choice above. For example, 1000
      // pixels in 1600 bytes selects this loader.
      if (int64_t(d.bytes) * 5 == pixels * 8) ctx->loader = olympus_e300_load_raw;
      break;
    case 6: case 7: case 99: ctx->loader = rawd_lossless_jpeg_loader; break;
    case 262: ctx->loader = kodak_262_load_raw; break;
    case 32767:
      ctx->loader = sony_arw2_load_raw;
      // If the byte count holds exactly pixels × bps bits, this is ARW2. Otherwise the other Sony
      // loader is used, with 8 extra rows of height.
      if (int64_t(d.bytes) * 8 != pixels * ctx->tiff_bps) {
        ctx->raw_height = static_cast<uint16_t>(ctx->raw_height + 8);
        ctx->loader = rawd_sony_arw_loader;
      }
      break;
    case 32769:
      ctx->loader_flags = 8;
      ctx->loader = rawd_packed_12_loader;
      break;
    case 32773: ctx->loader = rawd_packed_12_loader; break;
    case 34713: ctx->loader = rawd_nikon_compressed_loader; break;
    case 65535: ctx->loader = rawd_pentax_loader; break;
    case 65000:
      switch (d.photometric) {
        case 2: ctx->loader = rawd_kodak_rgb_loader; ctx->filter_pattern = 0; break;
        case 6: ctx->loader = rawd_kodak_ycbcr_loader; ctx->filter_pattern = 0; break;
        case 32803: ctx->loader = rawd_kodak_65000_loader; break;
        default: break;
      }
      break;
    // Compression 32867 keeps whatever loader and count were already set.
    case 32867: break;
    // Any compression not listed marks the file as holding no raw image.
    default: ctx->raw_count = 0; break;
  }
}

void RejectNonRaw(rawd_context* ctx, const rawd_tiff_ifd& d) {
  if (!ctx->dng_version) {
    // Outside DNG, three-sample data with a byte count is not taken as raw, unless its bps is 14
    // or 2048.
    if (ctx->tiff_samples == 3 && d.bytes && ctx->tiff_bps != 14 && ctx->tiff_bps != 2048)
      ctx->raw_count = 0;
    // Uncompressed 8-bit data with photometric 1 is rejected outside DNG.
    if (ctx->tiff_bps == 8 && ctx->tiff_compression <= 1 && d.photometric == 1) ctx->raw_count = 0;
  }
  // 8-bit four-sample data is rejected even in DNG.
  if (ctx->tiff_bps == 8 && ctx->tiff_samples == 4) ctx->raw_count = 0;
}

void ChooseThumbnail(rawd_context* ctx, int raw, int max_samples) {
  int thumb = -1;
  for (unsigned i = 0; i < ctx->tiff_ifd_count; ++i) {
    const rawd_tiff_ifd& d = ctx->tiff_ifds[i];
    // Candidates must have exactly the largest sample count and must not be the raw directory.
    if (static_cast<int>(i) == raw || d.samples != max_samples || !UsableSize(d) || d.bps < 0) continue;
    // Bigger pictures with fewer bits score higher. For example, 640×480 at 8 bits scores 307200 /
    // 81 ≈ 3793. The current thumbnail is scored with thumb_format as its bits; it starts at 16,
    // so its divisor is 289.
    const double mine = double(d.width) * d.height / ((d.bps + 1.0) * (d.bps + 1.0));
    const double best = double(ctx->thumb_width) * ctx->thumb_height /
                        ((ctx->thumb_format + 1.0) * (ctx->thumb_format + 1.0));
    if (mine <= best) continue;
    thumb = static_cast<int>(i);
    ctx->thumb_width = static_cast<uint16_t>(d.width);
    ctx->thumb_height = static_cast<uint16_t>(d.height);
    ctx->thumb_offset = static_cast<uint32_t>(d.offset);
    ctx->thumb_length = static_cast<uint32_t>(d.bytes);
    ctx->thumb_format = static_cast<uint32_t>(d.bps);
  }
  if (thumb < 0) return;
  const rawd_tiff_ifd& d = ctx->tiff_ifds[thumb];
  // The sample count is packed above bit 5 and the bits below it. For example, 8 bits with 3
  // samples gives 8 | 96 = 104.
  ctx->thumb_format |= static_cast<uint32_t>(d.samples) << 5;
  switch (d.compression) {
    case 0:
      ctx->thumbnail_writer = layer_thumb;
      break;
    case 1:
      if (d.bps <= 8) {
        ctx->thumbnail_writer = ppm_thumb;
      } else {
        ctx->thumbnail_loader = rawd_kodak_thumb_loader;
      }
      break;
    case 65000:
      ctx->thumbnail_loader = d.photometric == 6 ? rawd_kodak_ycbcr_loader : rawd_kodak_rgb_loader;
      break;
    default: break;
  }
}
}  // namespace

// The stream must already be at the directory's 16-bit entry count. Thumbnail offsets are relative
// to base.
void rawd_parse_thumb_note(rawd_context* ctx, int64_t base, unsigned offset_tag, unsigned length_tag) {
  rawd_parse_scope scope(ctx);
  if (!scope.ok()) return;
  const unsigned entries = rawd_read16(ctx);
  if (!rawd_parse_take_entries(entries)) return;
  for (unsigned e = 0; e < entries; ++e) {
    unsigned tag, type, count;
    int64_t next;
    rawd_read_tiff_tag_header(ctx, base, &tag, &type, &count, &next);
    if (tag == offset_tag) ctx->thumb_offset = static_cast<uint32_t>(base + rawd_read32(ctx));
    if (tag == length_tag) ctx->thumb_length = rawd_read32(ctx);
    if (!rawd_parse_seek(ctx, next)) break;
  }
}

// The result is 0 when there is no TIFF header at base (or the scope or seek fails), and 1 after
// the directories are read and the choices made.
int rawd_choose_tiff_loader(rawd_context* ctx, int64_t base) {
  rawd_parse_scope scope(ctx);
  if (!scope.ok() || !rawd_parse_seek(ctx, base)) return 0;
  ctx->byte_order = rawd_read16(ctx);
  if (ctx->byte_order != 0x4949 && ctx->byte_order != 0x4D4D) return 0;
  // The magic number is read and not checked.
  rawd_read16(ctx);
  std::memset(ctx->tiff_ifds, 0, sizeof ctx->tiff_ifds);
  ctx->tiff_ifd_count = 0;
  // Each directory read leaves the stream at its link word, so the next link is read here. A zero
  // link, a link outside the stream or a refused directory ends the chain.
  for (uint32_t link; (link = rawd_read32(ctx)) != 0;) {
    if (!rawd_parse_seek(ctx, base + link)) break;
    if (rawd_read_tiff_directory(ctx, base)) break;
  }
  // If an earlier parser found a JPEG thumbnail, its size and bits seed the thumbnail comparison.
  // Otherwise the baseline is 16 bits with the current size.
  ctx->thumb_format = 16;
  if (ctx->thumb_offset && rawd_parse_seek(ctx, ctx->thumb_offset)) {
    rawd_ljpeg_header jh{};
    if (rawd_ljpeg_start(ctx, &jh, 1)) {
      ctx->thumb_format = static_cast<uint32_t>(jh.bits);
      ctx->thumb_width = static_cast<uint16_t>(jh.wide);
      ctx->thumb_height = static_cast<uint16_t>(jh.high);
    }
  }
  int max_samples = 0;
  const int raw = ChooseRaw(ctx, &max_samples);
  if (raw >= 0) StripsAsTiles(ctx, ctx->tiff_ifds[raw]);
  // Tag 50711 sets this to 1, so here it becomes half the raw width rounded up: 4001 gives 2001.
  // When it is 0 it stays 0.
  ctx->fuji_diagonal_width = static_cast<uint16_t>(ctx->fuji_diagonal_width * ((ctx->raw_width + 1) / 2));
  // A nonzero orientation in the first directory overrides the one copied from the raw directory.
  if (ctx->tiff_ifds[0].orientation) ctx->tiff_orientation = ctx->tiff_ifds[0].orientation;
  if (raw >= 0) {
    const rawd_tiff_ifd& d = ctx->tiff_ifds[raw];
    // A loader set while reading the directories is kept.
    if (!ctx->loader) ChooseLoader(ctx, d);
    RejectNonRaw(ctx, d);
  } else if (ctx->tiff_bps == 8 && ctx->tiff_samples == 4) {
    ctx->raw_count = 0;
  }
  ChooseThumbnail(ctx, raw, max_samples);
  return 1;
}
