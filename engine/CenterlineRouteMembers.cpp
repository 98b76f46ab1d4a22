// The engine's own entries for the centreline route and spot removal, for callers
// that hold an engine (the vectorise driver, the spot-removal dialog).
#include "engine/CVecEngine.h"
#include "engine/CenterlineRoute.h"
#include "engine/FilterSpots.h"

// Passes this engine as the run's target, so the free function's Clear, progress and results all
// act on this object's own state.
void CVecEngine::VectorizeCenterline(CxRaster& image, const std::vector<RGBQUAD>& colors, ProgressCallback callback)
{
    ::VectorizeCenterline(*this, image, colors, callback);
}

bool CVecEngine::CenterlineRoute(CxRaster& image, bool skeletonOnly, ProgressCallback callback)
{
    return ::CenterlineRoute(*this, image, skeletonOnly, callback);
}

bool CVecEngine::ColorCenterlineRoute(CxRaster& image, const std::vector<RGBQUAD>& colors, ProgressCallback callback)
{
    return ::ColorCenterlineRoute(*this, image, colors, callback);
}

// The layer runs on a private engine that takes this engine's options and transform. Only the
// given containers receive its results, which is why this can be const.
void CVecEngine::VectorizeColorLayer(CxRaster& mask, COLORREF color, std::list<CVecCont>& contours,
                                     std::vector<CVecArc>& arcs) const
{
    ::VectorizeColorLayer(*this, mask, color, contours, arcs);
}

// Forwards to the free spot filter with this engine and returns its answer unchanged.
bool CVecEngine::FilterSpots(CxRaster& image, int maxBlack, int maxWhite, int sizeMode)
{
    return ::FilterSpots(*this, image, maxBlack, maxWhite, sizeMode);
}

bool CVecEngine::FilterSpotsGray(CxRaster& image, int maxSize)
{
    return ::FilterSpotsGray(*this, image, maxSize);
}
