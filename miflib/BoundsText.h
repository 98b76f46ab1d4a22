#pragma once
// The bounds as "(minx,miny) (maxx,maxy)" in at most `room` characters (room >= 103).
#include <string>

namespace mirolet {

// Six decimals when they fit, fewer when they do not, and the shortest exact form beyond
// that; a unit box when nothing widened the bounds.
std::string BoundsText(double minX, double minY, double maxX, double maxY, size_t room);

}  // namespace mirolet
