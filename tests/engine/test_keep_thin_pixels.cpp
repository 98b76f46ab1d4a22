// The thin-pixel check of a drawn run looks its pixels up by rows and, in each row, only
// within the x extent of the loop's edges there. It must answer pixel for pixel as the
// literal check does: a pixel fails when it lies within the margin of a drawn segment or
// inside the loop that the drawn line and the polygon (back) enclose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/KeepThinPixels.h"
#include "engine/OutlineCubics.h"

using namespace outline_shape;

namespace
{
// Winding number of c about the loop `drawn` forward, then `polygon` backward.
bool InsideLiteral(const V& c, const std::vector<V>& drawn, const std::vector<V>& polygon)
{
    std::vector<V> loop(drawn);
    loop.insert(loop.end(), polygon.rbegin(), polygon.rend());
    int wind = 0;
    for (size_t j = 0; j < loop.size(); ++j)
    {
        const V& p = loop[j];
        const V& q = loop[(j + 1) % loop.size()];
        if (p.y <= c.y)
        {
            if (q.y > c.y && Cross(q - p, c - p) > 0.0)
                ++wind;
        }
        else if (q.y <= c.y && Cross(q - p, c - p) < 0.0)
            --wind;
    }
    return wind != 0;
}

// A wavy run from (0, y) to (length, y) of `points` points, `amplitude` high.
std::vector<V> Wave(std::mt19937& rng, int points, double length, double y, double amplitude)
{
    std::uniform_real_distribution<double> jitter(-0.4, 0.4);
    std::vector<V> line;
    for (int i = 0; i < points; ++i)
    {
        const double t = static_cast<double>(i) / (points - 1);
        line.push_back(V(t * length + (i > 0 && i + 1 < points ? jitter(rng) : 0.0),
                         y + amplitude * std::sin(7.0 * t) + jitter(rng)));
    }
    return line;
}

struct ByYThenX
{
    bool operator()(const V& a, const V& b) const { return a.y < b.y || (a.y == b.y && a.x < b.x); }
};
} // namespace

TEST(KeepThinPixels, RowsAnswerPixelForPixelAsTheLiteralCheck)
{
    std::mt19937 rng(43);
    for (int round = 0; round < 40; ++round)
    {
        // A run and the polygon it stands for, a little apart, over a field of thin pixels
        // at whole-pixel centres: large enough that the check goes by rows.
        const double length = 60.0 + 20.0 * (round % 5);
        std::vector<V> drawn = Wave(rng, 40 + round, length, 20.0, 3.0 + round % 4);
        std::vector<V> polygon = Wave(rng, 15 + round % 7, length, 20.6, 3.0 + round % 4);
        polygon.front() = drawn.front() + V(0.0, 0.3);
        polygon.back() = drawn.back() + V(0.0, -0.2);
        // The three kinds of pixel share one row table, built for the widest of their margins:
        // the widest is the line ends' or (every third round) the thin pixels' own, and every
        // fourth round the thin pixels are one line of them, few enough to be checked
        // without rows while the other kinds go by rows.
        Staircase s;
        s.drawnMargin = round % 3 == 2 ? 0.45 : round % 2 ? kLineMargin : kCurveMargin;
        s.drawnEndMargin = kThinMargin;
        const bool fewThin = round % 4 == 3;
        std::bernoulli_distribution pick(0.35);
        std::uniform_int_distribution<int> kind(0, 5);
        for (int y = 5; y <= 35; ++y)
            for (int x = -3; x <= static_cast<int>(length) + 3; ++x)
                if (pick(rng))
                {
                    const int k = kind(rng);
                    if (k == 0)
                        s.endCentres.push_back(V(x, y));
                    else if (k == 1)
                        s.inkCentres.push_back(V(x, y));
                    else if (!fewThin || y == 20)
                        s.thinCentres.push_back(V(x, y));
                }
        std::sort(s.thinCentres.begin(), s.thinCentres.end(), ByYThenX());
        std::sort(s.endCentres.begin(), s.endCentres.end(), ByYThenX());
        std::sort(s.inkCentres.begin(), s.inkCentres.end(), ByYThenX());
        // The ink pixels where the ink is thin keep their side with no margin to speak of.
        constexpr double kInkMargin = 1e-6;
        std::vector<V> expected;
        for (const std::vector<V>* list : {&s.thinCentres, &s.endCentres, &s.inkCentres})
        {
            const double margin =
                list == &s.thinCentres ? s.drawnMargin : list == &s.endCentres ? s.drawnEndMargin : kInkMargin;
            for (const V& c : *list)
                if (NearPolyline(c, drawn, margin) || InsideLiteral(c, drawn, polygon))
                    expected.push_back(c);
        }
        ASSERT_FALSE(expected.empty()) << "round " << round;
        std::vector<V> failed;
        EXPECT_FALSE(KeepsAllThin(s, drawn, polygon, 0.0, &failed));
        std::sort(expected.begin(), expected.end(), ByYThenX());
        std::sort(failed.begin(), failed.end(), ByYThenX());
        ASSERT_EQ(failed.size(), expected.size()) << "round " << round;
        for (size_t i = 0; i < failed.size(); ++i)
            EXPECT_TRUE(failed[i] == expected[i]) << "round " << round << " pixel " << i;
        EXPECT_FALSE(KeepsAllThin(s, drawn, polygon, 0.0, nullptr));
        // Without the pixels that fail, the run keeps the rest.
        for (std::vector<V>* list : {&s.thinCentres, &s.endCentres, &s.inkCentres})
            list->erase(std::remove_if(list->begin(), list->end(),
                                       [&](const V& c) {
                                           return std::find_if(expected.begin(), expected.end(), [&](const V& e) {
                                                      return e == c;
                                                  }) != expected.end();
                                       }),
                        list->end());
        EXPECT_TRUE(KeepsAllThin(s, drawn, polygon, 0.0, nullptr)) << "round " << round;
    }
}

// A short loop with few pixels in its box is checked pixel by pixel against its edges (in one
// list when its band holds several pixels), each passed over when the pixel lies beyond its
// y extent widened by the margin: the answers must be the literal check's, also for pixels
// level with a vertex (where the winding counts an edge from one side only), on a drawn
// vertex, just within and just beyond a margin, and for loops whose drawn line crosses the
// polygon or shrinks to a point.
TEST(KeepThinPixels, ShortLoopsAnswerPixelForPixelAsTheLiteralCheck)
{
    struct Case
    {
        const char* name;
        std::vector<V> drawn, polygon;
    };
    const std::vector<Case> cases = {
        {"bulge", {V(0, 0), V(2, 2.5), V(5, 3), V(8, 2.5), V(10, 0)}, {V(0, 0.4), V(5, 1), V(10, 0.3)}},
        {"crossing", {V(0, 0), V(3, 4), V(6, -2), V(9, 3), V(10, 1)}, {V(0, 1), V(5, 1), V(10, 0)}},
        {"vertices on pixel centres", {V(1, 1), V(3, 4), V(6, 4), V(8, 1)}, {V(1, 2), V(4, 2), V(8, 2)}},
        {"a point", {V(4, 4), V(4, 4)}, {V(4, 4), V(6, 6), V(4, 4)}},
        {"tall", {V(2, 0), V(3, 3), V(2.5, 7), V(3, 11)}, {V(2, 0), V(1, 5), V(3, 11)}},
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> nudge(-0.6, 0.6);
    for (const Case& c : cases)
        for (const double margin : {kCurveMargin, kLineMargin, 0.45})
        {
            Staircase s;
            s.drawnMargin = margin;
            s.drawnEndMargin = kThinMargin;
            // Whole-pixel centres over the loop's box and a little beyond, the drawn vertices
            // themselves, and points just within and just beyond the margin of each vertex.
            for (int y = -2; y <= 13; ++y)
                for (int x = -2; x <= 12; ++x)
                    ((x + y) % 3 == 0 ? s.endCentres : (x + y) % 3 == 1 ? s.inkCentres : s.thinCentres)
                        .push_back(V(x, y));
            for (const V& v : c.drawn)
                for (const double d : {0.0, margin - 1e-3, margin + 1e-3, kThinMargin - 1e-3, kThinMargin + 1e-3})
                {
                    s.thinCentres.push_back(v + V(d, 0.0));
                    s.endCentres.push_back(v + V(0.0, -d));
                    s.inkCentres.push_back(v + V(nudge(rng), nudge(rng)));
                }
            for (std::vector<V>* list : {&s.thinCentres, &s.endCentres, &s.inkCentres})
                std::sort(list->begin(), list->end(), ByYThenX());
            constexpr double kInkMargin = 1e-6;
            std::vector<V> expected;
            for (const std::vector<V>* list : {&s.thinCentres, &s.endCentres, &s.inkCentres})
            {
                const double m = list == &s.thinCentres ? margin : list == &s.endCentres ? kThinMargin : kInkMargin;
                for (const V& p : *list)
                    if (NearPolyline(p, c.drawn, m) || InsideLiteral(p, c.drawn, c.polygon))
                        expected.push_back(p);
            }
            std::vector<V> failed;
            EXPECT_EQ(KeepsAllThin(s, c.drawn, c.polygon, 0.0, &failed), expected.empty()) << c.name;
            EXPECT_EQ(KeepsAllThin(s, c.drawn, c.polygon, 0.0, nullptr), expected.empty()) << c.name;
            std::sort(expected.begin(), expected.end(), ByYThenX());
            std::sort(failed.begin(), failed.end(), ByYThenX());
            ASSERT_EQ(failed.size(), expected.size()) << c.name << " margin " << margin;
            for (size_t i = 0; i < failed.size(); ++i)
                EXPECT_TRUE(failed[i] == expected[i]) << c.name << " margin " << margin << " pixel " << i;
            // A pixel alone in its kind's list (a band of few pixels reads the loop as it is,
            // without listing its edges) is judged the same.
            for (const std::vector<V>* list : {&s.thinCentres, &s.endCentres, &s.inkCentres})
                for (const V& p : *list)
                {
                    Staircase one;
                    one.drawnMargin = s.drawnMargin;
                    one.drawnEndMargin = s.drawnEndMargin;
                    (list == &s.thinCentres ? one.thinCentres : list == &s.endCentres ? one.endCentres : one.inkCentres)
                        .push_back(p);
                    const double m =
                        list == &s.thinCentres ? margin : list == &s.endCentres ? kThinMargin : kInkMargin;
                    const bool lost = NearPolyline(p, c.drawn, m) || InsideLiteral(p, c.drawn, c.polygon);
                    EXPECT_EQ(KeepsAllThin(one, c.drawn, c.polygon, 0.0, nullptr), !lost)
                        << c.name << " margin " << margin << " alone at " << p.x << ", " << p.y;
                }
        }
}

// The row table is built by the first kind of pixel that needs it, for the widest margin of
// the three: a line end's pixel a fifth of a pixel below the loop's lowest point (beyond the
// thin pixels' margin, within its own) is found lost though the thin pixels came first.
TEST(KeepThinPixels, RowsServeTheWidestMarginWhicheverKindComesFirst)
{
    // A V of a drawn line, its tip the loop's lowest point, and the polygon a little above.
    std::vector<V> drawn;
    for (int i = 0; i <= 40; ++i)
        drawn.push_back(V(i, std::fabs(20.0 - i) * 0.5));
    const std::vector<V> polygon = {V(0.0, 10.0), V(20.0, 0.5), V(40.0, 10.0)};
    Staircase s;
    s.drawnMargin = kCurveMargin;
    s.drawnEndMargin = kThinMargin;
    // Enough pixels level with the loop, though clear of it, for both kinds to go by rows.
    for (int y = 0; y <= 10; ++y)
        for (int x = 0; x < 30; ++x)
        {
            s.thinCentres.push_back(V(-40.0 + x, y));
            s.endCentres.push_back(V(50.0 + x, y));
        }
    const V tip(20.0, -0.2);
    s.endCentres.push_back(tip);
    std::sort(s.thinCentres.begin(), s.thinCentres.end(), ByYThenX());
    std::sort(s.endCentres.begin(), s.endCentres.end(), ByYThenX());
    ASSERT_TRUE(NearPolyline(tip, drawn, kThinMargin));
    ASSERT_FALSE(NearPolyline(tip, drawn, kCurveMargin));
    std::vector<V> failed;
    EXPECT_FALSE(KeepsAllThin(s, drawn, polygon, 0.0, &failed));
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(failed[0] == tip);
    EXPECT_FALSE(KeepsAllThin(s, drawn, polygon, 0.0, nullptr));
}

// A candidate curve is judged by the thin pixels beside the edges it stands for: pixels far
// from the box of its control points and polygon are passed over unlooked-at, and the answer
// must be the literal check's (every such pixel within its margin of the curve as drawn, or
// inside the loop of the curve and the polygon, loses it) for curves that hug the staircase,
// bulge over it by a little or a lot, shrink to a point or reach far out.
TEST(KeepThinPixels, CurveNearThinAnswersAsTheLiteralCheck)
{
    // A 24 x 5 rectangle's staircase, edges of one pixel, every vertex's thin marks drawn at
    // random (inside, outside, both, none; some at a line's end).
    C2DPointArr stairs;
    const int w = 24, h = 5;
    for (int x = 0; x < w; ++x)
        stairs.Add(C2DPoint(x, 0));
    for (int y = 0; y < h; ++y)
        stairs.Add(C2DPoint(w, y));
    for (int x = w; x > 0; --x)
        stairs.Add(C2DPoint(x, h));
    for (int y = h; y > 0; --y)
        stairs.Add(C2DPoint(0, y));
    stairs.Add(C2DPoint(0, 0));
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> bits(0, 3);
    std::bernoulli_distribution end(0.2);
    std::vector<unsigned char> thin(static_cast<size_t>(stairs.GetSize()));
    for (unsigned char& t : thin)
        t = static_cast<unsigned char>(bits(rng));
    Staircase s;
    ASSERT_TRUE(s.Build(stairs, &thin));
    for (int e = 0; e < 2 * s.n; ++e)
        if (end(rng))
            s.thinBits[static_cast<size_t>(e)] |= kLineEndBit;
    ASSERT_TRUE(s.anyThin);
    s.drawnMargin = kLineMargin;
    s.drawnEndMargin = kThinMargin;
    // Every third staircase point is a vertex, pulled off it by a little.
    Shape sh;
    sh.s = &s;
    std::uniform_real_distribution<double> pull(-0.3, 0.3);
    for (int p = 0; p < s.n; p += 3)
    {
        sh.x.push_back(s.q[static_cast<size_t>(p)] + V(pull(rng), pull(rng)));
        sh.pos.push_back(p);
    }
    sh.k = static_cast<int>(sh.x.size());

    auto literal = [&](const Piece& p) {
        std::vector<V> drawn, polygon{p.p[0]};
        Flatten(p, 16, drawn);
        for (int v = p.first; v <= p.last; ++v)
            polygon.push_back(sh.X(v));
        polygon.push_back(p.p[3]);
        for (int e = sh.Pos(p.first - 1); e < sh.Pos(p.last + 1); ++e)
        {
            const unsigned char t = s.thinBits[static_cast<size_t>(Wrap(e, s.n))];
            const double margin = (t & kLineEndBit) ? s.drawnEndMargin : s.drawnMargin;
            for (const int side : {1, 2})
                if ((t & side) && (NearPolyline(s.PixelBeside(Wrap(e, s.n), side == 1 ? 1.0 : -1.0), drawn, margin) ||
                                   InsideLiteral(s.PixelBeside(Wrap(e, s.n), side == 1 ? 1.0 : -1.0), drawn, polygon)))
                    return false;
        }
        return true;
    };
    struct Case
    {
        const char* name;
        double bulge;  // how far the control points stand off the chord, in pixels
    };
    const Case cases[] = {{"a point", -1.0}, {"hugging", 0.2}, {"bulging", 1.5}, {"far out", 12.0}, {"very far", 400.0}};
    int kept = 0, lost = 0;
    for (const Case& c : cases)
        for (int round = 0; round < 300; ++round)
        {
            Piece p;
            p.first = std::uniform_int_distribution<int>(0, sh.k - 1)(rng);
            p.last = p.first + std::uniform_int_distribution<int>(0, 4)(rng);
            p.p[0] = sh.M(p.first - 1);
            p.p[3] = sh.M(p.last);
            std::uniform_real_distribution<double> off(-c.bulge, c.bulge);
            if (c.bulge < 0.0)
                p.p[1] = p.p[2] = p.p[3] = p.p[0];
            else
            {
                p.p[1] = p.p[0] + (p.p[3] - p.p[0]) * (1.0 / 3.0) + V(off(rng), off(rng));
                p.p[2] = p.p[0] + (p.p[3] - p.p[0]) * (2.0 / 3.0) + V(off(rng), off(rng));
            }
            const bool expected = literal(p);
            ASSERT_EQ(CurveKeepsNearThin(sh, p), expected) << c.name << " round " << round;
            (expected ? kept : lost)++;
        }
    // Both answers are met often enough to mean something.
    EXPECT_GT(kept, 100);
    EXPECT_GT(lost, 100);
}

// A long loop's rows run from the row of its lowest point less the widest margin to the row
// of its highest point plus it: a pixel in the first or the last row, just within a margin of
// the loop's bottom or top, must be found there. A flat run over a polygon a little below it,
// their heights at every offset from the pixel rows, over a dense field of pixel centres.
TEST(KeepThinPixels, RowsReachTheLoopsTopAndBottom)
{
    for (const double offset : {0.0, 0.02, 0.15, 0.3, 0.44, 0.5, 0.58, 0.7, 0.85, 0.98})
        for (const double height : {0.3, 1.2, 2.7})
            for (const double margin : {kCurveMargin, kLineMargin, 0.45})
            {
                const double top = 20.0 + offset, bottom = top - height;
                std::vector<V> drawn, polygon;
                for (int x = 0; x <= 80; ++x)
                    drawn.push_back(V(x, top));
                for (int x = 0; x <= 80; x += 4)
                    polygon.push_back(V(x, bottom));
                Staircase s;
                s.drawnMargin = margin;
                s.drawnEndMargin = kThinMargin;
                for (int y = 14; y <= 24; ++y)
                    for (int x = -2; x <= 82; ++x)
                        s.thinCentres.push_back(V(x, y));
                std::vector<V> expected;
                for (const V& c : s.thinCentres)
                    if (NearPolyline(c, drawn, margin) || InsideLiteral(c, drawn, polygon))
                        expected.push_back(c);
                // Searched for, then with the pixels' lines listed.
                for (const bool listed : {false, true})
                {
                    if (listed)
                        s.thinLines.Build(s.thinCentres);
                    std::vector<V> failed;
                    KeepsAllThin(s, drawn, polygon, 0.0, &failed);
                    std::sort(failed.begin(), failed.end(), ByYThenX());
                    ASSERT_EQ(failed.size(), expected.size())
                        << "offset " << offset << " height " << height << " margin " << margin << " listed " << listed;
                    for (size_t i = 0; i < failed.size(); ++i)
                        EXPECT_TRUE(failed[i] == expected[i]) << "offset " << offset << " pixel " << i;
                }
            }
}

// A long list's lines may be listed (the staircase's thinLines and the rest): a check then
// finds its band, and each line's end, from them rather than by searching the pixels. It must
// answer to the bit as the search does, pixel for pixel and in the same order: for loops short
// and long (checked pixel by pixel, or by rows), bands that start or end level with a line,
// rows that hold several lines (centres a little apart in y) and pixels listed twice.
TEST(KeepThinPixels, ListedLinesAnswerAsTheSearch)
{
    std::mt19937 rng(11);
    std::bernoulli_distribution pick(0.3), nudged(0.15), twice(0.05);
    std::uniform_real_distribution<double> nudge(-0.49, 0.49), where(5.0, 60.0);
    std::uniform_int_distribution<int> kind(0, 5);
    int longLoops = 0, shortLoops = 0, lost = 0;
    for (int round = 0; round < 200; ++round)
    {
        Staircase s;
        s.drawnMargin = round % 3 == 2 ? 0.45 : round % 2 ? kLineMargin : kCurveMargin;
        s.drawnEndMargin = kThinMargin;
        for (int y = 0; y <= 70; ++y)
            for (int x = 0; x <= 140; ++x)
                if (pick(rng))
                {
                    const V c = nudged(rng) ? V(x + nudge(rng), y + nudge(rng)) : V(x, y);
                    const int k = kind(rng);
                    std::vector<V>& list = k == 0 ? s.endCentres : k == 1 ? s.inkCentres : s.thinCentres;
                    list.push_back(c);
                    if (twice(rng))
                        list.push_back(c);
                }
        for (std::vector<V>* list : {&s.thinCentres, &s.endCentres, &s.inkCentres})
            std::sort(list->begin(), list->end(), ByYThenX());
        // A loop of 2 to some 60 points, of a few pixels to some 70 across, its ends on whole
        // or half pixel heights every few rounds.
        const int points = 2 + round % 60;
        const double length = 2.0 + (round * 7) % 70;
        const double y = round % 4 == 0 ? std::floor(where(rng)) + 0.5 * (round % 8 == 0) : where(rng);
        std::vector<V> drawn = Wave(rng, points, length, y, 0.5 + round % 5);
        std::vector<V> polygon = Wave(rng, 2 + round % 9, length, y + 0.6, 0.5 + round % 5);
        const V shift(where(rng), 0.0);
        for (std::vector<V>* line : {&drawn, &polygon})
            for (V& v : *line)
                v = v + shift;
        polygon.front() = drawn.front() + V(0.0, 0.3);
        polygon.back() = drawn.back() + V(0.0, -0.2);

        std::vector<V> searched, listed;
        const bool searchedKeeps = KeepsAllThin(s, drawn, polygon, 1e-9, &searched);
        const bool searchedAny = KeepsAllThin(s, drawn, polygon, 1e-9, nullptr);
        s.thinLines.Build(s.thinCentres);
        s.endLines.Build(s.endCentres);
        s.inkLines.Build(s.inkCentres);
        EXPECT_EQ(KeepsAllThin(s, drawn, polygon, 1e-9, &listed), searchedKeeps) << "round " << round;
        EXPECT_EQ(KeepsAllThin(s, drawn, polygon, 1e-9, nullptr), searchedAny) << "round " << round;
        ASSERT_EQ(listed.size(), searched.size()) << "round " << round;
        for (size_t i = 0; i < listed.size(); ++i)
            EXPECT_TRUE(listed[i].x == searched[i].x && listed[i].y == searched[i].y)
                << "round " << round << " pixel " << i;
        lost += !searched.empty();
        (drawn.size() + polygon.size() > 30 ? longLoops : shortLoops)++;
    }
    // Long loops and short, and both answers, are met often enough to mean something.
    EXPECT_GT(longLoops, 50);
    EXPECT_GT(shortLoops, 50);
    EXPECT_GT(lost, 50);
    EXPECT_LT(lost, 190);
}

// A list's lines are those of exactly equal y, each with its first pixel, the list's size
// closing them; lines built for a list no longer describe it once it has grown.
TEST(KeepThinPixels, ThinLinesListEachDistinctHeight)
{
    const std::vector<V> sorted = {V(3, -0.0), V(4, 0.0), V(1, 0.25), V(1, 0.25), V(0, 2), V(9, 2), V(2, 7.5)};
    ThinLines lines;
    lines.Build(sorted);
    EXPECT_EQ(lines.y, (std::vector<double>{0.0, 0.25, 2.0, 7.5}));
    EXPECT_EQ(lines.start, (std::vector<uint32_t>{0, 2, 4, 6, 7}));
    EXPECT_TRUE(lines.Of(sorted));
    EXPECT_EQ(lines.LowerLine(0.25), 1u);
    EXPECT_EQ(lines.UpperLine(0.25), 2u);
    EXPECT_EQ(lines.LowerLine(8.0), 4u);
    std::vector<V> grown = sorted;
    grown.push_back(V(0, 9));
    EXPECT_FALSE(lines.Of(grown));
    ThinLines none;
    none.Build({});
    EXPECT_EQ(none.start, (std::vector<uint32_t>{0}));
    EXPECT_TRUE(none.Of({}));
}
