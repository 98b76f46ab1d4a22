// Per-row flags over int matrices (structuring-element rows of the morphology).
#include "imagecore/RasterColorUtils.h"

void RowAnyPositive(const int* rows, size_t n, size_t count, int* result) {
  for (size_t r = 0; r < count; ++r) {
    const int* row = rows + r * n;
    int flag = 0;
    for (size_t k = 0; k < n; ++k) {
      if (row[k] > 0) {
        flag = 1;
        break;
      }
    }
    result[r] = flag;
  }
}

void RowAllNonZero(const int* rows, size_t n, size_t count, int* result) {
  for (size_t r = 0; r < count; ++r) {
    const int* row = rows + r * n;
    int flag = 1;
    for (size_t k = 0; k < n; ++k) {
      if (row[k] == 0) {
        flag = 0;
        break;
      }
    }
    result[r] = flag;
  }
}
