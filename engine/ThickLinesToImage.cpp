// Inspection images drawn from the thinning and chain results.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/CVecEngine.h"
#include "imagecore/CxRaster.h"

// Draws the cells peeled in layers above n, widened back out by up to n rings, as a one-bit image
// without the matrix frame. The engine's cells are rewritten in place along the way (state, layer
// and bit 0), so the matrix is changed after the call.
bool CVecEngine::ThickLinesToImage(CxRaster& image, int n)
{
    if (n < 1 || n > 30 || !m_cells || m_rows < 3 || m_cols < 3)
        return false;
    const int rows = m_rows, cols = m_cols;
    const CellIndex count = CellCount();
    BYTE* cells = m_cells.get();
    std::vector<BYTE> black(static_cast<size_t>(count), 0);
    auto interior = [&](CellIndex i) {
        const CellIndex r = i / cols, c = i % cols;
        return r > 0 && r < rows - 1 && c > 0 && c < cols - 1;
    };
    // One above n, so cells rewritten with it always pass the layer > n test below; the min keeps
    // it at 31 or less.
    const int cutLayer = std::min(n + 1, 31);
    for (CellIndex i = 0; i < count; ++i)
    {
        if (CMatrixCell::Layer(cells[i]) > n)
            black[i] = 1;
        // An interior state-1 cell with any neighbour code but 170 is drawn and turned into a
        // peeled cell of layer cutLayer.
        if (interior(i) && CMatrixCell::IsState1(cells[i]) && NeighbourCode(i) != 170)
        {
            black[i] = 1;
            cells[i] = static_cast<BYTE>(2 | (cutLayer << CMatrixCell::kLayerShift));
        }
    }
    // Steep steps in the layer numbers are flattened by one.
    for (CellIndex i = 0; i < count; ++i)
    {
        // Border cells are skipped, so i + m_offsets[k] always stays inside the matrix.
        if (!interior(i))
            continue;
        const int layer = CMatrixCell::Layer(cells[i]);
        if (layer < 3)
            continue;
        for (int k : {1, 3, 5, 7})
        {
            // Any of the four edge neighbours two or more layers lower lowers this cell by one; a
            // layer 5 beside a 3 becomes 4. The change is made in place, so cells scanned later
            // already see the lowered value.
            if (layer - 2 >= CMatrixCell::Layer(cells[i + m_offsets[k]]))
            {
                CMatrixCell::SetLayer(cells[i], layer - 1);
                break;
            }
        }
    }
    // Grow the drawn strokes back outward one layer per pass.
    std::vector<BYTE> before;
    for (int m = n; m >= 1; --m)
    {
        // The snapshot makes each pass grow by one ring only: a cell drawn in this pass cannot
        // make its neighbours black until the next pass.
        before = black;
        const int limit = std::max(m, 1);
        for (CellIndex i = 0; i < count; ++i)
        {
            if (!interior(i) || !CMatrixCell::Bit1(cells[i]))
                continue;
            bool nearBlack = false, nearThick = false;
            for (int k = 0; k < 8; ++k)
            {
                const CellIndex j = i + m_offsets[k];
                nearBlack = nearBlack || before[j];
                nearThick = nearThick || CMatrixCell::Layer(cells[j]) > limit;
            }
            // A cell is drawn when it touches a cell drawn before this pass and a cell whose layer
            // is above the pass number m.
            if (nearBlack && nearThick)
            {
                black[i] = 1;
                CMatrixCell::ClearBit0(cells[i]);
            }
        }
    }
    if (!image.Create(static_cast<DWORD>(cols), static_cast<DWORD>(rows), 1, 0))
        return false;
    image.SetPaletteColor(0, static_cast<BYTE>(255), static_cast<BYTE>(255), static_cast<BYTE>(255));
    image.SetPaletteColor(1, static_cast<BYTE>(0), static_cast<BYTE>(0), static_cast<BYTE>(0));
    for (int y = 0; y < rows; ++y)
    {
        BYTE* row = image.GetRowUnchecked(y);
        // The whole stride is cleared, padding included, and then only set bits are ORed in.
        std::fill(row, row + image.GetRowStride(), static_cast<BYTE>(0));
        const BYTE* src = black.data() + static_cast<CellIndex>(y) * cols;
        for (int x = 0; x < cols; ++x)
            if (src[x])
                row[x >> 3] = static_cast<BYTE>(row[x >> 3] | (0x80 >> (x & 7)));
    }
    // Crops away the one-cell frame, so the image matches the matrix interior.
    return image.Crop(1, rows - 1, cols - 1, 1);
}

// Copies ChainLengthRaster row by row into an 8-bit grey image; false when that raster is empty or
// the image cannot be made.
bool CVecEngine::DrawChainLengths(CxRaster& image) const
{
    CArray2D<BYTE> lengths;
    ChainLengthRaster(lengths);
    if (lengths.IsEmpty())
        return false;
    const int h = lengths.GetRows(), w = lengths.GetCols();
    if (!image.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 8, 0))
        return false;
    image.SetGrayPalette();
    for (int y = 0; y < h; ++y)
        std::copy(lengths.Row(y), lengths.Row(y) + w, image.GetRowUnchecked(y));
    return true;
}

// Writes one text line per chain, each code as [code:inside cell:its bit 0-outside cell:its bit
// 0]. The file closes on every way out.
void CVecEngine::DumpChains(const char* path) const
{
    if (!path || !m_cells)
        return;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "wt"), &std::fclose);
    if (!file)
        return;
    std::vector<CellIndex> inside, outside;
    const CellIndex count = CellCount();
    // Any index outside the matrix reads as bit 0 clear instead of reading outside the cells.
    auto bit0 = [&](CellIndex i) { return i >= 0 && i < count ? (m_cells[i] & 1) : 0; };
    for (const CChainCont& chain : m_chains)
    {
        chain.CellList(m_cols, inside, 0);
        chain.CellList(m_cols, outside, -1);
        for (size_t k = 0; k < chain.codes.size(); ++k)
            std::fprintf(file.get(), " [%i:%lld:%i-%lld:%i]", chain.codes[k], static_cast<long long>(inside[k]),
                         bit0(inside[k]), static_cast<long long>(outside[k]), bit0(outside[k]));
        std::fprintf(file.get(), "\n");
    }
}
