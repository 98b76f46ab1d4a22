// Median-cut split tree over an array of pixel colour keys kept in one segment per box.
#include "raster/MedianCut.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

inline BYTE KeyRed(uint32_t k) { return static_cast<BYTE>(k >> 16); }
inline BYTE KeyGreen(uint32_t k) { return static_cast<BYTE>(k >> 8); }
inline BYTE KeyBlue(uint32_t k) { return static_cast<BYTE>(k); }

int NormaliseColourCount(int colours) { return (colours <= 0 || colours > 256) ? 256 : colours; }

void ShrinkChannel(const std::array<int, 256>& hist, BYTE& lo, BYTE& hi) {
  while (hist[lo] == 0 && lo < hi) ++lo;
  while (hist[hi] == 0 && hi > lo) --hi;
}

BYTE ChannelMean(const std::array<int, 256>& hist, BYTE lo, BYTE hi, int count) {
  int64_t sum = 0;
  for (int v = lo; v <= hi; ++v) sum += int64_t(v) * hist[static_cast<size_t>(v)];
  return static_cast<BYTE>(sum / count);
}

int MedianLevel(const std::array<int, 256>& h, int lo, int hi, int n) {
  int64_t c = h[static_cast<size_t>(lo)];
  for (int i = lo + 1; i < hi; ++i) {
    c += h[static_cast<size_t>(i)];
    if (2 * c >= n) return (2 * c - h[static_cast<size_t>(i)] < n) ? i : i - 1;
  }
  return hi - 1;
}

int Distance2(const RGBQUAD& a, const RGBQUAD& b) {
  const int dr = int(a.rgbRed) - int(b.rgbRed);
  const int dg = int(a.rgbGreen) - int(b.rgbGreen);
  const int db = int(a.rgbBlue) - int(b.rgbBlue);
  return dr * dr + dg * dg + db * db;
}

// Exact nearest-palette search: the entries sorted by red are scanned outward from the
// query's red level; a side stops once its red difference alone exceeds the best distance.
// Equal distances go to the lowest palette index, as a plain scan in palette order would.
class NearestPaletteSearch {
 public:
  explicit NearestPaletteSearch(const std::vector<RGBQUAD>& palette) : colours(palette) {
    order.resize(palette.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return palette[static_cast<size_t>(a)].rgbRed < palette[static_cast<size_t>(b)].rgbRed;
    });
  }

  int Find(const RGBQUAD& c) const {
    if (order.empty()) return 0;
    const auto start = std::lower_bound(order.begin(), order.end(), c.rgbRed, [&](int i, int red) {
      return colours[static_cast<size_t>(i)].rgbRed < red;
    });
    int best = -1;
    int bestDist = std::numeric_limits<int>::max();
    auto consider = [&](int index) {
      const int d = Distance2(c, colours[static_cast<size_t>(index)]);
      if (d < bestDist || (d == bestDist && index < best)) {
        bestDist = d;
        best = index;
      }
    };
    auto redGap = [&](int index) {
      const int dr = int(colours[static_cast<size_t>(index)].rgbRed) - int(c.rgbRed);
      return dr * dr;
    };
    for (auto it = start; it != order.end() && redGap(*it) <= bestDist; ++it) consider(*it);
    for (auto it = start; it != order.begin();) {
      --it;
      if (redGap(*it) > bestDist) break;
      consider(*it);
    }
    return best < 0 ? 0 : best;
  }

 private:
  const std::vector<RGBQUAD>& colours;
  std::vector<int> order;
};

// Images at least this large map through a table with one slot per colour: clearing its
// 16 M slots costs less than the searches that a small cache misses on a noisy scan.
constexpr size_t kTablePixels = size_t(1) << 22;

// Every pixel to its nearest palette colour through a table of all colours: the colours that
// occur are searched once each, on all threads, then each pixel is one lookup.
void MapPixelsByColourTable(const CxRaster& source, CxRaster& destination,
                            const NearestPaletteSearch& search) {
  const LONG width = source.GetWidth(), height = source.GetHeight();
  constexpr size_t kColours = size_t(1) << 24;
  std::vector<BYTE> table(kColours, 0);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) table[MedianCutKey(source.GetPixelColorRgb(x, y))] = 1;
  std::vector<uint32_t> present;
  for (size_t key = 0; key < kColours; ++key)
    if (table[key] != 0) present.push_back(static_cast<uint32_t>(key));
  const long long count = static_cast<long long>(present.size());
#pragma omp parallel for schedule(static)
  for (long long i = 0; i < count; ++i) {
    const uint32_t key = present[static_cast<size_t>(i)];
    table[key] = static_cast<BYTE>(search.Find(RGBQUAD{KeyBlue(key), KeyGreen(key), KeyRed(key), 0}));
  }
#pragma omp parallel for schedule(static)
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x)
      destination.SetPixelIndexUnchecked(x, y, table[MedianCutKey(source.GetPixelColorRgb(x, y))]);
}

// Every pixel to its nearest palette colour. Neighbouring pixels repeat colours, so each row
// thread keeps a small direct-mapped cache of answered colours; the answers are exact.
void MapPixelsToNearest(const CxRaster& source, CxRaster& destination,
                        const std::vector<RGBQUAD>& palette) {
  const LONG width = source.GetWidth(), height = source.GetHeight();
  const NearestPaletteSearch search(palette);
  if (static_cast<size_t>(width) * static_cast<size_t>(height) >= kTablePixels) {
    MapPixelsByColourTable(source, destination, search);
    return;
  }
#pragma omp parallel
  {
    constexpr size_t kCacheSize = 4096;
    std::vector<uint32_t> cacheKey(kCacheSize, 0xFFFFFFFFu);
    std::vector<BYTE> cacheIndex(kCacheSize, 0);
#pragma omp for schedule(static)
    for (LONG y = 0; y < height; ++y) {
      for (LONG x = 0; x < width; ++x) {
        const RGBQUAD c = source.GetPixelColorRgb(x, y);
        const uint32_t key = MedianCutKey(c);
        const size_t slot = (key ^ (key >> 12) ^ (key >> 20)) & (kCacheSize - 1);
        if (cacheKey[slot] != key) {
          cacheKey[slot] = key;
          cacheIndex[slot] = static_cast<BYTE>(search.Find(c));
        }
        destination.SetPixelIndexUnchecked(x, y, cacheIndex[slot]);
      }
    }
  }
}

double EuclidDistance(const RGBQUAD& a, const RGBQUAD& b) { return std::sqrt(double(Distance2(a, b))); }

// Isolated pixels (no neighbour shares their index) join the most similar neighbour when it
// lies within 16 of their own palette distance. Reads the mapping as it was, writes a copy.
void CleanIsolatedPixels(const CxRaster& source, CxRaster& destination,
                         const std::vector<RGBQUAD>& palette) {
  const LONG width = source.GetWidth(), height = source.GetHeight();
  if (width < 3 || height < 3) return;
  CxRaster cleaned;
  if (!cleaned.Copy(destination, true, false, false)) return;
  static const int kOrder[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                   {0, 1},   {1, -1}, {1, 0},  {1, 1}};
#pragma omp parallel for schedule(static)
  for (LONG y = 1; y < height - 1; ++y) {
    for (LONG x = 1; x < width - 1; ++x) {
      const BYTE own = destination.GetPixelIndexUnchecked(x, y);
      bool isolated = true;
      for (const auto& o : kOrder)
        if (destination.GetPixelIndexUnchecked(x + o[0], y + o[1]) == own) isolated = false;
      if (!isolated) continue;
      const RGBQUAD p = source.GetPixelColorRgb(x, y);
      const double t = EuclidDistance(p, palette[own < palette.size() ? own : 0]) + 16.0;
      double best = 1e100;
      BYTE winner = own;
      for (const auto& o : kOrder) {
        const BYTE idx = destination.GetPixelIndexUnchecked(x + o[0], y + o[1]);
        const double d = EuclidDistance(p, palette[idx < palette.size() ? idx : 0]);
        if (d < best) {
          best = d;
          winner = idx;
        }
      }
      if (t >= best) cleaned.SetPixelIndexUnchecked(x, y, winner);
    }
  }
  destination.Transfer(cleaned, false);
}

// The distinct colour keys of the image in ascending order, each with its pixel count in the
// high 32 bits. Boxes, histograms and medians depend only on how many pixels hold each
// colour, so the split tree works on these instead of one key per pixel: a photo of 100
// megapixels holds a few million colours at most. Large images count into a table with one
// slot per colour; small ones sort their keys rather than clear a table of 16 M slots.
std::vector<uint64_t> CountedKeys(const CxRaster& source) {
  std::vector<uint64_t> counted;
  if (!source.IsValid()) return counted;
  const LONG width = source.GetWidth(), height = source.GetHeight();
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  constexpr size_t kColours = size_t(1) << 24;
  if (pixels >= kColours / 4) {
    std::vector<uint32_t> table(kColours, 0);
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x) ++table[MedianCutKey(source.GetPixelColorRgb(x, y))];
    for (size_t key = 0; key < kColours; ++key)
      if (table[key] != 0) counted.push_back((uint64_t(table[key]) << 32) | key);
    return counted;
  }
  std::vector<uint32_t> keys;
  keys.reserve(pixels);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) keys.push_back(MedianCutKey(source.GetPixelColorRgb(x, y)));
  std::sort(keys.begin(), keys.end());
  for (size_t i = 0; i < keys.size();) {
    size_t j = i + 1;
    while (j < keys.size() && keys[j] == keys[i]) ++j;
    counted.push_back((uint64_t(j - i) << 32) | keys[i]);
    i = j;
  }
  return counted;
}

}  // namespace

bool ColorBox::Contains(uint32_t key) const {
  const BYTE r = KeyRed(key), g = KeyGreen(key), b = KeyBlue(key);
  return r >= rMin && r <= rMax && g >= gMin && g <= gMax && b >= bMin && b <= bMax;
}

void ColorBox::ClearHistograms() {
  std::fill(histR.begin() + rMin, histR.begin() + rMax + 1, 0);
  std::fill(histG.begin() + gMin, histG.begin() + gMax + 1, 0);
  std::fill(histB.begin() + bMin, histB.begin() + bMax + 1, 0);
  count = 0;
}

void ColorBox::AddKey(uint32_t key, int pixels) {
  count += pixels;
  histR[KeyRed(key)] += pixels;
  histG[KeyGreen(key)] += pixels;
  histB[KeyBlue(key)] += pixels;
}

void ColorBox::ShrinkBounds() {
  ShrinkChannel(histR, rMin, rMax);
  ShrinkChannel(histG, gMin, gMax);
  ShrinkChannel(histB, bMin, bMax);
}

void ColorBox::Recount(const std::vector<uint32_t>& keys) {
  ClearHistograms();
  const int end = std::min<int>(last, static_cast<int>(keys.size()) - 1);
  for (int i = std::max(0, first); i <= end; ++i) {
    const uint32_t key = keys[static_cast<size_t>(i)];
    if (Contains(key)) AddKey(key);
  }
  ShrinkBounds();
}

void ColorBox::RecountCounted(const std::vector<uint64_t>& countedKeys) {
  ClearHistograms();
  const int end = std::min<int>(last, static_cast<int>(countedKeys.size()) - 1);
  for (int i = std::max(0, first); i <= end; ++i) {
    const uint64_t entry = countedKeys[static_cast<size_t>(i)];
    const uint32_t key = static_cast<uint32_t>(entry);
    if (Contains(key)) AddKey(key, static_cast<int>(entry >> 32));
  }
  ShrinkBounds();
}

void ColorBox::Recount(const CxRaster& image) {
  ClearHistograms();
  if (image.IsValid()) {
    for (LONG y = 0; y < image.GetHeight(); ++y)
      for (LONG x = 0; x < image.GetWidth(); ++x) {
        const uint32_t key = MedianCutKey(image.GetPixelColorRgb(x, y));
        if (Contains(key)) AddKey(key);
      }
  }
  ShrinkBounds();
}

void ColorBox::UpdateMean() {
  if (count <= 0) return;
  mean.rgbRed = ChannelMean(histR, rMin, rMax, count);
  mean.rgbGreen = ChannelMean(histG, gMin, gMax, count);
  mean.rgbBlue = ChannelMean(histB, bMin, bMax, count);
  mean.rgbReserved = 0;
  colour = mean;
}

void ColorBox::Split(ColorBox& upper, ColorBox& lower) const {
  upper = *this;
  lower = *this;
  if (count == 0) return;
  upper.count = 0;
  if (count == 1) return;
  lower.count = 0;
  const int dR = rMax - rMin, dG = gMax - gMin, dB = bMax - bMin;
  if (dR > dG && dR > dB) {
    const int m = MedianLevel(histR, rMin, rMax, count);
    lower.rMax = static_cast<BYTE>(m);
    upper.rMin = static_cast<BYTE>(m + 1);
  } else if (dG > dB) {
    const int m = MedianLevel(histG, gMin, gMax, count);
    lower.gMax = static_cast<BYTE>(m);
    upper.gMin = static_cast<BYTE>(m + 1);
  } else {
    const int m = MedianLevel(histB, bMin, bMax, count);
    lower.bMax = static_cast<BYTE>(m);
    upper.bMin = static_cast<BYTE>(m + 1);
  }
}

MedianCutQuantizer::MedianCutQuantizer() : pool(511), result(256) {}

void MedianCutQuantizer::Build(const CxRaster& source) {
  // Every leaf keeps its colours in one contiguous segment first .. last of the key array: a
  // split partitions the parent's segment, so each recount touches only the box's own colours
  // (a key range sorted by red, green, blue barely narrows for a split on green or blue).
  std::vector<uint64_t> keys = CountedKeys(source);
  std::fill(pool.begin(), pool.end(), ColorBox{});

  ColorBox& root = pool[0];
  root.splitAt = ColorBox::kLeaf;
  root.first = 0;
  root.last = static_cast<int>(keys.size()) - 1;
  root.RecountCounted(keys);
  root.UpdateMean();

  for (int s = 1; s <= 255; ++s) {
    int widest = -1;
    size_t parentSlot = 0;
    for (size_t i = 0; i < static_cast<size_t>(2 * s - 1); ++i) {
      const ColorBox& b = pool[i];
      if (b.splitAt < s) continue;
      const int extents[3] = {b.rMax - b.rMin, b.gMax - b.gMin, b.bMax - b.bMin};
      for (int e : extents)
        if (e > widest) {
          widest = e;
          parentSlot = i;
        }
    }
    ColorBox& parent = pool[parentSlot];
    ColorBox& upper = pool[static_cast<size_t>(2 * s - 1)];
    ColorBox& lower = pool[static_cast<size_t>(2 * s)];
    if (widest > 0) {
      parent.Split(upper, lower);
      const auto begin = keys.begin() + parent.first;
      const auto end = keys.begin() + parent.last + 1;
      const auto middle = std::partition(
          begin, end, [&lower](uint64_t k) { return lower.Contains(static_cast<uint32_t>(k)); });
      lower.first = parent.first;
      lower.last = static_cast<int>(middle - keys.begin()) - 1;
      upper.first = lower.last + 1;
      upper.last = parent.last;
      upper.RecountCounted(keys);
      lower.RecountCounted(keys);
    } else {
      upper = parent;
      lower = parent;
      lower.count = 0;
      lower.first = parent.last + 1;  // an empty segment
      lower.last = parent.last;
    }
    parent.splitAt = static_cast<uint16_t>(s - 1);
    upper.createdAt = lower.createdAt = static_cast<uint16_t>(s);
    upper.splitAt = lower.splitAt = ColorBox::kLeaf;
    upper.UpdateMean();
    lower.UpdateMean();
  }
  SelectLeaves(255);
}

void MedianCutQuantizer::SelectLeaves(int wanted) {
  wanted = std::max(0, std::min(255, wanted));
  size_t n = 0;
  for (const ColorBox& b : pool) {
    if (n >= result.size()) break;
    if (b.createdAt <= wanted && b.splitAt >= wanted) result[n++] = b;
  }
  level = wanted;
}

void MedianCutQuantizer::GetPalette(std::vector<RGBQUAD>& palette) const {
  palette.resize(static_cast<size_t>(level) + 1);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = result[i].colour;
}

int MedianCutQuantizer::FindBox(uint32_t key) const {
  for (int i = 0; i <= level; ++i)
    if (result[static_cast<size_t>(i)].Contains(key)) return i;
  return 0;
}

int MedianCutQuantizer::CountFilledLeaves() const {
  int n = 0;
  for (const ColorBox& b : pool)
    if (b.createdAt < 256 && b.splitAt > 254 && b.count > 0) ++n;
  return n;
}

void MapMedianCut(const CxRaster& source, CxRaster& destination, MedianCutQuantizer& quantizer,
                  int colours) {
  colours = NormaliseColourCount(colours);
  if (!source.IsValid() || source.GetWidth() < 1 || source.GetHeight() < 1) return;
  const LONG width = source.GetWidth(), height = source.GetHeight();
  if (!destination.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 8)) return;
  destination.SetXDpi(source.GetXDpi());
  destination.SetYDpi(source.GetYDpi());
  quantizer.SelectLeaves(colours - 1);
  std::vector<RGBQUAD> palette;
  quantizer.GetPalette(palette);
  for (int i = 0; i < 256; ++i) destination.SetPaletteColor(static_cast<DWORD>(i), quantizer.ResultBox(i).colour);
  MapPixelsToNearest(source, destination, palette);
  CleanIsolatedPixels(source, destination, palette);
}

void QuantizeMedianCut(const CxRaster& source, CxRaster& destination, int colours,
                       std::vector<RGBQUAD>* palette) {
  colours = NormaliseColourCount(colours);
  if (!source.IsValid() || source.GetWidth() < 1 || source.GetHeight() < 1) return;
  auto quantizer = std::make_unique<MedianCutQuantizer>();
  quantizer->Build(source);
  MapMedianCut(source, destination, *quantizer, colours);
  if (palette) {
    quantizer->SelectLeaves(colours - 1);
    quantizer->GetPalette(*palette);
  }
}
