// Centre lines put on the middle of their strokes, checked through the centreline
// route against the geometry that drew the strokes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/CVecEngine.h"
#include "engine/CenterlineRoute.h"
#include "imagecore/CxRaster.h"
#include "tests/engine/DrawingPresetOptions.h"
#include "tests/engine/EngineTestRasters.h"

namespace
{
// A butt-capped stroke from a to b: ink where a pixel's centre lies on it (the
// engine puts pixel centres on whole coordinates).
struct Stroke
{
    double ax, ay, bx, by, width;
    int w, h;

    double Length() const { return std::hypot(bx - ax, by - ay); }
    // Signed distance across the axis and position along it from a.
    double Across(double x, double y) const { return ((y - ay) * (bx - ax) - (x - ax) * (by - ay)) / Length(); }
    double Along(double x, double y) const { return ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / Length(); }
    bool Ink(int x, int y) const
    {
        const double along = Along(x, y);
        return along >= 0.0 && along <= Length() && std::fabs(Across(x, y)) <= 0.5 * width;
    }
};

CVecOptions PlainOptions()
{
    CVecOptions o;
    o.VecMode = 0;
    return o;
}
} // namespace

// Thin strokes a few degrees off an axis step sideways a pixel every ten to twenty
// pixels. Each is one straight segment on its axis, at the default options and at the
// Drawing preset's, not a staircase of its pixel rows.
TEST(PlaceOnMiddle, ThinStrokesNearAnAxisBecomeOneSegmentOnTheirAxis)
{
    const Stroke strokes[] = {
        {14.3081, 24.4833, 163.9427, 14.0198, 1.0, 178, 39},  // 4 degrees
        {14.1250, 27.2168, 163.5543, 14.1434, 1.0, 178, 42},  // 5 degrees
        {13.8478, 162.8431, 21.6982, 13.0487, 1.0, 36, 178},  // 87 degrees
        {13.7176, 20.6752, 73.2704, 13.3630, 1.0, 88, 36},    // 7 degrees
        {13.5693, 72.8878, 17.7547, 13.0340, 1.0, 33, 88},    // 86 degrees
    };
    const std::pair<std::string, CVecOptions> optionSets[] = {{"default", PlainOptions()},
                                                              {"Drawing", DrawingOptions()}};
    for (const Stroke& s : strokes)
        for (const auto& [name, options] : optionSets)
        {
            SCOPED_TRACE(name + " stroke from " + std::to_string(s.ax) + "," + std::to_string(s.ay));
            CxRaster image;
            DrawBw(image, s.w, s.h, [&](int x, int y) { return s.Ink(x, y); });
            CVecEngine engine;
            engine.m_options = options;
            VectorizeCenterline(engine, image, {}, nullptr);
            ASSERT_EQ(engine.m_contours.size(), 1u);
            EXPECT_TRUE(engine.m_arcs.empty());
            const CVecCont& c = engine.m_contours.front();
            EXPECT_EQ(c.Size(), 2);
            for (const C2DPoint& p : c.Vector())
                EXPECT_LE(std::fabs(s.Across(p.x, p.y)), 0.25) << p.x << "," << p.y;
        }
}
