#include "raster/RegionMerge.h"

#include <algorithm>
#include <utility>

namespace {

using LabelPair = std::pair<int, int>;
using AdjacencyLists = std::vector<std::vector<int>>;

LabelPair Ordered(int a, int b) { return a < b ? LabelPair(a, b) : LabelPair(b, a); }

void SortUnique(std::vector<LabelPair>& pairs) {
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
}

void SortUnique(std::vector<int>& values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
}

// Neighbour ring around a pixel, walked in this order and back to the first.
constexpr int kRing[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};

bool IsCrossingPixel(const CxRaster& image, int x, int y) {
  const BYTE centre = image.GetPixelIndexUnchecked(x, y);
  BYTE ring[8];
  for (int k = 0; k < 8; ++k) {
    ring[k] = image.GetPixelIndexUnchecked(x + kRing[k][0], y + kRing[k][1]);
  }
  int transitions = 0;
  int same = 0;
  for (int k = 0; k < 8; ++k) {
    const BYTE d = ring[k];
    const BYTE e = ring[(k + 1) % 8];
    if (d != e && (d == centre || e == centre)) {
      ++transitions;
    }
    if (d == centre) {
      ++same;
    }
  }
  return (transitions == 2 || transitions == 4) && same <= 3;
}

// Regions that touch only across a corner where the palette shows a thin diagonal line.
void AddDiagonalContacts(const CxRaster& image, const CArray2D<int>& labels,
                         std::vector<LabelPair>& pairs) {
  const int h = labels.GetRows();
  const int w = labels.GetCols();
  for (int y = 2; y <= h - 2; ++y) {
    for (int x = 2; x <= w - 2; ++x) {
      const BYTE iUL = image.GetPixelIndexUnchecked(x - 1, y - 1);
      const BYTE iUR = image.GetPixelIndexUnchecked(x, y - 1);
      const BYTE iLL = image.GetPixelIndexUnchecked(x - 1, y);
      const BYTE iLR = image.GetPixelIndexUnchecked(x, y);
      if (!(iUL == iLR || iUR == iLL) || iUL == iUR || iLL == iLR) {
        continue;
      }
      const int lUL = labels(y - 1, x - 1);
      const int lUR = labels(y - 1, x);
      const int lLL = labels(y, x - 1);
      const int lLR = labels(y, x);
      if (lUL == lLR) {
        if (lUR != lLL && IsCrossingPixel(image, x, y - 1) && IsCrossingPixel(image, x - 1, y)) {
          pairs.push_back(Ordered(lUR, lLL));
        }
        continue;
      }
      if (lUR == lLL) {
        if (IsCrossingPixel(image, x - 1, y - 1) && IsCrossingPixel(image, x, y)) {
          pairs.push_back(Ordered(lUL, lLR));
        }
        continue;
      }
      const bool mainCrossing = IsCrossingPixel(image, x - 1, y - 1) && IsCrossingPixel(image, x, y);
      const bool otherCrossing = IsCrossingPixel(image, x, y - 1) && IsCrossingPixel(image, x - 1, y);
      if (mainCrossing && !otherCrossing) {
        pairs.push_back(Ordered(lUL, lLR));
      } else if (!mainCrossing && otherCrossing) {
        pairs.push_back(Ordered(lUR, lLL));
      }
    }
  }
}

std::vector<LabelPair> CollectContacts(const CArray2D<int>& labels) {
  std::vector<LabelPair> pairs;
  const int rows = labels.GetRows();
  const int cols = labels.GetCols();
  LabelPair last(-1, -1);
  size_t compactAt = size_t(1) << 20;  // duplicates are dropped whenever the list doubles
  auto add = [&](int a, int b) {
    const LabelPair p = Ordered(a, b);
    if (p != last) {  // runs along a border repeat the same pair; keep the list short
      pairs.push_back(p);
      last = p;
    }
  };
  // Every pixel is compared with its left and upper neighbour, the first row and column
  // included: a region may touch another only there.
  for (int y = 0; y < rows; ++y) {
    const int* row = labels.Row(y);
    const int* above = y > 0 ? labels.Row(y - 1) : nullptr;
    for (int x = 0; x < cols; ++x) {
      if (x > 0 && row[x] != row[x - 1]) {
        add(row[x], row[x - 1]);
      }
      if (above != nullptr && row[x] != above[x]) {
        add(row[x], above[x]);
      }
    }
    if (pairs.size() > compactAt) {
      SortUnique(pairs);
      compactAt = std::max(compactAt, 2 * pairs.size());
    }
  }
  return pairs;
}

// The lists are sorted, hold no duplicates and are symmetric among live regions (j is in i's
// list exactly when i is in j's), so taking each list's larger live neighbours in label order
// yields every edge once and already sorted by first, then second label.
void CurrentEdges(const AdjacencyLists& lists, std::vector<LabelPair>& edges) {
  edges.clear();
  for (size_t i = 0; i < lists.size(); ++i) {
    const int first = static_cast<int>(i);
    for (const int j : lists[i]) {
      if (j > first && !lists[static_cast<size_t>(j)].empty()) {
        edges.emplace_back(first, j);
      }
    }
  }
}

// b's neighbours become a's; b stays listed in a's list so that the final map finds it.
void AbsorbAdjacency(AdjacencyLists& lists, int a, int b) {
  std::vector<int>& listB = lists[static_cast<size_t>(b)];
  listB.erase(std::remove(listB.begin(), listB.end(), a), listB.end());
  for (const int d : listB) {
    std::vector<int>& listD = lists[static_cast<size_t>(d)];
    if (listD.empty()) {
      continue;
    }
    std::replace(listD.begin(), listD.end(), b, a);
    SortUnique(listD);
  }
  std::vector<int>& listA = lists[static_cast<size_t>(a)];
  listA.insert(listA.end(), listB.begin(), listB.end());
  SortUnique(listA);
  listB.clear();
  listB.shrink_to_fit();
}

double CountRatio(const RegionStats& s) {
  return s.count != 0 ? static_cast<double>(s.extra) / s.count : 0.0;
}

bool ShouldMerge(const RegionStats& a, const RegionStats& b, int mode, double colorThreshold,
                 int sizeThreshold, double ratioThreshold) {
  switch (mode) {
    case MergeCloseColors:
      return RegionColorDistance(a, b) <= colorThreshold;
    case MergeEqualColors:
      return RegionColorDistance(a, b) <= 0.001;
    case MergeSmallerRegion:
    case MergeEitherSmall:
      return std::min(a.count, b.count) <= sizeThreshold;
    case MergeRatioSplit:
      return (CountRatio(a) < ratioThreshold) != (CountRatio(b) < ratioThreshold);
    default:
      return true;
  }
}

// Validates the labels against the statistics: false for negative labels; entries are added
// for labels beyond the statistics so that every lookup stays inside the vector.
bool FitStatsToLabels(const CArray2D<int>& labels, std::vector<RegionStats>& stats) {
  const int* p = labels.Data();
  const auto range = std::minmax_element(p, p + labels.Size());
  if (*range.first < 0) {
    return false;
  }
  const size_t needed = static_cast<size_t>(*range.second) + 1;
  if (stats.size() < needed) {
    stats.resize(needed);
  }
  return true;
}

}  // namespace

void RegionMerge(const CxRaster& image, CArray2D<int>& labels, std::vector<RegionStats>& stats,
                 int mode, double colorThreshold, int sizeThreshold, double ratioThreshold,
                 CProgress* progress) {
  if (labels.GetRows() < 3 || labels.GetCols() < 3 || labels.IsEmpty()) {
    return;
  }
  if (!FitStatsToLabels(labels, stats)) {
    return;
  }
  std::vector<LabelPair> contacts = CollectContacts(labels);
  if (mode == MergeEqualColors && image.IsValid() && image.GetBpp() == 8 &&
      image.GetWidth() == labels.GetCols() && image.GetHeight() == labels.GetRows()) {
    AddDiagonalContacts(image, labels, contacts);
  }
  SortUnique(contacts);

  AdjacencyLists lists(stats.size());
  for (const LabelPair& p : contacts) {
    lists[static_cast<size_t>(p.first)].push_back(p.second);
    lists[static_cast<size_t>(p.second)].push_back(p.first);
  }
  contacts = std::vector<LabelPair>();
  for (auto& list : lists) {
    std::sort(list.begin(), list.end());
  }

  std::vector<unsigned char> absorbed(stats.size());
  // Kept across the passes: a fresh edge list each pass costs its pages again and again.
  std::vector<LabelPair> edges;
  for (int pass = 0;; ++pass) {
    if (progress != nullptr) {
      progress->ReportStepValue(std::min(pass / 100.0, 0.9));
      if (progress->IsStopped()) {
        return;
      }
    }
    CurrentEdges(lists, edges);
    std::fill(absorbed.begin(), absorbed.end(), 0);
    int merged = 0;
    for (const LabelPair& e : edges) {
      const int a = e.first;
      const int b = e.second;
      if (a == b || absorbed[static_cast<size_t>(a)] || absorbed[static_cast<size_t>(b)]) {
        continue;
      }
      RegionStats& sa = stats[static_cast<size_t>(a)];
      const RegionStats& sb = stats[static_cast<size_t>(b)];
      if (!ShouldMerge(sa, sb, mode, colorThreshold, sizeThreshold, ratioThreshold)) {
        continue;
      }
      sa.Add(sb);
      absorbed[static_cast<size_t>(b)] = 1;
      AbsorbAdjacency(lists, a, b);
      ++merged;
    }
    if (merged == 0) {
      break;
    }
  }

  std::vector<int> target(lists.size());
  for (size_t i = 0; i < target.size(); ++i) {
    target[i] = static_cast<int>(i);
  }
  for (size_t i = 0; i < lists.size(); ++i) {
    for (const int j : lists[i]) {
      if (lists[static_cast<size_t>(j)].empty()) {
        target[static_cast<size_t>(j)] = static_cast<int>(i);
      }
    }
  }
  int* cell = labels.Data();
  const size_t cells = labels.Size();
  for (size_t k = 0; k < cells; ++k) {
    cell[k] = target[static_cast<size_t>(cell[k])];
  }
}
