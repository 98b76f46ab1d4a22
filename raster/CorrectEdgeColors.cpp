// Edge colour correction on a palette-mapped image.
#include "raster/CorrectEdgeColors.h"

#include <algorithm>
#include <cmath>

#include "engine/CVecEngine.h"

namespace {

// The 8 neighbours as (row offset, column offset), walked cyclically.
const int kRing[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};

// The weights sum to 1024, so the shift divides by it: white (255, 255, 255) gives 255.
int Grey(int r, int g, int b) { return (306 * r + 601 * g + 117 * b) >> 10; }

bool SameSize(const CxRaster& a, const CxRaster& b) {
  return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}

void CopyIndices(const CxRaster& image, CArray2D<uint8_t>& bytes) {
  const LONG width = image.GetWidth(), height = image.GetHeight();
  bytes.Resize(height, width);
  for (LONG y = 0; y < height; ++y) {
    uint8_t* row = bytes.Row(y);
    for (LONG x = 0; x < width; ++x) row[x] = image.GetPixelIndexUnchecked(x, y);
  }
}

// Counts the distinct indices in the 3 x 3 block around (x, y). Callers keep x and y off the
// border so all nine reads are inside.
int DistinctIndices(const CArray2D<uint8_t>& m, LONG x, LONG y) {
  uint8_t seen[9];
  int n = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const uint8_t v = m(y + dy, x + dx);
      if (std::find(seen, seen + n, v) == seen + n) seen[n++] = v;
    }
  return n;
}

struct Planes {
  CArray2D<uint8_t> r, g, b;
};

void SplitPlanes(const CxRaster& source, Planes& planes) {
  const LONG width = source.GetWidth(), height = source.GetHeight();
  planes.r.Resize(height, width);
  planes.g.Resize(height, width);
  planes.b.Resize(height, width);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) {
      const RGBQUAD c = source.GetPixelColorRgb(x, y);
      planes.r(y, x) = c.rgbRed;
      planes.g(y, x) = c.rgbGreen;
      planes.b(y, x) = c.rgbBlue;
    }
}

// An index past the end of the palette yields black (0, 0, 0).
RgbVector PaletteColour(const std::vector<RGBQUAD>& palette, uint8_t index) {
  return index < palette.size() ? RgbVector::FromColour(palette[index]) : RgbVector();
}

// First pass at one pixel: the index it should take, or -1 to keep its own.
int EdgeSideIndex(const Planes& s, const CArray2D<uint8_t>& m, LONG x, LONG y,
                  const std::vector<RGBQUAD>& palette) {
  // Side k is the ring position k + 1, smoothed 1-2-1 with its two ring neighbours. sIndex[k] is
  // the unsmoothed index at that middle position.
  int sr[8], sg[8], sb[8], sIndex[8];
  for (int k = 0; k < 8; ++k) {
    const int* p0 = kRing[k];
    const int* p1 = kRing[(k + 1) % 8];
    const int* p2 = kRing[(k + 2) % 8];
    auto at = [&](const CArray2D<uint8_t>& plane, const int* o) { return int(plane(y + o[0], x + o[1])); };
    sr[k] = (at(s.r, p0) + 2 * at(s.r, p1) + at(s.r, p2)) / 4;
    sg[k] = (at(s.g, p0) + 2 * at(s.g, p1) + at(s.g, p2)) / 4;
    sb[k] = (at(s.b, p0) + 2 * at(s.b, p1) + at(s.b, p2)) / 4;
    sIndex[k] = m(y + p1[0], x + p1[1]);
  }
  int bestPair = 0, bestDist = -1;
  // Sides k and k + 4 lie opposite each other. The pair with the largest squared colour difference
  // wins, and the first pair wins ties.
  for (int k = 0; k < 4; ++k) {
    const int dr = sr[k] - sr[k + 4], dg = sg[k] - sg[k + 4], db = sb[k] - sb[k + 4];
    const int d = dr * dr + dg * dg + db * db;
    if (d > bestDist) {
      bestDist = d;
      bestPair = k;
    }
  }
  const int ka = bestPair, kb = bestPair + 4;
  const int greyDiff = Grey(sr[ka], sg[ka], sb[ka]) - Grey(sr[kb], sg[kb], sb[kb]);
  // Both tests need a real edge. The squared colour difference must reach 1024, for example 32 in
  // one channel, and the grey values must differ by at least 32.
  if (bestDist < 1024 || greyDiff * greyDiff < 1024) return -1;

  const RgbVector a(sr[ka], sg[ka], sb[ka]), b(sr[kb], sg[kb], sb[kb]);
  const RgbVector p(s.r(y, x), s.g(y, x), s.b(y, x));
  const RgbVector q = PaletteColour(palette, m(y, x));
  const RgbVector dir = a - b;
  RgbVector proj;
  // Projects p onto the plane perpendicular to a - b. Colours beyond either side colour give no
  // intersection and are kept.
  if (IntersectSegmentPlane(dir, p, a, b, proj) != 1) return -1;
  if (b.Distance(a) + 0.001 < proj.Distance(a) + proj.Distance(b)) return -1;
  const double pLine = p.DistanceFromLine(a, dir);
  const double qLine = q.DistanceFromLine(a, dir);
  // The pixel keeps its index when it lies nearer its current palette colour q than the a-b line
  // does, or when q itself lies nearer that line than p.
  if (pLine * pLine > p.DistanceSquared(q) || pLine * pLine > qLine * qLine) return -1;
  // The pixel takes the index of the nearer side, and ties go to side b.
  return p.DistanceSquared(a) < p.DistanceSquared(b) ? sIndex[ka] : sIndex[kb];
}

// Second pass at one changed pixel between exactly two colours: the side whose palette colours
// are nearer (inverse squared distance weights) wins; -1 keeps the pixel's index.
int TwoColourVote(const Planes& s, const CArray2D<uint8_t>& m, LONG x, LONG y,
                  const std::vector<RGBQUAD>& palette) {
  const RgbVector p(s.r(y, x), s.g(y, x), s.b(y, x));
  const uint8_t own = m(y, x);
  double same = 0.0, other = 0.0;
  int otherIndex = -1;
  for (const auto& o : kRing) {
    const uint8_t idx = m(y + o[0], x + o[1]);
    double d = p.DistanceSquared(PaletteColour(palette, idx));
    // An exact colour match gets weight 1e6 instead of dividing by zero.
    if (d == 0.0) d = 1e-6;
    const double w = 1.0 / d;
    if (idx == own) {
      same += w;
    } else {
      other += w;
      // The caller admits only 3 x 3 blocks holding exactly two indices, so every differing
      // neighbour carries this same index.
      otherIndex = idx;
    }
  }
  return (other > same && otherIndex >= 0) ? otherIndex : -1;
}

void WriteIndices(const CArray2D<uint8_t>& m, CxRaster& image) {
  for (LONG y = 0; y < image.GetHeight(); ++y)
    for (LONG x = 0; x < image.GetWidth(); ++x) image.SetPixelIndexUnchecked(x, y, m(y, x));
}

}  // namespace

double RgbVector::Distance(const RgbVector& o) const { return std::sqrt(DistanceSquared(o)); }

RgbVector RgbVector::DivideByLengthSquared(const RgbVector& d) const {
  const double l2 = d.LengthSquared();
  return l2 > 0.0 ? *this * (1.0 / l2) : RgbVector();
}

double RgbVector::DistanceFromLine(const RgbVector& a, const RgbVector& d) const {
  const double len = std::sqrt(d.LengthSquared());
  if (len <= 0.0) return 0.0;
  const RgbVector v = *this - a;
  // c is the cross product (p - a) × d. Its length divided by |d| is the perpendicular distance: a
  // at the origin, d = (1, 0, 0) and the point (0, 3, 4) give 5.
  const RgbVector c(v.y * d.z - v.z * d.y, v.z * d.x - v.x * d.z, v.x * d.y - v.y * d.x);
  return std::sqrt(c.LengthSquared()) / len;
}

int IntersectSegmentPlane(const RgbVector& n, const RgbVector& p, const RgbVector& a,
                          const RgbVector& b, RgbVector& out) {
  const RgbVector d = a - b;
  const double nd = n.Dot(d);
  const double num = n.Dot(p - b);
  // When the segment is parallel to the plane, it lies in the plane exactly when b does.
  if (std::fabs(nd) < 1e-6) return num == 0.0 ? 2 : 0;
  const double t = num / nd;
  // t = 0 is b and t = 1 is a, so only points between them count.
  if (t < 0.0 || t > 1.0) return 0;
  out = b + d * t;
  return 1;
}

void BuildThinRegionMask(const CxRaster& image, int colourCount, CArray2D<uint8_t>& mask) {
  const LONG width = image.IsValid() ? image.GetWidth() : 0;
  const LONG height = image.IsValid() ? image.GetHeight() : 0;
  mask.Resize(height, width);
  // For images below 3 x 3 or not of 8 bits per pixel, the function returns with mask only
  // resized.
  if (width < 3 || height < 3 || image.GetBpp() != 8) return;
  CArray2D<uint8_t> classes;
  CopyIndices(image, classes);
  CArray2D<int> labels;
  {
    CVecEngine engine;
    // The class count is clamped to 1 .. 256. The engine is scoped so it is released before the
    // labels are read.
    engine.LabelRegions(classes, std::max(1, std::min(256, colourCount)), labels, nullptr);
  }
  if (labels.IsEmpty()) return;
  int largest = 0;
  for (size_t i = 0; i < labels.Size(); ++i) largest = std::max(largest, labels.Data()[i]);
  std::vector<int64_t> area(static_cast<size_t>(largest) + 1, 0), sameNeighbours(area.size(), 0);
  // Only interior pixels count, so all eight neighbour reads stay inside the image.
  for (LONG y = 1; y < height - 1; ++y)
    for (LONG x = 1; x < width - 1; ++x) {
      const int l = labels(y, x);
      ++area[static_cast<size_t>(l)];
      for (const auto& o : kRing)
        if (labels(y + o[0], x + o[1]) == l) ++sameNeighbours[static_cast<size_t>(l)];
    }
  for (LONG y = 1; y < height - 1; ++y)
    for (LONG x = 1; x < width - 1; ++x) {
      const size_t l = static_cast<size_t>(labels(y, x));
      // Example: on a line one pixel wide, interior pixels have 2 same-label neighbours, giving an
      // average of 2 and the pixel is marked. Inside a large block the average nears 8, so the
      // pixel is not marked.
      if (double(sameNeighbours[l]) / double(area[l]) <= 3.0) mask(y, x) = 1;
    }
}

void CorrectEdgeColors(CxRaster& mapped, const CxRaster& source, const std::vector<RGBQUAD>& palette) {
  if (!mapped.IsValid() || !source.IsValid() || !SameSize(mapped, source) || mapped.GetBpp() != 8) return;
  const LONG width = mapped.GetWidth(), height = mapped.GetHeight();
  if (width < 3 || height < 3) return;
  Planes s;
  SplitPlanes(source, s);
  CArray2D<uint8_t> mask;
  BuildThinRegionMask(mapped, static_cast<int>(palette.size()), mask);
  CArray2D<uint8_t> changed(height, width);
  CArray2D<uint8_t> m;
  CopyIndices(mapped, m);
  // The first pass reads only m and writes w, so each decision sees the original indices.
  CArray2D<uint8_t> w(m);

  for (LONG y = 1; y < height - 1; ++y)
    for (LONG x = 1; x < width - 1; ++x) {
      // The first pass acts only on thin-region pixels whose 3 x 3 block holds at least three
      // indices.
      if (!mask(y, x) || DistinctIndices(m, x, y) <= 2) continue;
      const int index = EdgeSideIndex(s, m, x, y, palette);
      if (index < 0) continue;
      w(y, x) = static_cast<uint8_t>(index);
      changed(y, x) = 1;
    }
  // The second pass reads the first pass's results.
  m = w;
  for (LONG y = 1; y < height - 1; ++y)
    for (LONG x = 1; x < width - 1; ++x) {
      // The second pass revisits only pixels changed by the first pass that now sit between
      // exactly two indices.
      if (!changed(y, x) || DistinctIndices(m, x, y) != 2) continue;
      const int index = TwoColourVote(s, m, x, y, palette);
      if (index >= 0) w(y, x) = static_cast<uint8_t>(index);
    }
  // Border pixels are written back unchanged, because neither pass touches them.
  WriteIndices(w, mapped);
}
