// The table of fitted pieces that the repair rounds look up by key: every piece put in is
// found again as it was put in, through the table's growth, and a key never put in is not
// found, whatever the keys (neighbours, far apart, negative, sharing a slot).
#include <gtest/gtest.h>

#include <vector>

#include "engine/OutlinePieces.h"

using namespace outline_shape;

namespace
{
Piece PieceFor(long long key)
{
    Piece p;
    p.first = static_cast<int>(key % 1000);
    p.last = p.first + 1;
    for (int c = 0; c < 4; ++c)
        p.p[c] = V(static_cast<double>(key) + c, -static_cast<double>(key) * 0.5 + c);
    return p;
}

bool Same(const Piece& a, const Piece& b)
{
    for (int c = 0; c < 4; ++c)
        if (!(a.p[c] == b.p[c]))
            return false;
    return a.first == b.first && a.last == b.last;
}
} // namespace

TEST(OutlinePieces, PieceCacheFindsEveryPieceItKeptAndNoOther)
{
    struct Case
    {
        const char* name;
        std::vector<long long> keys;
        size_t reserved;
    };
    std::vector<long long> many, spaced, negative;
    for (long long k = 0; k < 3000; ++k)
        many.push_back(k);
    // Multiples of a large power of two share their low bits.
    for (long long k = 1; k <= 500; ++k)
        spaced.push_back(k << 32);
    for (long long k = 1; k <= 300; ++k)
        negative.push_back(-k * 7919);
    const Case cases[] = {{"neighbouring keys, grown step by step", many, 0},
                          {"neighbouring keys, sized at once", many, many.size()},
                          {"keys sharing their low bits", spaced, 0},
                          {"negative keys", negative, 16}};
    for (const Case& c : cases)
    {
        PieceCache cache;
        EXPECT_EQ(cache.find(c.keys.front()), cache.end()) << c.name;
        cache.reserve(c.reserved);
        for (size_t i = 0; i < c.keys.size(); ++i)
        {
            cache.emplace(c.keys[i], PieceFor(c.keys[i]));
            // The one just put in and the first are both found while the table grows.
            for (const long long key : {c.keys[i], c.keys.front()})
            {
                PieceCache::Entry* e = cache.find(key);
                ASSERT_NE(e, cache.end()) << c.name << " key " << key;
                EXPECT_EQ(e->first, key) << c.name;
                EXPECT_TRUE(Same(e->second, PieceFor(key))) << c.name << " key " << key;
            }
        }
        for (const long long key : c.keys)
        {
            PieceCache::Entry* e = cache.find(key);
            ASSERT_NE(e, cache.end()) << c.name << " key " << key;
            EXPECT_TRUE(Same(e->second, PieceFor(key))) << c.name << " key " << key;
        }
        for (const long long absent : {c.keys.back() + 1, c.keys.front() - 1, 123456789012LL})
            EXPECT_EQ(cache.find(absent), cache.end()) << c.name << " absent " << absent;
    }
}
