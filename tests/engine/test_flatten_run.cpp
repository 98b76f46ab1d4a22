// A run of pieces drawn as chords reads each piece's curvature steps from a cache kept over
// the repair rounds of one outline. The chords must come out as they do without it, to the
// bit: when a piece is met again, and when a piece of the same first and last vertex comes
// back with other control points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/FlattenRun.h"
#include "engine/OutlineCubics.h"
#include "engine/TraceOutlineShape.h"

using namespace outline_shape;

namespace
{
// `count` curved pieces end to end from vertex `first` on, bending by random amounts.
std::vector<Piece> CurvedRun(std::mt19937& rng, int first, int count)
{
    std::uniform_real_distribution<double> bend(-2.5, 2.5), step(2.0, 9.0);
    std::vector<Piece> pieces;
    V at(10.0, 50.0);
    for (int i = 0; i < count; ++i)
    {
        Piece p;
        p.first = p.last = first + i;
        const V end = at + V(step(rng), bend(rng));
        p.p[0] = at;
        p.p[1] = at + (end - at) * (1.0 / 3.0) + V(0.0, bend(rng));
        p.p[2] = at + (end - at) * (2.0 / 3.0) + V(0.0, bend(rng));
        p.p[3] = end;
        pieces.push_back(p);
        at = end;
    }
    return pieces;
}

bool SameBits(const std::vector<V>& a, const std::vector<V>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}
} // namespace

TEST(FlattenRun, CachedCurvatureDrawsTheSameChords)
{
    std::mt19937 rng(44);
    OutlineShapeOptions options;
    options.curves = false;
    options.left = options.top = 0.0;
    options.right = options.bottom = 1000.0;
    for (int round = 0; round < 20; ++round)
    {
        const int first = 3 + round;
        std::vector<Piece> pieces = CurvedRun(rng, first, 4 + round);
        FlattenCache cache(static_cast<size_t>(first + pieces.size()));
        const bool closed = round % 3 == 0;
        std::vector<V> plain, cached;
        FlattenRun(pieces, 0, pieces.size(), closed, options, plain);
        // Found, then met again.
        for (int again = 0; again < 2; ++again)
        {
            FlattenRun(pieces, 0, pieces.size(), closed, options, cached, &cache);
            EXPECT_TRUE(SameBits(plain, cached)) << "round " << round << " pass " << again;
        }
        // A piece over the same vertices, fitted otherwise, and a part of the run.
        Piece& moved = pieces[pieces.size() / 2];
        moved.p[1] = moved.p[1] + V(0.0, 1.5);
        moved.p[2] = moved.p[2] + V(0.0, -0.75);
        FlattenRun(pieces, 0, pieces.size(), closed, options, plain);
        FlattenRun(pieces, 0, pieces.size(), closed, options, cached, &cache);
        EXPECT_TRUE(SameBits(plain, cached)) << "round " << round << " moved";
        const size_t from = pieces.size() / 3, count = pieces.size() - from;
        FlattenRun(pieces, from, count, false, options, plain);
        FlattenRun(pieces, from, count, false, options, cached, &cache);
        EXPECT_TRUE(SameBits(plain, cached)) << "round " << round << " part";
    }
}

// A cache that keeps the pieces from vertex `from` on (those of an outline numbered from its
// first corner) draws the same chords as none, whether every piece of the run is kept, only
// those from the middle on, or none of them; met again and with a piece refitted over the
// same vertices (the slot's second entry).
TEST(FlattenRun, CacheKeptFromAVertexOnDrawsTheSameChords)
{
    std::mt19937 rng(7);
    OutlineShapeOptions options;
    options.flatness = 0.1;
    options.left = options.top = 0.0;
    options.right = options.bottom = 1000.0;
    constexpr int kFirst = 40, kCount = 9;
    struct Case
    {
        const char* name;
        size_t from;
    };
    const Case cases[] = {{"every piece kept", kFirst},
                          {"from the middle on", kFirst + kCount / 2},
                          {"none kept", kFirst + kCount}};
    for (const Case& c : cases)
    {
        std::vector<Piece> pieces = CurvedRun(rng, kFirst, kCount);
        FlattenCache cache(static_cast<size_t>(kFirst + kCount), c.from);
        std::vector<V> plain, cached;
        for (int pass = 0; pass < 3; ++pass)
        {
            if (pass == 2)
                pieces[kCount - 2].p[1] = pieces[kCount - 2].p[1] + V(0.5, -1.0);
            FlattenRun(pieces, 0, pieces.size(), false, options, plain);
            FlattenRun(pieces, 0, pieces.size(), false, options, cached, &cache);
            EXPECT_TRUE(SameBits(plain, cached)) << c.name << " pass " << pass;
        }
    }
}

// The curvature steps of a piece are worked out two samples at a time: each must be, to the
// bit, the integral sqrt(|d1 x d2| / |d1|) dt of its sample (the derivatives at the middle of
// the step, the sample ends spaced by a half cosine, denser at the ends), and 0 where the
// speed vanishes or is not a number. A step taken from the wrong sample, or a derivative
// summed in another order, moves every chord.
TEST(FlattenRun, CurvatureStepsAreEachSamplesOwn)
{
    constexpr int kSteps = FlattenCache::kSteps;
    auto literal = [](const Piece& p, int k) {
        const double t0 = 0.5 - 0.5 * std::cos(3.14159265358979 * k / kSteps);
        const double t1 = 0.5 - 0.5 * std::cos(3.14159265358979 * (k + 1) / kSteps);
        const double tm = 0.5 * (t0 + t1), r = 1.0 - tm;
        const V c10 = p.p[1] - p.p[0], c21 = p.p[2] - p.p[1], c32 = p.p[3] - p.p[2];
        const V s0 = p.p[2] - p.p[1] * 2.0 + p.p[0], s1 = p.p[3] - p.p[2] * 2.0 + p.p[1];
        const V d1 = c10 * (3.0 * r * r) + c21 * (6.0 * r * tm) + c32 * (3.0 * tm * tm);
        const V d2 = s0 * (6.0 * r) + s1 * (6.0 * tm);
        const double speed = Norm(d1);
        return speed > 0.0 ? std::sqrt(std::fabs(Cross(d1, d2)) / speed) * (t1 - t0) : 0.0;
    };
    const double nan = std::nan("");
    std::mt19937 rng(11);
    std::vector<Piece> pieces = CurvedRun(rng, 0, 12);
    struct Odd
    {
        const char* name;
        V p[4];
    };
    const Odd odd[] = {
        {"a point", {V(3, 3), V(3, 3), V(3, 3), V(3, 3)}},
        {"straight", {V(0, 0), V(1, 1), V(2, 2), V(3, 3)}},
        {"a cusp", {V(0, 0), V(4, 3), V(0, 3), V(4, 0)}},
        {"not a number", {V(0, 0), V(nan, 1), V(2, 2), V(3, 3)}},
        {"far out", {V(1e6, -1e6), V(-1e6, 2e6), V(3e6, 1e6), V(0, 0)}},
    };
    for (const Odd& o : odd)
    {
        Piece p;
        p.first = p.last = static_cast<int>(pieces.size());
        for (int c = 0; c < 4; ++c)
            p.p[c] = o.p[c];
        pieces.push_back(p);
    }
    FlattenCache cache(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        const double* steps = cache.Steps(pieces[i]);
        ASSERT_NE(steps, nullptr);
        for (int k = 0; k < kSteps; ++k)
        {
            const double want = literal(pieces[i], k);
            // Both not a number, or the same figure to the bit.
            EXPECT_TRUE((std::isnan(want) && std::isnan(steps[k])) || want == steps[k])
                << "piece " << i << " step " << k << ": " << steps[k] << " against " << want;
        }
    }
}

// A piece is drawn by weights worked out once for the step counts drawn most: its points must
// be Bezier's at j / steps to the bit, for pieces of every scale and for a count without a
// table, and a corner stays its two half edges.
TEST(FlattenRun, PieceDrawnAsBezierAtEachStep)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (const double scale : {1e-3, 1.0, 37.0, 4096.0, 1e7})
        for (const int steps : {16, 32, 7})
            for (int round = 0; round < 50; ++round)
            {
                Piece p;
                for (V& c : p.p)
                    c = V(scale * (2.0 + unit(rng)), scale * unit(rng));
                std::vector<V> drawn;
                Flatten(p, steps, drawn);
                std::vector<V> literal;
                for (int j = 0; j <= steps; ++j)
                    literal.push_back(Bezier(p.p, static_cast<double>(j) / steps));
                ASSERT_TRUE(SameBits(drawn, literal)) << "scale " << scale << " steps " << steps;
            }
    Piece corner;
    corner.corner = true;
    corner.p[0] = V(1.0, 2.0), corner.p[1] = V(3.0, 4.0), corner.p[3] = V(5.0, 1.0);
    std::vector<V> drawn;
    Flatten(corner, 16, drawn);
    EXPECT_TRUE(SameBits(drawn, {corner.p[0], corner.p[1], corner.p[3]}));
}

// The farthest point of a chord's arc is sought two samples at a time: position, point and
// distance must be, to the bit, those of the samples taken one by one in order (the seven
// evenly spaced, then the pieces' ends between them), each point Bezier's on its piece and
// its distance to the chord as SegmentDistance2 finds it. Chords within a piece, across
// several, of no length, beyond the run's ends (the curve's ends stand in), on a run of one
// piece, and with points far out (the chord's length squared overflowing, too) or not a
// number.
TEST(FlattenRun, FarthestOnArcAsTheSamplesOneByOne)
{
    auto literal = [](const std::vector<const V*>& controls, double ga, double gb, const V& a, const V& b, V& far,
                      double& dist) {
        const size_t count = controls.size();
        auto point = [&](double g) {
            const size_t j = std::min(static_cast<size_t>(std::max(0.0, g)), count - 1);
            return Bezier(controls[j], std::clamp(g - static_cast<double>(j), 0.0, 1.0));
        };
        dist = -1.0;
        double at = 0.5 * (ga + gb);
        auto consider = [&](double gx) {
            const V p = point(gx);
            const double d = std::sqrt(SegmentDistance2(p, a, b));
            if (d > dist)
                dist = d, far = p, at = gx;
        };
        for (int k = 1; k < 8; ++k)
            consider(ga + (gb - ga) * k / 8);
        for (double j = std::floor(ga) + 1.0; j < gb; j += 1.0)
            consider(j);
        return at;
    };
    const double nan = std::nan("");
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Case
    {
        const char* name;
        int pieces;
        double spanMin, spanMax;  // the chord's length in positions
        bool still;               // a chord of no length
        double beyond;            // how far the chord may reach past the run's ends
    };
    const Case cases[] = {
        {"within a piece", 9, 0.01, 0.9, false, 0.0},     {"across pieces", 9, 0.5, 4.0, false, 0.0},
        {"no length", 9, 0.0, 2.0, true, 0.0},            {"beyond the ends", 5, 0.5, 3.0, false, 1.5},
        {"one piece", 1, 0.05, 1.0, false, 0.0},
    };
    int farther = 0;
    for (const Case& c : cases)
        for (const bool odd : {false, true})
            for (int round = 0; round < 300; ++round)
            {
                std::vector<Piece> pieces = CurvedRun(rng, 0, c.pieces);
                // Odd runs: a control point not a number, one far out, or the whole run so far
                // out that the chord's length squared overflows.
                if (odd && round % 3 == 0)
                    pieces[static_cast<size_t>(round) % pieces.size()].p[1 + round % 2] = V(nan, 2.0);
                else if (odd && round % 3 == 1)
                    pieces[static_cast<size_t>(round) % pieces.size()].p[2] = V(1e9 * unit(rng), -3e8);
                else if (odd)
                    for (Piece& p : pieces)
                        for (V& v : p.p)
                            v = v * 1e160;
                std::vector<const V*> controls;
                for (const Piece& p : pieces)
                    controls.push_back(p.p);
                const double n = static_cast<double>(c.pieces);
                const double span = c.spanMin + (c.spanMax - c.spanMin) * unit(rng);
                const double ga = -c.beyond + (n + 2.0 * c.beyond - span) * unit(rng);
                const double gb = ga + span;
                auto at = [&](double g) {
                    const size_t j = std::min(static_cast<size_t>(std::max(0.0, g)), controls.size() - 1);
                    return Bezier(controls[j], std::clamp(g - static_cast<double>(j), 0.0, 1.0));
                };
                const V a = at(ga), b = c.still ? a : at(gb);
                V want(-7.0, -7.0), got(-7.0, -7.0);
                double wantDist = 0.0, gotDist = 0.0;
                const double wantAt = literal(controls, ga, gb, a, b, want, wantDist);
                const double gotAt = FarthestOnArc(controls.data(), controls.size(), ga, gb, a, b, got, gotDist);
                auto same = [](double u, double v) { return (std::isnan(u) && std::isnan(v)) || u == v; };
                EXPECT_TRUE(same(gotAt, wantAt) && same(gotDist, wantDist) && same(got.x, want.x) &&
                            same(got.y, want.y))
                    << c.name << (odd ? " odd" : "") << " round " << round << ": at " << gotAt << " against "
                    << wantAt << ", distance " << gotDist << " against " << wantDist;
                farther += gotDist > 0.0;
            }
    EXPECT_GT(farther, 1000);
}
