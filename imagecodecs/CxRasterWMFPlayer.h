#pragma once
// Playback state shared by the Windows metafile and enhanced metafile record readers: the
// device context's attributes (mapping, world transform, selected objects, colours, text
// alignment, clip, path bracket, saved states) and the drawing calls both formats reduce
// to, in logical coordinates, drawn on a GdiCanvas.
#include <map>
#include <string>
#include <vector>

#include "platform/GdiCanvas.h"
#include "platform/WinTypes.h"

// One object of a metafile's object table.
struct MfObject {
  enum Kind { None, Pen, Brush, Font, Palette, Region, Other } kind = None;
  bool visible = true;
  COLORREF color = 0;
  double width = 0;  // pen width in logical units; 0 is one pixel
  bool cosmetic = false;
  int hatch = -1;  // brush: hatch style, below 0 solid
  int style = 0;   // pen: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
  // Font: height in logical units (above 0 cell, below 0 em, 0 default), escapement in
  // tenths of a degree.
  double height = 0;
  double escapement = 0;
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  std::string face;
  std::vector<COLORREF> palette;
  // Region: rectangles in logical units (left, top, right, bottom).
  std::vector<std::vector<double>> rects;

  // A solid pen or brush of one colour, as GDI's stock objects are.
  static MfObject Solid(Kind kind, COLORREF color) {
    MfObject o;
    o.kind = kind;
    o.color = color;
    return o;
  }
};

// A 2 x 3 affine transform: x' = x m11 + y m21 + dx, y' = x m12 + y m22 + dy.
struct MfXform {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  GdiPointD Apply(double x, double y) const { return {x * m11 + y * m21 + dx, x * m12 + y * m22 + dy}; }
  // This transform followed by `then`.
  MfXform Then(const MfXform& then) const;
  bool Sane() const;
};

class MetafilePlayer {
 public:
  // Enhanced metafiles: reference-device pixels of the picture's bounds map onto the canvas,
  // `pixelsPerMm` (x, y) of the reference device scale the metric mapping modes.
  MetafilePlayer(GdiCanvas& canvas, const DWORD& cancel, double boundsLeft, double boundsTop, double boundsWidth,
                 double boundsHeight, double pixelsPerMmX, double pixelsPerMmY);
  // Windows metafiles: the window (the placeable box to start with) maps onto the canvas.
  MetafilePlayer(GdiCanvas& canvas, const DWORD& cancel, double left, double top, double width, double height);

  bool Stopped() const { return canvas.Exhausted() || cancel != 0; }

  // Records that draw (played or not) and records passed over because they cannot be played.
  void Drew() { ++drawn; }
  void Unplayed(const std::string& name);
  size_t DrawnCount() const { return drawn; }
  size_t UnplayedCount() const { return unplayed; }
  const std::string& FirstUnplayed() const { return firstUnplayed; }

  // Attributes.
  void SetMapMode(int mode) { if (mode >= 1 && mode <= 8) state.mapMode = mode; }
  void SetWindowOrg(double x, double y) { state.winOrgX = x; state.winOrgY = y; }
  void SetWindowExt(double x, double y);
  void SetViewportOrg(double x, double y) { state.vpOrgX = x; state.vpOrgY = y; }
  void SetViewportExt(double x, double y);
  void OffsetWindowOrg(double x, double y) { SetWindowOrg(state.winOrgX + x, state.winOrgY + y); }
  void OffsetViewportOrg(double x, double y) { SetViewportOrg(state.vpOrgX + x, state.vpOrgY + y); }
  void ScaleWindowExt(double xNum, double xDen, double yNum, double yDen);
  void ScaleViewportExt(double xNum, double xDen, double yNum, double yDen);
  // mode 1 identity, 2 left multiply, 3 right multiply, 4 set.
  void ModifyWorld(const MfXform& x, int mode);
  void SetTextColor(COLORREF c) { state.textColor = c; }
  void SetBkColor(COLORREF c) { state.bkColor = c; }
  void SetBkMode(int mode) { state.opaqueBk = mode == 2; }
  void SetTextAlign(UINT align) { state.textAlign = align; }
  void SetFillMode(int mode) { state.alternate = mode != 2; }
  void SetArcDirection(int direction) { state.clockwise = direction == 2; }
  void SaveDC();
  void RestoreDC(long relative);
  void Select(const MfObject& object);
  void SetPalette(const std::vector<COLORREF>& palette) { state.palette = palette; }
  const std::vector<COLORREF>& Palette() const { return state.palette; }
  COLORREF Resolve(COLORREF color) const;

  // Drawing, in logical coordinates.
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void Polyline(const std::vector<GdiPointD>& points);
  void PolylineTo(const std::vector<GdiPointD>& points);
  void Polygons(const std::vector<std::vector<GdiPointD>>& polygons);
  void Polylines(const std::vector<std::vector<GdiPointD>>& lines);
  // Cubic pieces: a start point and three points a piece (PolyBezierTo starts at the
  // current position).
  void PolyBezier(const std::vector<GdiPointD>& points, bool fromCurrent);
  void Rectangle(double l, double t, double r, double b);
  void RoundRect(double l, double t, double r, double b, double w, double h);
  void Ellipse(double l, double t, double r, double b);
  // kind 0 arc, 1 chord, 2 pie, 3 arc drawn on from the current position.
  void Arc(double l, double t, double r, double b, double xs, double ys, double xe, double ye, int kind);
  void AngleArc(double x, double y, double r, double startDegrees, double sweepDegrees);
  void SetPixel(double x, double y, COLORREF color);
  // A region of rectangles (logical units) filled with a brush (null: the selected one),
  // inverted, or framed with strokes w by h wide.
  void FillRects(const std::vector<std::vector<double>>& rects, const MfObject* brush);
  void InvertRects(const std::vector<std::vector<double>>& rects);
  void FrameRects(const std::vector<std::vector<double>>& rects, const MfObject& brush, double w, double h);
  // Points with their kinds (6 move, 2 line, 4 Bezier point; 1 added closes the figure).
  void PolyDraw(const std::vector<GdiPointD>& points, const std::vector<BYTE>& kinds);
  // mode 0: up to the border colour; 1: the area of that colour.
  void FloodFill(double x, double y, COLORREF color, int mode);
  // Gradient fills: vertices (logical) with colours, rectangles (pairs of vertex numbers,
  // horizontal or vertical) or triangles (triples).
  void GradientFill(const std::vector<GdiPointD>& vertices, const std::vector<COLORREF>& colours,
                    const std::vector<std::vector<size_t>>& shapes, int mode);

  // Paths.
  void BeginPath();
  void EndPath() { inPath = false; }
  void AbortPath();
  void CloseFigure();
  void DrawPath(bool fill, bool stroke);
  void ClipPath(int mode);

  // Clipping: rectangles in logical units, regions in device units of the reference device.
  void IntersectClipRect(double l, double t, double r, double b);
  void ExcludeClipRect(double l, double t, double r, double b);
  void SelectClipRects(const std::vector<std::vector<double>>& rects, int mode, bool logical);
  void ResetClip();
  void OffsetClip(double dx, double dy);

  // Text at a logical reference point; `options` as the record gives them (2 opaque,
  // 4 clipped, `box` the rectangle they use); `dx` logical advances, one a character.
  void Text(double x, double y, const std::u32string& text, UINT options, const double* box,
            const std::vector<double>* dx, const char* record);

  // A picture into a logical destination rectangle; the source rectangle is in the
  // picture's own pixels, counted from its top row.
  void Bitmap(double x, double y, double w, double h, const GdiBitmap& picture, LONG sx, LONG sy, LONG sw, LONG sh,
              DWORD rop, COLORREF transparent = 0xFFFFFFFF);
  void PatBlt(double x, double y, double w, double h, DWORD rop);
  // Source rectangle into a logical parallelogram (upper-left, upper-right, lower-left).
  void MappedBitmap(const GdiPointD (&corners)[3], const GdiBitmap& picture, LONG sx, LONG sy, LONG sw, LONG sh, DWORD rop,
                    const GdiBitmap* mask, LONG mx, LONG my, DWORD backRop);
  void AlphaBitmap(double x, double y, double w, double h, const GdiBitmap& picture, LONG sx, LONG sy, LONG sw, LONG sh,
                   int constantAlpha, bool sourceAlpha);

 private:
  struct Figure {
    std::vector<GdiPointD> points;  // canvas pixels
    bool closed = false;
  };
  struct State {
    int mapMode = 1;
    double winOrgX = 0, winOrgY = 0, winExtX = 1, winExtY = 1;
    double vpOrgX = 0, vpOrgY = 0, vpExtX = 1, vpExtY = 1;
    MfXform world;
    // A device context starts with GDI's stock objects: the black pen, the white brush and
    // the system font (the default font here).
    MfObject pen = MfObject::Solid(MfObject::Pen, RGB(0, 0, 0));
    MfObject brush = MfObject::Solid(MfObject::Brush, RGB(255, 255, 255));
    MfObject font;
    std::vector<COLORREF> palette;
    COLORREF textColor = 0;
    COLORREF bkColor = RGB(255, 255, 255);
    bool opaqueBk = true;
    UINT textAlign = 0;
    bool alternate = true;
    bool clockwise = false;
    double curX = 0, curY = 0;
    GdiCanvas::ClipArea clip;
  };

  GdiPointD Map(double x, double y) const;
  std::vector<GdiPointD> MapAll(const std::vector<GdiPointD>& points) const;
  // The logical-to-canvas transform as one affine map.
  MfXform Total() const;
  double ScaleX() const;
  double ScaleY() const;
  bool AxisAligned() const;
  void ApplyTools();
  void Emit(std::vector<Figure> figures, bool fill);
  void Extend(const std::vector<GdiPointD>& canvasPoints);
  std::vector<GdiPointD> RectContour(double l, double t, double r, double b) const;

  GdiCanvas& canvas;
  const DWORD& cancel;
  State state;
  std::vector<State> saved;
  // Reference device to canvas.
  double devOrgX = 0, devOrgY = 0, devScaleX = 1, devScaleY = 1;
  double pxPerMmX = 96 / 25.4, pxPerMmY = 96 / 25.4;
  bool inPath = false;
  bool figureOpen = false;
  std::vector<Figure> path;
  size_t pathPoints = 0;  // points of all the path's figures, kept as they are added
  size_t drawn = 0;
  size_t unplayed = 0;
  std::string firstUnplayed;
};

// Reads a device-independent bitmap (header, colour table, bits) bounded by the given byte
// ranges. `usage` 1 takes the colour table as 16-bit indices into `palette`. False for
// what it cannot read (compressed or cut short bits, unknown depths, over 16M pixels).
// `bottomUp` tells whether the file stored its rows from the bottom.
bool ReadMetafileDib(const BYTE* info, size_t infoBytes, const BYTE* bits, size_t bitsBytes, DWORD usage,
                     const std::vector<COLORREF>& palette, GdiBitmap& out, bool& bottomUp);

// The average colour of a pattern brush's picture, which stands in for the pattern.
COLORREF AverageColour(const GdiBitmap& pattern);

// A character of 8-bit metafile text (Windows code page 1252, the West-European default).
char32_t MetafileAnsiChar(BYTE c);

// Record players: each walks the records of its format and plays them on the player.
void PlayEmfRecords(const std::vector<BYTE>& data, MetafilePlayer& player);
void PlayWmfRecords(const std::vector<BYTE>& data, size_t first, MetafilePlayer& player);
