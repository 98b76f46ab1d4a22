#pragma once
// Fixture files of the codec tests, kept in tests/imagecodecs/data: files made by independent
// tools and the inputs that once made a codec misbehave.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imagecore/CxRaster.h"

inline std::vector<BYTE> ReadDataFile(const std::string& name) {
  std::ifstream in(std::string(QF_SOURCE_DIR) + "/tests/imagecodecs/data/" + name, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool DecodeDataFile(CxRaster& image, const std::string& name, DWORD format) {
  std::vector<BYTE> bytes = ReadDataFile(name);
  if (bytes.empty()) return false;
  return image.Decode(bytes.data(), static_cast<LONG>(bytes.size()), format);
}

// Colour of the pixel at (x, y) counted from the top row, as independent readers number them.
inline RGBQUAD TopDownPixel(const CxRaster& image, LONG x, LONG y) {
  return image.GetPixelColor(x, image.GetHeight() - 1 - y, false);
}
