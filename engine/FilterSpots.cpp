// Spot removal walks the matrix like the outline detection, but judges every outline
// as soon as it is traced instead of keeping it: a small spot is erased (or a small
// hole filled) at once, so later outlines are traced on the cleaned matrix.
#include "engine/FilterSpots.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/CVecEngine.h"
#include "engine/ImageInk.h"
#include "imagecore/CxRaster.h"

namespace
{
bool IsSmall(const CChainCont& chain, int limit, int sizeMode)
{
    if (sizeMode == 1)
        return chain.Area() <= limit;
    return chain.maxX - chain.minX <= limit && chain.maxY - chain.minY <= limit;
}

// First cell in [p, end) whose ink bit equals ink, or end.
CellIndex SkipWhile(const BYTE* cells, CellIndex p, CellIndex end, bool ink)
{
    while (p < end && ((cells[p] & 1) != 0) == ink)
        ++p;
    return p;
}

constexpr BYTE kLeftMark = 0x10;
constexpr BYTE kRightMark = 0x40;

void RemoveSpots(CVecEngine& engine, int maxBlack, int maxWhite, int sizeMode)
{
    BYTE* cells = engine.Cells();
    if (!cells || engine.Rows() < 3 || engine.Cols() < 3)
        return;
    const CellIndex cols = engine.Cols();
    const CellIndex end = cols * (engine.Rows() - 1) - 1;
    CChainCont chain;
    CellIndex p = cols + 1;
    while (p < end)
    {
        p = SkipWhile(cells, p, end, false);
        if (p >= end)
            break;
        // A run starts where the left neighbour is background. After a hole has been
        // filled the scan resumes inside a run, where no outer outline can start.
        if (!(cells[p - 1] & 1) && !(cells[p] & kLeftMark))
        {
            engine.TraceOutline(p, chain, false, 1);
            if (IsSmall(chain, maxBlack, sizeMode))
            {
                engine.FillChain(chain, 0);
                ++p; // the spot is background now; its edges keep their marks
                continue;
            }
        }
        const CellIndex last = SkipWhile(cells, p + 1, end, true) - 1;
        if (!(cells[last] & kRightMark))
        {
            engine.TraceOutline(last, chain, true, 1);
            if (IsSmall(chain, maxWhite, sizeMode))
                engine.FillChain(chain, 1); // the run now goes on through the hole
        }
        p = last + 1;
    }
}

// Every pixel from its cell's ink bit.
void MatrixToImage(const CVecEngine& engine, CxRaster& image)
{
    const int ink = InkIndexOf(image);
    const int w = image.GetWidth(), h = image.GetHeight();
    const BYTE* cells = engine.Cells();
    // Each row is written by one thread alone.
#pragma omp parallel for schedule(static) if (h >= 256)
    for (int y = 0; y < h; ++y)
    {
        const BYTE* src = cells + engine.PointToIndex(0, y);
        BYTE* row = image.GetRowUnchecked(y);
        for (int x = 0; x < w; ++x)
        {
            const int index = (src[x] & 1) ? ink : 1 - ink;
            const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
            row[x >> 3] = static_cast<BYTE>(index ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
        }
    }
}
} // namespace

bool FilterSpots(CVecEngine& engine, CxRaster& image, int maxBlack, int maxWhite, int sizeMode)
{
    CProgress& progress = engine.Progress();
    progress.Start(2, nullptr);
    progress.SetNames({"Init matrix", "Filter noise"});
    engine.Clear();
    if (!image.IsValid() || image.GetBpp() != 1)
        return true;
    if (!engine.InitMatrix(image))
        return true;
    progress.NextStep();
    RemoveSpots(engine, maxBlack, maxWhite, sizeMode);
    MatrixToImage(engine, image);
    progress.NextStep();
    return true;
}

bool FilterSpotsGray(CVecEngine& engine, CxRaster& image, int maxSize)
{
    if (!image.IsValid())
        return true;
    const int w = image.GetWidth(), h = image.GetHeight();
    std::vector<BYTE> grey(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grey[static_cast<size_t>(y) * w + x] = image.GetPixelGray(x, y);
    CxRaster result;
    if (!result.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 8, 0))
        return true;
    result.SetGrayPalette();
    for (int y = 0; y < h; ++y)
        std::memset(result.GetRowUnchecked(y), 0, static_cast<size_t>(result.GetRowStride()));
    CxRaster mask;
    if (!mask.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 1, 0))
        return true;
    mask.SetPaletteColor(0, static_cast<BYTE>(0), static_cast<BYTE>(0), static_cast<BYTE>(0));
    mask.SetPaletteColor(1, static_cast<BYTE>(255), static_cast<BYTE>(255), static_cast<BYTE>(255));
    for (int t = 1; t <= 255; ++t)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                mask.WritePixelIndex(x, y, grey[static_cast<size_t>(y) * w + x] < t ? 1 : 0);
        FilterSpots(engine, mask, maxSize, maxSize, 1);
        for (int y = 0; y < h; ++y)
        {
            BYTE* out = result.GetRowUnchecked(y);
            for (int x = 0; x < w; ++x)
                if (mask.ReadPixelIndex(x, y) == 0)
                    out[x] = static_cast<BYTE>(t);
        }
    }
    image.Transfer(result);
    return true;
}
