#pragma once
// A ring of decoded image rows: the window filters keep only the rows their windows still
// need instead of a copy of the whole image, so a 100-megapixel scan costs a few rows.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/WinTypes.h"

class CRowRing {
 public:
  // rowBytes per row; room for `rows` rows at a time.
  CRowRing(size_t rowBytes, int rows)
      : bytes(rowBytes), count(std::max(rows, 1)), data(rowBytes * static_cast<size_t>(std::max(rows, 1))) {}

  // The slot of image row r; valid while r is among the last `rows` rows stored.
  BYTE* Row(int r) { return data.data() + bytes * static_cast<size_t>(r % count); }

 private:
  size_t bytes;
  int count;
  std::vector<BYTE> data;
};
