#pragma once
// A polygon that follows the curve: a run of pieces drawn as chords spaced by curvature.
#include <vector>

#include "engine/OutlinePieces.h"

namespace outline_shape
{

void FlattenRun(const std::vector<Piece>& pieces, size_t first, size_t count, bool closed,
                const OutlineShapeOptions& options, std::vector<V>& out);

// A run of curved pieces between corners, as [first, first + count) of the pieces; a
// closed outline without a corner is one closed run.
struct PieceRun
{
    size_t first, count;
    bool closed;
};

std::vector<PieceRun> RunsOf(const std::vector<Piece>& pieces);

} // namespace outline_shape
