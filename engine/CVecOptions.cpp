/*
 * Defines the tolerant comparison of doubles and the equality of option records built on it.
 * operator!= in the header negates this operator==, so the two always answer alike.
 */
#include "engine/CVecOptions.h"

#include <cmath>

bool RelativeEqual(double a, double b)
{
    if (a == b)
        return true;
    // Reached only when a and b differ. A zero b would make the ratio undefined, so any nonzero a
    // against zero counts as different.
    if (b == 0.0)
        return false;
    // For example, a = 1.0005 and b = 1.0 give |1 - 1.0005| = 0.0005, which is within 0.001.
    return std::fabs(1.0 - a / b) <= 0.001;
}

bool CVecOptions::operator==(const CVecOptions& o) const
{
    if (PresetName != o.PresetName || IsPredefined != o.IsPredefined ||
        UnitsType != o.UnitsType || RasterPreprocessingMode != o.RasterPreprocessingMode)
        return false;
    if (IsSmartTrace != o.IsSmartTrace || IsSmooth != o.IsSmooth ||
        LeastSquareApprox != o.LeastSquareApprox || IsBezier != o.IsBezier)
        return false;
    if (!RelativeEqual(SmoothTolerance, o.SmoothTolerance) ||
        !RelativeEqual(BridgeContLen, o.BridgeContLen) ||
        !RelativeEqual(DeadEndContLen, o.DeadEndContLen) ||
        !RelativeEqual(AzimutBase, o.AzimutBase) || !RelativeEqual(MaxGapLen, o.MaxGapLen) ||
        !RelativeEqual(MinIsoContLen, o.MinIsoContLen))
        return false;
    // WidthLimit is an int, so it is compared exactly.
    if (VecMode != o.VecMode || IsWidthLimitMode != o.IsWidthLimitMode ||
        WidthLimit != o.WidthLimit || IsArcRecognize != o.IsArcRecognize)
        return false;
    if (!RelativeEqual(MinAngle, o.MinAngle) || !RelativeEqual(MinArcLength, o.MinArcLength))
        return false;
    return IsOrtho == o.IsOrtho && IsSnapToGrid == o.IsSnapToGrid &&
           RelativeEqual(GridStep, o.GridStep);
}
