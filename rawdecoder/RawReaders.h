#pragma once
// Byte-order aware readers over the context's stream and small runtime wrappers.
#include "rawdecoder/rawd_context.h"

#include <cstddef>
#include <cstdint>
#include <ctime>

uint16_t rawd_peek16(const rawd_context* ctx, const unsigned char* bytes);
uint32_t rawd_peek32(const rawd_context* ctx, const unsigned char* bytes);
uint16_t rawd_read16(rawd_context* ctx);
uint32_t rawd_read32(rawd_context* ctx);
int rawd_read_int(rawd_context* ctx, int tiff_type);
// One real of a TIFF field type. A value that is no usable number (a rational with a zero
// denominator, NaN, an infinity, a magnitude beyond float range) reads as 0.
double rawd_read_real(rawd_context* ctx, int tiff_type);
// The count reals of one field: true with dest filled when every one is a usable number;
// false with dest untouched otherwise, the field then counting as absent. The stream moves
// past all count values either way.
bool rawd_read_reals(rawd_context* ctx, int tiff_type, double* dest, int count);
bool rawd_read_reals(rawd_context* ctx, int tiff_type, float* dest, int count);
// One "%f" number through the stream's scanf into dest; false (dest untouched) when none was
// read or it is no usable number.
bool rawd_scan_real(rawd_context* ctx, float* dest);
void rawd_read_shorts(rawd_context* ctx, uint16_t* dest, int count);
// Length of the context's stream in bytes; the read position is kept.
int64_t rawd_stream_length(rawd_context* ctx);
// Bytes from the read position to the end of the stream (0 past the end); the position is kept.
int64_t rawd_stream_bytes_left(rawd_context* ctx);

// 64-bit time conversions; rawd_gmtime returns false when the time cannot be represented.
bool rawd_gmtime(int64_t seconds, std::tm* out);
int64_t rawd_mktime(std::tm* broken_down);

const unsigned char* rawd_memmem(const unsigned char* haystack, size_t haystack_length,
                                 const unsigned char* needle, size_t needle_length);
