#pragma once
// Local mean grey level over a square window, produced one row at a time.
//
// Sums are exact 64-bit integers over a ring of window rows and running column sums, so the
// memory stays at a few rows whatever the image size, and a 100-megapixel scan gives the same
// means as a small one (single-precision running sums drift once they pass 2^24).
#include <cstdint>
#include <vector>

#include "raster/CGreyRowReader.h"

class CLocalMeanStream {
 public:
  // window is the side of the square; half = window / 2 and the square covers rows and
  // columns centre - half .. centre + half. A window below 1 is taken as 1.
  CLocalMeanStream(const CGreyRowReader& reader, int window);

  // Calls sink(y, grey, mean) for every row y from 0 in order. grey holds the row's grey
  // levels; mean holds the truncated mean of each pixel's window, or 0 in the border band
  // where the window does not fit inside the image.
  template <typename Sink>
  void Run(Sink&& sink);

 private:
  void AddRow(const BYTE* row, int sign);
  void MeanRow(int32_t* out) const;

  const CGreyRowReader& reader;
  int half = 0;
  int span = 1;  // 2 * half + 1
  int width = 0;
  int height = 0;
  std::vector<int64_t> columnSums;
  mutable std::vector<int64_t> prefix;
  // Division of a window sum by the window's cell count as a multiply and a shift: exact
  // for every sum below 2^32, which holds while the window is at most 4096 cells wide.
  bool useReciprocal = false;
  uint64_t reciprocal = 0;
  int reciprocalShift = 0;
};

template <typename Sink>
void CLocalMeanStream::Run(Sink&& sink) {
  std::vector<int32_t> zeros(static_cast<size_t>(width), 0);
  std::vector<int32_t> mean(static_cast<size_t>(width), 0);
  const bool fits = span <= height && span <= width;
  if (!fits) {
    std::vector<BYTE> grey(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
      reader.Read(y, grey.data());
      sink(y, grey.data(), zeros.data());
    }
    return;
  }
  const size_t stride = static_cast<size_t>(width);
  std::vector<BYTE> ring(stride * static_cast<size_t>(span));
  auto slot = [&](int row) { return ring.data() + stride * static_cast<size_t>(row % span); };
  for (int r = 0; r < height; ++r) {
    if (r >= span) {
      AddRow(slot(r - span), -1);
    }
    reader.Read(r, slot(r));
    AddRow(slot(r), +1);
    if (r < span - 1) {
      continue;
    }
    const int centre = r - half;
    if (centre == half) {
      for (int y = 0; y < half; ++y) {
        sink(y, slot(y), zeros.data());
      }
    }
    MeanRow(mean.data());
    sink(centre, slot(centre), mean.data());
  }
  for (int y = height - half; y < height; ++y) {
    sink(y, slot(y), zeros.data());
  }
}
