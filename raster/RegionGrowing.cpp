/*
 * Segments an image by growing regions over its colour gradient. It computes and quantizes the
 * gradient, gives the frame the top level and labels regional minima as seeds. It then floods
 * unlabelled interior pixels level by level, each taking the weighted majority label of its eight
 * neighbours, and copies the inner ring onto the frame. Progress goes out at fixed fractions, with
 * flooding as its own step. Stopping leaves labels partly grown and the frame uncopied.
 */
#include <algorithm>
#include <limits>

#include "engine/CVecEngine.h"
#include "raster/Gradients.h"
#include "raster/SegmentImage.h"

namespace {

// The 32767 histogram slots cover interior levels only; the frame level 32767 lies outside them.
constexpr int kLevels = 32767;       // gradient levels 0 .. 32766 are flooded
constexpr int16_t kFrameLevel = 32767;

void Report(CProgress* progress, double fraction) {
  if (progress != nullptr) {
    progress->ReportStepValue(fraction);
  }
}

// Fewer levels make the flooding cheaper: weak gradients become 0, strong ones coarser.
void QuantizeGradient(CArray2D<int16_t>& gradient, int threshold) {
  // Example: 1001 becomes 1000, and 32767 becomes 32764, so every interior level at or above
  // threshold stays below the frame level.
  int16_t* v = gradient.Data();
  const size_t n = gradient.Size();
  for (size_t k = 0; k < n; ++k) {
    if (v[k] < threshold) {
      v[k] = 0;
    } else if (v[k] > 255) {
      v[k] = static_cast<int16_t>(v[k] - v[k] % 4);
    }
  }
  const int rows = gradient.GetRows();
  const int cols = gradient.GetCols();
  // Row 0, row rows - 1 and both side columns take the frame level.
  std::fill(gradient.Row(0), gradient.Row(0) + cols, kFrameLevel);
  std::fill(gradient.Row(rows - 1), gradient.Row(rows - 1) + cols, kFrameLevel);
  for (int y = 1; y < rows - 1; ++y) {
    gradient(y, 0) = kFrameLevel;
    gradient(y, cols - 1) = kFrameLevel;
  }
}

// Label a pixel takes from its labelled neighbours: edge neighbours weigh twice, corners once.
int LabelFromNeighbours(const CArray2D<int>& labels, int y, int x) {
  // At most 12 entries: four edge neighbours counted twice plus four corners.
  int list[12];
  int n = 0;
  const int* up = labels.Row(y - 1);
  const int* mid = labels.Row(y);
  const int* down = labels.Row(y + 1);
  const int edges[4] = {up[x], mid[x - 1], mid[x + 1], down[x]};
  for (const int l : edges) {
    if (l != 0) {
      list[n++] = l;
      list[n++] = l;
    }
  }
  const int corners[4] = {up[x - 1], up[x + 1], down[x - 1], down[x + 1]};
  for (const int l : corners) {
    if (l != 0) {
      list[n++] = l;
    }
  }
  if (n == 0) {
    return 0;
  }
  // One or two entries mean a single labelled edge neighbour or up to two corners, and the first
  // one wins.
  if (n <= 2) {
    return list[0];
  }
  // Ties go to the smaller label: a list of 5, 5, 3, 3 sorts to 3, 3, 5, 5, and the run of 5 is
  // not longer, so 3 wins.
  return MostFrequentValue(list, n);
}

// The interior pixels still without a label, grouped by gradient level and in row order within
// a level: a counting sort, so that each level visits only its own pixels instead of scanning
// the whole image once per level.
template <typename Index>
struct LevelBuckets {
  // Bucket of a level runs from start[level] to start[level + 1].
  std::vector<size_t> start;  // kLevels + 1 offsets into pixels
  std::vector<Index> pixels;  // y * cols + x
};

template <typename Index>
void FillBuckets(const CArray2D<int>& labels, const CArray2D<int16_t>& gradient,
                 const std::vector<size_t>& histogram, LevelBuckets<Index>& buckets) {
  const int rows = labels.GetRows();
  const int cols = labels.GetCols();
  buckets.start.assign(kLevels + 1, 0);
  // Prefix sums of the histogram. The histogram must count exactly the pixels visited below, or
  // the writes would run past a bucket.
  for (int level = 0; level < kLevels; ++level) {
    buckets.start[static_cast<size_t>(level) + 1] =
        buckets.start[static_cast<size_t>(level)] + histogram[static_cast<size_t>(level)];
  }
  buckets.pixels.resize(buckets.start[kLevels]);
  // Per-level write cursor, starting at each bucket's first slot.
  std::vector<size_t> next(buckets.start.begin(), buckets.start.end() - 1);
  for (int y = 1; y < rows - 1; ++y) {
    const int* lrow = labels.Row(y);
    const int16_t* grow = gradient.Row(y);
    for (int x = 1; x < cols - 1; ++x) {
      if (lrow[x] == 0) {
        const size_t level = static_cast<size_t>(grow[x]);
        buckets.pixels[next[level]++] =
            static_cast<Index>(static_cast<size_t>(y) * static_cast<size_t>(cols) + static_cast<size_t>(x));
      }
    }
  }
}

struct Assignment {
  size_t cell;
  int label;
};

// Index is uint32_t when every cell number fits, halving the bucket memory.
template <typename Index>
void Flood(CArray2D<int>& labels, const CArray2D<int16_t>& gradient,
           const std::vector<size_t>& histogram, CProgress* progress) {
  LevelBuckets<Index> buckets;
  FillBuckets(labels, gradient, histogram, buckets);
  const size_t cols = static_cast<size_t>(labels.GetCols());
  const double total = static_cast<double>(labels.GetRows()) * static_cast<double>(cols);
  size_t reached = 0;
  std::vector<Assignment> assigned;
  for (int level = 0; level < kLevels; ++level) {
    const size_t count = histogram[static_cast<size_t>(level)];
    if (progress != nullptr) {
      reached += count;
      Report(progress, static_cast<double>(reached) / total);
      if (progress->IsStopped()) {
        return;
      }
    }
    const Index* begin = buckets.pixels.data() + buckets.start[static_cast<size_t>(level)];
    const Index* end = buckets.pixels.data() + buckets.start[static_cast<size_t>(level) + 1];
    // Each sweep labels only pixels touching an already labelled one. A plateau of three pixels in
    // a row, labelled from the left, takes three sweeps.
    size_t left = count;
    while (left > 0) {
      // One scan reads the labels as they were before it: its own results wait until it ends.
      assigned.clear();
      for (const Index* p = begin; p != end; ++p) {
        const size_t cell = static_cast<size_t>(*p);
        if (labels.Data()[cell] != 0) {
          continue;
        }
        const int y = static_cast<int>(cell / cols);
        const int x = static_cast<int>(cell % cols);
        const int label = LabelFromNeighbours(labels, y, x);
        if (label != 0) {
          assigned.push_back(Assignment{cell, label});
        }
      }
      for (const Assignment& a : assigned) {
        labels.Data()[a.cell] = a.label;
      }
      if (assigned.empty()) {
        break;  // nothing left to grow from (the minima could not be labelled)
      }
      left -= std::min(left, assigned.size());
    }
  }
}

// Frame pixels are never flooded. Columns are copied first, then whole rows, so a corner takes the
// inner diagonal pixel, e.g. (0,0) gets labels(1,1).
void CopyBorder(CArray2D<int>& labels) {
  const int rows = labels.GetRows();
  const int cols = labels.GetCols();
  for (int y = 1; y < rows - 1; ++y) {
    labels(y, 0) = labels(y, 1);
    labels(y, cols - 1) = labels(y, cols - 2);
  }
  std::copy(labels.Row(1), labels.Row(1) + cols, labels.Row(0));
  std::copy(labels.Row(rows - 2), labels.Row(rows - 2) + cols, labels.Row(rows - 1));
}

}  // namespace

void RegionGrowing(CArray2D<int>& labels, CArray2D<int16_t>& gradient, const CxRaster& image,
                   int gradientThreshold, CProgress* progress) {
  if (!image.IsValid()) {
    return;
  }
  const int w = static_cast<int>(image.GetWidth());
  const int h = static_cast<int>(image.GetHeight());
  // With fewer than three rows or columns there is no interior, and labels stay as they were.
  if (w < 3 || h < 3) {
    return;
  }
  labels.Resize(h, w);
  Report(progress, 0.1);
  ColorGradient16CxRaster(image, gradient);
  QuantizeGradient(gradient, gradientThreshold);
  Report(progress, 0.25);
  {
    // Markers live only in this block, so their memory is released before flooding.
    CArray2D<uint8_t> markers;
    RegionalMinima(gradient, markers, 0, 1);
    Report(progress, 0.5);
    CVecEngine engine;
    engine.LabelClass(markers, 0, labels);
  }
  // Keeps labels at the image size whatever LabelClass leaves.
  if (labels.GetRows() != h || labels.GetCols() != w) {
    labels.Resize(h, w);
  }
  // Counts unlabelled interior pixels per level; these counts size the buckets and drive progress.
  std::vector<size_t> histogram(kLevels, 0);
  for (int y = 1; y < h - 1; ++y) {
    const int* lrow = labels.Row(y);
    const int16_t* grow = gradient.Row(y);
    for (int x = 1; x < w - 1; ++x) {
      if (lrow[x] == 0) {
        ++histogram[static_cast<size_t>(grow[x])];
      }
    }
  }
  if (progress != nullptr) {
    progress->NextStep();
  }
  const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (cells <= std::numeric_limits<uint32_t>::max()) {
    Flood<uint32_t>(labels, gradient, histogram, progress);
  } else {
    Flood<size_t>(labels, gradient, histogram, progress);
  }
  // When stopped, the frame keeps whatever values it has.
  if (progress != nullptr && progress->IsStopped()) {
    return;
  }
  CopyBorder(labels);
}
