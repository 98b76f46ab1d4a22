#pragma once
// Reversing the pixel order of a row of 1- or 4-bit pixels a byte at a time, for the
// mirror and the half turn.
#include "platform/WinTypes.h"

// Writes the `width` pixels of src (1 or 4 bits each, leftmost pixel in the high bits) to dst
// in reverse order. The bits of dst's last used byte after the pixels become zero; bytes
// after it are not touched. `scratch` holds at least (width * bpp + 7) / 8 bytes.
void ReverseSubBytePixels(const BYTE* src, BYTE* dst, LONG width, LONG bpp, BYTE* scratch);
