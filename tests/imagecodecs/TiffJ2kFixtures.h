#pragma once
// Shared helpers of the TIFF and JPEG 2000 codec tests: memory round trips, files in a
// scratch folder, pixel comparison and the GDAL probe script.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "imagecodecs/CxMemFile.h"
#include "imagecore/CxRaster.h"

namespace tj {

using Bytes = std::vector<BYTE>;

inline Bytes EncodeToMemory(CxRaster& image, DWORD formatId) {
  BYTE* buffer = nullptr;
  LONG size = 0;
  if (!image.Encode(buffer, size, formatId)) return {};
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

inline bool DecodeFromMemory(Bytes bytes, DWORD formatId, CxRaster& out, LONG frame = 0) {
  out.SetFrameIndex(frame);
  if (bytes.empty()) bytes.push_back(0);
  return out.Decode(bytes.data(), static_cast<LONG>(bytes.size()), formatId);
}

// A scratch file of the running test: tests run in parallel processes under CTest, so the
// test's own name keeps their files apart.
inline std::string ScratchPath(const std::string& name) {
  std::string test = "none";
  if (const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info()) {
    test = std::string(t->test_suite_name()) + "_" + t->name();
  }
  for (char& c : test) {
    if (c == '/') c = '_';
  }
  return ::testing::TempDir() + "qf_tiffj2k_" + test + "_" + name;
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Picture colour at column x, row y counted from the top.
inline RGBQUAD TopColor(const CxRaster& image, LONG x, LONG y) {
  return image.GetPixelColor(x, image.GetHeight() - 1 - y, false);
}

inline ::testing::AssertionResult SameColors(const CxRaster& a, const CxRaster& b, int tolerance = 0) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) {
    return ::testing::AssertionFailure() << "size " << a.GetWidth() << "x" << a.GetHeight() << " vs "
                                         << b.GetWidth() << "x" << b.GetHeight();
  }
  for (LONG y = 0; y < a.GetHeight(); ++y) {
    for (LONG x = 0; x < a.GetWidth(); ++x) {
      const RGBQUAD p = a.GetPixelColor(x, y, false);
      const RGBQUAD q = b.GetPixelColor(x, y, false);
      if (std::abs(p.rgbRed - q.rgbRed) > tolerance || std::abs(p.rgbGreen - q.rgbGreen) > tolerance ||
          std::abs(p.rgbBlue - q.rgbBlue) > tolerance) {
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y << ": " << int(p.rgbRed) << "," << int(p.rgbGreen) << ","
               << int(p.rgbBlue) << " vs " << int(q.rgbRed) << "," << int(q.rgbGreen) << "," << int(q.rgbBlue);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

inline std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

inline bool HaveGdal() {
  return std::system("/usr/bin/python3 -c 'from osgeo import gdal' >/dev/null 2>&1") == 0;
}

inline std::string ProbeScript() {
  return std::string(QF_SOURCE_DIR) + "/tests/imagecodecs/tiffj2k_probe.py";
}

// What GDAL sees in a file: bands[b][y * width + x], rows from the top.
struct GdalPicture {
  int width = 0, height = 0, bands = 0;
  std::vector<std::vector<int>> values;
  std::vector<RGBQUAD> palette;  // empty without a colour table
  // Colour at column x, row y from the top: through the colour table, else bands 1-3 (or
  // band 1 as grey).
  RGBQUAD Color(int x, int y) const {
    const size_t at = static_cast<size_t>(y) * width + x;
    if (!palette.empty()) return palette[static_cast<size_t>(values[0][at]) % palette.size()];
    if (bands >= 3) {
      return RGBQUAD{static_cast<BYTE>(values[2][at]), static_cast<BYTE>(values[1][at]),
                     static_cast<BYTE>(values[0][at]), 0};
    }
    const BYTE v = static_cast<BYTE>(values[0][at]);
    return RGBQUAD{v, v, v, 0};
  }
};

inline bool GdalRead(const std::string& path, GdalPicture& out) {
  std::istringstream in(RunCommand("/usr/bin/python3 " + ProbeScript() + " read " + path + " 2>/dev/null"));
  std::string word;
  if (!(in >> word >> out.width >> out.height >> out.bands) || word != "size") return false;
  int count = 0;
  if (!(in >> word >> count) || word != "palette") return false;
  out.palette.resize(static_cast<size_t>(count));
  for (RGBQUAD& e : out.palette) {
    int r, g, b;
    in >> r >> g >> b;
    e = RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0};
  }
  out.values.assign(out.bands, std::vector<int>(static_cast<size_t>(out.width) * out.height));
  for (int b = 0; b < out.bands; ++b) {
    for (int& v : out.values[b]) {
      if (!(in >> v)) return false;
    }
  }
  return true;
}

}  // namespace tj
