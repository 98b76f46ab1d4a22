// Mutated BMP files: truncations at every length, random bit flips and hostile header
// values. Under the sanitizers every decode must come back cleanly: a valid image within
// sane bounds, or false with a last-error text.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "BmpBuilder.h"
#include "imagecore/CxRaster.h"

namespace {

// Builds valid seed files to mutate. Pixel sizes follow the 4-byte row padding: a 5-pixel row
// takes 1, 3 or 5 bytes at 1, 4 or 8 bpp, padded to 4, 4 or 8, times 3 rows. Later seeds reuse s
// and t, so they keep the fields not reset, such as the 5x3 size.
std::vector<Bytes> Seeds() {
  std::vector<Bytes> seeds;
  auto add = [&](BmpLayout s) { seeds.push_back(BuildBmp(s)); };
  BmpLayout s;
  s.width = 5;
  s.height = 3;
  for (uint16_t bpp : {1, 4, 8}) {
    s.bitCount = bpp;
    s.colorsUsed = 1u << bpp;
    s.palette = RampPalette(1 << bpp);
    s.pixels.assign(bpp == 8 ? 24 : 12, 0xA5);
    add(s);
  }
  // The core-header seed keeps the 24 pixel bytes left from the 8 bpp seed.
  s.headerSize = 12;
  s.bitCount = 4;
  s.colorsUsed = 0;
  s.palette = RampPalette(16);
  add(s);
  s.headerSize = 40;
  s.bitCount = 8;
  s.compression = BI_RLE8;
  s.colorsUsed = 4;
  s.palette = RampPalette(4);
  s.pixels = {3, 1, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 0, 5, 2, 0, 1};
  add(s);
  s.bitCount = 4;
  s.compression = BI_RLE4;
  s.pixels = {5, 0x12, 0, 0, 0, 2, 1, 0, 0, 3, 0x34, 0x50, 0, 0, 0, 5, 0x12, 0x31, 0x20, 0, 0, 1};
  add(s);
  BmpLayout t;
  t.width = 3;
  t.height = -2;
  t.bitCount = 24;
  t.pixels.assign(24, 0x3C);
  add(t);
  t.bitCount = 16;
  t.height = 2;
  t.compression = BI_BITFIELDS;
  t.masks = {0xF800, 0x07E0, 0x001F};
  t.pixels.assign(16, 0x77);
  add(t);
  t.bitCount = 32;
  t.headerSize = 124;
  t.masks = {0xFF0000, 0xFF00, 0xFF};
  t.pixels.assign(24, 0x11);
  add(t);
  t.headerSize = 40;
  t.compression = BI_RGB;
  t.masks.clear();
  add(t);
  return seeds;
}

// Returns normally for every input; anything else is a sanitizer report or a crash.
void DecodeChecked(const Bytes& file, DWORD id, bool dimensionsOnly, const std::string& what) {
  CxRaster image;
  // Every third truncation and every seventh flip round decode in dimensions-only mode, where no
  // pixels are expected.
  if (dimensionsOnly) image.SetCancel(static_cast<DWORD>(-1));
  const bool ok = DecodeBytes(image, file, id);
  if (ok) {
    ASSERT_GT(image.GetWidth(), 0) << what;
    ASSERT_GT(image.GetHeight(), 0) << what;
    if (!dimensionsOnly) {
      // A successful full decode must stay within 2^27 pixels and be valid.
      ASSERT_LE(static_cast<uint64_t>(image.GetWidth()) * static_cast<uint64_t>(image.GetHeight()),
                uint64_t{1} << 27) << what;
      ASSERT_TRUE(image.IsValid()) << what;
      // Touch every pixel: the block must really be as large as the header says.
      unsigned sum = 0;
      for (LONG y = 0; y < image.GetHeight(); ++y)
        for (LONG x = 0; x < image.GetWidth(); ++x) sum += image.GetPixelColor(x, y, true).rgbRed;
      (void)sum;
    }
  } else {
    // A refusal must leave a non-empty last-error text.
    ASSERT_STRNE(image.GetLastErrorText(), "") << what;
  }
}

// Header values at the usual sizes and at the edges of 16- and 32-bit ranges, including those that
// turn negative as signed 32-bit numbers.
const uint32_t kHostile[] = {0, 1, 2, 3, 4, 12, 40, 64, 124, 255, 256, 257, 0x7FFF, 0xFFFF, 0x10000,
                             0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFEu, 0x40000000};

}  // namespace

TEST(BmpFuzz, SeedsDecode) {
  for (const Bytes& seed : Seeds()) {
    CxRaster image;
    EXPECT_TRUE(DecodeBytes(image, seed)) << image.GetLastErrorText();
  }
}

TEST(BmpFuzz, TruncationsAtEveryLength) {
  int seedIndex = 0;
  for (const Bytes& seed : Seeds()) {
    for (size_t n = 0; n < seed.size(); ++n) {
      const Bytes cut(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(n));
      DecodeChecked(cut, FormatBmp, false, "seed " + std::to_string(seedIndex) + " cut " + std::to_string(n));
      // The same prefix is decoded as a declared BMP and as an unknown format, so format detection
      // also sees every truncated header.
      DecodeChecked(cut, FormatUnknown, n % 3 == 0, "seed " + std::to_string(seedIndex) + " any " + std::to_string(n));
    }
    ++seedIndex;
  }
}

TEST(BmpFuzz, RandomBitFlips) {
  // A fixed seed makes each failing round reproducible by its printed number.
  std::mt19937 random(20261212);
  int seedIndex = 0;
  for (const Bytes& seed : Seeds()) {
    for (int round = 0; round < 1500; ++round) {
      Bytes file(seed);
      const int flips = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < flips; ++i) {
        const size_t at = random() % file.size();
        file[at] = static_cast<uint8_t>(file[at] ^ (1u << (random() % 8)));
      }
      DecodeChecked(file, round % 2 ? FormatBmp : FormatUnknown, round % 7 == 0,
                    "seed " + std::to_string(seedIndex) + " flip round " + std::to_string(round));
    }
    ++seedIndex;
  }
}

TEST(BmpFuzz, HostileHeaderFields) {
  std::mt19937 random(7);
  int seedIndex = 0;
  for (const Bytes& seed : Seeds()) {
    // Covers the 14-byte file header plus a header of up to 124 bytes, limited to three bytes
    // short of the seed's end. Writes at every even offset overlap neighbouring fields on purpose.
    const size_t headerEnd = std::min<size_t>(seed.size() - 3, 14 + 124);
    // Every 32-bit field position of the headers with every hostile value...
    for (size_t at = 2; at + 4 <= headerEnd; at += 2) {
      for (uint32_t value : kHostile) {
        Bytes file(seed);
        Set32(file, at, value);
        DecodeChecked(file, FormatBmp, false,
                      "seed " + std::to_string(seedIndex) + " field " + std::to_string(at) + " = " + std::to_string(value));
      }
    }
    // ...and random combinations of several fields at once.
    for (int round = 0; round < 300; ++round) {
      Bytes file(seed);
      for (int k = 0; k < 3; ++k) {
        // An even offset from 2 up to headerEnd; the guard below drops a write that would run past
        // the file.
        const size_t at = 2 + (random() % (headerEnd - 2)) / 2 * 2;
        const uint32_t value = random() % 2 ? kHostile[random() % std::size(kHostile)] : static_cast<uint32_t>(random());
        if (at + 4 <= file.size()) Set32(file, at, value);
      }
      DecodeChecked(file, FormatBmp, false, "seed " + std::to_string(seedIndex) + " combo " + std::to_string(round));
    }
    ++seedIndex;
  }
}

// Random RLE streams of up to 199 bytes for images of 1 to 40 pixels each way. Two bytes in three
// are 0 to 5, so escapes, end marks and deltas appear often.
TEST(BmpFuzz, RandomRleStreams) {
  std::mt19937 random(99);
  for (uint16_t bpp : {4, 8}) {
    for (int round = 0; round < 500; ++round) {
      BmpLayout s;
      s.width = 1 + static_cast<int32_t>(random() % 40);
      s.height = 1 + static_cast<int32_t>(random() % 40);
      s.bitCount = bpp;
      s.compression = bpp == 8 ? BI_RLE8 : BI_RLE4;
      s.colorsUsed = 16;
      s.palette = RampPalette(16);
      const size_t n = random() % 200;
      for (size_t i = 0; i < n; ++i) {
        // Mostly small command bytes, so that escapes, deltas and absolute runs are common.
        s.pixels.push_back(static_cast<uint8_t>(random() % 3 ? random() % 6 : random()));
      }
      DecodeChecked(BuildBmp(s), FormatBmp, false, "rle " + std::to_string(bpp) + " round " + std::to_string(round));
    }
  }
}
