#include "engine/SmoothContours.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/CVecOptions.h"
#include "engine/CContGraf.h"
#include "engine/CProgress.h"
#include "engine/CVecEngine.h"
#include "engine/FitBezier.h"
#include "engine/SimplifyWithFixedNodes.h"
#include "engine/ThreadFailure.h"
#include "geometry/CVecCont.h"

C2DPointArr CollectFixedNodes(const CContGraf& graph)
{
    C2DPointArr nodes;
    nodes.reserve(graph.TopCount());
    for (const CTopData& top : graph.Tops())
    {
        // A position that is not a number equals no vertex, and would break the order.
        if (std::isfinite(top.x) && std::isfinite(top.y))
            nodes.push_back(C2DPoint(top.x, top.y));
    }
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

void SmoothContourList(std::list<CVecCont>& contours, const C2DPointArr& fixedNodes, const CVecOptions& options,
                       const CProgress* progress, const CStrokeCheck* stroke, bool onMiddle)
{
    const double tolerance = options.SmoothTolerance;
    const double halfTolerance = tolerance * 0.5;
    const double quarterTolerance = tolerance * 0.25;
    const bool bezier = options.IsSmooth && options.IsBezier;
    // Positions into the list, so that the parallel loop can address contour i.
    std::vector<CVecCont*> index;
    index.reserve(contours.size());
    for (CVecCont& c : contours)
        index.push_back(&c);
    const long long n = static_cast<long long>(index.size());

    // Each iteration touches only its own contour; everything shared is read-only, so
    // the result is the same for any split. Contours differ in cost by orders of
    // magnitude (a curve fit of a long joined line against a short tick), so they are
    // handed out a few at a time rather than in fixed blocks.
    CThreadFailure failure;
#pragma omp parallel for schedule(dynamic, 4)
    for (long long i = 0; i < n; ++i)
        failure.Run([&] {
            if (progress && progress->IsStopped())
                return;
            CVecCont& c = *index[static_cast<size_t>(i)];
            if (c.Size() == 0)
                return;
            if (bezier && onMiddle)
            {
                // The polyline already lies on the stroke's middle within the tolerance;
                // the curve only rounds its vertices, and held closer than half the
                // tolerance to it stays as near the middle as the polyline (a least-squares
                // arm refit keeps it long all the same). On the ink wherever the polyline is.
                FitBezierContour(c, quarterTolerance, c, stroke);
            }
            else if (bezier)
            {
                // Half the tolerance, for the same reason as below: the ribs were
                // simplified with the full tolerance already, and a curve fitted to them
                // with it again strayed up to twice that from the skeleton.
                FitBezierContour(c, halfTolerance, c);
            }
            else if (!onMiddle)
            {
                // Half the user's tolerance, whatever the stroke's width: the graph stage
                // has already simplified every rib with the full tolerance, and the two
                // together must keep the line within it. Half the width on top would let the
                // line of a wide stroke run along its edge.
                SimplifyWithFixedNodes(c, halfTolerance, &fixedNodes);
            }
            c.UpdateBox();
        });
    failure.Rethrow();

    for (auto it = contours.begin(); it != contours.end();)
    {
        if (it->Size() == 0)
            it = contours.erase(it);
        else
            ++it;
    }
}

void SmoothContours(CVecEngine& engine, const CContGraf& graph, const CStrokeCheck* stroke, bool onMiddle)
{
    const C2DPointArr nodes = CollectFixedNodes(graph);
    SmoothContourList(engine.Contours(), nodes, engine.Options(), &engine.Progress(), stroke, onMiddle);
}
