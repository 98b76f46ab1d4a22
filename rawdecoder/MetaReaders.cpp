// Small readers shared by the metadata parsers: shot dates, linear tone tables, ROMM colour
// matrices and the byte-order guess for headerless data.
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/RawNumbers.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_parsers.h"

#include <cstdio>
#include <cstring>
#include <ctime>

void rawd_read_timestamp(rawd_context* ctx, int reversed) {
  char text[20] = {};
  if (reversed) {
    for (int i = 19; i--;) {
      const int c = ctx->io_ops->getc(ctx->io_stream);
      text[i] = static_cast<char>(c < 0 ? 0 : c);
    }
  } else {
    rawd_parse_read_bytes(ctx, text, 19);
  }
  text[19] = 0;
  int f[6];
  if (std::sscanf(text, "%d:%d:%d %d:%d:%d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]) == 6)
    rawd_store_local_time(ctx, f);
}

void rawd_store_local_time(rawd_context* ctx, const int fields[6]) {
  // Year, month, day, hour, minute and second (a leap second allowed).
  static const int kLowest[6] = {0, 1, 1, 0, 0, 0};
  static const int kHighest[6] = {9999, 12, 31, 23, 59, 60};
  for (int i = 0; i < 6; ++i)
    if (fields[i] < kLowest[i] || fields[i] > kHighest[i]) return;
  std::tm t{};
  t.tm_year = fields[0] - 1900;
  t.tm_mon = fields[1] - 1;
  t.tm_mday = fields[2];
  t.tm_hour = fields[3];
  t.tm_min = fields[4];
  t.tm_sec = fields[5];
  t.tm_isdst = -1;
  const int64_t seconds = rawd_mktime(&t);
  if (seconds > 0) ctx->timestamp = seconds;
}

void rawd_read_linear_table(rawd_context* ctx, unsigned length) {
  if (length == 0) return;  // nothing to repeat from
  if (length > 0x1000) length = 0x1000;
  rawd_read_shorts(ctx, ctx->tone_curve, static_cast<int>(length));
  for (unsigned i = length; i < 0x1000; ++i) ctx->tone_curve[i] = ctx->tone_curve[i - 1];
  ctx->saturation_level = ctx->tone_curve[0xFFF];
}

namespace {
// sRGB (linear) from ROMM: the ROMM primaries to XYZ (D50) followed by XYZ to sRGB, with the
// rows scaled so that ROMM white stays white.
void RgbFromRomm(double out[3][3]) {
  static const double kRommToXyz[3][3] = {
      {0.7977, 0.1352, 0.0313}, {0.2880, 0.7119, 0.0001}, {0.0, 0.0, 0.8249}};
  static const double kXyzToRgb[3][3] = {
      {3.2406, -1.5372, -0.4986}, {-0.9689, 1.8758, 0.0415}, {0.0557, -0.2040, 1.0570}};
  for (int i = 0; i < 3; ++i) {
    double sum = 0;
    for (int j = 0; j < 3; ++j) {
      out[i][j] = 0;
      for (int k = 0; k < 3; ++k) out[i][j] += kXyzToRgb[i][k] * kRommToXyz[k][j];
      sum += out[i][j];
    }
    for (int j = 0; j < 3; ++j) out[i][j] /= sum;
  }
}
}  // namespace

void rawd_romm_to_camera_matrix(rawd_context* ctx, const float romm_cam[3][3]) {
  double rgb_romm[3][3];
  RgbFromRomm(rgb_romm);
  float matrix[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double v = 0;
      for (int k = 0; k < 3; ++k) v += rgb_romm[i][k] * romm_cam[k][j];
      if (!rawnum::usable(v)) return;  // beyond the floats of the context: no matrix
      matrix[i][j] = static_cast<float>(v);
    }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) ctx->camera_matrix[i][j] = matrix[i][j];
}

void rawd_read_romm_matrix(rawd_context* ctx) {
  float romm[3][3];
  if (rawd_read_reals(ctx, 11, &romm[0][0], 9)) rawd_romm_to_camera_matrix(ctx, romm);
}

uint16_t rawd_guess_byte_order(rawd_context* ctx, int word_count) {
  unsigned char words[4][2] = {};
  rawd_parse_read_bytes(ctx, words[0], 4);
  double sum_big = 0, sum_little = 0;
  int t = 2;
  for (int n = word_count - 2; n > 0; --n) {
    if (ctx->io_ops->read(ctx->io_stream, words[t], 1, 2) < 2) break;
    const unsigned char* a = words[t ^ 2];
    const unsigned char* b = words[t];
    const double big = double((a[0] << 8) | a[1]) - double((b[0] << 8) | b[1]);
    const double little = double((a[1] << 8) | a[0]) - double((b[1] << 8) | b[0]);
    sum_big += big * big;
    sum_little += little * little;
    t = (t + 1) & 3;
  }
  return sum_big < sum_little ? 0x4D4D : 0x4949;
}
