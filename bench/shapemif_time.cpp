// One timed write of a large generated drawing through Kestrum (shape file set) or Mirolet
// (MIF/MID pair): wall and CPU seconds of the open, writes and close alone, the bytes of the
// files and the process's peak resident size, in one line. A driver script runs it beside
// GDAL writing the same features, one process per run, alternating.
//
//   shapemif_time KIND FORMAT OUT COUNT POINTS [--csv FILE]
//
// KIND: lines (COUNT polylines of POINTS points), rings (COUNT outer rings of POINTS points,
// each followed by a hole ring of POINTS / 2 + 3 points, written as closed single-part
// records, as both libraries write one ring per object), points (COUNT single points, one attribute row each). FORMAT: shp, mif, or none (the generator alone, whose time the
// writers' figures include). OUT:
// the path given to the library. --csv also writes the same features as WKT rows with the
// same attribute values, for GDAL, outside the timed part.
// Output: "wall_s cpu_s bytes peak_MB".
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ProcessMemory.h"
#include "miflib/Mirolet.h"
#include "shapeexport/Kestrum.h"

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// A small fixed generator, so that every run and every tool sees the same drawing.
struct Lcg {
  unsigned long long state = 88172645463325252ULL;
  double Next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  }
};

using Points = std::vector<structDPOINT>;

// A wandering line in a 10 km square, with coordinates to the millimetre.
void Walk(Lcg& rng, long n, Points& out) {
  out.resize(static_cast<size_t>(n));
  double x = std::floor(rng.Next() * 1e7) / 1e3, y = std::floor(rng.Next() * 1e7) / 1e3;
  for (long i = 0; i < n; ++i) {
    out[i] = {x, y};
    x += std::floor((rng.Next() - 0.5) * 2e4) / 1e3;
    y += std::floor((rng.Next() - 0.5) * 2e4) / 1e3;
  }
}

// A closed ring of n points (the last repeats the first) around (cx, cy).
void Ring(double cx, double cy, double radius, long n, Points& out) {
  out.resize(static_cast<size_t>(n));
  for (long i = 0; i + 1 < n; ++i) {
    double a = 2 * M_PI * static_cast<double>(i) / static_cast<double>(n - 1);
    out[i] = {std::round((cx + radius * std::cos(a)) * 1e3) / 1e3,
              std::round((cy + radius * std::sin(a)) * 1e3) / 1e3};
  }
  out[n - 1] = out[0];
}

double PolylineLength(const Points& p) {
  double length = 0;
  for (size_t i = 1; i < p.size(); ++i) length += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
  return length;
}

// Receives each feature in order; the generator is shared by the timed writer and the CSV.
template <typename Sink>
void Generate(const std::string& kind, long count, long points, Sink sink) {
  Lcg rng;
  Points p;
  for (long i = 0; i < count; ++i) {
    if (kind == "lines") {
      Walk(rng, points, p);
      sink(p, false);
    } else if (kind == "rings") {
      double cx = std::floor(rng.Next() * 1e7) / 1e3, cy = std::floor(rng.Next() * 1e7) / 1e3;
      double r = 5 + rng.Next() * 50;
      Ring(cx, cy, r, points, p);
      sink(p, true);
      Ring(cx, cy, r / 3, points / 2 + 3, p);
      sink(p, true);
    } else {
      p.assign(1, {std::floor(rng.Next() * 1e7) / 1e3, std::floor(rng.Next() * 1e7) / 1e3});
      sink(p, false);
    }
  }
}

int RgbOf(long id) { return static_cast<int>((id * 2654435761u) & 0xFFFFFF); }

bool WriteShp(const std::string& kind, const char* out, long count, long points) {
  bool polygon = kind == "rings";
  void* h = OpenShape(out, KESTRUM_COLOR_RGB, polygon ? 5 : 3);
  if (!h) return false;
  long id = 0;
  bool ok = true;
  Generate(kind, count, points, [&](const Points& p, bool) {
    if (p.size() == 1) {
      WritePoint(h, p[0]);
    } else {
      ok &= WriteContur(h, p.data(), static_cast<long>(p.size()), 1, RgbOf(id)) == 0;
    }
    ++id;
  });
  return CloseShape(h) == 0 && ok;
}

bool WriteMif(const std::string& kind, const char* out, long count, long points) {
  void* h = OpenMidMif(out, 0, false);
  if (!h) return false;
  long id = 0;
  bool ok = true;
  Generate(kind, count, points, [&](const Points& p, bool closed) {
    // Both point types are two doubles, x then y.
    const sZunDoubleCoord* c = reinterpret_cast<const sZunDoubleCoord*>(p.data());
    sZunPen pen{1, 2, RgbOf(id)};
    long n = static_cast<long>(p.size());
    if (n == 1) {
      ok &= OutMifMidPoint(h, id, c[0], nullptr) == 0;
    } else if (closed) {
      ok &= OutMifMidRegion(h, id, n, c, &pen, nullptr, nullptr) == 0;
    } else {
      ok &= OutMifMidPLine(h, id, n, c, &pen, 0) == 0;
    }
    ++id;
  });
  return CloseMidMif(h) == 0 && ok;
}

// The same features as CSV with WKT, the id, LENGTH, NUMPOINTS and colour of our rows.
bool WriteCsv(const std::string& kind, const char* path, long count, long points) {
  FILE* f = std::fopen(path, "w");
  if (!f) return false;
  std::fprintf(f, "WKT,ID,LENGTH,NUMPOINTS,COLOR\n");
  long id = 0;
  Generate(kind, count, points, [&](const Points& p, bool closed) {
    if (p.size() == 1) {
      std::fprintf(f, "\"POINT (%.3f %.3f)\"", p[0].x, p[0].y);
    } else {
      std::fputs(closed ? "\"POLYGON ((" : "\"LINESTRING (", f);
      for (size_t i = 0; i < p.size(); ++i) std::fprintf(f, "%s%.3f %.3f", i ? "," : "", p[i].x, p[i].y);
      std::fputs(closed ? "))\"" : ")\"", f);
    }
    std::fprintf(f, ",%ld,%.6f,%zu,%d\n", id, PolylineLength(p), p.size(), RgbOf(id));
    ++id;
  });
  return std::fclose(f) == 0;
}

long long FileBytes(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

long long SetBytes(const std::string& format, const std::string& out) {
  std::string base = out.substr(0, out.rfind('.'));
  const char* const shp[] = {".shp", ".shx", ".dbf"};
  const char* const mif[] = {".mif", ".mid"};
  long long total = 0;
  if (format == "shp") {
    for (const char* ext : shp) total += FileBytes(base + ext);
  } else {
    for (const char* ext : mif) total += FileBytes(base + ext);
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: shapemif_time lines|rings|points shp|mif OUT COUNT POINTS [--csv FILE]\n");
    return 2;
  }
  std::string kind = argv[1], format = argv[2];
  const char* out = argv[3];
  long count = std::atol(argv[4]), points = std::atol(argv[5]);
  if (argc >= 8 && std::strcmp(argv[6], "--csv") == 0) {
    if (!WriteCsv(kind, argv[7], count, points)) return 1;
  }
  auto wall = std::chrono::steady_clock::now();
  double cpu = CpuSeconds();
  bool ok = true;
  if (format == "shp") {
    ok = WriteShp(kind, out, count, points);
  } else if (format == "mif") {
    ok = WriteMif(kind, out, count, points);
  } else {
    double sink = 0;  // generation alone, to subtract from the writers' figures
    Generate(kind, count, points, [&](const Points& p, bool) { sink += p[0].x; });
    ok = sink != -1;
  }
  double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  std::printf("%.3f %.3f %lld %.1f\n", w, CpuSeconds() - cpu, SetBytes(format, out),
              StatusKb("VmHWM") / 1024.0);
  return ok ? 0 : 1;
}
