#pragma once
// Stand-in for the graphics device interface's memory device context with a bitmap selected:
// a 24-bit drawing surface with one pen, one brush and a fill mode, enough to play back the
// drawing records of a metafile. Coordinates are device pixels (doubles, y downwards);
// everything is clipped to the surface, so any coordinate is safe.
#include <cstddef>
#include <vector>

#include "platform/WinTypes.h"

struct GdiPointD {
  double x;
  double y;
};

class GdiCanvas {
 public:
  // The surface is filled with the background colour. Sides below 1 become 1.
  GdiCanvas(LONG width, LONG height, COLORREF background);

  LONG Width() const { return width; }
  LONG Height() const { return height; }
  // Row y from the top.
  const BYTE* RowRgb(LONG y) const { return &pixels[static_cast<size_t>(y) * static_cast<size_t>(width) * 3]; }
  COLORREF GetPixel(LONG x, LONG y) const;

  // An invisible pen or brush draws nothing (the null pen and brush of the interface).
  void SetPen(bool visible, COLORREF color, int penWidth);
  void SetBrush(bool visible, COLORREF color);
  // true: alternate (even-odd) filling; false: winding.
  void SetAlternateFill(bool alternate) { alternateFill = alternate; }

  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void Polyline(const std::vector<GdiPointD>& points);
  // Filled with the brush, outlined with the pen.
  void Polygon(const std::vector<GdiPointD>& points);
  void Rectangle(double left, double top, double right, double bottom);
  void Ellipse(double left, double top, double right, double bottom);
  // Drawing stops once a fixed amount of work is spent, so a hostile record list cannot
  // keep playback busy for long; true from then on.
  bool Exhausted() const { return budget <= 0; }

 private:
  void Plot(LONG x, LONG y, COLORREF color);
  void Segment(double x0, double y0, double x1, double y1);
  void Fill(const std::vector<GdiPointD>& points);

  LONG width;
  LONG height;
  std::vector<BYTE> pixels;
  bool penVisible = true;
  COLORREF penColor = RGB(0, 0, 0);
  int penWidth = 1;
  bool brushVisible = true;
  COLORREF brushColor = RGB(255, 255, 255);
  bool alternateFill = true;
  double currentX = 0;
  double currentY = 0;
  long long budget = 400LL * 1000 * 1000;
};
