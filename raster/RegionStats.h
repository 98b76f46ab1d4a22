#pragma once
// Per-region colour sums of the segmentation and the region merging, with the small helpers
// that read them.
#include <cmath>
#include <vector>

#include "engine/CProgress.h"
#include "platform/WinTypes.h"

// The sums are doubles: a float stops counting at 2^24, so a flat region of a large scan
// would get a mean colour far from its pixels.
struct RegionStats {
  double red = 0.0;     // sum of red bytes, each times the caller's weight
  double green = 0.0;
  double blue = 0.0;
  double weight = 0.0;  // sum of the weights (the pixel count when unweighted)
  int count = 0;        // pixels
  double extra = 0.0;   // a further per-region sum read by the ratio mode

  void Reset() { *this = RegionStats(); }

  void Add(const RegionStats& other) {
    red += other.red;
    green += other.green;
    blue += other.blue;
    weight += other.weight;
    count += other.count;
    extra += other.extra;
  }

  // Rounding of the weighted sums may leave the mean of a flat region a hair below its
  // value; truncation must not turn that into the next lower byte.
  static BYTE TruncatedByte(double mean) {
    return static_cast<BYTE>(static_cast<int>(mean + 1e-7) & 0xFF);
  }

  // Channel sums over the weight sum, truncated and cut to a byte. A region without weight has
  // no mean; it reads as black rather than dividing by zero.
  RGBQUAD MeanColor() const {
    RGBQUAD c{};
    if (!(weight > 0.0)) {
      return c;
    }
    c.rgbRed = TruncatedByte(red / weight);
    c.rgbGreen = TruncatedByte(green / weight);
    c.rgbBlue = TruncatedByte(blue / weight);
    return c;
  }
};

inline int SquaredColorDistance(const RGBQUAD& a, const RGBQUAD& b) {
  const int dr = static_cast<int>(a.rgbRed) - b.rgbRed;
  const int dg = static_cast<int>(a.rgbGreen) - b.rgbGreen;
  const int db = static_cast<int>(a.rgbBlue) - b.rgbBlue;
  return dr * dr + dg * dg + db * db;
}

inline double EuclideanColorDistance(const RGBQUAD& a, const RGBQUAD& b) {
  return std::sqrt(static_cast<double>(SquaredColorDistance(a, b)));
}

// Euclidean distance of the mean colours of two regions.
inline double RegionColorDistance(const RegionStats& a, const RegionStats& b) {
  return EuclideanColorDistance(a.MeanColor(), b.MeanColor());
}

inline float SqrtF(float v) { return std::sqrt(v); }

inline bool IsCancelled(const CProgress* progress) {
  return progress != nullptr && progress->IsStopped();
}

// A label with a value, and the orderings the region tools sort such records by.
struct LabelValue {
  int key = 0;
  float value = 0.0f;
};

struct ByValue {
  bool operator()(const LabelValue& a, const LabelValue& b) const { return a.value < b.value; }
};
struct ByKeyThenValue {
  bool operator()(const LabelValue& a, const LabelValue& b) const {
    return a.key != b.key ? a.key < b.key : a.value < b.value;
  }
};
struct ByKeyDescendingThenValue {
  bool operator()(const LabelValue& a, const LabelValue& b) const {
    return a.key != b.key ? a.key > b.key : a.value < b.value;
  }
};
struct ByValueThenKeyDescending {
  bool operator()(const LabelValue& a, const LabelValue& b) const {
    return a.value != b.value ? a.value < b.value : a.key > b.key;
  }
};
struct ByKeyDescending {
  bool operator()(const LabelValue& a, const LabelValue& b) const { return a.key > b.key; }
};
