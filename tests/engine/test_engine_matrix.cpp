#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

#include "engine/CVecEngine.h"
#include "engine/InkRuns.h"
#include "tests/engine/EngineTestRasters.h"

namespace
{
int InkAt(const CVecEngine& e, int x, int y) { return e.Cells()[e.PointToIndex(x, y)] & 1; }

bool FrameIsClear(const CVecEngine& e)
{
    for (int c = 0; c < e.Cols(); ++c)
        if (e.Cells()[c] || e.Cells()[static_cast<CellIndex>(e.Rows() - 1) * e.Cols() + c])
            return false;
    for (int r = 0; r < e.Rows(); ++r)
        if (e.Cells()[static_cast<CellIndex>(r) * e.Cols()] || e.Cells()[static_cast<CellIndex>(r) * e.Cols() + e.Cols() - 1])
            return false;
    return true;
}
} // namespace

TEST(EngineMatrix, InkIsTheDarkerPaletteEntry)
{
    const std::vector<std::string> rows = {"#..#.#.##", ".#.#...#."};
    for (int inkBit : {1, 0})
    {
        CxRaster image;
        MakeBw(image, rows, inkBit);
        CVecEngine e;
        ASSERT_TRUE(e.InitMatrix(image));
        EXPECT_EQ(e.Rows(), 4);
        EXPECT_EQ(e.Cols(), 11);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 9; ++x)
                EXPECT_EQ(InkAt(e, x, y), rows[y][x] == '#' ? 1 : 0) << "ink bit " << inkBit << " at " << x << "," << y;
        EXPECT_TRUE(FrameIsClear(e));
    }
}

TEST(EngineMatrix, EquallyBrightEntriesMakeIndexOneInk)
{
    CxRaster image;
    MakeBw(image, {"#.", ".#"}, 1);
    image.SetPaletteColor(0, static_cast<BYTE>(9), static_cast<BYTE>(9), static_cast<BYTE>(9));
    image.SetPaletteColor(1, static_cast<BYTE>(9), static_cast<BYTE>(9), static_cast<BYTE>(9));
    CVecEngine e;
    ASSERT_TRUE(e.InitMatrix(image));
    EXPECT_EQ(InkAt(e, 0, 0), 1);
    EXPECT_EQ(InkAt(e, 1, 0), 0);
    EXPECT_EQ(InkAt(e, 1, 1), 1);
}

TEST(EngineMatrix, WideRowsExpandEveryBitIncludingThePartialByte)
{
    std::mt19937 rng(7);
    for (int w : {1, 7, 8, 9, 15, 16, 17, 63, 64, 65})
    {
        const auto rows = RandomGrid(rng, w, 3, 50);
        CxRaster image;
        MakeBw(image, rows);
        CVecEngine e;
        ASSERT_TRUE(e.InitMatrix(image));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(InkAt(e, x, y), rows[y][x] == '#' ? 1 : 0) << w;
        EXPECT_TRUE(FrameIsClear(e)) << w;
    }
}

// Blank stretches are passed over a word at a time: single ink pixels at the edges of bytes
// and words, in the first and last row and column, in the partial last byte, with the row's
// padding bits looking like ink, must all come out as the pixels say, under both palettes.
TEST(EngineMatrix, SparseInkAtWordEdgesFillsLikeThePixels)
{
    std::mt19937 rng(31);
    for (int inkBit : {1, 0})
        for (int w : {1, 7, 8, 9, 31, 32, 33, 63, 64, 65, 71, 72, 73, 127, 128, 129, 200})
        {
            const int h = 6;
            std::vector<std::string> rows(h, std::string(static_cast<size_t>(w), '.'));
            for (int x : {0, 7, 8, 15, 56, 63, 64, 71, 72, 127, 128, w - 1})
                if (x < w)
                {
                    rows[0][static_cast<size_t>(x)] = '#';
                    rows[h - 1][static_cast<size_t>(w - 1 - x)] = '#';
                }
            rows[2][static_cast<size_t>(rng() % static_cast<unsigned>(w))] = '#';
            rows[3] = std::string(static_cast<size_t>(w), '#');
            CxRaster image;
            MakeBw(image, rows, inkBit);
            // Bits past the last pixel of each row are no pixels, whatever they hold.
            for (int y = 0; y < h; ++y)
            {
                BYTE* row = image.GetRowUnchecked(y);
                const BYTE pad = static_cast<BYTE>(0xFF >> (w & 7));
                if (w & 7)
                    row[w >> 3] = static_cast<BYTE>(inkBit ? row[w >> 3] | pad : row[w >> 3] & ~pad);
                for (int i = (w + 7) >> 3; i < image.GetRowStride(); ++i)
                    row[i] = inkBit ? 0xFF : 0x00;
            }
            CVecEngine e;
            ASSERT_TRUE(e.InitMatrix(image));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(e.Cells()[e.PointToIndex(x, y)], rows[y][x] == '#' ? 1 : 0)
                        << "width " << w << " ink bit " << inkBit << " at " << x << "," << y;
            EXPECT_TRUE(FrameIsClear(e)) << w;
        }
}

// A second fill of a matrix of the same size (which is kept) holds the second image only,
// whatever the first left in its cells: its ink and the edge marks of its tracing.
TEST(EngineMatrix, ReusedMatrixHoldsOnlyTheNewImage)
{
    std::mt19937 rng(5);
    for (int w : {5, 64, 65, 130})
    {
        CVecEngine e;
        const BYTE* kept = nullptr;
        for (int percent : {60, 3, 0, 100, 10})
        {
            const auto rows = RandomGrid(rng, w, 7, percent);
            CxRaster image;
            MakeBw(image, rows);
            ASSERT_TRUE(e.InitMatrix(image));
            if (kept)
            {
                EXPECT_EQ(e.Cells(), kept) << "the matrix of the same size is reused";
            }
            kept = e.Cells();
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(e.Cells()[e.PointToIndex(x, y)], rows[y][x] == '#' ? 1 : 0)
                        << "width " << w << " ink " << percent << " at " << x << "," << y;
            EXPECT_TRUE(FrameIsClear(e));
            std::vector<CChainCont> chains;
            ASSERT_TRUE(e.DetectOutlines(chains, 0xFFFFFF, 0, false, 1));
        }
    }
}

// Matrices of a huge page or more come in a block of their own, smaller ones from the
// allocator: an engine that changes between the two, or fills the same large matrix again,
// gives each block back the way it was had (the sanitizer build catches a block freed the
// other way) and holds only the current image, frame clear, with no cell left over from
// the last. Sparse ink leaves whole huge pages of such a block untouched: they read zero.
TEST(EngineMatrix, LargeAndSmallMatricesTakeTurnsAndHoldOnlyTheirImage)
{
    std::mt19937 rng(11);
    struct Fill
    {
        int w, h, percent;
    };
    const Fill fills[] = {{1500, 1500, 1}, {40, 30, 50}, {1600, 1400, 2}, {1600, 1400, 0},
                          {1600, 1400, 5}, {1450, 1500, 0}, {33, 1, 100}};
    CVecEngine e;
    for (const Fill& f : fills)
    {
        auto rows = RandomGrid(rng, f.w, f.h, f.percent);
        // Ink only in the last rows as well: the pages above them are never written.
        if (f.percent == 0)
            rows[static_cast<size_t>(f.h - 1)][static_cast<size_t>(f.w / 2)] = '#';
        CxRaster image;
        MakeBw(image, rows);
        ASSERT_TRUE(e.InitMatrix(image));
        ASSERT_EQ(e.Cols(), f.w + 2);
        ASSERT_EQ(e.Rows(), f.h + 2);
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x)
                ASSERT_EQ(e.Cells()[e.PointToIndex(x, y)], rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#' ? 1 : 0)
                    << f.w << " x " << f.h << " at " << x << "," << y;
        EXPECT_TRUE(FrameIsClear(e)) << f.w << " x " << f.h;
        std::vector<CChainCont> chains;
        ASSERT_TRUE(e.DetectOutlines(chains, 0xFFFFFF, 0, false, 1));
    }
    e.Clear();
    EXPECT_EQ(e.Cells(), nullptr);
}

TEST(EngineMatrix, OnePixelRasterGivesThreeByThreeMatrix)
{
    CxRaster image;
    MakeBw(image, {"#"});
    CVecEngine e;
    ASSERT_TRUE(e.InitMatrix(image));
    EXPECT_EQ(e.Rows(), 3);
    EXPECT_EQ(e.Cols(), 3);
    EXPECT_EQ(e.CellCount(), 9);
    EXPECT_EQ(e.Cells()[4], 1);
    EXPECT_TRUE(FrameIsClear(e));
}

TEST(EngineMatrix, OffsetsFollowTheDirectionCodes)
{
    CxRaster image;
    MakeBw(image, {"...", "...", "..."});
    CVecEngine e;
    ASSERT_TRUE(e.InitMatrix(image));
    const CellIndex c = e.Cols();
    const CellIndex expected[8] = {-c - 1, -1, c - 1, c, c + 1, 1, 1 - c, -c};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(e.Offset(k), expected[k]);
    // Directions out of range are taken modulo 8, negative ones included.
    EXPECT_EQ(e.Offset(-1), expected[7]);
    EXPECT_EQ(e.Offset(9), expected[1]);
    const CIntPoint p = e.IndexToPoint(e.PointToIndex(2, 1));
    EXPECT_EQ(p, CIntPoint(2, 1));
}

TEST(EngineMatrix, NeighbourCodesAndDirectedCodes)
{
    CxRaster image;
    MakeBw(image, {"#.#", ".#.", "#.#"});
    CVecEngine e;
    ASSERT_TRUE(e.InitMatrix(image));
    const CellIndex centre = e.PointToIndex(1, 1);
    EXPECT_EQ(e.NeighbourCode(centre), 0x55);  // the four corners: codes 0, 2, 4, 6
    EXPECT_EQ(e.NeighbourCodeFrom(CMatrixPos(centre, 1)), 0x55 | 0x20);
}

TEST(EngineMatrix, LayerIsCappedAt31)
{
    BYTE cell = 3;
    CMatrixCell::SetLayer(cell, 40);
    EXPECT_EQ(CMatrixCell::Layer(cell), 31);
    EXPECT_EQ(cell & 7, 3);
    CMatrixCell::SetLayer(cell, 5);
    EXPECT_EQ(CMatrixCell::Layer(cell), 5);
}

TEST(EngineMatrix, ColourMissingFromThePaletteGivesNoInk)
{
    CxRaster image;
    image.Create(4, 3, 8, 0);
    image.SetGrayPalette();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            image.SetPixelIndexUnchecked(x, y, static_cast<BYTE>(x == y ? 200 : 10));
    CVecEngine e;
    RGBQUAD missing = {1, 2, 3, 0};
    ASSERT_TRUE(e.InitMatrixFromColor(image, missing));
    for (CellIndex i = 0; i < e.CellCount(); ++i)
        EXPECT_EQ(e.Cells()[i], 0);
    RGBQUAD grey200 = {200, 200, 200, 0};
    ASSERT_TRUE(e.InitMatrixFromColor(image, grey200));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(InkAt(e, x, y), x == y ? 1 : 0);
}

TEST(EngineMatrix, GreyThresholdMakesDarkerPixelsInk)
{
    CxRaster image;
    image.Create(3, 1, 8, 0);
    image.SetGrayPalette();
    image.SetPixelIndexUnchecked(0, 0, 10);
    image.SetPixelIndexUnchecked(1, 0, 100);
    image.SetPixelIndexUnchecked(2, 0, 101);
    CVecEngine e;
    ASSERT_TRUE(e.InitMatrixFromGray(image, 101));
    EXPECT_EQ(InkAt(e, 0, 0), 1);
    EXPECT_EQ(InkAt(e, 1, 0), 1);
    EXPECT_EQ(InkAt(e, 2, 0), 0);
}

TEST(EngineMatrix, LabelMatrixFrameHasMinusOneAndThreeEdgeMarks)
{
    CxRaster image;
    image.Create(3, 2, 8, 0);
    image.SetGrayPalette();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.SetPixelIndexUnchecked(x, y, static_cast<BYTE>(x + 3 * y));
    CVecEngine e;
    ASSERT_TRUE(e.InitLabelMatrix(image));
    const int* labels = e.LabelMap();
    ASSERT_NE(labels, nullptr);
    const int rows = e.Rows(), cols = e.Cols();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            const CellIndex i = static_cast<CellIndex>(r) * cols + c;
            const bool frame = r == 0 || c == 0 || r == rows - 1 || c == cols - 1;
            if (!frame)
            {
                EXPECT_EQ(labels[i], (c - 1) + 3 * (r - 1));
                EXPECT_EQ(e.Cells()[i], 0);
                continue;
            }
            EXPECT_EQ(labels[i], -1);
            const BYTE m = e.Cells()[i];
            if (r == 0 && c > 0 && c < cols - 1)
            {
                EXPECT_EQ(m, 0x10 | 0x40 | 0x80);
            }
            if (r == rows - 1 && c > 0 && c < cols - 1)
            {
                EXPECT_EQ(m, 0x10 | 0x20 | 0x40);
            }
            if (c == 0 && r > 0 && r < rows - 1)
            {
                EXPECT_EQ(m, 0x10 | 0x20 | 0x80);
            }
            if (c == cols - 1 && r > 0 && r < rows - 1)
            {
                EXPECT_EQ(m, 0x20 | 0x40 | 0x80);
            }
        }
}

TEST(EngineMatrix, ReadBackImagesAndLayerRaster)
{
    CxRaster image;
    MakeBw(image, {"##.", ".#."});
    CVecEngine e;
    ASSERT_TRUE(e.InitMatrix(image));
    BYTE* cells = e.Cells();
    cells[e.PointToIndex(0, 0)] = 3 | (4 << 3);
    cells[e.PointToIndex(1, 0)] = 2 | (2 << 3);
    CArray2D<BYTE> layers;
    e.GetLayerRaster(layers);
    ASSERT_EQ(layers.GetRows(), 2);
    ASSERT_EQ(layers.GetCols(), 3);
    EXPECT_EQ(layers(0, 0), 4);
    EXPECT_EQ(layers(0, 1), 2);
    CxRaster kept, ink, peeled;
    ASSERT_TRUE(e.KeptToImage(kept));
    ASSERT_TRUE(e.InkToImage(ink));
    ASSERT_TRUE(e.PeeledToImage(peeled));
    EXPECT_EQ(kept.GetPixelIndex(0, 0), 1);
    EXPECT_EQ(kept.GetPixelIndex(1, 0), 0);
    EXPECT_EQ(ink.GetPixelIndex(0, 0), 1);
    EXPECT_EQ(ink.GetPixelIndex(1, 0), 0);
    EXPECT_EQ(ink.GetPixelIndex(1, 1), 1);
    EXPECT_EQ(peeled.GetPixelIndex(1, 0), 1);
    EXPECT_EQ(peeled.GetPixelIndex(1, 1), 0);
}

TEST(EngineMatrix, NonBlackAndWhiteImageGivesAnEmptyFrame)
{
    CxRaster image;
    image.Create(5, 5, 24, 0);
    CVecEngine e;
    EXPECT_TRUE(e.InitMatrix(image));
    EXPECT_EQ(e.Rows(), 2);
    EXPECT_EQ(e.Cols(), 2);
}

TEST(EngineMatrix, SizesBeyondIntegerIndexingAreRefused)
{
    CVecEngine e;
    EXPECT_FALSE(e.AllocMatrix(2147483647, 1));
    EXPECT_EQ(e.Rows(), 0);
    EXPECT_EQ(e.Cells(), nullptr);
    EXPECT_FALSE(e.AllocMatrix(-1, 3));
    ASSERT_TRUE(e.AllocMatrix(3, 2));
    EXPECT_EQ(e.CellCount(), 20);
    // Cell indices are pointer-sized: the last cell of a matrix too large for int
    // indices still has its own index.
    EXPECT_EQ(sizeof(CellIndex), sizeof(void*));
}

TEST(EngineMatrix, LayersImageAndDump)
{
    CxRaster image;
    MakeBw(image, {"#."});
    CVecEngine e;
    ASSERT_TRUE(e.InitMatrix(image));
    e.Cells()[e.PointToIndex(0, 0)] = 3 | (5 << 3);
    CxRaster layers;
    ASSERT_TRUE(e.LayersToImage(layers, 60));
    EXPECT_EQ(layers.GetBpp(), 8);
    EXPECT_EQ(layers.GetPixelIndex(0, 0), (60 * 5) % 256);
    EXPECT_EQ(layers.GetPixelIndex(1, 0), 0);
    const std::string path = ::testing::TempDir() + "engine_matrix_dump.txt";
    e.DumpMatrix(path.c_str(), nullptr);
    FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[512] = {};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    std::fclose(f);
    EXPECT_NE(std::string(line).find("(  1:  1) 5:0:1:1 "), std::string::npos) << line;
    e.DumpMatrix("/nonexistent-dir/x.txt", nullptr);  // cannot open: writes nothing, no crash
}

TEST(EngineMatrix, LayerImageScaleWrapsWithoutOverflow)
{
    CxRaster image;
    MakeBw(image, {"#"});
    CVecEngine e;
    ASSERT_TRUE(e.InitMatrix(image));
    CMatrixCell::SetLayer(e.Cells()[e.PointToIndex(0, 0)], 31);
    CxRaster layers;
    ASSERT_TRUE(e.LayersToImage(layers, 2147483647));
    // 31 * (2^31 - 1) = 31 * 2^31 - 31, which is -31, or 225, modulo 256.
    EXPECT_EQ(layers.GetPixelIndex(0, 0), 225);
    ASSERT_TRUE(e.LayersToImage(layers, -1));
    EXPECT_EQ(layers.GetPixelIndex(0, 0), 225);
}

// The scan for the ends of runs skips words of paper and of solid ink: from every start, in
// rows of runs whose lengths straddle a word and four words, with edge marks in the other
// bits of the cells, it stops where a cell-by-cell walk does, and never reads past the end.
TEST(EngineMatrix, RunScanStopsWhereACellWalkDoes)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 40; ++round)
    {
        std::vector<BYTE> row;
        bool ink = round % 2 == 0;
        while (row.size() < 300)
        {
            static const int kLengths[] = {1, 7, 8, 9, 31, 32, 33, 39, 40, 41, 64, 95, 97};
            const int n = kLengths[rng() % 13];
            for (int i = 0; i < n; ++i)
                row.push_back(static_cast<BYTE>((ink ? 1 : 0) | ((rng() % 16) << 4)));
            ink = !ink;
        }
        const CellIndex end = static_cast<CellIndex>(row.size());
        // Only [0, end) is handed over: anything read beyond it shows under the sanitizer.
        const auto cells = std::make_unique<BYTE[]>(row.size());
        std::copy(row.begin(), row.end(), cells.get());
        for (bool wanted : {false, true})
            for (CellIndex p = 0; p <= end; ++p)
            {
                CellIndex walk = p;
                while (walk < end && ((cells[walk] & 1) != 0) == wanted)
                    ++walk;
                ASSERT_EQ(ink_runs::SkipWhile(cells.get(), p, end, wanted), walk)
                    << "round " << round << " from " << p << " ink " << wanted;
            }
    }
}
