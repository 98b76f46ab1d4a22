// Separable Gaussian blur (rows, then columns) and the two operations built on it: a
// selective blur that spares edges and an unsharp mask.
#include <algorithm>
#include <cmath>
#include <cstdlib>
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
  for (LONG y = 0; y < height; ++y) {
    info.progress = static_cast<LONG>(50LL * y / height);
    if (info.cancel) break;
    BlurLine(table.data(), kernel.data(), n, RowAt(y), rows.RowAt(y), width, bytes);
  }

  CxRaster columns(rows, true, true, true);
  if (!columns.IsValid()) {
    CopyErrorText(*this, columns);
    depth.Restore(*this);
    return false;
  }
  std::vector<BYTE> in(static_cast<size_t>(height) * static_cast<size_t>(bytes));
  std::vector<BYTE> out(in.size());
  CxRowCursor from(&rows), to(&columns);
  for (LONG x = 0; x < width; ++x) {
    info.progress = static_cast<LONG>(50 + 50LL * x / width);
    if (info.cancel) break;
    from.GetColumn(in.data(), static_cast<DWORD>(x));
    BlurLine(table.data(), kernel.data(), n, in.data(), out.data(), height, bytes);
    to.SetColumn(out.data(), static_cast<DWORD>(x));
  }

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
  for (LONG y = box.ymin; y < box.ymax; ++y) {
    info.progress = static_cast<LONG>((y - box.ymin) * (100.0 / box.Height()));
    if (info.cancel) break;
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
  if (!depth.Restore(blurred)) {
    CopyErrorText(*this, blurred);
    return false;
  }
  return Transfer(blurred, false);
}
