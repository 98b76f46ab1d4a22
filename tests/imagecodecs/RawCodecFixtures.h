#pragma once
// Hand-made camera files for the raw codec tests: a small uncompressed sensor TIFF (one
// 16-bit sample a pixel under a colour filter) written field by field, and files that are
// not raw at all.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/rawdecoder/TiffBytes.h"

namespace rawfix {

using Bytes = std::vector<uint8_t>;
using tiffbytes::Le16;
using tiffbytes::Le32;

// Sensor picture: the left half reads `dark`, the right half `bright`.
struct SensorTiff {
  uint16_t width = 64;
  uint16_t height = 48;
  uint16_t dark = 600;
  uint16_t bright = 3600;
  uint16_t orientation = 1;
  std::string make = "TestMaker";
  std::string model = "TM-1";
};

inline Bytes BuildSensorTiff(const SensorTiff& s) {
  const uint32_t textAt = 512;  // make and model texts
  const uint32_t modelAt = textAt + 64;
  const uint32_t dataAt = 1024;
  const uint32_t dataBytes = uint32_t(s.width) * s.height * 2;
  const std::vector<tiffbytes::TiffEntry> entries = {
      {256, 4, 1, s.width},           {257, 4, 1, s.height},
      {258, 3, 1, 16},                {259, 3, 1, 1},
      {262, 3, 1, 32803},             {271, 2, uint32_t(s.make.size() + 1), textAt},
      {272, 2, uint32_t(s.model.size() + 1), modelAt}, {273, 4, 1, dataAt},
      {274, 3, 1, s.orientation},     {277, 3, 1, 1},
      {279, 4, 1, dataBytes}};
  Bytes b = {'I', 'I'};
  Le16(b, 42);
  Le32(b, 8);
  tiffbytes::WriteDirectory(b, entries, 0);
  b.resize(textAt, 0);
  b.insert(b.end(), s.make.begin(), s.make.end());
  b.resize(modelAt, 0);
  b.insert(b.end(), s.model.begin(), s.model.end());
  b.resize(dataAt, 0);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) Le16(b, x < s.width / 2 ? s.dark : s.bright);
  return b;
}

// A 2 x 1 24-bit BMP.
inline Bytes TinyBmp() {
  Bytes b = {'B', 'M'};
  Le32(b, 14 + 40 + 8);
  Le32(b, 0);
  Le32(b, 14 + 40);
  Le32(b, 40);
  Le32(b, 2);
  Le32(b, 1);
  Le16(b, 1);
  Le16(b, 24);
  for (int i = 0; i < 6; ++i) Le32(b, 0);
  const uint8_t pixels[8] = {255, 0, 0, 0, 255, 0, 0, 0};
  b.insert(b.end(), pixels, pixels + 8);
  return b;
}

inline Bytes RandomBytes(size_t size, uint32_t seed) {
  Bytes b(size);
  uint32_t state = seed;
  for (uint8_t& v : b) {
    state = state * 1664525u + 1013904223u;
    v = static_cast<uint8_t>(state >> 24);
  }
  return b;
}

}  // namespace rawfix
