// Leaf MOS packets: back type, thumbnail, profile, colour matrices, rotation and neutrals.
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_parsers.h"

#include <cstring>

namespace {
const char* const kLeafBacks[21] = {
    "", "DCB2", "Volare", "Cantare", "CMost", "Valeo 6", "Valeo 11", "Valeo 22", "Valeo 11p",
    "Valeo 17", "", "Aptus 17", "Aptus 22", "Aptus 75", "Aptus 65", "Aptus 54S", "Aptus 65S",
    "Aptus 75S", "AFi 5", "AFi 6", "AFi 7"};

int ScanInt(rawd_context* ctx, int fallback) {
  int v = fallback;
  if (ctx->io_ops->scanf(ctx->io_stream, "%d", &v) != 1) return fallback;
  return v;
}

struct LeafState {
  int planes = 0;
  int rotation = 0;
};

void ParsePacket(rawd_context* ctx, const char* name, uint32_t size, int64_t at, LeafState& st) {
  if (!std::strcmp(name, "JPEG_preview_data")) {
    ctx->thumb_offset = static_cast<uint32_t>(at);
    ctx->thumb_length = size;
  } else if (!std::strcmp(name, "icc_camera_profile")) {
    ctx->profile_offset = static_cast<uint32_t>(at);
    ctx->profile_length = size;
  } else if (!std::strcmp(name, "ShootObj_back_type")) {
    const int i = ScanInt(ctx, -1);
    if (i >= 0 && i < 21) std::strcpy(ctx->model, kLeafBacks[i]);
  } else if (!std::strcmp(name, "icc_camera_to_tone_matrix")) {
    float romm[3][3];
    for (int i = 0; i < 9; ++i) romm[i / 3][i % 3] = rawd_parse_bits_float(rawd_read32(ctx));
    rawd_romm_to_camera_matrix(ctx, romm);
  } else if (!std::strcmp(name, "CaptProf_color_matrix")) {
    float romm[3][3] = {};
    for (int i = 0; i < 9; ++i) ctx->io_ops->scanf(ctx->io_stream, "%f", &romm[i / 3][i % 3]);
    rawd_romm_to_camera_matrix(ctx, romm);
  } else if (!std::strcmp(name, "CaptProf_number_of_planes")) {
    st.planes = ScanInt(ctx, st.planes);
  } else if (!std::strcmp(name, "CaptProf_raw_data_rotation")) {
    ctx->flip = ScanInt(ctx, ctx->flip);
  } else if (!std::strcmp(name, "CaptProf_mosaic_pattern")) {
    for (int c = 0; c < 4; ++c)
      if (ScanInt(ctx, 0) == 1) st.rotation = c ^ (c >> 1);
  } else if (!std::strcmp(name, "ImgProf_rotation_angle")) {
    ctx->flip = ScanInt(ctx, 0) - ctx->flip;
  } else if (!std::strcmp(name, "NeutObj_neutrals") && ctx->camera_multipliers[0] == 0) {
    int neutral[4];
    for (int c = 0; c < 4; ++c) neutral[c] = ScanInt(ctx, 0);
    for (int c = 0; c < 3; ++c)
      ctx->camera_multipliers[c] = neutral[c + 1] ? static_cast<float>(neutral[0]) / neutral[c + 1] : 0.0f;
  }
}
}  // namespace

void rawd_parse_leaf_mos(rawd_context* ctx, int64_t offset) {
  rawd_parse_scope scope(ctx);
  if (!scope.ok() || !rawd_parse_seek(ctx, offset)) return;
  LeafState st;
  for (;;) {
    char magic[4] = {};
    rawd_parse_read_bytes(ctx, magic, 4);
    if (std::memcmp(magic, "PKTS", 4) != 0 || !rawd_parse_take_entries(1)) break;
    rawd_read32(ctx);
    char name[41] = {};
    rawd_parse_read_bytes(ctx, name, 40);
    const uint32_t size = rawd_read32(ctx);
    const int64_t at = rawd_parse_tell(ctx);
    ParsePacket(ctx, name, size, at, st);
    rawd_parse_leaf_mos(ctx, at);
    if (!rawd_parse_seek(ctx, at + size)) break;
  }
  if (st.planes)
    ctx->filter_pattern = st.planes == 1
        ? 0x01010101u * static_cast<unsigned char>("\x94\x61\x16\x49"[(ctx->flip / 90 + st.rotation) & 3])
        : 0;
}
