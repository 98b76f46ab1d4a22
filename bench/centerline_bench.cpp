// Times the centreline route (vectorisation mode 0) stage by stage on a 1-bit image.
//
//   centerline_bench IMAGE [--threads N] [--repeat N] [--speckle PER_MILLE] [--full] [--bezier]
//
// Prints the route's own stage report, then one summary line:
//   total_s=<s> mpx_per_s=<v> noise=<level> contours=<n> points=<n> arcs=<n> threads=<n> digest=<hex>
// --full turns on every optional stage: smart tracing, arc recognition, ortho
// correction and a 1-pixel grid snap; --bezier fits cubic splines (which turns arc
// recognition and ortho correction off). --speckle flips that share of pixels at random (fixed seed) to exercise the noise
// filter. total_s is the best of the repeats and covers the route alone (noise analysis to
// ortho correction), not the image load.
#include <QImage>
#include <QString>

#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "engine/CVecEngine.h"
#include "engine/CenterlineRoute.h"
#include "engine/NoiseLevel.h"
#include "imagecore/CxRaster.h"
#include "raster/QImageToCxRaster.h"

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: centerline_bench IMAGE [--threads N] [--repeat N] [--speckle PER_MILLE] [--full] [--bezier]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    int repeat = 1;
    int speckle = 0;
    bool full = false;
    bool bezier = false;
    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--threads" && i + 1 < argc)
        {
            const int threads = std::atoi(argv[++i]);
            if (threads < 1)
                return Usage();
            omp_set_num_threads(threads);
        }
        else if (arg == "--repeat" && i + 1 < argc)
        {
            repeat = std::atoi(argv[++i]);
            if (repeat < 1)
                return Usage();
        }
        else if (arg == "--full")
            full = true;
        else if (arg == "--bezier")
            bezier = true;
        else if (arg == "--speckle" && i + 1 < argc)
            speckle = std::atoi(argv[++i]);
        else
            return Usage();
    }
    QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull())
    {
        std::fprintf(stderr, "centerline_bench: cannot read %s\n", argv[1]);
        return 1;
    }
    if (image.depth() != 1)
        image = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    CxRaster raster;
    QImageToCxRaster(image, raster);
    if (raster.GetBpp() != 1)
    {
        std::fprintf(stderr, "centerline_bench: out of memory\n");
        return 1;
    }
    if (speckle > 0)
    {
        std::mt19937 rng(12345);
        const long long n = static_cast<long long>(raster.GetWidth()) * raster.GetHeight() * speckle / 1000;
        std::uniform_int_distribution<int> px(0, raster.GetWidth() - 1), py(0, raster.GetHeight() - 1);
        for (long long i = 0; i < n; ++i)
        {
            const int x = px(rng), y = py(rng);
            raster.SetPixelIndex(x, y, static_cast<BYTE>(1 - raster.GetPixelIndex(x, y)));
        }
    }
    double best = 1e100;
    for (int r = 0; r < repeat; ++r)
    {
        CVecEngine engine;
        engine.m_options.VecMode = 0;
        engine.m_options.IsBezier = bezier;
        if (full)
        {
            CVecOptions& o = engine.m_options;
            o.IsSmartTrace = true;
            o.BridgeContLen = 3.0;
            o.DeadEndContLen = 3.0;
            o.MaxGapLen = 3.0;
            o.AzimutBase = 15.0;
            o.MinIsoContLen = 2.0;
            o.IsArcRecognize = true;
            o.MinAngle = 0.5;
            o.MinArcLength = 20.0;
            o.IsOrtho = true;
            o.IsSnapToGrid = true;
            o.GridStep = 1.0;
            engine.m_transform.SetImage(raster.GetWidth(), raster.GetHeight(), 96.0, 96.0, 4);
        }
        const auto t0 = std::chrono::steady_clock::now();
        VectorizeCenterline(engine, raster, {}, nullptr);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, s);
        if (r + 1 < repeat)
            continue;
        std::printf("%s\n", engine.Progress().Report().c_str());
        // A digest of every coordinate, to compare runs with different thread counts.
        long long points = 0;
        unsigned long long digest = 1469598103934665603ULL;
        auto mix = [&digest](double v) {
            unsigned long long bits;
            std::memcpy(&bits, &v, sizeof bits);
            digest = (digest ^ bits) * 1099511628211ULL;
        };
        for (const CVecCont& c : engine.m_contours)
        {
            points += c.Size();
            for (const C2DPoint& p : c.Vector())
            {
                mix(p.x);
                mix(p.y);
            }
        }
        for (const CVecArc& a : engine.m_arcs)
        {
            mix(a.cx);
            mix(a.cy);
            mix(a.radius);
        }
        const double mpx = static_cast<double>(raster.GetWidth()) * raster.GetHeight() / 1e6;
        std::printf("total_s=%.3f mpx_per_s=%.1f noise=%.3f contours=%zu points=%lld arcs=%zu threads=%d "
                    "digest=%016llx\n",
                    best, mpx / best, NoiseLevel(raster), engine.m_contours.size(), points, engine.m_arcs.size(),
                    omp_get_max_threads(), digest);
    }
    return 0;
}
