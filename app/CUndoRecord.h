#pragma once
// One entry of the undo history: a saved raster, Qt image, contour, point or arc, or a
// marker of the container lengths. A record owns its saved copy.
#include <QImage>
#include <cstdint>
#include <list>
#include <memory>

#include "geometry/CVecPoint.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"
#include "imagecore/CxRaster.h"

struct CUndoRecord {
  enum Kind : int {
    KindRaster = 0,   // a CxRaster copy
    KindImage = 1,    // a Qt image copy
    KindContour = 2,  // a contour and where it came from
    KindPoint = 3,    // a point and its index
    KindArc = 4,      // an arc and its index
    KindMarker = 5,   // the container lengths when the step was made
  };

  int kind = KindImage;
  CVecCont contour;
  // Kind 2: the list element the contour came from, or the list's end to re-append it.
  std::list<CVecCont>::iterator contourPosition;
  // Kind 5: the number of contours when the marker was made.
  int contourCount = 0;
  CVecArc arc;
  int arcIndex = -1;  // kind 4: index, -1 = append; kind 5: arc count
  CVecPoint point;
  int pointIndex = -1;  // kind 3: index, -1 = append; kind 5: point count
  std::unique_ptr<CxRaster> raster;
  std::unique_ptr<QImage> image;
  int step = 0;

  // Bytes the record holds, for the history's memory cap.
  uint64_t Cost() const {
    uint64_t bytes = sizeof(CUndoRecord);
    if (kind == KindRaster && raster) {
      bytes += raster->GetDibSize();
    } else if (kind == KindImage && image) {
      bytes += static_cast<uint64_t>(image->sizeInBytes());
    } else if (kind == KindContour) {
      bytes += 16u * static_cast<uint64_t>(contour.GetSize());
    }
    return bytes;
  }
};
