// The centreline route cleans its matrix before thinning (a dent filled, a noisy page
// smoothed by a majority vote); the lines it writes must still keep to the ink of the
// image the caller gave, not to the paper the cleaning inked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "engine/CVecEngine.h"
#include "engine/CenterlineRoute.h"
#include "engine/ImageInk.h"
#include "engine/KeepOnInk.h"
#include "engine/StrokeCheck.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"
#include "imagecore/CxRaster.h"
#include "tests/engine/EngineTestRasters.h"
#include "tests/engine/InkGrid.h"

namespace
{
// A 1-px drawing whose paper pixel (5, 5) has ink on five neighbours in a row: the
// cleaning fills it, and a line traced over the filled matrix ran 0.53 px from the
// drawn ink at (5.68, 5.00).
const std::vector<std::string> kDent = {
    ".....#....", "......#...", "..#....#..", "##.#..#...", "....##....", "....#.....",
    "....##....", ".....##...", "....#..#..", "...#.##.##", "..#.#.....",
};

// A noisy stretch of one colour ('a') with two other colours; the route's majority vote
// inks paper of the 'a' layer where five of nine pixels are 'a'.
const std::vector<std::string> kNoisyColour = {
    "aaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaaaaa",
    "aaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaaaaa", "aaaaaaaa...aaaaaaaaa",
    "aaaaaa...abaaaaaaaaa", "aaaaaaaa.....aaaaa.a", "aaaaaaaaaaaaaaaaaa.a", "aaaaaaaaaaaaaaaaa..a",
    "aaaaaaaaaaaaaaaabbba", "bbaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaaaaa",
    "aaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaaaaa",
};

// Distance from p to the nearest square of a pixel holding `ink` in the rows.
double OffInk(const std::vector<std::string>& rows, char ink, const C2DPoint& p)
{
    double best = 1e9;
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == ink)
                best = std::min(best, std::hypot(std::max(0.0, std::fabs(p.x - x) - 0.5),
                                                 std::max(0.0, std::fabs(p.y - y) - 0.5)));
    return best;
}

C2DPoint Cubic(const C2DPoint* q, double t)
{
    const double u = 1.0 - t;
    return q[0] * (u * u * u) + q[1] * (3 * u * u * t) + q[2] * (3 * u * t * t) + q[3] * (t * t * t);
}

// Every point a contour draws (segments, or Bezier spans), 400 samples a piece.
void ForEachDrawnPoint(const CVecCont& c, const std::function<void(const C2DPoint&)>& visit)
{
    if (c.Size() == 1)
        visit(c[0]);
    const bool spline = c.IsSpline() && c.Ctrl().size() == 2 * static_cast<size_t>(c.Size() - 1);
    for (int k = 0; k + 1 < c.Size(); ++k)
    {
        const size_t j = 2 * static_cast<size_t>(k);
        const C2DPoint q[4] = {c[k], spline ? c.Ctrl()[j] : c[k], spline ? c.Ctrl()[j + 1] : c[k + 1], c[k + 1]};
        for (int i = 0; i <= 400; ++i)
            visit(spline ? Cubic(q, i / 400.0) : c[k] + (c[k + 1] - c[k]) * (i / 400.0));
    }
}

void ForEachDrawnPoint(const CVecArc& a, const std::function<void(const C2DPoint&)>& visit)
{
    const double sweep = a.GetSweepAngle();
    const int n = std::max(1, static_cast<int>(std::ceil(a.radius * sweep * 64)));
    for (int i = 0; i <= n; ++i)
        visit(a.PointAtAngle(a.start + sweep * i / n));
}

CVecOptions CentreOptions(double tolerance, bool bezier, bool arcs)
{
    CVecOptions o;
    o.VecMode = 0;
    o.IsSmooth = true;
    o.SmoothTolerance = tolerance;
    o.IsBezier = bezier;
    o.IsArcRecognize = arcs;
    o.MinArcLength = 25.0;
    return o;
}
} // namespace

TEST(ImageInk, ReadsEveryPixelOfEitherPaletteInPlace)
{
    // 11 wide: the last byte of each row holds padding after three pixels.
    const std::vector<std::string> rows = {"#.#..##...#", ".#.##..###.", "##########.", "..........#"};
    for (int inkBit : {1, 0})
    {
        SCOPED_TRACE(inkBit);
        CxRaster image;
        MakeBw(image, rows, inkBit);
        const CImageInk ink(image);
        ASSERT_FALSE(ink.Empty());
        ASSERT_EQ(ink.Width(), 11);
        ASSERT_EQ(ink.Height(), 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 11; ++x)
                EXPECT_EQ(ink.At(x, y), rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#') << x << "," << y;
    }
    EXPECT_TRUE(CImageInk(CxRaster()).Empty());
    EXPECT_TRUE(CImageInk(CxRaster(8, 8, 8)).Empty());
}

TEST(ImageInk, StrokeCheckCountsOnlyInkTheImageHasToo)
{
    // The cleaned matrix: the dent filled. The image: as drawn.
    std::vector<std::string> cleaned = kDent;
    cleaned[5][5] = '#';
    const CInkGrid matrix(cleaned);
    CxRaster image, small;
    MakeBw(image, kDent);
    MakeBw(small, {"##", "##"});
    const CImageInk drawn(image), other(small);
    const CStrokeCheck onMatrix = matrix.Check();
    const CStrokeCheck onDrawn = onMatrix.AlsoInkOf(drawn);
    const CStrokeCheck mismatched = onMatrix.AlsoInkOf(other);
    for (int y = -1; y <= matrix.h; ++y)
        for (int x = -1; x <= matrix.w; ++x)
        {
            const bool inside = x >= 0 && y >= 0 && x < matrix.w && y < matrix.h;
            const bool both = inside && matrix.At(x, y) && kDent[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#';
            EXPECT_EQ(onDrawn.IsInk(x, y), both) << x << "," << y;
            EXPECT_EQ(onDrawn.IsInkAt(C2DPoint(x + 0.3, y - 0.3)), both) << x << "," << y;
            // An image of another size says nothing: the matrix alone judges.
            EXPECT_EQ(mismatched.IsInk(x, y), inside && matrix.At(x, y)) << x << "," << y;
        }
}

TEST(ImageInk, FinalCheckMendsALineOverTheFilledDent)
{
    std::vector<std::string> cleaned = kDent;
    cleaned[5][5] = '#';
    const CInkGrid matrix(cleaned);
    CxRaster image;
    MakeBw(image, kDent);
    const CImageInk drawn(image);
    CVecCont line;
    line.push_back(C2DPoint(6, 3));
    line.push_back(C2DPoint(5.3105, 7.3621));
    line.UpdateBox();
    // On the cleaned matrix the line keeps within the bound; over the drawn paper at
    // (6, 5) it does not, and is routed along the drawn ink.
    EXPECT_TRUE(SegmentKeepsToInk(line[0], line[1], matrix.Check()));
    std::list<CVecCont> contours = {line};
    std::vector<CVecArc> arcs;
    KeepPiecesOnInk(contours, arcs, matrix.Check().AlsoInkOf(drawn));
    ASSERT_FALSE(contours.empty());
    EXPECT_EQ(contours.front()[0], line[0]);
    EXPECT_EQ(contours.back()[contours.back().Size() - 1], line[1]);
    double worst = 0.0;
    for (const CVecCont& c : contours)
        ForEachDrawnPoint(c, [&](const C2DPoint& p) { worst = std::max(worst, OffInk(kDent, '#', p)); });
    EXPECT_LE(worst, 0.5);
}

TEST(ImageInk, CentreLinesKeepToTheImagesInkWhereTheRouteCleanedIt)
{
    struct Case
    {
        const char* name;
        const std::vector<std::string>* rows;
        bool colour;
        double tolerance;
        bool bezier;
        bool arcs;
    };
    const Case cases[] = {
        {"dent filled", &kDent, false, 1.5, false, true},
        {"dent filled, Bezier", &kDent, false, 1.5, true, false},
        {"noisy colour layer", &kNoisyColour, true, 1.4375, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::string>& rows = *c.rows;
        const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
        const char ink = c.colour ? 'a' : '#';
        CxRaster image;
        std::vector<RGBQUAD> colours;
        if (c.colour)
        {
            // 'a' white, 'b' black, anything else blue (not vectorised).
            image.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 4, 0);
            image.SetPaletteColor(0, static_cast<BYTE>(255), static_cast<BYTE>(255), static_cast<BYTE>(255));
            image.SetPaletteColor(1, static_cast<BYTE>(0), static_cast<BYTE>(0), static_cast<BYTE>(0));
            image.SetPaletteColor(2, static_cast<BYTE>(0), static_cast<BYTE>(0), static_cast<BYTE>(255));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const char v = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                    image.SetPixelIndex(x, y, static_cast<BYTE>(v == 'a' ? 0 : v == 'b' ? 1 : 2));
                }
            colours = {image.GetPaletteColor(0), image.GetPaletteColor(1)};
        }
        else
        {
            MakeBw(image, rows);
        }
        CVecEngine engine;
        engine.m_options = CentreOptions(c.tolerance, c.bezier, c.arcs);
        VectorizeCenterline(engine, image, colours, nullptr);
        ASSERT_FALSE(engine.m_contours.empty());
        // Only the lines of the colour drawn as `ink` are judged against it.
        const COLORREF judged = c.colour ? 0xFFFFFF : 0;
        int judgedPieces = 0;
        double worst = 0.0;
        C2DPoint at;
        auto measure = [&](const C2DPoint& p) {
            const double off = OffInk(rows, ink, p);
            if (off > worst)
                worst = off, at = p;
        };
        for (const CVecCont& piece : engine.m_contours)
            if (piece.color == judged)
                ++judgedPieces, ForEachDrawnPoint(piece, measure);
        for (const CVecArc& arc : engine.m_arcs)
            if (arc.color == judged)
                ++judgedPieces, ForEachDrawnPoint(arc, measure);
        EXPECT_GT(judgedPieces, 0);
        EXPECT_LE(worst, 0.5) << "at " << at.x << "," << at.y;
    }
}
