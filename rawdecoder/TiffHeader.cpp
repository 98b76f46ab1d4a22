/*
 * Fills a fixed little-endian TIFF header in memory that is written ahead of the pixel data. It
 * holds a main IFD, an Exif IFD and a GPS IFD, and each entry's value either sits inline in its
 * 4-byte field or is an offset to arrays, rationals or texts inside the same struct.
 * rawd_add_tiff_entry appends an entry and bumps that IFD's 16-bit count, so entries land in call
 * order. Struct offsets serve as file offsets because the header is written first, with the colour
 * profile right after it.
 */
#include "rawdecoder/rawd_output.h"
#include "rawdecoder/RawNumbers.h"
#include "rawdecoder/RawReaders.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// TIFF field type codes, as stored in each entry's type field.
enum { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7 };

// Stores the low 16 bits of v low byte first, matching the 'II' order set in the header.
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get16(const uint8_t* p) { return p[0] | uint32_t(p[1]) << 8; }

// Camera values are floats from the file: anything outside the 32-bit range is cut to it.
uint32_t toU32(double v) { return rawnum::saturate<uint32_t>(v); }

// Texts keep a terminating zero inside their field, as TIFF ASCII values need.
void copyText(char* field, size_t size, const char* text) {
  // Zeroes the whole field and copies at most size - 1 bytes, so a 64-byte field keeps 63
  // characters and its terminator.
  std::memset(field, 0, size);
  const size_t n = strnlen(text, size - 1);
  std::memcpy(field, text, n);
}

constexpr uint32_t kOffsetOf(size_t offset) { return static_cast<uint32_t>(offset); }

}  // namespace

void rawd_add_tiff_entry(uint8_t* count_field, rawd_tiff_entry* entries, int capacity, int tag, int type,
                         uint32_t count, uint32_t value) {
  const uint32_t n = get16(count_field);
  // Once an IFD is full, further entries are dropped without notice; the capacities passed below
  // are 23, 4 and 10.
  if (n >= static_cast<uint32_t>(capacity)) return;
  rawd_tiff_entry& e = entries[n];
  put16(e.tag, static_cast<uint32_t>(tag));
  put16(e.type, static_cast<uint32_t>(type));
  put32(e.count, count);
  // Inline bytes (types 1 and 2, up to 4) and inline shorts (type 3, up to 2) are stored
  // lowest first, which in a little-endian record is the 32-bit value itself.
  put32(e.value, value);
  put16(count_field, n + 1);
}

// With full set, adds the geometry and strip entries for a file that carries pixels; otherwise
// adds an orientation entry alongside the shared metadata.
void rawd_build_tiff_header(const rawd_context* ctx, rawd_tiff_header* th, int full) {
  std::memset(th, 0, sizeof *th);
  th->order[0] = th->order[1] = 'I';
  put16(th->magic, 42);
  put32(th->first_ifd, 10);

  // TIFF wants each IFD's tags in ascending order, and the calls below keep that order, so a new
  // tag must go in its numeric place.
  auto mainEntry = [th](int tag, int type, uint32_t count, uint32_t value) {
    rawd_add_tiff_entry(th->main_count, th->main_entries, 23, tag, type, count, value);
  };
  auto exifEntry = [th](int tag, int type, uint32_t count, uint32_t value) {
    rawd_add_tiff_entry(th->exif_count, th->exif_entries, 4, tag, type, count, value);
  };
  auto gpsEntry = [th](int tag, int type, uint32_t count, uint32_t value) {
    rawd_add_tiff_entry(th->gps_count, th->gps_entries, 10, tag, type, count, value);
  };

  const int colours = ctx->colour_count;
  const uint32_t bits = static_cast<uint32_t>(ctx->opt_output_bits);
  const uint32_t profileSize = rawd_output_profile_size(ctx);
  if (full) {
    mainEntry(254, kLong, 1, 0);
    mainEntry(256, kLong, 1, ctx->width);
    mainEntry(257, kLong, 1, ctx->height);
    uint32_t bitsValue = bits;
    // Three or more shorts need more than 4 bytes, so the value becomes the offset of
    // bits_per_sample; with fewer samples the depth sits inline.
    if (colours > 2) {
      bitsValue = kOffsetOf(offsetof(rawd_tiff_header, bits_per_sample));
      for (int c = 0; c < 4; ++c) put16(th->bits_per_sample[c], bits);
    }
    mainEntry(258, kShort, static_cast<uint32_t>(colours), bitsValue);
    mainEntry(259, kShort, 1, 1);
    mainEntry(262, kShort, 1, colours == 1 ? 1 : 2);
  }
  mainEntry(270, kAscii, 512, kOffsetOf(offsetof(rawd_tiff_header, description)));
  mainEntry(271, kAscii, 64, kOffsetOf(offsetof(rawd_tiff_header, make)));
  mainEntry(272, kAscii, 64, kOffsetOf(offsetof(rawd_tiff_header, model)));
  if (full) {
    // Pixel data begins right after the header and the colour profile, which is how
    // rawd_write_tiff_prefix writes them.
    mainEntry(273, kLong, 1, static_cast<uint32_t>(sizeof *th) + profileSize);
    mainEntry(277, kShort, 1, static_cast<uint32_t>(colours));
    mainEntry(278, kLong, 1, ctx->height);
    // Computed in 64 bits: 4000 x 3000 pixels at 16 bits and 3 colours gives 72,000,000 bytes.
    const uint64_t stripBytes = uint64_t(ctx->width) * bits * ctx->height * static_cast<uint32_t>(colours) / 8;
    mainEntry(279, kLong, 1, static_cast<uint32_t>(stripBytes));
  } else {
    // A flip outside 0..7 counts as 0, and the digit string maps flip to the orientation value;
    // for example, flip 5 gives 8.
    const int flip = ctx->flip >= 0 && ctx->flip <= 7 ? ctx->flip : 0;
    mainEntry(274, kShort, 1, static_cast<uint32_t>("12435867"[flip] - '0'));
  }
  mainEntry(282, kRational, 1, kOffsetOf(offsetof(rawd_tiff_header, rationals[0])));
  mainEntry(283, kRational, 1, kOffsetOf(offsetof(rawd_tiff_header, rationals[2])));
  mainEntry(284, kShort, 1, 1);
  mainEntry(296, kShort, 1, 2);
  mainEntry(305, kAscii, 32, kOffsetOf(offsetof(rawd_tiff_header, software)));
  mainEntry(306, kAscii, 20, kOffsetOf(offsetof(rawd_tiff_header, date)));
  mainEntry(315, kAscii, 64, kOffsetOf(offsetof(rawd_tiff_header, artist)));
  mainEntry(34665, kLong, 1, kOffsetOf(offsetof(rawd_tiff_header, exif_count)));
  if (profileSize) mainEntry(34675, kUndefined, profileSize, static_cast<uint32_t>(sizeof *th));

  exifEntry(33434, kRational, 1, kOffsetOf(offsetof(rawd_tiff_header, rationals[4])));
  exifEntry(33437, kRational, 1, kOffsetOf(offsetof(rawd_tiff_header, rationals[6])));
  exifEntry(34855, kShort, 1, toU32(ctx->iso_speed));
  exifEntry(37386, kRational, 1, kOffsetOf(offsetof(rawd_tiff_header, rationals[8])));

  // GPS entries and their IFD pointer appear only when gps_data[1] is non-zero. Words 0-19 hold
  // the rational pairs for latitude, longitude, time and altitude, which gpsAt addresses.
  if (ctx->gps_data[1]) {
    const auto gpsAt = [](int word) { return kOffsetOf(offsetof(rawd_tiff_header, gps) + 4 * word); };
    mainEntry(34853, kLong, 1, kOffsetOf(offsetof(rawd_tiff_header, gps_count)));
    gpsEntry(0, kByte, 4, 0x202);
    gpsEntry(1, kAscii, 2, ctx->gps_data[29]);
    gpsEntry(2, kRational, 3, gpsAt(0));
    gpsEntry(3, kAscii, 2, ctx->gps_data[30]);
    gpsEntry(4, kRational, 3, gpsAt(6));
    gpsEntry(5, kByte, 1, ctx->gps_data[31]);
    gpsEntry(6, kRational, 1, gpsAt(18));
    gpsEntry(7, kRational, 3, gpsAt(12));
    gpsEntry(18, kAscii, 12, gpsAt(20));
    gpsEntry(29, kAscii, 12, gpsAt(23));
    // Words 20-25 hold the map datum and date texts: copied as bytes, like the texts below.
    for (int w = 0; w < 26; ++w) std::memcpy(th->gps[w], &ctx->gps_data[w], 4);
    // Rewrites the numeric words low byte first so they read the same on any host; only words
    // 20-25 keep the raw byte copy.
    for (int w = 0; w < 20; ++w) put32(th->gps[w], ctx->gps_data[w]);
  }

  // Each rational takes two words. Shutter, aperture and focal length are stored as millionths, so
  // a 0.004 s shutter becomes 4000/1000000.
  const uint32_t rationals[10] = {300, 1, 300, 1, toU32(ctx->shutter * 1000000.0), 1000000,
                                  toU32(ctx->aperture * 1000000.0), 1000000,
                                  toU32(ctx->focal_length * 1000000.0), 1000000};
  for (int i = 0; i < 10; ++i) put32(th->rationals[i], rationals[i]);

  copyText(th->description, sizeof th->description, ctx->description);
  copyText(th->make, sizeof th->make, ctx->make);
  copyText(th->model, sizeof th->model, ctx->model);
  copyText(th->artist, sizeof th->artist, ctx->artist);
  copyText(th->software, sizeof th->software, "vuvud v8.93");
  std::tm t{};
  // If the timestamp cannot be converted, the date field stays all zero; a converted date fills 19
  // of its 20 bytes and leaves room for the terminator.
  if (rawd_gmtime(ctx->timestamp, &t)) {
    // Formatted apart and cut to the field: a year past 9999 must not spill into the artist.
    char date[64];
    std::snprintf(date, sizeof date, "%04d:%02d:%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    copyText(th->date, sizeof th->date, date);
  }
}
