#pragma once
// Helpers of the tests of the small codecs: encode into and decode from memory through the
// format dispatch, compare pictures pixel by pixel, and mutate files for robustness runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "imagecodecs/CxMemFile.h"
#include "imagecore/CxRaster.h"
#include "tests/imagecodecs/ImageFixtures.h"

using Bytes = std::vector<BYTE>;

inline Bytes EncodeToBytes(CxRaster& image, DWORD format) {
  BYTE* buffer = nullptr;
  LONG size = 0;
  if (!image.Encode(buffer, size, format)) return {};
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

inline bool DecodeBytes(CxRaster& image, Bytes bytes, DWORD format) {
  if (bytes.empty()) bytes.push_back(0);  // a valid pointer for an empty file
  return image.Decode(bytes.data(), static_cast<LONG>(bytes.size()), format);
}

// Same size and the same colour at every pixel (alpha compared when both have planes).
inline ::testing::AssertionResult SamePicture(const CxRaster& a, const CxRaster& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
    return ::testing::AssertionFailure() << "size " << a.GetWidth() << "x" << a.GetHeight() << " vs "
                                         << b.GetWidth() << "x" << b.GetHeight();
  for (LONG y = 0; y < a.GetHeight(); ++y)
    for (LONG x = 0; x < a.GetWidth(); ++x) {
      const RGBQUAD p = a.GetPixelColor(x, y, false), q = b.GetPixelColor(x, y, false);
      if (p.rgbRed != q.rgbRed || p.rgbGreen != q.rgbGreen || p.rgbBlue != q.rgbBlue)
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
      if (a.HasAlphaPlane() && b.HasAlphaPlane() && a.GetAlphaAt(x, y) != b.GetAlphaAt(x, y))
        return ::testing::AssertionFailure() << "alpha " << x << "," << y << " differs";
    }
  return ::testing::AssertionSuccess();
}

// A palette image with a distinct colour per index.
inline void MakePaletteImage(CxRaster& image, LONG width, LONG height, DWORD bpp) {
  const DWORD colors = 1u << bpp;
  MakeIndexImage(image, width, height, bpp, [&](LONG x, LONG y) {
    return static_cast<BYTE>((x * 7 + y * 3 + (x * y) % 5) % colors);
  });
  for (DWORD i = 0; i < colors; ++i)
    image.SetPaletteColor(i, static_cast<BYTE>(i * 37), static_cast<BYTE>(255 - i * 11), static_cast<BYTE>(i * 91));
}

// Runs decode on many damaged copies of a valid file: every truncation (for small files),
// single bit flips and random byte overwrites. Each decode must simply return.
inline void FuzzDecode(const Bytes& valid, DWORD format, unsigned seed, int mutations = 400) {
  ASSERT_FALSE(valid.empty());
  const size_t truncStep = valid.size() <= 2048 ? 1 : valid.size() / 512;
  for (size_t n = 0; n < valid.size(); n += truncStep) {
    CxRaster image;
    DecodeBytes(image, Bytes(valid.begin(), valid.begin() + static_cast<long>(n)), format);
  }
  // QF_FUZZ_SCALE multiplies the rounds for a longer local run.
  if (const char* scale = std::getenv("QF_FUZZ_SCALE")) mutations *= std::max(1, std::atoi(scale));
  std::mt19937 rng(seed);
  for (int i = 0; i < mutations; ++i) {
    Bytes copy = valid;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      // Headers are where lies do harm: aim half of the edits at the first 64 bytes.
      const size_t span = (rng() & 1) ? std::min<size_t>(64, copy.size()) : copy.size();
      const size_t at = rng() % span;
      if (rng() & 1) copy[at] ^= static_cast<BYTE>(1u << (rng() % 8));
      else copy[at] = static_cast<BYTE>(rng());
    }
    CxRaster image;
    DecodeBytes(image, copy, format);
    CxRaster all;
    all.SetRetrieveAllFrames(1);
    DecodeBytes(all, copy, format);
  }
}
