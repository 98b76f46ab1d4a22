#pragma once
// The Drawing preset's centre-line options (smart trace, smoothing, arcs, MinIsoContLen 3),
// written out here: the engine tests do not link the application's preset table.
#include "engine/CVecOptions.h"

inline CVecOptions DrawingOptions()
{
    CVecOptions o;
    o.VecMode = 0;
    o.IsSmartTrace = true;
    o.IsSmooth = true;
    o.LeastSquareApprox = false;
    o.SmoothTolerance = 1.5;
    o.BridgeContLen = 3.0;
    o.DeadEndContLen = 3.0;
    o.AzimutBase = 15.0;
    o.MaxGapLen = 10.0;
    o.MinIsoContLen = 3.0;
    o.IsArcRecognize = true;
    o.MinAngle = 1.3089969754219055;
    o.MinArcLength = 50.0;
    return o;
}
