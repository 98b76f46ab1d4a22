// A georeference file beside an image, read the way the export does: the image size first,
// then the file, then the image corners mapped to the world and back to pixels.
// QF_FUZZ_GEOREF: 1 control-point file, 2 world file, 3 GeoTIFF keys.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "geometry/CGeoTransform.h"
#include "fuzz/FuzzChecks.h"

#ifndef QF_FUZZ_GEOREF
#error "QF_FUZZ_GEOREF must name the file kind"
#endif

namespace {

// Only one return value per kind counts as a read: 3 from LoadGeoreference for kind 1, 4 for kind
// 2, and 0 from ReadGeoTiff for any other kind; every other value is treated as a refusal.
bool ReadFile(CGeoTransform& transform, const std::string& path) {
  std::string name = path;
  switch (QF_FUZZ_GEOREF) {
    case 1: return transform.LoadGeoreference(nullptr, 1, name) == 3;
    case 2: return transform.LoadGeoreference(nullptr, 2, name) == 4;
    default: return transform.ReadGeoTiff(path.c_str()) == 0;
  }
}

// Follows the same QF_FUZZ_GEOREF cases as ReadFile, so each kind's input is written with its own
// extension.
const char* Suffix() {
  switch (QF_FUZZ_GEOREF) {
    case 1: return ".grp";
    case 2: return ".tfw";
    default: return ".tif";
  }
}

// Each corner is mapped to the world and back, then through both pixel conversions, and every
// result goes to ConsumeValue so none of the arithmetic goes unused.
void MapCorners(const CGeoTransform& transform) {
  const double w = transform.GetWidth();
  const double h = transform.GetHeight();
  for (const C2DPoint& corner : {C2DPoint(0, 0), C2DPoint(w, 0), C2DPoint(0, h), C2DPoint(w, h)}) {
    const C2DPoint world = transform.ImageToWorld(corner);
    qffuzz::ConsumeValue(world.x + world.y);
    const C2DPoint back = transform.WorldToImage(world);
    qffuzz::ConsumeValue(back.x + back.y);
    int x = 0;
    int y = 0;
    transform.WorldToPixelRounded(world, x, y);
    transform.ImagePointToPixel(back, x, y);
    qffuzz::ConsumeValue(static_cast<double>(x) + y);
  }
  double ew = 0.0;
  double eh = 0.0;
  transform.GetExtentInWorld(ew, eh);
  qffuzz::ConsumeValue(ew + eh);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs over 4 MiB (1 << 22 bytes) are skipped.
  if (size > (1u << 22)) return 0;
  const std::string path = qffuzz::WriteInputFile(data, size, Suffix());
  if (path.empty()) return 0;
  CGeoTransform transform;
  // The size and resolution are set before the read, so the reader and MapCorners work against
  // this 1200 x 900 image.
  transform.SetImage(1200, 900, 300.0, 300.0, 0);
  const bool ok = ReadFile(transform, path);
  qffuzz::SetAccepted(ok);
  if (!ok) {
    // A refusal must leave a reason in lastError.
    if (transform.lastError.empty()) qffuzz::Fail("a refused file leaves no reason");
    return 0;
  }
  // Coefficients are only checked once a file is accepted; one infinity or NaN fails the run.
  for (double v : transform.forward) {
    if (!std::isfinite(v)) qffuzz::Fail("accepted georeference has a non-finite coefficient");
  }
  // Residuals are only computed for control-point files. The worst point's index goes straight
  // into GetResidual.
  if (QF_FUZZ_GEOREF == 1) {
    transform.ComputeResiduals();
    const int worst = transform.GetWorstControlPoint();
    qffuzz::ConsumeValue(transform.GetResidual(worst) + transform.rms + transform.maxResidual);
  }
  MapCorners(transform);
  return 0;
}
