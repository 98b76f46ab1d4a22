// Small readers shared by the metadata parsers: shot dates, linear tone tables, ROMM colour
// matrices and the byte-order guess for headerless data.
#include "rawdecoder/ParseSupport.h"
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
  std::tm t{};
  if (std::sscanf(text, "%d:%d:%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                  &t.tm_min, &t.tm_sec) != 6)
    return;
  t.tm_year -= 1900;
  t.tm_mon -= 1;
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
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double v = 0;
      for (int k = 0; k < 3; ++k) v += rgb_romm[i][k] * romm_cam[k][j];
      ctx->camera_matrix[i][j] = static_cast<float>(v);
    }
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
