#include "app/CVecDoc.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <random>

#include "app/CAppSettings.h"
#include "app/CAppUi.h"
#include "app/VectorizeImage.h"
#include "geometry/CGeoControlPoint.h"
#include "geometry/CGeoTransform.h"
#include "geometry/CUnitsType.h"
#include "export/MakeIdsUnique.h"
#include "export/SaveVectors.h"
#include "imagecore/CxRaster.h"
#include "platform/LargeBlocks.h"
#include "raster/QImageToCxRaster.h"

CVecDoc::CVecDoc() = default;

int CVecDoc::Load(const QString& path) {
  const int result = CDoc::Load(path);
  UndoHistory.Init(&Contours, &Arcs, nullptr, &Image);
  VectorsUnsaved = false;
  VectorsFromStep = -1;
  RasterSavedState = UndoHistory.GetStateNumber();
  KeptVectorsUnsaved.clear();
  return result;
}

void CVecDoc::Reset() {
  Contours.clear();
  Arcs.clear();
  VectorsUnsaved = false;
  RunUnits = -1;
  CDoc::Reset();
}

namespace {
// From this many pixels on a run's lists fill several huge pages.
constexpr qint64 kHugeHeapFromPixels = qint64{1} << 20;
}  // namespace

void CVecDoc::VectorizeWith(const CVecOptions& options) {
  if (Image.depth() != 1) {
    if (CAppUi* ui = GetAppUi()) {
      ui->warning(QStringLiteral("Quillforge"),
                  QStringLiteral("Please convert image to black-and-white (color depth 1 bpp)"));
    }
    return;
  }
  std::list<CVecCont> contours;
  std::vector<CVecArc> arcs;
  CGeoTransform runWorld;
  bool converted = false;
  const QImage image = Image;  // shared, read only by the run
  const auto run = [&image, &options, &contours, &arcs, &runWorld, &converted]() {
    // Everything the run makes (the raster, the matrix, the chains, the engine's lists, the
    // contours) comes from the running thread's heap: for a picture of a megapixel or more,
    // readied for huge pages first.
    if (static_cast<qint64>(image.width()) * image.height() >= kHugeHeapFromPixels) AdviseHugeHeap(kMaxHugeHeapBytes);
    CxRaster raster;
    QImageToCxRaster(image, raster);
    if (!raster.IsValid()) return;
    // Grid snapping works in the run's own units (a preset brings its own) over the
    // image's own resolution.
    try {
      VectorizeImage(arcs, raster, options, options.UnitsType, contours);
    } catch (const std::bad_alloc&) {
      contours.clear();
      arcs.clear();
      return;
    }
    converted = true;
    runWorld = RunTransform(raster, options.UnitsType);
  };
  if (WorkRunner) {
    WorkRunner(run);
  } else {
    run();
  }
  // Without memory for the engine's copy of the picture, or for its work on it, the run
  // made nothing: the vectors made before stay, and the user is told why none came.
  if (!converted) {
    if (CAppUi* ui = GetAppUi()) {
      ui->warning(QStringLiteral("Quillforge"),
                  QStringLiteral("There is not enough memory to vectorise the image; the vectors were left as they were."));
    }
    return;
  }
  Contours.swap(contours);
  Arcs.swap(arcs);
  RunUnits = runWorld.units;
  RunDpiX = runWorld.resolution.dpiX;
  RunDpiY = runWorld.resolution.dpiY;
  VectorsUnsaved = !Contours.empty() || !Arcs.empty();
  VectorsFromStep = UndoHistory.GetStateNumber();
}

void CVecDoc::StartVectorizing() {
  const CVecOptions options = AppSettings().CurrentOptions;
  VectorizeWith(options);
}

void CVecDoc::VectorizeWithPreset(const QString& name) {
  CVecOptions options;
  if (AppSettings().LoadPreset(options, name) != 0) {
    return;
  }
  VectorizeWith(options);
}

void CVecDoc::PresetDrawing() { VectorizeWithPreset(QStringLiteral("drawing")); }

void CVecDoc::PresetLineArt() { VectorizeWithPreset(QStringLiteral("LineArt")); }

void CVecDoc::AddRandomVectors(int contourCount, int arcCount, unsigned seed) {
  const double w = Image.width();
  const double h = Image.height();
  if (Image.isNull() || w <= 0 || h <= 0) {
    return;
  }
  std::mt19937 rng(seed);
  auto uniform = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  for (int i = 0; i < contourCount; ++i) {
    CVecCont contour;
    const int points = std::uniform_int_distribution<int>(2, 8)(rng);
    for (int k = 0; k < points; ++k) {
      contour.Add(C2DPoint(uniform(0.0, w), uniform(0.0, h)));
    }
    contour.id = i;
    Contours.push_back(std::move(contour));
  }
  const double twoPi = 2.0 * std::acos(-1.0);
  for (int i = 0; i < arcCount; ++i) {
    const C2DPoint centre(uniform(0.0, w), uniform(0.0, h));
    // The whole circle stays inside, so every arc of it does too.
    const double room = std::min({centre.x, w - centre.x, centre.y, h - centre.y});
    CVecArc arc(centre, uniform(0.0, 1.0) * room, uniform(0.0, twoPi), uniform(0.0, twoPi), i % 5 == 0);
    arc.id = i;
    Arcs.push_back(std::move(arc));
  }
}

void CVecDoc::PushRasterChange(const QImage& before) {
  if (Contours.empty() && Arcs.empty()) {
    UndoHistory.PushImage(before, false);
    return;
  }
  // Undo applies a step's records newest first: the closing marker empties the containers
  // of whatever the later image gave them, then the arcs and contours are appended again
  // in their order (pushed in reverse for that), then the image comes back. Contours go
  // back by appending, not to saved list positions, which the clearing of the vectors
  // after the command erases.
  UndoHistory.PushImage(before, true);
  for (auto it = Contours.rbegin(); it != Contours.rend(); ++it) {
    UndoHistory.PushContour(*it, Contours.end(), true);
  }
  for (auto it = Arcs.rbegin(); it != Arcs.rend(); ++it) {
    UndoHistory.PushArc(*it, -1, true);
  }
  UndoHistory.PushSnapshot(0, 0, 0, false);
  KeptVectorsUnsaved[UndoHistory.GetNewestStep()] = HasUnsavedVectors();
}

int CVecDoc::Undo() {
  const int step = UndoHistory.GetNewestStep();
  const int left = UndoHistory.Undo();
  const auto kept = KeptVectorsUnsaved.find(step);
  if (kept == KeptVectorsUnsaved.end()) {
    DropVectorsOfOtherRaster();
    return left;
  }
  // The step brought back the image together with the vectors traced from it.
  VectorsUnsaved = kept->second;
  VectorsFromStep = UndoHistory.GetStateNumber();
  KeptVectorsUnsaved.erase(kept);
  return left;
}

void CVecDoc::ClearUndoHistory() {
  UndoHistory.Clear();
  KeptVectorsUnsaved.clear();
}

bool CVecDoc::DropVectorsOfOtherRaster() {
  if (UndoHistory.GetStateNumber() == VectorsFromStep) {
    return false;
  }
  const bool hadVectors = !Contours.empty() || !Arcs.empty();
  Contours.clear();
  Arcs.clear();
  VectorsUnsaved = false;
  VectorsFromStep = UndoHistory.GetStateNumber();
  return hadVectors;
}

bool CVecDoc::HistoryHoldsUnsavedVectors() const {
  // Undone steps leave the map when they are undone; trimmed ones stay in it, below the
  // oldest step held.
  const int oldest = UndoHistory.GetOldestStep();
  if (oldest < 0) {
    return false;
  }
  return std::any_of(KeptVectorsUnsaved.lower_bound(oldest), KeptVectorsUnsaved.end(),
                     [](const std::pair<const int, bool>& step) { return step.second; });
}

bool CVecDoc::RasterUnsaved() const {
  return !Image.isNull() && UndoHistory.GetStateNumber() != RasterSavedState;
}

void CVecDoc::MarkRasterSaved() { RasterSavedState = UndoHistory.GetStateNumber(); }

namespace {
constexpr int kPixelUnits = 4;

// 0 when Qt does not know the resolution: the export then takes its default.
int DotsPerInch(int dotsPerMetre) {
  return dotsPerMetre > 0 ? static_cast<int>(std::lround(dotsPerMetre * 0.0254)) : 0;
}
}  // namespace

int CVecDoc::SaveVector(const QString& path, int formatCode, bool askDxfOptions) {
  // The writers only read the lists; giving objects unique ids must not change the
  // document, so it works on copies, made only when two objects share an id.
  std::list<CVecCont> contourCopy;
  std::vector<CVecArc> arcCopy;
  std::list<CVecCont>* contours = &Contours;
  std::vector<CVecArc>* arcs = &Arcs;
  if (!IdsAreUnique(contours, arcs)) {
    contourCopy = Contours;
    arcCopy = Arcs;
    contours = &contourCopy;
    arcs = &arcCopy;
  }
  std::vector<CVecPoint> points;
  const int width = Image.width();
  const int height = Image.height();
  if (width == 0 || height == 0) {
    return SaveNotRun;
  }
  // The world the run snapped in: its unit over the image's resolution, the image's
  // bottom-left corner at 0 and y upward (without a run: pixels).
  CUnitsType units;
  units.SetType(RunUnits < 0 ? kPixelUnits : RunUnits);
  CGeoTransform transform;
  transform.SetImage(width, height, RunUnits < 0 ? 72.0 : RunDpiX, RunUnits < 0 ? 72.0 : RunDpiY, units.GetType());
  // The files declare the unit their coordinates are in at the image's own resolution:
  // in pixels an SVG is as many user units (px) as the image has pixels and EPS and
  // Illustrator pages are the scan's printed size; DXF names the unit in $INSUNITS.
  CImageResolution resolution;
  resolution.Set(DotsPerInch(Image.dotsPerMeterX()), DotsPerInch(Image.dotsPerMeterY()));
  const CUnitsValue strokeWidth(units.GetType(), 1, 0.2);
  if (formatCode == SaveFormatDxf && askDxfOptions) {
    CAppUi* ui = GetAppUi();
    if (ui != nullptr && !ui->askDxfOptions()) {
      return SaveNotRun;
    }
  }
  // Read after the question: the DXF options dialog has just stored the user's choices.
  DxfLineOptions dxfLines;
  dxfLines.polylinesAsLines = AppSettings().DxfLineMode;
  dxfLines.twoPointPolylinesAsLines = AppSettings().Dxf2PointsLineMode;
  const int size[2] = {width, height};
  const QByteArray path8 = path.toUtf8();
  return SaveVectors(path8.constData(), formatCode, size, contours, arcs, &points, transform, units,
                     resolution, strokeWidth, nullptr, dxfLines);
}
