/*
 * Reads integers and reals from the context's stream in the file's byte order, which byte_order
 * selects. The peek functions decode bytes already in memory, and the read functions fetch them
 * through io_ops first. ReadStatedReal maps a TIFF field type to one value, and rawd_read_real and
 * rawd_read_reals pass it through rawnum::usable, so a zero-denominator rational, NaN or infinity
 * becomes 0 or an absent field. The stream-length helpers restore the read position.
 */
#include "rawdecoder/RawReaders.h"

#include "platform/ByteOrder.h"
#include "rawdecoder/RawNumbers.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {
bool FileIsLittleEndian(const rawd_context* ctx) { return ctx->byte_order == 0x4949; }

bool FileOrderIsHostOrder(const rawd_context* ctx) {
  // Host order found at run time: network order equals host order on big-endian machines.
  const bool host_big = qf::HostToNet16(0x1234) == 0x1234;
  // The orders agree exactly when a little-endian file meets a little-endian host, or a big-endian
  // file meets a big-endian host.
  return FileIsLittleEndian(ctx) != host_big;
}

// Copying the bits gives the two's-complement reading without a narrowing conversion: 0xFFFFFFFF
// becomes -1.
int32_t AsSigned(uint32_t v) {
  int32_t s;
  std::memcpy(&s, &v, sizeof s);
  return s;
}
}  // namespace

int64_t rawd_stream_length(rawd_context* ctx) {
  const int64_t here = ctx->io_ops->tell(ctx->io_stream);
  ctx->io_ops->seek(ctx->io_stream, 0, 2);
  const int64_t length = ctx->io_ops->tell(ctx->io_stream);
  ctx->io_ops->seek(ctx->io_stream, here, 0);
  return length;
}

int64_t rawd_stream_bytes_left(rawd_context* ctx) {
  const int64_t here = ctx->io_ops->tell(ctx->io_stream);
  const int64_t end = rawd_stream_length(ctx);
  return end > here ? end - here : 0;
}

uint16_t rawd_peek16(const rawd_context* ctx, const unsigned char* b) {
  // Little-endian puts the low byte first: bytes 0x34, 0x12 give 0x1234, while big-endian gives
  // 0x3412.
  if (FileIsLittleEndian(ctx)) return static_cast<uint16_t>(b[0] | (b[1] << 8));
  return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

uint32_t rawd_peek32(const rawd_context* ctx, const unsigned char* b) {
  // Widening each byte first keeps b3 << 24 from shifting into the sign bit of an int.
  const uint32_t b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3];
  if (FileIsLittleEndian(ctx)) return b0 | (b1 << 8) | (b2 << 16) | (b3 << 24);
  return (b0 << 24) | (b1 << 16) | (b2 << 8) | b3;
}

uint16_t rawd_read16(rawd_context* ctx) {
  // Preset to ones so that a short read at the end of the file yields ones.
  unsigned char b[2] = {0xFF, 0xFF};
  ctx->io_ops->read(ctx->io_stream, b, 1, 2);
  return rawd_peek16(ctx, b);
}

uint32_t rawd_read32(rawd_context* ctx) {
  // A short read leaves 0xFFFFFFFF, which rawd_read_int turns into -1.
  unsigned char b[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  ctx->io_ops->read(ctx->io_stream, b, 1, 4);
  return rawd_peek32(ctx, b);
}

int rawd_read_int(rawd_context* ctx, int tiff_type) {
  if (tiff_type == 3) return rawd_read16(ctx);
  return AsSigned(rawd_read32(ctx));
}

namespace {
// A rational over zero states no number.
double Ratio(double num, double den) { return den != 0 ? num / den : std::nan(""); }

// The value as the file states it, which may be no number at all.
double ReadStatedReal(rawd_context* ctx, int tiff_type) {
  // Type codes follow TIFF: 3 and 4 are unsigned short and long, 5 rational, 8 and 9 signed short
  // and long, 10 signed rational, 11 float and 12 double; any other type reads one byte.
  switch (tiff_type) {
    case 3:
      return rawd_read16(ctx);
    case 4:
      return rawd_read32(ctx);
    case 5: {
      // Both halves are read before the denominator is judged, so the stream always moves eight
      // bytes.
      const double num = rawd_read32(ctx);
      const double den = rawd_read32(ctx);
      return Ratio(num, den);
    }
    case 8:
      return static_cast<int16_t>(rawd_read16(ctx));
    case 9:
      return AsSigned(rawd_read32(ctx));
    case 10: {
      const double num = AsSigned(rawd_read32(ctx));
      const double den = AsSigned(rawd_read32(ctx));
      return Ratio(num, den);
    }
    case 11: {
      const uint32_t bits = rawd_read32(ctx);
      float f;
      std::memcpy(&f, &bits, sizeof f);
      return f;
    }
    case 12: {
      unsigned char bytes[8];
      // The file's eight bytes are reversed when its order differs from the host's, so memcpy
      // gives a host-order double.
      const bool same = FileOrderIsHostOrder(ctx);
      for (int i = 0; i < 8; ++i) {
        const int c = ctx->io_ops->getc(ctx->io_stream);
        bytes[same ? i : 7 - i] = static_cast<unsigned char>(c);
      }
      double d;
      std::memcpy(&d, bytes, sizeof d);
      return d;
    }
    default:
      return ctx->io_ops->getc(ctx->io_stream);
  }
}

// Reads every value before writing any, so the stream passes the whole field even when one value
// is unusable, and dest then stays untouched. A count of zero or less reads nothing and succeeds.
template <typename Real>
bool ReadReals(rawd_context* ctx, int tiff_type, Real* dest, int count) {
  if (count <= 0) return true;
  std::vector<double> values(static_cast<size_t>(count));
  bool all_usable = true;
  for (double& v : values) {
    v = ReadStatedReal(ctx, tiff_type);
    all_usable = all_usable && rawnum::usable(v);
  }
  if (!all_usable) return false;
  for (int i = 0; i < count; ++i) dest[i] = static_cast<Real>(values[static_cast<size_t>(i)]);
  return true;
}
}  // namespace

double rawd_read_real(rawd_context* ctx, int tiff_type) {
  const double v = ReadStatedReal(ctx, tiff_type);
  return rawnum::usable(v) ? v : 0;
}

bool rawd_read_reals(rawd_context* ctx, int tiff_type, double* dest, int count) {
  return ReadReals(ctx, tiff_type, dest, count);
}

bool rawd_read_reals(rawd_context* ctx, int tiff_type, float* dest, int count) {
  return ReadReals(ctx, tiff_type, dest, count);
}

bool rawd_scan_real(rawd_context* ctx, float* dest) {
  float v = 0;
  if (ctx->io_ops->scanf(ctx->io_stream, "%f", &v) != 1 || !rawnum::usable(v)) return false;
  *dest = v;
  return true;
}

void rawd_read_shorts(rawd_context* ctx, uint16_t* dest, int count) {
  if (count <= 0) return;
  // Reads raw in file order, then swaps each value in place when that order differs from the
  // host's.
  const int got = ctx->io_ops->read(ctx->io_stream, dest, 2, count);
  if (got < count) rawd_report_corrupt_data(ctx);
  if (FileOrderIsHostOrder(ctx)) return;
  for (int i = 0; i < count; ++i) dest[i] = qf::Swap16(dest[i]);
}

bool rawd_gmtime(int64_t seconds, std::tm* out) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  return gmtime_r(&t, out) != nullptr;
}

// std::mktime reads the fields as local time and may normalise them in place.
int64_t rawd_mktime(std::tm* broken_down) { return static_cast<int64_t>(std::mktime(broken_down)); }

const unsigned char* rawd_memmem(const unsigned char* haystack, size_t haystack_length,
                                 const unsigned char* needle, size_t needle_length) {
  // The length check keeps last from wrapping; an empty needle matches at the start of the
  // haystack.
  if (!haystack || !needle || needle_length > haystack_length) return nullptr;
  const size_t last = haystack_length - needle_length;
  for (size_t p = 0; p <= last; ++p)
    if (std::memcmp(haystack + p, needle, needle_length) == 0) return haystack + p;
  return nullptr;
}
