/*
 * Keeps the window sums behind the streamed means. Run adds and removes whole rows of grey levels
 * in columnSums with AddRow, so each column holds the sum of the last span rows. MeanRow then
 * turns those column sums into per-pixel window means through a prefix sum across columns. The
 * constructor precomputes a multiply-and-shift reciprocal of the window area when every window sum
 * stays below 2^32.
 */
#include "raster/CLocalMeanStream.h"

CLocalMeanStream::CLocalMeanStream(const CGreyRowReader& source, int window)
    : reader(source),
      half(window > 1 ? window / 2 : 0),
      span(2 * half + 1),
      width(source.Width()),
      height(source.Height()),
      columnSums(static_cast<size_t>(source.Width()), 0),
      prefix(static_cast<size_t>(source.Width()) + 1, 0) {
  const uint64_t area = static_cast<uint64_t>(span) * static_cast<uint64_t>(span);
  // The largest window sum is area * 255, and the reciprocal is only exact for sums below 2^32.
  // For example, span 3 gives area 9, l = 4 and shift 36.
  if (span > 1 && area * 255u < (uint64_t{1} << 32)) {
    // m = ceil(2^(32 + l) / area) with 2^l >= area gives floor(n / area) = (n * m) >> (32 + l)
    // for every n < 2^32 (Granlund and Montgomery).
    int l = 0;
    while ((uint64_t{1} << l) < area) {
      ++l;
    }
    const unsigned __int128 power = static_cast<unsigned __int128>(1) << (32 + l);
    reciprocal = static_cast<uint64_t>((power + area - 1) / area);
    reciprocalShift = 32 + l;
    useReciprocal = true;
  }
}

void CLocalMeanStream::AddRow(const BYTE* row, int sign) {
  int64_t* sums = columnSums.data();
  if (sign > 0) {
    for (int x = 0; x < width; ++x) {
      sums[x] += row[x];
    }
  } else {
    for (int x = 0; x < width; ++x) {
      sums[x] -= row[x];
    }
  }
}

void CLocalMeanStream::MeanRow(int32_t* out) const {
  if (span == 1) {
    // A one-pixel window is the pixel itself: no division.
    for (int x = 0; x < width; ++x) {
      out[x] = static_cast<int32_t>(columnSums[x]);
    }
    return;
  }
  // With prefix sums, any span of columns costs one subtraction instead of a loop over the window.
  prefix[0] = 0;
  for (int x = 0; x < width; ++x) {
    prefix[x + 1] = prefix[x] + columnSums[x];
  }
  const int64_t area = static_cast<int64_t>(span) * span;
  // Pixels whose window would cross the left or right edge get mean 0.
  for (int x = 0; x < half; ++x) {
    out[x] = 0;
  }
  if (useReciprocal) {
    for (int x = half; x < width - half; ++x) {
      // For example, with half 1, x = 5 sums columns 4..6 as prefix[7] - prefix[4].
      const uint64_t sum = static_cast<uint64_t>(prefix[x + half + 1] - prefix[x - half]);
      out[x] = static_cast<int32_t>((static_cast<unsigned __int128>(sum) * reciprocal) >> reciprocalShift);
    }
  } else {
    for (int x = half; x < width - half; ++x) {
      // Integer division truncates, like the reciprocal path.
      out[x] = static_cast<int32_t>((prefix[x + half + 1] - prefix[x - half]) / area);
    }
  }
  for (int x = width - half; x < width; ++x) {
    out[x] = 0;
  }
}
