// Times the vectorisation routes on a 1-bit image file.
//
//   vectorize_bench IMAGE [--mode 0|1] [--threads N]
//
// Prints the time of each stage, then one summary line:
//   total_s=<s> mpx_per_s=<v> contours=<n> points=<n> peak_mib=<m>
// where total_s covers the route alone and peak_mib is the resident-memory peak
// reached during the route beyond what was resident before it (image included).
#include <QImage>
#include <QString>

#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/CVecEngine.h"
#include "imagecore/CxRaster.h"

namespace
{
double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// A field of /proc/self/status in kB, or -1.
long long StatusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0)
            return std::atoll(line.c_str() + n);
    return -1;
}

// Starts a fresh peak-resident measurement (Linux: writing 5 to clear_refs resets
// VmHWM to the current resident size).
void ResetPeak()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
}

// The Qt 1-bit image as a bottom-up CxRaster: both pack the leftmost pixel in the
// most significant bit, so rows are copied whole, in reverse order.
bool ToRaster(const QImage& mono, CxRaster& raster)
{
    const int w = mono.width(), h = mono.height();
    if (!raster.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 1, 0))
        return false;
    for (int i = 0; i < 2; ++i)
    {
        const QRgb c = i < mono.colorCount() ? mono.color(i) : (i ? 0xFFFFFFFFu : 0xFF000000u);
        raster.SetPaletteColor(static_cast<DWORD>(i), static_cast<BYTE>(qRed(c)), static_cast<BYTE>(qGreen(c)),
                               static_cast<BYTE>(qBlue(c)));
    }
    const size_t bytes = static_cast<size_t>((w + 7) / 8);
    for (int y = 0; y < h; ++y)
        std::memcpy(raster.GetRowUnchecked(h - 1 - y), mono.constScanLine(y), bytes);
    return true;
}

int Usage()
{
    std::fprintf(stderr, "usage: vectorize_bench IMAGE [--mode 0|1] [--threads N]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const char* path = argv[1];
    int mode = 1;
    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--mode" && i + 1 < argc)
            mode = std::atoi(argv[++i]);
        else if (arg == "--threads" && i + 1 < argc)
        {
            const int threads = std::atoi(argv[++i]);
            if (threads < 1)
                return Usage();
            omp_set_num_threads(threads);
        }
        else
            return Usage();
    }
    if (mode != 0 && mode != 1)
        return Usage();

    auto t0 = std::chrono::steady_clock::now();
    QImage image(QString::fromLocal8Bit(path));
    if (image.isNull())
    {
        std::fprintf(stderr, "vectorize_bench: cannot read %s\n", path);
        return 1;
    }
    if (image.depth() != 1)
    {
        std::fprintf(stderr, "vectorize_bench: %s has %d bits per pixel; a black-and-white (1-bit) image is needed\n",
                     path, image.depth());
        return 1;
    }
    if (image.format() != QImage::Format_Mono)
        image = image.convertToFormat(QImage::Format_Mono);
    std::printf("load: %.3f s (%d x %d)\n", Seconds(t0), image.width(), image.height());

    t0 = std::chrono::steady_clock::now();
    CxRaster raster;
    if (!ToRaster(image, raster))
    {
        std::fprintf(stderr, "vectorize_bench: cannot hold the raster: %s\n", raster.GetLastErrorText());
        return 1;
    }
    image = QImage();
    std::printf("convert: %.3f s\n", Seconds(t0));

    if (mode == 0)
    {
        std::printf("the centreline route (mode 0) is not available yet\n");
        return 2;
    }

    CVecEngine engine;
    engine.m_options.VecMode = mode;
    ResetPeak();
    const long long baseKb = StatusKb("VmRSS:");
    t0 = std::chrono::steady_clock::now();
    engine.VectorizeOutline(raster, {}, nullptr);
    const double total = Seconds(t0);
    const long long peakKb = StatusKb("VmHWM:");

    const auto& names = engine.m_progress.Names();
    const auto& times = engine.m_progress.Times();
    for (size_t i = 0; i < names.size() && i < times.size(); ++i)
        std::printf("%s: %s\n", names[i].c_str(), times[i].c_str());
    long long points = 0;
    for (const CVecCont& c : engine.m_contours)
        points += static_cast<long long>(c.size());
    const double mpx = static_cast<double>(raster.GetWidth()) * raster.GetHeight() / 1e6;
    const double peakMib = baseKb >= 0 && peakKb >= 0 ? (peakKb - baseKb) / 1024.0 : -1.0;
    std::printf("total_s=%.3f mpx_per_s=%.1f contours=%zu points=%lld peak_mib=%.1f\n", total, mpx / total,
                engine.m_contours.size(), points, peakMib);
    return 0;
}
