// The exported face of the library: each entry checks its arguments once, before anything
// is written, and keeps every exception inside, since a C host cannot catch one.
#include "miflib/Mirolet.h"

#include <cmath>
#include <cstdint>

#include "miflib/CLocaleScope.h"
#include "miflib/MifPair.h"
#include "miflib/ReportHook.h"

using namespace mirolet;

namespace {

// Runs one object writer: -1 when refused (the writer returns false before writing) or
// when a write failed during the call; failures stay remembered for CloseMidMif. The id
// goes into a 32-bit integer column, so a wider one is refused rather than clipped by
// every reader.
template <typename Body>
int Guard(void* handle, long id, Body body) {
  // The id is checked before the handle is touched, so a refused id leaves the pair's failure
  // state unchanged.
  if (!handle || id < INT32_MIN || id > INT32_MAX) return -1;
  CMifHandle& pair = *static_cast<CMifHandle*>(handle);
  bool failedBefore = pair.failed;
  try {
    // Set before any write so that "%f" prints a decimal point. Its destructor restores the
    // thread's locale even when the body throws.
    CLocaleScope cLocale;
    // failed is cleared so that the return reflects only this call's writes. The stored flag is
    // then set to the OR of the old and new states, so CloseMidMif still sees any earlier failure.
    // Example: an earlier failure plus a clean call returns 0 and leaves failed true.
    pair.failed = false;
    bool accepted = body(pair);
    bool failedNow = pair.failed;
    pair.failed = failedBefore || failedNow;
    return accepted && !failedNow ? 0 : -1;
  } catch (...) {
    // Any exception marks the pair failed, so CloseMidMif will return -1.
    pair.failed = true;
    return -1;
  }
}

// MIF has no spelling for infinity or NaN, and one such number in the bounds spoils the
// whole pair for its readers: an object with one is refused before anything is written.
bool Finite(sZunDoubleCoord p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// n of 0 or below gives true; callers check n against kFewestVertices first.
bool AllFinite(long n, const sZunDoubleCoord* pts) {
  for (long i = 0; i < n; ++i) {
    if (!Finite(pts[i])) return false;
  }
  return true;
}

// Without a pen the .mid colour column is 0.
int32_t ColourOf(const sZunPen* pen) { return pen ? pen->color : 0; }

void PenClause(CMifHandle& pair, const sZunPen* pen) {
  if (pen) MifLine(pair, Format("Pen (%d,%d,%d)", pen->width, pen->pattern, pen->color));
}

void BrushClause(CMifHandle& pair, const sZunBrush* brush) {
  if (brush)
    MifLine(pair, Format("Brush (%d,%d,%d)", brush->pattern, brush->foreColor, brush->backColor));
}

// Each vertex goes to the .mif and widens the bounds in the same pass.
void Vertices(CMifHandle& pair, long n, const sZunDoubleCoord* pts) {
  for (long i = 0; i < n; ++i) {
    MifVertexLine(pair, pts[i].x, pts[i].y);
    Widen(pair, pts[i].x, pts[i].y);
  }
}

// Only the two corners widen the bounds, so an arc, rectangle or ellipse adds its box to the
// bounds.
void Corners(CMifHandle& pair, sZunDoubleCoord c1, sZunDoubleCoord c2) {
  Widen(pair, c1.x, c1.y);
  Widen(pair, c2.x, c2.y);
}

// MIF readers reject a Pline or Region of one vertex, and with it every object after it in
// the pair, so such an object is refused.
constexpr long kFewestVertices = 2;

bool Polyline(CMifHandle& pair, long id, long n, const sZunDoubleCoord* pts, const sZunPen* pen,
              int smooth, std::optional<double> height) {
  // Every check runs before MidRow, so a refused polyline writes to neither file.
  if (!pts || n < kFewestVertices || !AllFinite(n, pts)) return false;
  if (height && !std::isfinite(*height)) return false;
  MidRow(pair, id, ColourOf(pen), height);
  MifLine(pair, Format("Pline %ld", n));
  Vertices(pair, n, pts);
  PenClause(pair, pen);
  // Only the value 1 adds SMOOTH; any other value gives a plain polyline.
  if (smooth == 1) MifLine(pair, "SMOOTH");
  return true;
}

}  // namespace

extern "C" {

// CreateMifPair reports its own failures; the catch reports only an exception thrown while
// creating the pair.
MIROLET_API void* OpenMidMif(const char* path, int flags, bool noCoordSys) {
  try {
    CLocaleScope cLocale;
    return CreateMifPair(path, flags, noCoordSys);
  } catch (...) {
    Report("Creating Files", "Memory Allocation ERROR!");
    return nullptr;
  }
}

MIROLET_API int OutMifMidPoint(void* handle, long id, sZunDoubleCoord pt, const sZunSymb* symbol) {
  return Guard(handle, id, [&](CMifHandle& pair) {
    if (!Finite(pt)) return false;
    // A point's .mid colour is always 0; the symbol colour goes only to the .mif.
    MidRow(pair, id, 0);
    MifLine(pair, Format("Point %f %f", pt.x, pt.y));
    if (symbol) MifLine(pair, Format("Symbol (%d,%d,%d)", symbol->shape, symbol->color, symbol->size));
    Widen(pair, pt.x, pt.y);
    return true;
  });
}

MIROLET_API int OutMifMidLine(void* handle, long id, sZunDoubleCoord p1, sZunDoubleCoord p2,
                              const sZunPen* pen) {
  return Guard(handle, id, [&](CMifHandle& pair) {
    if (!Finite(p1) || !Finite(p2)) return false;
    MidRow(pair, id, ColourOf(pen));
    // Line, Arc, Rect, Roundrect, Ellipse and Point go through Format's "%f", not FixedSix, so
    // they depend on the C locale held by Guard.
    MifLine(pair, Format("Line %f %f %f %f", p1.x, p1.y, p2.x, p2.y));
    PenClause(pair, pen);
    Corners(pair, p1, p2);
    return true;
  });
}

MIROLET_API int OutMifMidPLine(void* handle, long id, long n, const sZunDoubleCoord* pts,
                               const sZunPen* pen, int smooth) {
  return Guard(handle, id, [&](CMifHandle& pair) {
    // No height is passed, so on a pair with kFlagHeight MidRow leaves the height column empty.
    return Polyline(pair, id, n, pts, pen, smooth, std::nullopt);
  });
}

MIROLET_API int OutMifMidPLevel(void* handle, long id, long n, const sZunDoubleCoord* pts,
                                const sZunPen* pen, int smooth, double height) {
  return Guard(handle, id, [&](CMifHandle& pair) {
    // The height is written only when the pair was opened with kFlagHeight; otherwise MidRow drops
    // it.
    return Polyline(pair, id, n, pts, pen, smooth, height);
  });
}

MIROLET_API int OutMifMidRegion(void* handle, long id, long n, const sZunDoubleCoord* pts,
                                const sZunPen* pen, const sZunBrush* brush,
                                const sZunDoubleCoord* center) {
  return Guard(handle, id, [&](CMifHandle& pair) {
    if (!pts || n < kFewestVertices || !AllFinite(n, pts)) return false;
    // The centre is checked but never widened, so it does not move the bounds.
    if (center && !Finite(*center)) return false;
    MidRow(pair, id, ColourOf(pen));
    // One polygon, whose vertex count follows on its own line.
    MifLine(pair, "Region 1");
    MifLine(pair, Format("%ld", n));
    Vertices(pair, n, pts);
    PenClause(pair, pen);
    BrushClause(pair, brush);
    if (center) MifLine(pair, Format("Center %f %f", center->x, center->y));
    return true;
  });
}

MIROLET_API int OutMifMidArc(void* handle, long id, sZunDoubleCoord corner1,
                             sZunDoubleCoord corner2, double startAngle, double endAngle,
                             const sZunPen* pen) {
  return Guard(handle, id, [&](CMifHandle& pair) {
    if (!Finite(corner1) || !Finite(corner2)) return false;
    // The angles are checked only for finiteness; they do not change the bounds.
    if (!std::isfinite(startAngle) || !std::isfinite(endAngle)) return false;
    MidRow(pair, id, ColourOf(pen));
    MifLine(pair, Format("Arc %f %f %f %f %f %f", corner1.x, corner1.y, corner2.x, corner2.y,
                         startAngle, endAngle));
    PenClause(pair, pen);
    Corners(pair, corner1, corner2);
    return true;
  });
}

MIROLET_API int OutMifMidRect(void* handle, long id, sZunDoubleCoord corner1,
                              sZunDoubleCoord corner2, const sZunPen* pen, const sZunBrush* brush) {
  return Guard(handle, id, [&](CMifHandle& pair) {
    if (!Finite(corner1) || !Finite(corner2)) return false;
    MidRow(pair, id, ColourOf(pen));
    MifLine(pair, Format("Rect %f %f %f %f", corner1.x, corner1.y, corner2.x, corner2.y));
    PenClause(pair, pen);
    BrushClause(pair, brush);
    Corners(pair, corner1, corner2);
    return true;
  });
}

MIROLET_API int OutMifMidRoundRect(void* handle, long id, sZunDoubleCoord corner1,
                                   sZunDoubleCoord corner2, double radius, const sZunPen* pen,
                                   const sZunBrush* brush) {
  return Guard(handle, id, [&](CMifHandle& pair) {
    // Zero, negative or non-finite radii are refused before anything is written.
    if (!std::isfinite(radius) || radius <= 0) return false;
    if (!Finite(corner1) || !Finite(corner2)) return false;
    MidRow(pair, id, ColourOf(pen));
    MifLine(pair, Format("Roundrect %f %f %f %f %f", corner1.x, corner1.y, corner2.x, corner2.y,
                         radius));
    PenClause(pair, pen);
    BrushClause(pair, brush);
    Corners(pair, corner1, corner2);
    return true;
  });
}

MIROLET_API int OutMifMidEllipse(void* handle, long id, sZunDoubleCoord corner1,
                                 sZunDoubleCoord corner2, const sZunPen* pen,
                                 const sZunBrush* brush) {
  return Guard(handle, id, [&](CMifHandle& pair) {
    if (!Finite(corner1) || !Finite(corner2)) return false;
    MidRow(pair, id, ColourOf(pen));
    MifLine(pair, Format("Ellipse %f %f %f %f", corner1.x, corner1.y, corner2.x, corner2.y));
    PenClause(pair, pen);
    BrushClause(pair, brush);
    Corners(pair, corner1, corner2);
    return true;
  });
}

MIROLET_API int CloseMidMif(void* handle) {
  if (!handle) return -1;
  try {
    CLocaleScope cLocale;
    // FinishMifPair frees the handle whether it succeeds or not, so the handle must not be used
    // again after this call, even when it returns -1.
    return FinishMifPair(static_cast<CMifHandle*>(handle)) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

MIROLET_API MiroletReportFn MiroletSetReportHook(MiroletReportFn hook) {
  // Hands the hook straight to SetReportHook and returns whatever that call returns.
  return SetReportHook(hook);
}

}  // extern "C"
