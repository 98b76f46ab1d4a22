// Times one raster preparation command on an image file the way the document's dialog runs
// it, with the dialog's default settings: the copy into a raster, the filter and the copy
// back are timed apart, in wall and CPU seconds, and a hash of the result's pixels lets runs
// of two builds be compared.
//
//   prep_bench COMMAND IMAGE [OUTPUT]
//
// COMMAND: despeckle spots dilate erode open close bw-brightness bw-gradient bw-adaptive
//          gaussian canny colours segment smartblur mediancut
//          lib-gaussian lib-unsharp (the image library's blur and unsharp mask, radius 5)
//          raw-denoise (the raw decoder's wavelet denoise, threshold 100, on a 12-bit RGGB
//          mosaic made from the image's top-left 6000 x 4000 pixels; prints its own hash)
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/CProgress.h"
#include "engine/CVecEngine.h"
#include "imagecore/CxRaster.h"
#include "raster/ClusterColors.h"
#include "raster/CxRasterToQImage.h"
#include "raster/DespeckleBW.h"
#include "raster/ErodeDilateStep.h"
#include "raster/GaussianConvolution.h"
#include "raster/MapToPalette.h"
#include "raster/MedianCut.h"
#include "raster/QImageToCxRaster.h"
#include "raster/SegmentImage.h"
#include "raster/SmartBlur.h"
#include "raster/ThresholdToBW.h"
#include "rawdecoder/rawd_context.h"
#include "rawdecoder/rawd_processing.h"

namespace {

void Time(const char* name, const std::function<void()>& run) {
  const std::clock_t cpu = std::clock();
  const auto start = std::chrono::steady_clock::now();
  run();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpuSeconds = double(std::clock() - cpu) / CLOCKS_PER_SEC;
  std::printf("%-22s wall %8.3f s  cpu %8.3f s\n", name, wall, cpuSeconds);
}

// FNV-1a over the visible bytes of every row and the colour table.
uint64_t Hash(const QImage& image) {
  uint64_t h = 1469598103934665603ull;
  auto add = [&h](const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      h = (h ^ p[i]) * 1099511628211ull;
    }
  };
  const size_t rowBytes = (size_t(image.width()) * size_t(image.depth()) + 7) / 8;
  for (int y = 0; y < image.height(); ++y) {
    add(image.constScanLine(y), rowBytes);
  }
  const QVector<QRgb> table = image.colorTable();
  add(reinterpret_cast<const unsigned char*>(table.constData()), size_t(table.size()) * sizeof(QRgb));
  return h;
}

uint64_t HashBytes(const void* data, size_t n) {
  uint64_t h = 1469598103934665603ull;
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    h = (h ^ p[i]) * 1099511628211ull;
  }
  return h;
}

// A camera's mosaic as the raw decoder holds it before scaling: four samples a pixel, only
// the pixel's own filter colour set, 12 bits.
void RawDenoise(const QImage& image) {
  const int w = std::min(image.width(), 6000);
  const int h = std::min(image.height(), 4000);
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  const std::unique_ptr<rawd_context> holder(new rawd_context());
  rawd_context& ctx = *holder;
  rawd_init_context(&ctx);
  ctx.input_name = "bench";
  ctx.width = ctx.image_width = static_cast<uint16_t>(w);
  ctx.height = ctx.image_height = static_cast<uint16_t>(h);
  ctx.filter_pattern = 0x94949494;
  ctx.colour_count = 3;
  ctx.saturation_level = 4095;
  ctx.opt_denoise = 100;
  for (float& m : ctx.preset_multipliers) m = 1;
  ctx.image = static_cast<uint16_t(*)[4]>(std::calloc(size_t(w) * size_t(h), 8));
  for (int y = 0; y < h; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const int k = rawd_filter_colour(&ctx, y, x);
      const int v = k == 0 ? qRed(line[x]) : k == 2 ? qBlue(line[x]) : qGreen(line[x]);
      ctx.image[size_t(y) * size_t(w) + size_t(x)][k] = static_cast<uint16_t>(v * 16 + (x * 7 + y * 13) % 16);
    }
  }
  Time("wavelet denoise", [&] { wavelet_denoise(&ctx); });
  std::printf("raw hash %016llx\n",
              static_cast<unsigned long long>(HashBytes(ctx.image, size_t(w) * size_t(h) * 8)));
  rawd_free_context(&ctx);
}

// Runs a filter on a raster copy of the image and copies the result back, as the dialogs do.
void ThroughRaster(QImage& image, const std::function<void(CxRaster&)>& filter) {
  CxRaster raster;
  Time("to raster", [&] { QImageToCxRaster(image, raster); });
  Time("filter", [&] { filter(raster); });
  Time("to image", [&] { CxRasterToQImage(raster, image); });
}

bool Run(const std::string& command, QImage& image) {
  if (command == "despeckle") {
    ThroughRaster(image, [](CxRaster& r) { DespeckleBW(r, 1, 0.5); });
  } else if (command == "spots") {
    ThroughRaster(image, [](CxRaster& r) {
      CVecEngine engine;
      engine.FilterSpots(r, 1, 1, 0);
    });
  } else if (command == "dilate" || command == "erode") {
    const int count = command == "dilate" ? 1 : -1;
    ThroughRaster(image, [count](CxRaster& r) { ErodeDilateOpenClose(r, true, count, 0); });
  } else if (command == "open" || command == "close") {
    const int count = command == "open" ? 1 : -1;
    ThroughRaster(image, [count](CxRaster& r) { ErodeDilateOpenClose(r, false, 0, count); });
  } else if (command == "bw-brightness" || command == "bw-gradient") {
    const int method = command == "bw-brightness" ? BWBrightness : BWGradient;
    QImage result;
    Time("filter", [&] { ThresholdToBW(image, result, 128, method); });
    image = result;
  } else if (command == "bw-adaptive") {
    QImage result;
    Time("filter", [&] {
      result = PrepareBWImage(image);
      AdaptiveThresholdQImage(image, 7, 0.06f, result);
    });
    image = result;
  } else if (command == "gaussian") {
    Time("filter", [&] { GaussianBlurQImage(image, 5, 1.0); });
  } else if (command == "canny") {
    // The Canny dialog's filter as it stands: true colour, then every pixel's blue set.
    Time("filter", [&] {
      if (image.depth() <= 8) {
        image = image.convertToFormat(QImage::Format_RGB32);
      }
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          image.setPixel(x, y, image.pixel(x, y) | 0xFFu);
        }
      }
    });
  } else if (command == "colours") {
    CxRaster source;
    std::vector<RGBQUAD> palette;
    std::string log;
    Time("to raster", [&] { QImageToCxRaster(image, source); });
    Time("cluster 8", [&] { ClusterColors(source, 8, 10, palette, log); });
    CxRaster destination;
    Time("map to palette", [&] { MapToPalette(source, destination, palette, 0, 0, 5, log); });
    Time("to image", [&] { CxRasterToQImage(destination, image); });
  } else if (command == "segment") {
    // The dialog passes no progress object; one here only reports the stage times.
    CProgress progress;
    ThroughRaster(image, [&progress](CxRaster& r) { SegmentImage(r, 0.5, 10, 30, 20, nullptr, &progress); });
    std::printf("%s\n", progress.Report().c_str());
  } else if (command == "smartblur") {
    ThroughRaster(image, [](CxRaster& r) { SmartBlur(r, 10, 30); });
  } else if (command == "mediancut") {
    CxRaster source, destination;
    Time("to raster", [&] { QImageToCxRaster(image, source); });
    Time("median cut 256", [&] { QuantizeMedianCut(source, destination, 256, nullptr); });
    Time("to image", [&] { CxRasterToQImage(destination, image); });
  } else if (command == "lib-gaussian") {
    ThroughRaster(image, [](CxRaster& r) { r.GaussianBlur(5.0f); });
  } else if (command == "lib-unsharp") {
    ThroughRaster(image, [](CxRaster& r) { r.UnsharpMask(5.0f, 0.5f, 0); });
  } else if (command == "raw-denoise") {
    RawDenoise(image);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: prep_bench COMMAND IMAGE [OUTPUT]\n");
    return 2;
  }
  QImage image;
  if (!image.load(QString::fromLocal8Bit(argv[2]))) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 1;
  }
  std::printf("%s %d x %d, %d bit\n", argv[1], image.width(), image.height(), image.depth());
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpu = std::clock();
  if (!Run(argv[1], image)) {
    std::fprintf(stderr, "unknown command %s\n", argv[1]);
    return 2;
  }
  std::printf("%-22s wall %8.3f s  cpu %8.3f s\n", "total",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
              double(std::clock() - cpu) / CLOCKS_PER_SEC);
  std::printf("result %d x %d, %d bit, hash %016llx\n", image.width(), image.height(), image.depth(),
              static_cast<unsigned long long>(Hash(image)));
  if (argc > 3 && !image.save(QString::fromLocal8Bit(argv[3]))) {
    std::fprintf(stderr, "cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
