#pragma once
// Turns an identified camera file into a 24-bit picture: the working image is allocated, the
// camera's loader reads the raw data, the decoder's processing steps develop it in their
// fixed order, and the result is copied upright into `image` (format id 19).
//
// The context must come from identification with a loader set and its stream positioned
// anywhere. Failures throw: a const char* text (empty when the text is already in the
// image's last-error field) or the decoder's rawd_failure (its message already in the
// context's error text).
#include <cstdio>

#include "imagecore/CxRaster.h"
#include "rawdecoder/rawd_context.h"

// quality: 0 bilinear, 1 VNG, 2 PPG, 3 AHD demosaicing.
void RawDevelop(rawd_context& ctx, int quality, CxRaster& image);

// Develops the identified file as RawDevelop does and writes the picture to `out` with the
// decoder's PNM/TIFF writer, as the context's options ask: 8 or 16 bits a sample
// (opt_output_bits), PNM or TIFF (opt_tiff). False when the writer failed (its text is in the
// context's error text).
bool RawDevelopToStream(rawd_context& ctx, int quality, FILE* out);
