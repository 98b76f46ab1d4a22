// Wavelet noise reduction of the raw image: five levels of an undecimated "hat" transform
// in the square-root domain (where photon noise is roughly constant), soft thresholding of
// the detail planes, then a pull of the two greens of a filter tile towards each other.
#include "rawdecoder/RawProcSupport.h"
#include "rawdecoder/rawd_processing.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace {

const float kLevelNoise[] = {0.8002f, 0.2735f, 0.1202f, 0.0585f, 0.0291f, 0.0152f};

// Mirror an index into 0..size-1; repeats the reflection for spreads wider than the line.
inline int mirrorIndex(int i, int size) {
  if (size == 1) return 0;
  const int period = 2 * (size - 1);
  i %= period;
  if (i < 0) i += period;
  return i < size ? i : period - i;
}

inline float softThreshold(float d, float t) {
  if (d < -t) return d + t;
  if (d > t) return d - t;
  return 0.0f;
}

}  // namespace

void rawd_hat_transform(float* out, const float* base, int step, int size, int spread) {
  const int sc = spread;
  if (size <= 0) return;
  if (size <= 2 * sc) {  // line shorter than the spread: reflect as often as needed
    for (int i = 0; i < size; ++i)
      out[i] = 2 * base[step * i] + base[step * mirrorIndex(i - sc, size)] +
               base[step * mirrorIndex(i + sc, size)];
    return;
  }
  int i = 0;
  for (; i < sc; ++i) out[i] = 2 * base[step * i] + base[step * (sc - i)] + base[step * (i + sc)];
  for (; i + sc < size; ++i)
    out[i] = 2 * base[step * i] + base[step * (i - sc)] + base[step * (i + sc)];
  for (; i < size; ++i)
    out[i] = 2 * base[step * i] + base[step * (i - sc)] + base[step * (2 * size - 2 - (i + sc))];
}

namespace {

// Columns transformed together: a band of them is gathered row by row into contiguous
// lines (one cache line a row) instead of reading a whole column one sample a row.
constexpr int kBandColumns = 16;

// Per-thread scratch: a row line, or the gathered band and its transform.
size_t scratchFloats(size_t w, size_t h) { return std::max(w, 2 * kBandColumns * h); }

// Every sample of a plane is computed by one thread with the same operations as on one
// thread, so the result is the same to the bit whatever the thread count.
void transformRows(const float* hpass, float* lpass, int w, int h, int spread, float* scratch, size_t perThread,
                   bool threaded) {
#pragma omp parallel for schedule(static) if (threaded)
  for (int row = 0; row < h; ++row) {
    float* line = scratch + perThread * static_cast<size_t>(omp_get_thread_num());
    rawd_hat_transform(line, hpass + static_cast<size_t>(row) * w, 1, w, spread);
    float* dst = lpass + static_cast<size_t>(row) * w;
    for (int col = 0; col < w; ++col) dst[col] = line[col] * 0.25f;
  }
}

void transformColumns(float* lpass, int w, int h, int spread, float* scratch, size_t perThread, bool threaded) {
  const int bands = (w + kBandColumns - 1) / kBandColumns;
  const size_t hs = static_cast<size_t>(h);
#pragma omp parallel for schedule(static) if (threaded)
  for (int band = 0; band < bands; ++band) {
    float* in = scratch + perThread * static_cast<size_t>(omp_get_thread_num());
    float* out = in + kBandColumns * hs;
    const int first = band * kBandColumns;
    const int count = std::min(kBandColumns, w - first);
    for (int row = 0; row < h; ++row) {
      const float* src = lpass + static_cast<size_t>(row) * w + first;
      for (int k = 0; k < count; ++k) in[k * hs + row] = src[k];
    }
    for (int k = 0; k < count; ++k) rawd_hat_transform(out + k * hs, in + k * hs, 1, h, spread);
    for (int row = 0; row < h; ++row) {
      float* dst = lpass + static_cast<size_t>(row) * w + first;
      for (int k = 0; k < count; ++k) dst[k] = out[k * hs + row] * 0.25f;
    }
  }
}

void denoiseChannel(rawd_context* ctx, float* planes, float* scratch, size_t perThread, bool threaded, int c,
                    unsigned shift) {
  const int w = ctx->image_width, h = ctx->image_height;
  const ptrdiff_t size = static_cast<ptrdiff_t>(w) * h;
  float* plane0 = planes;
#pragma omp parallel for schedule(static) if (threaded)
  for (ptrdiff_t i = 0; i < size; ++i)
    plane0[i] = 256.0f * std::sqrt(static_cast<float>(static_cast<unsigned>(ctx->image[i][c]) << shift));
  float* hpass = plane0;
  float* lpass = plane0;
  for (int level = 0; level < 5; ++level) {
    lpass = planes + size * (1 + (level & 1));
    const int spread = 1 << level;
    transformRows(hpass, lpass, w, h, spread, scratch, perThread, threaded);
    transformColumns(lpass, w, h, spread, scratch, perThread, threaded);
    const float t = ctx->opt_denoise * kLevelNoise[level];
    const bool addToResult = hpass != plane0;
#pragma omp parallel for schedule(static) if (threaded)
    for (ptrdiff_t i = 0; i < size; ++i) {
      const float d = softThreshold(hpass[i] - lpass[i], t);
      hpass[i] = d;
      if (addToResult) plane0[i] += d;
    }
    hpass = lpass;
  }
#pragma omp parallel for schedule(static) if (threaded)
  for (ptrdiff_t i = 0; i < size; ++i) {
    const double v = static_cast<double>(plane0[i]) + lpass[i];
    // Rounded rather than truncated: the float round trip must give back an untouched sample.
    ctx->image[i][c] = static_cast<uint16_t>(rawproc::clip16(v * v / 65536.0 + 0.5));
  }
}

// Brings the two greens of each filter tile closer, weighted by the white balance.
void pullGreens(rawd_context* ctx) {
  const int width = ctx->width, height = ctx->height;
  if (width < 3 || height < 3) return;
  const float* preset = ctx->preset_multipliers;
  float mul[2];
  for (int r = 0; r < 2; ++r) {
    const float den = preset[rawd_filter_colour(ctx, r, 0) | 1];
    mul[r] = den != 0 ? 0.125f * preset[rawd_filter_colour(ctx, r + 1, 0) | 1] / den : 0.0f;
  }
  // Rolling window of three rows of green samples.
  std::vector<uint16_t> rows;
  rawproc::allocate(ctx, rows, static_cast<size_t>(3) * width, "wavelet_denoise()");
  uint16_t* window = rows.data();
  auto rowOf = [&](int r) { return window + static_cast<size_t>(r % 3) * width; };
  auto fillRow = [&](int r) {
    uint16_t* dst = rowOf(r);
    for (int col = rawd_filter_colour(ctx, r, 1) & 1; col < width; col += 2)
      dst[col] = rawproc::rawSample(ctx, r, col);
  };
  const double black = ctx->black_level;
  const float thold = ctx->opt_denoise / 512;
  fillRow(0);
  fillRow(1);
  for (int row = 1; row < height - 1; ++row) {
    fillRow(row + 1);
    const uint16_t* w0 = rowOf(row - 1);
    const uint16_t* w1 = rowOf(row);
    const uint16_t* w2 = rowOf(row + 1);
    for (int col = (rawd_filter_colour(ctx, row, 0) & 1) + 1; col < width - 1; col += 2) {
      double avg = (static_cast<double>(w0[col - 1]) + w0[col + 1] + w2[col - 1] + w2[col + 1] -
                    4.0 * black) * mul[row & 1] +
                   (static_cast<double>(w1[col]) - black) * 0.5 + black;
      avg = avg < 0 ? 0 : std::sqrt(avg);
      uint16_t& sample = rawproc::rawSample(ctx, row, col);
      const double diff = softThreshold(static_cast<float>(std::sqrt(static_cast<double>(sample)) - avg), thold);
      const double v = avg + diff;
      sample = static_cast<uint16_t>(rawproc::clip16(v * v + 0.5));
    }
  }
}

}  // namespace

void wavelet_denoise(rawd_context* ctx) {
  if (ctx->opt_verbose) std::fprintf(stderr, "Wavelet denoising...\n");
  unsigned shift = 0;
  const uint32_t sat = ctx->saturation_level;
  if (sat > 0 && sat < 0x8000)
    while ((sat << (shift + 1)) < 0x10000) ++shift;
  ctx->saturation_level <<= shift;
  ctx->black_level <<= shift;

  const size_t w = ctx->image_width, h = ctx->image_height;
  const size_t size = w * h;
  if (size == 0) return;
  if (size >= 0x15550000u) rawd_out_of_memory(ctx, nullptr, "wavelet_denoise()");
  const bool threaded = rawproc::worthThreads(ctx);
  const size_t threads = threaded ? static_cast<size_t>(std::max(1, omp_get_max_threads())) : 1;
  const size_t perThread = scratchFloats(w, h);
  std::vector<float> work;
  rawproc::allocate(ctx, work, size * 3 + threads * perThread, "wavelet_denoise()");
  float* scratch = work.data() + size * 3;

  int channels = ctx->colour_count;
  if (channels == 3 && ctx->filter_pattern) ++channels;
  if (channels > 4) channels = 4;
  for (int c = 0; c < channels; ++c) denoiseChannel(ctx, work.data(), scratch, perThread, threaded, c, shift);

  work = std::vector<float>();  // planes no longer needed
  if (ctx->filter_pattern && ctx->colour_count == 3) pullGreens(ctx);
}
