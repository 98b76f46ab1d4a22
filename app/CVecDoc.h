#pragma once
// The vector document: the raster, the contours and arcs that vectorisation produced, a
// show-vectors flag and the undo history of raster changes. Contours and arc centres are
// in image coordinates (x right, y down, pixel (i, j) over [i, i+1) x [j, j+1); see
// CGeoTransform.h).
#include <functional>
#include <list>
#include <map>
#include <vector>

#include "app/CDoc.h"
#include "app/CUndoStack.h"
#include "engine/CVecOptions.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"

class CVecDoc : public CDoc {
 public:
  // SaveVector's answer when nothing was written because nothing was asked to be: an
  // empty raster, or the DXF options were cancelled.
  static constexpr int SaveNotRun = -1;

  CVecDoc();
  ~CVecDoc() override = default;

  // CDoc::Load, then the undo history is emptied and pointed at this document, also when
  // the file could not be read.
  int Load(const QString& path) override;
  // Empties the vectors and drops the image; the undo history keeps its records.
  void Reset() override;

  // Vectorise with the current options of the settings object.
  void StartVectorizing();
  // Vectorise with the preset "drawing" (nothing when it cannot be read).
  void PresetDrawing();
  // Vectorise with the preset "LineArt".
  void PresetLineArt();
  // Test data for the views and writers: appends contourCount open polylines of 2 to 8
  // points and arcCount arcs (every fifth a full circle) drawn from the seed, all inside the
  // image. Nothing without an image.
  void AddRandomVectors(int contourCount, int arcCount, unsigned seed);
  // Records a raster command's step before it changes the image: the image as it is now
  // and, when vectors were traced from it, those vectors with their unsaved state, so that
  // undoing the command brings both back together.
  void PushRasterChange(const QImage& before);
  // Undo one step of the history; answers the records left. Vectors made from the raster
  // as it was before the step are dropped with it: they no longer belong to the image.
  // The vectors the step kept (see PushRasterChange) come back in their place.
  int Undo();
  // Drops the vectors when the raster is no longer the one they were made from (a raster
  // command or an undo has changed it); true when there were vectors to drop.
  bool DropVectorsOfOtherRaster();
  // Forgets every step of the undo history (their records and what they kept).
  void ClearUndoHistory();
  // Vectors exist that were not saved since they were made.
  bool HasUnsavedVectors() const { return VectorsUnsaved && (!Contours.empty() || !Arcs.empty()); }
  // A raster command's step still held in the undo history keeps vectors that were not
  // saved: undo would bring them back, closing would lose them.
  bool HistoryHoldsUnsavedVectors() const;
  // The raster differs from the file it was last read from or written to: a raster
  // command changed it, and no save or undo has brought it back to that state since.
  bool RasterUnsaved() const;
  // The raster as it is now has just been written to a file.
  void MarkRasterSaved();
  // Saves the vectors in the format of the code, in the world of the last vectorisation
  // run (its unit and the image's resolution, so that a grid snap lands on its grid in
  // the file), or in pixels when no run made them. Answers the save dispatcher's result
  // (0 written) or SaveNotRun. A DXF save first asks the UI for the DXF options, unless
  // the caller asked them already (askDxfOptions false: a save run off the GUI thread).
  int SaveVector(const QString& path, int formatCode, bool askDxfOptions = true);

  std::list<CVecCont> Contours;
  std::vector<CVecArc> Arcs;
  bool ShowVectors = true;
  CUndoStack UndoHistory;
  // Vectors exist that were not saved since they were made; whoever saves them clears it.
  bool VectorsUnsaved = false;
  // The undo history's state (CUndoStack::GetStateNumber) when the vectors were made.
  int VectorsFromStep = -1;
  // The undo history's state when the raster was last read or written.
  int RasterSavedState = -1;
  // The raster commands' steps that keep vectors (PushRasterChange), by step number:
  // whether those vectors were unsaved.
  std::map<int, bool> KeptVectorsUnsaved;
  // Runs a vectorisation step; the window runs it off the GUI thread. The step touches
  // nothing of the document, so the document may be painted meanwhile. Unset: in place.
  std::function<void(const std::function<void()>&)> WorkRunner;
  // Unit index and resolution of the run that made the vectors; a negative unit: pixels.
  int RunUnits = -1;
  double RunDpiX = 72.0;
  double RunDpiY = 72.0;

 private:
  // Refuses, with the 1-bpp warning, an image that is not black and white; otherwise
  // replaces the vectors by a run with the options. Without memory for the engine's copy
  // of the image it warns and keeps the vectors.
  void VectorizeWith(const CVecOptions& options);
  void VectorizeWithPreset(const QString& name);
};
