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
        Staircase s;
        s.drawnMargin = round % 2 ? kLineMargin : kCurveMargin;
        s.drawnEndMargin = kThinMargin;
        std::bernoulli_distribution pick(0.35);
        for (int y = 5; y <= 35; ++y)
            for (int x = -3; x <= static_cast<int>(length) + 3; ++x)
                if (pick(rng))
                    (pick(rng) && pick(rng) ? s.endCentres : s.thinCentres).push_back(V(x, y));
        std::sort(s.thinCentres.begin(), s.thinCentres.end(), ByYThenX());
        std::sort(s.endCentres.begin(), s.endCentres.end(), ByYThenX());
        std::vector<V> expected;
        for (const std::vector<V>* list : {&s.thinCentres, &s.endCentres})
        {
            const double margin = list == &s.thinCentres ? s.drawnMargin : s.drawnEndMargin;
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
        for (std::vector<V>* list : {&s.thinCentres, &s.endCentres})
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
