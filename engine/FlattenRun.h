#pragma once
// A polygon that follows the curve: a run of pieces drawn as chords spaced by curvature.
#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "engine/OutlinePieces.h"

namespace outline_shape
{

// The integral of the root of the curvature over each sample step of a piece, kept from
// round to round of one outline's repairs: a run that gives way is drawn again from mostly
// the pieces of the round before. Looked up by the piece's first vertex (from `from` up to
// the size it is made with; others are not kept), and found again only for the same last
// vertex and control points. A run touches only the slots of its own pieces, so that runs
// checked on several threads at once share it. Most first vertices start one piece or two
// over all the rounds: each slot holds its first piece in place, and the others in a list.
class FlattenCache
{
public:
    static constexpr int kSteps = 16;
    explicit FlattenCache(size_t size, size_t from = 0)
        : from_(std::min(from, size)), last_(size - from_, kNone), first_(new Entry[size - from_]),
          more_(size - from_)
    {
    }
    // The steps of the piece, found once.
    const double* Steps(const Piece& p);

private:
    static constexpr int kNone = std::numeric_limits<int>::min();
    // Plain figures, so that a slot's first entry is written only when it is filled: the
    // slots of a long outline's vertices are not cleared ahead.
    struct Entry
    {
        int last;
        double p[8];  // the control points, x then y
        double step[kSteps];
    };
    size_t from_;
    std::vector<int> last_;  // per slot, its first entry's last vertex, or kNone
    std::unique_ptr<Entry[]> first_;
    std::vector<std::vector<Entry>> more_;
};

// The point of a run's curve (its pieces' control points, `count` of them, in order) between
// positions ga and gb, whose points are a and b, farthest from their chord, as far as seven
// evenly spaced samples and the pieces' ends between them find it: its position, the point
// (far) and its distance (dist). A chord of no length measures from a.
double FarthestOnArc(const V* const* controls, size_t count, double ga, double gb, const V& a, const V& b, V& far,
                     double& dist);

// With `cache`, the steps of its pieces are read from it (the same figures, found once).
void FlattenRun(const std::vector<Piece>& pieces, size_t first, size_t count, bool closed,
                const OutlineShapeOptions& options, std::vector<V>& out, FlattenCache* cache = nullptr);

// A run of curved pieces between corners, as [first, first + count) of the pieces; a
// closed outline without a corner is one closed run.
struct PieceRun
{
    size_t first, count;
    bool closed;
};

std::vector<PieceRun> RunsOf(const std::vector<Piece>& pieces);

} // namespace outline_shape
