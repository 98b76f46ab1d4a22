// Times decoding of an 8000 x 8000 JPEG, PNG and binary PPM and a 10000 x 10000 G4 TIFF
// from disk, and the same files through ImageMagick's `convert FILE null:` when it is
// installed.
//
//   codec_bench [DIR] [SCALE]    (DIR default /tmp; SCALE shrinks the sides, default 1)
//
// The files are made once in DIR by this library's encoders (a photograph-like colour
// picture and a line drawing). Each decode is timed best of three; the last column is our
// time over ImageMagick's (below 1: faster).
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "imagecore/CxRaster.h"

namespace {

double BestOf3(const std::function<bool()>& run) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!run()) return -1.0;
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// Smooth shading with texture and edges, so neither codec meets an easy case.
void MakePhoto(CxRaster& image, LONG side) {
  image.Create(static_cast<DWORD>(side), static_cast<DWORD>(side), 24, 0);
  unsigned noise = 12345;
  for (LONG y = 0; y < side; ++y) {
    BYTE* row = image.GetBits(static_cast<DWORD>(y));
    for (LONG x = 0; x < side; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int n = static_cast<int>((noise >> 16) & 15) - 8;
      const double fx = static_cast<double>(x) / side, fy = static_cast<double>(y) / side;
      const int edge = ((x / 211 + y / 173) & 1) ? 40 : 0;
      row[3 * x] = static_cast<BYTE>(std::clamp(static_cast<int>(120 + 100 * std::sin(fx * 9)) + n + edge, 0, 255));
      row[3 * x + 1] = static_cast<BYTE>(std::clamp(static_cast<int>(128 + 90 * std::cos(fy * 7)) + n, 0, 255));
      row[3 * x + 2] = static_cast<BYTE>(std::clamp(static_cast<int>(60 + 150 * fx * fy) + n - edge, 0, 255));
    }
  }
}

// Black lines on white, as a scanned drawing.
void MakeDrawing(CxRaster& image, LONG side) {
  image.Create(static_cast<DWORD>(side), static_cast<DWORD>(side), 1, 0);
  image.SetPaletteColor(0, 0, 0, 0);
  image.SetPaletteColor(1, 255, 255, 255);
  for (LONG y = 0; y < side; ++y) {
    for (LONG x = 0; x < side; ++x) {
      const bool ink = (x % 97) < 3 || (y % 131) < 2 || std::abs((x + 2 * y) % 503) < 2;
      image.SetPixelIndex(x, y, ink ? 0 : 1);
    }
  }
}

bool Make(const std::string& path, DWORD format, LONG side) {
  if (Exists(path)) return true;
  CxRaster image;
  if (format == FormatTif) {
    MakeDrawing(image, side);
  } else {
    MakePhoto(image, side);
    image.SetJpegQualityF(90);
  }
  const bool ok = image.Save(path.c_str(), static_cast<int>(format));
  if (!ok) std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), image.GetLastErrorText());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "/tmp";
  const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
  const LONG photo = static_cast<LONG>(8000 * scale), drawing = static_cast<LONG>(10000 * scale);
  struct Case {
    const char* name;
    DWORD format;
    LONG side;
  } cases[] = {{"jpg", FormatJpg, photo}, {"png", FormatPng, photo}, {"tif", FormatTif, drawing}, {"ppm", FormatPnm, photo}};
  const bool magick = std::system("convert -version >/dev/null 2>&1") == 0;
  std::printf("%-5s %7s %10s %10s %7s\n", "file", "side", "ours s", "magick s", "ratio");
  for (const Case& c : cases) {
    const std::string path = dir + "/qf_codec_bench_" + std::to_string(c.side) + "." + c.name;
    if (!Make(path, c.format, c.side)) return 1;
    const double ours = BestOf3([&] {
      CxRaster image;
      return image.LoadFromFile(path.c_str(), c.format);
    });
    double theirs = -1.0;
    if (magick) {
      const std::string command = "convert " + path + " null: 2>/dev/null";
      theirs = BestOf3([&] { return std::system(command.c_str()) == 0; });
    }
    std::printf("%-5s %7ld %10.3f %10.3f %7.2f\n", c.name, static_cast<long>(c.side), ours, theirs,
                theirs > 0 ? ours / theirs : 0.0);
  }
  return 0;
}
