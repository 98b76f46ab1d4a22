// Separable Gaussian blur (rows, then columns) and the two operations built on it: a
// selective blur that spares edges and an unsharp mask.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "imagecodecs/CxRowCursor.h"
#include "imagecodecs/PixelOpsCommon.h"

namespace {

// Half-lengths beyond this would need gigabytes of kernel and table; no line is that long.
constexpr double kMaxKernelHalf = 1 << 24;

// The sampled Gaussian of the radius, cut to at most maxHalf entries each side of the
// centre and normalised to sum 1. Entries keep their values relative to each other, so a
// cut kernel blurs lines no longer than maxHalf exactly as the whole one does (lines shorter
// than the kernel are normalised by the part of the kernel that falls on them).
int BuildGaussianKernel(float radius, double maxHalf, std::vector<float>& kernel) {
  if (!std::isfinite(radius)) radius = 0.0f;
  const double sd = std::fabs(radius / 2.0) + 0.25;
  const double reach = 2.0 * sd;
  const double half = std::min(std::max(std::ceil(reach - 0.5), 0.0), maxHalf);
  const int n = 2 * static_cast<int>(half) + 1;
  kernel.assign(static_cast<size_t>(n), 0.0f);
  const int c = n / 2;
  const double twoVar = 2.0 * sd * sd;
  for (int i = c + 1; i < n; ++i) {
    double sum = 0.0;
    for (int j = 1; j <= 50; ++j) {
      const double t = (i - c - 0.5) + 0.02 * j;
      if (t <= reach) sum += std::exp(-(t * t) / twoVar);
    }
    kernel[static_cast<size_t>(i)] = static_cast<float>(sum / 50.0);
    kernel[static_cast<size_t>(n - 1 - i)] = kernel[static_cast<size_t>(i)];
  }
  double centre = 0.0;
  for (int j = 0; j <= 50; ++j) {
    const double t = 0.5 + 0.02 * j;
    centre += std::exp(-(t * t) / twoVar);
  }
  kernel[static_cast<size_t>(c)] = static_cast<float>(centre / 51.0);
  double total = 0.0;
  for (float v : kernel) total += v;
  for (float& v : kernel) v = static_cast<float>(v / total);
  return n;
}

// Lines of a pass are independent: each is blurred by one thread with the same operations
// in the same order whatever the thread count, so the result is the same to the bit on any
// number of threads. Below this many pixels a pass stays on the calling thread.
constexpr long long kThreadedPixels = 1 << 16;

// Columns fetched and stored together: a band of this many columns is read row by row (a
// few cache lines a row) instead of one pixel a row, which on a large image costs a cache
// miss for every pixel of every column.
constexpr LONG kBandColumns = 64;

struct BlurPass {
  const float* table;
  const float* kernel;
  int n;
  int bytes;
};

// Progress of a pass done on several threads: the lines done are counted by all, and only
// the first thread writes the image's progress word, so it has a single writer and never
// goes backwards. The word ends where the one-thread loop leaves it.
class PassProgress {
 public:
  PassProgress(LONG& word, LONG base, LONG lines) : word_(word), base_(base), lines_(lines) {}
  void LinesDone(LONG count) {
    const LONG before = done_.fetch_add(count, std::memory_order_relaxed);
    if (omp_get_thread_num() == 0) word_ = Value(before);
  }
  void Finish(bool cancelled) {
    if (!cancelled && lines_ > 0) word_ = Value(lines_ - 1);
  }

 private:
  LONG Value(LONG line) const { return static_cast<LONG>(base_ + 50LL * line / lines_); }
  LONG& word_;
  const LONG base_;
  const LONG lines_;
  std::atomic<LONG> done_{0};
};

void BlurRows(const BlurPass& pass, const CxRaster& source, CxRaster& target, ImageInfo& info) {
  const LONG width = source.GetWidth(), height = source.GetHeight();
  PassProgress progress(info.progress, 0, height);
  const bool threaded = static_cast<long long>(width) * height >= kThreadedPixels;
#pragma omp parallel for schedule(dynamic, 16) if (threaded)
  for (LONG y = 0; y < height; ++y) {
    if (info.cancel) continue;
    CxRaster::BlurLine(pass.table, pass.kernel, pass.n, source.GetRowUnchecked(y), target.GetRowUnchecked(y), width,
                       pass.bytes);
    progress.LinesDone(1);
  }
  progress.Finish(info.cancel != 0);
}

// Each thread gathers a band of columns into column-major lines, blurs them along the
// height and scatters them back.
void BlurColumns(const BlurPass& pass, const CxRaster& source, CxRaster& target, ImageInfo& info) {
  const LONG width = source.GetWidth(), height = source.GetHeight();
  const size_t bytes = static_cast<size_t>(pass.bytes);
  const size_t line = static_cast<size_t>(height) * bytes;
  const LONG bands = (width + kBandColumns - 1) / kBandColumns;
  const bool threaded = static_cast<long long>(width) * height >= kThreadedPixels && bands > 1;
  const size_t threads = threaded ? static_cast<size_t>(std::max(1, omp_get_max_threads())) : 1;
  const size_t bandBytes = line * static_cast<size_t>(std::min(kBandColumns, width));
  std::vector<BYTE> buffers(threads * 2 * bandBytes);
  PassProgress progress(info.progress, 50, width);
#pragma omp parallel for schedule(dynamic, 1) if (threaded)
  for (LONG band = 0; band < bands; ++band) {
    if (info.cancel) continue;
    const LONG first = band * kBandColumns;
    const LONG count = std::min(kBandColumns, width - first);
    BYTE* in = buffers.data() + static_cast<size_t>(omp_get_thread_num()) * 2 * bandBytes;
    BYTE* out = in + bandBytes;
    for (LONG y = 0; y < height; ++y) {
      const BYTE* row = source.GetRowUnchecked(y) + static_cast<size_t>(first) * bytes;
      for (LONG c = 0; c < count; ++c) {
        std::memcpy(in + static_cast<size_t>(c) * line + static_cast<size_t>(y) * bytes, row + c * bytes, bytes);
      }
    }
    for (LONG c = 0; c < count; ++c) {
      const size_t at = static_cast<size_t>(c) * line;
      CxRaster::BlurLine(pass.table, pass.kernel, pass.n, in + at, out + at, height, pass.bytes);
    }
    for (LONG y = 0; y < height; ++y) {
      BYTE* row = target.GetRowUnchecked(y) + static_cast<size_t>(first) * bytes;
      for (LONG c = 0; c < count; ++c) {
        std::memcpy(row + c * bytes, out + static_cast<size_t>(c) * line + static_cast<size_t>(y) * bytes, bytes);
      }
    }
    progress.LinesDone(count);
  }
  progress.Finish(info.cancel != 0);
}

}  // namespace

int CxRaster::MakeGaussianKernel(float radius, std::vector<float>& kernel) {
  return BuildGaussianKernel(radius, kMaxKernelHalf, kernel);
}

std::vector<float> CxRaster::MakeKernelTable(const std::vector<float>& kernel) {
  std::vector<float> table(kernel.size() * 256);
  for (size_t i = 0; i < kernel.size(); ++i) {
    for (int v = 0; v < 256; ++v) table[i * 256 + static_cast<size_t>(v)] = static_cast<float>(v) * kernel[i];
  }
  return table;
}

void CxRaster::BlurLine(const float* table, const float* kernel, int n, const BYTE* source, BYTE* destination,
                        LONG length, int bytesPerPixel) {
  if (table == nullptr || kernel == nullptr || source == nullptr || destination == nullptr || n < 1 ||
      length <= 0 || bytesPerPixel <= 0) {
    return;
  }
  const int half = n / 2;
  // Pixels whose window leaves the line: the kernel part on the line, renormalised.
  auto partial = [&](LONG i, int b) {
    float sum = 0.0f, weight = 0.0f;
    for (int k = 0; k < n; ++k) {
      const LONG p = i - half + k;
      if (p < 0 || p >= length) continue;
      sum += kernel[k] * source[static_cast<ptrdiff_t>(p) * bytesPerPixel + b];
      weight += kernel[k];
    }
    destination[static_cast<ptrdiff_t>(i) * bytesPerPixel + b] = weight > 0.0f ? ClampByteF(sum / weight + 0.5f) : 0;
  };
  for (int b = 0; b < bytesPerPixel; ++b) {
    if (length < n) {
      for (LONG i = 0; i < length; ++i) partial(i, b);
      continue;
    }
    for (LONG i = 0; i < half; ++i) partial(i, b);
    for (LONG i = length - (n - half - 1); i < length; ++i) partial(i, b);
    for (LONG i = half; i < length - (n - half - 1); ++i) {
      const BYTE* s = source + static_cast<ptrdiff_t>(i - half) * bytesPerPixel + b;
      float sum = 0.0f;
      for (int k = 0; k < n; ++k, s += bytesPerPixel) sum += table[k * 256 + *s];
      destination[static_cast<ptrdiff_t>(i) * bytesPerPixel + b] = ClampByteF(sum + 0.5f);
    }
  }
}

bool CxRaster::GaussianBlur(float radius, CxRaster* destination) {
  if (!IsValid()) return false;
  if (!std::isfinite(radius)) {
    SetLastError("GaussianBlur: the radius must be a finite number");
    return false;
  }
  DepthGuard depth;
  if (!depth.Raise(*this)) return false;

  const LONG width = GetWidth(), height = GetHeight();
  std::vector<float> kernel, table;
  int n = 0;
  try {
    n = BuildGaussianKernel(radius, static_cast<double>(std::max(width, height)), kernel);
    table = MakeKernelTable(kernel);
  } catch (const std::bad_alloc&) {
    SetLastError("GaussianBlur: can't allocate the kernel table");
    depth.Restore(*this);
    return false;
  }
  const int bytes = GetBpp() / 8;

  // The work images start as copies of the pixels, so that rows or columns a cancel leaves
  // undone keep their colours instead of staying black.
  CxRaster rows(*this, true, true, true);
  if (!rows.IsValid()) {
    CopyErrorText(*this, rows);
    depth.Restore(*this);
    return false;
  }
  const BlurPass pass{table.data(), kernel.data(), n, bytes};
  BlurRows(pass, *this, rows, info);

  CxRaster columns(rows, true, true, true);
  if (!columns.IsValid()) {
    CopyErrorText(*this, columns);
    depth.Restore(*this);
    return false;
  }
  BlurColumns(pass, rows, columns, info);

  RestoreUnselected(*this, columns);
  if (!depth.Restore(columns)) {
    CopyErrorText(*this, columns);
    return false;
  }
  if (destination != nullptr) {
    depth.Restore(*this);
    return destination->Transfer(columns, false);
  }
  return Transfer(columns, false);
}

bool CxRaster::SelectiveBlur(float radius, BYTE threshold, CxRaster* destination) {
  if (!IsValid()) return false;
  CxRaster work(*this, true, true, true);
  if (!work.IsValid()) {
    CopyErrorText(*this, work);
    return false;
  }
  DepthGuard depth;
  if (!depth.Raise(work)) {
    CopyErrorText(*this, work);
    return false;
  }
  CxRaster result(work, true, true, true);
  if (!result.IsValid()) {
    CopyErrorText(*this, result);
    return false;
  }
  const int low = threshold <= 128 ? 128 - threshold : 0;
  const int high = threshold < 128 ? 128 + threshold : 255;

  static const int kHighPass[9] = {-100, -100, -100, -100, 801, -100, -100, -100, -100};
  if (!work.Convolve(kHighPass, 3, 800, 128)) {
    CopyErrorText(*this, work);
    return false;
  }
  if (!work.HasSelection()) {
    if (!work.CreateSelectionPlane()) {
      SetLastError("SelectiveBlur: can't allocate the selection plane");
      return false;
    }
    work.FillSelectionPlane(255);
  }
  const WorkBox box = WorkingBoxOf(work);
  const LONG height = GetHeight();
  for (LONG y = box.ymin; y < box.ymax; ++y) {
    if (RowProgress(*this, y, height)) break;
    for (LONG x = box.xmin; x < box.xmax; ++x) {
      if (!work.IsSelectedAtFast(x, y)) continue;
      const RGBQUAD c = work.GetPixelColorFast(x, y, false);
      const auto outside = [&](int v) { return v < low || v > high; };
      if (outside(c.rgbRed) || outside(c.rgbGreen) || outside(c.rgbBlue)) work.SetSelectedAt(x, y, 0);
    }
  }

  result.CopySelectionPlane(work);
  if (!result.GaussianBlur(radius)) {
    CopyErrorText(*this, result);
    return false;
  }
  if (HasSelection()) {
    result.CopySelectionPlane(*this);
  } else {
    result.DeleteSelectionPlane();
  }
  if (!depth.Restore(result)) {
    CopyErrorText(*this, result);
    return false;
  }
  if (destination != nullptr) return destination->Transfer(result, false);
  return Transfer(result, false);
}

bool CxRaster::UnsharpMask(float radius, float amount, int threshold) {
  if (!IsValid()) return false;
  DepthGuard depth;
  if (!depth.Raise(*this)) return false;
  CxRaster blurred;
  if (!GaussianBlur(radius, &blurred)) {
    depth.Restore(*this);
    return false;
  }
  const int bytes = GetBpp() / 8;
  const WorkBox box = WorkingBoxOf(*this);
  // Rows are independent, as in the blur; the progress word has the first thread alone as
  // its writer and ends where the one-thread loop left it.
  const LONG rows = box.Height();
  const bool threaded = box.Empty() ? false : static_cast<long long>(box.Width()) * rows >= kThreadedPixels;
  std::atomic<LONG> done{0};
#pragma omp parallel for schedule(dynamic, 16) if (threaded)
  for (LONG y = box.ymin; y < box.ymax; ++y) {
    const LONG before = done.fetch_add(1, std::memory_order_relaxed);
    if (omp_get_thread_num() == 0) info.progress = static_cast<LONG>(before * (100.0 / rows));
    if (info.cancel) continue;
    const BYTE* own = RowAt(y);
    BYTE* out = blurred.RowAt(y);
    for (LONG x = box.xmin; x < box.xmax; ++x) {
      if (!IsSelectedAtFast(x, y)) continue;
      for (int b = 0; b < bytes; ++b) {
        const ptrdiff_t i = static_cast<ptrdiff_t>(x) * bytes + b;
        const int o = own[i], l = out[i];
        out[i] = std::abs(o - l) >= threshold ? ClampByteF(std::trunc(amount * static_cast<float>(o - l) + static_cast<float>(o)))
                                              : static_cast<BYTE>(o);
      }
    }
  }
  if (!info.cancel && rows > 0) info.progress = static_cast<LONG>((rows - 1) * (100.0 / rows));
  if (!depth.Restore(blurred)) {
    CopyErrorText(*this, blurred);
    return false;
  }
  return Transfer(blurred, false);
}
