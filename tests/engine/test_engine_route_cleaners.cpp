// Noise level, skeleton noise filter and spot removal on small drawn fixtures, with
// brute-force references for the random cases.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/CVecEngine.h"
#include "engine/CenterlineRoute.h"
#include "engine/FilterSpots.h"
#include "engine/NoiseLevel.h"
#include "engine/SkeletonNoiseFilter.h"
#include "imagecore/CxRaster.h"
#include "tests/engine/EngineTestRasters.h"

namespace
{
// Builds h rows of w '.' characters, indexed rows[y][x]; used both as an all-paper fixture and as
// the expected result when everything should be erased.
std::vector<std::string> Blank(int w, int h) { return std::vector<std::string>(h, std::string(w, '.')); }

// Ink '#' per pixel of a 1-bit image with the given ink index.
std::vector<std::string> ReadBw(const CxRaster& image, int inkBit)
{
    // Compares palette indices, not colours, so passing the inkBit given to MakeBw reads the
    // drawing back the same whichever index held the ink.
    std::vector<std::string> rows(image.GetHeight(), std::string(image.GetWidth(), '.'));
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetPixelIndex(x, y) == inkBit)
                rows[y][x] = '#';
    return rows;
}

// Noise level by the letter: every interior pixel against its eight neighbours.
double ReferenceNoise(const std::vector<std::string>& rows)
{
    // Border pixels lack a full ring of eight neighbours, so only the interior (1..w-2, 1..h-2) is
    // counted; a grid under 3 pixels in either dimension counts nothing and scores 0.
    const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
    long long ones = 0, zeros = 0, isolated = 0;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
        {
            const char v = rows[y][x];
            (v == '#' ? ones : zeros) += 1;
            // A pixel is isolated when none of its eight neighbours has its value, so a lone paper
            // pixel inside ink counts the same as a lone ink pixel on paper.
            bool unlike = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if ((dx || dy) && rows[y + dy][x + dx] == v)
                        unlike = false;
            isolated += unlike;
        }
    // Dividing by the smaller of the two counts makes the score symmetric in ink and paper; if one
    // count is zero, as in a uniform image, the score is 0 rather than a division by zero.
    const long long m = std::min(ones, zeros);
    return m == 0 ? 0.0 : 100.0 * isolated / m;
}
} // namespace

TEST(NoiseLevel, UniformImagesHaveNone)
{
    // With only one value present, min(ones, zeros) is zero, so both an all-paper and an all-ink
    // 11 x 9 image must score exactly 0.
    for (char fill : {'.', '#'})
    {
        CxRaster image;
        MakeBw(image, std::vector<std::string>(9, std::string(11, fill)));
        EXPECT_EQ(NoiseLevel(image), 0.0) << fill;
    }
}

TEST(NoiseLevel, OneInteriorInkPixelIsAHundred)
{
    auto rows = Blank(7, 6);
    // Interior ink count is 1 and that pixel is isolated, while every paper pixel has a paper
    // neighbour, so 100 * 1 / 1 = 100 under either ink index.
    rows[3][3] = '#';
    for (int inkBit : {0, 1})
    {
        CxRaster image;
        MakeBw(image, rows, inkBit);
        EXPECT_DOUBLE_EQ(NoiseLevel(image), 100.0);
    }
}

TEST(NoiseLevel, OtherDepthsAndFlatImagesHaveNone)
{
    CxRaster grey(10, 10, 8);
    grey.SetGrayPalette();
    EXPECT_EQ(NoiseLevel(grey), 0.0);
    CxRaster invalid;
    EXPECT_EQ(NoiseLevel(invalid), 0.0);
    // Only two rows means no interior row at all, so even the ink pixel at (5, 1) is never
    // counted.
    auto rows = Blank(20, 2);
    rows[1][5] = '#';
    CxRaster flat;
    MakeBw(flat, rows);
    EXPECT_EQ(NoiseLevel(flat), 0.0);
}

TEST(NoiseLevel, MatchesTheDefinitionAcrossWordBoundaries)
{
    std::mt19937 rng(7);
    // Widths run from 3, the smallest with an interior column, through values just below, on and
    // above 64 and 128, paired with light, medium and even ink densities.
    for (int w : {3, 8, 63, 64, 65, 127, 130, 200})
        for (int percent : {3, 30, 50})
        {
            const auto rows = RandomGrid(rng, w, 37, percent);
            CxRaster image;
            MakeBw(image, rows);
            EXPECT_NEAR(NoiseLevel(image), ReferenceNoise(rows), 1e-9) << w << " " << percent;
        }
}

TEST(NoiseLevel, SameForAnyThreadCount)
{
    std::mt19937 rng(3);
    const auto rows = RandomGrid(rng, 301, 600, 10);
    CxRaster image;
    MakeBw(image, rows);
    // The thread count is process-wide, so it is saved and restored to keep later tests from
    // inheriting 1 or 7 threads.
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    const double one = NoiseLevel(image);
    omp_set_num_threads(7);
    const double seven = NoiseLevel(image);
    omp_set_num_threads(saved);
    // Exact equality is required: splitting rows among threads must not change the integer counts
    // behind the ratio.
    EXPECT_EQ(one, seven);
    EXPECT_NEAR(one, ReferenceNoise(rows), 1e-9);
}

TEST(SkeletonNoiseFilter, RemovesASpeckButSparesTheBandAroundALongThinLine)
{
    auto rows = Blank(60, 30);
    for (int x = 5; x < 45; ++x)
        rows[8][x] = '#';
    // A lone speck of two pixels far from the line; the cleaned matrix of the
    // private engine still sees it, but it forms no long chain.
    rows[22][50] = '#';
    rows[22][51] = '#';
    for (int inkBit : {0, 1})
    {
        CxRaster image;
        MakeBw(image, rows, inkBit);
        FilterSkeletonNoise(image, 5, 10.0);
        const auto out = ReadBw(image, inkBit);
        // The 40-pixel line is one pixel thick and its chain length reaches the threshold of 10,
        // so its pixels skip the vote that would otherwise erase them.
        for (int x = 5; x < 45; ++x)
            EXPECT_EQ(out[8][x], '#') << "line pixel " << x;
        EXPECT_EQ(out[22][50], '.');
        EXPECT_EQ(out[22][51], '.');
    }
}

TEST(SkeletonNoiseFilter, ShortThinStrokeIsVotedAway)
{
    auto rows = Blank(30, 20);
    // Five pixels give a chain shorter than the threshold of 10, so every pixel is voted on, and
    // no 3 x 3 neighbourhood holds more than 3 ink pixels.
    for (int x = 10; x < 15; ++x)
        rows[10][x] = '#';
    CxRaster image;
    MakeBw(image, rows);
    FilterSkeletonNoise(image, 5, 10.0);
    EXPECT_EQ(ReadBw(image, 1), Blank(30, 20));
}

TEST(SkeletonNoiseFilter, PixelsNearTheBorderStay)
{
    auto rows = Blank(20, 20);
    // With window 5 the half width is 2, so only pixels from 2 to size - 3 in each direction are
    // considered.
    rows[1][1] = '#';  // within 2 of the border: not voted on
    rows[10][10] = '#';
    CxRaster image;
    MakeBw(image, rows);
    FilterSkeletonNoise(image, 5, 10.0);
    const auto out = ReadBw(image, 1);
    EXPECT_EQ(out[1][1], '#');
    EXPECT_EQ(out[10][10], '.');
}

TEST(SkeletonNoiseFilter, NarrowWindowsActAsThree)
{
    std::mt19937 rng(11);
    // Any window narrower than 3, including negative and zero, must give the same result as window
    // 3 on the same random grid.
    const auto rows = RandomGrid(rng, 40, 33, 20);
    CxRaster expected;
    MakeBw(expected, rows);
    FilterSkeletonNoise(expected, 3, 10.0);
    for (int window : {-4, 0, 1, 2})
    {
        CxRaster image;
        MakeBw(image, rows);
        FilterSkeletonNoise(image, window, 10.0);
        EXPECT_EQ(ReadBw(image, 1), ReadBw(expected, 1)) << window;
    }
}

TEST(SkeletonNoiseFilter, TinyAndForeignImagesAreLeftAlone)
{
    CxRaster small;
    // A 3 x 3 image is expected to come back unchanged from a window-5 filter.
    MakeBw(small, {"#.#", ".#.", "#.#"});
    FilterSkeletonNoise(small, 5, 10.0);
    EXPECT_EQ(ReadBw(small, 1), (std::vector<std::string>{"#.#", ".#.", "#.#"}));
    CxRaster grey(10, 10, 8);
    grey.SetGrayPalette();
    // An 8-bit image must keep index 200 at (5, 5), so the filter leaves depths other than 1 bit
    // untouched.
    grey.SetPixelIndex(5, 5, 200);
    FilterSkeletonNoise(grey, 5, 10.0);
    EXPECT_EQ(grey.GetPixelIndex(5, 5), 200);
}

TEST(SkeletonNoiseFilter, SameForAnyThreadCount)
{
    std::mt19937 rng(5);
    auto rows = RandomGrid(rng, 157, 300, 8);
    // Seven full-width horizontal lines, every 40 rows from row 20, give long chains that escape
    // the vote among the random noise, so both branches run under each thread count.
    for (int y = 20; y < 280; y += 40)
        for (int x = 3; x < 150; ++x)
            rows[y][x] = '#';
    const int saved = omp_get_max_threads();
    std::vector<std::vector<std::string>> results;
    for (int threads : {1, 3, 8})
    {
        omp_set_num_threads(threads);
        CxRaster image;
        MakeBw(image, rows);
        FilterSkeletonNoise(image, 5, 10.0);
        results.push_back(ReadBw(image, 1));
    }
    omp_set_num_threads(saved);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

namespace
{
// Box sides of a spot as the outline sees them: pixel extents.
struct SpotCase
{
    // Side of the square of ink drawn at (6, 5), in pixels.
    int side;
    // Spot limit passed to FilterSpots; a square goes when its side is at most this, e.g. side 3
    // goes at limit 3 or 4 but not at 2.
    int limit;
    // Whether the image is expected to be all paper afterwards.
    bool erased;
};
} // namespace

TEST(FilterSpots, BlackSpotByBoxSides)
{
    for (const SpotCase& c : {SpotCase{3, 2, false}, SpotCase{3, 3, true}, SpotCase{3, 4, true},
                              SpotCase{1, 1, true}, SpotCase{5, 4, false}})
        for (int inkBit : {0, 1})
        {
            auto rows = Blank(20, 20);
            for (int y = 0; y < c.side; ++y)
                for (int x = 0; x < c.side; ++x)
                    rows[5 + y][6 + x] = '#';
            CxRaster image;
            MakeBw(image, rows, inkBit);
            CVecEngine engine;
            // The last argument 0 selects box sides as the size measure, as the random test below
            // confirms against the component reference.
            EXPECT_TRUE(FilterSpots(engine, image, c.limit, 0, 0));
            EXPECT_EQ(ReadBw(image, inkBit) == Blank(20, 20), c.erased)
                << "side " << c.side << " limit " << c.limit << " ink " << inkBit;
        }
}

TEST(FilterSpots, WhiteHoleByArea)
{
    // A block with a hole of n pixels in a row.
    for (int n : {1, 2, 3})
    {
        auto rows = Blank(20, 12);
        for (int y = 2; y < 9; ++y)
            for (int x = 2; x < 12; ++x)
                rows[y][x] = '#';
        // The hole lies in row 5 from x = 4 to 3 + n, well inside the 10 x 7 block, so it never
        // touches the border.
        for (int i = 0; i < n; ++i)
            rows[5][4 + i] = '.';
        auto filled = rows;
        for (int i = 0; i < n; ++i)
            filled[5][4 + i] = '#';
        CxRaster image;
        MakeBw(image, rows, 0);
        CVecEngine engine;
        // Spot limit 0 erases no ink, and the final 1 measures holes by pixel count, so holes of 1
        // and 2 pixels are filled and the 3-pixel hole stays.
        FilterSpots(engine, image, 0, 2, 1);
        EXPECT_EQ(ReadBw(image, 0), n <= 2 ? filled : rows) << n;
    }
}

TEST(FilterSpots, ListsItsTwoStages)
{
    CxRaster image;
    MakeBw(image, Blank(5, 5));
    CVecEngine engine;
    FilterSpots(engine, image, 1, 1, 0);
    // Both stage names are listed, and the step counter ends at 2, even on a blank image where
    // nothing is removed.
    EXPECT_EQ(engine.Progress().Names(), (std::vector<std::string>{"Init matrix", "Filter noise"}));
    EXPECT_EQ(engine.Progress().CurrentStep(), 2);
}

TEST(FilterSpots, OtherDepthsAreLeftAlone)
{
    CxRaster grey(10, 10, 8);
    grey.SetGrayPalette();
    grey.SetPixelIndex(5, 5, 7);
    CVecEngine engine;
    // FilterSpots still reports success on an 8-bit image but leaves its pixels as they were.
    EXPECT_TRUE(FilterSpots(engine, grey, 5, 5, 0));
    EXPECT_EQ(grey.GetPixelIndex(5, 5), 7);
}

namespace
{
struct Component
{
    std::vector<std::pair<int, int>> cells;
    // Set to w, -1, h, -1 at the start so that the first cell overwrites all four bounds.
    int minX, maxX, minY, maxY;
    // True when any cell lies on the image edge; a paper region touching the edge is open to the
    // outside and is never treated as a hole.
    bool border = false;
};

// Components of cells equal to `ink`; diagonal neighbours join with eight.
std::vector<Component> Components(const std::vector<std::string>& rows, bool ink, bool eight)
{
    const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
    // Cells are marked when queued rather than when popped, so none enters a component twice.
    std::vector<int> seen(w * h, 0);
    std::vector<Component> out;
    for (int s = 0; s < w * h; ++s)
    {
        if (seen[s] || (rows[s / w][s % w] == '#') != ink)
            continue;
        Component c{{}, w, -1, h, -1};
        std::vector<int> queue{s};
        seen[s] = 1;
        for (size_t q = 0; q < queue.size(); ++q)
        {
            const int x = queue[q] % w, y = queue[q] / w;
            c.cells.push_back({x, y});
            c.minX = std::min(c.minX, x);
            c.maxX = std::max(c.maxX, x);
            c.minY = std::min(c.minY, y);
            c.maxY = std::max(c.maxY, y);
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                c.border = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    // Four-connectivity skips the diagonal steps; the centre is always skipped.
                    if ((!dx && !dy) || (!eight && dx && dy))
                        continue;
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    const int n = ny * w + nx;
                    if (seen[n] || (rows[ny][nx] == '#') != ink)
                        continue;
                    seen[n] = 1;
                    queue.push_back(n);
                }
        }
        out.push_back(c);
    }
    return out;
}
} // namespace

TEST(FilterSpots, RandomSpotsMatchTheComponentRule)
{
    // Without hole filling, exactly the 8-connected ink components whose box sides are
    // both within the limit go; without spot erasing, exactly the 4-connected holes
    // within the limit are filled.
    std::mt19937 rng(21);
    for (int round = 0; round < 7; ++round)
    {
        // The last round is tall enough for the write-back to run in parallel.
        const auto rows = round < 6 ? RandomGrid(rng, 45, 38, 25 + 8 * round) : RandomGrid(rng, 290, 300, 40);
        for (int limit : {1, 2, 4})
        {
            auto expectBlack = rows;
            for (const Component& c : Components(rows, true, true))
                if (c.maxX - c.minX + 1 <= limit && c.maxY - c.minY + 1 <= limit)
                    for (auto [x, y] : c.cells)
                        expectBlack[y][x] = '.';
            CxRaster a;
            MakeBw(a, rows);
            CVecEngine engine;
            // A limit of -1 disables that stage; the final 0 measures spots by box sides, e.g. an
            // 8-connected diagonal pair has a 2 x 2 box and goes at limit 2 but not at 1.
            FilterSpots(engine, a, limit, -1, 0);
            EXPECT_EQ(ReadBw(a, 1), expectBlack) << round << " " << limit;

            auto expectWhite = rows;
            // Paper components are joined only through edge neighbours, so two paper pixels that
            // touch only at a corner form two separate holes.
            for (const Component& c : Components(rows, false, false))
                if (!c.border && static_cast<int>(c.cells.size()) <= limit)
                    for (auto [x, y] : c.cells)
                        expectWhite[y][x] = '#';
            CxRaster b;
            // Ink at index 0 here and at the default index for a, so both ink indices are
            // exercised while the size measure is picked by the last argument.
            MakeBw(b, rows, 0);
            FilterSpots(engine, b, -1, limit, 1);
            EXPECT_EQ(ReadBw(b, 0), expectWhite) << round << " " << limit;

            // The other size measure for each: pixel count for spots (too small to hold
            // a hole), box sides for holes.
            auto expectBlackArea = rows;
            for (const Component& c : Components(rows, true, true))
                if (static_cast<int>(c.cells.size()) <= limit)
                    for (auto [x, y] : c.cells)
                        expectBlackArea[y][x] = '.';
            CxRaster d;
            MakeBw(d, rows, 0);
            FilterSpots(engine, d, limit, -1, 1);
            EXPECT_EQ(ReadBw(d, 0), expectBlackArea) << round << " " << limit;

            auto expectWhiteBox = rows;
            for (const Component& c : Components(rows, false, false))
                if (!c.border && c.maxX - c.minX + 1 <= limit && c.maxY - c.minY + 1 <= limit)
                    for (auto [x, y] : c.cells)
                        expectWhiteBox[y][x] = '#';
            CxRaster e;
            MakeBw(e, rows);
            FilterSpots(engine, e, -1, limit, 0);
            EXPECT_EQ(ReadBw(e, 1), expectWhiteBox) << round << " " << limit;
        }
    }
}

TEST(FilterSpots, BothLimitsTogetherLeaveOnlyLargeShapes)
{
    auto rows = Blank(40, 30);
    for (int y = 3; y < 25; ++y)
        for (int x = 3; x < 30; ++x)
            rows[y][x] = '#';
    // Each hole is at most 2 pixels wide and 1 tall, inside the limit of 2, so both are filled
    // back with ink.
    rows[10][10] = '.';                   // pinhole
    rows[15][20] = rows[15][21] = '.';    // two-pixel hole
    rows[27][35] = '#';                   // speck outside
    // The two pixels touch only at a corner, so they join as one spot with a 2 x 2 box and are
    // erased along with the speck.
    rows[1][35] = rows[2][36] = '#';      // diagonal pair: one 8-connected spot
    CxRaster image;
    MakeBw(image, rows);
    CVecEngine engine;
    FilterSpots(engine, image, 2, 2, 0);
    auto expected = Blank(40, 30);
    for (int y = 3; y < 25; ++y)
        for (int x = 3; x < 30; ++x)
            expected[y][x] = '#';
    // Only the 27 x 22 block remains, solid, since its box is far beyond the limit.
    EXPECT_EQ(ReadBw(image, 1), expected);
}

TEST(FilterSpotsGray, SmallDarkDotDisappearsFromGrey)
{
    CxRaster grey(12, 12, 8);
    grey.SetGrayPalette();
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            grey.SetPixelIndex(x, y, 200);
    // Index 10 on a field of 200 is a one-pixel dark spot; with limit 2 it must take the
    // surrounding value while the image stays 8 bits deep.
    grey.SetPixelIndex(6, 6, 10);
    CVecEngine engine;
    EXPECT_TRUE(FilterSpotsGray(engine, grey, 2));
    ASSERT_EQ(grey.GetBpp(), 8);
    EXPECT_EQ(grey.GetPixelIndex(6, 6), 200);
    EXPECT_EQ(grey.GetPixelIndex(1, 1), 200);
}

TEST(NoiseLevel, ExactHalfPercentFixture)
{
    std::vector<std::string> rows(40, std::string(60, '.'));
    for (int y = 5; y < 21; ++y)
        for (int x = 5; x < 17; ++x)
            rows[y][x] = '#';
    // Interior ink is the 12 x 16 block (192), the pixel at (17, 10) that touches it, the 6-pixel
    // line and the lone pixel at (50, 10): 200 in all. Only the lone pixel is isolated, giving 100
    // * 1 / 200 = 0.5.
    rows[10][17] = '#';
    for (int x = 30; x < 36; ++x)
        rows[30][x] = '#';
    rows[10][50] = '#';
    CxRaster image;
    MakeBw(image, rows);
    EXPECT_EQ(NoiseLevel(image), 0.5);
    // Four more pixels below (17, 10) raise the ink to 204 with the same single isolated pixel,
    // giving 100 / 204.
    for (int y = 11; y < 15; ++y)
        rows[y][17] = '#';
    MakeBw(image, rows);
    EXPECT_NEAR(NoiseLevel(image), 100.0 / 204.0, 1e-12);
}

namespace
{
// The filter by its definition: thinning on a private engine, then per pixel the
// window tests and the 3 x 3 vote over palette indices.
std::vector<std::string> ReferenceFilter(const std::vector<std::string>& rows, int inkBit, int window, double threshold)
{
    CxRaster image;
    MakeBw(image, rows, inkBit);
    CVecEngine engine;
    // The thinning supplies two rasters read per pixel: a layer count, where 2 or more marks thick
    // ink, and a chain length compared against the threshold.
    CenterlineRoute(engine, image, true, nullptr);
    CArray2D<BYTE> layers, lengths;
    engine.GetLayerRaster(layers);
    engine.ChainLengthRaster(lengths);
    const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
    // For even windows the range -g..window-g-1 is lopsided, e.g. window 4 gives g = 2 and offsets
    // -2..1, and pixels closer than g to the top or left edge, or closer than window-g-1 to the
    // bottom or right edge, are never changed.
    const int g = window / 2;
    auto index = [&](int x, int y) { return (rows[y][x] == '#') == (inkBit == 1) ? 1 : 0; };
    auto out = rows;
    for (int y = g; y <= h - g - 1; ++y)
        for (int x = g; x <= w - g - 1; ++x)
        {
            bool thick = false, isLong = false;
            for (int dy = -g; dy <= window - g - 1; ++dy)
                for (int dx = -g; dx <= window - g - 1; ++dx)
                {
                    thick = thick || layers(y + dy, x + dx) >= 2;
                    isLong = isLong || lengths(y + dy, x + dx) >= threshold;
                }
            // A pixel is kept as it stands only when no thick pixel is in its window and some
            // chain there reaches the threshold.
            if (!thick && isLong)
                continue;
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += index(x + dx, y + dy);
            // Votes count palette index 1, not ink, so with inkBit 0 the majority is taken over
            // paper; at least 5 of 9 wins.
            const int v = sum >= 5 ? 1 : 0;
            out[y][x] = (v == 1) == (inkBit == 1) ? '#' : '.';
        }
    return out;
}
} // namespace

TEST(SkeletonNoiseFilter, MatchesItsDefinition)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 4; ++round)
    {
        auto rows = RandomGrid(rng, 37 + 13 * round, 29 + 5 * round, 6 + 10 * round);
        // Some long lines and a thick bar among the noise.
        for (int x = 2; x < static_cast<int>(rows[0].size()) - 2; ++x)
            rows[7][x] = '#';
        for (int y = 3; y < static_cast<int>(rows.size()) - 3; ++y)
            rows[y][20] = '#';
        for (int y = 12; y < 18; ++y)
            for (int x = 25; x < 33; ++x)
                rows[y][x] = '#';
        for (int window : {3, 4, 5, 6, 9})
            for (double threshold : {0.0, 4.0, 10.0, 10.5, 255.0, 300.0, std::nan("")})
                for (int inkBit : {0, 1})
                {
                    CxRaster image;
                    MakeBw(image, rows, inkBit);
                    FilterSkeletonNoise(image, window, threshold);
                    EXPECT_EQ(ReadBw(image, inkBit), ReferenceFilter(rows, inkBit, window, threshold))
                        << round << " window " << window << " threshold " << threshold << " ink " << inkBit;
                }
    }
}
