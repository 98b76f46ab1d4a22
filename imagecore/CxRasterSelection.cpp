// The selection plane of CxRaster: one byte per pixel, nonzero = selected, with the box
// of the selected area kept beside it.
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "imagecore/CxRaster.h"

namespace {

constexpr const char* kErrSelectionNull = "CxRaster::SelectionSet: null pointer";
constexpr const char* kErrSelectionGray =
    "CxRaster::SelectionSet: wrong width or height, or image is not gray scale";

// Cells of the polygon scratch plane.
constexpr BYTE kCellOpen = 0;
constexpr BYTE kCellOutside = 1;
constexpr BYTE kCellEdge = 255;

}  // namespace

void CxRaster::SetEmptySelectionBox() {
  info.selectionBox = RECT{header.biWidth, 0, 0, header.biHeight};
}

void CxRaster::SetWholeSelectionBox() {
  info.selectionBox = RECT{0, header.biHeight, header.biWidth, 0};
}

void CxRaster::GrowSelectionBox(LONG xmin, LONG ymin, LONG xmax, LONG ymax, bool clamp) {
  RECT& box = info.selectionBox;
  // In 64 bits: the exclusive edges of a shape at the end of the LONG range lie past it.
  auto fit = [clamp](long long v, LONG limit) {
    return static_cast<LONG>(clamp ? std::clamp<long long>(v, 0, limit)
                                   : std::clamp<long long>(v, INT32_MIN, INT32_MAX));
  };
  if (ymax >= box.top) box.top = fit(ymax + 1LL, header.biHeight);
  if (xmin < box.left) box.left = fit(xmin, header.biWidth);
  if (xmax >= box.right) box.right = fit(xmax + 1LL, header.biWidth);
  if (ymin < box.bottom) box.bottom = fit(ymin, header.biHeight);
}

bool CxRaster::CreateSelectionPlane() {
  DeleteSelectionPlane();
  if (!dib) return false;
  // Made like the alpha plane: a large plane backed by huge pages is cleared in one pass
  // instead of costing a page fault every 4 KiB at its first writes.
  Block plane = NewPlane(PlaneSize());
  if (!plane) return false;
  std::memset(plane.get(), 0, PlaneSize());
  ownedSelection = std::move(plane);
  selection = ownedSelection.get();
  return true;
}

bool CxRaster::DeleteSelectionPlane() {
  ownedSelection.reset();
  selection = nullptr;
  SetEmptySelectionBox();
  return true;
}

bool CxRaster::FillSelectionPlane(BYTE level) {
  if (!selection) return false;
  std::memset(selection, level, PlaneSize());
  if (level) SetWholeSelectionBox();
  else SetEmptySelectionBox();
  return true;
}

bool CxRaster::IsSelectedAt(LONG x, LONG y) const {
  if (!IsInside(x, y)) return false;
  return !selection || selection[PlaneOffset(x, y)] != 0;
}

BYTE CxRaster::GetSelectionValueAt(LONG x, LONG y) const {
  if (!selection || !IsInside(x, y)) return 0;
  return selection[PlaneOffset(x, y)];
}

BYTE* CxRaster::SelectionPointerAt(LONG x, LONG y) const {
  if (!selection || !IsInside(x, y)) return nullptr;
  return selection + PlaneOffset(x, y);
}

void CxRaster::SetSelectedAt(LONG x, LONG y, BYTE level) {
  if (selection && IsInside(x, y)) selection[PlaneOffset(x, y)] = level;
}

bool CxRaster::SelectionAddPixel(LONG x, LONG y, BYTE level) {
  if (!dib || !IsInside(x, y)) return false;
  if (!selection && !CreateSelectionPlane()) return false;
  selection[PlaneOffset(x, y)] = level;
  GrowSelectionBox(x, y, x, y, false);
  return true;
}

bool CxRaster::SelectionAddRect(LONG x1, LONG y1, LONG x2, LONG y2, BYTE level) {
  const LONG xmin = std::min(x1, x2), xmax = std::max(x1, x2);
  const LONG ymin = std::min(y1, y2), ymax = std::max(y1, y2);
  // A rectangle wholly outside the image selects nothing and leaves everything as it was.
  if (!dib || xmax < 0 || ymax < 0 || xmin >= header.biWidth || ymin >= header.biHeight) return false;
  if (!selection && !CreateSelectionPlane()) return false;
  GrowSelectionBox(xmin, ymin, xmax, ymax, true);
  const LONG x0 = std::clamp<LONG>(xmin, 0, header.biWidth);
  const LONG xEnd = static_cast<LONG>(std::clamp<long long>(xmax + 1LL, 0, header.biWidth));
  const LONG y0 = std::clamp<LONG>(ymin, 0, header.biHeight);
  const LONG yEnd = static_cast<LONG>(std::clamp<long long>(ymax + 1LL, 0, header.biHeight));
  for (LONG y = y0; y < yEnd; ++y) std::memset(selection + PlaneOffset(x0, y), level, static_cast<size_t>(xEnd - x0));
  return true;
}

bool CxRaster::SelectionAddEllipse(LONG x1, LONG y1, LONG x2, LONG y2, BYTE level) {
  // Computed in 64 bits: the corners may lie anywhere.
  const long long rx = std::llabs(static_cast<long long>(x2) - x1) / 2;
  const long long ry = std::llabs(static_cast<long long>(y1) - y2) / 2;
  if (!dib || rx == 0 || ry == 0) return false;
  const long long cx = (static_cast<long long>(x1) + x2) / 2, cy = (static_cast<long long>(y1) + y2) / 2;
  if (cx + rx < 0 || cy + ry < 0 || cx - rx >= header.biWidth || cy - ry >= header.biHeight) return false;
  if (!selection && !CreateSelectionPlane()) return false;
  auto fit = [](long long v, LONG lo, LONG hi) { return static_cast<LONG>(std::clamp<long long>(v, lo, hi)); };
  GrowSelectionBox(fit(cx - rx, -1, header.biWidth), fit(cy - ry, -1, header.biHeight),
                   fit(cx + rx, -1, header.biWidth), fit(cy + ry, -1, header.biHeight), true);
  const LONG xFrom = fit(cx - rx, 0, header.biWidth - 1), xTo = fit(cx + rx, 0, header.biWidth - 1);
  const LONG yFrom = fit(cy - ry, 0, header.biHeight - 1), yTo = fit(cy + ry, 0, header.biHeight - 1);
  for (LONG x = xFrom; x <= xTo; ++x) {
    const float t = static_cast<float>(x - cx) / static_cast<float>(rx);
    const float d = std::min(t * t, 1.0f);
    const float h = static_cast<float>(ry) * std::sqrt(1.0f - d);
    const long long low = static_cast<long long>(static_cast<double>(cy) - h);
    const long long high = static_cast<long long>(static_cast<double>(cy) + h);
    for (LONG y = yFrom; y <= yTo; ++y) {
      const bool inside = (y < cy) ? (low < y) : (y < high);
      if (inside) selection[PlaneOffset(x, y)] = level;
    }
  }
  return true;
}

bool CxRaster::SelectionAddPolygon(const POINT* points, LONG count, BYTE level) {
  if (!points || count < 3 || !dib) return false;
  // Ring coordinates run from -1 to the width or height, so they are handled in 64 bits:
  // one past the last column of a very wide image does not fit a LONG.
  using Coord = long long;
  const Coord width = header.biWidth, height = header.biHeight;

  // Bounding box of the real points (separators excluded).
  Coord bxMin = 0, bxMax = 0, byMin = 0, byMax = 0;
  bool any = false;
  for (LONG i = 0; i < count; ++i) {
    if (points[i].x == -1) continue;
    if (!any) {
      bxMin = bxMax = points[i].x;
      byMin = byMax = points[i].y;
      any = true;
    }
    bxMin = std::min<Coord>(bxMin, points[i].x);
    bxMax = std::max<Coord>(bxMax, points[i].x);
    byMin = std::min<Coord>(byMin, points[i].y);
    byMax = std::max<Coord>(byMax, points[i].y);
  }
  if (!any || bxMax < 0 || byMax < 0 || bxMin >= width || byMin >= height) return false;

  // The points' box, on the ringed image.
  const Coord x0 = std::max<Coord>(bxMin, -1), x1 = std::min<Coord>(bxMax, width);
  const Coord y0 = std::max<Coord>(byMin, -1), y1 = std::min<Coord>(byMax, height);

  // The scratch plane has a one-cell ring around the image. Outline cells outside the
  // image are pulled onto the ring, so a polygon that leaves the image keeps a closed
  // outline and its inside is not flooded through the image border. Scratch memory is
  // taken before the selection plane is made, so a failure leaves the selection as it was.
  const size_t ringW = static_cast<size_t>(width) + 2;
  std::vector<BYTE> scratch;
  std::vector<POINT> seeds;
  try {
    scratch.assign(ringW * (static_cast<size_t>(height) + 2), kCellOpen);
  } catch (const std::bad_alloc&) {
    return false;
  }

  auto cell = [&](Coord x, Coord y) -> BYTE& {
    return scratch[static_cast<size_t>(y + 1) * ringW + static_cast<size_t>(x + 1)];
  };
  auto mark = [&](double x, double y) {
    const Coord cx = static_cast<Coord>(std::clamp(x, -1.0, static_cast<double>(width)));
    const Coord cy = static_cast<Coord>(std::clamp(y, -1.0, static_cast<double>(height)));
    cell(cx, cy) = kCellEdge;
  };
  // Each edge is walked along x and along y so that steep and flat edges have no gaps;
  // a pass along an axis on which the edge does not move is skipped, and each pass only
  // visits the columns or rows of the ringed image.
  auto drawEdge = [&](POINT a, POINT b) {
    if (a.x == b.x && a.y == b.y) {
      mark(a.x, a.y);
      return;
    }
    if (a.x != b.x) {
      const double slope = (static_cast<double>(b.y) - a.y) / (static_cast<double>(b.x) - a.x);
      const Coord from = std::max<Coord>(std::min(a.x, b.x), -1), to = std::min<Coord>(std::max(a.x, b.x), width);
      for (Coord x = from; x <= to; ++x) mark(static_cast<double>(x), std::trunc(a.y + slope * (static_cast<double>(x) - a.x)));
    }
    if (a.y != b.y) {
      const double slope = (static_cast<double>(b.x) - a.x) / (static_cast<double>(b.y) - a.y);
      const Coord from = std::max<Coord>(std::min(a.y, b.y), -1), to = std::min<Coord>(std::max(a.y, b.y), height);
      for (Coord y = from; y <= to; ++y) mark(std::trunc(a.x + slope * (static_cast<double>(y) - a.y)), static_cast<double>(y));
    }
  };
  LONG first = 0;
  while (first < count) {
    LONG end = first;
    while (end < count && points[end].x != -1) ++end;
    // Sub-polygon points[first .. end-1]; an empty one (two separators in a row) is skipped.
    for (LONG i = first; i + 1 < end; ++i) drawEdge(points[i], points[i + 1]);
    if (end - first >= 2) drawEdge(points[end - 1], points[first]);
    else if (end - first == 1) drawEdge(points[first], points[first]);
    first = end + 1;
  }

  // Flood the outside from the box's border, a run of a row at a time: each run is marked
  // in one go and leaves one seed per open run of the rows above and below it, so the work
  // and the seed stack follow the runs, not the cells.
  auto isOpen = [&](Coord x, Coord y) { return cell(x, y) == kCellOpen; };
  auto fillRun = [&](Coord x, Coord y) {
    if (!isOpen(x, y)) return;
    Coord left = x, right = x;
    while (left > x0 && isOpen(left - 1, y)) --left;
    while (right < x1 && isOpen(right + 1, y)) ++right;
    std::memset(&cell(left, y), kCellOutside, static_cast<size_t>(right - left + 1));
    for (const Coord ny : {y - 1, y + 1}) {
      if (ny < y0 || ny > y1) continue;
      for (Coord cx = left; cx <= right; ++cx) {
        if (!isOpen(cx, ny)) continue;
        seeds.push_back(POINT{static_cast<LONG>(cx), static_cast<LONG>(ny)});
        while (cx <= right && isOpen(cx, ny)) ++cx;
      }
    }
  };
  auto floodFrom = [&](Coord x, Coord y) {
    fillRun(x, y);
    while (!seeds.empty()) {
      const POINT p = seeds.back();
      seeds.pop_back();
      fillRun(p.x, p.y);
    }
  };
  try {
    for (Coord x = x0; x <= x1; ++x) {
      floodFrom(x, y0);
      floodFrom(x, y1);
    }
    for (Coord y = y0; y <= y1; ++y) {
      floodFrom(x0, y);
      floodFrom(x1, y);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!selection && !CreateSelectionPlane()) return false;
  const LONG ix0 = static_cast<LONG>(std::max<Coord>(x0, 0)), ix1 = static_cast<LONG>(std::min<Coord>(x1, width - 1));
  const LONG iy0 = static_cast<LONG>(std::max<Coord>(y0, 0)), iy1 = static_cast<LONG>(std::min<Coord>(y1, height - 1));
  for (LONG y = iy0; y <= iy1; ++y) {
    const BYTE* cells = &cell(ix0, y);
    BYTE* plane = selection + PlaneOffset(ix0, y);
    for (LONG i = 0; i <= ix1 - ix0; ++i) {
      if (cells[i] != kCellOutside) plane[i] = level;
    }
  }
  GrowSelectionBox(ix0, iy0, ix1, iy1, true);
  return true;
}

bool CxRaster::SelectionAddColor(RGBQUAD color, BYTE level) {
  if (!dib) return false;
  if (!selection && !CreateSelectionPlane()) return false;
  auto same = [&color](const BYTE* bgr) {
    return bgr[0] == color.rgbBlue && bgr[1] == color.rgbGreen && bgr[2] == color.rgbRed;
  };
  // Palette images compare each entry once; a pixel then only looks up its index.
  bool indexMatches[256] = {};
  for (DWORD i = 0; header.biClrUsed && i < header.biClrUsed; ++i)
    indexMatches[i] = same(&PaletteEntries()[i].rgbBlue);
  // Row by row: the box grows once per row by its first and last match, which gives the
  // same box as growing it by every matching pixel.
  const LONG width = header.biWidth;
  for (LONG y = 0; y < header.biHeight; ++y) {
    const BYTE* row = RowAt(y);
    BYTE* plane = selection + PlaneOffset(0, y);
    LONG first = -1, last = -1;
    auto take = [&](LONG x) {
      plane[x] = level;
      if (first < 0) first = x;
      last = x;
    };
    switch (header.biBitCount) {
      case 24:
        for (LONG x = 0; x < width; ++x) if (same(row + 3 * static_cast<ptrdiff_t>(x))) take(x);
        break;
      case 8:
        for (LONG x = 0; x < width; ++x) if (indexMatches[row[x]]) take(x);
        break;
      case 4:
        for (LONG x = 0; x < width; ++x) {
          const BYTE b = row[x >> 1];
          if (indexMatches[(x & 1) ? (b & 0x0F) : (b >> 4)]) take(x);
        }
        break;
      default:
        for (LONG x = 0; x < width; ++x) if (indexMatches[(row[x >> 3] >> (7 - (x & 7))) & 1]) take(x);
        break;
    }
    if (first >= 0) GrowSelectionBox(first, y, last, y, false);
  }
  return true;
}

bool CxRaster::SelectionSet(const CxRaster& gray) {
  // Rows are copied byte for byte, so only an 8-bit grey image can stand for the plane.
  if (!gray.IsGrayScale() || gray.GetBpp() != 8 || gray.GetWidth() != header.biWidth ||
      gray.GetHeight() != header.biHeight) {
    SetLastError(kErrSelectionGray);
    return false;
  }
  if (!dib || !gray.GetDib()) {
    SetLastError(kErrSelectionNull);
    return false;
  }
  if (!selection && !CreateSelectionPlane()) return false;
  for (LONG y = 0; y < header.biHeight; ++y)
    std::memcpy(selection + PlaneOffset(0, y), gray.GetRowUnchecked(y), static_cast<size_t>(header.biWidth));
  UpdateSelectionBox();
  return true;
}

bool CxRaster::PlaneToGray(const BYTE* plane, CxRaster* target) {
  if (!plane || !target) return false;
  CxRaster gray(0);
  if (!gray.Create(static_cast<DWORD>(header.biWidth), static_cast<DWORD>(header.biHeight), 8, 0)) {
    SetLastError(gray.GetLastErrorText());
    return false;
  }
  gray.SetGrayPalette();
  for (LONG y = 0; y < header.biHeight; ++y)
    std::memcpy(gray.RowAt(y), plane + PlaneOffset(0, y), static_cast<size_t>(header.biWidth));
  return target->Transfer(gray, true);
}

bool CxRaster::SelectionPlaneToGray(CxRaster* target) { return PlaneToGray(selection, target); }

bool CxRaster::CopySelectionPlane(const CxRaster& other) {
  if (!other.selection || !dib || other.GetWidth() != header.biWidth || other.GetHeight() != header.biHeight)
    return false;
  if (!selection && !CreateSelectionPlane()) return false;
  std::memcpy(selection, other.selection, PlaneSize());
  info.selectionBox = other.info.selectionBox;
  return true;
}

bool CxRaster::InvertSelectionPlane() {
  if (!selection) return false;
  const size_t n = PlaneSize();
  for (size_t i = 0; i < n; ++i) selection[i] = static_cast<BYTE>(255 - selection[i]);
  UpdateSelectionBox();
  return true;
}

void CxRaster::UpdateSelectionBox() {
  SetEmptySelectionBox();
  if (!selection) return;
  for (LONG y = 0; y < header.biHeight; ++y) {
    const BYTE* row = selection + PlaneOffset(0, y);
    LONG first = -1, last = -1;
    for (LONG x = 0; x < header.biWidth; ++x) {
      if (!row[x]) continue;
      if (first < 0) first = x;
      last = x;
    }
    if (first >= 0) GrowSelectionBox(first, y, last, y, false);
  }
}

bool CxRaster::FlipPlane(BYTE* plane) {
  if (!plane) return false;
  const size_t w = static_cast<size_t>(header.biWidth);
  for (LONG y = 0, z = header.biHeight - 1; y < z; ++y, --z)
    std::swap_ranges(plane + PlaneOffset(0, y), plane + PlaneOffset(0, y) + w, plane + PlaneOffset(0, z));
  return true;
}

bool CxRaster::MirrorPlane(BYTE* plane) {
  if (!plane) return false;
  for (LONG y = 0; y < header.biHeight; ++y) {
    BYTE* row = plane + PlaneOffset(0, y);
    std::reverse(row, row + header.biWidth);
  }
  return true;
}

bool CxRaster::FlipSelectionPlane() {
  if (!FlipPlane(selection)) return false;
  RECT& box = info.selectionBox;
  const LONG top = box.top;
  box.top = header.biHeight - box.bottom;
  box.bottom = header.biHeight - top;
  return true;
}

bool CxRaster::MirrorSelectionPlane() {
  if (!MirrorPlane(selection)) return false;
  RECT& box = info.selectionBox;
  const LONG left = box.left;
  box.left = header.biWidth - box.right;
  box.right = header.biWidth - left;
  return true;
}

bool CxRaster::SelectionToRegion(HRGN region) const {
  if (!selection || !region) return false;
  for (LONG y = 0; y < header.biHeight; ++y) {
    const BYTE* row = selection + PlaneOffset(0, y);
    LONG x = 0;
    while (x < header.biWidth) {
      if (!row[x]) {
        ++x;
        continue;
      }
      const LONG start = x;
      while (x < header.biWidth && row[x]) ++x;
      HRGN run = CreateRectRgn(start, y, x, y + 1);
      CombineRgn(region, region, run, RGN_OR);
      DeleteObject(run);
    }
  }
  return true;
}
