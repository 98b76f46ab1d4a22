// The centreline route: noise check, clean matrix, layer-peeling thinning, skeleton
// chains, skeleton graph, optional grid snap, tracing, optional arc recognition,
// smoothing or curve fitting, optional ortho correction. Every stage ends by closing
// its entry of the stage list; a callback that answers false there stops the run,
// and a stopped run leaves no partial results behind.
#include "engine/CenterlineRoute.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/CContGraf.h"
#include "engine/CVecEngine.h"
#include "engine/CentreOnStroke.h"
#include "engine/CutInkLoops.h"
#include "engine/FullStops.h"
#include "engine/ImageInk.h"
#include "engine/KeepOnInk.h"
#include "engine/LoneCellDashes.h"
#include "engine/NoiseLevel.h"
#include "engine/OrthoCorrection.h"
#include "engine/PlaceOnMiddle.h"
#include "engine/RecognizeArcs.h"
#include "engine/SkeletonNoiseFilter.h"
#include "engine/SmoothContours.h"
#include "engine/StrokeCheck.h"
#include "engine/WedgeSpurs.h"
#include "imagecore/CxRaster.h"

namespace
{
// Images this speckled are cleaned by the skeleton noise filter before thinning.
constexpr double kNoiseFilterLevel = 0.5;
constexpr int kNoiseWindow = 5;
constexpr double kNoiseChainLength = 10.0;

// Arc recognition: relative radial tolerance and the number of failed tests after
// the best run before the search settles for it.
constexpr double kArcTolerance = 0.05;
constexpr double kArcMissLimit = 10000.0;

// Closes the running stage. False when the callback asked to stop; a close past the
// end of the list is no stop, it has nothing to report.
bool CloseStage(CProgress& progress)
{
    const bool inList = progress.CurrentStep() < progress.StepCount();
    return progress.NextStep() || !inList;
}

bool Stop(CVecEngine& engine)
{
    engine.Clear();
    return false;
}

std::vector<std::string> StageNames(const CVecOptions& o, bool skeletonOnly)
{
    std::vector<std::string> names = {"0. Analyze image noise level", "1. Init matrix", "2. Scelet first layer",
                                      "3. Scelet rest layers", "4. Vectorizing"};
    if (skeletonOnly)
        return names;
    names.push_back("5. Create graph");
    if (o.IsSnapToGrid)
        names.push_back("6. Snap to grid");
    names.push_back("7. Tracing");
    names.push_back("8. Smoothing");
    if (o.IsArcRecognize)
        names.push_back("9. ArcRec");
    if (o.IsOrtho && !o.IsBezier)
        names.push_back("10. OrthoRec");
    return names;
}

COLORREF ToColorRef(const RGBQUAD& q)
{
    return static_cast<COLORREF>(q.rgbRed) | (static_cast<COLORREF>(q.rgbGreen) << 8) |
           (static_cast<COLORREF>(q.rgbBlue) << 16);
}

// Lines made beside the graph go to the grid the graph was snapped to.
void SnapLinesToGrid(std::list<CVecCont>& lines, const CGeoTransform& transform, double step)
{
    if (!(step > 0.0) || !std::isfinite(step))
        return;
    for (CVecCont& line : lines)
    {
        for (C2DPoint& p : line)
        {
            C2DPoint w = transform.EngineToWorld(p);
            w.x = CContGraf::SnapValue(w.x, step);
            w.y = CContGraf::SnapValue(w.y, step);
            p = transform.WorldToEngine(w);
        }
        line.UpdateBox();
    }
}

// Stage 1: the matrix, from a filtered copy when the image is noisy; the caller's
// image is never changed.
void InitRouteMatrix(CVecEngine& engine, CxRaster& image, double noise)
{
    if (noise < kNoiseFilterLevel)
    {
        engine.InitCleanMatrix(image);
        return;
    }
    CxRaster copy(image, true, true, true);
    if (!copy.IsValid())
    {
        // No room for a copy to filter: thin the image as it is.
        engine.InitCleanMatrix(image);
        return;
    }
    FilterSkeletonNoise(copy, kNoiseWindow, kNoiseChainLength);
    engine.InitCleanMatrix(copy);
}

// Stages 5 to 10 on the engine's chain list, for the route's image; false when the
// run was stopped.
bool GraphStages(CVecEngine& engine, CContGraf& graph, const CxRaster& image)
{
    const CVecOptions& o = engine.m_options;
    CProgress& progress = engine.Progress();
    std::list<CVecCont>& contours = engine.m_contours;

    graph.SetOptions(o);
    AzimutBase = o.AzimutBase;
    graph.Build(engine.m_chains, contours);
    // Lines, arcs and curves must lie on the middle of the ink the skeleton came from;
    // the matrix still holds it (every cell the thinning peeled or kept).
    const CStrokeCheck stroke(engine.Cells(), engine.Rows(), engine.Cols(), o.SmoothTolerance);
    const CStrokeCheck* check = engine.Cells() ? &stroke : nullptr;
    // A slanted dash can thin to one cell, which gives no line and is no dot; judged on
    // the ink before the dots are, and written as the lines the tracing makes are.
    std::list<CVecCont> dashes;
    if (check)
        LinesOfLoneCells(graph, stroke, o.MinIsoContLen, dashes);
    // Dots are told from specks on the ink, before the snap moves them; a blob that
    // thinned to a short line is a dot as much as one that thinned to a cell.
    KeepFullStops(graph.Dots(), check, o.MinIsoContLen);
    TakeCompactPieces(graph, check, o.MinIsoContLen);
    // Before the snap, which works on where the lines really are.
    CentreGraphOnStroke(engine.Cells(), engine.Cols(), engine.Rows(), graph);
    // Two rails of a ladder a pixel apart can come to lie on one middle.
    graph.RemoveDoubledRibs();
    // Before any joining: a spur into a mitred corner's tip is no line of the drawing.
    const std::vector<C2DPoint> corners = check ? CutWedgeSpurs(graph, stroke) : std::vector<C2DPoint>();
    if (!CloseStage(progress))
        return false;

    if (o.IsSnapToGrid)
    {
        graph.SnapGraphToGrid(engine.m_transform, o.GridStep);
        SnapLinesToGrid(dashes, engine.m_transform, o.GridStep);
        // Lines closer than a grid step come to lie on one grid line.
        graph.RemoveDoubledRibs();
        if (!CloseStage(progress))
            return false;
    }

    if (o.IsSmartTrace)
    {
        graph.SmartTrace();
        for (CVecCont& c : graph.ExtraContours())
            contours.push_back(std::move(c));
        graph.ExtraContours().clear();
    }
    else
    {
        graph.JoinThroughTops();
    }
    // Judged on its ink, as the dashes of one cell are, with or without the snap: a
    // worn slanted dash falls short of MinIsoContLen wherever its points lie. A snapped
    // graph is snapped again so that a lengthened line keeps the grid too; every other
    // point is on it already and stays.
    if (check)
    {
        LengthenWornDashes(graph, stroke, o.MinIsoContLen);
        if (o.IsSnapToGrid)
            graph.SnapGraphToGrid(engine.m_transform, o.GridStep);
    }
    graph.RemoveShortRibs(o.MinIsoContLen);
    graph.JoinThroughTops();
    contours.splice(contours.end(), dashes);
    if (!CloseStage(progress))
        return false;

    // Snapped lines keep the grid the user asked for instead of the middle.
    const bool onMiddle = check && !o.IsSnapToGrid;
    if (onMiddle)
    {
        PlaceLinesOnMiddle(contours, graph, stroke, o.SmoothTolerance, o.IsSmooth, corners);
        // Two lines through one stroke are both placed on its middle.
        graph.RemoveDoubledRibs();
    }
    if (o.IsArcRecognize && !o.IsBezier)
    {
        RecognizeArcs(contours, o.MinAngle, o.MinArcLength, 0.0, kArcTolerance, kArcMissLimit, engine.m_arcs,
                      &progress, check);
        if (!CloseStage(progress))
            return false;
    }

    SmoothContours(engine, graph, check, onMiddle);
    // After every stage that moves a line: nothing written may cross paper, but for
    // the gaps smart tracing closed. The ortho stage below moves lines onto the axes
    // the user asked for, as the snap does. The paper is the image's: the cleaning
    // inked some of it (dents, and on a noisy page the majority vote), and a line
    // that keeps to the matrix alone may cross it. Then no line may cross itself in a
    // loop round no paper: ink that crosses itself goes round paper.
    if (onMiddle)
    {
        const CImageInk drawn(image);
        KeepPiecesOnInk(contours, engine.m_arcs, stroke.AlsoInkOf(drawn), o.IsSmartTrace);
        CutLoopsOverInk(contours, drawn);
        DropDotsOverPaper(graph.Dots(), drawn);
    }
    if (!CloseStage(progress))
        return false;

    if (o.IsOrtho && !o.IsBezier)
    {
        RestoreCorners(contours);
        SnapToAxes(contours);
        SnapEndsToEdges(contours);
        if (!CloseStage(progress))
            return false;
    }
    // Dots last: they have no ends to join, no curve to fit and no axis to follow.
    AppendFullStops(graph.Dots(), contours);
    return true;
}
} // namespace

void MarkClosedContours(std::list<CVecCont>& contours)
{
    // A contour without points has no ends to compare.
    for (CVecCont& c : contours)
        if (c.Size() > 0 && c.IsClosed())
            c.closed = true;
}

void VectorizeCenterline(CVecEngine& engine, CxRaster& image, const std::vector<RGBQUAD>& colors,
                         ProgressCallback callback)
{
    engine.Clear();
    engine.Progress().Clear();
    const int bpp = image.IsValid() ? image.GetBpp() : 0;
    if (bpp == 1)
        CenterlineRoute(engine, image, false, callback);
    else if (bpp >= 2 && bpp <= 8)
        ColorCenterlineRoute(engine, image, colors, callback);
    MarkClosedContours(engine.m_contours);
    engine.Progress().SetStop(true);
}

bool CenterlineRoute(CVecEngine& engine, CxRaster& image, bool skeletonOnly, ProgressCallback callback)
{
    CProgress& progress = engine.Progress();
    const std::vector<std::string> names = StageNames(engine.m_options, skeletonOnly);
    progress.Start(static_cast<int>(names.size()), callback);
    progress.SetNames(names);

    const double noise = skeletonOnly ? 0.0 : NoiseLevel(image);
    if (!CloseStage(progress))
        return Stop(engine);

    InitRouteMatrix(engine, image, noise);
    if (!CloseStage(progress))
        return Stop(engine);

    engine.m_layer = 1;
    engine.m_starts.clear();
    if (!engine.ThinFirstLayer() || !CloseStage(progress))
        return Stop(engine);

    if (!engine.ThinRestLayers())
        return Stop(engine);
    engine.WidthLimitCleanup();
    if (!CloseStage(progress))
        return Stop(engine);

    if (!engine.SkeletonToChains())
        return Stop(engine);
    // A skeleton-only run is over once the chains exist: its caller wants them, so a
    // stop answer here has nothing left to cancel.
    const bool goOn = CloseStage(progress);
    if (skeletonOnly)
        return true;
    if (!goOn)
        return Stop(engine);

    CContGraf graph;
    if (!GraphStages(engine, graph, image))
    {
        graph.Clear();
        return Stop(engine);
    }
    // Every stage has run; the last close only completes the list (it closes "9. ArcRec"
    // when Bezier output skipped it), and there is no work left for a stop to cancel.
    progress.NextStep();
    return true;
}

bool ColorCenterlineRoute(CVecEngine& engine, CxRaster& image, const std::vector<RGBQUAD>& colors,
                          ProgressCallback callback)
{
    const int bpp = image.IsValid() ? image.GetBpp() : 0;
    if (bpp <= 1 || bpp > 8 || colors.empty())
        return true;
    CProgress& progress = engine.Progress();
    progress.Start(static_cast<int>(colors.size()), callback);

    const int w = image.GetWidth(), h = image.GetHeight();
    CxRaster mask;
    if (!mask.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 1, 0))
        return true;
    mask.SetPaletteColor(0, static_cast<BYTE>(0), static_cast<BYTE>(0), static_cast<BYTE>(0));
    mask.SetPaletteColor(1, static_cast<BYTE>(255), static_cast<BYTE>(255), static_cast<BYTE>(255));
    const int entries = static_cast<int>(image.GetColorCount());
    std::vector<BYTE> indexOf(256, 1);
    for (const RGBQUAD& color : colors)
    {
        // Which palette indices carry the colour; the pixels then need one lookup each.
        for (int i = 0; i < 256; ++i)
        {
            const RGBQUAD e = i < entries ? image.GetPaletteColor(static_cast<DWORD>(i)) : RGBQUAD{};
            const bool same = i < entries && e.rgbRed == color.rgbRed && e.rgbGreen == color.rgbGreen &&
                              e.rgbBlue == color.rgbBlue;
            indexOf[static_cast<size_t>(i)] = same ? 0 : 1;
        }
        // Each mask row is written by one thread alone.
#pragma omp parallel for schedule(static) if (h >= 256)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                mask.WritePixelIndex(x, y, indexOf[image.ReadPixelIndex(x, y)]);
        VectorizeColorLayer(engine, mask, ToColorRef(color), engine.m_contours, engine.m_arcs);
        // The layers run on private engines without a callback; the answers here only
        // report progress and do not cancel the layers already made.
        progress.NextStep();
    }
    progress.NextStep();
    return true;
}

void VectorizeColorLayer(const CVecEngine& engine, CxRaster& mask, COLORREF color, std::list<CVecCont>& contours,
                         std::vector<CVecArc>& arcs)
{
    CVecEngine layer;
    layer.m_options = engine.m_options;
    layer.m_transform = engine.m_transform;
    CenterlineRoute(layer, mask, false, nullptr);
    for (CVecCont& c : layer.m_contours)
        c.color = color;
    contours.splice(contours.end(), layer.m_contours);
    for (CVecArc& a : layer.m_arcs)
    {
        a.color = color;
        arcs.push_back(std::move(a));
    }
}
