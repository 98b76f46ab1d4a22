// A window's progress callback is not thread-safe: every call must come from the
// thread that started the run, and never from inside a parallel region (where the
// other threads would be waiting on it).
#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "engine/CVecEngine.h"
#include "engine/CenterlineRoute.h"
#include "imagecore/CxRaster.h"
#include "tests/engine/EngineTestRasters.h"

namespace
{
std::thread::id g_caller;
std::atomic<int> g_calls{0};
std::atomic<int> g_wrong{0};

bool CheckingCallback(int)
{
    ++g_calls;
    if (std::this_thread::get_id() != g_caller || omp_in_parallel())
        ++g_wrong;
    return true;
}

// Rows enough for the row-parallel loops and outlines enough for the contour loops:
// a grid of small rings and ticks, with a few long curves.
void DrawBusyImage(CxRaster& image)
{
    DrawBw(image, 640, 480, [](int x, int y) {
        const double cx = (x / 32) * 32 + 16, cy = (y / 32) * 32 + 16;
        const double ring = std::fabs(std::hypot(x - cx, y - cy) - 9.0);
        const double wave = std::fabs(y - 240 - 120 * std::sin(x / 90.0));
        return ring < 1.2 || wave < 1.5 || (x % 32 == 3 && y % 32 < 20);
    });
}

struct CallbackThreadTest : ::testing::Test
{
    void SetUp() override
    {
        g_caller = std::this_thread::get_id();
        g_calls = 0;
        g_wrong = 0;
        saved = omp_get_max_threads();
        omp_set_num_threads(4);
    }
    void TearDown() override { omp_set_num_threads(saved); }
    int saved = 1;
};
} // namespace

TEST_F(CallbackThreadTest, RoutesCallBackOnTheCallingThreadOnly)
{
    CxRaster image;
    DrawBusyImage(image);
    {
        CVecEngine engine;
        engine.m_options.VecMode = 1;
        engine.VectorizeOutline(image, {}, CheckingCallback);
        EXPECT_FALSE(engine.m_contours.empty());
    }
    {
        CVecEngine engine;
        CVecOptions& o = engine.m_options;
        o.VecMode = 0;
        o.IsSmartTrace = true;
        o.MaxGapLen = 3.0;
        o.IsArcRecognize = true;
        o.MinAngle = 0.5;
        o.MinArcLength = 10.0;
        o.IsOrtho = true;
        VectorizeCenterline(engine, image, {}, CheckingCallback);
        EXPECT_FALSE(engine.m_contours.empty());
        EXPECT_FALSE(engine.m_arcs.empty());
    }
    {
        CArray2D<BYTE> classes(image.GetHeight(), image.GetWidth());
        for (int y = 0; y < classes.GetRows(); ++y)
            for (int x = 0; x < classes.GetCols(); ++x)
                classes(y, x) = static_cast<BYTE>(image.GetPixelIndex(x, y) + 2 * ((x / 100) % 3));
        CVecEngine engine;
        CProgress progress;
        progress.Start(1, CheckingCallback);
        CArray2D<int> labels;
        EXPECT_GT(engine.LabelRegions(classes, 256, labels, &progress), 1);
    }
    EXPECT_GT(g_calls.load(), 10);
    EXPECT_EQ(g_wrong.load(), 0);
}
