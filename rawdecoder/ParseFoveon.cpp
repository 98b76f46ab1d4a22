// Sigma/Foveon X3F files: section directory, image sections, camera metadata block and the
// property list.
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_output.h"
#include "rawdecoder/rawd_parsers.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {
// This caps the section directory. A larger entry count rejects the file.
constexpr uint32_t kMaxSections = 1024;
// Only this many property pairs are applied. Text positions still use the full count.
constexpr uint32_t kMaxProperties = 256;

void ReadImageSection(rawd_context* ctx, uint32_t offset, uint32_t length) {
  // The caller has already read the four-byte section head, so width and height lie 16 and 20
  // bytes into the section.
  if (!rawd_parse_skip(ctx, 12)) return;
  const uint32_t wide = rawd_read32(ctx);
  const uint32_t high = rawd_read32(ctx);
  // The size is adopted only when both sides exceed the current ones and fit 16 bits. The largest
  // image section therefore wins, with its samples 24 bytes in.
  if (wide > ctx->raw_width && high > ctx->raw_height && wide <= 0xFFFF && high <= 0xFFFF) {
    ctx->raw_width = static_cast<uint16_t>(wide);
    ctx->raw_height = static_cast<uint16_t>(high);
    ctx->data_offset = offset + 24;
  }
  unsigned char soi[2] = {};
  if (!rawd_parse_seek(ctx, int64_t(offset) + 28)) return;
  rawd_parse_read_bytes(ctx, soi, 2);
  // A section whose data at byte 28 starts with a JPEG start marker becomes the thumbnail. This
  // happens only if it is longer than the current thumbnail plus its 28-byte header, so the
  // largest one is kept.
  if (soi[0] == 0xFF && soi[1] == 0xD8 && uint64_t(length) > uint64_t(ctx->thumb_length) + 28) {
    ctx->thumb_offset = offset + 28;
    ctx->thumb_length = length - 28;
    ctx->thumbnail_writer = jpeg_thumb;
  }
}

void ApplyProperty(rawd_context* ctx, const char* name, const char* value) {
  if (!std::strcmp(name, "ISO")) ctx->iso_speed = static_cast<float>(rawd_parse_number(value));
  if (!std::strcmp(name, "CAMMANUF")) std::snprintf(ctx->make, sizeof ctx->make, "%s", value);
  if (!std::strcmp(name, "CAMMODEL")) std::snprintf(ctx->model, sizeof ctx->model, "%s", value);
  if (!std::strcmp(name, "WB_DESC")) std::snprintf(ctx->model_extra, sizeof ctx->model_extra, "%s", value);
  int64_t seconds = 0;
  if (!std::strcmp(name, "TIME") && rawd_parse_integer(value, INT64_MIN, INT64_MAX, &seconds)) ctx->timestamp = seconds;
  // The exposure time is converted from microseconds: "16667" gives about 0.0167 s.
  if (!std::strcmp(name, "EXPTIME")) ctx->shutter = static_cast<float>(rawd_parse_number(value) / 1000000);
  if (!std::strcmp(name, "APERTURE")) ctx->aperture = static_cast<float>(rawd_parse_number(value));
  if (!std::strcmp(name, "FLENGTH")) ctx->focal_length = static_cast<float>(rawd_parse_number(value));
}

void ReadProperties(rawd_context* ctx, uint32_t offset) {
  if (!rawd_parse_skip(ctx, 4)) return;
  const uint32_t count = rawd_read32(ctx);
  // The pair table begins 24 bytes into the section, with 8 bytes per pair, and the text follows
  // it. For a count of 3 the text starts at offset+48.
  const int64_t text_base = int64_t(offset) + 24 + 8 * int64_t(count);
  const uint32_t pairs = count < kMaxProperties ? count : kMaxProperties;
  for (uint32_t i = 0; i < pairs; ++i) {
    // Each pair is reached by its own seek, because reading the text in between moves the stream.
    if (!rawd_parse_seek(ctx, int64_t(offset) + 24 + 8 * int64_t(i))) return;
    const uint32_t name_at = rawd_read32(ctx);
    const uint32_t value_at = rawd_read32(ctx);
    char name[64], value[64];
    // Name and value positions count 16-bit characters, hence the doubling. A name_at of 5 lies 10
    // bytes past text_base.
    rawd_read_foveon_text(ctx, text_base + 2 * int64_t(name_at), name, sizeof name);
    rawd_read_foveon_text(ctx, text_base + 2 * int64_t(value_at), value, sizeof value);
    ApplyProperty(ctx, name, value);
  }
}
}  // namespace

char* rawd_read_foveon_text(rawd_context* ctx, int64_t offset, char* buffer, int length) {
  if (!buffer || length <= 0) return buffer;
  // An empty string is set before seeking, so a failed seek returns "".
  rawd_parse_scope scope(ctx);  // knows the stream size, also when called on its own
  buffer[0] = 0;
  if (!rawd_parse_seek(ctx, offset)) return buffer;
  // At most 63 characters plus the terminator are written, whatever the buffer size.
  const int limit = length - 1 < 63 ? length - 1 : 63;
  int i = 0;
  for (; i < limit; ++i) {
    unsigned char pair[2];
    if (ctx->io_ops->read(ctx->io_stream, pair, 1, 2) < 2) break;
    // Characters are little-endian 16-bit, and only the low byte is kept. A zero character or a
    // short read ends the text.
    const unsigned c = pair[0] | pair[1] << 8;
    if (c == 0) break;
    buffer[i] = static_cast<char>(c & 0xFF);
  }
  buffer[i] = 0;
  return buffer;
}

void rawd_parse_foveon(rawd_context* ctx) {
  rawd_parse_scope scope(ctx);
  if (!scope.ok()) return;
  // Foveon files are read little-endian from here on.
  ctx->byte_order = 0x4949;
  if (!rawd_parse_seek(ctx, 36)) return;
  ctx->flip = static_cast<int>(rawd_read32(ctx));
  // The last four bytes of the stream hold the offset of the section directory.
  if (!rawd_parse_seek(ctx, rawd_parse_stream_size() - 4)) return;
  if (!rawd_parse_seek(ctx, rawd_read32(ctx))) return;
  char magic[4] = {};
  rawd_parse_read_bytes(ctx, magic, 4);
  if (std::memcmp(magic, "SECd", 4) != 0) return;
  // The word after the magic is skipped. The entry count follows it.
  rawd_read32(ctx);
  const uint32_t entries = rawd_read32(ctx);
  if (entries > kMaxSections || !rawd_parse_take_entries(entries)) return;
  for (uint32_t e = 0; e < entries; ++e) {
    const uint32_t offset = rawd_read32(ctx);
    const uint32_t length = rawd_read32(ctx);
    char tag[4] = {};
    rawd_parse_read_bytes(ctx, tag, 4);
    // Section parsing moves the stream, so the next directory entry's position is kept.
    const int64_t next = rawd_parse_tell(ctx);
    if (!rawd_parse_seek(ctx, offset)) return;
    char head[4] = {};
    rawd_parse_read_bytes(ctx, head, 4);
    // Each section must open with "SEC" plus its tag's first letter. A mismatch abandons the whole
    // file, and is_foveon then stays unset.
    if (head[0] != 'S' || head[1] != 'E' || head[2] != 'C' || head[3] != tag[0]) return;
    if (!std::memcmp(tag, "IMAG", 4) || !std::memcmp(tag, "IMA2", 4)) {
      ReadImageSection(ctx, offset, length);
    } else if (!std::memcmp(tag, "CAMF", 4)) {
      ctx->meta_offset = offset + 24;
      // The metadata starts 24 bytes in, and its length drops the 28 header bytes. A short section
      // gives 0, and the length is capped at 0x20000.
      ctx->meta_length = length > 28 ? length - 28 : 0;
      if (ctx->meta_length > 0x20000) ctx->meta_length = 0x20000;
    } else if (!std::memcmp(tag, "PROP", 4)) {
      ReadProperties(ctx, offset);
    }
    if (!rawd_parse_seek(ctx, next)) return;
  }
  // The flag is reached only after every directory entry passed the checks above.
  ctx->is_foveon = 1;
}
