#include "miflib/BoundsText.h"

#include <cstdio>

namespace mirolet {
namespace {

constexpr const char* kNoBounds = "(0.000000,0.000000) (1.000000,1.000000)";

}  // namespace

std::string BoundsText(double minX, double minY, double maxX, double maxY, size_t room) {
  if (!(minX <= maxX && minY <= maxY)) return kNoBounds;
  // Fixed notation of a finite double takes at most 309 digits before the point.
  char text[1400];
  for (int decimals = 6; decimals >= 0; --decimals) {
    int len = std::snprintf(text, sizeof text, "(%.*f,%.*f) (%.*f,%.*f)", decimals, minX, decimals,
                            minY, decimals, maxX, decimals, maxY);
    if (len > 0 && static_cast<size_t>(len) <= room) return std::string(text, static_cast<size_t>(len));
  }
  // At most 24 characters a number: always fits.
  int len = std::snprintf(text, sizeof text, "(%.17g,%.17g) (%.17g,%.17g)", minX, minY, maxX, maxY);
  if (len > 0 && static_cast<size_t>(len) <= room) return std::string(text, static_cast<size_t>(len));
  return kNoBounds;
}

}  // namespace mirolet
