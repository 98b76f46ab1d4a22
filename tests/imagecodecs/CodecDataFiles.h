#pragma once
// Fixture files of the codec tests, kept in tests/imagecodecs/data: files made by independent
// tools and the inputs that once made a codec misbehave.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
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

// A P6 or P7 file written by an independent tool (8-bit samples, rows from the top), read
// here without the codecs under test.
struct ExpectedPixels {
  LONG width = 0, height = 0;
  int channels = 0;
  std::vector<BYTE> samples;
  const BYTE* At(LONG x, LONG y) const {
    return &samples[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * channels];
  }
};

inline ExpectedPixels ReadExpected(const std::string& name) {
  const std::vector<BYTE> bytes = ReadDataFile(name);
  const std::string text(bytes.begin(), bytes.end());
  ExpectedPixels e;
  size_t body = 0;
  if (text.compare(0, 2, "P7") == 0) {
    body = text.find("ENDHDR\n") + 7;
    auto field = [&](const char* key) { return std::stol(text.substr(text.find(key) + std::strlen(key))); };
    e.width = field("WIDTH ");
    e.height = field("HEIGHT ");
    e.channels = static_cast<int>(field("DEPTH "));
  } else {
    long values[3];
    size_t pos = 2;
    for (long& v : values) {
      while (std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
      size_t used = 0;
      v = std::stol(text.substr(pos), &used);
      pos += used;
    }
    body = pos + 1;
    e.width = values[0];
    e.height = values[1];
    e.channels = 3;
  }
  e.samples.assign(bytes.begin() + static_cast<long>(body), bytes.end());
  return e;
}

// Every pixel of image (and its alpha, for four-channel expectations) matches the file; the
// colours within `tolerance` levels (for a reader that rounds where this one truncates),
// alpha exactly.
inline ::testing::AssertionResult MatchesExpected(const CxRaster& image, const ExpectedPixels& e,
                                                  int tolerance = 0) {
  if (image.GetWidth() != e.width || image.GetHeight() != e.height)
    return ::testing::AssertionFailure() << "size " << image.GetWidth() << "x" << image.GetHeight();
  if (e.samples.size() < static_cast<size_t>(e.width) * e.height * e.channels)
    return ::testing::AssertionFailure() << "short expectation file";
  for (LONG y = 0; y < e.height; ++y)
    for (LONG x = 0; x < e.width; ++x) {
      const RGBQUAD c = TopDownPixel(image, x, y);
      const BYTE* p = e.At(x, y);
      if (std::abs(c.rgbRed - p[0]) > tolerance || std::abs(c.rgbGreen - p[1]) > tolerance ||
          std::abs(c.rgbBlue - p[2]) > tolerance)
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y << " is " << int(c.rgbRed) << "," << int(c.rgbGreen) << ","
               << int(c.rgbBlue) << " not " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
      if (e.channels == 4) {
        const BYTE a = image.HasAlphaPlane() ? image.GetAlphaAt(x, image.GetHeight() - 1 - y) : 255;
        if (a != p[3]) return ::testing::AssertionFailure() << "alpha " << x << "," << y << " is " << int(a) << " not " << int(p[3]);
      }
    }
  return ::testing::AssertionSuccess();
}
