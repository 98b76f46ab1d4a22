// Leaf MOS packets: back type, thumbnail, profile, colour matrices, rotation and neutrals.
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_parsers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {
// Back names are indexed by the back-type number 0..20. Entries 0 and 10 are empty.
const char* const kLeafBacks[21] = {
    "", "DCB2", "Volare", "Cantare", "CMost", "Valeo 6", "Valeo 11", "Valeo 22", "Valeo 11p",
    "Valeo 17", "", "Aptus 17", "Aptus 22", "Aptus 75", "Aptus 65", "Aptus 54S", "Aptus 65S",
    "Aptus 75S", "AFi 5", "AFi 6", "AFi 7"};

// Angles, counts, indices and neutrals of the packets are small; a number past a billion is
// none of them and reads as absent.
constexpr long kLargestNumber = 1000000000;

int ScanInt(rawd_context* ctx, int fallback) {
  long v = 0;
  // The number is read as decimal text. A failed scan, or a value beyond ±kLargestNumber, yields
  // the fallback.
  if (ctx->io_ops->scanf(ctx->io_stream, "%ld", &v) != 1 || v < -kLargestNumber || v > kLargestNumber) return fallback;
  return static_cast<int>(v);
}

// Each call of rawd_parse_leaf_mos has its own state, so planes and mosaic rotation only combine
// within one nesting level.
struct LeafState {
  int planes = 0;
  int rotation = 0;
};

void ParsePacket(rawd_context* ctx, const char* name, uint32_t size, int64_t at, LeafState& st) {
  if (!std::strcmp(name, "JPEG_preview_data")) {
    // The preview and the profile are located at the packet's data position with the packet's
    // size.
    ctx->thumb_offset = static_cast<uint32_t>(at);
    ctx->thumb_length = size;
  } else if (!std::strcmp(name, "icc_camera_profile")) {
    ctx->profile_offset = static_cast<uint32_t>(at);
    ctx->profile_length = size;
  } else if (!std::strcmp(name, "ShootObj_back_type")) {
    const int i = ScanInt(ctx, -1);
    // Only back types 0..20 rename the model. Other values leave it as it is.
    if (i >= 0 && i < 21) std::strcpy(ctx->model, kLeafBacks[i]);
  } else if (!std::strcmp(name, "icc_camera_to_tone_matrix")) {
    rawd_read_romm_matrix(ctx);
  } else if (!std::strcmp(name, "CaptProf_color_matrix")) {
    float romm[3][3] = {};
    int read = 0;
    while (read < 9 && rawd_scan_real(ctx, &romm[read / 3][read % 3])) ++read;
    if (read == 9) rawd_romm_to_camera_matrix(ctx, romm);
  } else if (!std::strcmp(name, "CaptProf_number_of_planes")) {
    st.planes = ScanInt(ctx, st.planes);
  } else if (!std::strcmp(name, "CaptProf_raw_data_rotation")) {
    ctx->flip = ScanInt(ctx, ctx->flip);
  } else if (!std::strcmp(name, "CaptProf_mosaic_pattern")) {
    // Of the four values, the last that equals 1 sets the rotation through c^(c>>1). Positions
    // 0,1,2,3 map to 0,1,3,2.
    for (int c = 0; c < 4; ++c)
      if (ScanInt(ctx, 0) == 1) st.rotation = c ^ (c >> 1);
  } else if (!std::strcmp(name, "ImgProf_rotation_angle")) {
    // Another container may have set any 32-bit orientation before.
    const int64_t turned = int64_t(ScanInt(ctx, 0)) - ctx->flip;
    // The subtraction runs in 64 bits and is clamped, so extreme earlier flips cannot overflow an
    // int.
    ctx->flip = static_cast<int>(std::clamp<int64_t>(turned, INT32_MIN, INT32_MAX));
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
    // Each packet is "PKTS", a skipped word, a 40-byte name, a 32-bit size and the data. The walk
    // ends at anything else or when the entries budget is spent.
    if (std::memcmp(magic, "PKTS", 4) != 0 || !rawd_parse_take_entries(1)) break;
    rawd_read32(ctx);
    // The 41st byte stays zero, so a full 40-byte name is still terminated.
    char name[41] = {};
    rawd_parse_read_bytes(ctx, name, 40);
    const uint32_t size = rawd_read32(ctx);
    const int64_t at = rawd_parse_tell(ctx);
    ParsePacket(ctx, name, size, at, st);
    // Packets may nest, so each packet's data is scanned again as a packet list before moving past
    // it.
    rawd_parse_leaf_mos(ctx, at);
    if (!rawd_parse_seek(ctx, at + size)) break;
  }
  // The filter pattern is set only after a planes packet. One plane picks a byte from the
  // four-entry table by (flip/90 + rotation) & 3 and repeats it in all four bytes, while more
  // planes clear the pattern.
  if (st.planes)
    ctx->filter_pattern = st.planes == 1
        ? 0x01010101u * static_cast<unsigned char>("\x94\x61\x16\x49"[(ctx->flip / 90 + st.rotation) & 3])
        : 0;
}
