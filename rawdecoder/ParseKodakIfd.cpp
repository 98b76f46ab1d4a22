// Kodak private directory: white balance by colour temperature, linear table and ISO.
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/RawNumbers.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_parsers.h"

#include <cmath>

void rawd_parse_kodak_ifd(rawd_context* ctx, int64_t base) {
  rawd_parse_scope scope(ctx);
  if (!scope.ok()) return;
  const unsigned entries = rawd_read16(ctx);
  // More than 1024 entries rejects the directory.
  if (entries > 1024 || !rawd_parse_take_entries(entries)) return;
  // While wb_index is below zero the polynomial branch stays off. Tag 1020 picks the preset that
  // selects the scale tag 2130+i and the polynomial tag 2140+i.
  int wb_index = -2;
  double temperature = 6500;
  double mul[3] = {1, 1, 1};
  for (unsigned e = 0; e < entries; ++e) {
    unsigned tag, type, count;
    int64_t next;
    rawd_read_tiff_tag_header(ctx, base, &tag, &type, &count, &next);
    if (tag == 1020) wb_index = rawd_read_int(ctx, type);
    // Multipliers come from three words 40 bytes in, as 2048/v, and zero words are skipped.
    // wb_index is then reset so no later polynomial overrides them.
    if (tag == 1021 && count == 72 && rawd_parse_skip(ctx, 40)) {
      for (int c = 0; c < 3; ++c) {
        const unsigned v = rawd_read16(ctx);
        if (v) ctx->camera_multipliers[c] = 2048.0f / v;
      }
      wb_index = -2;
    }
    if (tag == 2118) temperature = rawd_read_int(ctx, type);
    if (int64_t(tag) == 2130 + int64_t(wb_index)) rawd_read_reals(ctx, type, mul, 3);
    double poly[3][4];
    // Temperature and scales are used as read so far, so tags 2118 and 2130+i only count when they
    // come before this entry.
    if (wb_index >= 0 && int64_t(tag) == 2140 + int64_t(wb_index) && rawd_read_reals(ctx, type, &poly[0][0], 12)) {
      for (int c = 0; c < 3; ++c) {
        double num = 0;
        // Each row is a cubic in temperature/100. At 6500 K, x is 65, and a row {1,0,0,0} with
        // scale 1 gives 2048/1 = 2048.
        for (int i = 0; i < 4; ++i) num += poly[c][i] * std::pow(temperature / 100.0, i);
        const double m = 2048 / (num * mul[c]);
        if (rawnum::usable(m)) ctx->camera_multipliers[c] = static_cast<float>(m);
      }
    }
    if (tag == 2317) rawd_read_linear_table(ctx, count);
    if (tag == 6020) ctx->iso_speed = static_cast<float>(rawd_read_int(ctx, type));
    if (!rawd_parse_seek(ctx, next)) break;
  }
}
