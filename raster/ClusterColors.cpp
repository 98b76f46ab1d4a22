// Colour clustering: histogram seeding followed by k-means refinement on histogram cells.
#include "raster/ClusterColors.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/FormatString.h"

namespace {

// Cells per axis of the seeding histogram, the refinement histogram and the nearest-entry lookup
// grid.
constexpr int kSeedLevels = 32;
constexpr int kRefineLevels = 64;
constexpr int kGridLevels = 16;

// Red runs fastest, then green, then blue. For example, levels 32 and (1, 2, 3) give 1 + 64 + 3072
// = 3137.
inline size_t CellIndex(int r, int g, int b, int levels) {
  return static_cast<size_t>(r) + static_cast<size_t>(levels) * static_cast<size_t>(g) +
         static_cast<size_t>(levels) * static_cast<size_t>(levels) * static_cast<size_t>(b);
}

// Calls visit(neighbourIndex) for the in-range cells of the 3x3x3 block around (r, g, b),
// the centre excluded.
template <typename Visit>
void ForEachNeighbour(int r, int g, int b, int levels, Visit visit) {
  // This visits up to 26 neighbours in an inner cell and 7 in a corner cell.
  for (int db = -1; db <= 1; ++db) {
    const int nb = b + db;
    if (nb < 0 || nb >= levels) continue;
    for (int dg = -1; dg <= 1; ++dg) {
      const int ng = g + dg;
      if (ng < 0 || ng >= levels) continue;
      for (int dr = -1; dr <= 1; ++dr) {
        const int nr = r + dr;
        if (nr < 0 || nr >= levels || (dr == 0 && dg == 0 && db == 0)) continue;
        visit(CellIndex(nr, ng, nb, levels));
      }
    }
  }
}

// Each populated cell adds the sums and counts of its neighbours, read from the unsmoothed cells,
// so the result does not depend on visiting order. Empty cells stay empty, which keeps extrema and
// colours tied to colours that actually occur.
void SmoothCells(std::vector<ColorCell>& cells, int levels) {
  std::vector<ColorCell> smoothed(cells);
  for (int b = 0; b < levels; ++b)
    for (int g = 0; g < levels; ++g)
      for (int r = 0; r < levels; ++r) {
        const size_t i = CellIndex(r, g, b, levels);
        if (cells[i].count == 0) continue;
        ColorCell& out = smoothed[i];
        ForEachNeighbour(r, g, b, levels, [&](size_t n) {
          out.sumR += cells[n].sumR;
          out.sumG += cells[n].sumG;
          out.sumB += cells[n].sumB;
          out.count += cells[n].count;
        });
      }
  cells.swap(smoothed);
}

void MarkExtrema(std::vector<ColorCell>& cells, int levels) {
  for (int b = 0; b < levels; ++b)
    for (int g = 0; g < levels; ++g)
      for (int r = 0; r < levels; ++r) {
        ColorCell& cell = cells[CellIndex(r, g, b, levels)];
        // A cell holding at most one pixel is never a peak.
        if (cell.count <= 1) {
          cell.isExtremum = false;
          continue;
        }
        bool peak = true;
        ForEachNeighbour(r, g, b, levels, [&](size_t n) {
          // A neighbour with an equal count does not disqualify the cell, so every cell of a flat
          // plateau is marked.
          if (cells[n].count > cell.count) peak = false;
        });
        cell.isExtremum = peak;
      }
}

// Truncates the mean and clamps it to a byte. count must be above 0, which every caller checks
// first.
BYTE MeanByte(double sum, int64_t count) {
  const double v = sum / static_cast<double>(count);
  return static_cast<BYTE>(std::min(255.0, std::max(0.0, v)));
}

// Sorts populations in descending order, so the most populated cell comes first.
void SortCellsByCount(std::vector<ColorCell>& cells) {
  // Stable, so equal populations keep cell order and the seeding is reproducible.
  std::stable_sort(cells.begin(), cells.end(),
                   [](const ColorCell& a, const ColorCell& b) { return a.count > b.count; });
}

// Weighted farthest-point choice among the not yet taken candidates: score = population times
// the squared distance to the nearest palette entry chosen so far. minDist is folded with the
// newest entry on the way. Ties go to the earliest candidate whatever the thread count.
long ScoreCandidateCells(const std::vector<ColorCell>& sorted, const std::vector<int>& list,
                         const std::vector<char>& taken, std::vector<int64_t>& minDist,
                         const RGBQUAD& newest) {
  // This answers a position in list, not an index into sorted. It answers -1 when every candidate
  // is taken.
  const long n = static_cast<long>(list.size());
  double bestScore = -1e100;
  long bestPos = -1;
#pragma omp parallel
  {
    double localScore = -1e100;
    long localPos = -1;
#pragma omp for schedule(static)
    for (long j = 0; j < n; ++j) {
      if (taken[static_cast<size_t>(j)]) continue;
      const ColorCell& cell = sorted[static_cast<size_t>(list[static_cast<size_t>(j)])];
      int64_t& m = minDist[static_cast<size_t>(j)];
      // Each j belongs to one thread under the static schedule, so its minDist entry is updated
      // without locking.
      m = std::min<int64_t>(m, ColorDistanceSquared(cell.colour, newest));
      const double score = static_cast<double>(cell.count) * static_cast<double>(m);
      if (score > localScore) {
        localScore = score;
        localPos = j;
      }
    }
    if (localPos >= 0) {
#pragma omp critical(qf_cluster_seed_best)
      {
        // Within a thread, the strict > already keeps the earliest position. This test makes the
        // earliest position win across threads too.
        if (localScore > bestScore || (localScore == bestScore && localPos < bestPos)) {
          bestScore = localScore;
          bestPos = localPos;
        }
      }
    }
  }
  return bestPos;
}

void ResetMinDistances(const std::vector<ColorCell>& sorted, const std::vector<int>& list,
                       const std::vector<RGBQUAD>& palette, int filled,
                       std::vector<int64_t>& minDist) {
  // Called when seeding moves to a new candidate list. minDist is indexed by list position, so it
  // is rebuilt against the first `filled` palette entries.
  minDist.assign(list.size(), std::numeric_limits<int64_t>::max());
  for (size_t j = 0; j < list.size(); ++j)
    for (int k = 0; k < filled; ++k)
      minDist[j] = std::min<int64_t>(
          minDist[j], ColorDistanceSquared(sorted[static_cast<size_t>(list[j])].colour,
                                           palette[static_cast<size_t>(k)]));
}

// Moves every populated cell to its nearest cluster; answers the number of pixels moved.
int64_t ReassignCells(std::vector<ColorCell>& cells, std::vector<int>& labels,
                      const PaletteGrid& grid, const std::vector<RGBQUAD>& clusters) {
  const long n = static_cast<long>(cells.size());
  int64_t moved = 0;
#pragma omp parallel for schedule(static) reduction(+ : moved)
  // Each iteration writes only its own label, so moved is the only shared value and it is summed
  // by the reduction.
  for (long i = 0; i < n; ++i) {
    const ColorCell& cell = cells[static_cast<size_t>(i)];
    if (cell.count == 0) continue;
    const int label = FindNearestInGrid(grid, kGridLevels, clusters, cell.colour);
    int& old = labels[static_cast<size_t>(i)];
    if (label != old) {
      moved += cell.count;
      old = label;
    }
  }
  return moved;
}

void RecentreClusters(const std::vector<ColorCell>& cells, const std::vector<int>& labels,
                      std::vector<RGBQUAD>& clusters) {
  const size_t k = clusters.size();
  std::vector<double> sumR(k, 0.0), sumG(k, 0.0), sumB(k, 0.0);
  std::vector<int64_t> counts(k, 0);
  for (size_t i = 0; i < cells.size(); ++i) {
    // Cells without pixels carry no label weight.
    if (cells[i].count < 1) continue;
    const size_t l = static_cast<size_t>(labels[i]);
    sumR[l] += cells[i].sumR;
    sumG[l] += cells[i].sumG;
    sumB[l] += cells[i].sumB;
    counts[l] += cells[i].count;
  }
  for (size_t l = 0; l < k; ++l) {
    // A cluster that lost all its cells keeps its previous colour.
    if (counts[l] < 1) continue;
    clusters[l].rgbRed = MeanByte(sumR[l], counts[l]);
    clusters[l].rgbGreen = MeanByte(sumG[l], counts[l]);
    clusters[l].rgbBlue = MeanByte(sumB[l], counts[l]);
  }
}

double ElapsedSeconds(std::chrono::steady_clock::time_point start) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  return static_cast<double>(ms.count()) / 1000.0;
}

}  // namespace

void BuildColorCells(const CxRaster& source, int levels, bool smooth, bool markExtrema,
                     std::vector<ColorCell>& cells) {
  // levels is clamped to 1..256, so the cell count stays between 1 and 2^24.
  levels = std::max(1, std::min(256, levels));
  const int w = ColorCellWidth(levels);
  cells.assign(static_cast<size_t>(levels) * levels * levels, ColorCell{});
  for (int b = 0; b < levels; ++b)
    for (int g = 0; g < levels; ++g)
      for (int r = 0; r < levels; ++r) {
        RGBQUAD& c = cells[CellIndex(r, g, b, levels)].colour;
        // Cell r is centred at w * r + w / 2, clamped to 255. Empty cells keep this centre as
        // their colour.
        c.rgbRed = static_cast<BYTE>(std::min(255, w * r + w / 2));
        c.rgbGreen = static_cast<BYTE>(std::min(255, w * g + w / 2));
        c.rgbBlue = static_cast<BYTE>(std::min(255, w * b + w / 2));
      }
  if (source.IsValid()) {
    const LONG width = source.GetWidth(), height = source.GetHeight();
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x) {
        const RGBQUAD p = source.GetPixelColorRgb(x, y);
        // A pixel falls into the cell of its channel values divided by the cell width.
        ColorCell& cell = cells[CellIndex(p.rgbRed / w, p.rgbGreen / w, p.rgbBlue / w, levels)];
        ++cell.count;
        cell.sumR += p.rgbRed;
        cell.sumG += p.rgbGreen;
        cell.sumB += p.rgbBlue;
      }
  }
  // Smoothing runs before the extremum marking, so peaks are found in the smoothed histogram. The
  // colours below then average the whole 3x3x3 block.
  if (smooth) SmoothCells(cells, levels);
  if (markExtrema) MarkExtrema(cells, levels);
  // Every populated cell takes the mean colour of its pixels.
  for (ColorCell& cell : cells) {
    if (cell.count < 1) continue;
    cell.colour.rgbRed = MeanByte(cell.sumR, cell.count);
    cell.colour.rgbGreen = MeanByte(cell.sumG, cell.count);
    cell.colour.rgbBlue = MeanByte(cell.sumB, cell.count);
  }
}

int InitClusterPalette(const CxRaster& source, int count, std::vector<RGBQUAD>& palette) {
  std::vector<ColorCell> sorted;
  BuildColorCells(source, kSeedLevels, true, true, sorted);
  SortCellsByCount(sorted);
  std::vector<int> extrema, others;
  // extrema and others hold positions in sorted, already ordered by descending population.
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (sorted[i].isExtremum)
      extrema.push_back(static_cast<int>(i));
    else if (sorted[i].count > 0)
      others.push_back(static_cast<int>(i));
  }
  const int extremumCount = static_cast<int>(extrema.size());
  // Entries beyond the number that can be seeded stay black.
  palette.assign(static_cast<size_t>(std::max(0, count)), RGBQUAD{0, 0, 0, 0});
  // For example, count 16 with 5 extrema and 20 other populated cells gives 16.
  const int filled = static_cast<int>(
      std::min<size_t>(palette.size(), extrema.size() + others.size()));
  // An empty histogram still answers the extremum count, here 0, and leaves an all-black palette.
  if (filled == 0) return extremumCount;

  // Without any histogram peak (a single pixel, a very sparse image) the seeding starts from
  // the most populated other cell instead of leaving the palette without a first entry.
  bool onOthers = extrema.empty();
  std::vector<int> list = onOthers ? others : extrema;
  std::vector<char> taken(list.size(), 0);
  std::vector<int64_t> minDist(list.size(), std::numeric_limits<int64_t>::max());
  // The first entry is the most populated candidate, since the list follows the sorted order.
  palette[0] = sorted[static_cast<size_t>(list[0])].colour;
  palette[0].rgbReserved = 0;
  taken[0] = 1;
  size_t remaining = list.size() - 1;
  // The extrema are chosen first. Only when they run out does the loop switch to the other
  // populated cells.
  for (int i = 1; i < filled;) {
    if (remaining == 0) {
      if (onOthers) break;  // both lists used up; cannot happen while filled counts them
      onOthers = true;
      list = others;
      taken.assign(list.size(), 0);
      remaining = list.size();
      ResetMinDistances(sorted, list, palette, i, minDist);
      continue;
    }
    // Only the newest entry needs folding into minDist; the older entries are already in it.
    const long best = ScoreCandidateCells(sorted, list, taken, minDist,
                                          palette[static_cast<size_t>(i - 1)]);
    if (best < 0) break;
    palette[static_cast<size_t>(i)] = sorted[static_cast<size_t>(list[static_cast<size_t>(best)])].colour;
    palette[static_cast<size_t>(i)].rgbReserved = 0;
    taken[static_cast<size_t>(best)] = 1;
    --remaining;
    ++i;
  }
  return extremumCount;
}

void InitClusterPaletteByRank(const CxRaster& source, int count, std::vector<RGBQUAD>& palette) {
  std::vector<ColorCell> sorted;
  // The grid is 16 levels for more than 16 colours and 8 levels otherwise.
  BuildColorCells(source, count > 16 ? 16 : 8, true, true, sorted);
  SortCellsByCount(sorted);
  palette.assign(static_cast<size_t>(std::max(0, count)), RGBQUAD{0, 0, 0, 0});
  size_t next = 0;
  // Pass 0 takes the extrema in population order and pass 1 takes every other cell in the same
  // order. Pass 1 can also take empty cells, whose colour is their cell centre.
  for (int pass = 0; pass < 2; ++pass)
    for (const ColorCell& cell : sorted) {
      if (next >= palette.size()) return;
      if (cell.isExtremum == (pass == 0)) {
        palette[next] = cell.colour;
        palette[next].rgbReserved = 0;
        ++next;
      }
    }
}

void BuildPaletteGrid(const std::vector<RGBQUAD>& palette, int levels, PaletteGrid& grid) {
  levels = std::max(1, std::min(256, levels));
  const int s = ColorCellWidth(levels);
  const size_t nodes = static_cast<size_t>(levels) * levels * levels;
  // An existing grid of the right size is reused, and its entry lists are overwritten below.
  if (grid.size() != nodes) grid.assign(nodes, PaletteGridNode{});
  for (size_t j = 0; j < nodes; ++j) {
    PaletteGridNode& node = grid[j];
    // Decodes j in the same order as CellIndex: red fastest, blue slowest.
    const int r = static_cast<int>(j % levels);
    const int g = static_cast<int>((j / levels) % levels);
    const int b = static_cast<int>(j / (static_cast<size_t>(levels) * levels));
    // RGBQUAD lists blue first, so the blue coordinate goes into the first field.
    node.colour = RGBQUAD{static_cast<BYTE>(std::min(255, s * b + s / 2)),
                          static_cast<BYTE>(std::min(255, s * g + s / 2)),
                          static_cast<BYTE>(std::min(255, s * r + s / 2)), 0};
    // Each node holds every palette entry, sorted by distance to the node's centre colour.
    node.entries.resize(palette.size());
    for (size_t k = 0; k < palette.size(); ++k)
      node.entries[k] = {static_cast<float>(ColorDistanceSquared(node.colour, palette[k])),
                         static_cast<int>(k)};
    // Equal distances keep palette order, so lookups are reproducible.
    std::stable_sort(node.entries.begin(), node.entries.end(),
                     [](const std::pair<float, int>& a, const std::pair<float, int>& b) {
                       return a.first < b.first;
                     });
  }
}

int FindNearestInGrid(const PaletteGrid& grid, int levels, const std::vector<RGBQUAD>& palette,
                      RGBQUAD colour) {
  levels = std::max(1, std::min(256, levels));
  const int s = ColorCellWidth(levels);
  const size_t node = CellIndex(colour.rgbRed / s, colour.rgbGreen / s, colour.rgbBlue / s, levels);
  // A node outside the grid, such as an empty grid, answers entry 0.
  if (node >= grid.size()) return 0;
  const auto& entries = grid[node].entries;
  int best = 0;
  int bestDist = std::numeric_limits<int>::max();
  int previous = 0;
  for (size_t pos = 0; pos < entries.size(); ++pos) {
    const int index = entries[pos].second;
    // Indices outside the palette are skipped, for a grid built from a different palette.
    if (index < 0 || static_cast<size_t>(index) >= palette.size()) continue;
    const int d = ColorDistanceSquared(colour, palette[static_cast<size_t>(index)]);
    if (d < bestDist) {
      bestDist = d;
      best = index;
    }
    // From the third scanned entry on, the scan stops at the first distance that exceeds the
    // previous one. The answer is the nearest entry among those scanned up to there.
    if (pos >= 2 && d > previous) break;
    previous = d;
  }
  return best;
}

void MakeGreyPalette(std::vector<RGBQUAD>& palette, int count) {
  count = std::max(0, count);
  palette.resize(static_cast<size_t>(count));
  // For example, count 16 gives step 17 and levels 0, 17, ..., 255; count 4 gives 0, 85, 170, 255;
  // count 2 gives 0 and 255.
  const int step = count < 3 ? 255 : 256 / (count - 1);
  for (int i = 0; i < count; ++i) {
    const BYTE v = static_cast<BYTE>(std::min(i * step, 255));
    palette[static_cast<size_t>(i)] = RGBQUAD{v, v, v, 0};
  }
}

void ClusterColors(const CxRaster& source, int count, int maxIterations,
                   std::vector<RGBQUAD>& palette, std::string& log) {
  // A count below 1 leaves the palette and the log untouched.
  if (count < 1) return;
  const auto start = std::chrono::steady_clock::now();
  std::vector<RGBQUAD> clusters;
  const int extrema = InitClusterPalette(source, count, clusters);
  log += FormatString("Number of extremum colors = %i\n", extrema);
  log += FormatString("Clusters init time = %.2lf sec\n", ElapsedSeconds(start));

  // An invalid source gives 0 pixels, so moved starts at 0 and no iteration runs. This also avoids
  // dividing by 0 in the log line.
  const int64_t pixels = source.IsValid() ? static_cast<int64_t>(source.GetWidth()) *
                                                static_cast<int64_t>(source.GetHeight())
                                          : 0;
  // A grid per call: concurrent calls (two dialogs, a worker thread) never share one.
  PaletteGrid grid;
  BuildPaletteGrid(clusters, kGridLevels, grid);
  std::vector<ColorCell> cells;
  BuildColorCells(source, kRefineLevels, false, false, cells);
  // Labels kept apart from the cell colours, so palettes above 256 entries cannot wrap.
  std::vector<int> labels(cells.size(), 0);
  for (size_t i = 0; i < cells.size(); ++i)
    if (cells[i].count >= 1) labels[i] = FindNearestInGrid(grid, kGridLevels, clusters, cells[i].colour);

  int64_t moved = pixels;
  // Iteration stops once at most pixels / 1000 pixels change cluster, or after maxIterations. For
  // example, 1,000,000 pixels stop once at most 1000 move.
  for (int iteration = 0; moved > pixels / 1000 && iteration < maxIterations;) {
    RecentreClusters(cells, labels, clusters);
    // The grid must be rebuilt after recentring, because its entry order was sorted for the old
    // cluster colours.
    BuildPaletteGrid(clusters, kGridLevels, grid);
    moved = ReassignCells(cells, labels, grid, clusters);
    ++iteration;
    log += FormatString("Iter #%i moves percent = %.3lf%%\n", iteration,
                        100.0 * static_cast<double>(moved) / static_cast<double>(pixels));
  }
  // The palette gets count entries, including any left black by the seeding.
  palette = clusters;
}
