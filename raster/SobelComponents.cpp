/*
 * Computes 3x3 Sobel responses of a byte matrix at its interior cells, either as raw horizontal
 * and vertical components or as magnitude and angle. Both outputs take the input's size, and their
 * one-cell frame is not written here.
 */
#include <cmath>

#include "raster/Gradients.h"

namespace {

struct Components {
  int gx;
  int gy;
};

// gx is the right column minus the left column and gy is row y + 1 minus row y - 1, each with
// weights 1, 2, 1. Both range over -1020..1020, which fits int16_t.
Components SobelOf(const CArray2D<uint8_t>& in, int y, int x) {
  const uint8_t* up = in.Row(y - 1);
  const uint8_t* mid = in.Row(y);
  const uint8_t* down = in.Row(y + 1);
  const int gx = (up[x + 1] + 2 * mid[x + 1] + down[x + 1]) - (up[x - 1] + 2 * mid[x - 1] + down[x - 1]);
  const int gy = (down[x - 1] + 2 * down[x] + down[x + 1]) - (up[x - 1] + 2 * up[x] + up[x + 1]);
  return Components{gx, gy};
}

}  // namespace

void SobelComponents(const CArray2D<uint8_t>& in, CArray2D<int16_t>& gx, CArray2D<int16_t>& gy) {
  const int rows = in.GetRows();
  const int cols = in.GetCols();
  gx.Resize(rows, cols);
  gy.Resize(rows, cols);
  if (in.IsEmpty()) {
    return;
  }
  for (int y = 1; y < rows - 1; ++y) {
    for (int x = 1; x < cols - 1; ++x) {
      const Components c = SobelOf(in, y, x);
      gx(y, x) = static_cast<int16_t>(c.gx);
      gy(y, x) = static_cast<int16_t>(c.gy);
    }
  }
}

void SobelMagnitudeDirection(const CArray2D<uint8_t>& in, CArray2D<float>& magnitude,
                             CArray2D<float>& direction) {
  const int rows = in.GetRows();
  const int cols = in.GetCols();
  magnitude.Resize(rows, cols);
  direction.Resize(rows, cols);
  if (in.IsEmpty()) {
    return;
  }
  for (int y = 1; y < rows - 1; ++y) {
    for (int x = 1; x < cols - 1; ++x) {
      const Components c = SobelOf(in, y, x);
      const double gxd = c.gx;
      const double gyd = c.gy;
      magnitude(y, x) = static_cast<float>(std::sqrt(gxd * gxd + gyd * gyd));
      // atan2 gives radians in -pi..pi, for example 0 where gx > 0 and gy = 0.
      direction(y, x) = static_cast<float>(std::atan2(gyd, gxd));
    }
  }
}
