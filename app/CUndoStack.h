#pragma once
// The document's undo history: steps of typed records, newest last. At most 20 steps are
// kept, and while more than one step is held their records stay within a byte cap of half
// the physical memory; the oldest step goes first.
#include <QImage>
#include <cstdint>
#include <deque>
#include <list>
#include <vector>

#include "app/CUndoRecord.h"

class CUndoStack {
 public:
  CUndoStack();
  // Moves take the records, counters and targets; the source is left empty, as after Clear.
  CUndoStack(CUndoStack&& other) noexcept;
  CUndoStack& operator=(CUndoStack&& other) noexcept;

  // Frees every record, forgets the targets, zeroes the counters.
  void Clear();
  // Clear, then point at the document's containers (points may be null) and set the byte
  // cap to half the physical memory (no cap when the machine does not tell its size).
  void Init(std::list<CVecCont>* contours, std::vector<CVecArc>* arcs, std::vector<CVecPoint>* points,
            QImage* image);
  // Raster records are applied to this image; without one they are dropped on undo.
  void SetRasterTarget(CxRaster* raster) { rasterTarget = raster; }
  void SetByteCap(uint64_t bytes) { byteCap = bytes; }

  // Each push saves a copy; more = false closes the step.
  void PushImage(const QImage& image, bool more);
  void PushRaster(const CxRaster& raster, bool more);
  void PushContour(const CVecCont& contour, std::list<CVecCont>::iterator position, bool more);
  void PushArc(const CVecArc& arc, int index, bool more);
  void PushPoint(const CVecPoint& point, int index, bool more);
  // Optionally saves every non-empty contour, every arc of positive radius and every point
  // not deleted, then a marker of the three container lengths, and closes the step.
  void PushSnapshot(int contourCount, int arcCount, int pointCount, bool withContents);

  // Closes the step being built.
  void NewStep();
  // Drops the oldest step when more than the maximum are held, or when more than one is
  // held and their bytes pass the cap.
  void Trim();
  // Pops the newest step and puts back what its records saved, newest first. Answers the
  // number of records left (0 on an empty history, which changes nothing).
  int Undo();

  int GetStepCount() const { return stepCount; }
  // The number of the newest step held, -1 when none: what an undo would take back.
  // Numbers only grow, so it tells the states of the document apart.
  int GetNewestStep() const { return records.empty() ? -1 : records.back().step; }
  // The number of the oldest step held, -1 when none: steps below it were trimmed away.
  int GetOldestStep() const { return records.empty() ? -1 : records.front().step; }
  // Which image the history has brought the document to: the number of the newest step
  // held, or, when none is held, of the newest step trimmed away (the image after it is
  // as far back as undo reaches); -1 for the image as it was when the history began.
  // Equal answers mean the same image, as long as every change passes through the history.
  int GetStateNumber() const { return records.empty() ? newestTrimmed : records.back().step; }
  int GetRecordCount() const { return static_cast<int>(records.size()); }
  int GetMaxSteps() const { return maxSteps; }
  uint64_t GetByteTotal() const { return byteTotal; }
  uint64_t GetByteCap() const { return byteCap; }

 private:
  void Append(CUndoRecord&& record, bool more);
  void Apply(CUndoRecord& record);

  std::deque<CUndoRecord> records;
  std::list<CVecCont>* contourTarget = nullptr;
  std::vector<CVecArc>* arcTarget = nullptr;
  std::vector<CVecPoint>* pointTarget = nullptr;
  CxRaster* rasterTarget = nullptr;
  QImage* imageTarget = nullptr;
  int maxSteps = 20;
  int stepCount = 0;
  int stepNumber = 0;
  int newestTrimmed = -1;
  uint64_t byteTotal = 0;  // 64 bits: a few large scans pass 4 GB
  uint64_t byteCap = UINT64_MAX;
};
