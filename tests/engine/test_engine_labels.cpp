/*
 * Tests CVecEngine's region labelling, LabelClass and LabelRegions, against two reference
 * labellings built here: a breadth-first 4-connected labeller, and a class-by-class composition of
 * it. Small fixed rasters check holes, islands, diagonal contact, empty input and stopping. Random
 * and generated rasters (blobs, a serpent, a checkerboard) compare whole label arrays, including
 * across several m_labelBands values. Stops come through CProgress, either from GetPercent on an
 * unstarted object or from a report callback that clears the object at a chosen report. That
 * callback reads two namespace globals that the stop test sets first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/CVecEngine.h"
#include "tests/engine/EngineTestRasters.h"

namespace
{
// Each character minus '0' becomes a class value; the width is taken from the first row, so rows
// must be non-empty and equally long.
CArray2D<BYTE> Classes(const std::vector<std::string>& rows)
{
    CArray2D<BYTE> c(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
    for (int y = 0; y < c.GetRows(); ++y)
        for (int x = 0; x < c.GetCols(); ++x)
            c(y, x) = static_cast<BYTE>(rows[y][x] - '0');
    return c;
}

// Plain 4-connected labelling: regions of equal class (only `value` when it is 0 or
// more) numbered from 1 in raster order of their first pixel.
int BfsLabels(const CArray2D<BYTE>& classes, int value, CArray2D<int>& labels)
{
    const int h = classes.GetRows(), w = classes.GetCols();
    labels.Resize(h, w);
    int next = 0;
    std::vector<std::pair<int, int>> queue;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int cls = classes(y, x);
            // A value of -1 seeds every pixel, so regions of all classes are numbered together;
            // otherwise pixels of other classes keep 0.
            if (labels(y, x) != 0 || (value >= 0 && cls != value))
                continue;
            ++next;
            // The queue holds (x, y) pairs and is walked by index while it grows, so nothing is
            // popped; assign resets it for each new region.
            queue.assign(1, {x, y});
            labels(y, x) = next;
            for (size_t q = 0; q < queue.size(); ++q)
            {
                const auto [px, py] = queue[q];
                const int nb[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
                for (const auto& n : nb)
                {
                    if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h)
                        continue;
                    // Neighbours must match the seed's class, not `value`, so with -1 a region
                    // never crosses classes; "01" gives two regions.
                    if (labels(n[1], n[0]) != 0 || classes(n[1], n[0]) != cls)
                        continue;
                    labels(n[1], n[0]) = next;
                    queue.push_back({n[0], n[1]});
                }
            }
        }
    // Labels run 1..next with no gaps, so next is both the region count and the highest label.
    return next;
}

// LabelRegions as the class by class labelling defines it: regions of class i
// numbered on from those of the classes before it; a stop before class `stopBefore`
// answers there, otherwise the labels are renumbered by first pixel in raster order,
// labels without pixels first.
int ClassByClassLabels(const CArray2D<BYTE>& classes, int n, int stopBefore, CArray2D<int>& want)
{
    const int h = classes.GetRows(), w = classes.GetCols();
    want.Resize(h, w);
    int g = 0;
    // Class values are BYTEs, so classes past 255 cannot occur; a count of 300 behaves like 256.
    for (int i = 0; i < n && i < 256; ++i)
    {
        // The labels already written keep their offsets with no renumbering, and g + 1 counts
        // label 0 plus every label so far.
        if (i == stopBefore)
            return g + 1;
        CArray2D<int> t;
        const int regions = BfsLabels(classes, i, t);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (t(y, x) != 0)
                    want(y, x) = g + t(y, x);
        g += regions;
    }
    // Scanning backwards lets the smallest raster index win; labels with no pixel keep -1 and so
    // sort ahead of all others.
    std::vector<long long> first(static_cast<size_t>(g) + 1, -1);
    for (int p = w * h - 1; p >= 0; --p)
        first[static_cast<size_t>(want(p / w, p % w))] = p;
    std::vector<int> order(first.size());
    for (size_t j = 0; j < order.size(); ++j)
        order[j] = static_cast<int>(j);
    // A stable sort keeps ties, the -1 entries, in label order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return first[static_cast<size_t>(a)] < first[static_cast<size_t>(b)]; });
    // Inverts the sorted order: a label's new number is its position in the order.
    std::vector<int> renumber(order.size());
    for (size_t j = 0; j < order.size(); ++j)
        renumber[static_cast<size_t>(order[j])] = static_cast<int>(j);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            want(y, x) = renumber[static_cast<size_t>(want(y, x))];
    // Counts labels 0..g.
    return g + 1;
}
} // namespace

// In the ring test, the hole's class-0 pixels get 0, and the class-1 pixel at its centre is a
// separate region because it touches the ring only diagonally. In the "outside" raster, the 0 at
// (2,2) is walled in by 1s on all four sides, so it is a second class-0 region.
TEST(RegionLabels, RingAroundAHole)
{
    const auto classes = Classes({"11111", "10001", "10101", "10001", "11111"});
    CVecEngine e;
    CArray2D<int> labels;
    EXPECT_EQ(e.LabelClass(classes, 1, labels), 2);  // the ring and the island inside its hole
    EXPECT_EQ(labels(0, 0), 1);
    EXPECT_EQ(labels(1, 1), 0);
    EXPECT_EQ(labels(2, 2), 2);
    const auto simple = Classes({"111", "101", "111"});
    EXPECT_EQ(e.LabelClass(simple, 1, labels), 1);
    EXPECT_EQ(labels(1, 1), 0);
    EXPECT_EQ(labels(2, 2), 1);
    const auto outside = Classes({"0000", "0110", "0101", "0110", "0000"});
    EXPECT_EQ(e.LabelClass(outside, 0, labels), 2);
    EXPECT_EQ(labels(0, 0), 1);
    EXPECT_EQ(labels(2, 2), 2);
}

// Only edge neighbours connect, so diagonal pixels are separate regions.
TEST(RegionLabels, CornerTouchingPixelsAreTwoRegions)
{
    const auto classes = Classes({"10", "01"});
    CVecEngine e;
    CArray2D<int> labels;
    EXPECT_EQ(e.LabelClass(classes, 1, labels), 2);
    EXPECT_EQ(labels(0, 0), 1);
    EXPECT_EQ(labels(1, 1), 2);
    EXPECT_EQ(labels(0, 1), 0);
}

// An absent class yields 0 regions; zero classes yields 1, counting label 0 alone.
TEST(RegionLabels, EmptyClassAndZeroClasses)
{
    const auto classes = Classes({"00", "00"});
    CVecEngine e;
    CArray2D<int> labels;
    EXPECT_EQ(e.LabelClass(classes, 3, labels), 0);
    EXPECT_EQ(e.LabelRegions(classes, 0, labels, nullptr), 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(labels(y, x), 0);
}

// Matches ClassByClassLabels with stopBefore 0: nothing is labelled and the answer is 1.
TEST(RegionLabels, UnstartedProgressStopsBeforeTheFirstClass)
{
    const auto classes = Classes({"01", "10"});
    CVecEngine e;
    CArray2D<int> labels;
    CProgress progress;
    progress.GetPercent();  // sets the no-steps flag
    EXPECT_EQ(e.LabelRegions(classes, 2, labels, &progress), 1);
    EXPECT_EQ(labels(0, 0), 0);
    EXPECT_EQ(labels(1, 1), 0);
}

TEST(RegionLabels, MatchBreadthFirstLabellingOnRandomRasters)
{
    std::mt19937 rng(4242);
    for (int round = 0; round < 150; ++round)
    {
        // Widths 1..20, heights 1..15 and 2..4 classes, so every pixel's class is below n.
        const int w = 1 + static_cast<int>(rng() % 20), h = 1 + static_cast<int>(rng() % 15);
        const int n = 2 + static_cast<int>(rng() % 3);
        CArray2D<BYTE> classes(h, w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                classes(y, x) = static_cast<BYTE>(rng() % n);
        CVecEngine e;
        for (int value = 0; value < n; ++value)
        {
            CArray2D<int> got, want;
            const int count = e.LabelClass(classes, value, got);
            ASSERT_EQ(count, BfsLabels(classes, value, want)) << "round " << round;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(got(y, x), want(y, x)) << "round " << round << " at " << x << "," << y;
        }
        CArray2D<int> all, want;
        const int labelsUsed = e.LabelRegions(classes, n, all, nullptr);
        const int regions = BfsLabels(classes, -1, want);
        // Every class is below n, so every pixel gets a label; BFS with -1 already numbers regions
        // by first pixel, which is the same as the renumbering, and LabelRegions also counts label
        // 0.
        ASSERT_EQ(labelsUsed, regions + 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(all(y, x), want(y, x)) << "round " << round;
        // The region holding the first raster pixel always gets 1.
        EXPECT_EQ(all(0, 0), 1);
    }
}

// A null progress run leaves m_progress stopped, as asserted; labelling must not read that flag as
// a request to stop.
TEST(RegionLabels, AStopFlagLeftByAnEarlierRunDoesNotHideRegions)
{
    CxRaster image;
    MakeBw(image, {"#."});
    CVecEngine e;
    e.VectorizeOutline(image, {}, nullptr);
    ASSERT_TRUE(e.m_progress.IsStopped());
    const auto classes = Classes({"11111", "10001", "10101", "10001", "11111"});
    CArray2D<int> labels;
    EXPECT_EQ(e.LabelClass(classes, 1, labels), 2);
    EXPECT_EQ(labels(0, 0), 1);
    EXPECT_EQ(labels(2, 2), 2);
    // The flag is the run's, and stays as the run left it.
    EXPECT_TRUE(e.m_progress.IsStopped());
}

TEST(RegionLabels, SparseClassValuesAndClassesBeyondTheCount)
{
    // Few of 256 values occur; classes at or above the count stay unlabelled (0). The
    // labels must be those of labelling every class in turn over the whole raster:
    // regions of class i offset by the regions of the classes before it, then
    // renumbered by first pixel in raster order, labels without pixels first.
    std::mt19937 rng(99);
    const BYTE values[] = {0, 3, 17, 200, 255};
    for (int round = 0; round < 60; ++round)
    {
        const int w = 1 + static_cast<int>(rng() % 24), h = 1 + static_cast<int>(rng() % 18);
        CArray2D<BYTE> classes(h, w);
        // Copies of the pixel a few steps up-left make blobs with holes and islands.
        const int step = 1 + static_cast<int>(rng() % 3);
        std::vector<int> kind(static_cast<size_t>(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // About 5 of 7 pixels copy, once they are far enough from the top and left edges.
                const bool copy = rng() % 7 < 5 && x >= step && y >= step;
                kind[static_cast<size_t>(y * w + x)] =
                    copy ? kind[static_cast<size_t>((y - step) * w + x - step)] : static_cast<int>(rng() % 5);
                classes(y, x) = values[kind[static_cast<size_t>(y * w + x)]];
            }
        // A count of 4 covers only values 0 and 3, and 18 adds 17; 256 and 300 cover all five
        // values.
        const int counts[] = {256, 18, 4, 300};
        const int n = counts[round % 4];
        CArray2D<int> want;
        const int labels = ClassByClassLabels(classes, n, -1, want);

        CVecEngine e;
        CArray2D<int> got;
        ASSERT_EQ(e.LabelRegions(classes, n, got, nullptr), labels) << "round " << round;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(got(y, x), want(y, x)) << "round " << round << " at " << x << "," << y;
    }
}

namespace
{
// Blobs of k classes: most pixels copy the one `step` rows up and to the left, which
// makes regions that reach across many rows, with holes and islands.
CArray2D<BYTE> Blobs(std::mt19937& rng, int h, int w, int k, int step)
{
    // About 7 of 10 pixels copy; k must be non-zero, and 256 allows every byte value.
    CArray2D<BYTE> c(h, w);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c(y, x) = rng() % 10 < 7 && x >= step && y >= step ? c(y - step, x - step)
                                                                : static_cast<BYTE>(rng() % static_cast<unsigned>(k));
    return c;
}

// A single region that winds through every row and back: one class-1 path.
CArray2D<BYTE> Serpent(int h, int w)
{
    CArray2D<BYTE> c(h, w);
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; ++x)
            c(y, x) = 1;
    // Odd rows link the full even rows, alternating ends: row 1 at the right (w - 1), row 3 at the
    // left (0).
    for (int y = 1; y < h; y += 2)
        c(y, (y / 2) % 2 == 0 ? w - 1 : 0) = 1;
    return c;
}

// Stops the test at the first differing pixel, naming the case and the position.
void ExpectLabels(const CArray2D<int>& got, const CArray2D<int>& want, const std::string& what)
{
    for (int y = 0; y < want.GetRows(); ++y)
        for (int x = 0; x < want.GetCols(); ++x)
            ASSERT_EQ(got(y, x), want(y, x)) << what << " at " << x << "," << y;
}

// Both are set by the stop test before LabelRegions runs; StopAtReport reads and decrements them.
CProgress* g_stoppingProgress = nullptr;
int g_reportsBeforeStop = 0;

// Empties the progress object at the given report, which sets its no-steps flag.
bool StopAtReport(int)
{
    // The post-decrement fires once the count passes zero, on report number g_reportsBeforeStop +
    // 1; every call returns true, so only the clearing stops the run.
    if (g_reportsBeforeStop-- == 0)
    {
        g_stoppingProgress->Clear();
        g_stoppingProgress->GetPercent();
    }
    return true;
}
} // namespace

// Labels and counts must not depend on m_labelBands, whether it is 0, 1, several, or one band per
// row; the serpent forms one region that crosses every band.
TEST(RegionLabels, TheSameLabelsInAnyNumberOfRowBands)
{
    std::mt19937 rng(2718);
    struct Case
    {
        std::string name;
        CArray2D<BYTE> classes;
        int n;
    };
    std::vector<Case> cases;
    cases.push_back({"one row", Blobs(rng, 1, 70, 3, 1), 3});
    cases.push_back({"one column", Blobs(rng, 70, 1, 3, 1), 3});
    cases.push_back({"serpent", Serpent(41, 13), 2});
    cases.push_back({"one class", CArray2D<BYTE>(23, 9), 1});
    CArray2D<BYTE> checker(30, 31);
    for (int y = 0; y < checker.GetRows(); ++y)
        for (int x = 0; x < checker.GetCols(); ++x)
            checker(y, x) = static_cast<BYTE>((x + y) % 2);
    cases.push_back({"checker", checker, 2});
    // Heights 2, 23, 44 and 65, with widths 65, 44, 23 and 2 for the plain blobs.
    for (int size = 2; size <= 65; size += 21)
    {
        cases.push_back({"blobs " + std::to_string(size), Blobs(rng, size, 67 - size, 4, 1 + size % 3), 4});
        // Classes 0..4 with n = 3 leave classes 3 and 4 beyond the count.
        cases.push_back({"classes beyond the count " + std::to_string(size), Blobs(rng, size, size + 5, 5, 2), 3});
        cases.push_back({"all values " + std::to_string(size), Blobs(rng, size, 40, 256, 1), 256});
    }
    for (const Case& c : cases)
    {
        CArray2D<int> want, wantClass;
        const int answer = ClassByClassLabels(c.classes, c.n, -1, want);
        // The centre pixel's class is always present.
        const int value = c.classes(c.classes.GetRows() / 2, c.classes.GetCols() / 2);
        const int regions = BfsLabels(c.classes, value, wantClass);
        for (int bands : {0, 1, 2, 7, c.classes.GetRows()})
        {
            const std::string what = c.name + ", " + std::to_string(bands) + " bands";
            CVecEngine e;
            e.m_labelBands = bands;
            CArray2D<int> got;
            ASSERT_EQ(e.LabelRegions(c.classes, c.n, got, nullptr), answer) << what;
            ExpectLabels(got, want, what);
            ASSERT_EQ(e.LabelClass(c.classes, value, got), regions) << what;
            ExpectLabels(got, wantClass, what + ", class " + std::to_string(value));
        }
    }
}

TEST(RegionLabels, AStopDuringTheRunLeavesTheClassesBeforeItUnrenumbered)
{
    std::mt19937 rng(31);
    const CArray2D<BYTE> classes = Blobs(rng, 37, 29, 5, 2);
    const int n = 5;
    for (int stop = 1; stop <= n; ++stop)
    {
        CArray2D<int> want;
        const int answer = ClassByClassLabels(classes, n, stop, want);
        CProgress progress;
        progress.Start(1, StopAtReport);
        g_stoppingProgress = &progress;
        g_reportsBeforeStop = stop;
        CVecEngine e;
        e.m_labelBands = 3;
        CArray2D<int> got;
        // With stop equal to n, the reference never reaches its stop branch, so the full
        // renumbered labelling is expected.
        ASSERT_EQ(e.LabelRegions(classes, n, got, &progress), answer) << "stop before class " << stop;
        ExpectLabels(got, want, "stop before class " + std::to_string(stop));
        // The callback must have cleared the progress object exactly when a class remained.
        EXPECT_EQ(progress.HasNoSteps(), stop < n);
    }
}
