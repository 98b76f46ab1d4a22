/*
 * Finds the most frequent value by sorting the caller's array in place, so its order is lost, and
 * measuring runs of equal values.
 */
#include <algorithm>

#include "raster/SegmentImage.h"

int MostFrequentValue(int* values, int count) {
  if (values == nullptr || count < 1) {
    // Null or empty input yields 0.
    return 0;
  }
  std::sort(values, values + count);
  int answer = values[0];
  int bestRun = 1;
  int run = 1;
  for (int i = 1; i < count; ++i) {
    run = values[i] == values[i - 1] ? run + 1 : 1;
    if (run > bestRun) {  // strictly longer: ties stay with the smaller value
      bestRun = run;
      answer = values[i];
    }
  }
  return answer;
}
