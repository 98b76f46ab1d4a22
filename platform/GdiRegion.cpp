// Region handles map to rectangle lists in one table guarded by a mutex, as GDI's handle
// table is shared by the whole process.
#include "platform/GdiRegion.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>

namespace {

// Maps handle numbers to rectangle lists. nextId starts at 1 and only grows, so no region gets the
// null handle and a deleted number is not handed out again.
struct RegionTable {
  std::mutex lock;
  std::map<uintptr_t, std::vector<RECT>> regions;
  uintptr_t nextId = 1;
};

RegionTable& Table() {
  static RegionTable table;
  return table;
}

uintptr_t IdOf(HRGN region) { return reinterpret_cast<uintptr_t>(region); }

// The kind counts rectangles, not shape: a union of two overlapping rectangles gives COMPLEXREGION
// even when together they cover a rectangle.
int KindOf(const std::vector<RECT>& rects) {
  if (rects.empty()) return NULLREGION;
  return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

HRGN CreateRectRgn(LONG left, LONG top, LONG right, LONG bottom) {
  // For example, (10, 5, 2, 8) becomes (2, 5, 10, 8). A zero-width or zero-height rectangle leaves
  // the list empty but still gets a handle.
  RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  std::vector<RECT> rects;
  if (r.left < r.right && r.top < r.bottom) rects.push_back(r);
  RegionTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  const uintptr_t id = table.nextId++;
  table.regions.emplace(id, std::move(rects));
  return reinterpret_cast<HRGN>(id);
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  RegionTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto d = table.regions.find(IdOf(dest));
  auto a = table.regions.find(IdOf(src1));
  if (d == table.regions.end() || a == table.regions.end()) return RGN_ERROR;
  if (mode == RGN_COPY) {
    // RGN_COPY ignores src2, so src2 need not be a live handle.
    d->second = a->second;
    return KindOf(d->second);
  }
  if (mode != RGN_OR) return RGN_ERROR;
  auto b = table.regions.find(IdOf(src2));
  if (b == table.regions.end()) return RGN_ERROR;
  // The union is built in a copy before dest is overwritten, so dest may be src1 or src2. When
  // src1 and src2 are the same region, its rectangles are not doubled.
  std::vector<RECT> merged = a->second;
  if (b != a) merged.insert(merged.end(), b->second.begin(), b->second.end());
  d->second = std::move(merged);
  return KindOf(d->second);
}

bool DeleteObject(HRGN region) {
  RegionTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  // Handle 0 is never in the table, so a null handle answers false.
  return table.regions.erase(IdOf(region)) == 1;
}

bool GetRegionRects(HRGN region, std::vector<RECT>& rects) {
  RegionTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.regions.find(IdOf(region));
  if (it == table.regions.end()) return false;
  rects = it->second;
  return true;
}

bool PtInRegion(HRGN region, LONG x, LONG y) {
  RegionTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.regions.find(IdOf(region));
  if (it == table.regions.end()) return false;
  // The test is half-open: pixels on the right and bottom edges lie outside.
  for (const RECT& r : it->second) {
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  }
  return false;
}

size_t GdiRegionCount() {
  RegionTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.regions.size();
}
