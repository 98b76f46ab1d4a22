#pragma once
// Raw-data loaders for Phase One, Leaf, Kodak and QuickTake files, and the Phase One sensor
// corrections that run after the Phase One loaders.
//
// Like every loader of the decoder these treat the file as hostile: image writes are checked
// against the visible area, data missing from the stream reads as zeros with one corrupt-data
// report per file, and a stream that has ended stops the loader.
#include "rawdecoder/rawd_context.h"

#include <cstdint>

// Phase One and Leaf
void phase_one_load_raw(rawd_context* ctx);
void phase_one_load_raw_c(rawd_context* ctx);
void phase_one_correct(rawd_context* ctx);
// One flat-field block at the stream position; values_are_floats selects 32-bit reals over
// 16-bit fractions of 32768; nc is 2 (one multiplier per pixel) or 4 (one per filter colour).
void phase_one_flat_field(rawd_context* ctx, int values_are_floats, int nc);
// The raw sample placed at (row, col) of the visible area, 0 outside it.
int rawd_p1_sample(rawd_context* ctx, int row, int col);
void leaf_hdr_load_raw(rawd_context* ctx);

// Kodak
void eight_bit_load_raw(rawd_context* ctx);
void kodak_yrgb_load_raw(rawd_context* ctx);
void rawd_kodak_dc120_loader(rawd_context* ctx);
void kodak_262_load_raw(rawd_context* ctx);
// Decodes one block of `count` differences (count is rounded up to a multiple of 4; `output`
// must hold the rounded count, at most 768). Returns 1 when the block was stored as plain
// 12-bit samples, 0 when it held differences.
int rawd_kodak_65000_decode(rawd_context* ctx, int16_t* output, int count);
void rawd_kodak_65000_loader(rawd_context* ctx);
void rawd_kodak_ycbcr_loader(rawd_context* ctx);
void rawd_kodak_rgb_loader(rawd_context* ctx);
void rawd_kodak_thumb_loader(rawd_context* ctx);
void rawd_kodak_empty_loader(rawd_context* ctx);
void rawd_kodak_band_loader(rawd_context* ctx);

// QuickTake 100
void rawd_quicktake_loader(rawd_context* ctx);
