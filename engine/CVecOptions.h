#pragma once
// The vectorisation options: the settings object holds the current record, a preset
// file holds one, and each vectorisation run gets its own copy.
#include <string>

// True when a and b agree to within one part in a thousand of b. Equal values
// (two zeros among them) always agree; the relative test only decides between
// values that differ.
bool RelativeEqual(double a, double b);

class CVecOptions
{
public:
    std::string PresetName;
    bool IsPredefined = false;
    int UnitsType = 0;
    int VecMode = 0;
    int RasterPreprocessingMode = 0;
    bool IsWidthLimitMode = false;
    int WidthLimit = 0;
    bool IsSmartTrace = false;
    bool IsSmooth = true;
    bool LeastSquareApprox = false;
    double SmoothTolerance = 1.2;
    bool IsBezier = false;
    double BridgeContLen = 0.0;
    double DeadEndContLen = 0.0;
    double AzimutBase = 0.0;
    double MaxGapLen = 0.0;
    double MinIsoContLen = 0.0;
    bool IsArcRecognize = false;
    double MinAngle = 0.0;
    double MinArcLength = 0.0;
    bool IsOrtho = false;
    bool IsSnapToGrid = false;
    double GridStep = 0.0;

    CVecOptions() = default;
    CVecOptions(const CVecOptions&) = default;
    CVecOptions& operator=(const CVecOptions&) = default;

    // Exact for names, flags and integers; doubles within RelativeEqual.
    bool operator==(const CVecOptions& other) const;
    bool operator!=(const CVecOptions& other) const { return !(*this == other); }
};
