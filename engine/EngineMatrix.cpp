// Filling the engine's bordered raster matrix from images and reading it back out.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/CVecEngine.h"
#include "engine/ImageInk.h"
#include "imagecore/CxRaster.h"
#include "platform/LargeBlocks.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace
{
// A zero block of at least `bytes` mapped on its own and asked for huge pages before anything
// touches it; `mapped` is set to its length. Its length is whole huge pages, which the system
// places on a huge page boundary, so each huge page the fills touch comes whole. nullptr where
// no such block can be had.
BYTE* MapZeroBlock(size_t bytes, size_t& mapped)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const size_t huge = kLargeBlockBytes;
    if (bytes == 0 || bytes > SIZE_MAX - huge)
        return nullptr;
    const size_t length = (bytes + huge - 1) / huge * huge;
    void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
    madvise(block, length, MADV_HUGEPAGE);
    mapped = length;
    return static_cast<BYTE*>(block);
#else
    (void)bytes;
    (void)mapped;
    return nullptr;
#endif
}

// Eight cells per packed byte, leftmost pixel (the most significant bit) first.
struct BitExpansion
{
    BYTE cells[256][8];
    BitExpansion()
    {
        for (int v = 0; v < 256; ++v)
            for (int b = 0; b < 8; ++b)
                cells[v][b] = static_cast<BYTE>((v >> (7 - b)) & 1);
    }
};
const BitExpansion g_expansion;

// Writes the eight cells of a packed byte over cells that are 0; paper needs no write.
inline void ExpandByte(BYTE bits, BYTE* out)
{
    if (bits)
        std::memcpy(out, g_expansion.cells[bits], 8);
}

// Makes a 1-bit work image of the given size with entry 0 black and entry 1 white.
bool CreateBwImage(CxRaster& work, LONG width, LONG height)
{
    if (!work.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 1, 0))
        return false;
    work.SetPaletteColor(0, static_cast<BYTE>(0), static_cast<BYTE>(0), static_cast<BYTE>(0));
    work.SetPaletteColor(1, static_cast<BYTE>(255), static_cast<BYTE>(255), static_cast<BYTE>(255));
    return true;
}

// A 1-bit inspection image of the matrix interior, entry 0 white and entry 1 black,
// whose pixel is 1 where the predicate holds for the cell.
template <class Pred>
bool CellsToBwImage(const BYTE* cells, int rows, int cols, CxRaster& image, Pred pred)
{
    if (!cells || rows < 3 || cols < 3)
        return false;
    const LONG w = cols - 2, h = rows - 2;
    if (!image.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 1, 0))
        return false;
    image.SetPaletteColor(0, static_cast<BYTE>(255), static_cast<BYTE>(255), static_cast<BYTE>(255));
    image.SetPaletteColor(1, static_cast<BYTE>(0), static_cast<BYTE>(0), static_cast<BYTE>(0));
    for (LONG y = 0; y < h; ++y)
    {
        BYTE* row = image.GetRowUnchecked(y);
        std::memset(row, 0, static_cast<size_t>(image.GetRowStride()));
        const BYTE* src = cells + (static_cast<CellIndex>(y) + 1) * cols + 1;
        for (LONG x = 0; x < w; ++x)
            if (pred(src[x]))
                row[x >> 3] = static_cast<BYTE>(row[x >> 3] | (0x80 >> (x & 7)));
    }
    return true;
}
} // namespace

bool CVecEngine::ReserveCells(int width, int height)
{
    if (width < 0 || height < 0 || width > INT_MAX - 2 || height > INT_MAX - 2)
    {
        m_cells.reset();
        m_rows = m_cols = 0;
        return false;
    }
    const int rows = height + 2, cols = width + 2;
    if (m_cells && rows == m_rows && cols == m_cols)
    {
        BYTE* cells = m_cells.get();
#pragma omp parallel for schedule(static) if (rows >= 256)
        for (int r = 0; r < rows; ++r)
            std::memset(cells + static_cast<CellIndex>(r) * cols, 0, static_cast<size_t>(cols));
        SetOffsets();
        return true;
    }
    m_cells.reset();
    m_rows = m_cols = 0;
    // The fills write only the cells that differ from a fresh block's zeros. A large block is
    // mapped on its own, zero and never cleared here: calloc clears a block it carves from
    // heap that was once in use (all of it, when the run has readied its heap beforehand),
    // which touches every page of a matrix whose ink leaves some untouched and doubles the
    // clearing of the rest. It is asked for huge pages before its first touch, since
    // touching it page by page costs a fault every 4 KiB, on a virtual machine more than the
    // fill itself. A failed allocation leaves the matrix empty.
    const size_t bytes = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    size_t mapped = 0;
    BYTE* block = bytes >= kLargeBlockBytes ? MapZeroBlock(bytes, mapped) : nullptr;
    if (!block)
        block = static_cast<BYTE*>(std::calloc(bytes, 1));
    // A deleter of its own with every block: the one kept by reset would hold the last
    // block's way of being given back.
    m_cells = std::unique_ptr<BYTE[], EngineCellsDeleter>(block, EngineCellsDeleter{mapped});
    if (!m_cells)
        return false;
    m_rows = rows;
    m_cols = cols;
    SetOffsets();
    return true;
}

void EngineCellsDeleter::operator()(BYTE* p) const
{
#if defined(__linux__)
    if (mapped != 0)
    {
        munmap(p, mapped);
        return;
    }
#endif
    std::free(p);
}

bool CVecEngine::AllocMatrix(int width, int height) { return ReserveCells(width, height); }

bool CVecEngine::InitMatrix(const CxRaster& image)
{
    const bool usable = image.IsValid() && image.GetBpp() == 1;
    const int width = usable ? image.GetWidth() : 0;
    const int height = usable ? image.GetHeight() : 0;
    m_matrixRefused = !ReserveCells(width, height);
    if (m_matrixRefused)
        return false;
    if (height == 0)
        return true;
    const int cols = m_cols;
    BYTE* cells = m_cells.get();
    // The cells start at 0: only the ink is written, eight cells per packed byte, and
    // the paper is passed over a word of bytes at a time, so that the work follows the
    // ink and the pages of blank stretches are never written.
    const BYTE flip = InkIndexOf(image) == 1 ? 0x00 : 0xFF;
    const uint64_t blankWord = flip ? ~uint64_t(0) : 0;
    const int fullBytes = width >> 3;
    const int rest = width & 7;
#pragma omp parallel for schedule(static) if (height >= 256)
    for (int y = 0; y < height; ++y)
    {
        const BYTE* src = image.GetRowUnchecked(y);
        BYTE* out = cells + (static_cast<CellIndex>(y) + 1) * cols + 1;
        int i = 0;
        for (; i + 8 <= fullBytes; i += 8)
        {
            uint64_t w;
            std::memcpy(&w, src + i, sizeof w);
            if (w == blankWord)
                continue;
            // Solid ink, the inside of a filled shape: 64 cells of 1 without a look-up each.
            if (w == ~blankWord)
            {
                std::memset(out + 8 * static_cast<CellIndex>(i), 1, 64);
                continue;
            }
            for (int k = i; k < i + 8; ++k)
                ExpandByte(static_cast<BYTE>(src[k] ^ flip), out + 8 * static_cast<CellIndex>(k));
        }
        for (; i < fullBytes; ++i)
            ExpandByte(static_cast<BYTE>(src[i] ^ flip), out + 8 * static_cast<CellIndex>(i));
        if (rest)
        {
            // Only the row's own bits: the padding of the last byte is no pixel.
            const BYTE b = static_cast<BYTE>((src[fullBytes] ^ flip) & (0xFF00 >> rest));
            if (b)
                std::memcpy(out + 8 * static_cast<CellIndex>(fullBytes), g_expansion.cells[b],
                            static_cast<size_t>(rest));
        }
    }
    return true;
}

bool CVecEngine::InitMatrixFromColor(const CxRaster& image, RGBQUAD color)
{
    if (!image.IsValid() || !image.IsPaletteImage())
        return InitMatrix(CxRaster());
    int match = -1;
    const int colors = static_cast<int>(image.GetColorCount());
    for (int i = 0; i < colors && match < 0; ++i)
    {
        const RGBQUAD e = image.GetPaletteColor(static_cast<DWORD>(i));
        if (e.rgbBlue == color.rgbBlue && e.rgbGreen == color.rgbGreen && e.rgbRed == color.rgbRed)
            match = i;
    }
    CxRaster work;
    const LONG w = image.GetWidth(), h = image.GetHeight();
    if (!CreateBwImage(work, w, h))
        return false;
    for (LONG y = 0; y < h; ++y)
    {
        BYTE* row = work.GetRowUnchecked(y);
        std::memset(row, 0xFF, static_cast<size_t>(work.GetRowStride()));
        if (match < 0)
            continue;
        for (LONG x = 0; x < w; ++x)
            if (image.ReadPixelIndex(x, y) == match)
                row[x >> 3] = static_cast<BYTE>(row[x >> 3] & ~(0x80 >> (x & 7)));
    }
    return InitMatrix(work);
}

bool CVecEngine::InitMatrixFromGray(const CxRaster& image, int threshold)
{
    if (!image.IsValid())
        return InitMatrix(CxRaster());
    CxRaster work;
    const LONG w = image.GetWidth(), h = image.GetHeight();
    if (!CreateBwImage(work, w, h))
        return false;
    for (LONG y = 0; y < h; ++y)
    {
        BYTE* row = work.GetRowUnchecked(y);
        std::memset(row, 0, static_cast<size_t>(work.GetRowStride()));
        for (LONG x = 0; x < w; ++x)
            if (image.GetPixelGray(x, y) >= threshold)
                row[x >> 3] = static_cast<BYTE>(row[x >> 3] | (0x80 >> (x & 7)));
    }
    return InitMatrix(work);
}

namespace
{
// Frame marks of the label matrix: every frame cell carries the marks of the three
// edges that do not face the interior, so region tracing never walks along them.
void MarkLabelFrame(BYTE* cells, int rows, int cols)
{
    const BYTE e0 = 0x10, e1 = 0x20, e2 = 0x40, e3 = 0x80;
    for (int x = 0; x < cols; ++x)
    {
        cells[x] = e0 | e2 | e3;
        cells[static_cast<CellIndex>(rows - 1) * cols + x] = e0 | e1 | e2;
    }
    for (int y = 0; y < rows; ++y)
    {
        cells[static_cast<CellIndex>(y) * cols] = e0 | e1 | e3;
        cells[static_cast<CellIndex>(y) * cols + cols - 1] = e1 | e2 | e3;
    }
}
} // namespace

bool CVecEngine::ResetLabelMap()
{
    // The label map is optional: when it cannot be had, it stays absent and the
    // fill reports failure instead of raising.
    std::vector<int>().swap(m_labels);
    try
    {
        m_labels.assign(static_cast<size_t>(CellCount()), -1);
    }
    catch (const std::bad_alloc&)
    {
        std::vector<int>().swap(m_labels);
        return false;
    }
    return true;
}

bool CVecEngine::InitLabelMatrix(const CxRaster& image)
{
    const bool usable = image.IsValid() && image.GetBpp() == 8;
    const int w = usable ? image.GetWidth() : 0, h = usable ? image.GetHeight() : 0;
    if (!AllocMatrix(w, h))
        return false;
    MarkLabelFrame(m_cells.get(), m_rows, m_cols);
    if (!ResetLabelMap())
        return false;
    for (int y = 0; y < h; ++y)
    {
        const BYTE* row = image.GetRowUnchecked(y);
        int* dst = m_labels.data() + PointToIndex(0, y);
        for (int x = 0; x < w; ++x)
            dst[x] = row[x];
    }
    return true;
}

bool CVecEngine::InitLabelMatrixFromArray(const CArray2D<int>& labels)
{
    const int w = labels.GetData() ? labels.GetCols() : 0, h = labels.GetData() ? labels.GetRows() : 0;
    if (!AllocMatrix(w, h))
        return false;
    MarkLabelFrame(m_cells.get(), m_rows, m_cols);
    if (!ResetLabelMap())
        return false;
    for (int y = 0; y < h; ++y)
        std::copy(labels.Row(y), labels.Row(y) + w, m_labels.data() + PointToIndex(0, y));
    return true;
}

void CVecEngine::GetLayerRaster(CArray2D<BYTE>& raster) const
{
    const int h = m_rows >= 2 ? m_rows - 2 : 0, w = m_cols >= 2 ? m_cols - 2 : 0;
    raster.Resize(h, w);
    if (!m_cells || raster.IsEmpty())
        return;
    for (int y = 0; y < h; ++y)
    {
        const BYTE* src = m_cells.get() + PointToIndex(0, y);
        BYTE* dst = raster.Row(y);
        for (int x = 0; x < w; ++x)
            dst[x] = static_cast<BYTE>(src[x] >> 3);
    }
}

bool CVecEngine::KeptToImage(CxRaster& image) const
{
    return CellsToBwImage(m_cells.get(), m_rows, m_cols, image, [](BYTE c) { return (c & 3) == 3; });
}

bool CVecEngine::InkToImage(CxRaster& image) const
{
    return CellsToBwImage(m_cells.get(), m_rows, m_cols, image, [](BYTE c) { return (c & 1) != 0; });
}

bool CVecEngine::PeeledToImage(CxRaster& image) const
{
    return CellsToBwImage(m_cells.get(), m_rows, m_cols, image, [](BYTE c) { return (c & 2) != 0; });
}

bool CVecEngine::LayersToImage(CxRaster& image, int scale) const
{
    if (!m_cells || m_rows < 3 || m_cols < 3)
        return false;
    const LONG w = m_cols - 2, h = m_rows - 2;
    if (!image.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 8, 0))
        return false;
    image.SetGrayPalette();
    for (LONG y = 0; y < h; ++y)
    {
        BYTE* row = image.GetRowUnchecked(y);
        const BYTE* src = m_cells.get() + PointToIndex(0, y);
        for (LONG x = 0; x < w; ++x)
            row[x] = static_cast<BYTE>((static_cast<unsigned>(scale) * static_cast<unsigned>(src[x] >> 3)) & 0xFFu);
    }
    return true;
}

void CVecEngine::DumpMatrix(const char* path, const char* format) const
{
    if (!path)
        return;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "wt"), &std::fclose);
    if (!file)
        return;
    for (int r = 0; r < m_rows; ++r)
    {
        for (int c = 0; c < m_cols; ++c)
        {
            const BYTE v = m_cells[static_cast<CellIndex>(r) * m_cols + c];
            if (format)
                std::fprintf(file.get(), format, v);
            else
                std::fprintf(file.get(), "(%3i:%3i)%2i:%1i:%1i:%1i ", c, r, v >> 3, (v >> 2) & 1, (v >> 1) & 1, v & 1);
        }
        std::fprintf(file.get(), "\n");
    }
}
