// The join search of the repair rounds: a round after the first changes only some vertices'
// flags (corners, vertices that stop joining) and reuses the joins that earlier rounds
// measured, judged and fitted, but its pieces must be those a search of a shape fresh from
// its vertices gives with the same flags, piece for piece and to the bit, whichever
// vertices changed. A search that judges only the joins of the pieces it picks must pick
// those of one that judged every join first.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "engine/JoinCurves.h"
#include "engine/OutlinePieces.h"
#include "engine/TraceOutlineShape.h"

using namespace outline_shape;

namespace
{
// The staircase of unit steps round a wavy loop (its radius swings by a few pixels, so that
// its vertices turn both ways), some edges with thin pixels beside them.
C2DPointArr WavyStaircase()
{
    C2DPointArr stairs;
    constexpr int kTargets = 360;
    int x = 0, y = 0;
    for (int i = 0; i <= kTargets; ++i)
    {
        const double angle = 2.0 * M_PI * (i % kTargets) / kTargets;
        const double r = 70.0 + 5.0 * std::sin(5.0 * angle) + 1.5 * std::sin(17.0 * angle);
        const int tx = static_cast<int>(std::lround(100.0 + r * std::cos(angle)));
        const int ty = static_cast<int>(std::lround(100.0 + r * std::sin(angle)));
        if (i == 0)
        {
            x = tx, y = ty;
            stairs.Add(C2DPoint(x, y));
            continue;
        }
        while (x != tx)
            stairs.Add(C2DPoint(x += tx > x ? 1 : -1, y));
        while (y != ty)
            stairs.Add(C2DPoint(x, y += ty > y ? 1 : -1));
    }
    return stairs;
}

// A shape on the staircase, its vertices every third point pulled off it by a little, readied
// for the joins as the tracer readies it.
struct WavyShape
{
    WavyShape(const C2DPointArr& stairs, const std::vector<unsigned char>& thin, const OutlineShapeOptions& o)
        : options(o)
    {
        EXPECT_TRUE(s.Build(stairs, &thin));
        s.drawnMargin = options.curveMargin;
        s.drawnEndMargin = kThinMargin;
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> pull(-0.35, 0.35);
        sh.s = &s;
        sh.options = &options;
        sh.judgeJoins = options.curves;
        for (int p = 0; p < s.n; p += 3)
        {
            sh.x.push_back(s.q[static_cast<size_t>(p)] + V(pull(rng), pull(rng)));
            sh.pos.push_back(p);
        }
        sh.k = static_cast<int>(sh.x.size());
        start = PrepareJoins(sh, s, options);
    }
    OutlineShapeOptions options;
    Staircase s;
    Shape sh;
    int start = 0;
};

bool SamePieces(const std::vector<Piece>& a, const std::vector<Piece>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].first != b[i].first || a[i].last != b[i].last || a[i].corner != b[i].corner ||
            a[i].straight != b[i].straight)
            return false;
        for (int c = 0; c < 4; ++c)
            if (!(a[i].p[c].x == b[i].p[c].x && a[i].p[c].y == b[i].p[c].y))
                return false;
    }
    return true;
}
} // namespace

TEST(JoinCurves, RepairedSearchGivesWhatAFreshSearchGives)
{
    const C2DPointArr stairs = WavyStaircase();
    std::vector<unsigned char> thin(static_cast<size_t>(stairs.GetSize()), 0);
    std::mt19937 marks(5);
    std::bernoulli_distribution marked(0.3);
    std::uniform_int_distribution<int> side(1, 2);
    for (unsigned char& t : thin)
        if (marked(marks))
            t = static_cast<unsigned char>(side(marks));
    // Each round's change, by where its vertices stand (a share of the outline from the
    // search's first vertex): a corner or a vertex that stops joining, one or several, at
    // the start, the middle or the end; nothing at all; a vertex freed again; and every
    // vertex a corner, as the last round of all makes it.
    struct Change
    {
        const char* name;
        std::vector<double> at;
        bool corner;
        bool freed;
        bool all;
    };
    const std::vector<Change> rounds = {
        {"nothing changed", {}, false, false, false},
        {"one stops joining in the middle", {0.5}, false, false, false},
        {"a corner near the end", {0.93}, true, false, false},
        {"several stop joining, spread", {0.2, 0.21, 0.6, 0.8}, false, false, false},
        {"the first vertices", {0.0, 0.01}, false, false, false},
        {"the last vertex a corner", {0.999}, true, false, false},
        {"a corner in the first third", {0.3}, true, false, false},
        {"a vertex freed", {0.6}, false, true, false},
        {"every vertex a corner", {}, true, false, true},
    };
    for (const bool curves : {false, true})
    {
        OutlineShapeOptions options = OutlineShapeOptionsFor(1.0, curves);
        options.shareChecksFrom = std::numeric_limits<int>::max();
        WavyShape repaired(stairs, thin, options);
        Shape& sh = repaired.sh;
        ASSERT_GT(sh.k, 100);
        std::vector<std::vector<unsigned char>> corners, noJoins;
        std::vector<std::vector<Piece>> got;
        std::vector<Piece> pieces;
        JoinCurves(sh, repaired.start, options.joinTolerance, pieces);
        size_t joined = 0;
        for (const Piece& p : pieces)
            joined += p.last > p.first;
        // Joins over several vertices are found, of both kinds, before any vertex changes.
        ASSERT_GT(joined, 10u) << "curves " << curves;
        for (const Change& c : rounds)
        {
            const int k = sh.k;
            for (const double share : c.at)
            {
                const size_t w = static_cast<size_t>((repaired.start + static_cast<int>(share * k)) % k);
                if (c.freed)
                    sh.noJoin[w] = sh.corner[w] = false;
                else
                    (c.corner ? sh.corner : sh.noJoin)[w] = true;
            }
            if (c.all)
                std::fill(sh.corner.begin(), sh.corner.end(), true);
            JoinCurves(sh, repaired.start, options.joinTolerance, pieces);
            corners.push_back(sh.corner);
            noJoins.push_back(sh.noJoin);
            got.push_back(pieces);
        }
        // The fresh searches run on a thread of their own, so that no table a thread keeps
        // between searches passes from the repaired shape to a fresh one.
        std::thread([&] {
            for (size_t r = 0; r < rounds.size(); ++r)
            {
                WavyShape fresh(stairs, thin, options);
                fresh.sh.corner = corners[r];
                fresh.sh.noJoin = noJoins[r];
                std::vector<Piece> expected;
                JoinCurves(fresh.sh, fresh.start, options.joinTolerance, expected);
                EXPECT_TRUE(SamePieces(got[r], expected)) << rounds[r].name << ", curves " << curves;
            }
        }).join();
        // The rounds changed the pieces (the last is the polygon).
        EXPECT_EQ(got.back().size(), static_cast<size_t>(sh.k)) << "curves " << curves;
    }
}

// The search judges a curved join's thin pixels only when it picks the join, and searches
// again past one that loses a pixel: its pieces must be those of the search that finds every
// join judged (as JoinCurves judges them ahead, shared among threads, on a long outline),
// round after round. The thin pixels beside more edges make more joins lose one, and more
// searches go again, some several times; the changes of the rounds (vertices that stop
// joining, corners) make the later rounds judge joins that the first passed over.
TEST(JoinCurves, JudgingPickedJoinsGivesWhatJudgingEveryJoinGives)
{
    const C2DPointArr stairs = WavyStaircase();
    struct Marks
    {
        const char* name;
        double share;  // of the edges with a thin pixel beside them
        unsigned seed;
    };
    const std::vector<Marks> cases = {
        {"few thin pixels", 0.1, 3},
        {"some thin pixels", 0.2, 7},
        {"many thin pixels", 0.45, 13},
        {"most edges thin", 0.8, 17},
    };
    const std::vector<double> stops = {0.1, 0.35, 0.62, 0.9};
    for (const Marks& m : cases)
    {
        std::vector<unsigned char> thin(static_cast<size_t>(stairs.GetSize()), 0);
        std::mt19937 marks(m.seed);
        std::bernoulli_distribution marked(m.share);
        std::uniform_int_distribution<int> side(1, 2);
        for (unsigned char& t : thin)
            if (marked(marks))
                t = static_cast<unsigned char>(side(marks));
        OutlineShapeOptions later = OutlineShapeOptionsFor(1.0, true);
        later.shareChecksFrom = std::numeric_limits<int>::max();
        OutlineShapeOptions ahead = later;
        ahead.shareChecksFrom = 0;
        ahead.shareWalksFrom = 0;
        WavyShape picked(stairs, thin, later);
        Shape& sh = picked.sh;
        // Joins judged by their fitted curve, and those of them that lose a thin pixel.
        auto judged = [](const Shape& shape, size_t& lost) {
            size_t n = 0;
            for (const std::vector<Shape::Join>& from : shape.joins)
                for (const Shape::Join& j : from)
                {
                    n += j.lost || (j.ok && j.judged);
                    lost += j.lost;
                }
            return n;
        };
        size_t lostLater = 0, lostAhead = 0, judgedLater = 0, judgedAhead = 0;
        for (size_t round = 0; round <= stops.size(); ++round)
        {
            if (round > 0)
            {
                const int at = static_cast<int>(stops[round - 1] * sh.k);
                for (int v = at; v < at + 3; ++v)
                    (round % 2 ? sh.noJoin : sh.corner)[static_cast<size_t>((picked.start + v) % sh.k)] = true;
            }
            std::vector<Piece> pieces;
            JoinCurves(sh, picked.start, later.joinTolerance, pieces);
            WavyShape every(stairs, thin, ahead);
            every.sh.corner = sh.corner;
            every.sh.noJoin = sh.noJoin;
            std::vector<Piece> expected;
#pragma omp parallel num_threads(2)
#pragma omp single
            JoinCurves(every.sh, every.start, ahead.joinTolerance, expected);
            EXPECT_TRUE(SamePieces(pieces, expected)) << m.name << ", round " << round;
            if (round == 0)
            {
                judgedLater = judged(sh, lostLater);
                judgedAhead = judged(every.sh, lostAhead);
            }
        }
        // Some joins lose a thin pixel; the search judges fewer than there are.
        EXPECT_GT(lostAhead, 0u) << m.name;
        EXPECT_LT(judgedLater, judgedAhead) << m.name;
    }
}
