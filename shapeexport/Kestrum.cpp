// The exported face of the library: each entry checks its arguments once and keeps every
// exception inside, since a C host cannot catch one.
#include "shapeexport/Kestrum.h"

#include <cmath>
#include <vector>

#include "shapeexport/ArcPoints.h"
#include "shapeexport/CLocaleScope.h"
#include "shapeexport/ReportHook.h"
#include "shapeexport/ShapeSet.h"

using namespace kestrum;

namespace {

// Every result other than Ok becomes -1, so the host cannot tell a refused record from a failed
// write.
int ResultOf(AppendResult result) { return result == AppendResult::Ok ? 0 : -1; }

CShapeHandle* SetOf(void* handle) { return static_cast<CShapeHandle*>(handle); }

}  // namespace

extern "C" {

KESTRUM_API void* OpenShape(const char* path, int flags, long shapeType) {
  try {
    CLocaleScope cLocale;
    return CreateShapeSet(path, flags, shapeType);
  } catch (...) {
    Report("Creating Files", "Memory Allocation ERROR!");
    return nullptr;
  }
}

KESTRUM_API int WriteContur(void* handle, const structDPOINT* pts, long n, double width, int rgb) {
  // The width is checked before anything is built, so a non-finite width writes nothing to any of
  // the three files.
  if (!handle || !std::isfinite(width)) return -1;
  try {
    CLocaleScope cLocale;
    DbfRowValues row;
    // 1e100 printed with 6 decimals is far wider than the 17-character column, so FormatDbfNumber
    // fills HEIGHT with stars.
    row.height = 1e100;  // not set: never fits the column
    row.width = width;
    row.rgb = rgb;
    return ResultOf(AppendRecord(*SetOf(handle), pts, n, row));
  } catch (...) {
    return -1;
  }
}

KESTRUM_API int WriteLevel(void* handle, const structDPOINT* pts, long n, double height, int rgb) {
  if (!handle || !std::isfinite(height)) return -1;
  try {
    CLocaleScope cLocale;
    DbfRowValues row;
    row.height = height;
    row.rgb = rgb;
    return ResultOf(AppendRecord(*SetOf(handle), pts, n, row));
  } catch (...) {
    return -1;
  }
}

KESTRUM_API int WriteArc(void* handle, structDPOINT corner1, structDPOINT corner2,
                         double startAngle, double endAngle, double tolerance, int width) {
  if (!handle) return -1;
  try {
    std::vector<structDPOINT> points;
    // On failure nothing has been written, and -1 is returned before the set is touched.
    if (!ArcPoints(corner1, corner2, startAngle, endAngle, tolerance, points)) return -1;
    // The int width becomes a double, and rgb 0 fills COLOR_RGB with "000000" rather than leaving
    // it blank.
    return WriteContur(handle, points.data(), static_cast<long>(points.size()), width, 0);
  } catch (...) {
    return -1;
  }
}

KESTRUM_API int WriteEllipse(void* handle, structDPOINT corner1, structDPOINT corner2,
                             double tolerance, int width) {
  if (!handle) return -1;
  try {
    std::vector<structDPOINT> points;
    // The ring repeats its first point, so the record holds one more point than it has chords.
    if (!EllipsePoints(corner1, corner2, tolerance, points)) return -1;
    return WriteContur(handle, points.data(), static_cast<long>(points.size()), width, 0);
  } catch (...) {
    return -1;
  }
}

KESTRUM_API void WritePoint(void* handle, structDPOINT pt) {
  if (!handle) return;
  try {
    CLocaleScope cLocale;
    // An empty row leaves HEIGHT and LINE_WIDTH as stars and COLOR_RGB blank. Refusals and write
    // failures are dropped, since this entry returns nothing.
    AppendRecord(*SetOf(handle), &pt, 1, DbfRowValues{});
  } catch (...) {
  }
}

KESTRUM_API int CloseShape(void* handle) {
  if (!handle) return -1;
  try {
    // FinishShapeSet frees the handle even when it returns false, so the host must not use the
    // handle again.
    return FinishShapeSet(SetOf(handle)) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

KESTRUM_API KestrumReportFn KestrumSetReportHook(KestrumReportFn hook) {
  return SetReportHook(hook);
}

}  // extern "C"
