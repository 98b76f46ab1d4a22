#include "raster/RegionMerge.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

using AdjacencyLists = std::vector<std::vector<int>>;

void SortUnique(std::vector<int>& values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
}

// Adds the contact to both lists. A list is sorted and cleared of repeats whenever it has
// doubled since the last time, which bounds its memory by twice its distinct neighbours.
class ContactLists {
 public:
  explicit ContactLists(size_t labelCount) : lists_(labelCount), compactAt_(labelCount, 8) {}

  void Add(int a, int b) {
    Push(a, b);
    Push(b, a);
  }

  AdjacencyLists Finish() {
    for (auto& list : lists_) {
      SortUnique(list);
    }
    compactAt_ = std::vector<int>();
    return std::move(lists_);
  }

 private:
  void Push(int to, int neighbour) {
    std::vector<int>& list = lists_[static_cast<size_t>(to)];
    if (!list.empty() && list.back() == neighbour) {
      return;  // runs along a border repeat the same neighbour
    }
    list.push_back(neighbour);
    int& limit = compactAt_[static_cast<size_t>(to)];
    if (static_cast<int>(list.size()) > limit) {
      SortUnique(list);
      limit = std::max(limit, 2 * static_cast<int>(list.size()));
    }
  }

  AdjacencyLists lists_;
  std::vector<int> compactAt_;
};

// Every pixel is compared with its left and upper neighbour, the first row and column
// included: a region may touch another only there.
void CollectContacts(const CArray2D<int>& labels, ContactLists& contacts) {
  const int rows = labels.GetRows();
  const int cols = labels.GetCols();
  for (int y = 0; y < rows; ++y) {
    const int* row = labels.Row(y);
    const int* above = y > 0 ? labels.Row(y - 1) : nullptr;
    for (int x = 0; x < cols; ++x) {
      if (x > 0 && row[x] != row[x - 1]) {
        contacts.Add(row[x], row[x - 1]);
      }
      if (above != nullptr && row[x] != above[x]) {
        contacts.Add(row[x], above[x]);
      }
    }
  }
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
                         ContactLists& contacts) {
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
          contacts.Add(lUR, lLL);
        }
        continue;
      }
      if (lUR == lLL) {
        if (IsCrossingPixel(image, x - 1, y - 1) && IsCrossingPixel(image, x, y)) {
          contacts.Add(lUL, lLR);
        }
        continue;
      }
      const bool mainCrossing = IsCrossingPixel(image, x - 1, y - 1) && IsCrossingPixel(image, x, y);
      const bool otherCrossing = IsCrossingPixel(image, x, y - 1) && IsCrossingPixel(image, x - 1, y);
      if (mainCrossing && !otherCrossing) {
        contacts.Add(lUL, lLR);
      } else if (!mainCrossing && otherCrossing) {
        contacts.Add(lUR, lLL);
      }
    }
  }
}

// In a sorted list without repeats, b becomes a (if b is there); the list stays sorted and
// without repeats. Moving the tail is far cheaper than sorting the list again.
void RenameNeighbour(std::vector<int>& list, int b, int a) {
  const auto atB = std::lower_bound(list.begin(), list.end(), b);
  if (atB == list.end() || *atB != b) {
    return;
  }
  list.erase(atB);
  const auto atA = std::lower_bound(list.begin(), list.end(), a);
  if (atA == list.end() || *atA != a) {
    list.insert(atA, a);
  }
}

// b's neighbours become a's; b stays listed in a's list so that the final map finds it.
// All lists are sorted and hold no repeats, so merging keeps them so without a sort.
void AbsorbAdjacency(AdjacencyLists& lists, int a, int b) {
  std::vector<int>& listB = lists[static_cast<size_t>(b)];
  listB.erase(std::remove(listB.begin(), listB.end(), a), listB.end());
  for (const int d : listB) {
    std::vector<int>& listD = lists[static_cast<size_t>(d)];
    if (listD.empty()) {
      continue;
    }
    RenameNeighbour(listD, b, a);
  }
  std::vector<int>& listA = lists[static_cast<size_t>(a)];
  const auto middle = static_cast<std::ptrdiff_t>(listA.size());
  listA.insert(listA.end(), listB.begin(), listB.end());
  std::inplace_merge(listA.begin(), listA.begin() + middle, listA.end());
  listA.erase(std::unique(listA.begin(), listA.end()), listA.end());
  listB.clear();
  listB.shrink_to_fit();
}

double CountRatio(const RegionStats& s) {
  return s.count != 0 ? static_cast<double>(s.extra) / s.count : 0.0;
}

struct MergeRule {
  int mode;
  double colorThreshold;
  int sizeThreshold;
  double ratioThreshold;

  bool operator()(const RegionStats& a, const RegionStats& b) const {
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
};

// A pass takes the contacts between the regions alive at its start in order of the smaller,
// then the larger label; a region absorbed in the pass joins no further merge in it.
// The rule reads only the two regions' statistics, so a contact that failed it in one pass
// fails again in the next unless a region of it absorbed another meanwhile (a contact that
// absorbing creates has the absorbing region at one end). A pass therefore tries only the
// contacts at regions that absorbed in the previous pass, and those of a region that absorbed
// earlier in the same pass; the merges are the same as when every contact is tried.
class MergePasses {
 public:
  MergePasses(AdjacencyLists& lists, std::vector<RegionStats>& stats, const MergeRule& rule)
      : lists_(lists), stats_(stats), rule_(rule), absorbed_(lists.size()),
        changed_(lists.size(), 1) {
    for (size_t i = 0; i < lists.size(); ++i) {
      if (!lists[i].empty()) {
        candidates_.push_back(static_cast<int>(i));
      }
    }
  }

  // Returns the number of merges; candidates for the next pass are gathered on the way.
  int Run() {
    int merged = 0;
    grown_.clear();
    for (const int a : candidates_) {
      if (absorbed_[static_cast<size_t>(a)] || lists_[static_cast<size_t>(a)].empty()) {
        continue;
      }
      merged += RunFirst(a);
    }
    for (const int a : candidates_) {
      changed_[static_cast<size_t>(a)] = 0;
    }
    for (const int b : absorbedList_) {
      absorbed_[static_cast<size_t>(b)] = 0;
    }
    absorbedList_.clear();
    NextCandidates();
    return merged;
  }

 private:
  // The contacts of a with larger live labels as the pass found them: absorbing adds b's
  // neighbours to a's list, and those wait for the next pass.
  int RunFirst(int a) {
    const std::vector<int>& list = lists_[static_cast<size_t>(a)];
    later_.clear();
    for (const int j : list) {
      if (j > a && !lists_[static_cast<size_t>(j)].empty()) {
        later_.push_back(j);
      }
    }
    bool grown = changed_[static_cast<size_t>(a)] != 0;
    int merged = 0;
    for (const int b : later_) {
      if (absorbed_[static_cast<size_t>(b)] || (!grown && !changed_[static_cast<size_t>(b)])) {
        continue;
      }
      RegionStats& sa = stats_[static_cast<size_t>(a)];
      if (!rule_(sa, stats_[static_cast<size_t>(b)])) {
        continue;
      }
      sa.Add(stats_[static_cast<size_t>(b)]);
      absorbed_[static_cast<size_t>(b)] = 1;
      absorbedList_.push_back(b);
      AbsorbAdjacency(lists_, a, b);
      grown = true;
      ++merged;
    }
    if (merged > 0) {
      grown_.push_back(a);
    }
    return merged;
  }

  // Regions that absorbed, and their live neighbours with smaller labels, whose contacts
  // with them come first in the smaller label's turn.
  void NextCandidates() {
    candidates_.clear();
    for (const int a : grown_) {
      changed_[static_cast<size_t>(a)] = 1;
      candidates_.push_back(a);
      for (const int j : lists_[static_cast<size_t>(a)]) {
        if (j < a && !lists_[static_cast<size_t>(j)].empty()) {
          candidates_.push_back(j);
        }
      }
    }
    SortUnique(candidates_);
  }

  AdjacencyLists& lists_;
  std::vector<RegionStats>& stats_;
  const MergeRule rule_;
  std::vector<unsigned char> absorbed_;  // in the current pass
  std::vector<unsigned char> changed_;   // absorbed a region in the previous pass
  std::vector<int> absorbedList_;
  std::vector<int> candidates_;
  std::vector<int> grown_;
  std::vector<int> later_;
};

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
  ContactLists contacts(stats.size());
  CollectContacts(labels, contacts);
  if (mode == MergeEqualColors && image.IsValid() && image.GetBpp() == 8 &&
      image.GetWidth() == labels.GetCols() && image.GetHeight() == labels.GetRows()) {
    AddDiagonalContacts(image, labels, contacts);
  }
  AdjacencyLists lists = contacts.Finish();

  const MergeRule rule{mode, colorThreshold, sizeThreshold, ratioThreshold};
  MergePasses passes(lists, stats, rule);
  for (int pass = 0;; ++pass) {
    if (progress != nullptr) {
      progress->ReportStepValue(std::min(pass / 100.0, 0.9));
      if (progress->IsStopped()) {
        return;
      }
    }
    if (passes.Run() == 0) {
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
