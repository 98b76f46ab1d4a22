#include "platform/GdiCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/GdiRegion.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Cuts the segment to the rectangle [xmin, xmax] x [ymin, ymax]; false when nothing is left.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double xmin, double ymin, double xmax, double ymax) {
  double t0 = 0, t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
  x1 = x0 + t1 * dx;
  y1 = y0 + t1 * dy;
  x0 = ax;
  y0 = ay;
  return true;
}

// A pixel index from a coordinate that may be far outside the surface or not a number.
LONG PixelFloor(double v) {
  if (!(v > -1e9)) return -1000000000;
  if (v > 1e9) return 1000000000;
  return static_cast<LONG>(std::floor(v));
}

// A source pixel index from a position that a degenerate stretch may have made huge.
long long SourceIndex(double v) {
  if (!(v > -1e15 && v < 1e15)) return -1;
  return static_cast<long long>(std::floor(v));
}

// The pixels [from, to) whose centres lie between `at` and `at + extent` (either sign),
// within [0, limit).
struct PixelSpan {
  LONG from, to;
};
PixelSpan SpanOf(double at, double extent, LONG limit) {
  return {std::max<LONG>(0, PixelFloor(std::min(at, at + extent) + 0.5)),
          std::min<LONG>(limit, PixelFloor(std::max(at, at + extent) + 0.5))};
}

// Drawing work is counted in pixels of a plain fill. Every other kind of work pays what it
// costs against that (measured in the sanitizer build, where one unit is a few nanoseconds),
// so that a file stops after about the same time whatever it draws with.
constexpr long long kFillPixel = 1;
constexpr long long kRopPixel = 5;        // read, combine, write
constexpr long long kHatchPixel = 8;      // a pattern test for each pixel
constexpr long long kFloodPixel = 4;      // filled, and tested as a neighbour of the rows beside it
constexpr long long kPlanePixel = 2;      // a plane of a byte a pixel made and cleared
constexpr long long kMaskPixel = 8;       // a clip mask built and combined with the one before
constexpr long long kStretchPixel = 14;   // source lookup, then a raster operation
constexpr long long kSinglePixel = 12;    // one pixel on its own: clip test, address, write
constexpr long long kMappedPixel = 44;    // a turned picture: the source found pixel by pixel
constexpr long long kBlendPixel = 48;     // alpha blending and colour ramps, each channel mixed
constexpr long long kEdgeRow = 12;        // one edge of a filled shape tested on one row
constexpr long long kRun = 16;            // a run of pixels set up, however short
constexpr long long kLineStep = 6;        // a step along a line: its place and clip test
// A font of a size and slant made from a face already open (about 3 us, as a fill of 25 000
// pixels), and the first opening of a font file (about half a millisecond; each file is
// opened once for a surface, so a picture pays this a dozen times at most).
constexpr long long kFontMade = 25000;
constexpr long long kFontFileOpened = 200000;
// Fonts kept for reuse: a picture's labels switch between a few sizes and styles record by
// record, and a font kept costs little memory (its size on a shared face).
constexpr size_t kKeptFonts = 64;
constexpr long long kDashStep = 12;       // and where it falls in a dash pattern

// Surface pixels are stored blue, green, red, as the rows of a 24-bit device-independent
// bitmap are, so a finished picture is handed over a row at a time.
void PutColour(BYTE* p, COLORREF c) {
  p[0] = GetBValue(c);
  p[1] = GetGValue(c);
  p[2] = GetRValue(c);
}

// The ternary raster operation with a fixed source and pattern acts on each destination bit
// alone: a clear bit becomes the bit of `zero`, a set one that bit flipped by `flip` (bytes
// in the surface's order).
struct RopMasks {
  BYTE zero[3];
  BYTE flip[3];
  bool ReadsDestination() const { return (flip[0] | flip[1] | flip[2]) != 0; }
};

}  // namespace

GdiCanvas::GdiCanvas(LONG w, LONG h, COLORREF background) : width(std::max<LONG>(1, w)), height(std::max<LONG>(1, h)) {
  ownPixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  surfaceTop = ownPixels.data();
  rowStep = static_cast<ptrdiff_t>(width) * 3;
  Clear(background);
}

GdiCanvas::GdiCanvas(BYTE* topRow, ptrdiff_t step, LONG w, LONG h, COLORREF background)
    : width(std::max<LONG>(1, w)), height(std::max<LONG>(1, h)), surfaceTop(topRow), rowStep(step) {
  Clear(background);
}

void GdiCanvas::Clear(COLORREF background) {
  FillRun(0, 0, width, background);
  const size_t row = static_cast<size_t>(width) * 3;
  for (LONG y = 1; y < height; ++y) std::memcpy(PixelAt(0, y), surfaceTop, row);
}

BYTE* GdiCanvas::PixelAt(LONG x, LONG y) { return surfaceTop + y * rowStep + static_cast<ptrdiff_t>(x) * 3; }

void GdiCanvas::FillRun(LONG y, LONG x0, LONG x1, COLORREF color) {
  if (x0 >= x1) return;
  BYTE* start = PixelAt(x0, y);
  PutColour(start, color);
  // Doubling copies: a long run costs a few block copies, not a loop over its pixels.
  const size_t total = static_cast<size_t>(x1 - x0) * 3;
  for (size_t done = 3; done < total;) {
    const size_t n = std::min(done, total - done);
    std::memcpy(start + done, start, n);
    done += n;
  }
}

template <class Run>
void GdiCanvas::VisibleRuns(LONG y, LONG x0, LONG x1, Run run) const {
  if (y < 0 || y >= height) return;
  x0 = std::max<LONG>(x0, 0);
  x1 = std::min<LONG>(x1, width);
  if (clip) {
    if (y < clip->top || y >= clip->bottom) return;
    x0 = std::max(x0, clip->left);
    x1 = std::min(x1, clip->right);
    if (!clip->mask.empty()) {
      const BYTE* m = clip->mask.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
      for (LONG x = x0; x < x1;) {
        while (x < x1 && !m[x]) ++x;
        const LONG from = x;
        while (x < x1 && m[x]) ++x;
        if (from < x) run(from, x);
      }
      return;
    }
  }
  if (x0 < x1) run(x0, x1);
}

COLORREF GdiCanvas::GetPixel(LONG x, LONG y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFF;
  const BYTE* p = RowBgr(y) + 3 * static_cast<size_t>(x);
  return RGB(p[2], p[1], p[0]);
}

void GdiCanvas::SetPixel(double x, double y, COLORREF color) {
  budget -= kSinglePixel;
  Plot(PixelFloor(x), PixelFloor(y), color);
}

void GdiCanvas::SetPen(bool visible, COLORREF color, int w) {
  penVisible = visible;
  penColor = color;
  penWidth = std::clamp(w, 1, 64);
}

void GdiCanvas::SetBrush(bool visible, COLORREF color) {
  brushVisible = visible;
  brushColor = color;
}

void GdiCanvas::SetBrushHatch(int hatch, COLORREF background, bool opaque) {
  brushHatch = hatch >= 0 && hatch <= 5 ? hatch : -1;
  hatchBackground = background;
  hatchOpaque = opaque;
}

bool GdiCanvas::HatchInk(LONG x, LONG y) const {
  const unsigned down = static_cast<unsigned>(x - y) & 7, up = static_cast<unsigned>(x + y) & 7;
  switch (brushHatch) {
    case 0: return (y & 7) == 0;
    case 1: return (x & 7) == 0;
    case 2: return down == 0;
    case 3: return up == 0;
    case 4: return (x & 7) == 0 || (y & 7) == 0;
    case 5: return down == 0 || up == 0;
    default: return true;
  }
}

bool GdiCanvas::Visible(LONG x, LONG y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  if (!clip) return true;
  if (x < clip->left || x >= clip->right || y < clip->top || y >= clip->bottom) return false;
  return clip->mask.empty() || clip->mask[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] != 0;
}

void GdiCanvas::Plot(LONG x, LONG y, COLORREF color) {
  if (!Visible(x, y)) return;
  BYTE* p = PixelAt(x, y);
  PutColour(p, color);
}

void GdiCanvas::Blend(LONG x, LONG y, COLORREF color, int coverage) {
  budget -= kSinglePixel;
  if (!Visible(x, y)) return;
  BYTE* p = PixelAt(x, y);
  const BYTE c[3] = {GetBValue(color), GetGValue(color), GetRValue(color)};
  for (int i = 0; i < 3; ++i) p[i] = static_cast<BYTE>((p[i] * (255 - coverage) + c[i] * coverage + 127) / 255);
}

void GdiCanvas::Segment(double x0, double y0, double x1, double y1) {
  if (!penVisible || Exhausted()) return;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  const double margin = penWidth;
  if (!ClipSegment(x0, y0, x1, y1, -margin, -margin, width + margin, height + margin)) return;
  const double steps = std::max(std::fabs(x1 - x0), std::fabs(y1 - y0));
  const long n = static_cast<long>(std::ceil(steps));
  const int half = penWidth / 2;
  // Dash patterns in pen widths: on, off, on, off...
  static const double kPatterns[5][6] = {{1, 0, 0, 0, 0, 0}, {18, 6, 0, 0, 0, 0}, {3, 3, 0, 0, 0, 0},
                                         {9, 6, 3, 6, 0, 0}, {9, 3, 3, 3, 3, 3}};
  const double* pattern = kPatterns[penStyle];
  double period = 0;
  for (int k = 0; k < 6; ++k) period += pattern[k] * penWidth;
  const double length = std::hypot(x1 - x0, y1 - y0);
  // A one-pixel pen tests the clip area and writes in place: lines are most of what many
  // metafiles draw.
  LONG left = 0, top = 0, right = width, bottom = height;
  const BYTE* mask = nullptr;
  if (clip) {
    left = std::max<LONG>(left, clip->left);
    top = std::max<LONG>(top, clip->top);
    right = std::min<LONG>(right, clip->right);
    bottom = std::min<LONG>(bottom, clip->bottom);
    if (!clip->mask.empty()) mask = clip->mask.data();
  }
  for (long i = 0; i <= n && !Exhausted(); ++i) {
    budget -= kLineStep;
    const double t = n ? static_cast<double>(i) / static_cast<double>(n) : 0.0;
    if (penStyle != 0) {
      budget -= kDashStep;
      double at = std::fmod(dashPhase + t * length, period);
      bool on = true;
      for (int k = 0; k < 6 && at >= pattern[k] * penWidth; ++k) {
        at -= pattern[k] * penWidth;
        on = !on;
      }
      if (!on) continue;
    }
    // Multiplying before dividing keeps whole-pixel steps exact (t * dx can fall just short).
    const double step = n ? static_cast<double>(i) : 0.0, count = n ? static_cast<double>(n) : 1.0;
    const LONG px = static_cast<LONG>(std::floor(x0 + (x1 - x0) * step / count));
    const LONG py = static_cast<LONG>(std::floor(y0 + (y1 - y0) * step / count));
    budget -= static_cast<long long>(penWidth) * penWidth * kFillPixel;
    if (penWidth == 1) {
      if (px >= left && px < right && py >= top && py < bottom &&
          (!mask || mask[static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)]))
        PutColour(PixelAt(px, py), penColor);
      continue;
    }
    for (int dy = -half; dy < penWidth - half; ++dy)
      VisibleRuns(py + dy, px - half, px - half + penWidth, [&](LONG a, LONG b) { FillRun(py + dy, a, b, penColor); });
  }
  if (penStyle != 0 && std::isfinite(length)) dashPhase = std::fmod(dashPhase + length, period);
}

void GdiCanvas::MoveTo(double x, double y) {
  currentX = x;
  currentY = y;
  dashPhase = 0;
}

void GdiCanvas::LineTo(double x, double y) {
  Segment(currentX, currentY, x, y);
  MoveTo(x, y);
}

void GdiCanvas::Polyline(const std::vector<GdiPointD>& points) {
  dashPhase = 0;
  for (size_t i = 1; i < points.size(); ++i) Segment(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
}

// Scan lines through pixel centres, limited to the rows the contours reach; a pixel is
// inside by the even-odd or the winding rule over all contours together.
template <class Span>
void GdiCanvas::Scan(const GdiContours& contours, bool alternate, Span span) {
  double top = 1e300, bottom = -1e300;
  size_t edges = 0;
  for (const auto& c : contours) {
    if (c.size() < 2) continue;
    edges += c.size();
    for (const GdiPointD& p : c) {
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
  }
  if (edges == 0 || !(top <= bottom)) return;
  const LONG first = std::max<LONG>(0, PixelFloor(top - 1));
  const LONG last = std::min<LONG>(height - 1, PixelFloor(bottom + 1));
  std::vector<std::pair<double, int>> crossings;
  for (LONG y = first; y <= last; ++y) {
    const double cy = y + 0.5;
    crossings.clear();
    budget -= static_cast<long long>(edges) * kEdgeRow;
    if (Exhausted()) return;
    for (const auto& c : contours) {
      if (c.size() < 2) continue;
      for (size_t i = 0; i < c.size(); ++i) {
        const GdiPointD& a = c[i];
        const GdiPointD& b = c[(i + 1) % c.size()];
        if ((a.y <= cy) == (b.y <= cy)) continue;
        const double x = a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y);
        crossings.emplace_back(x, b.y > a.y ? 1 : -1);
      }
    }
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].second;
      const bool inside = alternate ? (i % 2 == 0) : winding != 0;
      if (!inside) continue;
      const double from = std::max(0.0, std::ceil(crossings[i].first - 0.5));
      const double to = std::min(static_cast<double>(width), std::ceil(crossings[i + 1].first - 0.5));
      if (from < to) span(y, static_cast<LONG>(from), static_cast<LONG>(to));
    }
  }
}

void GdiCanvas::FillContours(const GdiContours& contours) {
  if (!brushVisible || Exhausted()) return;
  Scan(contours, alternateFill, [&](LONG y, LONG x0, LONG x1) {
    if (brushHatch < 0) {
      budget -= kRun + static_cast<long long>(x1 - x0) * kFillPixel;
      VisibleRuns(y, x0, x1, [&](LONG a, LONG b) { FillRun(y, a, b, brushColor); });
      return;
    }
    budget -= kRun + static_cast<long long>(x1 - x0) * kHatchPixel;
    VisibleRuns(y, x0, x1, [&](LONG a, LONG b) {
      BYTE* p = PixelAt(a, y);
      for (LONG x = a; x < b; ++x, p += 3) {
        const bool ink = HatchInk(x, y);
        if (!ink && !hatchOpaque) continue;
        PutColour(p, ink ? brushColor : hatchBackground);
      }
    });
  });
}

void GdiCanvas::Fill(const std::vector<GdiPointD>& points) {
  if (points.size() < 3) return;
  FillContours({points});
}

void GdiCanvas::Polygon(const std::vector<GdiPointD>& points) {
  Fill(points);
  if (points.size() < 2) return;
  Polyline(points);
  Segment(points.back().x, points.back().y, points.front().x, points.front().y);
}

void GdiCanvas::Rectangle(double left, double top, double right, double bottom) {
  // The interface excludes the right and bottom edges: the fill covers pixel centres inside
  // [left, right) x [top, bottom), the outline runs on the last pixels inside.
  Fill({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
  const std::vector<GdiPointD> outline = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}, {left, top}};
  Polyline(outline);
}

void GdiCanvas::Ellipse(double left, double top, double right, double bottom) {
  const double cx = (left + right - 1) / 2, cy = (top + bottom - 1) / 2;
  const double rx = std::fabs(right - left - 1) / 2, ry = std::fabs(bottom - top - 1) / 2;
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(rx) || !std::isfinite(ry)) return;
  const int n = static_cast<int>(std::clamp(2 * kPi * std::max(rx, ry) / 2, 16.0, 1024.0));
  std::vector<GdiPointD> points;
  points.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n;
    points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  Polygon(points);
}

void GdiCanvas::SetClip(ClipArea area) {
  if (area && !area->mask.empty() && area->mask.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    area.reset();
  clip = std::move(area);
}

// The pixels an upright rectangle contour covers, when the contours are just that.
static bool UprightRect(const GdiContours& area, LONG width, LONG height, LONG (&r)[4]) {
  if (area.size() != 1 || area[0].size() != 4) return false;
  const std::vector<GdiPointD>& p = area[0];
  const bool across = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
  const bool down = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
  if (!across && !down) return false;
  double l = p[0].x, t = p[0].y, rr = p[2].x, b = p[2].y;
  if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(rr) || !std::isfinite(b)) return false;
  if (l > rr) std::swap(l, rr);
  if (t > b) std::swap(t, b);
  const auto edge = [](double v, LONG limit) { return static_cast<LONG>(std::clamp(std::ceil(v - 0.5), 0.0, static_cast<double>(limit))); };
  r[0] = edge(l, width);
  r[1] = edge(t, height);
  r[2] = edge(rr, width);
  r[3] = edge(b, height);
  return true;
}

void GdiCanvas::CombineClip(const GdiContours& area, bool alternate, int mode) {
  LONG rect[4];
  if ((mode == RGN_AND || mode == RGN_COPY) && UprightRect(area, width, height, rect) && (mode == RGN_COPY || !clip || clip->mask.empty())) {
    --budget;
    ClipShape shape{rect[0], rect[1], rect[2], rect[3], {}};
    if (mode == RGN_AND && clip) {
      shape.left = std::max(shape.left, clip->left);
      shape.top = std::max(shape.top, clip->top);
      shape.right = std::min(shape.right, clip->right);
      shape.bottom = std::min(shape.bottom, clip->bottom);
    }
    clip = std::make_shared<const ClipShape>(std::move(shape));
    return;
  }
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  budget -= static_cast<long long>(count) * kMaskPixel;
  if (Exhausted()) return;
  std::vector<BYTE> inside(count, 0);
  Scan(area, alternate, [&](LONG y, LONG x0, LONG x1) {
    std::fill(inside.begin() + static_cast<long>(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x0)),
              inside.begin() + static_cast<long>(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x1)), 1);
  });
  // What passed before, one byte a pixel, then combined with the area byte by byte.
  std::vector<BYTE> result(count, clip ? 0 : 1);
  if (clip && clip->left < clip->right) {
    for (LONG y = clip->top; y < clip->bottom; ++y) {
      const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
      if (clip->mask.empty()) std::fill_n(result.begin() + static_cast<long>(row + clip->left), clip->right - clip->left, 1);
      else std::memcpy(&result[row + clip->left], &clip->mask[row + clip->left], static_cast<size_t>(clip->right - clip->left));
    }
  }
  BYTE* was = result.data();
  const BYTE* in = inside.data();
  switch (mode) {
    case RGN_AND: for (size_t i = 0; i < count; ++i) was[i] = was[i] && in[i]; break;
    case RGN_OR: for (size_t i = 0; i < count; ++i) was[i] = was[i] || in[i]; break;
    case RGN_XOR: for (size_t i = 0; i < count; ++i) was[i] = (was[i] != 0) != (in[i] != 0); break;
    case RGN_DIFF: for (size_t i = 0; i < count; ++i) was[i] = was[i] && !in[i]; break;
    case RGN_COPY: result.swap(inside); break;
    default: break;
  }
  clip = std::make_shared<const ClipShape>(ClipShape{0, 0, width, height, std::move(result)});
}

void GdiCanvas::OffsetClip(double dx, double dy) {
  if (!clip || !std::isfinite(dx) || !std::isfinite(dy)) return;
  const LONG ox = static_cast<LONG>(std::llround(std::clamp(dx, -1e9, 1e9)));
  const LONG oy = static_cast<LONG>(std::llround(std::clamp(dy, -1e9, 1e9)));
  const auto shift = [](LONG v, LONG by, LONG limit) {
    return static_cast<LONG>(std::clamp<long long>(static_cast<long long>(v) + by, 0, limit));
  };
  ClipShape moved{shift(clip->left, ox, width), shift(clip->top, oy, height), shift(clip->right, ox, width),
                  shift(clip->bottom, oy, height), {}};
  if (!clip->mask.empty()) {
    budget -= static_cast<long long>(clip->mask.size()) * 2 * kPlanePixel;
    moved.mask.assign(clip->mask.size(), 0);
    // Each row moves as one block: the columns [x0, x1) take the columns ox to their left.
    const long long x0 = std::clamp<long long>(ox, 0, width), x1 = std::clamp<long long>(width + static_cast<long long>(ox), 0, width);
    for (LONG y = 0; y < height && x0 < x1; ++y) {
      const long long from = static_cast<long long>(y) - oy;
      if (from < 0 || from >= height) continue;
      std::memcpy(&moved.mask[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x0)],
                  &clip->mask[static_cast<size_t>(from) * static_cast<size_t>(width) + static_cast<size_t>(x0 - ox)],
                  static_cast<size_t>(x1 - x0));
    }
  }
  clip = std::make_shared<const ClipShape>(std::move(moved));
}

void GdiCanvas::FloodFill(double x, double y, COLORREF color, bool surface) {
  const LONG sx = PixelFloor(x), sy = PixelFloor(y);
  if (!brushVisible || !Visible(sx, sy) || Exhausted()) return;
  color &= 0xFFFFFF;
  const auto fillable = [&](LONG px, LONG py) { return (GetPixel(px, py) == color) == surface; };
  // Span by span: each pixel is filled and marked once, so the brush colour never stops a
  // fill and the pending list holds run starts, not pixels.
  std::vector<BYTE> done(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  budget -= static_cast<long long>(done.size()) * kPlanePixel;
  const auto index = [&](LONG px, LONG py) { return static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px); };
  const auto open = [&](LONG px, LONG py) { return !done[index(px, py)] && Visible(px, py) && fillable(px, py); };
  std::vector<std::pair<LONG, LONG>> seeds = {{sx, sy}};
  while (!seeds.empty() && !Exhausted()) {
    const auto [px, py] = seeds.back();
    seeds.pop_back();
    if (!open(px, py)) continue;
    LONG left = px, right = px;
    while (left > 0 && open(left - 1, py)) --left;
    while (right + 1 < width && open(right + 1, py)) ++right;
    budget -= kRun + static_cast<long long>(right - left + 1) * kFloodPixel;
    for (LONG x = left; x <= right; ++x) {
      done[index(x, py)] = 1;
      Plot(x, py, brushColor);
    }
    for (LONG ny : {py - 1, py + 1}) {
      if (ny < 0 || ny >= height) continue;
      bool inRun = false;
      for (LONG x = left; x <= right; ++x) {
        const bool o = open(x, ny);
        if (o && !inRun) seeds.push_back({x, ny});
        inRun = o;
      }
    }
  }
}

void GdiCanvas::GradientRect(double left, double top, double right, double bottom, COLORREF c0, COLORREF c1, bool vertical) {
  const double from = vertical ? std::min(top, bottom) : std::min(left, right);
  const double span = vertical ? std::fabs(bottom - top) : std::fabs(right - left);
  if (!(span > 0)) return;
  Scan({{{left, top}, {right, top}, {right, bottom}, {left, bottom}}}, true, [&](LONG py, LONG x0, LONG x1) {
    budget -= kRun + static_cast<long long>(x1 - x0) * kBlendPixel;
    for (LONG px = x0; px < x1; ++px) {
      const double t = std::clamp(((vertical ? py : px) + 0.5 - from) / span, 0.0, 1.0);
      const auto mix = [&](BYTE a, BYTE b) { return static_cast<BYTE>(std::lround(a + (b - a) * t)); };
      Plot(px, py, RGB(mix(GetRValue(c0), GetRValue(c1)), mix(GetGValue(c0), GetGValue(c1)), mix(GetBValue(c0), GetBValue(c1))));
    }
  });
}

void GdiCanvas::GradientTriangle(const GdiPointD (&p)[3], const COLORREF (&c)[3]) {
  const double area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
  if (!(std::fabs(area) > 1e-12) || !std::isfinite(area)) return;
  Scan({{p[0], p[1], p[2]}}, true, [&](LONG py, LONG x0, LONG x1) {
    budget -= kRun + static_cast<long long>(x1 - x0) * kBlendPixel;
    for (LONG px = x0; px < x1; ++px) {
      const double x = px + 0.5, y = py + 0.5;
      const double w1 = ((x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (y - p[0].y)) / area;
      const double w2 = ((p[1].x - p[0].x) * (y - p[0].y) - (x - p[0].x) * (p[1].y - p[0].y)) / area;
      const double w0 = 1 - w1 - w2;
      const auto mix = [&](BYTE a, BYTE b, BYTE d) {
        return static_cast<BYTE>(std::clamp(std::lround(a * w0 + b * w1 + d * w2), 0L, 255L));
      };
      Plot(px, py, RGB(mix(GetRValue(c[0]), GetRValue(c[1]), GetRValue(c[2])), mix(GetGValue(c[0]), GetGValue(c[1]), GetGValue(c[2])),
                       mix(GetBValue(c[0]), GetBValue(c[1]), GetBValue(c[2]))));
    }
  });
}

// Ternary raster operation: bit i of the code gives the result for pattern, source and
// destination bits (P << 2 | S << 1 | D) = i.
COLORREF GdiCanvas::Rop(DWORD rop, COLORREF s, COLORREF p, COLORREF d) {
  const unsigned code = (rop >> 16) & 0xFF;
  COLORREF out = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!((code >> i) & 1)) continue;
    const COLORREF pm = (i & 4) ? p : ~p, sm = (i & 2) ? s : ~s, dm = (i & 1) ? d : ~d;
    out |= pm & sm & dm;
  }
  return out & 0xFFFFFF;
}

namespace {

RopMasks MasksOf(DWORD rop, COLORREF source, COLORREF pattern, COLORREF (*op)(DWORD, COLORREF, COLORREF, COLORREF)) {
  const COLORREF zero = op(rop, source, pattern, 0), one = op(rop, source, pattern, 0xFFFFFF);
  const COLORREF flip = zero ^ one;
  return {{GetBValue(zero), GetGValue(zero), GetRValue(zero)}, {GetBValue(flip), GetGValue(flip), GetRValue(flip)}};
}

// The operation on `count` pixels from `p`.
void ApplyMasks(BYTE* p, LONG count, const RopMasks& m) {
  for (; count > 0; --count, p += 3) {
    p[0] = static_cast<BYTE>(m.zero[0] ^ (p[0] & m.flip[0]));
    p[1] = static_cast<BYTE>(m.zero[1] ^ (p[1] & m.flip[1]));
    p[2] = static_cast<BYTE>(m.zero[2] ^ (p[2] & m.flip[2]));
  }
}

}  // namespace

template <class Span>
void GdiCanvas::Stretch(double x, double y, double w, double h, const GdiBitmap& src, LONG sx, LONG sy, LONG sw, LONG sh,
                        long long weight, Span span) {
  if (Exhausted() || src.width <= 0 || src.height <= 0 || sw == 0 || sh == 0 || w == 0 || h == 0) return;
  if (src.pixels.size() != static_cast<size_t>(src.width) * static_cast<size_t>(src.height)) return;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return;
  const PixelSpan xs = SpanOf(x, w, width), ys = SpanOf(y, h, height);
  const LONG x0 = xs.from, x1 = xs.to, y0 = ys.from, y1 = ys.to;
  if (x0 >= x1) return;
  // Every row reads the same source columns: found once, -1 where outside the picture.
  std::vector<LONG> columns(static_cast<size_t>(x1 - x0));
  for (LONG px = x0; px < x1; ++px) {
    const double u = (px + 0.5 - x) / w;
    const long long srcX = static_cast<long long>(sx) + SourceIndex(u * sw);
    columns[static_cast<size_t>(px - x0)] = srcX < 0 || srcX >= src.width ? -1 : static_cast<LONG>(srcX);
  }
  for (LONG py = y0; py < y1 && !Exhausted(); ++py) {
    budget -= kRun + static_cast<long long>(x1 - x0) * weight;
    const double v = (py + 0.5 - y) / h;
    const long long srcY = static_cast<long long>(sy) + SourceIndex(v * sh);
    if (srcY < 0 || srcY >= src.height) continue;
    const size_t row = static_cast<size_t>(srcY) * static_cast<size_t>(src.width);
    VisibleRuns(py, x0, x1, [&](LONG a, LONG b) { span(py, a, b, row, columns.data() + (a - x0)); });
  }
}

void GdiCanvas::StretchBitmap(double x, double y, double w, double h, const GdiBitmap& src, LONG sx, LONG sy, LONG sw, LONG sh,
                              DWORD rop, COLORREF transparent) {
  // The operation's masks follow the source colour, which a stretched picture repeats.
  COLORREF last = 0xFFFFFFFF;
  RopMasks masks{};
  Stretch(x, y, w, h, src, sx, sy, sw, sh, kStretchPixel, [&](LONG py, LONG a, LONG b, size_t row, const LONG* column) {
    const COLORREF* source = src.pixels.data() + row;
    BYTE* p = PixelAt(a, py);
    for (LONG n = b - a; n > 0; --n, ++column, p += 3) {
      if (*column < 0) continue;
      const COLORREF s = source[*column] & 0xFFFFFF;
      if (s == transparent) continue;
      if (s != last) {
        masks = MasksOf(rop, s, brushColor, &GdiCanvas::Rop);
        last = s;
      }
      p[0] = static_cast<BYTE>(masks.zero[0] ^ (p[0] & masks.flip[0]));
      p[1] = static_cast<BYTE>(masks.zero[1] ^ (p[1] & masks.flip[1]));
      p[2] = static_cast<BYTE>(masks.zero[2] ^ (p[2] & masks.flip[2]));
    }
  });
}

void GdiCanvas::AlphaBitmap(double x, double y, double w, double h, const GdiBitmap& src, LONG sx, LONG sy, LONG sw, LONG sh,
                            int constantAlpha, bool sourceAlpha) {
  const int ca = std::clamp(constantAlpha, 0, 255);
  const bool perPixel = sourceAlpha && src.alpha.size() == src.pixels.size();
  Stretch(x, y, w, h, src, sx, sy, sw, sh, kBlendPixel, [&](LONG py, LONG first, LONG end, size_t row, const LONG* column) {
    for (LONG px = first; px < end; ++px, ++column) {
      if (*column < 0) continue;
      const size_t i = row + static_cast<size_t>(*column);
      const COLORREF s = src.pixels[i];
      const int a = (perPixel ? src.alpha[i] : 255) * ca / 255;
      const COLORREF d = GetPixel(px, py);
      // Premultiplied source when it brings its own alpha, plain colour otherwise.
      const auto mix = [&](int sc, int dc) {
        const int v = perPixel ? sc * ca / 255 + dc * (255 - a) / 255 : (sc * a + dc * (255 - a)) / 255;
        return static_cast<BYTE>(std::clamp(v, 0, 255));
      };
      Plot(px, py, RGB(mix(GetRValue(s), GetRValue(d)), mix(GetGValue(s), GetGValue(d)), mix(GetBValue(s), GetBValue(d))));
    }
  });
}

void GdiCanvas::MappedBitmap(const GdiPointD (&c)[3], const GdiBitmap& src, LONG sx, LONG sy, LONG sw, LONG sh, DWORD rop,
                             const GdiBitmap* mask, LONG mx, LONG my, DWORD backRop) {
  if (Exhausted() || sw <= 0 || sh <= 0) return;
  const bool hasSource = src.width > 0 && src.height > 0 &&
                         src.pixels.size() == static_cast<size_t>(src.width) * static_cast<size_t>(src.height);
  const GdiPointD ex{c[1].x - c[0].x, c[1].y - c[0].y}, ey{c[2].x - c[0].x, c[2].y - c[0].y};
  const double det = ex.x * ey.y - ex.y * ey.x;
  if (!std::isfinite(det) || std::fabs(det) < 1e-9) return;
  const GdiPointD d{c[1].x + ey.x, c[1].y + ey.y};  // the fourth corner
  std::vector<GdiPointD> outline = {c[0], c[1], d, c[2]};
  Scan({outline}, true, [&](LONG py, LONG x0, LONG x1) {
    budget -= kRun + static_cast<long long>(x1 - x0) * kMappedPixel;
    for (LONG px = x0; px < x1; ++px) {
      const double qx = px + 0.5 - c[0].x, qy = py + 0.5 - c[0].y;
      const double u = (qx * ey.y - qy * ey.x) / det, v = (ex.x * qy - ex.y * qx) / det;
      const long long ix = SourceIndex(u * sw), iy = SourceIndex(v * sh);
      if (ix < 0 || iy < 0 || ix >= sw || iy >= sh) continue;
      DWORD op = rop;
      if (mask) {
        const long long kx = mx + ix, ky = my + iy;
        if (kx < 0 || ky < 0 || kx >= mask->width || ky >= mask->height) continue;
        const COLORREF m = mask->At(static_cast<LONG>(kx), static_cast<LONG>(ky));
        if (GetRValue(m) + GetGValue(m) + GetBValue(m) < 3 * 128) op = backRop;
      }
      COLORREF s = 0;
      if (hasSource) {
        const long long fx = sx + ix, fy = sy + iy;
        if (fx < 0 || fy < 0 || fx >= src.width || fy >= src.height) continue;
        s = src.At(static_cast<LONG>(fx), static_cast<LONG>(fy)) & 0xFFFFFF;
      }
      Plot(px, py, Rop(op, s, brushColor, GetPixel(px, py)));
    }
  });
}

void GdiCanvas::PatBlt(double x, double y, double w, double h, DWORD rop) {
  if (Exhausted() || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return;
  const unsigned code = (rop >> 16) & 0xFF;
  // Operations that read the pattern draw nothing with the null brush.
  const bool usesPattern = ((code >> 4) & 0x0F) != (code & 0x0F);
  if (usesPattern && !brushVisible) return;
  const PixelSpan xs = SpanOf(x, w, width), ys = SpanOf(y, h, height);
  const LONG x0 = xs.from, x1 = xs.to, y0 = ys.from, y1 = ys.to;
  if (x0 >= x1) return;
  const RopMasks masks = MasksOf(rop, 0, brushColor, &GdiCanvas::Rop);
  const bool reads = masks.ReadsDestination();
  const COLORREF plain = RGB(masks.zero[2], masks.zero[1], masks.zero[0]);
  for (LONG py = y0; py < y1 && !Exhausted(); ++py) {
    budget -= kRun + static_cast<long long>(x1 - x0) * (reads ? kRopPixel : kFillPixel);
    VisibleRuns(py, x0, x1, [&](LONG a, LONG b) {
      if (!reads) {
        FillRun(py, a, b, plain);
        return;
      }
      ApplyMasks(PixelAt(a, py), b - a, masks);
    });
  }
}

void GdiCanvas::SetFont(const GdiFontSpec& spec) { fontSpec = spec; }

bool GdiCanvas::CanDrawText() {
  if (font && font->Spec() == fontSpec) return font->Ok();
  for (const auto& f : fonts)
    if (f->Spec() == fontSpec) {
      font = f.get();
      return font->Ok();
    }
  if (!faces) faces = std::make_shared<GdiFontFaces>();
  const size_t triedBefore = faces->FilesTried();
  if (fonts.size() >= kKeptFonts) fonts.erase(fonts.begin());
  fonts.push_back(std::make_unique<GdiFont>(fontSpec, faces));
  font = fonts.back().get();
  budget -= kFontMade + static_cast<long long>(faces->FilesTried() - triedBefore) * kFontFileOpened;
  return font->Ok();
}

double GdiCanvas::Text(double x, double y, const std::u32string& text, COLORREF color, UINT align, bool opaque,
                       COLORREF background, const std::vector<double>* advances) {
  if (text.empty() || Exhausted() || !CanDrawText()) return 0;
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e7 || std::fabs(y) > 1e7) return 0;
  std::vector<double> step(text.size());
  double total = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    step[i] = advances && i < advances->size() ? (*advances)[i] : font->Advance(text[i]);
    if (!std::isfinite(step[i]) || std::fabs(step[i]) > 1e6) step[i] = 0;
    total += step[i];
  }
  const double a = fontSpec.angle * kPi / 180;
  const GdiPointD dir{std::cos(a), -std::sin(a)};
  const GdiPointD up{-std::sin(a), -std::cos(a)};
  double along = 0;
  if ((align & TA_CENTER) == TA_CENTER) along = -total / 2;
  else if (align & TA_RIGHT) along = -total;
  double lift = 0;  // how far the baseline lies above the reference point
  if ((align & TA_BASELINE) == TA_BASELINE) lift = 0;
  else if (align & TA_BOTTOM) lift = font->Descent();
  else lift = -font->Ascent();
  const GdiPointD o{x + dir.x * along + up.x * lift, y + dir.y * along + up.y * lift};
  auto quad = [&](double from, double to) {
    return std::vector<GdiPointD>{{o.x + up.x * to, o.y + up.y * to},
                                  {o.x + up.x * to + dir.x * total, o.y + up.y * to + dir.y * total},
                                  {o.x + up.x * from + dir.x * total, o.y + up.y * from + dir.y * total},
                                  {o.x + up.x * from, o.y + up.y * from}};
  };
  if (opaque) {
    Scan({quad(-font->Descent(), font->Ascent())}, true, [&](LONG py, LONG x0, LONG x1) {
      budget -= kRun + static_cast<long long>(x1 - x0) * kFillPixel;
      VisibleRuns(py, x0, x1, [&](LONG a, LONG b) { FillRun(py, a, b, background); });
    });
  }
  const double em = font->EmPixels();
  const auto ink = [&](LONG px, LONG py, int coverage) { Blend(px, py, color, coverage); };
  double pen = 0;
  for (size_t i = 0; i < text.size() && !Exhausted(); ++i) {
    budget -= static_cast<long long>(em * em) + 1;
    if (std::fabs(pen) > 1e7) break;  // the run has long left the surface
    font->Glyph(text[i], o.x + dir.x * pen, o.y + dir.y * pen, ink);
    pen += step[i];
  }
  const double thick = std::max(1.0, em / 14);
  const auto bar = [&](double at) {
    Scan({quad(at - thick / 2, at + thick / 2)}, true, [&](LONG py, LONG x0, LONG x1) {
      budget -= kRun + static_cast<long long>(x1 - x0) * kFillPixel;
      VisibleRuns(py, x0, x1, [&](LONG a, LONG b) { FillRun(py, a, b, color); });
    });
  };
  if (fontSpec.underline) bar(-em * 0.1);
  if (fontSpec.strikeout) bar(font->Ascent() * 0.3);
  return total;
}
