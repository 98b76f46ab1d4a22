// Softening of staircase steps along rows (and, through a quarter turn, along columns): a
// step up next to a run on the neighbouring row is replaced by a ramp.
#include <algorithm>

#include "imagecodecs/PixelOpsCommon.h"

// Works one channel byte at a time on each row except the first and last, since every test needs a
// row above and a row below. It reads only from source and writes only into destination. Missing
// or mismatched rasters make it return without touching anything.
void CxRaster::SmoothEdgesPass(BYTE threshold, BYTE decay, BYTE maximumDepth, CxRaster* source,
                               CxRaster* destination, BYTE bytesPerPixel) {
  if (source == nullptr || destination == nullptr || !source->IsValid() || !destination->IsValid() ||
      bytesPerPixel == 0 || source->GetWidth() != destination->GetWidth() ||
      source->GetHeight() != destination->GetHeight()) {
    return;
  }
  const int b = bytesPerPixel;
  // A maximum depth of zero becomes 1, so every ramp length is at most 1 and no ramp is written.
  const int maxDepth = maximumDepth == 0 ? 1 : maximumDepth;
  const int t = threshold;
  const LONG height = source->GetHeight();
  const LONG lineBytes = source->GetWidth() * b;
  // Turns a byte span into a ramp length in pixels, optionally shortened by decay and capped.
  // Example: 12 bytes at b = 3 gives 4; decay 2 gives 4/2 + 1 = 3.
  auto depthOf = [&](LONG span) {
    LONG k = span / b;
    if (decay > 1) k = k / decay + 1;
    return std::min<LONG>(k, maxDepth);
  };

  for (int c = 0; c < b; ++c) {
    for (LONG j = 1; j < height - 1; ++j) {
      source->SetProgress(static_cast<LONG>(100.0 / height / b * j * (c + 1)));
      if (source->GetCancel()) break;
      const BYTE* p = source->GetRowUnchecked(j);
      const BYTE* n = source->GetRowUnchecked(j + 1);
      const BYTE* r = source->GetRowUnchecked(j - 1);
      BYTE* d = destination->GetRowUnchecked(j);

      // Forward: the pixel one step to the right must exist on the line.
      for (LONG x = c; x + b < lineBytes; x += b) {
        // A step up is found where the next pixel exceeds this one by more than the threshold,
        // that is, where a < next − t.
        const int a = p[x], next = p[x + b], v = next - t;
        if (a >= v) continue;
        LONG e = -1;
        // First case: the row below is still low at the next pixel while the row above is already
        // high here. The run is followed rightwards while the row below stays under next and this
        // row stays at or above it.
        if (n[x + b] < v && r[x] >= v) {
          for (e = x + b; e < lineBytes && n[e] < next && p[e] >= next; e += b) {
          }
        } else if (r[x + b] < v && n[x] >= v) {
          for (e = x + b; e < lineBytes && r[e] < next && p[e] >= next; e += b) {
          }
        }
        // e is still −1 when neither neighbour pattern matched.
        if (e < 0) continue;
        const LONG k = depthOf(e - x);
        if (k <= 1) continue;
        // Example: a = 10, next = 70, k = 3 gives step 15. Bytes x+2b and x+b then get d[x]+45 and
        // d[x]+30, from the farthest one inward.
        const int step = (next - a) / static_cast<int>(k + 1);
        for (LONG m = k; m >= 2; --m) d[x + b * (m - 1)] = static_cast<BYTE>((m * step + d[x]) & 0xFF);
      }

      // Backward: the pixel one step to the left must exist on the line.
      for (LONG x = lineBytes - 1 - c; x - b >= 0; x -= b) {
        const int prev = p[x - b], a = p[x], v = prev - t;
        if (a >= v) continue;
        LONG e = -1;
        if (n[x - b] < v && r[x] >= v) {
          // Backward walks stop before reaching byte c, the channel's first pixel.
          for (e = x - b; e > c && n[e] < prev && p[e] >= prev; e -= b) {
          }
        } else if (r[x - b] < v && n[x] >= v) {
          for (e = x - b; e > c && r[e] < prev && p[e] >= prev; e -= b) {
          }
        }
        if (e < 0) continue;
        const LONG k = depthOf(x - e);
        if (k <= 1) continue;
        const int step = (prev - a) / static_cast<int>(k + 1);
        for (LONG m = k; m >= 2; --m) d[x - b * (m - 1)] = static_cast<BYTE>((m * step + d[x]) & 0xFF);
      }
    }
  }
}

// Runs the row pass and, if asked, the same pass on a quarter-turned copy for columns. It then
// restores unselected pixels and the depth, and moves the result into destination or into this
// image.
bool CxRaster::SmoothEdges(BYTE threshold, BYTE decay, BYTE maximumDepth, bool horizontal, bool vertical,
                           CxRaster* destination) {
  if (!IsValid()) return false;
  DepthGuard depth;
  if (!depth.Raise(*this)) return false;
  CxRaster result(*this, true, true, true);
  if (!result.IsValid()) {
    CopyErrorText(*this, result);
    depth.Restore(*this, true);
    return false;
  }
  const BYTE bytes = static_cast<BYTE>(GetBpp() / 8);
  if (horizontal) SmoothEdgesPass(threshold, decay, maximumDepth, this, &result, bytes);
  if (vertical) {
    CxRaster turned(*this, true, true, true);
    // result is turned as well, because the pass returns at once unless both rasters have the same
    // shape. The column pass reads the unsmoothed original but writes over the row pass's output.
    if (!turned.IsValid() || !turned.RotateCounterclockwise90() || !result.RotateCounterclockwise90()) {
      CopyErrorText(*this, turned.IsValid() ? result : turned);
      depth.Restore(*this, true);
      return false;
    }
    SmoothEdgesPass(threshold, decay, maximumDepth, &turned, &result, bytes);
    if (!result.RotateClockwise90()) {
      CopyErrorText(*this, result);
      depth.Restore(*this, true);
      return false;
    }
  }
  RestoreUnselected(*this, result);
  if (!depth.Restore(result, true)) {
    CopyErrorText(*this, result);
    return false;
  }
  if (destination != nullptr) {
    // When the result goes elsewhere, this image is put back to its own depth.
    depth.Restore(*this, true);
    return destination->Transfer(result, false);
  }
  return Transfer(result, false);
}
