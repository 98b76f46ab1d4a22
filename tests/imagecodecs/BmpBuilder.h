#pragma once
// Hand-made BMP files for the codec tests: every field is written explicitly, so a test can
// build exactly the file (or the malformed file) it wants.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "imagecore/CxRaster.h"

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline uint32_t Get32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
inline void Set32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

struct BmpLayout {
  int32_t width = 1;
  int32_t height = 1;
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  uint32_t headerSize = 40;
  uint32_t colorsUsed = 0;
  int32_t ppm = 3780;
  std::vector<RGBQUAD> palette;     // written as 4-byte entries (3-byte for a 12-byte header)
  std::vector<uint32_t> masks;      // written after a 40-byte header, inside longer ones
  Bytes pixels;                     // the pixel data exactly as the file holds it
  bool fileHeader = true;
};

inline Bytes BuildBmp(const BmpLayout& s) {
  Bytes info;
  if (s.headerSize == 12) {
    Put32(info, 12);
    Put16(info, static_cast<uint32_t>(s.width));
    Put16(info, static_cast<uint32_t>(s.height));
    Put16(info, 1);
    Put16(info, s.bitCount);
  } else {
    Put32(info, s.headerSize);
    Put32(info, static_cast<uint32_t>(s.width));
    Put32(info, static_cast<uint32_t>(s.height));
    Put16(info, 1);
    Put16(info, s.bitCount);
    Put32(info, s.compression);
    Put32(info, static_cast<uint32_t>(s.pixels.size()));
    Put32(info, static_cast<uint32_t>(s.ppm));
    Put32(info, static_cast<uint32_t>(s.ppm));
    Put32(info, s.colorsUsed);
    Put32(info, 0);
    size_t extra = s.headerSize - 40;
    for (size_t i = 0; i < s.masks.size() && extra >= 4; ++i, extra -= 4) Put32(info, s.masks[i]);
    info.resize(info.size() + extra, 0);
  }
  Bytes tail;
  for (const RGBQUAD& c : s.palette) {
    tail.push_back(c.rgbBlue);
    tail.push_back(c.rgbGreen);
    tail.push_back(c.rgbRed);
    if (s.headerSize != 12) tail.push_back(0);
  }
  if (s.headerSize == 40) {
    for (uint32_t m : s.masks) Put32(tail, m);
  }
  Bytes out;
  const uint32_t offset = static_cast<uint32_t>((s.fileHeader ? 14 : 0) + info.size() + tail.size());
  if (s.fileHeader) {
    Put16(out, 0x4D42);
    Put32(out, offset + static_cast<uint32_t>(s.pixels.size()));
    Put32(out, 0);
    Put32(out, offset);
  }
  out.insert(out.end(), info.begin(), info.end());
  out.insert(out.end(), tail.begin(), tail.end());
  out.insert(out.end(), s.pixels.begin(), s.pixels.end());
  return out;
}

inline std::vector<RGBQUAD> RampPalette(int count) {
  std::vector<RGBQUAD> p;
  for (int i = 0; i < count; ++i)
    p.push_back(RgbQuad(static_cast<BYTE>(i * 7 + 1), static_cast<BYTE>(255 - i * 3), static_cast<BYTE>(i * 13)));
  return p;
}

inline bool DecodeBytes(CxRaster& image, const Bytes& file, DWORD id = FormatBmp) {
  Bytes copy(file);  // the decoder may only read what it is given
  return image.Decode(copy.empty() ? nullptr : copy.data(), static_cast<LONG>(copy.size()), id);
}

// Output of a shell command, or empty when it could not run.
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
