// The noise level works on 64 pixels at a time: each packed row is loaded as big-endian
// words, so pixel x of a word is bit 63 - x and the left and right neighbours of all
// its pixels are one shift away.
#include "engine/NoiseLevel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/ThreadFailure.h"
#include "imagecore/CxRaster.h"

namespace
{
// One packed row as big-endian words, with one zero word of slack at the end.
void LoadRow(const CxRaster& image, int y, int bytes, std::vector<uint64_t>& out)
{
    std::fill(out.begin(), out.end(), 0);
    const BYTE* row = image.GetRowUnchecked(y);
    std::memcpy(out.data(), row, static_cast<size_t>(bytes));
    for (uint64_t& w : out)
        w = __builtin_bswap64(w);
}

// Bits of the pixels x in [1, width - 2] inside word k.
uint64_t InteriorMask(size_t k, int width)
{
    const long long first = static_cast<long long>(k) * 64;
    const long long lo = std::max<long long>(1, first);
    const long long hi = std::min<long long>(width - 2, first + 63);
    if (lo > hi)
        return 0;
    const int from = static_cast<int>(lo - first), to = static_cast<int>(hi - first);
    const uint64_t upto = to == 63 ? ~0ULL : ((1ULL << (to + 1)) - 1) << (63 - to);
    const uint64_t below = from == 0 ? 0 : ~0ULL << (64 - from);
    return upto & ~below;
}

struct RowCounts
{
    long long ones = 0;
    long long interior = 0;
    long long isolated = 0;
};

// Ones and isolated pixels of the middle row c given its rows above (a) and below (b).
void CountRow(const std::vector<uint64_t>& a, const std::vector<uint64_t>& c, const std::vector<uint64_t>& b,
              const std::vector<uint64_t>& masks, RowCounts& counts)
{
    const size_t n = c.size();
    for (size_t k = 0; k < n; ++k)
    {
        const uint64_t m = masks[k];
        if (!m)
            continue;
        const uint64_t p = c[k];
        uint64_t unlike = ~0ULL;
        const std::vector<uint64_t>* rows[3] = {&a, &c, &b};
        for (int r = 0; r < 3; ++r)
        {
            const std::vector<uint64_t>& v = *rows[r];
            const uint64_t w = v[k];
            const uint64_t prev = k > 0 ? v[k - 1] : 0;
            const uint64_t next = k + 1 < n ? v[k + 1] : 0;
            const uint64_t left = (w >> 1) | (prev << 63);
            const uint64_t right = (w << 1) | (next >> 63);
            unlike &= (p ^ left) & (p ^ right);
            if (r != 1)
                unlike &= p ^ w;
        }
        counts.ones += __builtin_popcountll(p & m);
        counts.interior += __builtin_popcountll(m);
        counts.isolated += __builtin_popcountll(unlike & m);
    }
}
} // namespace

double NoiseLevel(const CxRaster& image)
{
    if (!image.IsValid() || image.GetBpp() != 1 || image.GetHeight() <= 2 || image.GetWidth() <= 2)
        return 0.0;
    const int width = image.GetWidth(), height = image.GetHeight();
    const int bytes = (width + 7) / 8;
    const size_t words = static_cast<size_t>((bytes + 7) / 8);
    std::vector<uint64_t> masks(words);
    for (size_t k = 0; k < words; ++k)
        masks[k] = InteriorMask(k, width);

    long long ones = 0, interior = 0, isolated = 0;
    // Blocks of rows per thread keep the three-row window rolling; integer sums are
    // exact, so the level does not depend on the number of threads.
    CThreadFailure failure;
#pragma omp parallel reduction(+ : ones, interior, isolated) if (height >= 256)
    {
        std::vector<uint64_t> a, c, b;
        failure.Run([&] {
            for (std::vector<uint64_t>* row : {&a, &c, &b})
                row->resize(words);
        });
        RowCounts counts;
        int last = -2;
#pragma omp for schedule(static)
        for (int y = 1; y < height - 1; ++y)
        {
            // A thread without its rows skips its share; the run fails after the region.
            if (failure.Failed())
                continue;
            // A static block runs its rows in order, so only the first row of a block
            // loads all three; the others roll the window on by one row.
            if (last != y - 1)
            {
                LoadRow(image, y - 1, bytes, a);
                LoadRow(image, y, bytes, c);
            }
            else
            {
                std::swap(a, c);
                std::swap(c, b);
            }
            LoadRow(image, y + 1, bytes, b);
            last = y;
            CountRow(a, c, b, masks, counts);
        }
        ones += counts.ones;
        interior += counts.interior;
        isolated += counts.isolated;
    }
    failure.Rethrow();
    const long long zeros = interior - ones;
    const long long rarer = std::min(ones, zeros);
    if (rarer == 0)
        return 0.0;
    return 100.0 * static_cast<double>(isolated) / static_cast<double>(rarer);
}
