#pragma once
// The state behind one open MIF/MID pair. It lives in one zero-filled block, so it must
// stay a plain record.
#include <cstdint>
#include <cstdio>
#include <type_traits>

namespace mirolet {

struct CMifHandle {
  std::FILE* mif;
  std::FILE* mid;
  double minX, minY, maxX, maxY;  // widened by every coordinate written
  int32_t flags;
  bool noCoordSys;
  bool failed;  // a write or close went wrong since the pair was opened
};

static_assert(std::is_trivial<CMifHandle>::value, "the handle is a zero-filled block");

constexpr int32_t kFlagHeight = 1;
// Blanks of the header line that CloseMidMif overwrites with the bounds.
constexpr int kBoundsPlaceholder = 137;

}  // namespace mirolet
