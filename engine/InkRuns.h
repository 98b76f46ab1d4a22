#pragma once
// The ends of the horizontal runs of ink in the engine's matrix, found a word of cells at a time.
#include <cstdint>
#include <cstring>

#include "engine/CMatrixPos.h"
#include "platform/WinTypes.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the run scan reads cells as little-endian words");

namespace ink_runs
{
constexpr uint64_t kInkBits = 0x0101010101010101ULL;

inline uint64_t LoadWord(const BYTE* p)
{
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// First index in [p, end) whose ink bit equals `ink`, or end. Paper, the bulk of most
// drawings, is passed over four words at a time, and so is a run of ink that fills its first
// word (the inside of a filled shape; a stroke's run, which ends within its first word,
// costs one more test).
inline CellIndex SkipWhile(const BYTE* cells, CellIndex p, CellIndex end, bool ink)
{
    if (!ink)
        while (p + 32 <= end &&
               ((LoadWord(cells + p) | LoadWord(cells + p + 8) | LoadWord(cells + p + 16) | LoadWord(cells + p + 24)) &
                kInkBits) == 0)
            p += 32;
    else if (p + 8 <= end && (LoadWord(cells + p) & kInkBits) == kInkBits)
    {
        p += 8;
        while (p + 32 <= end &&
               (LoadWord(cells + p) & LoadWord(cells + p + 8) & LoadWord(cells + p + 16) & LoadWord(cells + p + 24) &
                kInkBits) == kInkBits)
            p += 32;
    }
    while (p + 8 <= end)
    {
        const uint64_t bits = LoadWord(cells + p) & kInkBits;
        const uint64_t stop = ink ? (bits ^ kInkBits) : bits;
        if (stop)
            return p + (__builtin_ctzll(stop) >> 3);
        p += 8;
    }
    while (p < end && ((cells[p] & 1) != 0) == ink)
        ++p;
    return p;
}

} // namespace ink_runs
