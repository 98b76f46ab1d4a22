// An allocation that fails on one of the engine's threads must reach the caller of the run
// as std::bad_alloc, whichever parallel loop it falls in, instead of ending the program
// (an exception that leaves an OpenMP region calls std::terminate). This program replaces
// the global operator new so that the Nth allocation made on a worker thread inside a
// parallel region fails.
#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "engine/CVecEngine.h"
#include "engine/CenterlineRoute.h"
#include "imagecore/CxRaster.h"
#include "tests/engine/EngineTestRasters.h"

namespace
{
// The count of worker-thread allocations left before one fails; below zero, none fails.
std::atomic<long long> g_countdown{-1};
std::atomic<int> g_failed{0};

void* Allocate(std::size_t size)
{
    if (g_countdown.load(std::memory_order_relaxed) >= 0 && omp_in_parallel() && omp_get_thread_num() != 0 &&
        g_countdown.fetch_sub(1) == 0)
    {
        ++g_failed;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept
{
    try
    {
        return Allocate(size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace
{
// Rows enough for the row-parallel loops and outlines and lines enough for the contour
// loops, with long curves whose outlines are shared out in chunks.
void DrawBusyImage(CxRaster& image)
{
    DrawBw(image, 720, 540, [](int x, int y) {
        const double cx = (x / 30) * 30 + 15, cy = (y / 30) * 30 + 15;
        const double ring = std::fabs(std::hypot(x - cx, y - cy) - 8.0);
        const double wave = std::fabs(y - 270 - 200 * std::sin(x / 70.0));
        return ring < 1.2 || wave < 1.5 || (x % 30 == 3 && y % 30 < 18) || (x + 2 * y) % 157 < 2;
    });
}

size_t VectorsOf(int mode, const CxRaster& picture)
{
    CxRaster image;
    image.Copy(picture);
    CVecEngine engine;
    CVecOptions& o = engine.m_options;
    o.VecMode = mode;
    o.IsSmartTrace = true;
    o.IsArcRecognize = true;
    o.MinAngle = 0.5;
    o.MinArcLength = 10.0;
    if (mode == 0)
        VectorizeCenterline(engine, image, {}, nullptr);
    else
        engine.VectorizeOutline(image, {}, nullptr);
    return engine.m_contours.size() + engine.m_arcs.size();
}

struct ThreadFailureTest : ::testing::Test
{
    void SetUp() override
    {
        saved = omp_get_max_threads();
        omp_set_num_threads(4);
    }
    void TearDown() override
    {
        g_countdown = -1;
        omp_set_num_threads(saved);
    }
    int saved = 1;
};
} // namespace

TEST_F(ThreadFailureTest, AllocationFailingOnAThreadReachesTheCaller)
{
    CxRaster image;
    DrawBusyImage(image);
    for (const int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        const size_t vectors = VectorsOf(mode, image);
        ASSERT_GT(vectors, 300u);
        int thrown = 0;
        for (const long long after : {0LL, 3LL, 20LL, 100LL, 500LL, 3000LL, 15000LL})
        {
            SCOPED_TRACE(after);
            g_failed = 0;
            g_countdown = after;
            bool threw = false;
            try
            {
                VectorsOf(mode, image);
            }
            catch (const std::bad_alloc&)
            {
                threw = true;
            }
            g_countdown = -1;
            EXPECT_EQ(threw, g_failed > 0);
            thrown += threw ? 1 : 0;
        }
        EXPECT_GE(thrown, 4);
        // Nothing of the failed runs stays behind in the engine's thread-local work.
        EXPECT_EQ(VectorsOf(mode, image), vectors);
    }
}
