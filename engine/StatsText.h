#pragma once
// The engine's human-readable statistics texts, kept apart from the engine so that
// they can be produced and checked without a raster.
#include <string>
#include <vector>

class CProgress;

// What the chain statistics need of one chain record.
struct ChainStatsSample
{
    int codes = 0;          // number of direction codes; the chain has codes + 1 points
    double widthSum = 0.0;  // sum of the widths measured along the chain
};

// "Raster size = W x H (W x H)", "Pixels amount = N", then the progress report.
std::string FormatRasterStatsText(int width, int height, const CProgress& progress);

// Counts and average lengths and widths of the chains, overall and split into thin
// (average width not above 1) and thick ones.
std::string FormatChainStatsText(const std::vector<ChainStatsSample>& chains);
