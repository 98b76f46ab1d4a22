#pragma once
// Raw-data loaders of the camera raw decoder. Each one reads the raw samples of one camera
// family from the context's stream into the context's image; the identification picks one.
//
// Every loader treats the file as hostile: writes into the image are checked against the
// visible area and the allocated image, reads past the end of the data yield zeros (or the
// foundation readers' end-of-file values) with one corrupt-data report per file, and a stream
// that has ended stops the loader instead of spinning through billions of empty samples.
#include "rawdecoder/rawd_context.h"

#include <cstdint>
#include <cstdio>

// Lossless JPEG, DNG and Hasselblad
void rawd_lossless_jpeg_loader(rawd_context* ctx);
// Places one DNG pixel at raw position (row, col) from *cursor and advances the cursor.
void rawd_dng_copy_pixel(rawd_context* ctx, int row, int col, const uint16_t** cursor);
void rawd_dng_ljpeg_loader(rawd_context* ctx);
void adobe_dng_load_raw_nc(rawd_context* ctx);
void rawd_hasselblad_loader(rawd_context* ctx);
// Bit reader over 32-bit words in file byte order: n = -1 resets, 0 gives 0, 1..32 the bits.
unsigned rawd_p1_bits(rawd_context* ctx, int n);

// Packed samples, Panasonic and Olympus
void rawd_rollei_loader(rawd_context* ctx);
void rawd_imacon_loader(rawd_context* ctx);
void rawd_packed_12_loader(rawd_context* ctx);
void unpacked_load_raw(rawd_context* ctx);
void nokia_load_raw(rawd_context* ctx);
void rawd_panasonic_loader(rawd_context* ctx);
void olympus_e300_load_raw(rawd_context* ctx);
void rawd_olympus_compressed_loader(rawd_context* ctx);
void rawd_minolta_rd175_loader(rawd_context* ctx);
void rawd_casio_10bit_loader(rawd_context* ctx);

// Nikon, Pentax and Fuji
void rawd_nikon_compressed_loader(rawd_context* ctx);
void rawd_pentax_loader(rawd_context* ctx);
void rawd_nikon_e900_loader(rawd_context* ctx);
void fuji_load_raw(rawd_context* ctx);

// Probes by which identification tells models apart
int rawd_nikon_is_compressed(rawd_context* ctx);
int rawd_nikon_e995_probe(rawd_context* ctx);
int rawd_nikon_e2100_probe(rawd_context* ctx);
void rawd_nikon_3700_probe(rawd_context* ctx);  // sets make and model
int rawd_minolta_z2_probe(rawd_context* ctx);

// Thumbnail writers for thumbnails stored at the current stream position
void ppm_thumb(rawd_context* ctx, FILE* out);
void layer_thumb(rawd_context* ctx, FILE* out);
void rollei_thumb(rawd_context* ctx, FILE* out);

// 1 when the file is long enough for the frame identification found, at the least number of
// bits a sample of its loader can take; otherwise 0, with the reason in the error text. Run
// before anything is allocated for the frame.
int rawd_frame_fits_file(rawd_context* ctx);
// Reports the end of the data when the file ends before the end it declares for its raw data
// (a TIFF byte count, or the whole frame of a stored layout): loaders leave margins, row
// tails and padding unread, and a file cut there would otherwise pass for a sound one. Run
// after the loader.
void rawd_check_frame_end(rawd_context* ctx);
// 1 when the stream holds, from its read position, a fair share of the `bytes` a thumbnail
// declares (a cut copy's thumbnail is still written, the missing bytes as zeros); otherwise 0,
// reported as corrupt data: a few bytes of header may claim a thumbnail of a gigabyte.
int rawd_thumb_fits_file(rawd_context* ctx, uint64_t bytes);
