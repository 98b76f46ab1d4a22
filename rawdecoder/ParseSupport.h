#pragma once
// Guards shared by the metadata parsers. Camera files come from outside: a directory may
// point back at itself, a maker note may nest another one, and counts or offsets may be
// anything. The parsers therefore run inside a rawd_parse_scope, which bounds the nesting
// depth and the total number of directory entries walked for one top-level call, and they
// only seek through rawd_parse_seek, which refuses positions outside the stream.
#include "rawdecoder/rawd_context.h"

#include <cstddef>
#include <cstdint>

class rawd_parse_scope {
 public:
  explicit rawd_parse_scope(rawd_context* ctx);
  ~rawd_parse_scope();
  rawd_parse_scope(const rawd_parse_scope&) = delete;
  rawd_parse_scope& operator=(const rawd_parse_scope&) = delete;
  // False when the nesting is too deep or the entry budget is spent: the parser returns.
  bool ok() const { return ok_; }

 private:
  const void* saved_stream_;
  int64_t saved_size_;
  bool ok_;
};

// Takes n entries from the budget of the current top-level call; false when it is spent.
bool rawd_parse_take_entries(int64_t n);
// Size of the stream, measured when the outermost scope opened.
int64_t rawd_parse_stream_size();
// Seeks to an absolute position inside the stream; false (and no seek) otherwise.
bool rawd_parse_seek(rawd_context* ctx, int64_t position);
bool rawd_parse_skip(rawd_context* ctx, int64_t bytes);
int64_t rawd_parse_tell(rawd_context* ctx);
// Reads min(count, size - 1) bytes into dest and terminates it; with line set the text also
// ends at the first newline. Returns the bytes actually read.
int rawd_parse_read_text(rawd_context* ctx, char* dest, size_t size, uint32_t count, bool line = false);
// Reads exactly n bytes into dest (dest zero-filled where the stream ended).
void rawd_parse_read_bytes(rawd_context* ctx, void* dest, size_t n);
// The 32 bits of v taken as an IEEE float; 0 (the field's absence) when they hold no usable
// number (NaN, an infinity).
float rawd_parse_bits_float(uint32_t v);
// Decimal text to a number in the C locale (never the process locale); 0 when there is none
// or it is no usable number ("nan", "inf", a magnitude beyond float range).
double rawd_parse_number(const char* text);
// Decimal text to an integer (a fraction is dropped); false when there is none or it lies
// outside lowest..highest.
bool rawd_parse_integer(const char* text, int64_t lowest, int64_t highest, int64_t* value);
// Stores 2 to the given power (an APEX value) into field when a float holds it.
void rawd_parse_store_power_of_two(float* field, double exponent);
