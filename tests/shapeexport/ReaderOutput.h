#pragma once
// Runs the independent readers (GDAL's ogrinfo, shapelib's shpdump and dbfdump) in the C
// locale and parses what they print, so tests compare against a reader that is not ours.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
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

struct ShpShape {
  std::string type;
  std::vector<std::pair<double, double>> vertices;
};

struct ShpDump {
  std::string fileType;
  long shapeCount = -1;
  std::vector<ShpShape> shapes;
  std::string text;
};

// Parses `shpdump <file>`.
inline ShpDump ShpDumpOf(const std::string& path) {
  ShpDump dump;
  dump.text = Run("shpdump '" + path + "'");
  ShpShape* current = nullptr;
  for (const std::string& line : Lines(dump.text)) {
    if (StartsWith(line, "Shapefile Type: ")) {
      size_t hash = line.find("# of Shapes:");
      std::string type = line.substr(16, hash == std::string::npos ? std::string::npos : hash - 16);
      type.erase(type.find_last_not_of(' ') + 1);
      dump.fileType = type;
      if (hash != std::string::npos) dump.shapeCount = std::atol(line.c_str() + hash + 12);
    } else if (StartsWith(line, "Shape:")) {
      dump.shapes.emplace_back();
      current = &dump.shapes.back();
      size_t open = line.find('('), close = line.find(')');
      current->type = line.substr(open + 1, close - open - 1);
    } else if (current && StartsWith(line, "     (")) {
      double x = 0, y = 0;
      if (std::sscanf(line.c_str() + 6, "%lf,%lf", &x, &y) == 2) current->vertices.push_back({x, y});
    }
  }
  return dump;
}

// Parses `dbfdump -m <file>` into one name -> value map per record.
inline std::vector<std::map<std::string, std::string>> DbfDumpOf(const std::string& path) {
  std::vector<std::map<std::string, std::string>> records;
  for (const std::string& line : Lines(Run("dbfdump -m '" + path + "'"))) {
    if (StartsWith(line, "Record: ")) {
      records.emplace_back();
    } else if (!records.empty()) {
      size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      value.erase(value.find_last_not_of(' ') + 1);
      records.back()[line.substr(0, colon)] = value;
    }
  }
  return records;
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

}  // namespace readers
