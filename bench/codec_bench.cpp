// Decode speed and peak memory of large files, each decode a whole process of its own: an
// 8000 x 8000 JPEG, PNG and binary PPM (a photograph-like picture) and a 10000 x 10000 G4
// TIFF (a line drawing), read by this library, by ImageMagick (/usr/bin/convert FILE null:,
// with its installed policy and with its resource limits raised) and by Pillow.
//
//   codec_bench [DIR] [SCALE] [ROUNDS] [FILES]   (DIR default /tmp; SCALE shrinks the
//        sides, default 1; ROUNDS default 5; FILES: some of jpg,png,ppm,tif, default all)
//
// The files are made once in DIR by this library's encoders. Each round runs every reader
// once, one after the other, so that a change of load on a shared machine falls on all of
// them alike; the table gives the median wall time of the rounds, the median user and
// system times, the largest peak resident size and our wall and user times over each
// peer's (below 1: we are faster). On a busy machine the user time is the steadiest figure:
// the system time of touching a fresh picture's memory swings with the machine's memory
// state (for every reader alike).
//
// ImageMagick's policy here caps its pixel cache at 256 MiB of memory and 128 megapixels:
// a big picture then goes to a disk cache, a temporary file of 8 bytes a pixel that its peak
// does not count (it writes the file through the system's file cache). -limit can only lower
// what the policy allows, so the column with raised limits gives it a policy of its own
// (MAGICK_CONFIGURE_PATH) under which it holds the picture in memory, as we do. Which of the
// two is faster depends on the machine: where a fault on a fresh page is dear (a virtual
// machine) the disk cache can be several times faster than memory.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "imagecore/CxRaster.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

bool Executable(const char* path) { return access(path, X_OK) == 0; }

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

struct Run {
  double seconds = -1.0;
  double userSeconds = 0.0;
  double systemSeconds = 0.0;
  double peakMb = 0.0;
};

// Runs a program to its end; the time is wall-clock, the peak its largest resident size.
// fork rather than posix_spawn: a child that shares the parent's memory until exec takes
// the parent's peak for its own.
Run Spawn(const std::vector<std::string>& args, const std::string& configPath = std::string()) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Run run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    if (!configPath.empty()) setenv("MAGICK_CONFIGURE_PATH", configPath.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  run.userSeconds = seconds(usage.ru_utime);
  run.systemSeconds = seconds(usage.ru_stime);
  return run;
}

struct Reader {
  std::string name;
  std::vector<std::string> args;  // the file's path is appended
  std::vector<Run> runs;
  std::string configPath;  // ImageMagick's policy directory, empty for the installed one
};

// A policy directory whose limits let ImageMagick keep an 8000 x 8000 picture in memory;
// empty when it cannot be written.
std::string RaisedMagickPolicy(const std::string& dir) {
  const std::string path = dir + "/qf_codec_bench_magick";
  mkdir(path.c_str(), 0755);
  std::ofstream out(path + "/policy.xml");
  out << "<policymap>\n"
         "  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
         "  <policy domain=\"resource\" name=\"map\" value=\"8GiB\"/>\n"
         "  <policy domain=\"resource\" name=\"area\" value=\"4GP\"/>\n"
         "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n"
         "</policymap>\n";
  return out.good() ? path : std::string();
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1.0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

int DecodeOnly(const char* path, const char* format) {
  CxRaster image;
  if (!image.LoadFromFile(path, static_cast<DWORD>(std::atoi(format)))) {
    std::fprintf(stderr, "%s: %s\n", path, image.GetLastErrorText());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--decode") == 0) return DecodeOnly(argv[2], argv[3]);
  if (argc == 5 && std::strcmp(argv[1], "--make") == 0) {
    return Make(argv[2], static_cast<DWORD>(std::atoi(argv[3])), std::atol(argv[4])) ? 0 : 1;
  }
  const std::string dir = argc > 1 ? argv[1] : "/tmp";
  const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const std::string only = argc > 4 ? argv[4] : "jpg,png,ppm,tif";
  const LONG photo = static_cast<LONG>(8000 * scale), drawing = static_cast<LONG>(10000 * scale);
  struct Case {
    const char* name;
    DWORD format;
    LONG side;
    DWORD bytesPerPixel;  // of the decoded picture, for the peak over the picture's size
  } cases[] = {{"jpg", FormatJpg, photo, 3},
               {"png", FormatPng, photo, 3},
               {"ppm", FormatPnm, photo, 3},
               {"tif", FormatTif, drawing, 0}};
  const char* magick = "/usr/bin/convert";
  const char* python = "/usr/bin/python3";
  const bool haveMagick = Executable(magick);
  const bool havePillow =
      Executable(python) && std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
  const std::string self = argv[0][0] == '/' ? argv[0] : std::string(getcwd(nullptr, 0)) + "/" + argv[0];

  std::printf("load average before: %s; %d rounds, median wall time of a whole process each\n",
              LoadAverage().c_str(), rounds);
  std::printf("%-5s %6s %-14s %9s %9s %9s %9s %9s %8s %8s\n", "file", "side", "reader", "median s", "best s",
              "user s", "system s", "peak MB", "ours/it", "user o/i");
  for (const Case& c : cases) {
    if (only.find(c.name) == std::string::npos) continue;
    const std::string path = dir + "/qf_codec_bench_" + std::to_string(c.side) + "." + c.name;
    // Made by a child process, so that this one stays small: its own size would count in
    // every child's peak.
    if (!Exists(path) && Spawn({self, "--make", path, std::to_string(c.format), std::to_string(c.side)}).seconds < 0) {
      std::fprintf(stderr, "cannot make %s\n", path.c_str());
      return 1;
    }
    std::vector<Reader> readers;
    readers.push_back({"ours", {self, "--decode", path, std::to_string(c.format)}, {}});
    if (haveMagick) {
      readers.push_back({"magick", {magick}, {}});
      readers.push_back({"magick raised", {magick, "-limit", "memory", "8GiB", "-limit", "map", "8GiB"}, {},
                         RaisedMagickPolicy(dir)});
      for (size_t i = 1; i < readers.size(); ++i) {
        readers[i].args.push_back(path);
        readers[i].args.push_back("null:");
      }
    }
    if (havePillow) {
      readers.push_back({"pillow",
                         {python, "-c",
                          "import sys\nfrom PIL import Image\nImage.MAX_IMAGE_PIXELS = None\n"
                          "Image.open(sys.argv[1]).load()",
                          path},
                         {}});
    }
    for (int r = 0; r < rounds; ++r) {
      for (Reader& reader : readers) reader.runs.push_back(Spawn(reader.args, reader.configPath));
    }
    double ours = -1.0, oursUser = -1.0;
    for (const Reader& reader : readers) {
      std::vector<double> times, user, system;
      double best = 1e30, peak = 0.0;
      for (const Run& run : reader.runs) {
        if (run.seconds < 0) continue;
        times.push_back(run.seconds);
        user.push_back(run.userSeconds);
        system.push_back(run.systemSeconds);
        best = std::min(best, run.seconds);
        peak = std::max(peak, run.peakMb);
      }
      if (times.empty()) {
        std::printf("%-5s %6ld %-14s %9s\n", c.name, static_cast<long>(c.side), reader.name.c_str(), "failed");
        continue;
      }
      const double median = Median(times), medianUser = Median(user);
      if (reader.name == "ours") {
        ours = median;
        oursUser = medianUser;
      }
      std::printf("%-5s %6ld %-14s %9.3f %9.3f %9.3f %9.3f %9.1f %8.2f %8.2f\n", c.name, static_cast<long>(c.side),
                  reader.name.c_str(), median, best, medianUser, Median(system), peak, ours > 0 ? ours / median : 0.0,
                  oursUser > 0 && medianUser > 0 ? oursUser / medianUser : 0.0);
    }
    if (c.bytesPerPixel) {
      const double picture = static_cast<double>(c.side) * c.side * c.bytesPerPixel / (1024.0 * 1024.0);
      std::printf("%-5s %6ld %-14s %49.1f (the decoded picture itself)\n", c.name, static_cast<long>(c.side),
                  "picture", picture);
    }
  }
  std::printf("load average after: %s\n", LoadAverage().c_str());
  return 0;
}
