/*
 * Identifies a raw file from its first bytes and its size, filling the context with make, model,
 * geometry, colour defaults and the loader to use. rawd_identify_camera_file resets the
 * identification fields and reads the byte-order word, a 32-bit header length and 32 head bytes.
 * ProbeHeader then picks a container parser by magic. Size-table, SMaL and JPEG-marker probes
 * follow while no make is known. After names are normalised, a file with raw data goes through
 * either the DNG path or the maker defaults and camera chain, and the flip is settled last.
 */
#include "rawdecoder/CameraTables.h"
#include "rawdecoder/LosslessJpeg.h"
#include "rawdecoder/ParserLoaders.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_parsers.h"
#include "rawdecoder/rawd_output.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {
void ResetIdentification(rawd_context* ctx) {
  ctx->iso_speed = ctx->shutter = ctx->aperture = ctx->focal_length = 0;
  ctx->raw_height = ctx->raw_width = ctx->height = ctx->width = 0;
  ctx->top_margin = ctx->left_margin = 0;
  ctx->fuji_layout = ctx->fuji_diagonal_width = 0;
  ctx->saturation_level = 0;
  // All ones means unknown. FinishIdentification and SettleDng replace whatever is still unknown
  // after parsing.
  ctx->filter_pattern = 0xFFFFFFFFu;  // not yet known
  // -1 means unset. The end of rawd_identify_camera_file falls back to tiff_orientation, then to
  // 0.
  ctx->flip = ctx->tiff_orientation = -1;
  ctx->canon_slices[0] = 0;
  ctx->make[0] = ctx->model[0] = ctx->model_extra[0] = ctx->artist[0] = ctx->description[0] = 0;
  ctx->colour_letters[0] = 0;
  ctx->camera_id = 0;
  std::memset(ctx->gps_data, 0, sizeof ctx->gps_data);
  std::memset(ctx->white_block, 0, sizeof ctx->white_block);
  ctx->pixel_aspect = 1.0;
  ctx->apply_gamma = 1;
  ctx->raw_colour_only = 1;
  ctx->raw_count = 1;
  ctx->tile_width = ctx->tile_length = 0x7FFFFFFF;
  ctx->tile_count = 0;
  ctx->thumb_width = ctx->thumb_height = 0;
  ctx->thumb_length = ctx->thumb_offset = 0;
  ctx->thumbnail_writer = jpeg_thumb;
  ctx->loader = nullptr;
  ctx->thumbnail_loader = nullptr;
  ctx->tiff_compression = ctx->tiff_bps = ctx->meta_length = ctx->data_offset = 0;
  ctx->stored_frame_end = 0;
  ctx->loader_flags = ctx->dng_version = ctx->ff_stuffing = ctx->kodak_bits = 0;
  ctx->is_foveon = ctx->black_level = ctx->tiff_samples = ctx->shot_number = 0;
  ctx->timestamp = 0;
  ctx->zeros_are_dead = ctx->error_reported = ctx->profile_length = ctx->merge_greens = 0;
  for (int c = 0; c < 4; ++c) {
    ctx->camera_multipliers[c] = c == 1 ? 1.0f : 0.0f;
    ctx->preset_multipliers[c] = c < 3 ? 1.0f : 0.0f;
    for (int row = 0; row < 3; ++row) {
      ctx->camera_matrix[row][c] = 0;
      ctx->rgb_from_camera[row][c] = row == c ? 1.0f : 0.0f;
    }
  }
  ctx->colour_count = 3;
  // This overrides the zero set above: 12 bits is the default depth, and ApplyDefaults derives the
  // saturation level from it.
  ctx->tiff_bps = 12;
  // An identity curve: each of the 0x4000 entries maps to its own index.
  for (int i = 0; i < 0x4000; ++i) ctx->tone_curve[i] = static_cast<uint16_t>(i);
}

// Terminates at dest[length], so dest must hold length + 1 bytes.
void ReadText(rawd_context* ctx, char* dest, int length) {
  ctx->io_ops->read(ctx->io_stream, dest, 1, length);
  dest[length] = 0;
}

// Compares only strlen(magic) bytes, so any head that starts with the magic matches.
bool HeadStarts(const unsigned char* head, const char* magic) {
  return std::memcmp(head, magic, std::strlen(magic)) == 0;
}

// The word at 84 is the thumbnail offset, 88 its length, 92 the directory handed to
// rawd_parse_fuji, and 100 the data offset.
void ProbeFuji(rawd_context* ctx) {
  ctx->io_ops->seek(ctx->io_stream, 84, 0);
  ctx->thumb_offset = rawd_read32(ctx);
  ctx->thumb_length = rawd_read32(ctx);
  ctx->io_ops->seek(ctx->io_stream, 92, 0);
  rawd_parse_fuji(ctx, rawd_read32(ctx));
  // The word at 120 is read only when the thumbnail starts past byte 120. A nonzero word there
  // counts a second frame, which is parsed only when opt_shot asks for it.
  if (ctx->thumb_offset > 120) {
    ctx->io_ops->seek(ctx->io_stream, 120, 0);
    const uint32_t second = rawd_read32(ctx);
    if (second) ctx->raw_count += 1;
    if (ctx->raw_count == 2 && ctx->opt_shot) rawd_parse_fuji(ctx, second);
  }
  ctx->io_ops->seek(ctx->io_stream, 100, 0);
  ctx->data_offset = rawd_read32(ctx);
  // The TIFF structure parsed starts 12 bytes past the thumbnail offset.
  rawd_choose_tiff_loader(ctx, int64_t(ctx->thumb_offset) + 12);
}

void ProbeNokia(rawd_context* ctx) {
  // From byte 6 the fields run: 8-byte make, 8-byte model, 16 extra bytes, a 16-bit data offset,
  // one skipped word, then raw width and height.
  ctx->io_ops->seek(ctx->io_stream, 6, 0);
  char model_text[17];
  ReadText(ctx, ctx->make, 8);
  ReadText(ctx, ctx->model, 8);
  ReadText(ctx, model_text, 16);
  std::memcpy(ctx->model_extra, model_text, sizeof model_text);
  ctx->data_offset = rawd_read16(ctx);
  rawd_read16(ctx);
  ctx->raw_width = rawd_read16(ctx);
  ctx->raw_height = rawd_read16(ctx);
  ctx->loader = nokia_load_raw;
  ctx->filter_pattern = 0x61616161;
}

// Every entry whose size matches overwrites make and model, so the last match wins. A JPEG parse
// follows if any match asks for one.
void ProbeBySize(rawd_context* ctx, uint32_t file_size) {
  bool with_jpeg = false;
  for (int i = 0; i < rawd_file_size_count; ++i) {
    if (rawd_file_sizes[i].size != file_size) continue;
    std::snprintf(ctx->make, sizeof ctx->make, "%s", rawd_file_sizes[i].make);
    std::snprintf(ctx->model, sizeof ctx->model, "%s", rawd_file_sizes[i].model);
    if (rawd_file_sizes[i].with_jpeg) with_jpeg = true;
  }
  if (with_jpeg) parse_external_jpeg(ctx);
}

// Hands the file to the parser of its container; the first matching magic wins.
void ProbeHeader(rawd_context* ctx, const unsigned char* head, uint32_t header_length, uint32_t file_size) {
  static const unsigned char kNokia[6] = {0, 1, 0, 1, 0, 0x40};
  static const unsigned char kMinolta[4] = {0, 'M', 'R', 'M'};
  static const unsigned char kExif[4] = {0xFF, 0xD8, 0xFF, 0xE1};
  // Checked first: a four-byte mark anywhere in the first 32 bytes. When the mark is not at offset
  // 0, a TIFF structure at 0 is parsed as well.
  const unsigned char* phase_one = rawd_memmem(head, 32, reinterpret_cast<const unsigned char*>("MMMM"), 4);
  if (!phase_one) phase_one = rawd_memmem(head, 32, reinterpret_cast<const unsigned char*>("IIII"), 4);
  if (phase_one) {
    const int64_t at = phase_one - head;
    rawd_parse_phase_one(ctx, at);
    if (at) rawd_choose_tiff_loader(ctx, 0);
  } else if (ctx->byte_order == 0x4949 || ctx->byte_order == 0x4D4D) {
    if (std::memcmp(head + 6, "HEAPCCDR", 8) == 0) {
      ctx->data_offset = header_length;
      // The CIFF block starts at header_length and runs to the end of the file.
      rawd_parse_ciff(ctx, header_length, int64_t(file_size) - header_length);
    } else {
      rawd_choose_tiff_loader(ctx, 0);
    }
  } else if (std::memcmp(head, kExif, 4) == 0 && std::memcmp(head + 6, "Exif", 4) == 0) {
    ctx->io_ops->seek(ctx->io_stream, 4, 0);
    // The APP1 length at byte 4 counts its own two bytes, so 4 + length is the byte just past the
    // segment. If no marker follows there, the TIFF inside the segment, at 12, is parsed.
    ctx->data_offset = 4 + rawd_read16(ctx);
    ctx->io_ops->seek(ctx->io_stream, ctx->data_offset, 0);
    if (ctx->io_ops->getc(ctx->io_stream) != 0xFF) rawd_choose_tiff_loader(ctx, 12);
    ctx->thumb_offset = 0;
  } else if (std::memcmp(head + 25, "ARECOYK", 7) == 0) {
    std::strcpy(ctx->make, "Contax");
    std::strcpy(ctx->model, "N Digital");
    ctx->io_ops->seek(ctx->io_stream, 33, 0);
    rawd_read_timestamp(ctx, 1);
    ctx->io_ops->seek(ctx->io_stream, 60, 0);
    float multipliers[4];
    // Index i ^ (i >> 1) maps 0, 1, 2, 3 to 0, 1, 3, 2, which swaps the last two multipliers.
    if (rawd_read_reals(ctx, 11, multipliers, 4))
      for (int i = 0; i < 4; ++i) ctx->camera_multipliers[i ^ (i >> 1)] = multipliers[i];
  } else if (std::strcmp(reinterpret_cast<const char*>(head), "PXN") == 0) {
    std::strcpy(ctx->make, "Logitech");
    std::strcpy(ctx->model, "Fotoman Pixtura");
  } else if (std::strcmp(reinterpret_cast<const char*>(head), "qktk") == 0) {
    std::strcpy(ctx->make, "Apple");
    std::strcpy(ctx->model, "QuickTake 100");
  } else if (std::strcmp(reinterpret_cast<const char*>(head), "qktn") == 0) {
    std::strcpy(ctx->make, "Apple");
    std::strcpy(ctx->model, "QuickTake 150");
  } else if (HeadStarts(head, "FUJIFILM")) {
    ProbeFuji(ctx);
  } else if (HeadStarts(head, "RIFF")) {
    ctx->io_ops->seek(ctx->io_stream, 0, 0);
    rawd_parse_riff(ctx);
  } else if (std::memcmp(head, kNokia, 6) == 0) {
    ProbeNokia(ctx);
  } else if (HeadStarts(head, "DSC-Image")) {
    rawd_parse_rollei(ctx);
  } else if (HeadStarts(head, "PWAD")) {
    rawd_parse_sinar_ia(ctx);
  } else if (std::memcmp(head, kMinolta, 4) == 0) {
    rawd_parse_minolta(ctx, 0);
  } else if (HeadStarts(head, "FOVb")) {
    rawd_parse_foveon(ctx);
  } else if (HeadStarts(head, "CI")) {
    rawd_parse_cine(ctx);
  } else {
    ProbeBySize(ctx, file_size);
  }
}

void TrimTrailingBlanks(char* s) {
  size_t n = std::strlen(s);
  while (n > 0 && s[n - 1] == ' ') s[--n] = 0;
}

void NormaliseNames(rawd_context* ctx) {
  // Every listed maker name found anywhere in make replaces make, so a later name in the list
  // overrides an earlier one.
  for (const char* name : rawd_maker_names)
    if (std::strstr(ctx->make, name)) std::strcpy(ctx->make, name);
  if (std::strncmp(ctx->make, "KODAK", 5) == 0) ctx->make[16] = ctx->model[16] = 0;
  TrimTrailingBlanks(ctx->make);
  TrimTrailingBlanks(ctx->model);
  const size_t make_length = std::strlen(ctx->make);
  // Strips a leading copy of make, ignoring case, when a space follows it. The count taken from
  // make_length includes that space, which stands in for the terminator. Example: make "ABC",
  // model "abc X1" gives strlen(" X1") = 3, and "X1" is copied with its terminator.
  if (make_length && strncasecmp(ctx->model, ctx->make, make_length) == 0 &&
      ctx->model[make_length] == ' ')
    std::memmove(ctx->model, ctx->model + make_length + 1, std::strlen(ctx->model + make_length));
  if (std::strncmp(ctx->model, "Digital Camera ", 15) == 0)
    std::memmove(ctx->model, ctx->model + 15, std::strlen(ctx->model + 15) + 1);
  // Forces a terminator at the last index of each buffer, whatever the parsers wrote.
  ctx->description[511] = ctx->artist[63] = ctx->make[63] = ctx->model[63] = ctx->model_extra[63] = 0;
}

void ApplyDefaults(rawd_context* ctx) {
  if (ctx->saturation_level == 0)
    ctx->saturation_level = ctx->tiff_bps >= 32 ? 0xFFFFFFFFu : (1u << ctx->tiff_bps) - 1;
  if (!ctx->height) ctx->height = ctx->raw_height;
  if (!ctx->width) ctx->width = ctx->raw_width;
  if (ctx->fuji_diagonal_width) {
    // Example: height 1000 with diagonal 1440 gives width 2440 and height 2439.
    ctx->width = static_cast<uint16_t>(ctx->height + ctx->fuji_diagonal_width);
    ctx->height = static_cast<uint16_t>(ctx->width - 1);
    ctx->pixel_aspect = 1;
  }
  // Three exact frame sizes are trimmed to fixed smaller ones; every other size passes unchanged.
  if (ctx->height == 2624 && ctx->width == 3936) { ctx->height = 2616; ctx->width = 3896; }
  if (ctx->height == 3136 && ctx->width == 4864) { ctx->height = 3124; ctx->width = 4688; }
  if (ctx->height == 3014 && ctx->width == 4096) ctx->width = 4014;
}

void ApplyMakerDefaults(rawd_context* ctx, const unsigned char* head) {
  // The first make takes its loader from the CIFF magic at byte 6, whatever a parser set. The
  // second only fills an empty loader and sets flag bits 2 and 4 for models starting with 'E'. The
  // third forces the packed 12-bit loader and a saturation level of 3967.
  if (std::strcmp(ctx->make, "Canon") == 0) {
    ctx->loader = std::memcmp(head + 6, "HEAPCCDR", 8) == 0 ? canon_compressed_load_raw : rawd_lossless_jpeg_loader;
  } else if (std::strcmp(ctx->make, "NIKON") == 0) {
    if (!ctx->loader) ctx->loader = rawd_packed_12_loader;
    if (ctx->model[0] == 'E') {
      ctx->loader_flags |= 2;
      if (ctx->data_offset == 0) ctx->loader_flags |= 4;
    }
  } else if (std::strcmp(ctx->make, "CASIO") == 0) {
    ctx->loader = rawd_packed_12_loader;
    ctx->saturation_level = 3967;
  }
}

void FinishIdentification(rawd_context* ctx) {
  // A model still empty becomes "WIDTHxHEIGHT" from the current frame.
  if (!ctx->model[0]) std::snprintf(ctx->model, sizeof ctx->model, "%dx%d", ctx->width, ctx->height);
  if (ctx->filter_pattern == 0xFFFFFFFFu) ctx->filter_pattern = 0x94949494;
  if (ctx->raw_colour_only) rawd_lookup_colour_matrix(ctx, ctx->make, ctx->model);
  // A thumbnail of unknown size is measured from the lossless JPEG header at its offset.
  if (ctx->thumb_offset && !ctx->thumb_height) {
    ctx->io_ops->seek(ctx->io_stream, ctx->thumb_offset, 0);
    rawd_ljpeg_header jh;
    if (rawd_ljpeg_start(ctx, &jh, 1)) {
      ctx->thumb_width = static_cast<uint16_t>(jh.wide);
      ctx->thumb_height = static_cast<uint16_t>(jh.high);
    }
  }
}

// A DNG carries its own geometry and colour; only the sample layout picks the loader.
void SettleDng(rawd_context* ctx) {
  // An unknown pattern becomes 0, meaning no mosaic. A mosaic takes one raw per sample; otherwise
  // the samples become the colours, or nothing loads if there are more than four.
  if (ctx->filter_pattern == 0xFFFFFFFFu) ctx->filter_pattern = 0;
  if (ctx->filter_pattern) {
    ctx->raw_count = ctx->tiff_samples;
  } else if (ctx->tiff_samples >= 1 && ctx->tiff_samples <= 4) {
    ctx->colour_count = static_cast<int>(ctx->tiff_samples);
  } else {
    ctx->raw_count = 0;  // the colour arrays hold at most four colours
  }
  // Other compression values keep whatever loader the parsers set.
  if (ctx->tiff_compression == 1) ctx->loader = adobe_dng_load_raw_nc;
  if (ctx->tiff_compression == 7) ctx->loader = rawd_dng_ljpeg_loader;
}
}  // namespace

void rawd_identify_camera_file(rawd_context* ctx) {
  ResetIdentification(ctx);
  ctx->io_ops->seek(ctx->io_stream, 0, 0);
  // The first word is kept as the byte order, which ProbeHeader compares with 0x4949 and 0x4D4D.
  ctx->byte_order = rawd_read16(ctx);
  const uint32_t header_length = rawd_read32(ctx);
  // One byte more than is read keeps the text magics terminated.
  unsigned char head[33] = {};
  ctx->io_ops->seek(ctx->io_stream, 0, 0);
  ctx->io_ops->read(ctx->io_stream, head, 1, 32);
  ctx->io_ops->seek(ctx->io_stream, 0, 2);
  const int64_t size = ctx->io_ops->tell(ctx->io_stream);
  // 0 stands for a size that is unknown or past 32 bits.
  const uint32_t file_size = size > 0 && size <= 0xFFFFFFFF ? static_cast<uint32_t>(size) : 0;

  ProbeHeader(ctx, head, header_length, file_size);
  if (!ctx->make[0]) rawd_parse_smal(ctx, 0, file_size);
  if (!ctx->make[0]) {
    // raw_count is cleared first, so the raw branch below runs only if the marker parse sets it
    // again.
    ctx->raw_count = 0;
    rawd_parse_jpeg_markers(ctx, 0);
  }
  NormaliseNames(ctx);

  if (ctx->raw_count) {
    ApplyDefaults(ctx);
    if (ctx->dng_version) {
      SettleDng(ctx);
    } else {
      ApplyMakerDefaults(ctx, head);
      if (!ctx->is_foveon) rawd_apply_camera_chain(ctx, file_size);
      FinishIdentification(ctx);
    }
    // A frame without a loader, or shorter than 22 rows, yields no raw image.
    if (!ctx->loader || ctx->height < 22) ctx->raw_count = 0;
    if (!ctx->colour_letters[0])
      std::strcpy(ctx->colour_letters, ctx->colour_count == 3 ? "RGBG" : "GMCY");
    if (!ctx->raw_height) ctx->raw_height = ctx->height;
    if (!ctx->raw_width) ctx->raw_width = ctx->width;
    // For three colours, each nibble of 9 becomes 11 and each nibble of 6 becomes 14, and other
    // nibbles are left alone. Example: 0x94949494 becomes 0xB4B4B4B4.
    if (ctx->filter_pattern && ctx->colour_count == 3) {
      for (int shift = 0; shift < 32; shift += 4) {
        const uint32_t group = (ctx->filter_pattern >> shift) & 15;
        if (group == 9) ctx->filter_pattern |= 2u << shift;
        if (group == 6) ctx->filter_pattern |= 8u << shift;
      }
    }
  }
  if (ctx->flip == -1) ctx->flip = ctx->tiff_orientation;
  if (ctx->flip == -1) ctx->flip = 0;
}
