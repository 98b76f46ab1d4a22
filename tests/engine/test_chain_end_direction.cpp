#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/CChainCont.h"
#include "engine/ChainDirections.h"
#include "geometry/C2DBox.h"
#include "geometry/C2DPointArr.h"

namespace
{
// The end direction written the slow, obvious way: the whole point list, and every
// point between the ends tested again for each new candidate. The fast member must
// give exactly this.
void ReferenceEndDirection(const CChainCont& chain, bool atEnd, C2DPoint& p1, C2DPoint& p2, double tolerance)
{
    C2DPointArr all;
    chain.ToPoints(all);
    const std::vector<C2DPoint>& pts = all.Vector();
    const long long n = static_cast<long long>(pts.size());
    const long long k =
        std::min(n / 3, static_cast<long long>(2.0 * chain.widthSum / static_cast<double>(chain.codes.size() + 1)));
    const long long m = std::max(10LL, n / 10);
    auto at = [&](long long i) -> const C2DPoint& {
        i = std::max(0LL, std::min(i, n - 1));
        return atEnd ? pts[n - 1 - i] : pts[i];
    };
    const long long i1 = std::max(0LL, std::min(k, n - 1));
    long long i2 = std::min(i1 + 1, n - 1);
    p1 = at(i1);
    p2 = at(i2);
    for (long long step = 0; step < m && i2 + 1 < n; ++step)
    {
        const long long cand = i2 + 1;
        const C2DBox line(p1, at(cand));
        const double len = line.Length();
        bool fits = true;
        for (long long j = i1 + 1; j < cand && fits; ++j)
        {
            const C2DPoint& q = at(j);
            const double d = len > 0.0 ? std::fabs(Cross(line.Direction(), q - p1)) / len : abs(q - p1);
            fits = d <= tolerance;
        }
        if (!fits)
            break;
        i2 = cand;
        p2 = at(i2);
    }
}

bool SameBits(const C2DPoint& a, const C2DPoint& b) { return std::memcmp(&a, &b, sizeof(C2DPoint)) == 0; }

CChainCont ChainOf(int x, int y, const std::vector<int>& codes, double widthSum)
{
    CChainCont c;
    c.Reset(x, y, 0);
    for (int code : codes)
        c.AddCode(code);
    c.widthSum = widthSum;
    return c;
}

// Chains of several characters: random walks, digital straight lines of any slope,
// staircases, loops that come back to their start, and back-and-forth walks.
std::vector<int> RandomCodes(std::mt19937& rng, int kind, int n)
{
    std::vector<int> codes;
    std::uniform_int_distribution<int> dir(0, 7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    switch (kind)
    {
    case 0:  // random walk with persistence
    {
        int d = dir(rng);
        for (int i = 0; i < n; ++i)
        {
            if (unit(rng) < 0.2)
                d = Dir8(d + (unit(rng) < 0.5 ? 1 : -1));
            codes.push_back(d);
        }
        break;
    }
    case 1:  // digital straight line of a random slope
    {
        const int main = dir(rng) | 1;  // an edge move
        const int side = Dir8(main + (unit(rng) < 0.5 ? 1 : -1));
        const double slope = unit(rng);
        double acc = unit(rng);
        for (int i = 0; i < n; ++i)
        {
            acc += slope;
            if (acc >= 1.0)
            {
                acc -= 1.0;
                codes.push_back(side);
            }
            else
                codes.push_back(main);
        }
        break;
    }
    case 2:  // staircase of fixed step lengths
    {
        const int a = dir(rng), b = Dir8(a + 2);
        const int run = 1 + static_cast<int>(rng() % 5);
        for (int i = 0; i < n; ++i)
            codes.push_back(i % (run + 1) == run ? b : a);
        break;
    }
    case 3:  // a square loop back to the start
    {
        const int side = std::max(1, n / 4);
        for (int d : {5, 3, 1, 7})
            for (int i = 0; i < side; ++i)
                codes.push_back(d);
        break;
    }
    case 4:  // out and back: the walk revisits its own points
    {
        const int d = dir(rng);
        for (int i = 0; i < n / 2; ++i)
            codes.push_back(d);
        for (int i = 0; i < n / 2; ++i)
            codes.push_back(ReverseDir(d));
        break;
    }
    default:  // a bent line: straight, then a gentle turn
    {
        const int d = dir(rng) | 1;
        for (int i = 0; i < n; ++i)
            codes.push_back(i < n / 2 || i % 4 ? d : Dir8(d + 1));
        break;
    }
    }
    return codes;
}
} // namespace

TEST(ChainEndDirection, MatchesTheFullRecheckOnRandomChains)
{
    std::mt19937 rng(99);
    const double tolerances[] = {0.0, 0.5, 1.0, 1.5, 2.5, 40.0, -1.0};
    for (int round = 0; round < 3000; ++round)
    {
        const int kind = round % 6;
        const int n = static_cast<int>(rng() % 200) + (round % 53 == 0 ? 3000 : 0);
        const std::vector<int> codes = RandomCodes(rng, kind, n);
        const double widthSum = static_cast<double>(rng() % 8) * (codes.size() + 1) * 0.5;
        const CChainCont chain = ChainOf(static_cast<int>(rng() % 2000) - 1000, static_cast<int>(rng() % 2000) - 1000,
                                         codes, widthSum);
        const double t = tolerances[round % 7];
        for (bool atEnd : {false, true})
        {
            C2DPoint a1, a2, b1, b2;
            chain.EndDirection(atEnd, a1, a2, t);
            ReferenceEndDirection(chain, atEnd, b1, b2, t);
            ASSERT_TRUE(SameBits(a1, b1) && SameBits(a2, b2))
                << "round " << round << " kind " << kind << " end " << atEnd << ": (" << a2.x << "," << a2.y
                << ") vs (" << b2.x << "," << b2.y << ")";
        }
    }
}

TEST(ChainEndDirection, MatchesTheFullRecheckOnOddInput)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::vector<int> codes;
        double widthSum;
        double t;
    };
    const Case cases[] = {
        {{}, 0.0, 1.5},                        // a single point
        {{5}, 1000.0, 0.5},                    // offset beyond a short chain
        {{5, 5, 5, 5}, 0.0, nan},              // a tolerance that is not a number
        {std::vector<int>(50, 3), -80.0, 1.5}, // negative width sum
        {{5, 5, 1, 1, 5, 5, 1, 1}, 0.0, 0.0},  // back and forth over one point
    };
    for (const Case& k : cases)
    {
        const CChainCont chain = ChainOf(3, -4, k.codes, k.widthSum);
        for (bool atEnd : {false, true})
        {
            C2DPoint a1, a2, b1, b2;
            chain.EndDirection(atEnd, a1, a2, k.t);
            ReferenceEndDirection(chain, atEnd, b1, b2, k.t);
            EXPECT_TRUE(SameBits(a1, b1) && SameBits(a2, b2));
        }
    }
    // A chain whose stored end was never kept up to date still measures from its moves.
    CChainCont raw = ChainOf(0, 0, {}, 0.0);
    raw.codes.assign(40, 5);
    C2DPoint a1, a2, b1, b2;
    raw.EndDirection(true, a1, a2, 1.5);
    ReferenceEndDirection(raw, true, b1, b2, 1.5);
    EXPECT_TRUE(SameBits(a1, b1) && SameBits(a2, b2));
    EXPECT_EQ(a1, C2DPoint(40, 0));
}

TEST(ChainEndDirection, LongStraightChainsAreFast)
{
    // Three long lines meeting at one junction: before, each end search re-checked every
    // earlier point for every candidate (n^2 / 200 distance tests per end).
    const struct
    {
        int a, b, run;
    } lines[] = {{5, 5, 1}, {3, 4, 2}, {1, 2, 3}};
    double seconds = 0.0;
    for (const auto& l : lines)
    {
        std::vector<int> codes;
        for (int i = 0; i < 320000; ++i)
            codes.push_back(i % (l.run + 1) == l.run ? l.b : l.a);
        const CChainCont chain = ChainOf(0, 0, codes, 2.0 * (codes.size() + 1));
        const auto t0 = std::chrono::steady_clock::now();
        for (bool atEnd : {false, true})
        {
            C2DPoint p1, p2;
            chain.EndDirection(atEnd, p1, p2, 1.5);
            EXPECT_NE(p1, p2);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    EXPECT_LT(seconds, 30.0);  // the old rescan took minutes here under the sanitizers
}
