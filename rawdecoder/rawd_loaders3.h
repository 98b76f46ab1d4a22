#pragma once
// Raw-data loaders for Sony, SMaL and Canon files, with the helpers the identification and
// the metadata parsers share with them. Every loader has the rawd_load_raw_fn shape and, like
// the other loaders, treats the file as hostile: image writes are bounds-checked, reads past
// the data give zeros with one corrupt-data report, and a stream that has ended stops it.
#include "rawdecoder/rawd_context.h"

#include <cstdint>

// Sony
// XORs count 32-bit words (as they lie in memory, file byte order) with the key stream;
// start != 0 seeds the stream from key first.
void rawd_sony_decipher(uint32_t* data, int count, int start, uint32_t key);
void sony_load_raw(rawd_context* ctx);
void rawd_sony_arw_loader(rawd_context* ctx);
void sony_arw2_load_raw(rawd_context* ctx);

// SMaL
// One segment: seg[0] = (first pixel, byte offset), seg[1] = (end pixel, end offset).
void rawd_smal_decode_segment(rawd_context* ctx, const uint32_t seg[2][2], int holes);
void rawd_smal_v6_loader(rawd_context* ctx);
void rawd_smal_v9_loader(rawd_context* ctx);
void rawd_smal_fill_holes(rawd_context* ctx, int holes);
int rawd_median_of_four(int a, int b, int c, int d);

// Canon
void rawd_canon_600_loader(rawd_context* ctx);
void rawd_canon_10bit_loader(rawd_context* ctx);
void canon_compressed_load_raw(rawd_context* ctx);
void rawd_canon_sraw_loader(rawd_context* ctx);
// dark[] holds the sums of the masked-column samples by column parity; sets black_level.
void rawd_canon_black_from_margins(rawd_context* ctx, double dark[2]);
int rawd_canon_has_low_bits(rawd_context* ctx);
int rawd_canon_s2is_probe(rawd_context* ctx);
// Builds the two trees of the compressed format (set 0..2) in the Huffman pool.
void rawd_canon_tables(rawd_context* ctx, int set);
