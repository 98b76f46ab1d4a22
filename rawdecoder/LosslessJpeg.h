#pragma once
// Lossless JPEG (Huffman coded, predictors 1-7, restart intervals, small-raw layout).
#include "rawdecoder/rawd_context.h"

#include <cstdint>

struct rawd_ljpeg_header {
  int bits;      // sample precision less the point transform
  int high;      // lines
  int wide;      // samples per line
  int clrs;      // components plus the small-raw count
  int sraw;      // 0..3
  unsigned psv;  // predictor 1..7
  unsigned restart;  // restart interval in samples; 2147483647: none
  int vpred[6];
  rawd_huff_node* huff[6];
  uint16_t* row;  // two rows of wide x clrs samples; release with rawd_ljpeg_end
};

// Parses the markers up to the scan. Returns 1 on success, 0 when the stream is not a
// usable lossless-JPEG stream (a broken one after the start-of-image marker is also
// reported as corrupt data). With info_only the tables are not built and nothing is
// allocated.
int rawd_ljpeg_start(rawd_context* ctx, rawd_ljpeg_header* jh, int info_only);
// rawd_ljpeg_start for a loader at the place where the file puts its raw data: no usable
// stream there leaves the frame without a sample, which is reported as corrupt data.
int rawd_ljpeg_start_raw_data(rawd_context* ctx, rawd_ljpeg_header* jh);
// Decodes row jrow; returns its wide x clrs samples, or null when jh holds no row buffer.
uint16_t* rawd_ljpeg_row(rawd_context* ctx, int jrow, rawd_ljpeg_header* jh);
// Frees the row buffer (safe to call twice).
void rawd_ljpeg_end(rawd_ljpeg_header* jh);
