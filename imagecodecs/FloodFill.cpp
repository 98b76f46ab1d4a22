// Region operations: a tolerance flood fill from a seed and a contour trace of the first
// region of a colour.
#include <deque>
#include <new>
#include <vector>

#include "imagecodecs/PixelOpsCommon.h"

namespace {

// A pixel position, queued by the flood fill and used by the contour trace.
struct Point {
  LONG x;
  LONG y;
};

}  // namespace

// Fills the 4-connected region around (x, y) whose colours lie within tolerance of the seed,
// blends fillColor in by opacity, and can select what it reached. A seed outside the image or
// outside the selection leaves the image unchanged and still returns true.
bool CxRaster::FloodFill(LONG x, LONG y, RGBQUAD fillColor, BYTE tolerance, BYTE opacity, bool selectFilledArea,
                         BYTE selectionLevel) {
  if (!IsValid()) return false;
  if (!IsInside(x, y) || !IsSelectedAt(x, y)) return true;

  // Blending and tolerance need real colours: other palette images go to 24 bits and back.
  const DWORD originalBpp = static_cast<DWORD>(GetBpp());
  std::vector<RGBQUAD> savedPalette;
  // Only images that are not 24-bit and not grey, and that need a tolerance or blending, are
  // widened. Their palette is kept so the image can be narrowed back at the end.
  const bool raised = (tolerance != 0 || opacity != 255) && originalBpp != 24 && !IsGrayScale();
  if (raised) {
    savedPalette.assign(GetPalette(), GetPalette() + GetColorCount());
    if (!ExpandBpp(24)) return false;
  }

  const LONG width = GetWidth(), height = GetHeight();
  // The visited map and a first-in first-out queue on the heap: the region may be as large
  // as the image, far beyond what recursion could hold.
  std::vector<BYTE> visited;
  try {
    visited.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  } catch (const std::bad_alloc&) {
    SetLastError("FloodFill: can't allocate the visited map");
    return false;
  }
  // mark returns a reference into the visited map, so the same call both tests a pixel and sets
  // it.
  auto mark = [&](LONG px, LONG py) -> BYTE& { return visited[static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)]; };
  std::deque<Point> queue;
  queue.push_back({x, y});
  const LONG dx[4] = {-1, 0, 1, 0};
  const LONG dy[4] = {0, -1, 0, 1};

  if (IsPaletteImage()) {
    const int seed = GetPixelIndex(x, y);
    // Here the range is on indices: seed index 10 with tolerance 5 accepts 5..15, and the bounds
    // are clipped to 0..255.
    const int low = seed - tolerance < 0 ? 0 : seed - tolerance;
    const int high = seed + tolerance > 255 ? 255 : seed + tolerance;
    const int fill = NearestPaletteIndex(fillColor);
    auto paint = [&](LONG px, LONG py) {
      if (opacity == 0) return;
      const int index = ReadPixelIndex(px, py);
      // Blending mixes indices. Opacity 128 between index 0 and fill 200 gives (127 * 0 + 200 *
      // 128) >> 8 = 100.
      const int value = opacity == 255 ? fill : ((255 - opacity) * index + fill * opacity) >> 8;
      WritePixelIndex(px, py, static_cast<BYTE>(value));
    };
    while (!queue.empty()) {
      const Point p = queue.front();
      queue.pop_front();
      for (int k = 0; k < 4; ++k) {
        const LONG nx = p.x + dx[k], ny = p.y + dy[k];
        // A pixel is marked when it is queued, so each pixel is painted and queued at most once. A
        // pixel is painted before its own neighbours are tested, and those neighbours are compared
        // on their own values.
        if (!IsInside(nx, ny) || !IsSelectedAtFast(nx, ny) || mark(nx, ny)) continue;
        const int index = ReadPixelIndex(nx, ny);
        if (index < low || index > high) continue;
        paint(nx, ny);
        queue.push_back({nx, ny});
        mark(nx, ny) = 1;
      }
    }
    // The seed is queued unmarked, so it is normally painted when a neighbour reaches back to it.
    // It is painted here only if no neighbour did.
    if (!mark(x, y)) {
      paint(x, y);
      mark(x, y) = 1;
    }
  } else {
    const RGBQUAD seed = GetPixelColorFast(x, y, false);
    // The channels are kept in blue, green, red order to match the bytes of the row.
    const int seedChannel[3] = {seed.rgbBlue, seed.rgbGreen, seed.rgbRed};
    int low[3], high[3];
    for (int c = 0; c < 3; ++c) {
      // Each channel must lie within tolerance of the seed on its own: a seed red of 100 with
      // tolerance 20 accepts red 80..120.
      low[c] = seedChannel[c] - tolerance < 0 ? 0 : seedChannel[c] - tolerance;
      high[c] = seedChannel[c] + tolerance > 255 ? 255 : seedChannel[c] + tolerance;
    }
    const BYTE fill[3] = {fillColor.rgbBlue, fillColor.rgbGreen, fillColor.rgbRed};
    auto paint = [&](LONG px, LONG py) {
      if (opacity == 0) return;
      BYTE* p = RowAt(py) + 3 * static_cast<ptrdiff_t>(px);
      for (int c = 0; c < 3; ++c) {
        // The >> 8 divides by 256, so fill 255 over pixel 0 at opacity 128 gives 32640 >> 8 = 127.
        p[c] = opacity == 255 ? fill[c] : static_cast<BYTE>((fill[c] * opacity + p[c] * (255 - opacity)) >> 8);
      }
    };
    while (!queue.empty()) {
      const Point p = queue.front();
      queue.pop_front();
      for (int k = 0; k < 4; ++k) {
        const LONG nx = p.x + dx[k], ny = p.y + dy[k];
        if (!IsInside(nx, ny) || !IsSelectedAtFast(nx, ny) || mark(nx, ny)) continue;
        const BYTE* q = RowAt(ny) + 3 * static_cast<ptrdiff_t>(nx);
        bool inRange = true;
        for (int c = 0; c < 3 && inRange; ++c) inRange = q[c] >= low[c] && q[c] <= high[c];
        if (!inRange) continue;
        paint(nx, ny);
        queue.push_back({nx, ny});
        mark(nx, ny) = 1;
      }
    }
    if (!mark(x, y)) {
      paint(x, y);
      mark(x, y) = 1;
    }
  }

  // The selection is built from the visited map, so it covers the pixels the fill reached, limited
  // to the working box.
  if (selectFilledArea) {
    if (!HasSelection()) {
      if (!CreateSelectionPlane()) {
        SetLastError("FloodFill: can't allocate the selection plane");
        return false;
      }
      SetWholeSelectionBox();
    }
    const WorkBox box = WorkingBoxOf(*this);
    for (LONG py = box.ymin; py < box.ymax; ++py) {
      for (LONG px = box.xmin; px < box.xmax; ++px) {
        if (mark(px, py)) SetSelectedAt(px, py, selectionLevel);
      }
    }
    UpdateSelectionBox();
  }

  // The image is narrowed back to its original depth, with the palette saved before widening.
  if (raised) return DecreaseBpp(originalBpp, false, savedPalette.data(), 0);
  return true;
}

// Draws, on a white 24-bit canvas, the boundary traced from the first pixel of traceColor, then
// replaces the image with that drawing. Colours are matched on red, green and blue only.
bool CxRaster::TraceContour(RGBQUAD traceColor, RGBQUAD drawColor) {
  if (!IsValid()) return false;
  CxRaster drawing;
  drawing.CopyInfoBlock(*this);
  if (drawing.Create(static_cast<DWORD>(GetWidth()), static_cast<DWORD>(GetHeight()), 24, GetType()) == nullptr) {
    SetLastError(drawing.GetLastErrorText());
    return false;
  }
  drawing.Clear(255);
  const LONG width = GetWidth(), height = GetHeight();
  auto matches = [&](LONG px, LONG py) {
    const RGBQUAD c = GetPixelColorFast(px, py, false);
    return c.rgbRed == traceColor.rgbRed && c.rgbGreen == traceColor.rgbGreen && c.rgbBlue == traceColor.rgbBlue;
  };

  Point start{-1, -1};
  // Rows are scanned from height - 1 down to 0, each from left to right. The scan stops at the
  // first match or when RowProgress returns true, which leaves a blank canvas.
  for (LONG y = height - 1; y >= 0 && start.x < 0; --y) {
    if (RowProgress(*this, y, height)) break;
    for (LONG x = 0; x < width; ++x) {
      if (matches(x, y)) {
        start = {x, y};
        break;
      }
    }
  }

  if (start.x >= 0) {
    // Direction 0 is +x, and each step of the index turns 45° through (1,-1), (0,-1) and so on, up
    // to (1,1).
    const LONG dx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    const LONG dy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    Point current = start;
    int direction = 0, failures = 0;
    // A contour passes each pixel at most once per direction; more steps than that would
    // mean a cycle that never returns to the start.
    const unsigned long long maxSteps = 8ULL * static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) + 8;
    for (unsigned long long step = 0; step < maxSteps && failures < 9; ++step) {
      const LONG nx = current.x + dx[direction], ny = current.y + dy[direction];
      if (IsInside(nx, ny) && matches(nx, ny)) {
        current = {nx, ny};
        // The start pixel is drawn only when the trace comes back to it, so an isolated pixel
        // leaves the canvas white.
        drawing.SetPixelColorFast(nx, ny, drawColor, false);
        failures = 0;
        // After a move the search restarts two steps back: moving in direction 0, the next try is
        // direction 6, that is (0, +1).
        direction = (direction + 6) % 8;
        if (current.x == start.x && current.y == start.y) break;
      } else {
        direction = (direction + 1) % 8;
        // Nine misses in a row have tried every direction, so a pixel with no matching neighbour
        // ends the trace.
        ++failures;
      }
    }
  }
  // The drawing replaces the image even when no pixel of traceColor was found.
  return Transfer(drawing, false);
}
