/*
 * Replaces each label with the commoner of the at most two labels in its (2*half+1)-square window,
 * reading the original and writing a copy; border cells within half, and windows holding three
 * labels, keep their value.
 */
#include "raster/SegmentImage.h"

void MajorityFilter(CArray2D<int>& labels, int window) {
  if (window < 1 || labels.IsEmpty()) {
    return;
  }
  const int half = window / 2;
  const int rows = labels.GetRows();
  const int cols = labels.GetCols();
  CArray2D<int> result = labels;
  for (int y = half; y < rows - half; ++y) {
    for (int x = half; x < cols - half; ++x) {
      int a = labels(y - half, x - half);
      int countA = 0;
      int b = 0;
      int countB = 0;
      bool mixed = false;
      for (int dy = -half; dy <= half && !mixed; ++dy) {
        const int* row = labels.Row(y + dy);
        for (int dx = -half; dx <= half; ++dx) {
          const int v = row[x + dx];
          if (v == a) {
            ++countA;
          } else if (countB == 0) {
            b = v;
            countB = 1;
          } else if (v == b) {
            ++countB;
          } else {
            mixed = true;
            break;
          }
        }
      }
      if (!mixed) {
        // A tie goes to b, the second label met.
        result(y, x) = countA > countB ? a : b;
      }
    }
  }
  labels = std::move(result);
}
