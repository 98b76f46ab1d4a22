#pragma once
// Stand-in for the graphics device interface's memory device context with a bitmap selected:
// a 24-bit drawing surface with one pen, one brush, a fill mode, a clip area, a font and
// bitmap transfers, enough to play back the drawing records of a metafile. Coordinates are
// device pixels (doubles, y downwards); everything is clipped to the surface, so any
// coordinate is safe.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/GdiFont.h"
#include "platform/WinTypes.h"

struct GdiPointD {
  double x;
  double y;
};

// Outlines filled together (a polygon with holes, a path of several figures).
using GdiContours = std::vector<std::vector<GdiPointD>>;

// A device-independent picture, rows from the top, colours as COLORREF.
struct GdiBitmap {
  LONG width = 0;
  LONG height = 0;
  std::vector<COLORREF> pixels;
  std::vector<BYTE> alpha;  // empty, or one premultiplied-alpha value a pixel
  COLORREF At(LONG x, LONG y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

// Raster operations a bitmap transfer knows; others copy the source.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Text alignment flags.
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;

class GdiCanvas {
 public:
  // The surface is filled with the background colour. Sides below 1 become 1.
  GdiCanvas(LONG width, LONG height, COLORREF background);
  // Draws on rows the caller holds, blue, green, red a pixel, as large as the sides say
  // (here at least 1): `topRow` is the top row, `rowStep` the bytes from a row to the one
  // below it (negative for rows stored bottom-up). They must outlive the canvas.
  GdiCanvas(BYTE* topRow, ptrdiff_t rowStep, LONG width, LONG height, COLORREF background);
  GdiCanvas(const GdiCanvas&) = delete;
  GdiCanvas& operator=(const GdiCanvas&) = delete;

  LONG Width() const { return width; }
  LONG Height() const { return height; }
  // Row y from the top: blue, green, red a pixel.
  const BYTE* RowBgr(LONG y) const { return surfaceTop + y * rowStep; }
  COLORREF GetPixel(LONG x, LONG y) const;
  void SetPixel(double x, double y, COLORREF color);

  // An invisible pen or brush draws nothing (the null pen and brush of the interface).
  void SetPen(bool visible, COLORREF color, int penWidth);
  // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot; the pattern runs on along a
  // polyline and starts again at each move.
  void SetPenStyle(int style) { penStyle = style >= 1 && style <= 4 ? style : 0; }
  void SetBrush(bool visible, COLORREF color);
  // Hatched brushes (0 horizontal, 1 vertical, 2 falling diagonal, 3 rising diagonal,
  // 4 cross, 5 diagonal cross; below 0 solid) draw lines of the brush colour 8 pixels apart
  // over the background colour when opaque, over what is there otherwise.
  void SetBrushHatch(int hatch, COLORREF background, bool opaque);
  // true: alternate (even-odd) filling; false: winding.
  void SetAlternateFill(bool alternate) { alternateFill = alternate; }

  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void Polyline(const std::vector<GdiPointD>& points);
  // Filled with the brush, outlined with the pen.
  void Polygon(const std::vector<GdiPointD>& points);
  void Rectangle(double left, double top, double right, double bottom);
  void Ellipse(double left, double top, double right, double bottom);
  // Fills the contours together with the brush under the fill mode; nothing is outlined.
  void FillContours(const GdiContours& contours);

  // The clip area: every pixel passes until a clip is combined in. A rectangle of pixels,
  // and a mask over the surface once the area is not a rectangle any more; intersecting
  // with an upright rectangle, the common case, keeps it a rectangle at no cost. The area
  // is shared, so a saved state keeps its own copy cheaply; a null area means no clipping.
  struct ClipShape {
    LONG left, top, right, bottom;  // pixels left <= x < right, top <= y < bottom
    std::vector<BYTE> mask;         // empty, or one byte a surface pixel
  };
  using ClipArea = std::shared_ptr<const ClipShape>;
  ClipArea Clip() const { return clip; }
  void SetClip(ClipArea area);
  // Combines the pixels whose centres the contours cover (fill mode `alternate`) with the
  // clip area: RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF (clip minus area) or RGN_COPY.
  void CombineClip(const GdiContours& area, bool alternate, int mode);
  bool Visible(LONG x, LONG y) const;
  // Moves the clip area by whole pixels.
  void OffsetClip(double dx, double dy);

  // Fills with the brush from (x, y): the area up to pixels of `color` (surface false), or
  // the connected area of `color` (surface true).
  void FloodFill(double x, double y, COLORREF color, bool surface);
  // Colour ramps: a rectangle from c0 to c1 left to right (or top to bottom), a triangle
  // with a colour at each corner.
  void GradientRect(double left, double top, double right, double bottom, COLORREF c0, COLORREF c1, bool vertical);
  void GradientTriangle(const GdiPointD (&p)[3], const COLORREF (&c)[3]);

  // Draws the source rectangle (sx, sy, sw, sh) of the picture into the destination
  // rectangle, stretched; a negative destination width or height mirrors the picture.
  // `transparent` (when not 0xFFFFFFFF) is a source colour left undrawn.
  void StretchBitmap(double x, double y, double w, double h, const GdiBitmap& source, LONG sx, LONG sy, LONG sw, LONG sh,
                     DWORD rop, COLORREF transparent = 0xFFFFFFFF);
  // The source rectangle drawn into the parallelogram whose corners are the upper-left,
  // upper-right and lower-left points (device pixels). With a mask (a picture as large as
  // the source rectangle, read from (mx, my)), light mask pixels take the raster operation
  // `rop` and dark ones `backRop`; without one every pixel takes `rop`.
  void MappedBitmap(const GdiPointD (&corners)[3], const GdiBitmap& source, LONG sx, LONG sy, LONG sw, LONG sh, DWORD rop,
                    const GdiBitmap* mask, LONG mx, LONG my, DWORD backRop);
  // The picture blended over the surface: its alpha (when it has one and `sourceAlpha`),
  // with colours premultiplied by it, scaled by `constantAlpha` (0..255).
  void AlphaBitmap(double x, double y, double w, double h, const GdiBitmap& source, LONG sx, LONG sy, LONG sw, LONG sh,
                   int constantAlpha, bool sourceAlpha);
  // A rectangle painted by the raster operation with the brush (PATCOPY and friends).
  void PatBlt(double x, double y, double w, double h, DWORD rop);

  // Text: the font's run is drawn from the reference point by the alignment flags; `advances`
  // (device pixels, one a character) replace the font's own when given. An opaque
  // background fills the run's cell first. Answers the run's advance along its baseline.
  void SetFont(const GdiFontSpec& spec);
  double Text(double x, double y, const std::u32string& text, COLORREF color, UINT align, bool opaque, COLORREF background,
              const std::vector<double>* advances);
  // False when no font file could be opened, so text cannot be drawn.
  bool CanDrawText();

  // Drawing stops once the given amount of work is spent, so a hostile record list cannot
  // keep playback busy for long; true from then on.
  void SetBudget(long long work) { budget = work; }
  bool Exhausted() const { return budget <= 0; }

 private:
  void Clear(COLORREF background);
  BYTE* PixelAt(LONG x, LONG y);
  // Pixels [x0, x1) of row y in one colour, unclipped: callers pass visible runs.
  void FillRun(LONG y, LONG x0, LONG x1, COLORREF color);
  // Calls run(a, b) for each run [a, b) of row y inside [x0, x1) that the surface and the
  // clip area let through.
  template <class Run>
  void VisibleRuns(LONG y, LONG x0, LONG x1, Run run) const;
  // One pixel, clipped; the caller pays for it.
  void Plot(LONG x, LONG y, COLORREF color);
  void Blend(LONG x, LONG y, COLORREF color, int coverage);
  void Segment(double x0, double y0, double x1, double y1);
  void Fill(const std::vector<GdiPointD>& points);
  // Calls span(y, x0, x1) for the pixel runs [x0, x1) of row y inside the contours.
  template <class Span>
  void Scan(const GdiContours& contours, bool alternate, Span span);
  // Calls span(py, a, b, row, column) for every visible run [a, b) of surface row py inside
  // the destination rectangle whose source row lies inside the picture: `row` is the index
  // of that source row's first pixel, column[k] the source column of pixel a + k (-1 outside
  // the picture). `weight`: the work a destination pixel costs.
  template <class Span>
  void Stretch(double x, double y, double w, double h, const GdiBitmap& src, LONG sx, LONG sy, LONG sw, LONG sh,
               long long weight, Span span);
  static COLORREF Rop(DWORD rop, COLORREF source, COLORREF pattern, COLORREF dest);
  bool HatchInk(LONG x, LONG y) const;

  LONG width;
  LONG height;
  std::vector<BYTE> ownPixels;  // the surface, unless it is the caller's
  BYTE* surfaceTop = nullptr;
  ptrdiff_t rowStep = 0;
  ClipArea clip;
  bool penVisible = true;
  COLORREF penColor = RGB(0, 0, 0);
  int penWidth = 1;
  int penStyle = 0;
  double dashPhase = 0;
  bool brushVisible = true;
  COLORREF brushColor = RGB(255, 255, 255);
  int brushHatch = -1;
  COLORREF hatchBackground = RGB(255, 255, 255);
  bool hatchOpaque = false;
  bool alternateFill = true;
  double currentX = 0;
  double currentY = 0;
  GdiFontSpec fontSpec;
  GdiFont* font = nullptr;
  // Recently used fonts: metafiles switch between a few fonts record by record. They share
  // the font files this surface has opened.
  std::vector<std::unique_ptr<GdiFont>> fonts;
  std::shared_ptr<GdiFontFaces> faces;
  long long budget = 400LL * 1000 * 1000;
};
