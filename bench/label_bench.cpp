// Times region labelling on a synthetic class raster of blocky regions.
//
//   label_bench SIZE CLASSES [--threads N]
//
// Prints: seconds=<s> labels=<n> classes=<n> threads=<n>
#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "engine/CVecEngine.h"

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: label_bench SIZE CLASSES [--threads N]\n");
        return 2;
    }
    const int size = std::atoi(argv[1]);
    const int classes = std::atoi(argv[2]);
    if (size < 1 || classes < 1 || classes > 256)
        return 2;
    if (argc >= 5 && std::string(argv[3]) == "--threads")
        omp_set_num_threads(std::max(1, std::atoi(argv[4])));
    // Rectangles of random class on a random background, 16 to 80 pixels a side.
    CArray2D<BYTE> raster(size, size);
    std::mt19937 rng(5);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            raster(y, x) = static_cast<BYTE>(((x / 37) * 7 + (y / 53) * 13) % classes);
    const long long boxes = static_cast<long long>(size) * size / 1500;
    for (long long b = 0; b < boxes; ++b)
    {
        const int w = 16 + static_cast<int>(rng() % 64), h = 16 + static_cast<int>(rng() % 64);
        const int x0 = static_cast<int>(rng() % size), y0 = static_cast<int>(rng() % size);
        const BYTE v = static_cast<BYTE>(rng() % classes);
        for (int y = y0; y < std::min(size, y0 + h); ++y)
            for (int x = x0; x < std::min(size, x0 + w); ++x)
                raster(y, x) = v;
    }
    CVecEngine engine;
    CArray2D<int> labels;
    const auto t0 = std::chrono::steady_clock::now();
    const int n = engine.LabelRegions(raster, classes, labels, nullptr);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("seconds=%.3f labels=%d classes=%d threads=%d\n", s, n, classes, omp_get_max_threads());
    return 0;
}
