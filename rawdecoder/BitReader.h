#pragma once
// Most-significant-bit-first bit reader over the context's stream, with JPEG byte stuffing
// when the context's ff_stuffing is set. Its state is thread_local.
#include "rawdecoder/rawd_context.h"

// n = -1 resets the reader and returns 0; n = 0 returns 0; n = 1..25 returns the next n bits.
// Any other n is a caller error on hostile input and yields 0 with a corrupt-data report.
unsigned rawd_get_bits(rawd_context* ctx, int n);
