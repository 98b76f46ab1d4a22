#pragma once
// Palette of N colours for a colour raster by clustering its pixels in RGB space: seeds from
// the peaks of a smoothed coarse colour histogram, then k-means steps over a fine histogram in
// which every histogram cell moves as a whole. Nearest-colour lookups go through a grid of
// pre-sorted palette lists.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "imagecore/CxRaster.h"
#include "platform/WinTypes.h"

// One cell of a colour histogram with L levels per channel.
struct ColorCell {
  RGBQUAD colour{0, 0, 0, 0};  // cell centre at first, then the mean of its pixels
  double sumR = 0.0;
  double sumG = 0.0;
  double sumB = 0.0;
  int64_t count = 0;  // 64 bits: a smoothed cell adds up its neighbours on huge images
  bool isExtremum = true;
};

// Nearest-palette lookup node: all palette entries sorted by distance to the node centre.
struct PaletteGridNode {
  RGBQUAD colour{0, 0, 0, 0};
  std::vector<std::pair<float, int>> entries;  // (squared distance, palette index)
};

using PaletteGrid = std::vector<PaletteGridNode>;

// Width of one histogram level when 256 values are split into `levels` levels.
inline int ColorCellWidth(int levels) { return 256 / levels + (256 % levels != 0 ? 1 : 0); }

inline int ColorDistanceSquared(const RGBQUAD& a, const RGBQUAD& b) {
  const int dr = int(a.rgbRed) - int(b.rgbRed);
  const int dg = int(a.rgbGreen) - int(b.rgbGreen);
  const int db = int(a.rgbBlue) - int(b.rgbBlue);
  return dr * dr + dg * dg + db * db;
}

// Fills levels^3 cells with the pixel sums of the source (levels within 1 .. 256).
void BuildColorCells(const CxRaster& source, int levels, bool smooth, bool markExtrema,
                     std::vector<ColorCell>& cells);

// Seeds a palette of `count` entries from the histogram peaks; returns the number of peaks.
int InitClusterPalette(const CxRaster& source, int count, std::vector<RGBQUAD>& palette);

// Seeds without distances: peaks first, then other cells, both by population.
void InitClusterPaletteByRank(const CxRaster& source, int count, std::vector<RGBQUAD>& palette);

// Rebuilds every node's sorted entry list for the palette.
void BuildPaletteGrid(const std::vector<RGBQUAD>& palette, int levels, PaletteGrid& grid);

// Palette index of the (approximately) nearest entry to colour; 0 for an empty palette.
int FindNearestInGrid(const PaletteGrid& grid, int levels, const std::vector<RGBQUAD>& palette,
                      RGBQUAD colour);

// Grey ramp of `count` entries.
void MakeGreyPalette(std::vector<RGBQUAD>& palette, int count);

// Replaces palette by `count` clustered colours and appends progress lines to log.
// count < 1 changes nothing. Re-entrant: every call works on its own lookup grid.
void ClusterColors(const CxRaster& source, int count, int maxIterations,
                   std::vector<RGBQUAD>& palette, std::string& log);
