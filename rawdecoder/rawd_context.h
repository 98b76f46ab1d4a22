#pragma once
// The camera raw decoder: plain functions over one context record.
//
// Every function of the decoder takes the rawd_context first. Bytes of the camera file are
// read only through the stream table io_ops with io_stream as its first argument.
//
// Failure: an allocation failure or a Huffman table overflow does not longjmp. The decoder
// throws rawd_failure (code 1: out of memory, the message already stored in error_text or
// written to stderr; code 2: decoder table overflow). The caller catches it at its entry
// point, exactly where a setjmp would have returned, so C++ objects on the way are unwound
// properly. rawd_guarded_call wraps that for callers that prefer a result code. Corrupt data
// is reported once per file (rawd_report_corrupt_data) and decoding goes on.
//
// Reader state that the decoder keeps outside the context (bit buffer, Huffman leaf counter,
// loader-specific readers) is thread_local: one decode at a time per thread, several threads
// may decode different files at once.
//
// Companion headers: rawdecoder/RawReaders.h (byte-order readers and small helpers),
// rawdecoder/BitReader.h, rawdecoder/Huffman.h, rawdecoder/LosslessJpeg.h.
#include <cstdint>
#include <cstdio>
#include <exception>

struct rawd_context;

// Stream operations, each behaving like the C stdio function of the same role.
struct rawd_io_ops {
  int (*read)(void* stream, void* buffer, int size, int count);
  int (*write)(void* stream, const void* buffer, int size, int count);
  int (*seek)(void* stream, int64_t offset, int origin);  // origin: 0 set, 1 current, 2 end
  int (*close)(void* stream);
  char* (*gets)(void* stream, char* buffer, int size);
  int (*eof)(void* stream);
  int64_t (*tell)(void* stream);
  int (*getc)(void* stream);                                    // 0..255, or -1 at end
  int (*scanf)(void* stream, const char* format, void* address);  // one conversion
};

// The default table over a C FILE* held in io_stream.
extern const rawd_io_ops rawd_stdio_ops;

using rawd_load_raw_fn = void (*)(rawd_context* ctx);
using rawd_thumb_fn = void (*)(rawd_context* ctx, FILE* out);

struct rawd_huff_node {
  rawd_huff_node* child[2];  // child[0] null: leaf
  int leaf;
};

struct rawd_tiff_ifd {
  int width, height, bps, compression, photometric, offset, orientation, samples, bytes;
  int tiles;  // entries of the tile offset tag: with one, offset is the tile, not the list
  int strips, strip_rows, strip_list;  // strip offsets listed, rows a strip, where the list is
};

struct rawd_phase_one {
  int format, key_offset, black, black_offset, split_col, tag_21a;
  float tag_210;
};

enum { RAWD_HUFF_NODES = 2048 };

struct rawd_context {
  // 1. Stream
  const rawd_io_ops* io_ops;
  void* io_stream;

  // 2. Options
  const char* opt_dark_frame;
  const char* opt_dead_pixels;
  int opt_flip;
  int opt_black;
  int opt_quality;
  int opt_saturation;
  int opt_set_file_time, opt_thumbnail, opt_identify, opt_to_stdout;
  int opt_fuji_rotate;
  float opt_denoise;
  float opt_brightness;
  float opt_multipliers[4];
  double opt_aberration[4];
  double opt_gamma[5];
  int opt_median_passes;
  int opt_highlight;
  int opt_shot;
  int opt_all_shots;
  int opt_colour_space;
  int opt_output_bits;
  int opt_tiff;
  int opt_half_size;
  int opt_four_colour;
  int opt_verbose;
  int opt_document;
  int opt_no_auto_bright;
  uint32_t opt_grey_box[4];
  int opt_auto_wb;
  int opt_camera_wb;
  int opt_camera_matrix;

  // 3. Huffman store. One node past the pool stays zero: a tree pointer left at the end
  // of a full pool then reads as an empty leaf instead of memory outside the record.
  rawd_huff_node huffman_nodes[RAWD_HUFF_NODES + 1];
  rawd_huff_node* second_tree;
  rawd_huff_node* free_node;

  // 4. TIFF directories
  rawd_tiff_ifd tiff_ifds[10];

  // 5. Phase One
  rawd_phase_one phase_one;

  // 6. Identification results
  uint16_t byte_order;  // 0x4949 little-endian, 0x4D4D big-endian
  const char* input_name;
  char* meta_block;  // malloc'ed, freed by rawd_free_context
  char colour_letters[5];
  char description[512], make[64], model[64], model_extra[64], artist[64];
  float flash_used, canon_exposure, iso_speed, shutter, aperture, focal_length;
  int64_t timestamp;
  uint32_t shot_number, kodak_bits, filter_pattern, exif_cfa_pattern, camera_id;
  uint32_t strip_offset, data_offset, thumb_offset, meta_offset, profile_offset;
  // End of the stored raw frame where the identification knows it and the loader does not
  // read up to it (rows below the picture); 0 when unknown.
  int64_t stored_frame_end;
  uint32_t thumb_length, meta_length, profile_length, thumb_format;
  uint32_t* output_profile;  // malloc'ed, freed by rawd_free_context
  uint32_t fuji_layout, tiff_ifd_count, tiff_samples, tiff_bps, tiff_compression;
  uint32_t black_level, saturation_level, merge_greens, raw_colour_only, apply_gamma;
  uint32_t zeros_are_dead, ff_stuffing, raw_count, dng_version, is_foveon, error_reported;
  uint32_t tile_width, tile_length;
  // Tiles of the raw directory (or its lossless-JPEG DNG strips, read as tiles of the frame's
  // width). A single tile's offset is stored in place of the offset list,
  // so data_offset is the tile itself; with several, data_offset is where their list begins.
  uint32_t tile_count;
  uint32_t gps_data[32];
  uint32_t loader_flags;
  uint16_t raw_height, raw_width, height, width, top_margin, left_margin, shrink;
  uint16_t image_height, image_width, fuji_diagonal_width, thumb_width, thumb_height;
  int flip;
  int tiff_orientation;
  int colour_count;
  int demosaic_quality;
  double pixel_aspect;

  // 7. Image and tables
  uint16_t (*image)[4];  // image_height x image_width pixels, malloc'ed (calloc)
  uint16_t white_block[8][8];
  uint16_t tone_curve[0x4001];
  uint16_t canon_slices[3];
  uint16_t small_raw_multipliers[4];
  float camera_multipliers[4], preset_multipliers[4];
  float camera_matrix[3][4], rgb_from_camera[3][4];
  int histogram[4][0x2000];

  // 8. Callbacks and failure
  rawd_thumb_fn thumbnail_writer;
  rawd_load_raw_fn loader;
  rawd_load_raw_fn thumbnail_loader;
  char* error_text;        // caller's buffer for the failure message; null: stderr
  size_t error_text_size;  // its size in bytes; 0 means 256
};

// Thrown where the decoder would jump back to the caller (code 1 or 2), and where a file is
// refused for a number out of range (code 3, the message already stored as for code 1).
class rawd_failure : public std::exception {
 public:
  explicit rawd_failure(int code) : code_(code) {}
  int code() const { return code_; }
  const char* what() const noexcept override {
    if (code_ == 3) return "raw file refused";
    return code_ == 2 ? "raw decoder table overflow" : "raw decoder out of memory";
  }

 private:
  int code_;
};

// Library interface
void rawd_init_context(rawd_context* ctx);
void rawd_free_context(rawd_context* ctx);
int rawd_read_options(rawd_context* ctx, int argc, char** argv, int* arg_index);
void rawd_print_usage_text(int argc, char** argv);
void rawd_identify_camera_file(rawd_context* ctx);

// Runs fn(ctx) and returns 0, or the failure code (1, 2) when the decoder gave up.
int rawd_guarded_call(rawd_context* ctx, void (*fn)(rawd_context*));

// Foundations used by every loader and processing step
int rawd_filter_colour(const rawd_context* ctx, int row, int col);
// Does nothing when ptr is non-null; else stores "<input_name>: Out of memory in <where>\n"
// and throws rawd_failure(1). `where` is the function name followed by "()".
void rawd_out_of_memory(rawd_context* ctx, const void* ptr, const char* where);
// Zeroed malloc of count * size bytes, checked for overflow and for a sane upper bound;
// failure goes through rawd_out_of_memory. Release with free().
void* rawd_calloc(rawd_context* ctx, size_t count, size_t size, const char* where);
void rawd_report_corrupt_data(rawd_context* ctx);
// The end-of-file form of rawd_report_corrupt_data, for a caller that knows the file ends
// before its data does without having read up to the end.
void rawd_report_end_of_data(rawd_context* ctx);
// Stores "<input_name>: <text>" as for rawd_out_of_memory and throws rawd_failure(3): a count,
// size or offset of the file lies outside what its field can hold.
[[noreturn]] void rawd_refuse_file(rawd_context* ctx, const char* text);
// Stores "<input_name>: <text>" in the error text (on the console when there is none or the
// run is verbose) and marks the file as reported.
void rawd_report_note(rawd_context* ctx, const char* text);
