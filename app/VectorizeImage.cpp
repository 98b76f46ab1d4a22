/*
 * Runs the vectorising engine on a 1-bit raster and moves its results into the document's
 * containers. VectorizeImage gives the engine the options and the RunTransform of the image, then
 * runs the chosen route under a wait cursor. AppendFlipped then takes each point, control point
 * and arc centre from the engine's bottom-up frame into image coordinates.
 */
#include "app/VectorizeImage.h"

#include <new>
#include <utility>

#include "app/MainWindowProgress.h"
#include "app/WaitCursor.h"
#include "engine/CVecEngine.h"
#include "geometry/CGeoTransform.h"
#include "geometry/CUnitsType.h"

CGeoTransform RunTransform(const CxRaster& image, int unitsIndex) {
  CUnitsType units;
  units.SetType(unitsIndex);
  CGeoTransform transform;
  // The raster's own dots per inch set the scale here, so world sizes follow the file's
  // resolution.
  transform.SetImage(image.GetWidth(), image.GetHeight(), image.GetXDpi(), image.GetYDpi(), units.GetType());
  return transform;
}

namespace {

// The engine counts rows up from the bottom with pixel centres on whole numbers; the
// document has image coordinates (see CGeoTransform.h): the flip and a half-pixel shift.
void FlipToDocument(CVecCont& c, int height) {
  // Example: height 100 takes engine point (3, 10) to (3.5, 89.5).
  for (C2DPoint& p : c) {
    p = CGeoTransform::DocumentFromEngine(p, height);
  }
  // Control points are flipped as well; left alone, a curve's handles would sit mirrored away from
  // its points.
  for (C2DPoint& p : c.Ctrl()) {
    p = CGeoTransform::DocumentFromEngine(p, height);
  }
}

void AppendFlippedArcs(const std::vector<CVecArc>& fromArcs, int height, std::vector<CVecArc>& arcs) {
  for (const CVecArc& arc : fromArcs) {
    arcs.push_back(arc);
    // Only the centre is a position; the radius keeps its value under the flip and shift.
    const C2DPoint centre = CGeoTransform::DocumentFromEngine(C2DPoint(arc.cx, arc.cy), height);
    arcs.back().cx = centre.x;
    arcs.back().cy = centre.y;
  }
}

}  // namespace

void AppendFlipped(const std::list<CVecCont>& fromContours, const std::vector<CVecArc>& fromArcs, int height,
                   std::list<CVecCont>& contours, std::vector<CVecArc>& arcs) {
  for (const CVecCont& contour : fromContours) {
    contours.push_back(contour);
    FlipToDocument(contours.back(), height);
  }
  AppendFlippedArcs(fromArcs, height, arcs);
}

void AppendFlipped(std::list<CVecCont>&& fromContours, const std::vector<CVecArc>& fromArcs, int height,
                   std::list<CVecCont>& contours, std::vector<CVecArc>& arcs) {
  // A large drawing's points were copied once more here than they were traced.
  for (CVecCont& contour : fromContours) {
    // Flipping in place before the splice touches each point once; the splice then relinks the
    // list nodes without copying them.
    FlipToDocument(contour, height);
  }
  contours.splice(contours.end(), fromContours);
  AppendFlippedArcs(fromArcs, height, arcs);
}

bool VectorizeImage(std::vector<CVecArc>& arcs, CxRaster& image, const CVecOptions& options, int unitsIndex,
                    std::list<CVecCont>& contours) {
  if (!image.IsValid() || image.GetBpp() != 1) {
    return true;
  }
  CVecEngine engine;
  const CWaitCursor waitCursor;
  engine.m_options = options;
  engine.m_transform = RunTransform(image, unitsIndex);
  // The routes get an empty colour list.
  const std::vector<RGBQUAD> colours;
  if (options.VecMode == 0) {
    engine.VectorizeCenterline(image, colours, &MainWindowProgress);
  } else if (options.VecMode == 1) {
    engine.VectorizeOutline(image, colours, &MainWindowProgress);
  }
  // Checked before anything is appended, so the document's containers stay as they were when the
  // engine had no memory.
  if (engine.MatrixRefused()) {
    throw std::bad_alloc();
  }
  // The engine is discarded after this, so its contours can be moved out rather than copied.
  AppendFlipped(std::move(engine.Contours()), engine.Arcs(), image.GetHeight(), contours, arcs);
  return false;
}
