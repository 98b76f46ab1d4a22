// One decode or one encode of a file by this library, timed inside the process: wall and
// CPU seconds of the codec call alone, and the process's peak resident size, in one line.
// A driver script runs it beside other readers and writers on the same files, one process
// per run, alternating, so that a change of load on a shared machine falls on all alike.
//
//   codec_time decode FILE FORMAT
//   codec_time encode SOURCE SOURCEFORMAT TARGET FORMAT [OPTION]
//   codec_time hash FILE FORMAT
//
// FORMAT is the numeric format id; OPTION the codec option of the target format (TIFF
// compression, PNG interlace, JPEG progressive...). The encode's source is decoded first,
// outside the timed part. Output: "wall_s cpu_s peak_MB width height bpp". hash prints a
// digest of the decoded picture (size, depth, palette, rows, alpha plane, last-error text),
// to tell that two builds decode a file alike.
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/ProcessMemory.h"
#include "imagecore/CxRaster.h"

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

struct Timer {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double cpu = CpuSeconds();
  void Print(const CxRaster& image) const {
    const double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    std::printf("%.3f %.3f %.1f %ld %ld %ld\n", w, CpuSeconds() - cpu, StatusKb("VmHWM") / 1024.0,
                static_cast<long>(image.GetWidth()), static_cast<long>(image.GetHeight()),
                static_cast<long>(image.GetBpp()));
  }
};

// FNV-1a over bytes.
struct Digest {
  unsigned long long value = 1469598103934665603ULL;
  void Add(const void* data, size_t n) {
    const BYTE* p = static_cast<const BYTE*>(data);
    for (size_t i = 0; i < n; ++i) value = (value ^ p[i]) * 1099511628211ULL;
  }
};

int Hash(const char* path, DWORD format) {
  CxRaster image;
  const bool ok = image.LoadFromFile(path, format);
  Digest d;
  const long dims[3] = {static_cast<long>(image.GetWidth()), static_cast<long>(image.GetHeight()),
                        static_cast<long>(image.GetBpp())};
  d.Add(dims, sizeof(dims));
  if (image.GetPalette()) d.Add(image.GetPalette(), image.GetColorCount() * sizeof(RGBQUAD));
  const size_t rowBytes = (static_cast<size_t>(image.GetWidth()) * image.GetBpp() + 7) / 8;
  for (LONG y = 0; ok && y < image.GetHeight(); ++y) d.Add(image.GetBits(static_cast<DWORD>(y)), rowBytes);
  for (LONG y = 0; ok && image.HasAlphaPlane() && y < image.GetHeight(); ++y) {
    d.Add(image.AlphaPointerAt(0, y), static_cast<size_t>(image.GetWidth()));
  }
  std::printf("%d %016llx %ldx%ldx%ld %s\n", ok ? 1 : 0, d.value, dims[0], dims[1], dims[2], image.GetLastErrorText());
  return 0;
}

int Fail(const char* what, const CxRaster& image) {
  std::fprintf(stderr, "%s: %s\n", what, image.GetLastErrorText());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "decode") == 0) {
    CxRaster image;
    const Timer timer;
    if (!image.LoadFromFile(argv[2], static_cast<DWORD>(std::atoi(argv[3])))) return Fail(argv[2], image);
    timer.Print(image);
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "hash") == 0) return Hash(argv[2], static_cast<DWORD>(std::atoi(argv[3])));
  if (argc >= 6 && std::strcmp(argv[1], "encode") == 0) {
    CxRaster image;
    if (!image.LoadFromFile(argv[2], static_cast<DWORD>(std::atoi(argv[3])))) return Fail(argv[2], image);
    const DWORD format = static_cast<DWORD>(std::atoi(argv[5]));
    if (argc > 6) image.SetCodecOption(static_cast<DWORD>(std::strtoul(argv[6], nullptr, 0)), format);
    image.SetJpegQuality(90);
    const Timer timer;
    if (!image.Save(argv[4], static_cast<int>(format))) return Fail(argv[4], image);
    timer.Print(image);
    return 0;
  }
  std::fprintf(stderr,
               "usage: codec_time decode FILE FORMAT\n"
               "       codec_time encode SOURCE SOURCEFORMAT TARGET FORMAT [OPTION]\n"
               "       codec_time hash FILE FORMAT\n");
  return 2;
}
