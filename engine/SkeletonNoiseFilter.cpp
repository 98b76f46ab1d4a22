// The strokes to spare are found by thinning the image on a private engine: the
// layer numbers tell thick ink from thin, the skeleton chains tell long lines from
// specks. Both tests look at a whole window around the pixel, so the vote leaves a
// band around every long thin line untouched.
#include "engine/SkeletonNoiseFilter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/CVecEngine.h"
#include "engine/CenterlineRoute.h"
#include "engine/ThreadFailure.h"
#include "imagecore/CxRaster.h"
#include "imagecore/CArray2D.h"

namespace
{
constexpr BYTE kThick = 1;
constexpr BYTE kLong = 2;
// A cell's layer number sits in bits 3 to 7: layer 2 or more is a byte of 16 or more.
constexpr BYTE kThickCell = 2 << 3;

// The smallest chain length that counts as long; 256 (none) for a threshold beyond
// the byte range or not a number.
int LeastLongLength(double chainLength)
{
    int least = 256;
    for (int v = 255; v >= 0 && static_cast<double>(v) >= chainLength; --v)
        least = v;
    return least;
}

// Eight palette indices per packed byte, leftmost pixel (the most significant bit) first.
struct BitSpread
{
    BYTE bits[256][8];
    BitSpread()
    {
        for (int v = 0; v < 256; ++v)
            for (int b = 0; b < 8; ++b)
                bits[v][b] = static_cast<BYTE>((v >> (7 - b)) & 1);
    }
};
const BitSpread g_spread;

// Palette indices (0 or 1) of one packed row; out holds a whole number of bytes' worth.
void UnpackRow(const CxRaster& image, int y, std::vector<BYTE>& out)
{
    const BYTE* row = image.GetRowUnchecked(y);
    const size_t bytes = out.size() / 8;
    for (size_t i = 0; i < bytes; ++i)
        std::memcpy(out.data() + 8 * i, g_spread.bits[row[i]], 8);
}

// Packs eight 0/1 bytes into one byte, the first as the most significant bit.
inline BYTE PackEight(const BYTE* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return static_cast<BYTE>((v * 0x8040201008040201ULL) >> 56);
}
} // namespace

void FilterSkeletonNoise(CxRaster& image, int window, double chainLength)
{
    if (!image.IsValid() || image.GetBpp() != 1)
        return;
    // A window narrower than the vote would let the vote read outside the image.
    window = std::max(window, 3);
    const int w = image.GetWidth(), h = image.GetHeight();
    const int before = window / 2, after = window - before - 1;
    if (w - before <= before || h - before <= before)
        return;

    // Thinning on a private engine: its matrix keeps the layer numbers and its
    // chains give the chain-length raster. Both are read where the window needs them.
    CVecEngine engine;
    CenterlineRoute(engine, image, true, nullptr);
    CArray2D<BYTE> lengths;
    engine.ChainLengthRaster(lengths);
    if (!engine.Cells() || lengths.GetRows() != h || lengths.GetCols() != w)
        return;
    const int least = LeastLongLength(chainLength);

    // The vote reads the untouched image and writes a copy of its rows, so every vote
    // sees unfiltered neighbours and rows can be done in any order.
    const size_t stride = static_cast<size_t>(image.GetRowStride());
    std::vector<BYTE> result(stride * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(result.data() + stride * static_cast<size_t>(y), image.GetRowUnchecked(y), stride);

    const int yEnd = h - before;
    const int xEnd = w - before;
    const size_t padded = (static_cast<size_t>(w) + 7) & ~static_cast<size_t>(7);
    const size_t fullBytes = static_cast<size_t>(w) / 8;
    const int restBits = w & 7;
    CThreadFailure failure;
#pragma omp parallel if (h >= 256)
    {
        std::vector<BYTE> a, c, b, sums, mask, res, column;
        failure.Run([&] {
            for (std::vector<BYTE>* row : {&a, &c, &b, &sums, &mask, &res, &column})
                row->resize(padded);
        });
        int last = -2;
#pragma omp for schedule(static)
        for (int y = before; y < yEnd; ++y)
        {
            // A thread without its rows skips its share; the run fails after the region.
            if (failure.Failed())
                continue;
            // A static block runs its rows in order: the three-row window rolls on.
            if (last != y - 1)
            {
                UnpackRow(image, y - 1, a);
                UnpackRow(image, y, c);
            }
            else
            {
                std::swap(a, c);
                std::swap(c, b);
            }
            UnpackRow(image, y + 1, b);
            last = y;

            // The window's flags: first down the columns, then along the row.
            std::fill(column.begin(), column.end(), 0);
            for (int d = -before; d <= after; ++d)
            {
                const BYTE* cell = engine.Cells() + engine.PointToIndex(0, y + d);
                const BYTE* len = lengths.Row(y + d);
                for (int x = 0; x < w; ++x)
                    column[static_cast<size_t>(x)] = static_cast<BYTE>(
                        column[static_cast<size_t>(x)] | (cell[x] >= kThickCell ? kThick : 0) |
                        (len[x] >= least ? kLong : 0));
            }
            std::fill(mask.begin(), mask.end(), 0);
            for (int d = -before; d <= after; ++d)
            {
                const BYTE* src = column.data() + d;
                for (int x = before; x < xEnd; ++x)
                    mask[static_cast<size_t>(x)] = static_cast<BYTE>(mask[static_cast<size_t>(x)] | src[x]);
            }
            for (size_t x = 0; x < padded; ++x)
                sums[x] = static_cast<BYTE>(a[x] + c[x] + b[x]);
            res = c;
            for (int x = before; x < xEnd; ++x)
            {
                const size_t i = static_cast<size_t>(x);
                const BYTE vote = (sums[i - 1] + sums[i] + sums[i + 1]) >= 5 ? 1 : 0;
                // Thin ink of a long line nearby is left as it is.
                res[i] = mask[i] == kLong ? c[i] : vote;
            }
            BYTE* out = result.data() + stride * static_cast<size_t>(y);
            for (size_t i = 0; i < fullBytes; ++i)
                out[i] = PackEight(res.data() + 8 * i);
            if (restBits)
            {
                const BYTE keep = static_cast<BYTE>(0xFF00 >> restBits);
                const BYTE packed = PackEight(res.data() + 8 * fullBytes);
                out[fullBytes] = static_cast<BYTE>((packed & keep) | (out[fullBytes] & ~keep));
            }
        }
    }
    failure.Rethrow();
    for (int y = 0; y < h; ++y)
        std::memcpy(image.GetRowUnchecked(y), result.data() + stride * static_cast<size_t>(y), stride);
}
