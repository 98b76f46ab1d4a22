#pragma once
// Metadata parsers of the camera raw decoder: TIFF/EXIF/GPS/maker-note directories and the
// other raw containers (CIFF, Phase One, Leaf, Fuji, Foveon, Minolta, RIFF, SMaL, Cine,
// Rollei, Sinar IA). Each reads through io_ops in the current byte_order, fills the
// identification fields of the context and reports nothing: malformed data leaves fields as
// they were. Camera files are untrusted, so every parser bounds its recursion depth and the
// entries it walks, and never seeks outside the stream (see rawdecoder/ParseSupport.h).
#include "rawdecoder/rawd_context.h"

#include <cstdint>

// TIFF family
void rawd_read_tiff_tag_header(rawd_context* ctx, int64_t base, unsigned* tag, unsigned* type,
                               unsigned* count, int64_t* next);
int rawd_choose_tiff_loader(rawd_context* ctx, int64_t base);
int rawd_read_tiff_directory(rawd_context* ctx, int64_t base);
void rawd_parse_thumb_note(rawd_context* ctx, int64_t base, unsigned offset_tag, unsigned length_tag);
void rawd_read_timestamp(rawd_context* ctx, int reversed);
// The camera's local date and time (year, month 1-12, day, hour, minute, second) into
// `timestamp` through mktime when positive; a field outside its calendar range leaves the
// timestamp as it was.
void rawd_store_local_time(rawd_context* ctx, const int fields[6]);
void rawd_parse_exif(rawd_context* ctx, int64_t base);
void rawd_parse_gps(rawd_context* ctx, int64_t base);
void rawd_parse_kodak_ifd(rawd_context* ctx, int64_t base);
void rawd_read_maker_notes(rawd_context* ctx, int64_t base, unsigned upper_tag);
void rawd_read_linear_table(rawd_context* ctx, unsigned length);
void rawd_romm_to_camera_matrix(rawd_context* ctx, const float romm_cam[3][3]);
// Nine 32-bit floats of a ROMM-to-camera matrix at the stream position, then the conversion;
// a matrix holding a value that is no number is ignored.
void rawd_read_romm_matrix(rawd_context* ctx);
uint16_t rawd_guess_byte_order(rawd_context* ctx, int word_count);
int rawd_parse_jpeg_markers(rawd_context* ctx, int64_t offset);
void parse_external_jpeg(rawd_context* ctx);

// Other containers
void rawd_parse_ciff(rawd_context* ctx, int64_t offset, int64_t length);
void rawd_read_canon_white_block(rawd_context* ctx);
void rawd_parse_leaf_mos(rawd_context* ctx, int64_t offset);
void rawd_parse_rollei(rawd_context* ctx);
void rawd_parse_sinar_ia(rawd_context* ctx);
void rawd_parse_phase_one(rawd_context* ctx, int64_t base);
void rawd_parse_fuji(rawd_context* ctx, int64_t offset);
// Keys of the scrambled white-balance blocks of maker notes: two 256-byte substitution
// tables and, per block version 200..211, the offset of the four 16-bit multipliers.
struct rawd_wb_key_tables {
  const unsigned char* by_serial;  // indexed by the serial number's low byte
  const unsigned char* by_count;   // indexed by the XOR of the shutter count's four bytes
  const int* multiplier_offset;    // 12 entries, versions 200..211; negative: none
};
// XORs the block with the keystream of the keys; without tables it leaves the block as it is.
void rawd_descramble_wb_block(unsigned char* block, size_t length, const rawd_wb_key_tables& keys,
                              uint32_t serial, const unsigned char shutter_count[4]);
// The decoder's own keys (tables absent when it carries none).
const rawd_wb_key_tables& rawd_builtin_wb_keys();

// The Imacon geometry record at the stream position (TIFF tag 46279): frame, margins, white
// balance, rotation, sample offset; selects the full-colour loader.
void rawd_parse_imacon_geometry(rawd_context* ctx);
void rawd_parse_riff(rawd_context* ctx);
void rawd_parse_smal(rawd_context* ctx, int64_t offset, int64_t file_size);
void rawd_parse_cine(rawd_context* ctx);
void rawd_parse_foveon(rawd_context* ctx);
char* rawd_read_foveon_text(rawd_context* ctx, int64_t offset, char* buffer, int length);
void rawd_parse_minolta(rawd_context* ctx, int64_t base);
