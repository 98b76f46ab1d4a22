#pragma once
// The corridor walks: how far an edge of the optimal polygon may reach from each position
// of the staircase.
#include <vector>

#include "engine/OutlineCone.h"
#include "engine/OutlineReachRuns.h"

namespace outline_shape
{

// How many positions in a row a walk passes over that are no vertices: the corner of a step
// and a point or two beside it.
constexpr int kPassOver = 3;

// Where one walk of ComputeReach stands: the cone of directions still open, the reach so
// far, and the run k being walked from position `start`.
struct ReachWalk
{
    Cone cone;
    bool gap = false;    // a position before best that is no vertex
    bool clean = true;   // every position so far is one
    int stop = 0;        // the last position before the first that is none
    bool cut = false;    // whether thin pixels ended it before the corridor did
    int best = 0, start = 0, k = 0;
};

// What the walks of ComputeReach found, per position i < n.
struct Reach
{
    std::vector<int> reach, stops;
    std::vector<unsigned char> gaps;
    // The runs of positions that are no vertices within reach[i]: first and last of each, for
    // walk i from holes[holeAt[i]] to holes[holeAt[i + 1]].
    std::vector<int> holes, holeAt;
    // Whether reach[i] was cut to the reach of position i + 1 (see ComputeReach).
    bool capped = false;
    // The holes of each task of a long outline's walks, gathered apart before they are laid
    // end to end in `holes`: kept from one outline to the next, so that a thread's walks
    // reuse the memory of its earlier outlines instead of growing fresh tables each time.
    std::vector<std::vector<int>> chunkHoles;

    // Whether the segment from position i (< n) to position j within its reach ends at a
    // vertex (positions j in i's own numbering, i + 1 on).
    bool Ends(int i, int j) const
    {
        if (gaps.empty() || !(gaps[static_cast<size_t>(i)] & 1))
            return true;
        for (int h = holeAt[static_cast<size_t>(i)]; h < holeAt[static_cast<size_t>(i) + 1]; h += 2)
            if (j >= holes[static_cast<size_t>(h)] && j <= holes[static_cast<size_t>(h) + 1])
                return false;
        return true;
    }
};

// The walk from o = q[i] on to its end, run by run, in doubles (CorridorWalk.cpp).
void GeneralWalk(const Staircase& s, const ReachRuns& runs, double r, int limit, int origin, ReachWalk& w,
                 std::vector<int>& holes, int passOver);

// The same walk in integers, where the staircase lies on the pixel lattice and the corridor
// is whole (IntegerCorridorWalk.cpp): true when the walk has ended, false when it must go on
// in GeneralWalk from w.
bool ExactWalk(const ReachRuns& runs, int ox, int oy, int limit, int kLimit, ReachWalk& w);

// The walks from every position (CorridorReach.cpp); from shareFrom positions on they are
// shared out as tasks of `chunk` positions.
void ComputeReach(const Staircase& s, double r, bool integers, int passOver, ReachRuns& runs, Reach& out,
                  int shareFrom, int chunk);

// The reach of position i of a walk that passes over no position.
int FullReach(const Staircase& s, const ReachRuns& runs, double r, const Reach& walks, int i);

} // namespace outline_shape
