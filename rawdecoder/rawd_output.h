#pragma once
// Output side of the camera raw decoder: turning the developed working image into output
// pixels (colour space, histogram, 45-degree rotation, stretch, orientation walk, 8-bit
// table) and writing it (TIFF header record, JPEG thumbnail, PNM or TIFF image).
#include "rawdecoder/rawd_context.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---- Output conversion -------------------------------------------------------------------

// Derives opt_gamma[2..4] (toe breakpoint, offset, reciprocal area minus one) from the power
// opt_gamma[0] and the toe slope opt_gamma[1].
void rawd_tone_curve_parameters(double gamma[5]);
// The output tone curve at r (0..1 nominally) for the parameters above.
double rawd_tone_curve_value(const double gamma[5], double r);

// Builds the ICC profile of opt_colour_space into output_profile (1,024 bytes, big-endian
// words, the size in its first word).
void rawd_build_output_profile(rawd_context* ctx);
// The output-from-sRGB matrix and the name of colour space 1..5 (null outside that range).
const double (*rawd_output_matrix(int colour_space))[3];
const char* rawd_output_space_name(int colour_space);

void convert_to_rgb(rawd_context* ctx);
void fuji_rotate(rawd_context* ctx);
void stretch(rawd_context* ctx);
int rawd_flipped_pixel_index(const rawd_context* ctx, int row, int col);
// Fills table[65536] with the 16-bit to 8-bit mapping, white point from the histogram.
void rawd_histogram_white_gamma(rawd_context* ctx, unsigned char* table);

// ---- Writers -----------------------------------------------------------------------------

// One directory entry: tag, type, count, value, each stored little-endian.
struct rawd_tiff_entry {
  uint8_t tag[2], type[2], count[4], value[4];
};

// The TIFF header record the decoder puts in front of its TIFF images and inside the Exif
// block of thumbnails. Every field is a byte array written little-endian by the builder, so
// the record has no padding and the same bytes on any host.
struct rawd_tiff_header {
  uint8_t order[2], magic[2], first_ifd[4];
  uint8_t pad0[2], main_count[2];
  rawd_tiff_entry main_entries[23];
  uint8_t next_ifd[4];
  uint8_t pad1[2], exif_count[2];
  rawd_tiff_entry exif_entries[4];
  uint8_t pad2[2], gps_count[2];
  rawd_tiff_entry gps_entries[10];
  uint8_t bits_per_sample[4][2];
  uint8_t rationals[10][4];
  uint8_t gps[26][4];
  char description[512], make[64], model[64], software[32], date[20], artist[64];
};
static_assert(sizeof(rawd_tiff_header) == 1376, "the TIFF header record is 1,376 bytes");
static_assert(offsetof(rawd_tiff_header, next_ifd) == 288, "main directory layout");
static_assert(offsetof(rawd_tiff_header, exif_count) == 294, "Exif directory position");
static_assert(offsetof(rawd_tiff_header, gps_count) == 346, "GPS directory position");
static_assert(offsetof(rawd_tiff_header, bits_per_sample) == 468, "bits-per-sample position");
static_assert(offsetof(rawd_tiff_header, rationals) == 476, "rationals position");
static_assert(offsetof(rawd_tiff_header, gps) == 516, "GPS words position");
static_assert(offsetof(rawd_tiff_header, description) == 620, "text fields position");
static_assert(offsetof(rawd_tiff_header, artist) == 1312, "artist position");

// Appends one entry to the directory whose entry array starts at `entries` and whose 16-bit
// count field is `count_field`; the directory holds at most `capacity` entries.
void rawd_add_tiff_entry(uint8_t* count_field, rawd_tiff_entry* entries, int capacity, int tag,
                         int type, uint32_t count, uint32_t value);
// full = 1 for an image file, 0 for the Exif block of a thumbnail.
void rawd_build_tiff_header(const rawd_context* ctx, rawd_tiff_header* header, int full);

// Size in bytes of output_profile (0 without one), from its big-endian first word.
uint32_t rawd_output_profile_size(const rawd_context* ctx);

// Copies the embedded JPEG thumbnail from the input stream (at its current position) to
// out, adding an Exif block when it has none. A failed write is reported in error_text (or
// on stderr) and leaves the error flag of `out` set.
void jpeg_thumb(rawd_context* ctx, FILE* out);
// The same, returning false when the thumbnail could not be written.
bool rawd_write_jpeg_thumb(rawd_context* ctx, FILE* out);

// Writes the developed image as PGM/PPM/PAM, or TIFF with opt_tiff. Returns false (and
// stores the reason in error_text, or writes it to stderr) when the output cannot be written.
bool write_ppm_tiff(rawd_context* ctx, FILE* out);
// Header pieces of write_ppm_tiff; each returns false on a failed write.
bool rawd_write_pnm_header(const rawd_context* ctx, FILE* out);
bool rawd_write_tiff_prefix(const rawd_context* ctx, FILE* out);

// Stores "<input_name>: Cannot write <what>\n" in error_text, or on stderr without one.
void rawd_report_write_failure(rawd_context* ctx, const char* what);
