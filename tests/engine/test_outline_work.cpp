// The tables that a thread keeps from one outline to the next hold nothing the next outline's
// shape depends on, and the outline route gives the same contours on any number of threads.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <atomic>
#include <list>
#include <memory>
#include <random>
#include <thread>
#include <chrono>
#include <vector>

#include "engine/AbsorbHalfEdges.h"
#include "engine/CVecEngine.h"
#include "engine/FitOutlineCurve.h"
#include "engine/GapSequence.h"
#include "engine/KeepFromCrossing.h"
#include "engine/MergeSmoothRuns.h"
#include "engine/ShareChunks.h"
#include "engine/TraceOutlineShape.h"
#include "geometry/C2DPolyline.h"
#include "tests/engine/EngineTestRasters.h"

namespace
{
// Ink of many sizes on one page: lone pixels and pairs, thin and thick bars at many slopes,
// small and large discs with holes, and one ring as wide as the page.
bool ManySizes(int x, int y)
{
    const double cx = 300.0, cy = 300.0;
    const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    if (r2 <= 290.0 * 290.0 && r2 >= 280.0 * 280.0)
        return true;
    if ((x % 37 == 5 && y % 41 == 7) || (x % 53 == 11 && y % 29 < 2))
        return true;
    for (int k = 0; k < 12; ++k)
    {
        const double bx = 60.0 + 40.0 * k, by = 150.0 + 23.0 * (k % 5);
        const double angle = 0.27 * k, along = (x - bx) * std::cos(angle) + (y - by) * std::sin(angle);
        const double across = -(x - bx) * std::sin(angle) + (y - by) * std::cos(angle);
        if (std::fabs(along) < 15.0 + 3 * k && std::fabs(across) < 0.6 + 0.4 * (k % 4))
            return true;
        const double dx = x - (80.0 + 38.0 * k), dy = y - (420.0 + 11.0 * (k % 3)), rr = 3.0 + 1.5 * k;
        if (dx * dx + dy * dy <= rr * rr && dx * dx + dy * dy >= 0.2 * rr * rr)
            return true;
    }
    return false;
}

std::vector<CChainCont> ChainsOf(int w, int h, bool (*ink)(int, int))
{
    CxRaster image;
    DrawBw(image, w, h, ink);
    CVecEngine e;
    EXPECT_TRUE(e.InitMatrix(image));
    std::vector<CChainCont> chains;
    EXPECT_TRUE(e.DetectOutlines(chains, 0xFFFFFF, 0, false, 1));
    return chains;
}

void ExpectSame(const CVecCont& a, const CVecCont& b, const char* what, size_t index)
{
    ASSERT_EQ(a.spline, b.spline) << what << " outline " << index;
    ASSERT_EQ(a.size(), b.size()) << what << " outline " << index;
    for (size_t i = 0; i < a.size(); ++i)
    {
        ASSERT_EQ(a[i].x, b[i].x) << what << " outline " << index << " point " << i;
        ASSERT_EQ(a[i].y, b[i].y) << what << " outline " << index << " point " << i;
    }
    ASSERT_EQ(a.Ctrl().GetSize(), b.Ctrl().GetSize()) << what << " outline " << index;
    for (int i = 0; i < a.Ctrl().GetSize(); ++i)
    {
        ASSERT_EQ(a.Ctrl()[static_cast<size_t>(i)].x, b.Ctrl()[static_cast<size_t>(i)].x) << what << " outline " << index;
        ASSERT_EQ(a.Ctrl()[static_cast<size_t>(i)].y, b.Ctrl()[static_cast<size_t>(i)].y) << what << " outline " << index;
    }
}
// The outlines of the chains traced one by one on one thread, without sharing: what any sharing
// of their work must give.
struct SoloShapes
{
    SoloShapes(const std::vector<CChainCont>& chains, bool curves)
        : alone(OutlineShapeOptionsFor(1.2, curves)), staircases(chains.size()), thin(chains.size()),
          expected(chains.size())
    {
        alone.shareWalksFrom = alone.shareChecksFrom = std::numeric_limits<int>::max();
        OutlineShapeWork work;
        for (size_t i = 0; i < chains.size(); ++i)
        {
            chains[i].OutlinePointsTo(staircases[i].Vector(), 1);
            OwnThinMarks(staircases[i], thin[i]);
            TraceOutlineShape(staircases[i], &thin[i], alone, expected[i], work);
        }
    }
    // The same options with every outline's walks, joins and checks shared in chunks of a few
    // positions.
    OutlineShapeOptions SharingEverything() const
    {
        OutlineShapeOptions shared = alone;
        shared.shareWalksFrom = shared.shareChecksFrom = 1;
        shared.walkChunk = 7;
        return shared;
    }

    OutlineShapeOptions alone;
    std::vector<C2DPolyline> staircases;
    std::vector<std::vector<unsigned char>> thin;
    std::vector<CVecCont> expected;
};
} // namespace

// One work area taken through outlines of every size, small ones after the page-wide ring and
// before it, lone pixels (too small for a polygon) between them, with and without thin-pixel
// marks, as curves and as polygons, the corridor walked in integers and in doubles: each
// outline's shape is the one a fresh work area gives.
TEST(OutlineWork, KeptTablesGiveWhatFreshOnesGive)
{
    const std::vector<CChainCont> chains = ChainsOf(600, 600, ManySizes);
    ASSERT_GT(chains.size(), 300u);
    size_t largest = 0;
    for (size_t i = 0; i < chains.size(); ++i)
        if (chains[i].CodeCount() > chains[largest].CodeCount())
            largest = i;
    // Many small outlines, the largest, then the small ones again in another order.
    std::vector<size_t> order;
    for (size_t i = 0; i < chains.size(); ++i)
        if (i != largest)
            order.push_back(i);
    order.push_back(largest);
    std::mt19937 rng(5);
    std::vector<size_t> again(order.begin(), order.end() - 1);
    std::shuffle(again.begin(), again.end(), rng);
    order.insert(order.end(), again.begin(), again.end());

    // Each outline is traced with its thin-pixel marks and then without them, so that a mark
    // left over from the first would change the second.
    for (const bool curves : {true, false})
        for (const bool integers : {true, false})
        {
            OutlineShapeOptions options = OutlineShapeOptionsFor(1.2, curves);
            options.integerCorridor = integers;
            OutlineShapeWork work;
            for (size_t t = 0; t < order.size(); ++t)
            {
                const CChainCont& chain = chains[order[t]];
                C2DPolyline staircase;
                chain.OutlinePointsTo(staircase.Vector(), 1);
                std::vector<unsigned char> thin;
                OwnThinMarks(staircase, thin);
                for (const std::vector<unsigned char>* marks : {&thin, static_cast<std::vector<unsigned char>*>(nullptr)})
                {
                    CVecCont kept, fresh;
                    TraceOutlineShape(staircase, marks, options, kept, work);
                    TraceOutlineShape(staircase, marks, options, fresh);
                    ExpectSame(kept, fresh, curves ? "curves" : "polygon", order[t]);
                }
            }
        }
}

// A point list kept from one outline to the next (a thread's staircase) gets each chain's
// points as a fresh list does: written over where it held a longer outline's points (the
// page-wide ring's, taken first), grown where it held a shorter one's, in both point modes.
TEST(OutlineWork, KeptPointListGetsWhatAFreshOneGets)
{
    const std::vector<CChainCont> chains = ChainsOf(600, 600, ManySizes);
    ASSERT_GT(chains.size(), 300u);
    std::vector<size_t> order(chains.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return chains[a].CodeCount() > chains[b].CodeCount(); });
    std::mt19937 rng(11);
    std::shuffle(order.begin() + 1, order.end(), rng);
    for (const int mode : {0, 1})
    {
        std::vector<C2DPoint> kept;
        for (const size_t i : order)
        {
            std::vector<C2DPoint> fresh;
            chains[i].OutlinePointsTo(fresh, mode);
            chains[i].OutlinePointsTo(kept, mode);
            ASSERT_FALSE(fresh.empty()) << "mode " << mode << " chain " << i;
            ASSERT_EQ(kept.size(), fresh.size()) << "mode " << mode << " chain " << i;
            for (size_t j = 0; j < fresh.size(); ++j)
            {
                ASSERT_EQ(kept[j].x, fresh[j].x) << "mode " << mode << " chain " << i << " point " << j;
                ASSERT_EQ(kept[j].y, fresh[j].y) << "mode " << mode << " chain " << i << " point " << j;
            }
        }
    }
}

// A long outline shares its corridor walks, the joins from its vertices (for a polygon) and the
// checks of its chords out as tasks: shared out in chunks of a few positions (so that every
// outline, thin bars and the page-wide ring alike, is walked in many chunks) among three
// threads, each outline's shape is the one its tracing on one thread without tasks gives, in
// polygon and in curves.
TEST(OutlineWork, SharedWalksAndChecksGiveWhatOneThreadGives)
{
    const std::vector<CChainCont> chains = ChainsOf(600, 600, ManySizes);
    ASSERT_GT(chains.size(), 300u);
    for (const bool curves : {false, true})
    {
        const SoloShapes solo(chains, curves);
        const OutlineShapeOptions shared = solo.SharingEverything();
        const std::vector<C2DPolyline>& staircases = solo.staircases;
        const std::vector<std::vector<unsigned char>>& thin = solo.thin;
        const std::vector<CVecCont>& expected = solo.expected;
        std::vector<CVecCont> got(chains.size());
        OutlineShapeWork work;
#pragma omp parallel num_threads(3)
#pragma omp single
        for (size_t i = 0; i < chains.size(); ++i)
            TraceOutlineShape(staircases[i], &thin[i], shared, got[i], work);
        for (size_t i = 0; i < chains.size(); ++i)
            ExpectSame(got[i], expected[i], curves ? "curves" : "polygon", i);
    }
}

// A mesh of lines one or two pixels wide at many slopes, with thin rings: one long outline
// whose chords lose thin pixels in many places, mended over several rounds.
bool ThinNetwork(int x, int y)
{
    for (int k = 0; k < 9; ++k)
    {
        const double angle = 0.35 * k + 0.1, width = 0.55 + 0.15 * (k % 3);
        const double across = -(x - 200.0) * std::sin(angle) + (y - 200.0) * std::cos(angle);
        if (std::fabs(std::fmod(std::fabs(across) + 17.0 * k, 61.0) - 30.0) < width)
            return true;
    }
    for (int k = 0; k < 5; ++k)
    {
        const double dx = x - (90.0 + 55.0 * k), dy = y - (110.0 + 43.0 * (k % 3)), r = std::sqrt(dx * dx + dy * dy);
        if (std::fabs(r - (25.0 + 6.0 * k)) < 0.75)
            return true;
    }
    return false;
}

// The repairs of a long outline of thin lines shared out (the fits of a round's pieces, the
// checks of its runs, the pieces near the pixels a run lost) give what one thread gives
// alone, whatever the number of threads that take the shares.
TEST(OutlineWork, SharedRepairsOfALongOutlineGiveWhatOneThreadGives)
{
    const std::vector<CChainCont> chains = ChainsOf(400, 400, ThinNetwork);
    for (const bool curves : {false, true})
    {
        const SoloShapes solo(chains, curves);
        size_t longest = 0;
        for (const C2DPolyline& staircase : solo.staircases)
            longest = std::max(longest, staircase.Vector().size());
        ASSERT_GT(longest, 4000u);
        for (const int threads : {1, 3, 8})
        {
            const OutlineShapeOptions shared = solo.SharingEverything();
            std::vector<CVecCont> got(chains.size());
            OutlineShapeWork work;
#pragma omp parallel num_threads(threads)
#pragma omp single
            for (size_t i = 0; i < chains.size(); ++i)
                TraceOutlineShape(solo.staircases[i], &solo.thin[i], shared, got[i], work);
            for (size_t i = 0; i < chains.size(); ++i)
                ExpectSame(got[i], solo.expected[i], curves ? "curves" : "polygon", i);
        }
    }
}

// A closed outline of many short segments: a gear of 24 teeth whose sides wave gently (small
// turns between segments, runs a cubic may replace) and meet at sharp turns, so that every
// side is a stretch of its own.
std::vector<outline_shape::Seg> WavyGear()
{
    using outline_shape::V;
    std::vector<V> corners;
    for (int k = 0; k < 48; ++k)
    {
        const double angle = 2.0 * M_PI * k / 48.0, r = k % 2 == 0 ? 300.0 : 200.0;
        corners.emplace_back(400.0 + r * std::cos(angle), 400.0 + r * std::sin(angle));
    }
    std::vector<outline_shape::Seg> segs;
    for (size_t k = 0; k < corners.size(); ++k)
    {
        const V a = corners[k], b = corners[(k + 1) % corners.size()], d = b - a;
        const double length = outline_shape::Norm(d);
        const V across = V(-d.y, d.x) * (1.0 / length);
        const int steps = static_cast<int>(length / 1.5);
        auto at = [&](int j) {
            const double t = static_cast<double>(j) / steps;
            return a + d * t + across * (1.2 * std::sin(t * length / 9.0) * std::sin(M_PI * t));
        };
        for (int j = 0; j < steps; ++j)
        {
            const V p = at(j), q = at(j + 1);
            segs.push_back(outline_shape::Seg{p, p + (q - p) * (1.0 / 3.0), p + (q - p) * (2.0 / 3.0), q, false});
        }
    }
    return segs;
}

void ExpectSameSegs(const std::vector<outline_shape::Seg>& a, const std::vector<outline_shape::Seg>& b, const char* what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i)
        for (const auto member : {&outline_shape::Seg::a, &outline_shape::Seg::c1, &outline_shape::Seg::c2, &outline_shape::Seg::b})
        {
            ASSERT_EQ((a[i].*member).x, (b[i].*member).x) << what << " segment " << i;
            ASSERT_EQ((a[i].*member).y, (b[i].*member).y) << what << " segment " << i;
        }
}

// The merging of a long outline's smooth runs, shared out by the stretches between its sharp
// turns, gives the segments one thread gives alone: as tasks of 1, 3 and 8 threads, and as the
// chunks of a chunk-sharing region whose threads each merge a copy of the outline.
TEST(OutlineWork, SharedRunMergingGivesWhatOneThreadGives)
{
    const std::vector<outline_shape::Seg> gear = WavyGear();
    const outline_shape::Staircase noThinPixels;
    OutlineShapeOptions options = OutlineShapeOptionsFor(1.0, true);
    options.shareChecksFrom = 1;
    std::vector<outline_shape::Seg> alone = gear;
    outline_shape::MergeSmoothRuns(noThinPixels, options, alone);
    // Runs were merged: the comparison sees cubics fitted, not the segments given.
    ASSERT_LT(alone.size(), gear.size() / 2);
    ASSERT_GT(alone.size(), 48u);
    for (const int threads : {1, 3, 8})
    {
        std::vector<outline_shape::Seg> shared = gear;
#pragma omp parallel num_threads(threads)
#pragma omp single
        outline_shape::MergeSmoothRuns(noThinPixels, options, shared);
        ExpectSameSegs(shared, alone, "tasks");
    }
    constexpr size_t kCopies = 6;
    std::vector<std::vector<outline_shape::Seg>> copies(kCopies, gear);
    ChunkSharing sharing(kCopies);
#pragma omp parallel num_threads(3)
    sharing.Work([&](size_t i) { outline_shape::MergeSmoothRuns(noThinPixels, options, copies[i]); });
    for (const std::vector<outline_shape::Seg>& copy : copies)
        ExpectSameSegs(copy, alone, "chunks");
}

// The pieces of a long closed outline of gentle waves, a corner every fifth vertex and curved
// pieces between: the curved pieces beside a corner arrive along its half edges, and some of
// them can take those over.
struct WavyPieces
{
    explicit WavyPieces(const OutlineShapeOptions& o)
    {
        constexpr int kVertices = 3000;
        sh.s = &noThinPixels;
        sh.options = &o;
        sh.k = kVertices;
        for (int i = 0; i < kVertices; ++i)
        {
            const double angle = 2.0 * M_PI * i / kVertices;
            const double r = 400.0 + 3.0 * std::sin(37.0 * angle) + 0.3 * ((i * 37) % 11 - 5);
            sh.x.emplace_back(500.0 + r * std::cos(angle), 500.0 + r * std::sin(angle));
            sh.corner.push_back(i % 5 == 0);
            sh.alpha.push_back(0.55 + 0.4 * ((i * 7) % 10) / 10.0);
        }
        for (int i = 0; i < kVertices; ++i)
            pieces.push_back(sh.Single(i));
    }
    outline_shape::Staircase noThinPixels;
    outline_shape::Shape sh;
    std::vector<outline_shape::Piece> pieces;
};

void ExpectSamePieces(const std::vector<outline_shape::Piece>& a, const std::vector<outline_shape::Piece>& b,
                      const char* what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i)
    {
        ASSERT_EQ(a[i].takenIn, b[i].takenIn) << what << " piece " << i;
        ASSERT_EQ(a[i].takenOut, b[i].takenOut) << what << " piece " << i;
        for (int c = 0; c < 4; ++c)
        {
            ASSERT_EQ(a[i].p[c].x, b[i].p[c].x) << what << " piece " << i;
            ASSERT_EQ(a[i].p[c].y, b[i].p[c].y) << what << " piece " << i;
        }
    }
}

// The half edges that curved pieces take over, found for a long outline as shared tasks, are
// those one thread finds alone: as tasks of 1, 3 and 8 threads, and as the chunks of a
// chunk-sharing region whose threads each take over on a copy of the outline's pieces.
TEST(OutlineWork, SharedHalfEdgeTakeOversGiveWhatOneThreadGives)
{
    OutlineShapeOptions alone = OutlineShapeOptionsFor(1.0, true);
    alone.shareChecksFrom = std::numeric_limits<int>::max();
    OutlineShapeOptions shared = alone;
    shared.shareChecksFrom = 1;
    const double tolerance = alone.joinTolerance * outline_shape::kAbsorbShare;
    WavyPieces expected(alone);
    outline_shape::AbsorbHalfEdges(expected.sh, tolerance, expected.pieces);
    // Some half edges are taken and some are not: both answers are compared.
    int taken = 0, corners = 0;
    for (const outline_shape::Piece& p : expected.pieces)
        if (p.corner)
        {
            ++corners;
            taken += p.takenIn + p.takenOut;
        }
    ASSERT_GT(taken, 100);
    ASSERT_LT(taken, 2 * corners - 100);
    for (const int threads : {1, 3, 8})
    {
        WavyPieces got(shared);
#pragma omp parallel num_threads(threads)
#pragma omp single
        outline_shape::AbsorbHalfEdges(got.sh, tolerance, got.pieces);
        ExpectSamePieces(got.pieces, expected.pieces, "tasks");
    }
    constexpr size_t kCopies = 6;
    std::vector<std::unique_ptr<WavyPieces>> copies;
    for (size_t i = 0; i < kCopies; ++i)
        copies.push_back(std::make_unique<WavyPieces>(shared));
    ChunkSharing sharing(kCopies);
#pragma omp parallel num_threads(3)
    sharing.Work([&](size_t i) { outline_shape::AbsorbHalfEdges(copies[i]->sh, tolerance, copies[i]->pieces); });
    for (const std::unique_ptr<WavyPieces>& copy : copies)
        ExpectSamePieces(copy->pieces, expected.pieces, "chunks");
}

// Runs that go round past the outline's last segment (its list starts partway along a side of
// the gear) are merged as where the list starts at a sharp turn: the same cubics, in the same
// cyclic order, but for the rounding of the lengths along the outline, measured from elsewhere.
TEST(OutlineWork, RunMergingGoesRoundTheOutlineEnd)
{
    const std::vector<outline_shape::Seg> gear = WavyGear();
    const outline_shape::Staircase noThinPixels;
    const OutlineShapeOptions options = OutlineShapeOptionsFor(1.0, true);
    std::vector<outline_shape::Seg> fromCorner = gear;
    outline_shape::MergeSmoothRuns(noThinPixels, options, fromCorner);
    for (const size_t shift : {size_t{7}, size_t{40}, gear.size() - 5})
    {
        std::vector<outline_shape::Seg> fromSide = gear;
        std::rotate(fromSide.begin(), fromSide.begin() + static_cast<std::ptrdiff_t>(shift), fromSide.end());
        outline_shape::MergeSmoothRuns(noThinPixels, options, fromSide);
        ASSERT_EQ(fromSide.size(), fromCorner.size()) << "shift " << shift;
        // The merged list starts at the first sharp turn after the list's start.
        size_t offset = 0;
        while (offset < fromCorner.size() && !(outline_shape::Norm(fromCorner[offset].a - fromSide[0].a) < 1e-9))
            ++offset;
        ASSERT_LT(offset, fromCorner.size()) << "shift " << shift;
        for (size_t i = 0; i < fromSide.size(); ++i)
        {
            const outline_shape::Seg& a = fromSide[i];
            const outline_shape::Seg& b = fromCorner[(i + offset) % fromCorner.size()];
            for (const auto member : {&outline_shape::Seg::a, &outline_shape::Seg::c1, &outline_shape::Seg::c2, &outline_shape::Seg::b})
                ASSERT_LT(outline_shape::Norm(a.*member - b.*member), 1e-6) << "shift " << shift << " segment " << i;
        }
    }
}

// The same outlines traced by three threads of a chunk-sharing region (each taking outlines
// from the common counter, with its own kept tables, and the chunks of the others' shared
// walks, joins and checks between them) have the shapes one thread without sharing gives.
TEST(OutlineWork, ChunksTakenBetweenOutlinesGiveWhatOneThreadGives)
{
    const std::vector<CChainCont> chains = ChainsOf(600, 600, ManySizes);
    ASSERT_GT(chains.size(), 300u);
    for (const bool curves : {false, true})
    {
        const SoloShapes solo(chains, curves);
        const OutlineShapeOptions shared = solo.SharingEverything();
        const std::vector<C2DPolyline>& staircases = solo.staircases;
        const std::vector<std::vector<unsigned char>>& thin = solo.thin;
        const std::vector<CVecCont>& expected = solo.expected;
        std::vector<CVecCont> got(chains.size());
        std::vector<std::unique_ptr<OutlineShapeWork>> works;
        for (int t = 0; t < 3; ++t)
            works.push_back(std::make_unique<OutlineShapeWork>());
        ChunkSharing sharing(chains.size());
#pragma omp parallel num_threads(3)
        {
            OutlineShapeWork& mine = *works[static_cast<size_t>(omp_get_thread_num())];
            sharing.Work([&](size_t i) { TraceOutlineShape(staircases[i], &thin[i], shared, got[i], mine); });
        }
        for (size_t i = 0; i < chains.size(); ++i)
            ExpectSame(got[i], expected[i], curves ? "curves" : "polygon", i);
    }
}

// Every item of a chunk-sharing region is done once, and every index of the work its items
// share out is run once, by whichever thread: also when several items share at once (one
// publishes, the others run theirs on their own thread), and when a chunk shares work of its
// own (run on the chunk's thread).
TEST(OutlineWork, ChunkSharingRunsEveryItemAndIndexOnce)
{
    constexpr size_t kItems = 200;
    constexpr int kCount = 1000, kInner = 5;
    std::vector<std::atomic<int>> items(kItems);
    std::vector<std::atomic<int>> runs(kItems * kCount * kInner);
    for (auto& a : items)
        a = 0;
    for (auto& a : runs)
        a = 0;
    ChunkSharing sharing(kItems);
#pragma omp parallel num_threads(4)
    sharing.Work([&](size_t i) {
        items[i].fetch_add(1);
        // Items of every size, some too small to share.
        const int count = static_cast<int>(i % 7 == 0 ? kCount : i % kCount);
        ShareChunks(count, 1 + static_cast<int>(i % 13), [&](int lo, int hi) {
            for (int a = lo; a < hi; ++a)
                ShareChunks(kInner, 2, [&](int lo2, int hi2) {
                    for (int b = lo2; b < hi2; ++b)
                        runs[(i * kCount + static_cast<size_t>(a)) * kInner + static_cast<size_t>(b)].fetch_add(1);
                });
        });
    });
    for (size_t i = 0; i < kItems; ++i)
    {
        ASSERT_EQ(items[i].load(), 1) << "item " << i;
        const int count = static_cast<int>(i % 7 == 0 ? kCount : i % kCount);
        for (int a = 0; a < kCount; ++a)
            for (int b = 0; b < kInner; ++b)
                ASSERT_EQ(runs[(i * kCount + static_cast<size_t>(a)) * kInner + static_cast<size_t>(b)].load(),
                          a < count ? 1 : 0)
                    << "item " << i << " index " << a << "." << b;
    }
}

// Threads out of items go to sleep while a long item works alone; the work it publishes
// after they sleep (and again later) is still run once an index, whoever takes it, and the
// region ends when its last item does.
TEST(OutlineWork, SleepingThreadsTakeWorkPublishedLate)
{
    constexpr int kCount = 4000;
    std::vector<std::atomic<int>> runs(3 * kCount);
    for (auto& a : runs)
        a = 0;
    ChunkSharing sharing(4);
#pragma omp parallel num_threads(4)
    sharing.Work([&](size_t i) {
        if (i != 0)
            return;
        for (int round = 0; round < 3; ++round)
        {
            // Long enough alone for the others to stop polling and sleep.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ShareChunks(kCount, 50, [&](int lo, int hi) {
                for (int a = lo; a < hi; ++a)
                {
                    runs[static_cast<size_t>(round * kCount + a)].fetch_add(1);
                    std::this_thread::sleep_for(std::chrono::microseconds(2));
                }
            });
        }
    });
    for (size_t a = 0; a < runs.size(); ++a)
        ASSERT_EQ(runs[a].load(), 1) << "index " << a;
}

// The route shares its outlines out to the threads, each with its own kept tables: one thread
// and three give the same contours, in polygon and in curves.
TEST(OutlineWork, RouteGivesTheSameContoursOnOneThreadAndOnThree)
{
    CxRaster image;
    DrawBw(image, 600, 600, ManySizes);
    const int saved = omp_get_max_threads();
    for (const bool bezier : {false, true})
    {
        std::list<CVecCont> results[2];
        const int threads[2] = {1, 3};
        for (int k = 0; k < 2; ++k)
        {
            omp_set_num_threads(threads[k]);
            CVecEngine e;
            e.m_options.IsSmooth = true;
            e.m_options.IsBezier = bezier;
            e.VectorizeOutline(image, {}, nullptr);
            results[k] = e.m_contours;
        }
        omp_set_num_threads(saved);
        ASSERT_GT(results[0].size(), 300u);
        ASSERT_EQ(results[0].size(), results[1].size());
        size_t index = 0;
        for (auto a = results[0].begin(), b = results[1].begin(); a != results[0].end(); ++a, ++b, ++index)
            ExpectSame(*a, *b, bezier ? "curves" : "polygon", index);
    }
}

namespace
{
// Noise of about half ink: outlines of every size, the largest winding through every band of
// rows, so that many walks meet on one boundary.
bool HalfNoise(int x, int y)
{
    const unsigned v = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
    return ((v * 2654435761u) >> 16) % 100 < 52;
}

// A spiral of a one-pixel line round the page and a hole-filled disc: two boundaries that pass
// through every band many times, one of them first met at a hole's edge.
bool Spiral(int x, int y)
{
    const double dx = x - 300.0, dy = y - 300.0, r = std::sqrt(dx * dx + dy * dy);
    const double turn = std::atan2(dy, dx) / (2.0 * M_PI);
    const double phase = r / 9.0 - turn;
    return (r < 280.0 && std::fabs(phase - std::round(phase)) < 0.08) || (r < 20.0 && ((x ^ y) & 4));
}

struct Detected
{
    std::vector<CChainCont> chains;
    std::vector<BYTE> cells;
};

// The outlines of the raster found on `threads` threads, and the matrix they leave marked.
Detected DetectOn(int threads, int w, int h, bool (*ink)(int, int), bool skipHoles, int connectivity, bool twice)
{
    CxRaster image;
    DrawBw(image, w, h, ink);
    CVecEngine e;
    EXPECT_TRUE(e.InitMatrix(image));
    // Bands from a matrix of this page's size on.
    e.m_bandedOutlinesFrom = e.CellCount();
    Detected d;
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    EXPECT_TRUE(e.DetectOutlines(d.chains, 0xFFFFFF, 7, skipHoles, connectivity));
    // A second scan over the marked matrix finds nothing new.
    if (twice)
        EXPECT_TRUE(e.DetectOutlines(d.chains, 0xFFFFFF, 7, skipHoles, connectivity));
    omp_set_num_threads(before);
    d.cells.assign(e.Cells(), e.Cells() + e.CellCount());
    return d;
}
} // namespace

// A large matrix is scanned in bands of rows on all threads: the chains (codes, start, box, hole
// flag, colour, in order) and the marks left in the matrix are those the scan on one thread
// gives, for outlines with and without their holes and in both connectivities.
TEST(OutlineWork, OutlinesFoundInBandsAreThoseOfOneThread)
{
    struct Case
    {
        const char* name;
        bool (*ink)(int, int);
        bool skipHoles;
        int connectivity;
        bool twice;
    };
    const Case cases[] = {{"many sizes", ManySizes, false, 1, false},
                          {"noise", HalfNoise, false, 1, false},
                          {"noise, 4-connected", HalfNoise, false, 0, false},
                          {"noise, holes left out", HalfNoise, true, 1, false},
                          {"spiral", Spiral, false, 1, true},
                          {"many sizes, twice", ManySizes, false, 0, true}};
    for (const Case& c : cases)
    {
        const Detected one = DetectOn(1, 600, 600, c.ink, c.skipHoles, c.connectivity, c.twice);
        ASSERT_GT(one.chains.size(), 10u) << c.name;
        for (const int threads : {3, 8})
        {
            const Detected many = DetectOn(threads, 600, 600, c.ink, c.skipHoles, c.connectivity, c.twice);
            ASSERT_EQ(many.chains.size(), one.chains.size()) << c.name << " on " << threads;
            for (size_t i = 0; i < one.chains.size(); ++i)
            {
                const CChainCont& a = one.chains[i];
                const CChainCont& b = many.chains[i];
                ASSERT_EQ(a.startCell, b.startCell) << c.name << " chain " << i;
                ASSERT_EQ(a.codes, b.codes) << c.name << " chain " << i;
                ASSERT_EQ(a.inner, b.inner) << c.name << " chain " << i;
                ASSERT_EQ(a.color, b.color) << c.name << " chain " << i;
                ASSERT_EQ(std::vector<int>({a.startX, a.startY, a.curX, a.curY, a.minX, a.maxX, a.minY, a.maxY}),
                          std::vector<int>({b.startX, b.startY, b.curX, b.curY, b.minX, b.maxX, b.minY, b.maxY}))
                    << c.name << " chain " << i;
            }
            EXPECT_TRUE(many.cells == one.cells) << c.name << " on " << threads;
        }
    }
}

namespace
{
// The staircase from `start` by steps R, D, L, U (x right, y down), closed.
C2DPolyline StaircaseOf(C2DPoint start, const char* steps)
{
    C2DPolyline out;
    out.push_back(start);
    for (const char* c = steps; *c; ++c)
    {
        start.x += *c == 'R' ? 1.0 : *c == 'L' ? -1.0 : 0.0;
        start.y += *c == 'D' ? 1.0 : *c == 'U' ? -1.0 : 0.0;
        out.push_back(start);
    }
    return out;
}
} // namespace

// A hole of 168 steps (from a generated page of filled shapes) whose polygon starts late in the
// staircase's first turn: an edge split to keep an ink pixel then ends past position 2n, and its
// two parts must be fitted to the staircase's points, which the tables hold up to there only.
// Traced in a fresh work area and in one a far larger outline used before, it has one shape,
// where it is placed on the page and in the image's bounds.
TEST(OutlineWork, SplitEdgeEndingPastTheSecondTurnIsFittedToTheStaircase)
{
    const char* const steps =
        "URRRRRRRRRDRRRDRDRRDRDRDDRDDRDDDDRDDDDDDDLDDDDDDLDDDDLDDDDLDDDLDDLDDLDDLDLDLDLDLLDLL"
        "DLLLLLLLLULLLULLULLULUULULUULUUUUUULUUUURUUUUUUURUUUURUUUURUURUUURUURURURUURURRURURR";
    const std::vector<CChainCont> chains = ChainsOf(600, 600, ManySizes);
    size_t largest = 0;
    for (size_t i = 0; i < chains.size(); ++i)
        if (chains[i].CodeCount() > chains[largest].CodeCount())
            largest = i;
    C2DPolyline ring;
    chains[largest].OutlinePointsTo(ring.Vector(), 1);
    ASSERT_GT(ring.GetSize(), 1000);
    struct Case
    {
        C2DPoint start;
        double right, bottom;
    };
    const Case cases[] = {{C2DPoint(279.5, 1013.5), 1899.5, 1899.5}, {C2DPoint(29.5, 1013.5), 65.5, 1899.5}};
    for (const Case& c : cases)
    {
        const C2DPolyline hole = StaircaseOf(c.start, steps);
        ASSERT_EQ(hole.GetSize(), 169);
        ASSERT_TRUE(hole[0] == hole[168]);
        const std::vector<unsigned char> thin(168, 0);
        OutlineShapeOptions options = OutlineShapeOptionsFor(1.2, false);
        options.left = options.top = -0.5;
        options.right = c.right;
        options.bottom = c.bottom;
        CVecCont fresh, kept, ringOut;
        TraceOutlineShape(hole, &thin, options, fresh);
        OutlineShapeWork work;
        TraceOutlineShape(ring, nullptr, options, ringOut, work);
        TraceOutlineShape(hole, &thin, options, kept, work);
        ASSERT_GE(fresh.size(), 5u);
        ExpectSame(kept, fresh, "polygon", static_cast<size_t>(c.start.x));
    }
}

// Whether an outline crosses itself, asked with its edge tests shared out in chunks (on the
// threads of a parallel region, and on those of a chunk-sharing region between outlines), is
// what the whole test on one thread answers: for the traced outlines of the page, polygons and
// curves, and for copies of them with one point pulled across the outline's middle.
TEST(OutlineWork, SharedCrossingTestsGiveWhatOneThreadGives)
{
    const std::vector<CChainCont> chains = ChainsOf(600, 600, ManySizes);
    size_t crossing = 0, simple = 0;
    for (const bool curves : {false, true})
    {
        const SoloShapes solo(chains, curves);
        std::vector<CVecCont> outlines;
        for (const CVecCont& c : solo.expected)
        {
            if (c.size() < 8)
                continue;
            outlines.push_back(c);
            CVecCont pulled = c;
            const size_t at = c.size() / 2;
            const C2DPoint& a = c[0];
            pulled[at] = C2DPoint(2.0 * a.x - c[at].x + 0.37, 2.0 * a.y - c[at].y + 0.21);
            outlines.push_back(pulled);
        }
        std::vector<char> whole(outlines.size()), tasks(outlines.size()), between(outlines.size());
        for (size_t i = 0; i < outlines.size(); ++i)
            whole[i] = outline_shape::DrawnCrossesItself(outlines[i]);
#pragma omp parallel num_threads(3)
#pragma omp single
        for (size_t i = 0; i < outlines.size(); ++i)
            tasks[i] = outline_shape::DrawnCrossesItself(outlines[i], 1);
        ChunkSharing sharing(outlines.size());
#pragma omp parallel num_threads(3)
        sharing.Work([&](size_t i) { between[i] = outline_shape::DrawnCrossesItself(outlines[i], 1); });
        for (size_t i = 0; i < outlines.size(); ++i)
        {
            ASSERT_EQ(tasks[i], whole[i]) << (curves ? "curves" : "polygon") << " outline " << i;
            ASSERT_EQ(between[i], whole[i]) << (curves ? "curves" : "polygon") << " outline " << i;
            (whole[i] ? crossing : simple) += 1;
        }
    }
    EXPECT_GE(crossing, 20u);
    EXPECT_GE(simple, 20u);
}

// Insertions at a cursor that moves forward (as the passes that split edges make them), now and
// then behind it or at the end, with reads and writes anywhere between: the sequence reads as
// the vector does after the same insertions, and the vector holds it once the sequence closes.
TEST(GapSequence, ReadsAndClosesAsInsertingIntoTheVectorDoes)
{
    std::mt19937 rng(11);
    for (const size_t size : {size_t{0}, size_t{1}, size_t{5}, size_t{100}, size_t{3000}})
    {
        std::vector<int> expected(size), items(size);
        for (size_t i = 0; i < size; ++i)
            expected[i] = items[i] = static_cast<int>(i);
        {
            outline_shape::GapSequence<int> seq(items);
            size_t cursor = 0;
            for (int step = 0; step < 400; ++step)
            {
                const unsigned pick = rng() % 10;
                size_t at = cursor + rng() % 3;
                if (pick == 0)
                    at = rng() % (expected.size() + 1);
                else if (pick == 1)
                    at = expected.size();
                at = std::min(at, expected.size());
                const int value = -1 - step;
                expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), value);
                seq.Insert(at, value);
                cursor = at + 1;
                ASSERT_EQ(seq.size(), expected.size());
                const size_t probe = rng() % expected.size();
                seq[probe] += 7;
                expected[probe] += 7;
                for (size_t i : {size_t{0}, probe, expected.size() - 1, std::min(cursor, expected.size() - 1)})
                    ASSERT_EQ(seq[i], expected[i]) << "size " << size << " step " << step << " index " << i;
            }
        }
        ASSERT_EQ(items, expected) << "size " << size;
    }
}

// Run merging asks whether a drawn cubic keeps within the tolerance of the run's points,
// searching from where the point before was found: the answer is the literal one (every
// drawn point within the tolerance of some segment) on polylines followed forward, with
// steps back, jumps ahead, a point just within or just past the tolerance, and a line of
// one point.
TEST(OutlineWork, FollowsPolylineAnswersAsTheLiteralReading)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double tolerance = 0.5;
    auto literal = [&](const std::vector<outline_shape::V>& drawn, const std::vector<outline_shape::V>& line) {
        if (line.size() < 2)
            return false;
        for (const outline_shape::V& p : drawn)
        {
            bool near = false;
            for (size_t j = 0; j + 1 < line.size() && !near; ++j)
                near = outline_shape::SegmentDistance2(p, line[j], line[j + 1]) <= tolerance * tolerance;
            if (!near)
                return false;
        }
        return true;
    };
    int follows = 0, strays = 0;
    for (int trial = 0; trial < 2000; ++trial)
    {
        std::vector<outline_shape::V> line;
        const int count = trial % 97 == 0 ? 1 : 2 + static_cast<int>(80.0 * unit(rng));
        double angle = 6.28 * unit(rng);
        outline_shape::V at(100.0 * unit(rng), 100.0 * unit(rng));
        for (int j = 0; j < count; ++j)
        {
            line.push_back(at);
            angle += 0.6 * (unit(rng) - 0.5);
            at = at + outline_shape::V(std::cos(angle), std::sin(angle)) * (0.3 + 0.7 * unit(rng));
        }
        std::vector<outline_shape::V> drawn;
        double along = 0.0;
        for (int j = 0; j < 2 * count && count > 1; ++j)
        {
            // Mostly forward, sometimes back a few segments or ahead many.
            const double r = unit(rng);
            along += r < 0.1 ? -6.0 * unit(rng) : r < 0.15 ? 40.0 * unit(rng) : 0.6 * unit(rng);
            along = std::clamp(along, 0.0, static_cast<double>(count - 1) - 1e-9);
            const size_t k = static_cast<size_t>(along);
            const outline_shape::V p = line[k] + (line[k + 1] - line[k]) * (along - static_cast<double>(k));
            const outline_shape::V d = line[k + 1] - line[k];
            const outline_shape::V normal = outline_shape::V(-d.y, d.x) * (1.0 / outline_shape::Norm(d));
            // Beside the line within the tolerance, and rarely a hair within or past it.
            const double off = trial % 3 == 0 && j == count ? tolerance * (1.0 + 1e-6 * (unit(rng) - 0.5))
                                                            : tolerance * 0.9 * (2.0 * unit(rng) - 1.0);
            drawn.push_back(p + normal * off);
        }
        if (trial % 11 == 0 && !drawn.empty())
            drawn[drawn.size() / 2] = drawn[drawn.size() / 2] + outline_shape::V(3.0, -2.0);
        const bool expected = literal(drawn, line);
        ASSERT_EQ(outline_shape::FollowsPolyline(drawn, line, tolerance), expected) << trial;
        (expected ? follows : strays) += 1;
    }
    EXPECT_GT(follows, 500);
    EXPECT_GT(strays, 200);
}
