// Hostile-input checks of the PNG and JPEG decoders: valid files made here are damaged by
// bit flips, truncations and random header values, and every result must decode or fail
// cleanly (the sanitizers catch any out-of-bounds access or leak).
#include <gtest/gtest.h>

#include <random>

#include "imagecodecs/JpegExifReader.h"
#include "tests/imagecodecs/ExifBuilder.h"
#include "tests/imagecodecs/ImageFixtures.h"
#include "tests/imagecodecs/PngJpegFixtures.h"

namespace {

// The seed must be non-empty, because pos(0) would ask for the range 0..SIZE_MAX; FuzzSeed asserts
// this before calling. Each call applies exactly one of five damage kinds, chosen uniformly.
Bytes Mutate(const Bytes& seed, std::mt19937& rng) {
  Bytes out = seed;
  std::uniform_int_distribution<int> kind(0, 4);
  auto pos = [&](size_t limit) { return std::uniform_int_distribution<size_t>(0, limit - 1)(rng); };
  switch (kind(rng)) {
    case 0: {  // a few bit flips anywhere
      const int flips = 1 + static_cast<int>(rng() % 8);
      for (int i = 0; i < flips; ++i) out[pos(out.size())] ^= static_cast<BYTE>(1u << (rng() % 8));
      break;
    }
    case 1:  // truncation
      // The new length is in [0, size-1], so at least one byte is always removed and possibly all
      // of them.
      out.resize(pos(out.size()));
      break;
    case 2: {  // random bytes in the headers
      // The header region is the first 96 bytes, or the whole file if it is shorter.
      const size_t span = std::min<size_t>(out.size(), 96);
      for (int i = 0; i < 4; ++i) out[pos(span)] = static_cast<BYTE>(rng());
      break;
    }
    case 3: {  // an extreme 32-bit value (lengths, offsets, dimensions)
      static const BYTE extremes[][4] = {{0xFF, 0xFF, 0xFF, 0xFF}, {0x7F, 0xFF, 0xFF, 0xFF},
                                         {0, 0, 0, 0}, {0x00, 0x01, 0x00, 0x00}, {0x80, 0, 0, 0}};
      // The position leaves room for all 4 bytes when the file is longer than 4 bytes. Otherwise
      // at is 0 and the loop stops at the end of the data.
      const size_t at = pos(out.size() > 4 ? out.size() - 4 : 1);
      const auto& e = extremes[rng() % 5];
      for (size_t i = 0; i < 4 && at + i < out.size(); ++i) out[at + i] = e[i];
      break;
    }
    default: {  // a run of random bytes in the body
      const size_t at = pos(out.size());
      // At most 16 bytes are overwritten, cut short at the end of the data.
      for (size_t i = at; i < out.size() && i < at + 16; ++i) out[i] = static_cast<BYTE>(rng());
      break;
    }
  }
  return out;
}

template <class Codec>
void FuzzSeed(const Bytes& seed, unsigned salt, int rounds) {
  ASSERT_FALSE(seed.empty());
  // A fixed base plus salt makes each run reproducible, and each seed file gets its own sequence.
  std::mt19937 rng(12345u + salt);
  for (int i = 0; i < rounds; ++i) {
    const Bytes damaged = Mutate(seed, rng);
    Codec codec;
    const bool ok = DecodeFrom(damaged, codec);
    if (!ok) {
      // A failed decode must leave non-empty error text; a successful one must leave a valid
      // image.
      EXPECT_NE(codec.GetLastErrorText()[0], '\0') << "round " << i;
    } else {
      EXPECT_TRUE(codec.IsValid()) << "round " << i;
    }
    // The result of the dispatch decode is ignored; it only has to return without a fault.
    if (i % 8 == 0) {  // through the dispatch, which tries every format
      CxRaster any;
      any.Decode(const_cast<BYTE*>(damaged.data()), static_cast<LONG>(damaged.size()), FormatUnknown);
    }
  }
}

// The encode result is not checked here; an empty output is caught by FuzzSeed's assert.
Bytes EncodedPng(CxRaster& image) {
  Bytes out;
  EncodeTo<CxRasterPNG>(image, out);
  return out;
}

Bytes EncodedJpeg(CxRaster& image) {
  Bytes out;
  EncodeTo<CxRasterJPG>(image, out);
  return out;
}

TEST(PngJpegFuzz, PngFiles) {
  CxRaster rgb;
  MakeRgbImage(rgb, 19, 13, Pattern);
  FuzzSeed<CxRasterPNG>(EncodedPng(rgb), 1, 1500);

  CxRaster laced;
  MakeRgbImage(laced, 17, 11, Pattern);
  laced.CreateAlphaPlane();
  laced.SetCodecOption(1, FormatPng);
  FuzzSeed<CxRasterPNG>(EncodedPng(laced), 2, 1500);

  CxRaster palette;
  MakeIndexImage(palette, 21, 9, 4, [](LONG x, LONG y) { return static_cast<BYTE>((x + 2 * y) % 16); });
  palette.SetPaletteColor(3, 200, 1, 2);
  palette.SetBackgroundIndex(3);
  FuzzSeed<CxRasterPNG>(EncodedPng(palette), 3, 1500);

  // Six rows of 14 bytes hold 7 pixels of 16-bit grey, written as raw PNG.
  std::vector<Bytes> rows(6, Bytes(2 * 7));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t i = 0; i < rows[y].size(); ++i) rows[y][i] = static_cast<BYTE>(y * 40 + i * 3);
  FuzzSeed<CxRasterPNG>(WritePngRaw(7, 6, PNG_COLOR_TYPE_GRAY, 16, rows, true), 4, 1500);
}

TEST(PngJpegFuzz, JpegFiles) {
  CxRaster colour;
  MakeSmoothRgb(colour, 24, 16);
  FuzzSeed<CxRasterJPG>(EncodedJpeg(colour), 11, 1500);

  colour.SetCodecOption(0x10 | 0x8, FormatJpg);  // progressive, optimised
  FuzzSeed<CxRasterJPG>(EncodedJpeg(colour), 12, 1500);

  CxRaster grey;
  MakeIndexImage(grey, 20, 12, 8, [](LONG x, LONG y) { return static_cast<BYTE>(x * 10 + y); });
  grey.SetGrayPalette();
  FuzzSeed<CxRasterJPG>(EncodedJpeg(grey), 13, 1500);
}

TEST(PngJpegFuzz, ExifSections) {
  ExifBuilder b(true);
  ExifDirectory ifd0;
  ifd0.entries = {b.Ascii(271, "Fuzzcam"), b.Short(274, 8), b.Rational(282, 72, 1), b.Link(34665, 1)};
  ifd0.next = 2;
  ExifDirectory sub;
  sub.entries = {b.Rational(33434, 1, 60), b.Undefined(37510, {'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'x', 'y'}),
                 b.Short(40962, 640)};
  ExifDirectory ifd1;
  ifd1.entries = {b.ThumbnailOffset(), b.Long(514, 4)};
  CxRaster colour;
  MakeSmoothRgb(colour, 16, 8);
  // The seed is a JPEG carrying an EXIF block with three directories and a 4-byte payload {1, 2,
  // 3, 4}.
  const Bytes seed = InsertExif(EncodedJpeg(colour), b.Build({ifd0, sub, ifd1}, {1, 2, 3, 4}));
  FuzzSeed<CxRasterJPG>(seed, 21, 1500);
  // The section reader alone, in both modes.
  std::mt19937 rng(777);
  // The section reader is exercised alone. The file is written back only when reading succeeds,
  // and the rng is separate so this loop has its own sequence.
  for (int i = 0; i < 600; ++i) {
    const Bytes damaged = Mutate(seed, rng);
    JpegExifReader reader;
    CxMemFile mem(const_cast<BYTE*>(damaged.data()), static_cast<LONG>(damaged.size()));
    if (reader.ReadSections(&mem, JpegExifReader::kReadExif | JpegExifReader::kReadImage)) {
      CxMemFile out;
      out.Open();
      reader.WriteFile(&out);
    }
  }
}

}  // namespace
