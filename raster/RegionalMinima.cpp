/*
 * Marks the non-strict local minima of a 16-bit matrix: an interior cell no greater than any of
 * its eight neighbours gets minimumValue.
 */
#include "raster/SegmentImage.h"

void RegionalMinima(const CArray2D<int16_t>& values, CArray2D<uint8_t>& markers,
                    uint8_t minimumValue, uint8_t otherValue) {
  const int rows = values.GetRows();
  const int cols = values.GetCols();
  markers.Resize(rows, cols);
  markers.Fill(otherValue);
  // Starting at 1 and stopping one short keeps all eight neighbour reads inside the matrix. With
  // fewer than three rows or columns, every cell keeps otherValue.
  for (int y = 1; y < rows - 1; ++y) {
    const int16_t* up = values.Row(y - 1);
    const int16_t* mid = values.Row(y);
    const int16_t* down = values.Row(y + 1);
    uint8_t* out = markers.Row(y);
    for (int x = 1; x < cols - 1; ++x) {
      const int16_t v = mid[x];
      if (v <= up[x - 1] && v <= up[x] && v <= up[x + 1] && v <= mid[x - 1] && v <= mid[x + 1] &&
          v <= down[x - 1] && v <= down[x] && v <= down[x + 1]) {
        out[x] = minimumValue;
      }
    }
  }
}
