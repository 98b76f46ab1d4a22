#include "platform/GdiCanvas.h"

#include <algorithm>
#include <cmath>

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

}  // namespace

GdiCanvas::GdiCanvas(LONG w, LONG h, COLORREF background) : width(std::max<LONG>(1, w)), height(std::max<LONG>(1, h)) {
  pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (size_t i = 0; i < pixels.size(); i += 3) {
    pixels[i] = GetRValue(background);
    pixels[i + 1] = GetGValue(background);
    pixels[i + 2] = GetBValue(background);
  }
}

COLORREF GdiCanvas::GetPixel(LONG x, LONG y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFF;
  const BYTE* p = RowRgb(y) + 3 * static_cast<size_t>(x);
  return RGB(p[0], p[1], p[2]);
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

void GdiCanvas::Plot(LONG x, LONG y, COLORREF color) {
  --budget;
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  BYTE* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
  p[0] = GetRValue(color);
  p[1] = GetGValue(color);
  p[2] = GetBValue(color);
}

void GdiCanvas::Segment(double x0, double y0, double x1, double y1) {
  if (!penVisible || Exhausted()) return;
  const double margin = penWidth;
  if (!ClipSegment(x0, y0, x1, y1, -margin, -margin, width + margin, height + margin)) return;
  const double steps = std::max(std::fabs(x1 - x0), std::fabs(y1 - y0));
  const long n = static_cast<long>(std::ceil(steps));
  const int half = penWidth / 2;
  for (long i = 0; i <= n && !Exhausted(); ++i) {
    const double t = n ? static_cast<double>(i) / static_cast<double>(n) : 0.0;
    const LONG px = static_cast<LONG>(std::floor(x0 + t * (x1 - x0)));
    const LONG py = static_cast<LONG>(std::floor(y0 + t * (y1 - y0)));
    for (int dy = -half; dy < penWidth - half; ++dy)
      for (int dx = -half; dx < penWidth - half; ++dx) Plot(px + dx, py + dy, penColor);
  }
}

void GdiCanvas::MoveTo(double x, double y) {
  currentX = x;
  currentY = y;
}

void GdiCanvas::LineTo(double x, double y) {
  Segment(currentX, currentY, x, y);
  MoveTo(x, y);
}

void GdiCanvas::Polyline(const std::vector<GdiPointD>& points) {
  for (size_t i = 1; i < points.size(); ++i) Segment(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
}

// Scan lines through pixel centres; a pixel is inside by the even-odd or winding rule.
void GdiCanvas::Fill(const std::vector<GdiPointD>& points) {
  if (!brushVisible || points.size() < 3 || Exhausted()) return;
  std::vector<std::pair<double, int>> crossings;
  for (LONG y = 0; y < height; ++y) {
    const double cy = y + 0.5;
    crossings.clear();
    budget -= static_cast<long long>(points.size());
    if (Exhausted()) return;
    for (size_t i = 0; i < points.size(); ++i) {
      const GdiPointD& a = points[i];
      const GdiPointD& b = points[(i + 1) % points.size()];
      if ((a.y <= cy) == (b.y <= cy)) continue;
      const double x = a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y);
      crossings.emplace_back(x, b.y > a.y ? 1 : -1);
    }
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].second;
      const bool inside = alternateFill ? (i % 2 == 0) : winding != 0;
      if (!inside) continue;
      const double from = std::max(0.0, std::ceil(crossings[i].first - 0.5));
      const double to = std::min(static_cast<double>(width), std::ceil(crossings[i + 1].first - 0.5));
      for (LONG x = static_cast<LONG>(from); x < static_cast<LONG>(to); ++x) Plot(x, y, brushColor);
    }
  }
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
  const int n = static_cast<int>(std::clamp(2 * kPi * std::max(rx, ry) / 2, 16.0, 1024.0));
  std::vector<GdiPointD> points;
  points.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n;
    points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  Polygon(points);
}
