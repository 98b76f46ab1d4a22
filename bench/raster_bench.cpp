// Times the Qt image conversions, the black-and-white conversions, despeckle and one
// morphology pass on a synthetic scan.
//
//   raster_bench [MEGAPIXELS]      (default 100)
//
// Prints one line per operation: name, seconds and megapixels per second.
#include <QImage>

#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "imagecore/CxRaster.h"
#include "raster/CxRasterToQImage.h"
#include "raster/DespeckleBW.h"
#include "raster/ErodeDilateStep.h"
#include "raster/QImageToCxRaster.h"
#include "raster/ThresholdToBW.h"

namespace {

// Runs the callable once between two steady-clock readings and prints its name, the elapsed
// seconds and megapixels divided by those seconds.
void Time(const char* name, double megapixels, const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-28s %8.3f s %9.1f Mpx/s\n", name, s, megapixels / s);
}

}  // namespace

int main(int argc, char** argv) {
  const double megapixels = argc > 1 ? std::atof(argv[1]) : 100.0;
  // The side is the square root rounded down, so the measured size can fall short of the request:
  // 50 Mpx gives side 7071, and 7071 × 7071 = 49,999,041 pixels, or 49.999 Mpx.
  const int side = static_cast<int>(std::sqrt(megapixels * 1e6));
  const double mpx = static_cast<double>(side) * side / 1e6;
  std::printf("image %d x %d (%.1f Mpx)\n", side, side, mpx);
  QImage scan(side, side, QImage::Format_RGB32);
  for (int y = 0; y < side; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(scan.scanLine(y));
    for (int x = 0; x < side; ++x) {
      // Alternating blocks 37 pixels wide and 53 tall: odd blocks are light (230), even ones dark
      // with a texture of 30 to 69. For example, (0,0) gives 30 and (37,0) gives 230.
      const int v = ((x / 37 + y / 53) % 2) ? 230 : 30 + (x * 7 + y * 3) % 40;
      row[x] = qRgb(v, v, v);
    }
  }
  QImage bw;
  Time("ThresholdToBW brightness", mpx, [&] { ThresholdToBW(scan, bw, 128, BWBrightness); });
  Time("ThresholdToBW gradient", mpx, [&] { ThresholdToBW(scan, bw, 40, BWGradient); });
  // The timed part also includes PrepareBWImage, so this figure covers preparing bw as well as
  // filtering.
  Time("AdaptiveThresholdQImage 21", mpx, [&] {
    bw = PrepareBWImage(scan);
    AdaptiveThresholdQImage(scan, 21, 0.06f, bw);
  });
  CxRaster colour;
  Time("QImageToCxRaster RGB32", mpx, [&] { QImageToCxRaster(scan, colour); });
  Time("CxRasterToQImage 24-bit", mpx, [&] { CxRasterToQImage(colour, scan); });
  Time("ErodeDilateStep 24-bit +3", mpx, [&] { ErodeDilateStep(colour, 3); });
  colour.Destroy();
  CxRaster mono;
  // bw holds the adaptive threshold's result here, because that was the last call to write it.
  Time("QImageToCxRaster Mono", mpx, [&] { QImageToCxRaster(bw, mono); });
  Time("DespeckleBW r=1", mpx, [&] { DespeckleBW(mono, 1, 0.3); });
  Time("ErodeDilateStep 1-bit -3", mpx, [&] { ErodeDilateStep(mono, -3); });
  QImage back;
  Time("CxRasterToQImage 1-bit", mpx, [&] { CxRasterToQImage(mono, back); });
  return 0;
}
