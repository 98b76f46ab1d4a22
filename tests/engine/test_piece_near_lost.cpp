// Whether a piece of a run that lost pixels comes near one of them: the answer read from the
// boxes of the control points and of the vertices first must be the one from the box of the
// flattened curve and the vertices, for lost pixels just inside and just outside that box's
// reach on every side, on the vertices' box's edge, far off and not a number, for curved
// pieces, corners, and pieces whose curve bulges past their vertices or stays within them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/OutlineCubics.h"
#include "engine/PieceNearLost.h"
#include "engine/SimplifyOutline.h"

using namespace outline_shape;

namespace
{
// The literal test: every point of the flattened curve and every vertex in one box.
bool NearLiteral(const Shape& sh, const Piece& p, const std::vector<V>& lost, double grow)
{
    std::vector<V> box;
    Flatten(p, 16, box);
    for (int v = p.first; v <= p.last; ++v)
        box.push_back(sh.X(v));
    double x0 = box[0].x, x1 = x0, y0 = box[0].y, y1 = y0;
    for (const V& v : box)
    {
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    }
    for (const V& f : lost)
        if (f.x >= x0 - grow && f.x <= x1 + grow && f.y >= y0 - grow && f.y <= y1 + grow)
            return true;
    return false;
}

struct PieceKind
{
    const char* name;
    bool corner;
    double bulge;  // how far the inner control points stand off the vertices
};
} // namespace

TEST(PieceNearLost, BoxesFirstAnswerAsTheFlattenedCurve)
{
    OutlineShapeOptions options;
    const double grow = kThinMargin + options.flatness + 0.5;
    const PieceKind kinds[] = {{"curve within its vertices", false, 0.0},
                               {"curve bulging out", false, 3.0},
                               {"corner", true, 1.0}};
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(0.0, 20.0), unit(-1.0, 1.0);
    std::uniform_int_distribution<int> vertices(0, 3);
    int near = 0, far = 0;
    for (const PieceKind& kind : kinds)
        for (int round = 0; round < 300; ++round)
        {
            Shape sh;
            sh.k = 8;
            sh.x.resize(8);
            for (V& v : sh.x)
                v = V(std::round(coord(rng) * 2.0) * 0.5, std::round(coord(rng) * 2.0) * 0.5);
            Piece p;
            p.corner = kind.corner;
            p.first = static_cast<int>(rng() % 8);
            p.last = p.first + vertices(rng);  // past the ring's end: the vertices wrap round
            p.p[0] = sh.X(p.first);
            p.p[3] = sh.X(p.last + 1);
            p.p[1] = sh.X(p.first) + V(unit(rng), unit(rng)) * kind.bulge;
            p.p[2] = sh.X(p.last) + V(unit(rng), unit(rng)) * kind.bulge;
            // The literal box, to set lost pixels about its reach.
            std::vector<V> all;
            Flatten(p, 16, all);
            for (int v = p.first; v <= p.last; ++v)
                all.push_back(sh.X(v));
            double x0 = all[0].x, x1 = x0, y0 = all[0].y, y1 = y0;
            for (const V& v : all)
                x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
            const double hair = 1e-9, mid = 0.5 * (y0 + y1), midX = 0.5 * (x0 + x1);
            const V candidates[] = {V(x0 - grow + hair, mid), V(x0 - grow - hair, mid), V(x1 + grow, mid),
                                    V(x1 + grow + hair, mid), V(midX, y0 - grow), V(midX, y0 - grow - hair),
                                    V(midX, y1 + grow - hair), V(midX, y1 + grow + hair),
                                    sh.X(p.first) + V(grow, 0.0), sh.X(p.last) - V(0.0, grow + hair),
                                    V(x1 + 5.0, y1 + 5.0), V(std::numeric_limits<double>::quiet_NaN(), mid)};
            for (const V& c : candidates)
                for (const bool withFar : {false, true})
                {
                    std::vector<V> lost{c};
                    if (withFar)
                        lost.push_back(V(-50.0, -50.0));
                    FailedByY failed;
                    failed.Set(lost);
                    std::vector<V> box;
                    const bool expected = NearLiteral(sh, p, lost, grow);
                    ASSERT_EQ(NearFailed(sh, p, failed, options, box), expected)
                        << kind.name << " round " << round << " at " << c.x << "," << c.y;
                    (expected ? near : far)++;
                }
        }
    EXPECT_GT(near, 1000);
    EXPECT_GT(far, 1000);
}
