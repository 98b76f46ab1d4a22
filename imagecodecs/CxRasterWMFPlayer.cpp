/*
 * Plays metafile drawing calls onto a GdiCanvas, tracking the device-context state that the record
 * readers change. Each drawing method maps logical points through Total(), which joins the world
 * transform, the mapping mode's window/viewport scaling and the reference-device-to-canvas scaling
 * into one affine map. Shapes become Figures in canvas pixels. Outside a path bracket, Emit and
 * Extend draw them at once with the pen and brush set by ApplyTools. Between BeginPath and EndPath
 * they gather in `path` until DrawPath or ClipPath uses them. SaveDC/RestoreDC copy the whole
 * State, clip included, so the canvas clip is reinstated on restore.
 */
#include "imagecodecs/CxRasterWMFPlayer.h"

#include <algorithm>
#include <cmath>

#include "platform/GdiCurves.h"
#include "platform/GdiRegion.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Saved states kept at most; deeper saves are not remembered.
constexpr size_t kMaxSaved = 64;
// Points a path may gather.
constexpr size_t kMaxPathPoints = 1 << 22;
// Text drawn in the default font when the file selects none, in pixels.
constexpr double kDefaultCell = 16;

// Millimetres of one logical unit in the metric mapping modes 2 to 6.
double MmPerUnit(int mode) {
  // Unknown or non-metric modes return 1, but Total only calls this for modes 2 to 6. Example:
  // mode 2 at the default 96/25.4 ≈ 3.78 px per mm gives 0.378 canvas units per logical unit.
  switch (mode) {
    case 2: return 0.1;
    case 3: return 0.01;
    case 4: return 0.254;
    case 5: return 0.0254;
    case 6: return 25.4 / 1440;
    default: return 1;
  }
}

// Values at or above 1e12 in magnitude count as not finite, which keeps transforms away from sizes
// that lose all precision.
bool Finite(double v) { return std::isfinite(v) && std::fabs(v) < 1e12; }

// The upright box that holds the given corners: left, top, right, bottom.
struct UprightBox {
  double l, t, r, b;
};
// Expects at least one corner, since c[0] seeds the box. Example: corners (5,2) and (1,8) give
// l=1, t=2, r=5, b=8.
UprightBox BoxAround(const std::vector<GdiPointD>& c) {
  UprightBox box{c[0].x, c[0].y, c[0].x, c[0].y};
  for (const GdiPointD& p : c) {
    box.l = std::min(box.l, p.x);
    box.r = std::max(box.r, p.x);
    box.t = std::min(box.t, p.y);
    box.b = std::max(box.b, p.y);
  }
  return box;
}

}  // namespace

// Composes the transforms with `this` applied first, then `b`, because points are row vectors (see
// Apply). So A.Then(B).Apply(p) equals B.Apply(A.Apply(p)).
MfXform MfXform::Then(const MfXform& b) const {
  MfXform r;
  r.m11 = m11 * b.m11 + m12 * b.m21;
  r.m12 = m11 * b.m12 + m12 * b.m22;
  r.m21 = m21 * b.m11 + m22 * b.m21;
  r.m22 = m21 * b.m12 + m22 * b.m22;
  r.dx = dx * b.m11 + dy * b.m21 + b.dx;
  r.dy = dx * b.m12 + dy * b.m22 + b.dy;
  return r;
}

// Rejects transforms with non-finite or huge entries, and those whose determinant is near zero. A
// near-zero determinant would flatten everything into a line and make ScaleX/ScaleY meaningless.
bool MfXform::Sane() const {
  return Finite(m11) && Finite(m12) && Finite(m21) && Finite(m22) && Finite(dx) && Finite(dy) &&
         std::fabs(m11 * m22 - m12 * m21) > 1e-12;
}

// Enhanced-metafile setup: the bounds box in reference-device pixels stretches to the full canvas.
// Example: canvas 500 wide and bounds 1000 wide give devScaleX = 0.5. A zero width leaves the
// scale at 1 instead of dividing by zero. Non-positive or non-finite pixels-per-mm keep the 96 dpi
// default.
MetafilePlayer::MetafilePlayer(GdiCanvas& c, const DWORD& stop, double left, double top, double width, double height,
                               double mmX, double mmY)
    : canvas(c), cancel(stop) {
  devOrgX = left;
  devOrgY = top;
  devScaleX = width != 0 ? canvas.Width() / width : 1;
  devScaleY = height != 0 ? canvas.Height() / height : 1;
  if (mmX > 0 && std::isfinite(mmX)) pxPerMmX = mmX;
  if (mmY > 0 && std::isfinite(mmY)) pxPerMmY = mmY;
}

// Windows-metafile setup: devOrg stays 0 and devScale stays 1, so the canvas is the device. The
// anisotropic window/viewport pair then stretches the picture box onto the canvas size.
MetafilePlayer::MetafilePlayer(GdiCanvas& c, const DWORD& stop, double left, double top, double width, double height)
    : canvas(c), cancel(stop) {
  // The canvas is the viewport of an anisotropic mapping whose window is the picture's box.
  state.mapMode = 8;
  state.winOrgX = left;
  state.winOrgY = top;
  state.winExtX = width != 0 ? width : 1;
  state.winExtY = height != 0 ? height : 1;
  state.vpExtX = canvas.Width();
  state.vpExtY = canvas.Height();
}

// Counts every unplayable record but keeps only the first one's name, for reporting.
void MetafilePlayer::Unplayed(const std::string& name) {
  if (unplayed++ == 0) firstUnplayed = name;
}

void MetafilePlayer::SetWindowExt(double x, double y) {
  // A zero extent is ignored, because Total divides viewport extents by window extents.
  if (x == 0 || y == 0) return;
  state.winExtX = x;
  state.winExtY = y;
}

void MetafilePlayer::SetViewportExt(double x, double y) {
  // A zero extent is ignored so that later window/viewport ratios keep a usable scale.
  if (x == 0 || y == 0) return;
  state.vpExtX = x;
  state.vpExtY = y;
}

void MetafilePlayer::ScaleWindowExt(double xn, double xd, double yn, double yd) {
  // Scales the current extent by num/den. A zero denominator leaves it unchanged, and SetWindowExt
  // then rejects a zero result. Example: extent 100 with 3/2 becomes 150.
  if (xd == 0 || yd == 0) return;
  SetWindowExt(state.winExtX * xn / xd, state.winExtY * yn / yd);
}

void MetafilePlayer::ScaleViewportExt(double xn, double xd, double yn, double yd) {
  // Same rule as ScaleWindowExt, applied to the viewport extent.
  if (xd == 0 || yd == 0) return;
  SetViewportExt(state.vpExtX * xn / xd, state.vpExtY * yn / yd);
}

// Mode 2 puts `x` before the current world transform and mode 3 after it. Unknown modes change
// nothing. A result that fails Sane is dropped, and the old transform stays.
void MetafilePlayer::ModifyWorld(const MfXform& x, int mode) {
  MfXform result = state.world;
  switch (mode) {
    case 1: result = MfXform{}; break;
    case 2: result = x.Then(state.world); break;
    case 3: result = state.world.Then(x); break;
    case 4: result = x; break;
    default: return;
  }
  if (result.Sane()) state.world = result;
}

// Builds the logical-to-canvas map. It applies the world transform, then the page mapping, then
// the reference-device-to-canvas scaling.
MfXform MetafilePlayer::Total() const {
  const State& s = state;
  double sx = 1, sy = 1;
  // Metric modes use a fixed physical size per unit. The y scale is negative, so logical y grows
  // upward on the canvas.
  if (s.mapMode >= 2 && s.mapMode <= 6) {
    sx = pxPerMmX * MmPerUnit(s.mapMode);
    sy = -pxPerMmY * MmPerUnit(s.mapMode);
  } else if (s.mapMode == 7 || s.mapMode == 8) {
    sx = s.vpExtX / s.winExtX;
    sy = s.vpExtY / s.winExtY;
    // Isotropic mode keeps each axis's sign but uses the smaller magnitude on both axes. Example:
    // viewport 200x100 over window 100x100 gives sx=2, sy=1, and both become 1.
    if (s.mapMode == 7) {
      const double m = std::min(std::fabs(sx), std::fabs(sy));
      sx = std::copysign(m, sx);
      sy = std::copysign(m, sy);
    }
  }
  // page -> device: (p - winOrg) * s + vpOrg; device -> canvas: (d - devOrg) * devScale.
  MfXform page;
  page.m11 = sx * devScaleX;
  page.m22 = sy * devScaleY;
  // Expands (x - winOrg)*s + vpOrg - devOrg, times devScale, into a single offset so the page
  // mapping is one affine step.
  page.dx = ((-s.winOrgX) * sx + s.vpOrgX - devOrgX) * devScaleX;
  page.dy = ((-s.winOrgY) * sy + s.vpOrgY - devOrgY) * devScaleY;
  return s.world.Then(page);
}

GdiPointD MetafilePlayer::Map(double x, double y) const { return Total().Apply(x, y); }

std::vector<GdiPointD> MetafilePlayer::MapAll(const std::vector<GdiPointD>& points) const {
  const MfXform t = Total();
  std::vector<GdiPointD> out;
  out.reserve(points.size());
  for (const GdiPointD& p : points) out.push_back(t.Apply(p.x, p.y));
  return out;
}

// Length of the transformed logical x unit vector, so rotation does not change it. Used to scale
// widths, radii and text advances to canvas pixels.
double MetafilePlayer::ScaleX() const {
  const MfXform t = Total();
  return std::hypot(t.m11, t.m12);
}

// Length of the transformed logical y unit vector. It is always positive even when the mapping
// flips y.
double MetafilePlayer::ScaleY() const {
  const MfXform t = Total();
  return std::hypot(t.m21, t.m22);
}

// True when the mapping only scales and translates. In that case a logical rectangle stays an
// upright rectangle on the canvas, and the canvas's own Rectangle/Ellipse can be used.
bool MetafilePlayer::AxisAligned() const {
  const MfXform t = Total();
  return t.m12 == 0 && t.m21 == 0;
}

COLORREF MetafilePlayer::Resolve(COLORREF color) const {
  // A top byte of 1 marks a palette index in the low 16 bits. Example: 0x01000005 resolves to
  // palette[5], and an index past the palette gives black. Any other colour just drops its top
  // byte.
  if ((color >> 24) == 1) {
    const size_t i = color & 0xFFFF;
    return i < state.palette.size() ? state.palette[i] : RGB(0, 0, 0);
  }
  return color & 0xFFFFFF;
}

void MetafilePlayer::ApplyTools() {
  const MfObject& pen = state.pen;
  double w = 1;
  // Geometric pens scale with the geometric mean of the two axis scales. Example: width 3 with
  // scales 2 and 2 gives 6, which rounds through +0.5 to 6. Cosmetic and zero-width pens stay one
  // pixel wide.
  if (!pen.cosmetic && pen.width > 0) w = pen.width * std::sqrt(ScaleX() * ScaleY());
  const int width = std::isfinite(w) ? static_cast<int>(std::clamp(w + 0.5, 1.0, 64.0)) : 1;
  canvas.SetPen(pen.visible, Resolve(pen.color), width);
  canvas.SetPenStyle(width == 1 ? pen.style : 0);  // wide pens of the interface draw solid
  canvas.SetBrush(state.brush.visible, Resolve(state.brush.color));
  canvas.SetBrushHatch(state.brush.hatch, Resolve(state.bkColor), state.opaqueBk);
  canvas.SetAlternateFill(state.alternate);
}

void MetafilePlayer::SaveDC() {
  // Saves past kMaxSaved are silently dropped, which bounds memory for files that only ever save.
  if (saved.size() < kMaxSaved) saved.push_back(state);
}

void MetafilePlayer::RestoreDC(long relative) {
  // A zero relative value or an empty stack restores nothing.
  if (saved.empty() || relative == 0) return;
  // Negative: that many states back; positive: the n-th state saved.
  long index = relative < 0 ? static_cast<long>(saved.size()) + relative : relative - 1;
  if (index < 0 || index >= static_cast<long>(saved.size())) return;
  state = saved[static_cast<size_t>(index)];
  saved.resize(static_cast<size_t>(index));
  // The canvas clip is not part of State's copy on the canvas side, so it is pushed back to match
  // the restored state.
  canvas.SetClip(state.clip);
}

// A selected region replaces the clip, with its rectangles taken in logical units. Other kinds
// change nothing.
void MetafilePlayer::Select(const MfObject& o) {
  switch (o.kind) {
    case MfObject::Pen: state.pen = o; break;
    case MfObject::Brush: state.brush = o; break;
    case MfObject::Font: state.font = o; break;
    case MfObject::Palette: state.palette = o.palette; break;
    case MfObject::Region: SelectClipRects(o.rects, RGN_COPY, true); break;
    default: break;
  }
}

// ---- figures -------------------------------------------------------------------------

void MetafilePlayer::Emit(std::vector<Figure> figures, bool fill) {
  // Inside a path nothing is drawn. Figures are stored whole until the point cap would be passed,
  // and the remaining figures are dropped. No figure stays open, so a following LineTo starts a
  // new one.
  if (inPath) {
    for (Figure& f : figures) {
      if (pathPoints + f.points.size() > kMaxPathPoints) break;
      pathPoints += f.points.size();
      path.push_back(std::move(f));
    }
    figureOpen = false;
    return;
  }
  // Fills go under strokes. Only closed figures are filled, and each closed figure gets an extra
  // segment back to its first point.
  Drew();
  ApplyTools();
  if (fill) {
    GdiContours contours;
    for (const Figure& f : figures)
      if (f.closed) contours.push_back(f.points);
    canvas.FillContours(contours);
  }
  for (const Figure& f : figures) {
    canvas.Polyline(f.points);
    if (f.closed && f.points.size() > 1) canvas.Polyline({f.points.back(), f.points.front()});
  }
}

void MetafilePlayer::Extend(const std::vector<GdiPointD>& points) {
  // The current position is mapped first because every extension starts there.
  const GdiPointD from = Map(state.curX, state.curY);
  if (inPath) {
    // Starts a new path figure at the current position when none is open (after MoveTo, Emit or
    // CloseFigure).
    if (!figureOpen || path.empty()) {
      path.push_back(Figure{{from}, false});
      ++pathPoints;
      figureOpen = true;
    }
    std::vector<GdiPointD>& target = path.back().points;
    // Appended points are capped by the open figure's own size, and the rest are dropped.
    const size_t room = kMaxPathPoints > target.size() ? kMaxPathPoints - target.size() : 0;
    const size_t taken = std::min(room, points.size());
    target.insert(target.end(), points.begin(), points.begin() + static_cast<long>(taken));
    pathPoints += taken;
    return;
  }
  // Outside a path the segment from the current position through the points is stroked at once.
  Drew();
  ApplyTools();
  std::vector<GdiPointD> line;
  line.reserve(points.size() + 1);
  line.push_back(from);
  line.insert(line.end(), points.begin(), points.end());
  canvas.Polyline(line);
}

void MetafilePlayer::MoveTo(double x, double y) {
  state.curX = x;
  state.curY = y;
  // Ends any open path figure, so the next LineTo begins a new figure at this point.
  figureOpen = false;
}

void MetafilePlayer::LineTo(double x, double y) {
  // The end point is stored as logical coordinates after mapping, so later changes to the mapping
  // apply to the next segment.
  Extend({Map(x, y)});
  state.curX = x;
  state.curY = y;
}

void MetafilePlayer::Polyline(const std::vector<GdiPointD>& points) {
  if (points.empty()) return;
  // Polyline is a new open figure and does not use or move the current position.
  Emit({Figure{MapAll(points), false}}, false);
}

void MetafilePlayer::PolylineTo(const std::vector<GdiPointD>& points) {
  if (points.empty()) return;
  Extend(MapAll(points));
  // The current position takes the last logical point, not the mapped one.
  state.curX = points.back().x;
  state.curY = points.back().y;
}

void MetafilePlayer::Polygons(const std::vector<std::vector<GdiPointD>>& polygons) {
  std::vector<Figure> figures;
  for (const auto& p : polygons)
    if (!p.empty()) figures.push_back(Figure{MapAll(p), true});
  // Empty polygons are skipped, and nothing is emitted if none remain.
  if (!figures.empty()) Emit(std::move(figures), true);
}

void MetafilePlayer::Polylines(const std::vector<std::vector<GdiPointD>>& lines) {
  std::vector<Figure> figures;
  for (const auto& p : lines)
    if (!p.empty()) figures.push_back(Figure{MapAll(p), false});
  if (!figures.empty()) Emit(std::move(figures), false);
}

void MetafilePlayer::PolyBezier(const std::vector<GdiPointD>& points, bool fromCurrent) {
  // With fromCurrent the current position becomes the first control point of the first piece.
  std::vector<GdiPointD> device = MapAll(points);
  if (fromCurrent) device.insert(device.begin(), Map(state.curX, state.curY));
  // Fewer than four points make no whole cubic piece, so nothing is drawn and the current position
  // stays.
  if (device.size() < 4) return;
  std::vector<GdiPointD> flat;
  // Each piece shares its end point with the next piece's start. Flattening stops starting new
  // pieces once the cap is reached.
  for (size_t i = 0; i + 3 < device.size() && flat.size() < kMaxPathPoints; i += 3)
    GdiFlattenBezier(flat, device[i], device[i + 1], device[i + 2], device[i + 3]);
  // Leftover points that do not make a whole piece are ignored. Example: 8 device points give 1 +
  // 7/3*3 = 7 used points.
  const size_t used = 1 + (device.size() - 1) / 3 * 3;  // points that end a whole piece
  if (fromCurrent) {
    Extend(flat);
    // device has the current point inserted at the front, so its index used-1 is points[used-2],
    // the last end point actually reached.
    const GdiPointD& last = points[used - 2];
    state.curX = last.x;
    state.curY = last.y;
    return;
  }
  // GdiFlattenBezier output does not include the first start point here, so it is added before
  // emitting.
  flat.insert(flat.begin(), device.front());
  Emit({Figure{std::move(flat), false}}, false);
}

std::vector<GdiPointD> MetafilePlayer::RectContour(double l, double t, double r, double b) const {
  return {Map(l, t), Map(r, t), Map(r, b), Map(l, b)};
}

void MetafilePlayer::Rectangle(double l, double t, double r, double b) {
  // The axis-aligned fast path outside a path draws the normalized box directly. Otherwise the
  // four mapped corners form a closed figure, which also keeps a turned rectangle's shape.
  if (!inPath && AxisAligned()) {
    const UprightBox box = BoxAround({Map(l, t), Map(r, b)});
    Drew();
    ApplyTools();
    canvas.Rectangle(box.l, box.t, box.r, box.b);
    return;
  }
  Emit({Figure{RectContour(l, t, r, b), true}}, true);
}

void MetafilePlayer::RoundRect(double l, double t, double r, double b, double w, double h) {
  // The corners are normalized and the corner radii limited to half the box. Example: a 10x4 box
  // with w=h=8 gives rx=4, ry=2.
  const double x0 = std::min(l, r), x1 = std::max(l, r), y0 = std::min(t, b), y1 = std::max(t, b);
  const double rx = std::min(std::fabs(w) / 2, (x1 - x0) / 2), ry = std::min(std::fabs(h) / 2, (y1 - y0) / 2);
  // The larger of the two radii in canvas pixels sets how finely GdiArcPoints divides each
  // quarter.
  const double dev = std::max(rx * ScaleX(), ry * ScaleY());
  std::vector<GdiPointD> outline;
  // The four corner-arc centres, each inset by the radii, taken in the order matching the start
  // angles k·π/2.
  const double cx[4] = {x1 - rx, x0 + rx, x0 + rx, x1 - rx}, cy[4] = {y0 + ry, y0 + ry, y1 - ry, y1 - ry};
  for (int k = 0; k < 4; ++k) {
    const std::vector<GdiPointD> quarter = GdiArcPoints(cx[k], cy[k], rx, ry, k * kPi / 2, kPi / 2, dev);
    outline.insert(outline.end(), quarter.begin(), quarter.end());
  }
  Emit({Figure{MapAll(outline), true}}, true);
}

void MetafilePlayer::Ellipse(double l, double t, double r, double b) {
  // Same fast path as Rectangle. A path or a turned mapping uses a polygonal ring instead.
  if (!inPath && AxisAligned()) {
    const UprightBox box = BoxAround({Map(l, t), Map(r, b)});
    Drew();
    ApplyTools();
    canvas.Ellipse(box.l, box.t, box.r, box.b);
    return;
  }
  const double rx = std::fabs(r - l) / 2, ry = std::fabs(b - t) / 2;
  std::vector<GdiPointD> ring =
      GdiArcPoints((l + r) / 2, (t + b) / 2, rx, ry, 0, 2 * kPi, std::max(rx * ScaleX(), ry * ScaleY()));
  // A full turn ends at its start angle. The last point is dropped because the figure is marked
  // closed and Emit draws the closing edge.
  if (!ring.empty()) ring.pop_back();
  Emit({Figure{MapAll(ring), true}}, true);
}

void MetafilePlayer::Arc(double l, double t, double r, double b, double xs, double ys, double xe, double ye, int kind) {
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = std::fabs(r - l) / 2, ry = std::fabs(b - t) / 2;
  // Start and end angles come from the radial points xs,ys and xe,ye. The sweep direction follows
  // SetArcDirection.
  const double start = GdiRadialAngle(cx, cy, rx, ry, xs, ys);
  const double end = GdiRadialAngle(cx, cy, rx, ry, xe, ye);
  const double sweep = GdiArcSweep(start, end, state.clockwise);
  std::vector<GdiPointD> points = GdiArcPoints(cx, cy, rx, ry, start, sweep, std::max(rx * ScaleX(), ry * ScaleY()));
  if (points.empty()) return;
  // Kind 3 joins on from the current position with a line to the arc's start, then moves the
  // current position to the arc's end.
  if (kind == 3) {
    const GdiPointD last = points.back();
    Extend(MapAll(points));
    state.curX = last.x;
    state.curY = last.y;
    return;
  }
  // A pie adds the centre, so closing the figure draws both radii. A chord closes straight from
  // end to start.
  if (kind == 2) points.push_back({cx, cy});
  Emit({Figure{MapAll(points), kind != 0}}, kind != 0);
}

void MetafilePlayer::AngleArc(double x, double y, double r, double startDegrees, double sweepDegrees) {
  // Rejects non-finite or huge input before any trigonometry.
  if (!Finite(r) || !Finite(startDegrees) || !Finite(sweepDegrees)) return;
  // The sweep is limited to ten turns either way, which bounds the point count.
  const double sweep = std::clamp(sweepDegrees, -3600.0, 3600.0) * kPi / 180;
  const std::vector<GdiPointD> points =
      GdiArcPoints(x, y, std::fabs(r), std::fabs(r), startDegrees * kPi / 180, sweep, std::fabs(r) * ScaleX());
  if (points.empty()) return;
  // As in GDI's angle arc, Extend first draws a line from the current position to the arc's start.
  Extend(MapAll(points));
  state.curX = points.back().x;
  state.curY = points.back().y;
}

void MetafilePlayer::SetPixel(double x, double y, COLORREF color) {
  // Counted as drawn even though no tools are set, because a pixel uses only its own colour.
  Drew();
  const GdiPointD p = Map(x, y);
  canvas.SetPixel(p.x, p.y, Resolve(color));
}

void MetafilePlayer::FillRects(const std::vector<std::vector<double>>& rects, const MfObject* brush) {
  GdiContours contours;
  // Each rectangle needs at least four values; they are mapped as four corners, so turned mappings
  // fill the true shape.
  for (const auto& r : rects) contours.push_back(RectContour(r[0], r[1], r[2], r[3]));
  Drew();
  ApplyTools();
  // A given brush overrides the selected one for this fill only. The selected brush returns on the
  // next ApplyTools.
  if (brush) {
    canvas.SetBrush(brush->visible, Resolve(brush->color));
    canvas.SetBrushHatch(brush->hatch, Resolve(state.bkColor), state.opaqueBk);
  }
  canvas.FillContours(contours);
}

void MetafilePlayer::InvertRects(const std::vector<std::vector<double>>& rects) {
  Drew();
  for (const auto& r : rects) {
    // Maps only two corners, so a turned mapping inverts their upright span, and a flipped axis
    // gives a negative width or height.
    const GdiPointD a = Map(r[0], r[1]), c = Map(r[2], r[3]);
    canvas.PatBlt(a.x, a.y, c.x - a.x, c.y - a.y, DSTINVERT);
  }
}

void MetafilePlayer::FrameRects(const std::vector<std::vector<double>>& rects, const MfObject& brush, double w, double h) {
  std::vector<std::vector<double>> strips;
  for (const auto& r : rects) {
    // The frame is built from four strips inside the normalized rectangle, with widths limited to
    // half its size. Example: 0,0,10,10 with w=2, h=3 gives top 0..3, bottom 7..10, left x 0..2
    // and right x 8..10, each over y 3..7.
    const double l = std::min(r[0], r[2]), t = std::min(r[1], r[3]), rr = std::max(r[0], r[2]), b = std::max(r[1], r[3]);
    const double sw = std::min(std::fabs(w), (rr - l) / 2), sh = std::min(std::fabs(h), (b - t) / 2);
    strips.push_back({l, t, rr, t + sh});
    strips.push_back({l, b - sh, rr, b});
    strips.push_back({l, t + sh, l + sw, b - sh});
    strips.push_back({rr - sw, t + sh, rr, b - sh});
  }
  FillRects(strips, &brush);
}

void MetafilePlayer::PolyDraw(const std::vector<GdiPointD>& points, const std::vector<BYTE>& kinds) {
  // Points and kinds must pair up one to one, or nothing is drawn.
  if (points.size() != kinds.size()) return;
  GdiPointD start{state.curX, state.curY};
  // Stopped is checked at each step so a cancel or an exhausted canvas ends long inputs early.
  for (size_t i = 0; i < points.size() && !Stopped(); ++i) {
    const BYTE kind = kinds[i] & 6;
    if (kind == 6) {
      MoveTo(points[i].x, points[i].y);
      start = points[i];
    } else if (kind == 2) {
      LineTo(points[i].x, points[i].y);
    } else if (kind == 4 && i + 2 < points.size()) {
      PolyBezier({points[i], points[i + 1], points[i + 2]}, true);
      i += 2;
    }
    // The close bit is read from the last point used, which is the piece's end point after a
    // Bezier.
    if (kinds[i] & 1) {
      // Closing draws back to the figure's start, inside a path or not.
      LineTo(start.x, start.y);
      CloseFigure();
    }
  }
}

void MetafilePlayer::FloodFill(double x, double y, COLORREF color, int mode) {
  Drew();
  ApplyTools();
  const GdiPointD p = Map(x, y);
  // Mode 1 fills the area of the given colour. Mode 0 fills out to a border of that colour.
  canvas.FloodFill(p.x, p.y, Resolve(color), mode == 1);
}

void MetafilePlayer::GradientFill(const std::vector<GdiPointD>& vertices, const std::vector<COLORREF>& colours,
                                  const std::vector<std::vector<size_t>>& shapes, int mode) {
  Drew();
  const std::vector<GdiPointD> device = MapAll(vertices);
  for (const auto& shape : shapes) {
    if (Stopped()) return;
    bool valid = true;
    // A shape naming any vertex that lacks a point or a colour is skipped whole.
    for (size_t v : shape) valid = valid && v < device.size() && v < colours.size();
    if (!valid) continue;
    if (mode == 2 && shape.size() == 3) {
      const GdiPointD p[3] = {device[shape[0]], device[shape[1]], device[shape[2]]};
      const COLORREF c[3] = {colours[shape[0]], colours[shape[1]], colours[shape[2]]};
      canvas.GradientTriangle(p, c);
    } else if (mode != 2 && shape.size() == 2) {
      const GdiPointD& a = device[shape[0]];
      const GdiPointD& b = device[shape[1]];
      // The first vertex's colour sits at its own side of the rectangle.
      const bool vertical = mode == 1;
      // Example: a vertical rectangle from a.y=50 down to b.y=10 is not forward, so b's colour
      // goes at the top edge.
      const bool forward = vertical ? a.y <= b.y : a.x <= b.x;
      const COLORREF c0 = forward ? colours[shape[0]] : colours[shape[1]];
      const COLORREF c1 = forward ? colours[shape[1]] : colours[shape[0]];
      canvas.GradientRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), c0, c1, vertical);
    }
  }
}

// ---- paths ---------------------------------------------------------------------------

void MetafilePlayer::BeginPath() {
  // A new bracket discards any earlier path, including one ended but never drawn.
  path.clear();
  pathPoints = 0;
  inPath = true;
  figureOpen = false;
}

void MetafilePlayer::AbortPath() {
  path.clear();
  pathPoints = 0;
  inPath = false;
  figureOpen = false;
}

void MetafilePlayer::CloseFigure() {
  // Marks the last figure closed so DrawPath strokes its closing edge, and a later segment starts
  // a new figure.
  if (inPath && !path.empty()) path.back().closed = true;
  figureOpen = false;
}

void MetafilePlayer::DrawPath(bool fill, bool stroke) {
  // A path can only be used after EndPath. Swapping empties `path`, so the path is used once.
  if (inPath) return;
  std::vector<Figure> figures;
  figures.swap(path);
  pathPoints = 0;
  if (figures.empty()) return;
  Drew();
  ApplyTools();
  if (fill) {
    GdiContours contours;
    for (const Figure& f : figures) contours.push_back(f.points);  // filling closes every figure
    canvas.FillContours(contours);
  }
  if (!stroke) return;
  for (const Figure& f : figures) {
    canvas.Polyline(f.points);
    if (f.closed && f.points.size() > 1) canvas.Polyline({f.points.back(), f.points.front()});
  }
}

void MetafilePlayer::ClipPath(int mode) {
  // The path is used once here too. The combined clip is saved in the state so SaveDC/RestoreDC
  // carry it.
  if (inPath) return;
  GdiContours contours;
  for (const Figure& f : path) contours.push_back(f.points);
  path.clear();
  pathPoints = 0;
  canvas.CombineClip(contours, state.alternate, mode);
  state.clip = canvas.Clip();
}

// ---- clipping ------------------------------------------------------------------------

void MetafilePlayer::IntersectClipRect(double l, double t, double r, double b) {
  // The rectangle is mapped as four corners, and CombineClip uses the alternate fill rule for it.
  canvas.CombineClip({RectContour(l, t, r, b)}, true, RGN_AND);
  state.clip = canvas.Clip();
}

void MetafilePlayer::ExcludeClipRect(double l, double t, double r, double b) {
  canvas.CombineClip({RectContour(l, t, r, b)}, true, RGN_DIFF);
  state.clip = canvas.Clip();
}

void MetafilePlayer::SelectClipRects(const std::vector<std::vector<double>>& rects, int mode, bool logical) {
  GdiContours contours;
  for (const auto& r : rects) {
    if (logical) {
      contours.push_back(RectContour(r[0], r[1], r[2], r[3]));
      continue;
    }
    // Device rectangles skip the mapping and only take the reference-device-to-canvas step.
    // Example: r[0]=100, devOrgX=50, devScaleX=2 gives x=100.
    const double l = (r[0] - devOrgX) * devScaleX, t = (r[1] - devOrgY) * devScaleY;
    const double rr = (r[2] - devOrgX) * devScaleX, b = (r[3] - devOrgY) * devScaleY;
    contours.push_back({{l, t}, {rr, t}, {rr, b}, {l, b}});
  }
  canvas.CombineClip(contours, true, mode);
  state.clip = canvas.Clip();
}

void MetafilePlayer::OffsetClip(double dx, double dy) {
  const MfXform t = Total();
  // Only the linear part of Total is used, because an offset is a displacement and the transform's
  // translation must not apply to it.
  canvas.OffsetClip(dx * t.m11 + dy * t.m21, dx * t.m12 + dy * t.m22);
  state.clip = canvas.Clip();
}

void MetafilePlayer::ResetClip() {
  // Clears both the canvas clip and the saved copy, so a later RestoreDC of this state also leaves
  // the canvas unclipped.
  canvas.SetClip(nullptr);
  state.clip = nullptr;
}

// ---- text and pictures ---------------------------------------------------------------

void MetafilePlayer::Text(double x, double y, const std::u32string& text, UINT options, const double* box,
                          const std::vector<double>* dx, const char* record) {
  const MfObject& f = state.font;
  GdiFontSpec spec;
  // A default font (height 0) uses kDefaultCell in canvas pixels without mapping. Otherwise the
  // logical height is scaled along the mapped y axis.
  spec.height = f.height == 0 ? kDefaultCell : f.height * ScaleY();
  spec.weight = f.weight;
  spec.italic = f.italic;
  spec.underline = f.underline;
  spec.strikeout = f.strikeout;
  spec.face = f.face;
  // The baseline follows the logical x axis as the mapping turns it, then the escapement;
  // a mapping that flips y still shows text upright.
  const MfXform t = Total();
  // Only the x axis direction sets the turn, so a y flip leaves text upright. Example: escapement
  // 900 on an unrotated mapping gives 90 degrees.
  const double turn = std::atan2(-t.m12, t.m11) * 180 / kPi;
  spec.angle = (Finite(f.escapement) ? f.escapement / 10 : 0) + (Finite(turn) ? turn : 0);
  canvas.SetFont(spec);
  // When the canvas cannot draw text, the record is reported and nothing else happens, so it is
  // not counted in Drew.
  if (!canvas.CanDrawText()) {
    Unplayed(record);
    return;
  }
  Drew();
  // The clip is kept so the clip added for option 4 applies to this text only. It is restored just
  // before the end.
  const GdiCanvas::ClipArea before = canvas.Clip();
  if (box && (options & 2)) {
    canvas.SetBrush(true, Resolve(state.bkColor));
    canvas.SetBrushHatch(-1, 0, false);
    canvas.FillContours({RectContour(box[0], box[1], box[2], box[3])});
  }
  if (box && (options & 4)) canvas.CombineClip({RectContour(box[0], box[1], box[2], box[3])}, true, RGN_AND);
  // With TA_UPDATECP the text starts at the current position and the given point is ignored.
  const bool fromCurrent = (state.textAlign & TA_UPDATECP) != 0;
  const GdiPointD at = fromCurrent ? Map(state.curX, state.curY) : Map(x, y);
  std::vector<double> advances;
  if (dx) {
    const double s = ScaleX();
    for (double d : *dx) advances.push_back(d * s);
  }
  const double run = canvas.Text(at.x, at.y, text, Resolve(state.textColor), state.textAlign,
                                 state.opaqueBk && !(options & 2), Resolve(state.bkColor), dx ? &advances : nullptr);
  canvas.SetClip(before);
  // The run width in canvas pixels is turned back into logical x to advance the current position.
  // Example: 40 px at ScaleX 2 gives 20 units.
  if (fromCurrent && ScaleX() > 0) state.curX += run / ScaleX();
}

void MetafilePlayer::Bitmap(double x, double y, double w, double h, const GdiBitmap& picture, LONG sx, LONG sy, LONG sw,
                            LONG sh, DWORD rop, COLORREF transparent) {
  Drew();
  ApplyTools();
  // The canvas stretches only into upright boxes, so a turned destination uses its bounding box
  // instead.
  if (!AxisAligned()) {
    // A turned picture is drawn into the box that holds its turned corners.
    const UprightBox box = BoxAround(RectContour(x, y, x + w, y + h));
    canvas.StretchBitmap(box.l, box.t, box.r - box.l, box.b - box.t, picture, sx, sy, sw, sh, rop, transparent);
    return;
  }
  const GdiPointD a = Map(x, y), c = Map(x + w, y + h);
  canvas.StretchBitmap(a.x, a.y, c.x - a.x, c.y - a.y, picture, sx, sy, sw, sh, rop, transparent);
}

void MetafilePlayer::AlphaBitmap(double x, double y, double w, double h, const GdiBitmap& picture, LONG sx, LONG sy,
                                 LONG sw, LONG sh, int constantAlpha, bool sourceAlpha) {
  Drew();
  // c[0] and c[2] are the mapped (x,y) and (x+w,y+h) corners. Their difference may be negative
  // when an axis is flipped.
  const std::vector<GdiPointD> c = RectContour(x, y, x + w, y + h);
  if (AxisAligned()) {
    canvas.AlphaBitmap(c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y, picture, sx, sy, sw, sh, constantAlpha, sourceAlpha);
    return;
  }
  const UprightBox box = BoxAround(c);
  canvas.AlphaBitmap(box.l, box.t, box.r - box.l, box.b - box.t, picture, sx, sy, sw, sh, constantAlpha, sourceAlpha);
}

void MetafilePlayer::MappedBitmap(const GdiPointD (&corners)[3], const GdiBitmap& picture, LONG sx, LONG sy, LONG sw,
                                  LONG sh, DWORD rop, const GdiBitmap* mask, LONG mx, LONG my, DWORD backRop) {
  Drew();
  ApplyTools();
  // Each of the three corners is mapped on its own, so the parallelogram follows any world
  // transform.
  const GdiPointD device[3] = {Map(corners[0].x, corners[0].y), Map(corners[1].x, corners[1].y),
                               Map(corners[2].x, corners[2].y)};
  canvas.MappedBitmap(device, picture, sx, sy, sw, sh, rop, mask, mx, my, backRop);
}

void MetafilePlayer::PatBlt(double x, double y, double w, double h, DWORD rop) {
  Drew();
  ApplyTools();
  // Only two corners are mapped, so the pattern fills the upright span between them.
  const GdiPointD a = Map(x, y), c = Map(x + w, y + h);
  canvas.PatBlt(a.x, a.y, c.x - a.x, c.y - a.y, rop);
}

char32_t MetafileAnsiChar(BYTE c) {
  // 0x80..0x9F hold typographic marks in this code page; 0 stands for unassigned bytes.
  static const char16_t kHigh[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                     0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                     0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
  // Bytes 0x80 to 0x9F with a non-zero table entry take that entry. Every other byte, including
  // entries that hold 0, keeps its own value as the code point.
  if (c >= 0x80 && c < 0xA0 && kHigh[c - 0x80]) return kHigh[c - 0x80];
  return c;
}
