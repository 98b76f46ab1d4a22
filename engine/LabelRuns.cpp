// Run-based region labelling. While regions are being joined, a label cell holds the
// index of a pixel of its own region nearer to that region's first pixel: the start
// of its run for a pixel inside a run, a parent for a run start, itself for the
// first pixel. Joining always hangs the later root under the earlier one, so every
// root is its region's first pixel in raster order, whatever the order of the joins;
// the numbers are then given by counting roots, and do not depend on the bands.
#include "engine/LabelRuns.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

namespace
{
// A pixel of a class that is not labelled, while the regions are joined.
constexpr int kRest = INT_MIN;
// Rasters with fewer pixels than this have their cell indices and encoded numbers
// (-(number + 1), down to -(pixels + 2)) distinct from kRest.
constexpr long long kMaxPixels = INT_MAX - 4LL;
// Bands are worth their threads only from this many rows each, and on rasters of this
// many pixels or more (one thread labels a million pixels in a few milliseconds).
constexpr int kRowsPerBand = 64;
constexpr long long kBandedFrom = 1LL << 20;

int Find(int* cells, int a)
{
    while (cells[a] != a)
    {
        cells[a] = cells[cells[a]];
        a = cells[a];
    }
    return a;
}

void Unite(int* cells, int a, int b)
{
    a = Find(cells, a);
    b = Find(cells, b);
    if (a < b)
        cells[b] = a;
    else if (b < a)
        cells[a] = b;
}

struct CRaster
{
    const CArray2D<BYTE>& classes;
    const bool (&chosen)[256];
    int* cells;
    int cols;
};

// Joins every chosen pixel of row y with the equal pixel above it; each run of
// contact is joined once.
void JoinWithRowAbove(const CRaster& r, int y)
{
    const BYTE* src = r.classes.Row(y);
    const BYTE* up = r.classes.Row(y - 1);
    int* row = r.cells + static_cast<size_t>(y) * static_cast<size_t>(r.cols);
    for (int x = 0; x < r.cols; ++x)
    {
        const BYTE c = src[x];
        if (up[x] != c || !r.chosen[c])
            continue;
        if (x > 0 && src[x - 1] == c && up[x - 1] == c)
            continue;
        Unite(r.cells, row[x], row[x - r.cols]);
    }
}

// Rows [y0, y1): runs get their start as label, and are joined with the runs above
// them inside the band.
void JoinBand(const CRaster& r, int y0, int y1)
{
    for (int y = y0; y < y1; ++y)
    {
        const BYTE* src = r.classes.Row(y);
        int* row = r.cells + static_cast<size_t>(y) * static_cast<size_t>(r.cols);
        const int base = y * r.cols;
        for (int x = 0; x < r.cols;)
        {
            const BYTE c = src[x];
            if (!r.chosen[c])
            {
                row[x++] = kRest;
                continue;
            }
            const int start = base + x;
            do
                row[x++] = start;
            while (x < r.cols && src[x] == c);
        }
        if (y > y0)
            JoinWithRowAbove(r, y);
    }
}

// What one band holds, counted once its regions are joined.
struct CBandCount
{
    std::array<long long, 256> roots{};  // first pixels of regions, per class
    long long allRoots = 0;
    long long firstRest = -1;  // first pixel of the other classes
    long long rootsBeforeRest = 0;
};

void CountBand(const CRaster& r, size_t p0, size_t p1, CBandCount& count)
{
    const BYTE* cls = r.classes.Data();
    for (size_t p = p0; p < p1; ++p)
    {
        const int v = r.cells[p];
        if (v == kRest)
        {
            if (count.firstRest < 0)
            {
                count.firstRest = static_cast<long long>(p);
                count.rootsBeforeRest = count.allRoots;
            }
        }
        else if (static_cast<size_t>(v) == p)
        {
            ++count.roots[cls[p]];
            ++count.allRoots;
        }
    }
}

// The numbers a band starts from, found from the counts of the bands before it.
struct CBandStart
{
    std::array<long long, 256> byClass{};  // next number of each class's regions
    long long next = 0;                    // next number in raster order
};

int Encode(long long number) { return static_cast<int>(-number - 1); }

int LoadRelaxed(const int* cell) { return __atomic_load_n(cell, __ATOMIC_RELAXED); }

void StoreRelaxed(int* cell, int value) { __atomic_store_n(cell, value, __ATOMIC_RELAXED); }
} // namespace

bool LabelRunsFit(int rows, int cols) { return static_cast<long long>(rows) * cols <= kMaxPixels; }

long long LabelRuns(const CArray2D<BYTE>& classes, const bool (&chosen)[256], ERunNumbering numbering, int bands,
                    CArray2D<int>& labels)
{
    const int rows = classes.GetRows(), cols = classes.GetCols();
    const long long total = static_cast<long long>(rows) * cols;
    if (!LabelRunsFit(rows, cols))
        return -1;
    if (labels.GetRows() != rows || labels.GetCols() != cols)
        labels.Resize(rows, cols);
    if (total == 0)
        return 0;
    const int threads = omp_in_parallel() ? 1 : std::max(1, omp_get_max_threads());
    if (bands <= 0)
        bands = total < kBandedFrom ? 1 : std::min(threads, std::max(1, rows / kRowsPerBand));
    bands = std::min(bands, rows);
    const int teams = std::min(threads, bands);
    std::vector<int> firstRow(static_cast<size_t>(bands) + 1);
    for (int b = 0; b <= bands; ++b)
        firstRow[static_cast<size_t>(b)] = static_cast<int>(static_cast<long long>(rows) * b / bands);
    const auto pixel = [&](int b) { return static_cast<size_t>(firstRow[static_cast<size_t>(b)]) * cols; };
    const CRaster r{classes, chosen, labels.Data(), cols};

#pragma omp parallel for schedule(dynamic, 1) num_threads(teams) if(teams > 1)
    for (int b = 0; b < bands; ++b)
        JoinBand(r, firstRow[static_cast<size_t>(b)], firstRow[static_cast<size_t>(b) + 1]);
    for (int b = 1; b < bands; ++b)
        JoinWithRowAbove(r, firstRow[static_cast<size_t>(b)]);

    std::vector<CBandCount> counts(static_cast<size_t>(bands));
#pragma omp parallel for schedule(dynamic, 1) num_threads(teams) if(teams > 1)
    for (int b = 0; b < bands; ++b)
        CountBand(r, pixel(b), pixel(b + 1), counts[static_cast<size_t>(b)]);

    // Where each band's numbering starts, and the number of the other classes' group.
    long long regions = 0;
    std::array<long long, 256> classRegions{};
    long long firstRest = -1, restNumber = 0;
    for (const CBandCount& c : counts)
    {
        if (firstRest < 0 && c.firstRest >= 0)
        {
            firstRest = c.firstRest;
            restNumber = regions + c.rootsBeforeRest;
        }
        regions += c.allRoots;
        for (size_t k = 0; k < 256; ++k)
            classRegions[k] += c.roots[k];
    }
    const bool restNumbered = numbering == ERunNumbering::FirstPixelWithRest && firstRest >= 0;
    if (!restNumbered)
        restNumber = 0;
    std::vector<CBandStart> starts(static_cast<size_t>(bands));
    {
        CBandStart next;
        next.next = restNumbered ? 0 : 1;
        long long below = 1;
        for (size_t k = 0; k < 256; ++k)
        {
            next.byClass[k] = below;
            below += classRegions[k];
        }
        for (int b = 0; b < bands; ++b)
        {
            starts[static_cast<size_t>(b)] = next;
            const CBandCount& c = counts[static_cast<size_t>(b)];
            next.next += c.allRoots;
            for (size_t k = 0; k < 256; ++k)
                next.byClass[k] += c.roots[k];
        }
    }

    // Roots and other pixels get their numbers, encoded below 0 so that they are told
    // from the indices still held by the other cells.
#pragma omp parallel for schedule(dynamic, 1) num_threads(teams) if(teams > 1)
    for (int b = 0; b < bands; ++b)
    {
        CBandStart next = starts[static_cast<size_t>(b)];
        const BYTE* cls = classes.Data();
        for (size_t p = pixel(b), end = pixel(b + 1); p < end; ++p)
        {
            const int v = r.cells[p];
            if (v == kRest)
            {
                r.cells[p] = Encode(restNumber);
                continue;
            }
            if (static_cast<size_t>(v) != p)
                continue;
            long long number;
            if (numbering == ERunNumbering::ByClass)
                number = next.byClass[cls[p]]++;
            else
                number = next.next++ + (restNumbered && static_cast<long long>(p) > firstRest ? 1 : 0);
            r.cells[p] = Encode(number);
        }
    }
    // Every other cell follows its links to an encoded number. A cell of another band
    // on the way may meanwhile be given its own number, which is the same region's.
#pragma omp parallel for schedule(dynamic, 1) num_threads(teams) if(teams > 1)
    for (int b = 0; b < bands; ++b)
    {
        for (size_t p = pixel(b), end = pixel(b + 1); p < end; ++p)
        {
            int v = LoadRelaxed(r.cells + p);
            if (v < 0)
                continue;
            do
                v = LoadRelaxed(r.cells + v);
            while (v >= 0);
            StoreRelaxed(r.cells + p, v);
        }
    }
#pragma omp parallel for schedule(static) num_threads(teams) if(teams > 1)
    for (long long p = 0; p < total; ++p)
        r.cells[p] = -r.cells[p] - 1;
    return regions;
}
