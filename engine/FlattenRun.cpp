#include "engine/FlattenRun.h"

#include <algorithm>
#include <cmath>

#include "engine/OutlineCubics.h"

namespace outline_shape
{

// A run of curved pieces drawn as one polygon: vertices spaced evenly in the integral of
// the square root of the curvature (so that every chord bulges alike from its arc: the
// fewest chords for a given bulge), as many as keep the bulge within twice the flatness; a
// chord that still bulges more (a sharp turn between samples) is split where its arc is
// farthest from it. Each inner vertex is then moved out so that its chords cross their arcs
// (half the bulge on either side: the flatness), and kept on the image. Open runs keep their two ends; a closed run
// (a closed outline with no corner) is a ring whose last point repeats its first.
void FlattenRun(const std::vector<Piece>& pieces, size_t first, size_t count, bool closed,
                const OutlineShapeOptions& options, std::vector<V>& out)
{
    const double flatness = options.flatness;
    // Positions along the run: g = j + t is parameter t of its piece j.
    auto point = [&](double g) {
        const size_t j = std::min(static_cast<size_t>(std::max(0.0, g)), count - 1);
        // first and j are below the piece count: one turn at most, without a division.
        const size_t at = first + j < pieces.size() ? first + j : first + j - pieces.size();
        return Bezier(pieces[at].p, std::clamp(g - static_cast<double>(j), 0.0, 1.0));
    };
    constexpr int S = 16;
    // Denser toward the ends, where a piece that rounds a sharp corner turns.
    static const std::vector<double> ts = [] {
        std::vector<double> v(S + 1);
        for (int k = 0; k <= S; ++k)
            v[static_cast<size_t>(k)] = 0.5 - 0.5 * std::cos(3.14159265358979 * k / S);
        return v;
    }();
    std::vector<double> gs, mus;
    gs.reserve(count * S + 1);
    mus.reserve(count * S + 1);
    double mu = 0.0;
    for (size_t j = 0; j < count; ++j)
    {
        const Piece& p = pieces[(first + j) % pieces.size()];
        for (int k = 0; k < S; ++k)
        {
            const double t0 = ts[static_cast<size_t>(k)], t1 = ts[static_cast<size_t>(k + 1)];
            gs.push_back(static_cast<double>(j) + t0);
            mus.push_back(mu);
            const double tm = 0.5 * (t0 + t1), r = 1.0 - tm;
            const V d1 = (p.p[1] - p.p[0]) * (3.0 * r * r) + (p.p[2] - p.p[1]) * (6.0 * r * tm) + (p.p[3] - p.p[2]) * (3.0 * tm * tm);
            const V d2 = (p.p[2] - p.p[1] * 2.0 + p.p[0]) * (6.0 * r) + (p.p[3] - p.p[2] * 2.0 + p.p[1]) * (6.0 * tm);
            const double speed = Norm(d1);
            if (speed > 0.0)
                mu += std::sqrt(std::fabs(Cross(d1, d2)) / speed) * (t1 - t0);
        }
    }
    gs.push_back(static_cast<double>(count));
    mus.push_back(mu);
    auto gOfMu = [&](double m) {
        size_t i = static_cast<size_t>(std::upper_bound(mus.begin(), mus.end(), m) - mus.begin());
        i = std::clamp<size_t>(i, 1, mus.size() - 1) - 1;
        const double span = mus[i + 1] - mus[i];
        const double f = span > 0.0 ? std::clamp((m - mus[i]) / span, 0.0, 1.0) : 0.0;
        return gs[i] + f * (gs[i + 1] - gs[i]);
    };
    int n = static_cast<int>(std::ceil(mu / (4.0 * std::sqrt(flatness)) - 1e-9));
    n = std::max(n, closed ? 3 : 1);
    std::vector<double> g;
    g.reserve(static_cast<size_t>(n) + 1);
    for (int j = 0; j <= n; ++j)
        g.push_back(j == 0 ? 0.0 : j == n ? static_cast<double>(count) : gOfMu(mu * j / n));
    // The point of the arc between two positions farthest from their chord.
    auto farthest = [&](double ga, double gb, V& far, double& dist) {
        const V a = point(ga), b = point(gb);
        dist = -1.0;
        double at = 0.5 * (ga + gb);
        auto consider = [&](double gx) {
            const V p = point(gx);
            const double d = SegmentDistance(p, a, b);
            if (d > dist)
                dist = d, far = p, at = gx;
        };
        constexpr int kSamples = 8;
        for (int k = 1; k < kSamples; ++k)
            consider(ga + (gb - ga) * k / kSamples);
        for (double j = std::floor(ga) + 1.0; j < gb; j += 1.0)
            consider(j);
        return at;
    };
    std::vector<double> refined{g[0]};
    refined.reserve(2 * g.size());
    // The farthest point of each chord kept, and its distance: the bulge below needs them.
    std::vector<std::pair<V, double>> kept;
    kept.reserve(2 * g.size());
    std::vector<std::pair<double, double>> stack;
    for (size_t j = 0; j + 1 < g.size(); ++j)
    {
        stack.assign(1, {g[j], g[j + 1]});
        while (!stack.empty())
        {
            auto [ga, gb] = stack.back();
            stack.pop_back();
            V far;
            double dist = 0.0;
            const double at = farthest(ga, gb, far, dist);
            if (dist > 2.0 * flatness && gb - ga > 1e-6 && refined.size() < 64 * count + 64)
            {
                stack.emplace_back(at, gb);
                stack.emplace_back(ga, at);
                continue;
            }
            refined.push_back(gb);
            kept.emplace_back(far, dist);
        }
    }
    g.swap(refined);
    n = static_cast<int>(g.size()) - 1;
    out.clear();
    out.reserve(static_cast<size_t>(n) + 1);
    for (int j = 0; j <= n; ++j)
        out.push_back(j == 0 ? pieces[first].p[0] : j == n ? pieces[(first + count - 1) % pieces.size()].p[3] : point(g[static_cast<size_t>(j)]));
    if (n < 2 && !closed)
        return;
    std::vector<V> bulge(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j)
    {
        const V far = kept[static_cast<size_t>(j)].first;
        const double dist = kept[static_cast<size_t>(j)].second;
        const V a = out[static_cast<size_t>(j)], b = out[static_cast<size_t>(j + 1)], ab = b - a;
        const double l2 = Dot(ab, ab);
        const V foot = l2 > 0.0 ? a + ab * (Dot(far - a, ab) / l2) : a;
        bulge[static_cast<size_t>(j)] = dist > 0.0 ? far - foot : V(0.0, 0.0);
    }
    std::vector<V> moved = out;
    for (int j = closed ? 0 : 1; j < n; ++j)
    {
        // A curve along the image's edge may bulge past it: its chords stay on the image.
        const V m = out[static_cast<size_t>(j)] + (bulge[static_cast<size_t>((j + n - 1) % n)] + bulge[static_cast<size_t>(j)]) * 0.25;
        moved[static_cast<size_t>(j)] = V(std::clamp(m.x, options.left, options.right), std::clamp(m.y, options.top, options.bottom));
    }
    if (closed)
        moved[static_cast<size_t>(n)] = moved[0];
    out.swap(moved);
}

std::vector<PieceRun> RunsOf(const std::vector<Piece>& pieces)
{
    std::vector<PieceRun> runs;
    bool anyCorner = false;
    for (const Piece& p : pieces)
        anyCorner = anyCorner || p.corner;
    if (!anyCorner)
        return std::vector<PieceRun>{PieceRun{0, pieces.size(), true}};
    for (size_t i = 0; i < pieces.size();)
    {
        if (pieces[i].corner)
        {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < pieces.size() && !pieces[j].corner)
            ++j;
        runs.push_back(PieceRun{i, j - i, false});
        i = j;
    }
    return runs;
}

} // namespace outline_shape
