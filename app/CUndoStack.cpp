/*
 * Keeps a deque of records, each tagged with the step number current when it was appended. Pushes
 * add records to the open step; a push with more = false closes it through NewStep, which counts
 * the step and trims the oldest when over a limit. Undo takes every record of the newest step from
 * the back and writes each saved copy into the containers or image set by Init and
 * SetRasterTarget. A running byte total follows each record's Cost on append, trim and undo, and
 * Trim weighs it against the cap. Records pushed without targets are kept, but undo writes them
 * nowhere.
 */
#include "app/CUndoStack.h"

#include <utility>

#include "platform/MemoryStatus.h"

// Clear leaves maxSteps and byteCap alone, so a new stack has 20 steps and no byte cap until Init.
CUndoStack::CUndoStack() { Clear(); }

// The members take their initializers first, so the assignment starts from a valid empty stack.
CUndoStack::CUndoStack(CUndoStack&& other) noexcept { *this = std::move(other); }

CUndoStack& CUndoStack::operator=(CUndoStack&& other) noexcept {
  if (this == &other) {
    return *this;
  }
  // The target pointers are copied, so this stack now writes into the same document containers the
  // source did.
  records = std::move(other.records);
  contourTarget = other.contourTarget;
  arcTarget = other.arcTarget;
  pointTarget = other.pointTarget;
  rasterTarget = other.rasterTarget;
  imageTarget = other.imageTarget;
  maxSteps = other.maxSteps;
  stepCount = other.stepCount;
  stepNumber = other.stepNumber;
  newestTrimmed = other.newestTrimmed;
  byteTotal = other.byteTotal;
  byteCap = other.byteCap;
  // Clear empties the source but leaves its maxSteps and byteCap, which both stacks then hold.
  other.Clear();
  return *this;
}

void CUndoStack::Clear() {
  records.clear();
  contourTarget = nullptr;
  arcTarget = nullptr;
  pointTarget = nullptr;
  rasterTarget = nullptr;
  imageTarget = nullptr;
  stepCount = 0;
  stepNumber = 0;
  // With -1, GetStateNumber again names the state at the start of the history.
  newestTrimmed = -1;
  byteTotal = 0;
}

void CUndoStack::Init(std::list<CVecCont>* contours, std::vector<CVecArc>* arcs,
                      std::vector<CVecPoint>* points, QImage* image) {
  Clear();
  contourTarget = contours;
  arcTarget = arcs;
  pointTarget = points;
  imageTarget = image;
  const uint64_t physical = GetTotalPhysicalMemory();
  // For example, 16 GiB of memory gives an 8 GiB cap; an answer of 0 leaves no cap.
  byteCap = physical > 0 ? physical / 2 : UINT64_MAX;
}

void CUndoStack::Append(CUndoRecord&& record, bool more) {
  // Every record of the open step gets the same number; stepNumber grows only in NewStep, so step
  // numbers rise from front to back.
  record.step = stepNumber;
  // Cost is read before the move empties the record's copy.
  byteTotal += record.Cost();
  records.push_back(std::move(record));
  if (!more) {
    NewStep();
  }
}

void CUndoStack::PushImage(const QImage& image, bool more) {
  CUndoRecord record;
  record.kind = CUndoRecord::KindImage;
  record.image = std::make_unique<QImage>(image);
  Append(std::move(record), more);
}

void CUndoStack::PushRaster(const CxRaster& raster, bool more) {
  CUndoRecord record;
  record.kind = CUndoRecord::KindRaster;
  record.raster = std::make_unique<CxRaster>(raster, true, true, true);
  Append(std::move(record), more);
}

void CUndoStack::PushContour(const CVecCont& contour, std::list<CVecCont>::iterator position, bool more) {
  CUndoRecord record;
  record.kind = CUndoRecord::KindContour;
  record.contour = contour;
  record.contourPosition = position;
  Append(std::move(record), more);
}

void CUndoStack::PushArc(const CVecArc& arc, int index, bool more) {
  CUndoRecord record;
  record.kind = CUndoRecord::KindArc;
  record.arc = arc;
  record.arcIndex = index;
  Append(std::move(record), more);
}

void CUndoStack::PushPoint(const CVecPoint& point, int index, bool more) {
  CUndoRecord record;
  record.kind = CUndoRecord::KindPoint;
  record.point = point;
  record.pointIndex = index;
  Append(std::move(record), more);
}

void CUndoStack::PushSnapshot(int contourCount, int arcCount, int pointCount, bool withContents) {
  if (withContents) {
    if (contourTarget != nullptr) {
      for (auto it = contourTarget->begin(); it != contourTarget->end(); ++it) {
        if (it->GetSize() > 0) {
          PushContour(*it, it, true);
        }
      }
    }
    if (arcTarget != nullptr) {
      for (size_t i = 0; i < arcTarget->size(); ++i) {
        if ((*arcTarget)[i].radius > 0) {
          PushArc((*arcTarget)[i], static_cast<int>(i), true);
        }
      }
    }
    if (pointTarget != nullptr) {
      for (size_t i = 0; i < pointTarget->size(); ++i) {
        if (!(*pointTarget)[i].deleted) {
          PushPoint((*pointTarget)[i], static_cast<int>(i), true);
        }
      }
    }
  }
  // The marker goes last, so undo, working newest first, cuts the containers back to the saved
  // lengths before the saved contents are written into them.
  CUndoRecord marker;
  marker.kind = CUndoRecord::KindMarker;
  marker.contourCount = contourCount;
  // In a marker, arcIndex and pointIndex hold the arc and point counts.
  marker.arcIndex = arcCount;
  marker.pointIndex = pointCount;
  Append(std::move(marker), false);
}

void CUndoStack::NewStep() {
  // stepCount counts the closed steps held; stepNumber is the label the next step will get.
  ++stepCount;
  ++stepNumber;
  Trim();
}

void CUndoStack::Trim() {
  // With maxSteps 20, a 21st closed step always trims; below that the cap trims only while two or
  // more steps are held, so one step larger than the cap stays.
  if (stepCount <= maxSteps && (stepCount <= 1 || byteTotal <= byteCap)) {
    return;
  }
  if (records.empty()) {
    return;
  }
  // Only one step goes per call, so after a large push the total may stay above the cap until
  // later steps close.
  const int oldest = records.front().step;
  // Kept so that GetStateNumber can name the state once no step is held.
  newestTrimmed = oldest;
  while (!records.empty() && records.front().step == oldest) {
    byteTotal -= records.front().Cost();
    records.pop_front();
  }
  --stepCount;
}

void CUndoStack::Apply(CUndoRecord& record) {
  switch (record.kind) {
    case CUndoRecord::KindRaster:
      if (rasterTarget != nullptr && record.raster) {
        *rasterTarget = *record.raster;
      }
      break;
    case CUndoRecord::KindImage:
      if (imageTarget != nullptr && record.image) {
        *imageTarget = *record.image;
      }
      break;
    case CUndoRecord::KindContour:
      if (contourTarget != nullptr) {
        // A contour saved with the list's end is appended; any other iterator is written through
        // in place.
        if (record.contourPosition == contourTarget->end()) {
          contourTarget->push_back(record.contour);
        } else {
          *record.contourPosition = record.contour;
        }
      }
      break;
    case CUndoRecord::KindPoint:
      if (pointTarget != nullptr) {
        // -1 appends; an index outside the vector is skipped.
        if (record.pointIndex == -1) {
          pointTarget->push_back(record.point);
        } else if (record.pointIndex >= 0 && static_cast<size_t>(record.pointIndex) < pointTarget->size()) {
          (*pointTarget)[static_cast<size_t>(record.pointIndex)] = record.point;
        }
      }
      break;
    case CUndoRecord::KindArc:
      if (arcTarget != nullptr) {
        if (record.arcIndex == -1) {
          arcTarget->push_back(record.arc);
        } else if (record.arcIndex >= 0 && static_cast<size_t>(record.arcIndex) < arcTarget->size()) {
          (*arcTarget)[static_cast<size_t>(record.arcIndex)] = record.arc;
        }
      }
      break;
    case CUndoRecord::KindMarker:
      // Lengths, not list positions: a position saved earlier may since have been erased.
      if (contourTarget != nullptr && record.contourCount >= 0) {
        // Popping from the back removes the contours beyond the saved count and keeps the earlier
        // ones.
        while (contourTarget->size() > static_cast<size_t>(record.contourCount)) {
          contourTarget->pop_back();
        }
      }
      if (arcTarget != nullptr && record.arcIndex >= 0 && arcTarget->size() > static_cast<size_t>(record.arcIndex)) {
        arcTarget->resize(static_cast<size_t>(record.arcIndex));
      }
      if (pointTarget != nullptr && record.pointIndex >= 0 &&
          pointTarget->size() > static_cast<size_t>(record.pointIndex)) {
        pointTarget->resize(static_cast<size_t>(record.pointIndex));
      }
      break;
    default:
      break;
  }
}

int CUndoStack::Undo() {
  if (records.empty()) {
    return 0;
  }
  // Records of the newest step are applied newest first, so when two of them save the same target,
  // the earliest pushed is written last and wins.
  const int newest = records.back().step;
  while (!records.empty() && records.back().step == newest) {
    CUndoRecord& record = records.back();
    Apply(record);
    // Cost is taken before pop_back destroys the record.
    byteTotal -= record.Cost();
    records.pop_back();
  }
  // A step still being built (pushed with more = true) was never counted.
  if (newest < stepNumber && stepCount > 0) {
    --stepCount;
  }
  // This counts records, not steps: one snapshot step can leave many records.
  return static_cast<int>(records.size());
}
