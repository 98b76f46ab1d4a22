// Times region labelling on a synthetic class raster: blocky regions, or with --photo
// the classes of a photo-like image (soft shapes at two scales plus pixel noise, cut
// into classes of about equal area), whose class borders are ragged and full of
// one-pixel regions as in a colour-reduced photograph.
//
//   label_bench SIZE CLASSES [--threads N] [--photo]
//
// Prints: seconds=<s> cpu=<s> labels=<n> classes=<n> threads=<n> (cpu: all threads)
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "engine/CVecEngine.h"

namespace
{
// Rectangles of random class on a background of stripes, 16 to 80 pixels a side.
void MakeBlocks(CArray2D<BYTE>& raster, int classes)
{
    const int size = raster.GetRows();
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
}

// Random values on a grid of `cell` pixels, interpolated bilinearly.
struct CSoftNoise
{
    int cell, n;
    std::vector<float> grid;
    CSoftNoise(int size, int c, std::mt19937& rng) : cell(c), n(size / c + 2), grid(static_cast<size_t>(n) * n)
    {
        std::normal_distribution<float> normal;
        for (float& g : grid)
            g = normal(rng);
    }
    float At(int y, int x) const
    {
        const int i = y / cell, j = x / cell;
        const float fy = static_cast<float>(y % cell) / cell, fx = static_cast<float>(x % cell) / cell;
        const float* r0 = &grid[static_cast<size_t>(i) * n + j];
        const float* r1 = r0 + n;
        return (r0[0] * (1 - fx) + r0[1] * fx) * (1 - fy) + (r1[0] * (1 - fx) + r1[1] * fx) * fy;
    }
};

void MakePhoto(CArray2D<BYTE>& raster, int classes)
{
    const int size = raster.GetRows();
    std::mt19937 rng(5);
    const CSoftNoise shapes(size, 100, rng), detail(size, 25, rng);
    std::normal_distribution<float> grain(0.0f, 0.04f);
    std::vector<float> value(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            value[static_cast<size_t>(y) * size + x] = shapes.At(y, x) + 0.35f * detail.At(y, x) + grain(rng);
    std::vector<float> sample;
    for (size_t p = 0; p < value.size(); p += 97)
        sample.push_back(value[p]);
    std::sort(sample.begin(), sample.end());
    std::vector<float> cuts;
    for (int k = 1; k < classes; ++k)
        cuts.push_back(sample[sample.size() * static_cast<size_t>(k) / static_cast<size_t>(classes)]);
    for (size_t p = 0; p < value.size(); ++p)
        raster.Data()[p] = static_cast<BYTE>(std::upper_bound(cuts.begin(), cuts.end(), value[p]) - cuts.begin());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: label_bench SIZE CLASSES [--threads N] [--photo]\n");
        return 2;
    }
    const int size = std::atoi(argv[1]);
    const int classes = std::atoi(argv[2]);
    if (size < 1 || classes < 1 || classes > 256)
        return 2;
    bool photo = false;
    for (int a = 3; a < argc; ++a)
    {
        if (std::string(argv[a]) == "--threads" && a + 1 < argc)
            omp_set_num_threads(std::max(1, std::atoi(argv[++a])));
        else if (std::string(argv[a]) == "--photo")
            photo = true;
    }
    CArray2D<BYTE> raster(size, size);
    if (photo)
        MakePhoto(raster, classes);
    else
        MakeBlocks(raster, classes);
    CVecEngine engine;
    CArray2D<int> labels;
    const std::clock_t c0 = std::clock();
    const auto t0 = std::chrono::steady_clock::now();
    const int n = engine.LabelRegions(raster, classes, labels, nullptr);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    std::printf("seconds=%.3f cpu=%.3f labels=%d classes=%d threads=%d\n", s, cpu, n, classes, omp_get_max_threads());
    return 0;
}
