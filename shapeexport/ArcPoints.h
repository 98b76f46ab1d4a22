#pragma once
// Chord points of an elliptic arc or of a whole ellipse inside an axis-aligned box.
#include <vector>

#include "shapeexport/Kestrum.h"

namespace kestrum {

// Upper bound on the chords of one arc or ellipse; a tolerance that needs more is refused.
constexpr long kMaxArcChords = 65536;

// Points of the arc from startAngle to endAngle (radians): the chord count follows the
// tolerance, the last point lies exactly at the end angle; angles more than a turn apart
// are taken modulo a turn. False (points untouched) when the tolerance, the radius or an
// angle is unusable, or the tolerance needs more than kMaxArcChords chords.
bool ArcPoints(structDPOINT corner1, structDPOINT corner2, double startAngle, double endAngle,
               double tolerance, std::vector<structDPOINT>& points);

// Points of the whole ellipse as a ring whose last point repeats the first exactly.
bool EllipsePoints(structDPOINT corner1, structDPOINT corner2, double tolerance,
                   std::vector<structDPOINT>& points);

}  // namespace kestrum
