#include "raster/CLocalMeanStream.h"

CLocalMeanStream::CLocalMeanStream(const CGreyRowReader& source, int window)
    : reader(source),
      half(window > 1 ? window / 2 : 0),
      span(2 * half + 1),
      width(source.Width()),
      height(source.Height()),
      columnSums(static_cast<size_t>(source.Width()), 0),
      prefix(static_cast<size_t>(source.Width()) + 1, 0) {}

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
  prefix[0] = 0;
  for (int x = 0; x < width; ++x) {
    prefix[x + 1] = prefix[x] + columnSums[x];
  }
  const int64_t area = static_cast<int64_t>(span) * span;
  for (int x = 0; x < half; ++x) {
    out[x] = 0;
  }
  for (int x = half; x < width - half; ++x) {
    out[x] = static_cast<int32_t>((prefix[x + half + 1] - prefix[x - half]) / area);
  }
  for (int x = width - half; x < width; ++x) {
    out[x] = 0;
  }
}
