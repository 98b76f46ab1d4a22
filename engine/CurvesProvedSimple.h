#pragma once
// Which spans of a curved outline need their chords to judge whether the outline crosses
// itself: a cheap proof clears most of them, sparing the cutting and the full test.
#include <vector>

#include "geometry/C2DPoint.h"

class CVecCont;

namespace outline_shape
{

// The chords a cubic span (its four control points) is cut into when a curved outline is
// judged for crossing itself, at equal steps of its parameter: each within a few thousandths
// of a pixel of the curve. 0 when the span would need more than can be judged (its control
// points far out, or not finite).
int CrossingChords(const C2DPoint* seg);

// What the proof leaves of each span of a closed chain of cubic spans (span k: output[k],
// ctrl[2k], ctrl[2k + 1], output[k + 1]). A cleared span's chords touch nothing but its
// neighbours' at the shared ends, and so does the polyline from its start through its chord
// points at `keep` (in order) to its end: it may stand as that polyline when the outline is
// judged, and the outline so drawn crosses itself exactly when its chords do. The others
// (cut) are judged by all their chords.
struct SpanProof
{
    std::vector<unsigned char> cut;  // by span: judged by its chords
    std::vector<int> keep;           // by span from keepFrom[k]: chord indices between its ends
    std::vector<int> keepFrom;       // m + 1 offsets into keep
};

// The proof takes two facts that hold with room beyond rounding: two neighbouring spans, or
// the four halves in a row of two neighbours cut at chord points, run forward strictly along
// one direction two by two (their chords then meet only at the shared ends); and the control
// hulls of two other spans or halves, or of parts of them cut at chord points, lie apart
// across a line (a chord lies in the hull of its part). A span is cut when a fact of its own
// is not proved (a sharp cusp, a turn of most of a circle, two passages within a hull's
// bulge of each other). Every span is cut when the chain is not closed, has fewer than three
// spans, or a span needs more chords than can be judged. Returns the count cut.
int ProveSpansSimple(const CVecCont& output, SpanProof& proof);

} // namespace outline_shape
