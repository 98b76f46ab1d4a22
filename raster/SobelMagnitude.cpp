/*
 * Produces 8-bit Sobel gradient magnitudes row by row: SobelMagnitude hands each interior row with
 * its neighbours to SobelRow.
 */
#include "raster/SobelMagnitude.h"

#include <cmath>

void SobelRow(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int cols, uint8_t* out) {
  // 2080800 = 2 * 1020^2, the largest possible gx^2 + gy^2, so a maximal gradient maps to 255; the
  // + 0.5 below rounds.
  static const double scale = 255.0 / std::sqrt(2080800.0);
  if (cols <= 0) {
    return;
  }
  out[0] = 0;
  out[cols - 1] = 0;
  for (int x = 1; x < cols - 1; ++x) {
    const int gy = (down[x - 1] + 2 * down[x] + down[x + 1]) - (up[x - 1] + 2 * up[x] + up[x + 1]);
    const int gx = (up[x + 1] + 2 * mid[x + 1] + down[x + 1]) - (up[x - 1] + 2 * mid[x - 1] + down[x - 1]);
    out[x] = static_cast<uint8_t>(std::sqrt(static_cast<double>(gx * gx + gy * gy)) * scale + 0.5);
  }
}

void SobelMagnitude(const CArray2D<uint8_t>& input, CArray2D<uint8_t>& output) {
  const int rows = input.GetRows();
  const int cols = input.GetCols();
  output.Resize(rows, cols);
  if (input.IsEmpty() || output.IsEmpty()) {
    return;
  }
  // The top and bottom rows are not written by this loop.
  for (int y = 1; y < rows - 1; ++y) {
    SobelRow(input.Row(y - 1), input.Row(y), input.Row(y + 1), cols, output.Row(y));
  }
}
