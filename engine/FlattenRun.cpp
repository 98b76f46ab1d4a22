#include "engine/FlattenRun.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
namespace
{
constexpr int S = FlattenCache::kSteps;

// The samples of a piece's parameter for the integral of the root of its curvature, denser
// toward the ends, where a piece that rounds a sharp corner turns: each step's ends, its
// width, and the weights of the first and second derivatives at its middle.
struct Sample
{
    double t0, t1, dt;
    double d1a, d1b, d1c, d2a, d2b;
};

const Sample* Samples()
{
    static const std::vector<Sample> samples = [] {
        std::vector<double> ts(S + 1);
        for (int k = 0; k <= S; ++k)
            ts[static_cast<size_t>(k)] = 0.5 - 0.5 * std::cos(3.14159265358979 * k / S);
        std::vector<Sample> v(S);
        for (int k = 0; k < S; ++k)
        {
            Sample& m = v[static_cast<size_t>(k)];
            m.t0 = ts[static_cast<size_t>(k)];
            m.t1 = ts[static_cast<size_t>(k + 1)];
            m.dt = m.t1 - m.t0;
            const double tm = 0.5 * (m.t0 + m.t1), r = 1.0 - tm;
            m.d1a = 3.0 * r * r;
            m.d1b = 6.0 * r * tm;
            m.d1c = 3.0 * tm * tm;
            m.d2a = 6.0 * r;
            m.d2b = 6.0 * tm;
        }
        return v;
    }();
    return samples.data();
}

// A chord being refined: its positions along the run and its end points there.
struct Chord
{
    double ga, gb;
    V a, b;
};

// The working arrays of FlattenRun, kept from run to run on each thread.
struct FlattenScratch
{
    std::vector<const V*> controls;  // the control points of the run's pieces, in order
    std::vector<double> mus, g, refined;
    std::vector<V> at, refinedAt;  // the points at g and at refined
    std::vector<std::pair<V, double>> kept;
    std::vector<Chord> stack;
    std::vector<V> bulge;
};
} // namespace

namespace
{
// The weights of the samples by kind, each in a row of its own: the steps are then found
// a pair of samples at a time (the same figures, each worked out alike).
struct SampleRows
{
    alignas(16) double dt[S], d1a[S], d1b[S], d1c[S], d2a[S], d2b[S];
};

const SampleRows& Rows()
{
    static const SampleRows rows = [] {
        SampleRows r{};
        const Sample* samples = Samples();
        for (int k = 0; k < S; ++k)
        {
            r.dt[k] = samples[k].dt;
            r.d1a[k] = samples[k].d1a;
            r.d1b[k] = samples[k].d1b;
            r.d1c[k] = samples[k].d1c;
            r.d2a[k] = samples[k].d2a;
            r.d2b[k] = samples[k].d2b;
        }
        return r;
    }();
    return rows;
}

// The integral of the root of the curvature over each sample step of the piece (0 where
// its speed vanishes): d1 = c10 d1a + c21 d1b + c32 d1c and d2 = s0 d2a + s1 d2b summed in
// that order as V's operators do, the speed |d1|, and the step sqrt(|d1 x d2| / speed) dt.
void CurvatureSteps(const Piece& p, double* step)
{
    const SampleRows& m = Rows();
    const V c10 = p.p[1] - p.p[0], c21 = p.p[2] - p.p[1], c32 = p.p[3] - p.p[2];
    const V s0 = p.p[2] - p.p[1] * 2.0 + p.p[0], s1 = p.p[3] - p.p[2] * 2.0 + p.p[1];
#if defined(__SSE2__)
    // Two samples at a time; the square roots are the correctly rounded ones of the scalar
    // form, so every figure is the same.
    const __m128d ax = _mm_set1_pd(c10.x), ay = _mm_set1_pd(c10.y), bx = _mm_set1_pd(c21.x),
                  by = _mm_set1_pd(c21.y), cx = _mm_set1_pd(c32.x), cy = _mm_set1_pd(c32.y),
                  ex = _mm_set1_pd(s0.x), ey = _mm_set1_pd(s0.y), fx = _mm_set1_pd(s1.x), fy = _mm_set1_pd(s1.y);
    const __m128d zero = _mm_setzero_pd();
    const __m128d sign = _mm_set1_pd(-0.0);
    for (int k = 0; k < S; k += 2)
    {
        const __m128d wa = _mm_load_pd(m.d1a + k), wb = _mm_load_pd(m.d1b + k), wc = _mm_load_pd(m.d1c + k);
        const __m128d va = _mm_load_pd(m.d2a + k), vb = _mm_load_pd(m.d2b + k);
        const __m128d d1x = _mm_add_pd(_mm_add_pd(_mm_mul_pd(ax, wa), _mm_mul_pd(bx, wb)), _mm_mul_pd(cx, wc));
        const __m128d d1y = _mm_add_pd(_mm_add_pd(_mm_mul_pd(ay, wa), _mm_mul_pd(by, wb)), _mm_mul_pd(cy, wc));
        const __m128d d2x = _mm_add_pd(_mm_mul_pd(ex, va), _mm_mul_pd(fx, vb));
        const __m128d d2y = _mm_add_pd(_mm_mul_pd(ey, va), _mm_mul_pd(fy, vb));
        const __m128d speed = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(d1x, d1x), _mm_mul_pd(d1y, d1y)));
        const __m128d cross = _mm_andnot_pd(sign, _mm_sub_pd(_mm_mul_pd(d1x, d2y), _mm_mul_pd(d1y, d2x)));
        const __m128d root = _mm_mul_pd(_mm_sqrt_pd(_mm_div_pd(cross, speed)), _mm_load_pd(m.dt + k));
        // speed > 0 (false where it is not a number): the step, else 0.
        _mm_storeu_pd(step + k, _mm_and_pd(_mm_cmpgt_pd(speed, zero), root));
    }
#else
    for (int k = 0; k < S; ++k)
    {
        const double d1x = c10.x * m.d1a[k] + c21.x * m.d1b[k] + c32.x * m.d1c[k];
        const double d1y = c10.y * m.d1a[k] + c21.y * m.d1b[k] + c32.y * m.d1c[k];
        const double d2x = s0.x * m.d2a[k] + s1.x * m.d2b[k];
        const double d2y = s0.y * m.d2a[k] + s1.y * m.d2b[k];
        const double speed = std::sqrt(d1x * d1x + d1y * d1y);
        step[k] = speed > 0.0 ? std::sqrt(std::fabs(d1x * d2y - d1y * d2x) / speed) * m.dt[k] : 0.0;
    }
#endif
}
} // namespace

const double* FlattenCache::Steps(const Piece& p)
{
    const auto same = [&p](const Entry& e) {
        for (int c = 0; c < 4; ++c)
            if (!(e.p[2 * c] == p.p[c].x && e.p[2 * c + 1] == p.p[c].y))
                return false;
        return e.last == p.last;
    };
    const auto fill = [&p](Entry& e) {
        e.last = p.last;
        for (int c = 0; c < 4; ++c)
        {
            e.p[2 * c] = p.p[c].x;
            e.p[2 * c + 1] = p.p[c].y;
        }
        CurvatureSteps(p, e.step);
        return e.step;
    };
    if (p.first < 0 || static_cast<size_t>(p.first) < from_ || static_cast<size_t>(p.first) - from_ >= last_.size())
        return nullptr;
    const size_t slot = static_cast<size_t>(p.first) - from_;
    Entry& head = first_[slot];
    if (last_[slot] == kNone)
    {
        last_[slot] = p.last;
        return fill(head);
    }
    if (last_[slot] == p.last && same(head))
        return head.step;
    std::vector<Entry>& list = more_[slot];
    for (const Entry& e : list)
        if (same(e))
            return e.step;
    list.emplace_back();
    return fill(list.back());
}

namespace
{
// The point of a run's curve at position g: g = j + t is parameter t of its piece j.
inline V RunPoint(const V* const* controls, size_t count, double g)
{
    const size_t j = std::min(static_cast<size_t>(std::max(0.0, g)), count - 1);
    return Bezier(controls[j], std::clamp(g - static_cast<double>(j), 0.0, 1.0));
}
} // namespace

double FarthestOnArc(const V* const* controls, size_t count, double ga, double gb, const V& a, const V& b, V& far,
                     double& dist)
{
    dist = -1.0;
    double at = 0.5 * (ga + gb);
    // The root is taken only of a square above the farthest one's: one no larger has a root
    // no larger, which would not be taken either.
    double dist2 = -1.0;
    auto keep = [&](const V& p, double d2, double gx) {
        if (!(d2 > dist2))
            return;
        const double d = std::sqrt(d2);
        if (d > dist)
            dist = d, dist2 = d2, far = p, at = gx;
    };
    // SegmentDistance2(p, a, b), its chord's figures found once for every point.
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    auto square = [&](const V& p) {
        const double px = p.x - a.x, py = p.y - a.y;
        const double t = len2 > 0.0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
        const double ex = px - dx * t, ey = py - dy * t;
        return ex * ex + ey * ey;
    };
    constexpr int kSamples = 8;
#if defined(__SSE2__)
    // The evenly spaced samples two at a time, each lane worked out as the scalar forms
    // (RunPoint's Bernstein weights and sums, then `square`) work it out, operation for
    // operation: every figure is the same. They are then weighed in their order.
    alignas(16) double gx[kSamples], x[kSamples], y[kSamples], d2[kSamples];
    for (int k = 1; k < kSamples; ++k)
        gx[k - 1] = ga + (gb - ga) * k / kSamples;
    gx[kSamples - 1] = gx[kSamples - 2];
    const __m128d one = _mm_set1_pd(1.0), three = _mm_set1_pd(3.0), zero = _mm_setzero_pd();
    const __m128d ax = _mm_set1_pd(a.x), ay = _mm_set1_pd(a.y), cx = _mm_set1_pd(dx), cy = _mm_set1_pd(dy),
                  l2 = _mm_set1_pd(len2);
    const bool along = len2 > 0.0;
    for (int k = 0; k < kSamples; k += 2)
    {
        const size_t j0 = std::min(static_cast<size_t>(std::max(0.0, gx[k])), count - 1);
        const size_t j1 = std::min(static_cast<size_t>(std::max(0.0, gx[k + 1])), count - 1);
        const V* p0 = controls[j0];
        const V* p1 = controls[j1];
        const __m128d t = _mm_set_pd(std::clamp(gx[k + 1] - static_cast<double>(j1), 0.0, 1.0),
                                     std::clamp(gx[k] - static_cast<double>(j0), 0.0, 1.0));
        const __m128d s = _mm_sub_pd(one, t), s3 = _mm_mul_pd(three, s);
        const __m128d wa = _mm_mul_pd(_mm_mul_pd(s, s), s), wb = _mm_mul_pd(_mm_mul_pd(s3, s), t),
                      wc = _mm_mul_pd(_mm_mul_pd(s3, t), t), wd = _mm_mul_pd(_mm_mul_pd(t, t), t);
        auto sum = [&](double V::*c) {
            const __m128d ab = _mm_add_pd(_mm_mul_pd(wa, _mm_set_pd(p1[0].*c, p0[0].*c)),
                                          _mm_mul_pd(wb, _mm_set_pd(p1[1].*c, p0[1].*c)));
            return _mm_add_pd(_mm_add_pd(ab, _mm_mul_pd(wc, _mm_set_pd(p1[2].*c, p0[2].*c))),
                              _mm_mul_pd(wd, _mm_set_pd(p1[3].*c, p0[3].*c)));
        };
        const __m128d px = sum(&V::x), py = sum(&V::y);
        _mm_store_pd(x + k, px);
        _mm_store_pd(y + k, py);
        const __m128d ux = _mm_sub_pd(px, ax), uy = _mm_sub_pd(py, ay);
        __m128d f = zero;
        if (along)
        {
            // std::clamp(v, 0, 1): 0 below, 1 above, else v (a NaN stays one).
            const __m128d v = _mm_div_pd(_mm_add_pd(_mm_mul_pd(ux, cx), _mm_mul_pd(uy, cy)), l2);
            const __m128d below = _mm_cmplt_pd(v, zero), above = _mm_cmplt_pd(one, v);
            f = _mm_andnot_pd(below, _mm_or_pd(_mm_and_pd(above, one), _mm_andnot_pd(above, v)));
        }
        const __m128d ex = _mm_sub_pd(ux, _mm_mul_pd(cx, f)), ey = _mm_sub_pd(uy, _mm_mul_pd(cy, f));
        _mm_store_pd(d2 + k, _mm_add_pd(_mm_mul_pd(ex, ex), _mm_mul_pd(ey, ey)));
    }
    for (int k = 0; k + 1 < kSamples; ++k)
        keep(V(x[k], y[k]), d2[k], gx[k]);
#else
    for (int k = 1; k < kSamples; ++k)
    {
        const double g = ga + (gb - ga) * k / kSamples;
        const V p = RunPoint(controls, count, g);
        keep(p, square(p), g);
    }
#endif
    for (double j = std::floor(ga) + 1.0; j < gb; j += 1.0)
    {
        const V p = RunPoint(controls, count, j);
        keep(p, square(p), j);
    }
    return at;
}

void FlattenRun(const std::vector<Piece>& pieces, size_t first, size_t count, bool closed,
                const OutlineShapeOptions& options, std::vector<V>& out, FlattenCache* cache)
{
    thread_local FlattenScratch scratch;
    const double flatness = options.flatness;
    std::vector<const V*>& controls = scratch.controls;
    controls.resize(count);
    for (size_t j = 0; j < count; ++j)
        controls[j] = pieces[(first + j) % pieces.size()].p;
    const Sample* samples = Samples();
    std::vector<double>& mus = scratch.mus;
    mus.resize(count * S + 1);
    double mu = 0.0;
    double own[S];
    for (size_t j = 0, at = 0; j < count; ++j)
    {
        const Piece& p = pieces[(first + j) % pieces.size()];
        const double* step = cache ? cache->Steps(p) : nullptr;
        if (!step)
        {
            CurvatureSteps(p, own);
            step = own;
        }
        // A step of no speed adds 0 to a sum that is never negative: the sum is unchanged.
        for (int k = 0; k < S; ++k, ++at)
        {
            mus[at] = mu;
            mu += step[k];
        }
    }
    mus[count * S] = mu;
    // The position where sample step `at` starts (the run's end past the last).
    auto gAtStep = [&](size_t at) {
        return at == count * S ? static_cast<double>(count) : static_cast<double>(at / S) + samples[at % S].t0;
    };
    auto gOfMu = [&](double m) {
        size_t i = static_cast<size_t>(std::upper_bound(mus.begin(), mus.end(), m) - mus.begin());
        i = std::clamp<size_t>(i, 1, mus.size() - 1) - 1;
        const double span = mus[i + 1] - mus[i];
        const double f = span > 0.0 ? std::clamp((m - mus[i]) / span, 0.0, 1.0) : 0.0;
        const double g0 = gAtStep(i);
        return g0 + f * (gAtStep(i + 1) - g0);
    };
    int n = static_cast<int>(std::ceil(mu / (4.0 * std::sqrt(flatness)) - 1e-9));
    n = std::max(n, closed ? 3 : 1);
    std::vector<double>& g = scratch.g;
    std::vector<V>& gAt = scratch.at;
    g.clear();
    gAt.clear();
    g.reserve(static_cast<size_t>(n) + 1);
    gAt.reserve(static_cast<size_t>(n) + 1);
    for (int j = 0; j <= n; ++j)
    {
        g.push_back(j == 0 ? 0.0 : j == n ? static_cast<double>(count) : gOfMu(mu * j / n));
        gAt.push_back(RunPoint(controls.data(), count, g.back()));
    }
    std::vector<double>& refined = scratch.refined;
    std::vector<V>& refinedAt = scratch.refinedAt;
    refined.assign(1, g[0]);
    refinedAt.assign(1, gAt[0]);
    refined.reserve(2 * g.size());
    refinedAt.reserve(2 * g.size());
    // The farthest point of each chord kept, and its distance: the bulge below needs them.
    std::vector<std::pair<V, double>>& kept = scratch.kept;
    kept.clear();
    kept.reserve(2 * g.size());
    std::vector<Chord>& stack = scratch.stack;
    for (size_t j = 0; j + 1 < g.size(); ++j)
    {
        stack.assign(1, Chord{g[j], g[j + 1], gAt[j], gAt[j + 1]});
        while (!stack.empty())
        {
            const Chord c = stack.back();
            stack.pop_back();
            V far;
            double dist = 0.0;
            const double at = FarthestOnArc(controls.data(), count, c.ga, c.gb, c.a, c.b, far, dist);
            if (dist > 2.0 * flatness && c.gb - c.ga > 1e-6 && refined.size() < 64 * count + 64)
            {
                // far is the point at `at`.
                stack.push_back(Chord{at, c.gb, far, c.b});
                stack.push_back(Chord{c.ga, at, c.a, far});
                continue;
            }
            refined.push_back(c.gb);
            refinedAt.push_back(c.b);
            kept.emplace_back(far, dist);
        }
    }
    n = static_cast<int>(refined.size()) - 1;
    out.clear();
    out.reserve(static_cast<size_t>(n) + 1);
    for (int j = 0; j <= n; ++j)
        out.push_back(j == 0 ? pieces[first].p[0] : j == n ? pieces[(first + count - 1) % pieces.size()].p[3] : refinedAt[static_cast<size_t>(j)]);
    if (n < 2 && !closed)
        return;
    std::vector<V>& bulge = scratch.bulge;
    bulge.resize(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j)
    {
        const V far = kept[static_cast<size_t>(j)].first;
        const double dist = kept[static_cast<size_t>(j)].second;
        const V a = out[static_cast<size_t>(j)], b = out[static_cast<size_t>(j + 1)], ab = b - a;
        const double l2 = Dot(ab, ab);
        const V foot = l2 > 0.0 ? a + ab * (Dot(far - a, ab) / l2) : a;
        bulge[static_cast<size_t>(j)] = dist > 0.0 ? far - foot : V(0.0, 0.0);
    }
    // Each point moves by the bulges of its own two chords alone, which are known already:
    // the points move in place.
    for (int j = closed ? 0 : 1; j < n; ++j)
    {
        // A curve along the image's edge may bulge past it: its chords stay on the image.
        const V m = out[static_cast<size_t>(j)] + (bulge[static_cast<size_t>((j + n - 1) % n)] + bulge[static_cast<size_t>(j)]) * 0.25;
        out[static_cast<size_t>(j)] = V(std::clamp(m.x, options.left, options.right), std::clamp(m.y, options.top, options.bottom));
    }
    if (closed)
        out[static_cast<size_t>(n)] = out[0];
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
