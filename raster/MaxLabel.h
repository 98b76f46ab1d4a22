#pragma once
// Largest value of a label matrix.
#include <algorithm>

#include "imagecore/CArray2D.h"

// 0 for an empty matrix or one of zeros (negative cells never win over 0).
inline int MaxLabel(const CArray2D<int>& labels) {
  const int* p = labels.Data();
  if (p == nullptr) {
    return 0;
  }
  return std::max(0, *std::max_element(p, p + labels.Size()));
}
