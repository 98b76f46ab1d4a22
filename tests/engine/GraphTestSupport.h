#pragma once
// Chains drawn by hand and a consistency check for the skeleton graph tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/CChainCont.h"
#include "engine/CContGraf.h"

// A chain from (x, y) following `moves` (direction digits 0..7), with a stroke width
// of `width` at every position.
inline CChainCont MakeChain(int x, int y, const std::string& moves, double width = 1.0)
{
    CChainCont c;
    c.Reset(x, y, 0);
    for (char m : moves)
        c.AddCode(m - '0');
    c.widthSum = width * static_cast<double>(moves.size() + 1);
    return c;
}

inline std::string Repeat(char move, int n) { return std::string(static_cast<size_t>(n), move); }

// Every rib's tops list it at the right end, and every top entry points back.
inline void ExpectConsistent(const CContGraf& g)
{
    for (const CRibData& r : g.Ribs())
    {
        EXPECT_TRUE(r.alive);
        for (int end = 0; end < 2; ++end)
        {
            const CTopData* t = r.TopAt(end);
            ASSERT_NE(t, nullptr) << "rib " << r.id << " end " << end;
            EXPECT_TRUE(t->alive) << "rib " << r.id;
            EXPECT_GE(t->FindEntry(&r, end), 0) << "rib " << r.id << " end " << end << " not listed by top " << t->id;
        }
    }
    for (const CTopData& t : g.Tops())
    {
        EXPECT_TRUE(t.alive);
        EXPECT_LE(t.ribCount, CTopData::MaxRibs);
        for (int i = 0; i < t.ribCount; ++i)
        {
            ASSERT_NE(t.ribs[i], nullptr);
            EXPECT_TRUE(t.ribs[i]->alive) << "top " << t.id;
            EXPECT_EQ(t.ribs[i]->TopAt(t.ends[i]), &t) << "top " << t.id << " entry " << i;
        }
    }
}

inline int NonEmptyContours(const std::list<CVecCont>& contours)
{
    int n = 0;
    for (const CVecCont& c : contours)
        if (c.Size() > 0)
            ++n;
    return n;
}

inline const CVecCont* LongestContour(const std::list<CVecCont>& contours)
{
    const CVecCont* best = nullptr;
    for (const CVecCont& c : contours)
        if (!best || c.GetLength() > best->GetLength())
            best = &c;
    return best;
}
