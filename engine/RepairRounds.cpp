#include "engine/RepairRounds.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/FitCubicArms.h"
#include "engine/FlattenRun.h"
#include "engine/JoinCurves.h"
#include "engine/KeepThinPixels.h"
#include "engine/NearInk.h"
#include "engine/OutlineCubics.h"
#include "engine/PieceNearLost.h"
#include "engine/ShareChunks.h"

namespace outline_shape
{

// Marks a piece that lost a thin pixel: a joined one is split back into its pieces, a
// single one becomes a corner. At once, the pieces a joined one splits into are judged
// (`keeps`) straight away, and those that lose a pixel too become corners in the same round.
// False when there was nothing left to change.
template <class Keeps>
bool GiveWay(Shape& sh, const Piece& p, bool atOnce, Keeps&& keeps)
{
    const int k = sh.k;
    auto at = [k](int v) { return static_cast<size_t>(Wrap(v, k)); };
    bool changed = false;
    if (p.last > p.first)
        for (int v = p.first; v <= p.last; ++v)
            if (!sh.noJoin[at(v)])
                sh.noJoin[at(v)] = changed = true;
    if (changed && atOnce)
        for (int v = p.first; v <= p.last; ++v)
            if (!sh.corner[at(v)] && !keeps(sh.Single(v)))
                sh.corner[at(v)] = true;
    if (!changed)
        for (int v = p.first; v <= p.last; ++v)
            if (!sh.corner[at(v)])
                sh.corner[at(v)] = changed = true;
    return changed;
}

namespace
{
// What the check of a single curved piece found: nothing to check (a corner, or a piece
// found to keep the thin pixels in an earlier round), kept, or lost (failed: for a straight
// piece that may be trimmed, the pixels it lost).
enum class PieceFound : unsigned char { kNone, kKept, kLost };
struct PieceCheck
{
    PieceFound found = PieceFound::kNone;
    std::vector<V> failed;
};

// Checks a piece of a round; reads only the piece, the shape's vertices, the staircase and
// the pieces kept in earlier rounds.
void CheckPiece(const Shape& sh, const Piece& p, bool atOnce, const std::unordered_map<long long, bool>& pieceKept,
                std::vector<V>& drawn, std::vector<V>& polygon, PieceCheck& c)
{
    c.found = PieceFound::kNone;
    c.failed.clear();
    if (p.corner || pieceKept.count(PieceKey(sh, p)))
        return;
    Flatten(p, 16, drawn);
    if (PieceKeepsThin(sh, p, drawn, polygon))
    {
        c.found = PieceFound::kKept;
        return;
    }
    c.found = PieceFound::kLost;
    if (p.straight && !atOnce)
        KeepsAllThin(*sh.s, drawn, polygon, 0.0, &c.failed);
}

// Each single curved piece of a round that loses a thin pixel is trimmed (a straight one)
// or gives way; pieceKept: the pieces found to keep them in an earlier round. False when
// one lost a pixel. The pieces are checked first (those of a long outline as shared tasks:
// the checks change nothing, and a round's pieces have distinct keys), then mended in order.
bool MendCurves(Shape& sh, const OutlineShapeOptions& options, const std::vector<Piece>& pieces, bool atOnce,
                std::unordered_map<long long, bool>& pieceKept, std::vector<PieceCheck>& checks)
{
    // Whether a single piece keeps the thin pixels, as its curve.
    auto singleKeeps = [&](const Piece& p) { return CurveKeepsThin(sh, p); };
    auto mend = [&](const Piece& p, const PieceCheck& c) {
        if (c.found == PieceFound::kKept)
            pieceKept.emplace(PieceKey(sh, p), true);
        if (c.found != PieceFound::kLost)
            return true;
        if (!(p.straight && !atOnce) || !TrimStraight(sh, p, c.failed))
            GiveWay(sh, p, atOnce, singleKeeps);
        return false;
    };
    bool ok = true;
    if (sh.k < options.shareChecksFrom || !OthersMayHelp())
    {
        std::vector<V> drawn, polygon;
        checks.resize(1);
        for (const Piece& p : pieces)
        {
            CheckPiece(sh, p, atOnce, pieceKept, drawn, polygon, checks[0]);
            ok = mend(p, checks[0]) && ok;
        }
        return ok;
    }
    checks.resize(pieces.size());
    ShareChunks(static_cast<int>(pieces.size()), 32, [&](int lo, int hi) {
        std::vector<V> drawn, polygon;
        for (int i = lo; i < hi; ++i)
            CheckPiece(sh, pieces[static_cast<size_t>(i)], atOnce, pieceKept, drawn, polygon,
                       checks[static_cast<size_t>(i)]);
    });
    for (size_t i = 0; i < pieces.size(); ++i)
        ok = mend(pieces[i], checks[i]) && ok;
    return ok;
}

// The runs that kept the thin pixels, by their pieces (closed, then each piece's first and
// last vertex), with their chords.
struct RunKeyHash
{
    size_t operator()(const std::vector<long long>& key) const
    {
        size_t h = key.size();
        for (const long long v : key)
            h = (h ^ static_cast<size_t>(v)) * 0x100000001b3ull;
        return h;
    }
};
using RunCache = std::unordered_map<std::vector<long long>, std::vector<V>, RunKeyHash>;

// What the check of a run's chords found: done when they came from the cache of earlier
// rounds (key) or kept to the ink's edge and kept the thin pixels (fresh: found so now),
// else the pixels they lost or the chords' points far from the ink (failed).
struct RunCheck
{
    std::vector<long long> key;
    bool done = false, fresh = false;
    std::vector<V> failed;
    std::vector<V> kept;              // a fresh run's chords, copied for the cache with the check
};

// Draws a run of the round's pieces as chords (points) and checks them. Reads only the
// pieces, the staircase and the runs cached in earlier rounds.
void CheckRun(const Shape& sh, const Staircase& s, const OutlineShapeOptions& options, const std::vector<Piece>& pieces,
              const PieceRun& run, const RunCache& runCache,
              FlattenCache& flattenCache, std::vector<V>& points, RunCheck& c)
{
    // A run whose pieces are those of an earlier round comes out as it did then.
    std::vector<long long>& key = c.key;
    key.clear();
    key.reserve(2 * run.count + 1);
    key.push_back(run.closed);
    for (size_t j = 0; j < run.count; ++j)
    {
        const Piece& p = pieces[(run.first + j) % pieces.size()];
        key.push_back(p.first);
        key.push_back(p.last);
    }
    auto seen = runCache.find(key);
    if (seen != runCache.end())
    {
        points = seen->second;
        c.done = true;
        return;
    }
    FlattenRun(pieces, run.first, run.count, run.closed, options, points, &flattenCache);
    // The chords' points keep within reach of the ink's edge (an open run's ends are middles
    // of edges, which do already).
    const Piece& head = pieces[run.first];
    const Piece& tail = pieces[(run.first + run.count - 1) % pieces.size()];
    const int from = sh.Pos(head.first - 1), to = run.closed ? from + s.n : sh.Pos(tail.last + 1);
    std::vector<V>& failed = c.failed;
    FarFromInk(s, from, to, points, run.closed ? 0 : 1, points.size() - (run.closed ? 0 : 1), failed);
    if (!s.AnyKept() && failed.empty())
    {
        c.done = c.fresh = true;
        return;
    }
    // Kept from run to run on each thread.
    thread_local std::vector<V> polygon;
    polygon.clear();
    polygon.push_back(pieces[run.first].p[0]);
    for (size_t j = 0; j < run.count; ++j)
    {
        const Piece& p = pieces[(run.first + j) % pieces.size()];
        for (int v = p.first; v <= p.last; ++v)
            polygon.push_back(sh.X(v));
    }
    polygon.push_back(tail.p[3]);
    const bool near = failed.empty();
    c.done = c.fresh = KeepsAllThin(s, points, polygon, 1e-9, &failed) && near;
}

// CheckRun, with the chords of a fresh run copied for the cache.
void CheckAndKeep(const Shape& sh, const Staircase& s, const OutlineShapeOptions& options,
                  const std::vector<Piece>& pieces, const PieceRun& run, const RunCache& runCache,
                  FlattenCache& flattenCache, std::vector<V>& points, RunCheck& c)
{
    CheckRun(sh, s, options, pieces, run, runCache, flattenCache, points, c);
    if (c.fresh)
        c.kept = points;
}

// The runs of a round that failed, and per piece of theirs whether it comes near a pixel
// lost: kept from round to round.
struct GiveWayLists
{
    std::vector<size_t> failing;
    std::vector<unsigned char> near;
};

// Each run of curved pieces of a round drawn as chords (runPoints), whose chords come far
// from the ink or lose a thin pixel, gives way where they do; runCache: the runs that kept
// the thin pixels in an earlier round. False when one did not.
bool MendChords(Shape& sh, const Staircase& s, const OutlineShapeOptions& options, const std::vector<Piece>& pieces,
                bool atOnce, RunCache& runCache, FlattenCache& flattenCache,
                std::vector<std::vector<V>>& runPoints, std::vector<RunCheck>& checks, GiveWayLists& lists)
{
    std::vector<size_t>& failing = lists.failing;
    std::vector<unsigned char>& near = lists.near;
    // Whether a single piece keeps the thin pixels, as its curve.
    auto singleKeeps = [&](const Piece& p) { return CurveKeepsThin(sh, p); };
    bool ok = true;
    const std::vector<PieceRun> runs = RunsOf(pieces);
    // Each run's chords are written afresh: the lists of the round before lend their memory.
    runPoints.resize(runs.size());
    // The runs are checked first, and the pieces of those that fail give way after, in
    // order. Runs share no pieces (so none finds another's chords in the cache), and the
    // checks change nothing: those of a long outline go out as tasks, which threads that
    // have run out of outlines of their own take.
    checks.resize(runs.size());
    for (RunCheck& c : checks)
    {
        c.key.clear();
        c.failed.clear();
        c.done = c.fresh = false;
    }
    if (sh.k >= options.shareChecksFrom && OthersMayHelp())
        ShareChunks(static_cast<int>(runs.size()), 16, [&](int lo, int hi) {
            for (int r = lo; r < hi; ++r)
                CheckAndKeep(sh, s, options, pieces, runs[static_cast<size_t>(r)], runCache, flattenCache,
                             runPoints[static_cast<size_t>(r)], checks[static_cast<size_t>(r)]);
        });
    else
        for (size_t r = 0; r < runs.size(); ++r)
            CheckAndKeep(sh, s, options, pieces, runs[r], runCache, flattenCache, runPoints[r], checks[r]);
    // The pieces of the runs that failed whose curve and polygon part come near a pixel
    // lost (those give way), found from the checks alone: on a long outline, as tasks.
    failing.clear();
    for (size_t r = 0; r < runs.size(); ++r)
        if (!checks[r].done)
            failing.push_back(r);
    near.resize(pieces.size());
    auto judge = [&](size_t lo, size_t hi) {
        std::vector<V> box;  // a piece's curve and polygon part, kept from piece to piece
        FailedByY failed;
        for (size_t f = lo; f < hi; ++f)
        {
            const PieceRun& run = runs[failing[f]];
            RunCheck& c = checks[failing[f]];
            failed.Set(c.failed);
            for (size_t j = 0; j < run.count; ++j)
            {
                const size_t i = (run.first + j) % pieces.size();
                near[i] = NearFailed(sh, pieces[i], failed, options, box);
            }
        }
    };
    if (sh.k >= options.shareChecksFrom && OthersMayHelp())
        ShareChunks(static_cast<int>(failing.size()), 4,
                    [&](int lo, int hi) { judge(static_cast<size_t>(lo), static_cast<size_t>(hi)); });
    else
        judge(0, failing.size());
    for (size_t r = 0; r < runs.size(); ++r)
    {
        const PieceRun& run = runs[r];
        RunCheck& c = checks[r];
        if (c.fresh)
            runCache.emplace(std::move(c.key), std::move(c.kept));
        if (c.done)
            continue;
        ok = false;
        bool any = false;
        for (size_t j = 0; j < run.count; ++j)
            if (near[(run.first + j) % pieces.size()])
                any = GiveWay(sh, pieces[(run.first + j) % pieces.size()], atOnce, singleKeeps) || any;
        if (!any)
            for (size_t j = 0; j < run.count; ++j)
                GiveWay(sh, pieces[(run.first + j) % pieces.size()], atOnce, singleKeeps);
    }
    return ok;
}
} // namespace

void JoinKeepingThin(Shape& sh, const Staircase& s, const OutlineShapeOptions& options, int start,
                     std::vector<Piece>& pieces, std::vector<std::vector<V>>& runPoints)
{
    RunCache runCache;                              // runs that kept the thin pixels
    std::unordered_map<long long, bool> pieceKept;  // the same for single cubics
    std::vector<PieceCheck> pieceChecks;            // a round's checks of its pieces, their lists kept
    GiveWayLists lists;
    std::vector<RunCheck> checks;                   // a round's checks of its runs, their lists kept
    // Pieces are numbered from `start` on, below start + k.
    FlattenCache flattenCache(options.curves ? 0 : static_cast<size_t>(start + sh.k), static_cast<size_t>(start));
    // Every round splits or sharpens the pieces that lost a thin pixel; a few rounds settle
    // every real outline. Past them a joined piece that still loses one is split and its
    // pieces sharpened in the same round, piece by piece, so that a stubborn feature does not
    // straighten the rest of its outline. Should even that not settle it, the outline is
    // drawn as its polygon.
    const int lastRound = std::max(0, options.repairRounds) + 32;
    for (int round = 0; round <= lastRound; ++round)
    {
        const bool atOnce = round >= options.repairRounds;
        JoinCurves(sh, start, options.joinTolerance, pieces);
        for (Piece& p : pieces)
            if (!p.corner)
                p = FittedPiece(sh, p);
        const bool ok = options.curves ? MendCurves(sh, options, pieces, atOnce, pieceKept, pieceChecks)
                                       : MendChords(sh, s, options, pieces, atOnce, runCache, flattenCache, runPoints, checks, lists);
        if (ok)
            break;
        if (round == lastRound)
        {
            // Every vertex a corner: the polygon itself, which keeps the thin pixels.
            std::fill(sh.corner.begin(), sh.corner.end(), true);
            JoinCurves(sh, start, options.joinTolerance, pieces);
            runPoints.clear();
        }
    }
}

} // namespace outline_shape
