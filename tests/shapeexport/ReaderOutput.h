#pragma once
// Runs the independent reader (GDAL's ogrinfo) in the C locale and parses what it prints,
// so tests compare against a reader that is not ours.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>
#include <unistd.h>

namespace readers {

inline std::string Run(const std::string& command) {
  std::string full = "env LC_ALL=C LANG=C " + command + " 2>&1";
  std::string out;
  FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

inline bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

struct OgrFeature {
  std::map<std::string, std::string> fields;  // name -> value text ("(null)" when unset)
  std::string geometry;                       // WKT as printed
};

struct OgrLayer {
  std::string name;
  std::string geometryType;
  long featureCount = -1;
  std::vector<OgrFeature> features;
  std::vector<std::string> errors;  // lines starting with ERROR
};

// Parses `ogrinfo -ro -al <file>` for a file with one layer.
inline OgrLayer OgrInfo(const std::string& path) {
  OgrLayer layer;
  std::string text = Run("ogrinfo -ro -al '" + path + "'");
  OgrFeature* current = nullptr;
  for (const std::string& line : Lines(text)) {
    if (StartsWith(line, "ERROR")) layer.errors.push_back(line);
    if (StartsWith(line, "Layer name: ")) layer.name = line.substr(12);
    else if (StartsWith(line, "Geometry: ")) layer.geometryType = line.substr(10);
    else if (StartsWith(line, "Feature Count: ")) layer.featureCount = std::atol(line.c_str() + 15);
    else if (StartsWith(line, "OGRFeature(")) {
      layer.features.emplace_back();
      current = &layer.features.back();
    } else if (current && StartsWith(line, "  ") && line.size() > 2 && line[2] != ' ') {
      std::string body = line.substr(2);
      size_t eq = body.find(" = ");
      size_t paren = body.find(" (");
      if (eq != std::string::npos && paren != std::string::npos && paren < eq)
        current->fields[body.substr(0, paren)] = body.substr(eq + 3);
      else
        current->geometry = body;
    }
  }
  if (layer.featureCount < 0) layer.errors.push_back("no layer in: " + text);
  return layer;
}

// The numbers of a WKT text in order (GDAL's number formatting varies between versions).
inline std::vector<double> WktNumbers(const std::string& wkt) {
  std::vector<double> numbers;
  const char* p = wkt.c_str();
  while (*p) {
    if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.') {
      char* end = nullptr;
      numbers.push_back(std::strtod(p, &end));
      p = end > p ? end : p + 1;
    } else {
      ++p;
    }
  }
  return numbers;
}

// The (x, y) vertices of a two-dimensional WKT text in order.
inline std::vector<std::pair<double, double>> WktPoints(const std::string& wkt) {
  std::vector<double> numbers = WktNumbers(wkt);
  std::vector<std::pair<double, double>> points;
  for (size_t i = 0; i + 1 < numbers.size(); i += 2) points.push_back({numbers[i], numbers[i + 1]});
  return points;
}

// A fresh directory under /tmp, removed with its files at the end of the test.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/qf_gislibs_XXXXXX";
    m_path = mkdtemp(pattern) ? pattern : "/tmp";
  }
  ~TempDir() {
    std::error_code ignored;
    if (m_path != "/tmp") std::filesystem::remove_all(m_path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

// Parses `ogrinfo -ro -al` for a .dbf read as a lone dBASE table: with the .shp beside it
// GDAL would open the whole set, so it reads a copy alone in a directory of its own.
inline OgrLayer OgrInfoOfTable(const std::string& dbf) {
  TempDir alone;
  std::string copy = alone / "table.dbf";
  std::error_code failed;
  std::filesystem::copy_file(dbf, copy, failed);
  OgrLayer layer = OgrInfo(copy);
  if (failed) layer.errors.push_back("cannot copy " + dbf + ": " + failed.message());
  return layer;
}

}  // namespace readers
