// TIFF codec: round trips over depths and compressions, multi-page files, pages made
// directly with libtiff (the decoder's conversions), dimensions-only decoding and the
// failure texts.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "imagecodecs/CxMemFile.h"
#include "imagecodecs/CxRasterTIF.h"
#include "imagecore/CxIOFile.h"
#include "tests/imagecodecs/TiffJ2kFixtures.h"

using tj::Bytes;

namespace {

// 1: black/white; 4 and 8: a colour palette (with grey: the levels 0 to 2^bits - 1, for 8
// bits the identity grey ramp, for 4 bits sixteen dark greys); 24 and
// 32 (24 with alpha): a busy colour pattern, smooth when the compression is lossy.
void MakeImage(CxRaster& image, int depth, bool grey, bool smooth, LONG w = 37, LONG h = 23) {
  // Depth 32 is no pixel depth here: it makes a 24-bit image and adds an alpha plane at the end.
  const DWORD bpp = depth == 32 ? 24 : static_cast<DWORD>(depth);
  image.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), bpp, 0);
  if (bpp == 1) {
    image.SetPaletteColor(0, 0, 0, 0);
    image.SetPaletteColor(1, 255, 255, 255);
  } else if (bpp <= 8) {
    // Four bits get 16 palette entries and eight get 256; with grey, entry i is (i, i, i), so the
    // 4-bit greys are the dark levels 0 to 15.
    const DWORD n = bpp == 4 ? 16 : 256;
    for (DWORD i = 0; i < n; ++i) {
      if (grey) {
        image.SetPaletteColor(i, static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i));
      } else {
        // Colour entries wrap through the BYTE cast, e.g. entry 20 gives 20 * 13 = 260 -> 4 as its
        // first colour value.
        image.SetPaletteColor(i, static_cast<BYTE>(i * 13), static_cast<BYTE>(255 - i * 7),
                              static_cast<BYTE>(i * 29 + 5));
      }
    }
  }
  for (LONG y = 0; y < h; ++y) {
    for (LONG x = 0; x < w; ++x) {
      if (bpp <= 8) {
        const DWORD n = 1u << bpp;
        // Smooth indices rise left to right as x * n / w: at w = 37 and 256 entries column 36
        // gives 9216 / 37 = 249; otherwise neighbouring pixels differ widely.
        image.SetPixelIndex(x, y, static_cast<BYTE>(smooth ? (x * n / w) : ((x * 5 + y * 3 + x * y) % n)));
      } else if (smooth) {
        // RGBQUAD fields run blue, green, red; the smooth pattern moves a few levels per pixel in
        // each.
        image.SetPixelColor(x, y, RGBQUAD{static_cast<BYTE>(x * 4), static_cast<BYTE>(y * 6),
                                          static_cast<BYTE>(100 + x + y), 0});
      } else {
        image.SetPixelColor(x, y, RGBQUAD{static_cast<BYTE>(x * 37 + y * 11), static_cast<BYTE>(x * 5 + y * 71),
                                          static_cast<BYTE>(x * 97 + y * 3 + 13), 0});
      }
    }
  }
  if (depth == 32) {
    image.CreateAlphaPlane();
    for (LONG y = 0; y < h; ++y) {
      for (LONG x = 0; x < w; ++x) {
        // Smooth alpha rises 3 per column from 100; otherwise two pixels in three are opaque and
        // the third takes 6 * x, wrapping past 255.
        image.SetAlphaAt(x, y, smooth ? static_cast<BYTE>(100 + x * 3) : ((x + y) % 3 ? 255 : static_cast<BYTE>(x * 6)));
      }
    }
  }
}

// One round-trip case; a tolerance above 0 marks a lossy case, for which the image is built smooth
// and colours and alpha may differ by up to that much.
struct RoundTrip {
  int depth;
  bool grey;
  DWORD compression;  // 0: the codec's default for the depth
  int tolerance;
};

class TiffRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(TiffRoundTrip, DecodesWhatItEncodes) {
  const RoundTrip c = GetParam();
  const bool lossy = c.tolerance > 0;
  CxRaster image;
  MakeImage(image, c.depth, c.grey, lossy);
  image.SetCodecOption(c.compression, FormatTif);
  image.SetXDpi(150);
  image.SetYDpi(75);
  const Bytes bytes = tj::EncodeToMemory(image, FormatTif);
  ASSERT_FALSE(bytes.empty()) << image.GetLastErrorText();
  CxRaster back;
  ASSERT_TRUE(tj::DecodeFromMemory(bytes, FormatTif, back)) << back.GetLastErrorText();
  EXPECT_EQ(back.GetType(), static_cast<DWORD>(FormatTif));
  // Depth 32 comes back as 24 bits with an alpha plane.
  EXPECT_EQ(back.GetBpp(), c.depth == 32 ? 24 : c.depth);
  EXPECT_TRUE(tj::SameColors(image, back, c.tolerance));
  // The two resolutions differ, so swapped axes would show.
  EXPECT_EQ(back.GetXDpi(), 150);
  EXPECT_EQ(back.GetYDpi(), 75);
  // The compression is checked only when one was asked for; with 0 the default is not pinned.
  if (c.compression) {
    EXPECT_EQ(back.GetCodecOption(FormatTif), c.compression);
  }
  if (c.depth == 32) {
    ASSERT_TRUE(back.HasAlphaPlane());
    for (LONG y = 0; y < image.GetHeight(); ++y) {
      for (LONG x = 0; x < image.GetWidth(); ++x) {
        ASSERT_NEAR(back.GetAlphaAt(x, y), image.GetAlphaAt(x, y), c.tolerance) << x << "," << y;
      }
    }
  }
}

// CCITT fax cases are 1-bit only and JPEG cases 8-bit grey and 24-bit; the 24- and 32-bit cases
// with compression 0 carry a tolerance of 12, so they pass whether or not the default for those
// depths loses detail.
INSTANTIATE_TEST_SUITE_P(
    DepthsAndCompressions, TiffRoundTrip,
    ::testing::Values(
        RoundTrip{1, false, 0, 0}, RoundTrip{1, false, COMPRESSION_NONE, 0}, RoundTrip{1, false, COMPRESSION_LZW, 0},
        RoundTrip{1, false, COMPRESSION_ADOBE_DEFLATE, 0}, RoundTrip{1, false, COMPRESSION_PACKBITS, 0},
        RoundTrip{1, false, COMPRESSION_CCITTFAX3, 0}, RoundTrip{1, false, COMPRESSION_CCITTFAX4, 0},
        RoundTrip{4, false, 0, 0}, RoundTrip{4, false, COMPRESSION_NONE, 0},
        RoundTrip{4, false, COMPRESSION_ADOBE_DEFLATE, 0}, RoundTrip{4, false, COMPRESSION_PACKBITS, 0},
        RoundTrip{4, true, 0, 0}, RoundTrip{4, true, COMPRESSION_NONE, 0},
        RoundTrip{8, false, 0, 0}, RoundTrip{8, false, COMPRESSION_NONE, 0},
        RoundTrip{8, false, COMPRESSION_ADOBE_DEFLATE, 0}, RoundTrip{8, false, COMPRESSION_PACKBITS, 0},
        RoundTrip{8, true, COMPRESSION_LZW, 0}, RoundTrip{8, true, COMPRESSION_JPEG, 6},
        RoundTrip{24, false, COMPRESSION_NONE, 0}, RoundTrip{24, false, COMPRESSION_LZW, 0},
        RoundTrip{24, false, COMPRESSION_ADOBE_DEFLATE, 0}, RoundTrip{24, false, COMPRESSION_PACKBITS, 0},
        RoundTrip{24, false, 0, 12}, RoundTrip{24, false, COMPRESSION_JPEG, 12},
        RoundTrip{32, false, COMPRESSION_NONE, 0}, RoundTrip{32, false, COMPRESSION_LZW, 0},
        RoundTrip{32, false, COMPRESSION_ADOBE_DEFLATE, 0}, RoundTrip{32, false, 0, 12},
        RoundTrip{32, false, COMPRESSION_PACKBITS, 0}));

// Writes a page with libtiff itself; rows are given top first, each scanline-size bytes.
using FieldSetter = std::function<void(TIFF*)>;
// The basic tags come first and the callback runs after them, so it can add tiles, compression, a
// colour map or extra samples; the file is written to a scratch path, closed and read back whole,
// and an empty result from a failed open makes the caller's decode fail.
Bytes MakeTiff(const std::string& name, uint32_t w, uint32_t h, uint16_t samples, uint16_t bits, uint16_t photometric,
               const FieldSetter& fields, const std::vector<Bytes>& rows) {
  const std::string path = tj::ScratchPath(name);
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  if (fields) fields(tif);
  // A callback that set a tile size makes the page tiled, and the rows are then cut into tiles;
  // otherwise each row goes out as one scanline.
  if (TIFFIsTiled(tif)) {
    uint32_t tw = 0, tl = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tl);
    Bytes tile(TIFFTileSize(tif));
    // Bytes per pixel, samples times bits over 8: 1 for 8-bit grey, 8 for 16-bit RGBA; this path
    // handles only whole-byte pixels.
    const size_t bpp = samples * bits / 8;
    for (uint32_t ty = 0; ty < h; ty += tl) {
      for (uint32_t tx = 0; tx < w; tx += tw) {
        // Clearing each tile pads its part past the right or bottom edge with zeros, e.g. columns
        // 40 to 47 of the last 16-wide tile of a 40-wide page.
        std::fill(tile.begin(), tile.end(), 0);
        for (uint32_t y = 0; y < tl && ty + y < h; ++y) {
          for (uint32_t x = 0; x < tw && tx + x < w; ++x) {
            std::memcpy(&tile[(y * tw + x) * bpp], &rows[ty + y][(tx + x) * bpp], bpp);
          }
        }
        // Sample 0: with samples together one tile holds them all.
        TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0);
      }
    }
  } else {
    for (uint32_t y = 0; y < h; ++y) {
      // The row is copied because the scanline call takes a writable buffer while rows is const.
      Bytes row = rows[y];
      TIFFWriteScanline(tif, row.data(), y, 0);
    }
  }
  // Closing writes out the directory; only then is the file complete to read back.
  TIFFClose(tif);
  return tj::ReadFile(path);
}

// Byte i of row y is value(y, i), and every row has the same length.
std::vector<Bytes> Rows(uint32_t h, size_t bytes, const std::function<BYTE(uint32_t, size_t)>& value) {
  std::vector<Bytes> rows(h, Bytes(bytes));
  for (uint32_t y = 0; y < h; ++y) {
    for (size_t i = 0; i < bytes; ++i) rows[y][i] = value(y, i);
  }
  return rows;
}

TEST(TiffEncode, OneBitDarkFirstIsWrittenSwappedAndLeavesTheImageAlone) {
  CxRaster image;
  MakeImage(image, 1, false, false, 16, 4);
  // MakeImage's 1-bit palette is black at 0 and white at 1; GetBits(0) is the stored bottom row,
  // which the file holds as its last scan line.
  const BYTE before = image.GetBits(0)[0];
  image.SetCodecOption(COMPRESSION_NONE, FormatTif);
  const Bytes bytes = tj::EncodeToMemory(image, FormatTif);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(image.GetBits(0)[0], before);  // the caller's pixels are not inverted
  tj::WriteFile(tj::ScratchPath("bw.tif"), bytes);
  TIFF* tif = TIFFOpen(tj::ScratchPath("bw.tif").c_str(), "r");
  ASSERT_NE(tif, nullptr);
  uint16_t photometric = 99;
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  EXPECT_EQ(photometric, PHOTOMETRIC_MINISWHITE);
  Bytes line(TIFFScanlineSize(tif));
  TIFFReadScanline(tif, line.data(), 3, 0);  // last scan line = stored row 0
  // The file holds white as 0, so its bits are the inverse of the image's.
  EXPECT_EQ(line[0], static_cast<BYTE>(~before));
  TIFFClose(tif);
  CxRaster back;
  ASSERT_TRUE(tj::DecodeFromMemory(bytes, FormatTif, back));
  EXPECT_TRUE(tj::SameColors(image, back));
  // The decoded palette follows the file, white first, yet the colours still match.
  EXPECT_EQ(back.GetPaletteColor(0).rgbRed, 255);  // white is index 0 after the round trip
}

// A grey palette goes without a colour map only when it is the ramp a black-is-zero page
// of its depth is read as: for 4 bits the levels 0, 17, ..., 255. Sixteen dark greys (the
// levels 0 to 15) need the map, or every reader shows them 17 times as bright.
TEST(TiffEncode, FourBitGreysKeepTheirShades) {
  struct Case {
    int step;
    uint16_t photometric;
  };
  for (const Case c : {Case{17, PHOTOMETRIC_MINISBLACK}, Case{1, PHOTOMETRIC_PALETTE}}) {
    SCOPED_TRACE(c.step);
    CxRaster image;
    image.Create(16, 3, 4, 0);
    for (DWORD i = 0; i < 16; ++i) {
      const BYTE level = static_cast<BYTE>(i * c.step);
      image.SetPaletteColor(i, level, level, level);
    }
    for (LONG y = 0; y < 3; ++y) {
      // (x + 5y) mod 16 uses all sixteen indices in each row.
      for (LONG x = 0; x < 16; ++x) image.SetPixelIndex(x, y, static_cast<BYTE>((x + 5 * y) % 16));
    }
    image.SetCodecOption(COMPRESSION_NONE, FormatTif);
    const std::string path = tj::ScratchPath("grey4_" + std::to_string(c.step) + ".tif");
    tj::WriteFile(path, tj::EncodeToMemory(image, FormatTif));
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint16_t photometric = 0;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFClose(tif);
    EXPECT_EQ(photometric, c.photometric);
    CxRaster back;
    ASSERT_TRUE(tj::DecodeFromMemory(tj::ReadFile(path), FormatTif, back)) << back.GetLastErrorText();
    EXPECT_TRUE(tj::SameColors(image, back));
    // The Pillow check runs only when python3 can import PIL; otherwise the case ends after the
    // codec's own round trip.
    if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0) continue;
    // Pillow converts to grey and prints the levels top row first, left to right, the order in
    // which TopColor counts rows from the top.
    std::istringstream pillow(tj::RunCommand(
        "/usr/bin/python3 -c \"from PIL import Image; print(*Image.open('" + path + "').convert('L').getdata())\""));
    for (LONG y = 0; y < 3; ++y) {
      for (LONG x = 0; x < 16; ++x) {
        int grey = -1;
        pillow >> grey;
        EXPECT_EQ(grey, tj::TopColor(image, x, y).rgbRed) << x << "," << y;
      }
    }
  }
}

TEST(TiffEncode, AlphaImageIsFourSamplesRedGreenBlueAlpha) {
  CxRaster image;
  MakeImage(image, 32, false, false, 4, 2);
  image.SetCodecOption(COMPRESSION_NONE, FormatTif);
  const Bytes bytes = tj::EncodeToMemory(image, FormatTif);
  tj::WriteFile(tj::ScratchPath("rgba.tif"), bytes);
  TIFF* tif = TIFFOpen(tj::ScratchPath("rgba.tif").c_str(), "r");
  ASSERT_NE(tif, nullptr);
  uint16_t samples = 0, bits = 0;
  TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  EXPECT_EQ(samples, 4);
  EXPECT_EQ(bits, 8);
  Bytes line(TIFFScanlineSize(tif));
  TIFFReadScanline(tif, line.data(), 0, 0);  // top row = stored row 1
  // Bytes 4 to 7 are pixel 1 in red, green, blue, alpha order, the reverse of RGBQUAD's blue-first
  // fields.
  const RGBQUAD c = image.GetPixelColor(1, 1, false);
  EXPECT_EQ(line[4], c.rgbRed);
  EXPECT_EQ(line[5], c.rgbGreen);
  EXPECT_EQ(line[6], c.rgbBlue);
  EXPECT_EQ(line[7], image.GetAlphaAt(1, 1));
  TIFFClose(tif);
}

// Writes the bytes to a scratch file and walks its directories in order, one name per page; a page
// without a name gives an empty string, and a file libtiff cannot open gives no names.
std::vector<std::string> PageNames(const Bytes& bytes) {
  tj::WriteFile(tj::ScratchPath("pages.tif"), bytes);
  std::vector<std::string> names;
  TIFF* tif = TIFFOpen(tj::ScratchPath("pages.tif").c_str(), "r");
  if (!tif) return names;
  do {
    char* name = nullptr;
    names.push_back(TIFFGetField(tif, TIFFTAG_PAGENAME, &name) && name ? name : "");
  } while (TIFFReadDirectory(tif));
  TIFFClose(tif);
  return names;
}

TEST(TiffMultiPage, AppendTwiceThenCloseGivesThreeNamedPages) {
  CxRaster images[3];
  MakeImage(images[0], 1, false, false);
  MakeImage(images[1], 8, false, false, 20, 30);
  MakeImage(images[2], 24, false, false, 11, 9);
  images[2].SetCodecOption(COMPRESSION_LZW, FormatTif);
  CxMemFile file;
  ASSERT_TRUE(file.Open());
  CxRasterTIF codec;
  // One codec writes the three images in turn, borrowing each one's buffers; only the last call
  // passes false, and the pages keep their own depths, sizes and, for the third, LZW.
  for (int i = 0; i < 3; ++i) {
    codec.ShareBuffersOf(&images[i]);
    ASSERT_TRUE(codec.Encode(&file, i < 2)) << codec.GetLastErrorText();
  }
  // The memory file's buffer up to its size is the whole multi-page file.
  const Bytes bytes(file.GetBuffer(false), file.GetBuffer(false) + file.Size());
  EXPECT_EQ(PageNames(bytes), (std::vector<std::string>{"Page 1", "Page 2", "Page 3"}));
  for (int i = 0; i < 3; ++i) {
    CxRaster back;
    // The last argument picks a page counted from 0; every page reports three frames.
    ASSERT_TRUE(tj::DecodeFromMemory(bytes, FormatTif, back, i)) << back.GetLastErrorText();
    EXPECT_EQ(back.GetFrameCount(), 3);
    EXPECT_TRUE(tj::SameColors(images[i], back)) << "page " << i;
  }
}

TEST(TiffMultiPage, DispatchWritesEveryImageAndFramesReadBack) {
  CxRaster a, b;
  MakeImage(a, 4, false, false);
  MakeImage(b, 32, false, false, 8, 8);
  b.SetCodecOption(COMPRESSION_ADOBE_DEFLATE, FormatTif);
  CxRaster* list[] = {&a, &b};
  CxMemFile file;
  ASSERT_TRUE(file.Open());
  // One call on a writes both listed images as two pages.
  ASSERT_TRUE(a.Encode(&file, list, 2, FormatTif)) << a.GetLastErrorText();
  const Bytes bytes(file.GetBuffer(false), file.GetBuffer(false) + file.Size());
  EXPECT_EQ(PageNames(bytes), (std::vector<std::string>{"Page 1", "Page 2"}));
  CxRaster back;
  ASSERT_TRUE(tj::DecodeFromMemory(bytes, FormatTif, back, 1));
  EXPECT_TRUE(tj::SameColors(b, back));
  CxRaster missing;
  // Page 2 does not exist: the decode fails but still reports the frame count.
  EXPECT_FALSE(tj::DecodeFromMemory(bytes, FormatTif, missing, 2));
  EXPECT_STREQ(missing.GetLastErrorText(), "Error: page not present in TIFF file");
  EXPECT_EQ(missing.GetFrameCount(), 2);
}

TEST(TiffMultiPage, RefusalsWriteNothing) {
  CxRaster good, empty;
  MakeImage(good, 8, true, false);
  struct Case {
    std::vector<CxRaster*> list;
    const char* text;
  } cases[] = {{{&good, nullptr}, "Bad image pointer"}, {{&good, &empty}, "Empty image"}, {{}, "multipage TIFF, no images!"}};
  // A null entry or an empty image is refused even after a good first image, and the file stays
  // empty, so the list is checked before any page is written.
  for (const Case& c : cases) {
    CxMemFile file;
    ASSERT_TRUE(file.Open());
    CxRasterTIF codec;
    std::vector<CxRaster*> list = c.list;
    EXPECT_FALSE(codec.Encode(&file, list.empty() ? nullptr : list.data(), static_cast<LONG>(list.size())));
    EXPECT_STREQ(codec.GetLastErrorText(), c.text);
    EXPECT_EQ(file.Size(), 0);
  }
  CxRasterTIF codec;
  CxRaster* one[] = {&good};
  // A null file is refused with its own text.
  EXPECT_FALSE(codec.Encode(nullptr, one, 1));
  EXPECT_STREQ(codec.GetLastErrorText(), "invalid file pointer");
}

TEST(TiffEncode, WriterThatCannotWriteSaysSo) {
  const std::string path = tj::ScratchPath("readonly.tif");
  // The empty file exists so the read-only open succeeds; encoding into a stream opened for
  // reading must fail, with a text that is not pinned.
  tj::WriteFile(path, Bytes{});
  FILE* stream = std::fopen(path.c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  CxRaster image;
  MakeImage(image, 24, false, false);
  EXPECT_FALSE(image.Encode(stream, FormatTif));
  EXPECT_NE(std::string(image.GetLastErrorText()), "");
  std::fclose(stream);
  CxRaster none;
  CxMemFile file;
  file.Open();
  // An image never created is refused with its own text.
  EXPECT_FALSE(none.Encode(&file, FormatTif));
  EXPECT_STREQ(none.GetLastErrorText(), "null image!!!");
}

TEST(TiffDecode, DimensionsOnlyWhenCancelIsMinusOne) {
  CxRaster image;
  MakeImage(image, 24, false, false, 41, 17);
  const Bytes bytes = tj::EncodeToMemory(image, FormatTif);
  CxRaster probe;
  // Cancel set to -1 before decoding reads only the header: width, height and type come back, but
  // no pixels, so the image is not valid.
  probe.SetCancel(static_cast<DWORD>(-1));
  ASSERT_TRUE(tj::DecodeFromMemory(bytes, FormatTif, probe));
  EXPECT_EQ(probe.GetWidth(), 41);
  EXPECT_EQ(probe.GetHeight(), 17);
  EXPECT_EQ(probe.GetType(), static_cast<DWORD>(FormatTif));
  EXPECT_FALSE(probe.IsValid());
  CxRaster any;
  // ProbeFormat finds the type from the bytes themselves.
  EXPECT_TRUE(any.ProbeFormat(const_cast<BYTE*>(bytes.data()), static_cast<LONG>(bytes.size()), 0));
  EXPECT_EQ(any.GetType(), static_cast<DWORD>(FormatTif));
}

TEST(TiffDecode, CancelledBeforeCreation) {
  CxRaster image;
  MakeImage(image, 8, true, false);
  const Bytes bytes = tj::EncodeToMemory(image, FormatTif);
  CxRaster back;
  // Cancel set to 1 before decoding makes the decode fail with its own text.
  back.SetCancel(1);
  EXPECT_FALSE(tj::DecodeFromMemory(bytes, FormatTif, back));
  EXPECT_STREQ(back.GetLastErrorText(), "Cancelled");
}

TEST(TiffDecode, OneBitPhotometrics) {
  // Two rows of 8 pixels: the top row 0x0F (four 0 bits, then four 1 bits), the next 0xF0.
  const auto rows = Rows(2, 1, [](uint32_t y, size_t) { return static_cast<BYTE>(y ? 0xF0 : 0x0F); });
  CxRaster white;
  ASSERT_TRUE(tj::DecodeFromMemory(MakeTiff("p0.tif", 8, 2, 1, 1, PHOTOMETRIC_MINISWHITE, nullptr, rows), FormatTif, white));
  EXPECT_EQ(white.GetBpp(), 1);
  EXPECT_EQ(white.GetPaletteColor(0).rgbRed, 255);
  EXPECT_EQ(tj::TopColor(white, 0, 0).rgbRed, 255);  // bit 0 is white
  EXPECT_EQ(tj::TopColor(white, 7, 0).rgbRed, 0);
  CxRaster mask;
  // A transparency-mask page is read as an 8-bit image.
  ASSERT_TRUE(tj::DecodeFromMemory(MakeTiff("p4.tif", 8, 2, 1, 1, PHOTOMETRIC_MASK, nullptr, rows), FormatTif, mask));
  EXPECT_EQ(mask.GetBpp(), 8);
}

TEST(TiffDecode, NarrowGreyRamps) {
  // 2 bits: four pixels 0..3 in one byte. 3 bits: eight samples in three bytes.
  CxRaster two;
  ASSERT_TRUE(tj::DecodeFromMemory(
      MakeTiff("g2.tif", 4, 1, 1, 2, PHOTOMETRIC_MINISBLACK, nullptr, {Bytes{0x1B}}), FormatTif, two));
  EXPECT_EQ(two.GetBpp(), 8);
  for (LONG x = 0; x < 4; ++x) EXPECT_EQ(two.GetPixelIndex(x, 0), x);
  // Each 2-bit step is 255 / 3 = 85, so index 3 is 255; 3-bit steps are 255 / 7 = 36 after integer
  // division, so index 7 is 252.
  EXPECT_EQ(two.GetPaletteColor(1).rgbRed, 85);
  EXPECT_EQ(two.GetPaletteColor(3).rgbRed, 255);
  CxRaster three;
  ASSERT_TRUE(tj::DecodeFromMemory(
      MakeTiff("g3.tif", 8, 1, 1, 3, PHOTOMETRIC_MINISBLACK, nullptr, {Bytes{0x05, 0x39, 0x77}}), FormatTif, three));
  for (LONG x = 0; x < 8; ++x) EXPECT_EQ(three.GetPixelIndex(x, 0), x);
  EXPECT_EQ(three.GetPaletteColor(7).rgbRed, 252);
  EXPECT_EQ(three.GetPaletteColor(1).rgbRed, 36);
}

TEST(TiffDecode, ColourMapNarrowOrWide) {
  // Every map entry is 16-bit; the narrow map keeps all of them at 255 or below.
  const auto pal = [](bool wide) {
    return [wide](TIFF* tif) {
      std::vector<uint16_t> r(256), g(256), b(256);
      for (int i = 0; i < 256; ++i) {
        r[i] = static_cast<uint16_t>(i);
        g[i] = static_cast<uint16_t>(255 - i);
        b[i] = static_cast<uint16_t>(i / 2);
      }
      // One entry of 65535 makes the whole map count as 16-bit: entry 200 shrinks to 200 * 255 /
      // 65535 = 0 and entry 3 becomes 255, while the narrow map keeps 200 as it is.
      if (wide) r[3] = 65535;
      TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    };
  };
  // The four pixels hold indices 100 to 103.
  const auto rows = Rows(1, 4, [](uint32_t, size_t i) { return static_cast<BYTE>(i + 100); });
  CxRaster narrow, wide;
  ASSERT_TRUE(tj::DecodeFromMemory(MakeTiff("pn.tif", 4, 1, 1, 8, PHOTOMETRIC_PALETTE, pal(false), rows), FormatTif, narrow));
  ASSERT_TRUE(tj::DecodeFromMemory(MakeTiff("pw.tif", 4, 1, 1, 8, PHOTOMETRIC_PALETTE, pal(true), rows), FormatTif, wide));
  EXPECT_EQ(narrow.GetPaletteColor(200).rgbRed, 200);
  EXPECT_EQ(narrow.GetPaletteColor(200).rgbGreen, 55);
  EXPECT_EQ(wide.GetPaletteColor(200).rgbRed, 200 * 255 / 65535);
  EXPECT_EQ(wide.GetPaletteColor(3).rgbRed, 255);
  EXPECT_EQ(narrow.GetPixelIndex(2, 0), 102);
}

TEST(TiffDecode, SixteenBitGreyKeepsTheUsedRange) {
  std::vector<Bytes> rows(3, Bytes(8));
  for (int y = 0; y < 3; ++y) {
    // Row y holds 4095, 16y, 1000 and 2048 as 16-bit samples in the machine's byte order.
    const uint16_t v[4] = {4095, static_cast<uint16_t>(16 * y), 1000, 2048};
    std::memcpy(rows[y].data(), v, 8);
  }
  CxRaster back;
  ASSERT_TRUE(tj::DecodeFromMemory(MakeTiff("g16.tif", 4, 3, 1, 16, PHOTOMETRIC_MINISBLACK, nullptr, rows), FormatTif, back));
  EXPECT_EQ(back.GetBpp(), 8);
  for (int y = 0; y < 3; ++y) {
    // The file's top row y is stored row 2 - y; each value comes back shifted right by 4: 4095 ->
    // 255, 1000 -> 62, 2048 -> 128, 16y -> y.
    const BYTE* row = back.GetBits(static_cast<DWORD>(2 - y));
    EXPECT_EQ(row[0], 4095 >> 4);
    EXPECT_EQ(row[1], (16 * y) >> 4);
    EXPECT_EQ(row[2], 1000 >> 4);
    EXPECT_EQ(row[3], 2048 >> 4);
  }
}

TEST(TiffDecode, ResolutionInCentimetresAndOneStrip) {
  const auto fields = [](TIFF* tif) {
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 100.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 10.0f);
    // 1000 rows per strip exceeds the 3 rows, so the page is one strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1000u);
  };
  CxRaster back;
  ASSERT_TRUE(tj::DecodeFromMemory(
      MakeTiff("cm.tif", 5, 3, 1, 8, PHOTOMETRIC_MINISBLACK, fields,
               Rows(3, 5, [](uint32_t y, size_t x) { return static_cast<BYTE>(y * 10 + x); })),
      FormatTif, back));
  // 100 pixels per centimetre times 2.54 is 254 dpi; 10 gives 25.4, read as 25.
  EXPECT_EQ(back.GetXDpi(), 254);
  EXPECT_EQ(back.GetYDpi(), 25);
  EXPECT_EQ(back.GetPixelIndex(4, 2), 4);   // top row
  EXPECT_EQ(back.GetPixelIndex(4, 0), 24);  // bottom row
}

TEST(TiffDecode, OrientationTurnsPalettePagesNotRgbPages) {
  const auto rows = Rows(2, 3, [](uint32_t y, size_t x) { return static_cast<BYTE>(y * 3 + x); });
  // Builds a field setter that stores the given orientation tag.
  const auto oriented = [](uint16_t o) { return [o](TIFF* tif) { TIFFSetField(tif, TIFFTAG_ORIENTATION, o); }; };
  CxRaster six, three;
  ASSERT_TRUE(tj::DecodeFromMemory(MakeTiff("o6.tif", 3, 2, 1, 8, PHOTOMETRIC_MINISBLACK, oriented(6), rows), FormatTif, six));
  ASSERT_TRUE(tj::DecodeFromMemory(MakeTiff("o3.tif", 3, 2, 1, 8, PHOTOMETRIC_MINISBLACK, oriented(3), rows), FormatTif, three));
  // Orientation 6 swaps the sides: the 3x2 grey page comes back 2 wide and 3 high.
  EXPECT_EQ(six.GetWidth(), 2);
  EXPECT_EQ(six.GetHeight(), 3);
  // A clockwise turn puts the file's bottom-left pixel (value 3) at the top left.
  EXPECT_EQ(tj::TopColor(six, 0, 0).rgbRed, 3);
  EXPECT_EQ(tj::TopColor(three, 0, 0).rgbRed, 5);  // half turn
  const auto rgbRows = Rows(2, 9, [](uint32_t y, size_t i) { return static_cast<BYTE>(y * 9 + i); });
  CxRaster rgb;
  ASSERT_TRUE(tj::DecodeFromMemory(MakeTiff("o6rgb.tif", 3, 2, 3, 8, PHOTOMETRIC_RGB, oriented(6), rgbRows), FormatTif, rgb));
  // The RGB page with the same tag keeps its 3-pixel width: it is not turned.
  EXPECT_EQ(rgb.GetWidth(), 3);
}

TEST(TiffDecode, TiledPageWithPartialTileColumn) {
  // 16-pixel tiles over 40x20 leave a last tile column 8 wide and a last tile row 4 high.
  const uint32_t w = 40, h = 20;
  const auto fields = [](TIFF* tif) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  };
  const auto value = [](uint32_t y, size_t x) { return static_cast<BYTE>(y * 11 + x * 3); };
  CxRaster back;
  ASSERT_TRUE(tj::DecodeFromMemory(MakeTiff("tiled.tif", w, h, 1, 8, PHOTOMETRIC_MINISBLACK, fields, Rows(h, w, value)),
                                   FormatTif, back))
      << back.GetLastErrorText();
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      // File row y, counted from the top, is stored row h - 1 - y.
      ASSERT_EQ(back.GetPixelIndex(static_cast<LONG>(x), static_cast<LONG>(h - 1 - y)), value(y, x)) << x << "," << y;
    }
  }
}

TEST(TiffDecode, SixteenBitRgbaTilesAreReadAsStored) {
  // Little-endian 16-bit samples, the high byte of each the 8-bit value: colours stay as
  // stored down to alpha 1, the last tile column cut at the image's edge.
  const uint32_t w = 20, h = 18;
  const auto fields = [](TIFF* tif) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
    const uint16_t kind[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, kind);
  };
  const auto high = [](uint32_t y, size_t sample) {
    // The sample index splits into pixel x and channel k; channel 3 is alpha from 1 to 7, never 0,
    // and the others wrap mod 256.
    const size_t x = sample / 4, k = sample % 4;
    return static_cast<BYTE>(k == 3 ? 1 + (x + y) % 7 : y * 13 + x * 5 + k * 60);
  };
  // Each 16-bit sample is two bytes, 0x5A first and the 8-bit value second, so a row is w * 8
  // bytes.
  const auto bytes = [&](uint32_t y, size_t i) { return i % 2 ? high(y, i / 2) : static_cast<BYTE>(0x5A); };
  CxRaster back;
  ASSERT_TRUE(tj::DecodeFromMemory(
      MakeTiff("rgba16.tif", w, h, 4, 16, PHOTOMETRIC_RGB, fields, Rows(h, w * 8, bytes)), FormatTif, back))
      << back.GetLastErrorText();
  // The extra sample labelled unassociated alpha becomes an alpha plane.
  ASSERT_TRUE(back.HasAlphaPlane());
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const RGBQUAD c = tj::TopColor(back, static_cast<LONG>(x), static_cast<LONG>(y));
      ASSERT_EQ(c.rgbRed, high(y, 4 * x)) << x << "," << y;
      ASSERT_EQ(c.rgbGreen, high(y, 4 * x + 1)) << x << "," << y;
      ASSERT_EQ(c.rgbBlue, high(y, 4 * x + 2)) << x << "," << y;
      ASSERT_EQ(back.GetAlphaAt(static_cast<LONG>(x), static_cast<LONG>(h - 1 - y)), high(y, 4 * x + 3));
    }
  }
}

TEST(TiffDecode, GreyWithAlphaSamples) {
  // Two pixels of grey then alpha: bytes 0, 201, 20, 203, so pixel 1 is grey 20 with alpha 203.
  const auto rows = Rows(1, 4, [](uint32_t, size_t i) { return static_cast<BYTE>(i % 2 ? 200 + i : 10 * i); });
  const auto extra = [](TIFF* tif) {
    const uint16_t kind[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, kind);
  };
  CxRaster back;
  ASSERT_TRUE(tj::DecodeFromMemory(MakeTiff("ga.tif", 2, 1, 2, 8, PHOTOMETRIC_MINISBLACK, extra, rows), FormatTif, back));
  ASSERT_TRUE(back.HasAlphaPlane());
  EXPECT_EQ(back.GetPixelIndex(1, 0), 20);
  EXPECT_EQ(back.GetAlphaAt(1, 0), 203);
}

TEST(TiffDecode, UnassociatedAlphaColoursComeBackUnmultiplied) {
  // Pixels: (200, 100, 50) at alpha 255 and at alpha 128; libtiff's RGBA reader multiplies
  // by an unassociated alpha, the decoder undoes it.
  const auto rows = Rows(1, 8, [](uint32_t, size_t i) {
    // Both pixels share one colour; only their alpha differs.
    const BYTE px[8] = {200, 100, 50, 255, 200, 100, 50, 128};
    return px[i];
  });
  const auto extra = [](TIFF* tif) {
    const uint16_t kind[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, kind);
  };
  CxRaster back;
  ASSERT_TRUE(tj::DecodeFromMemory(MakeTiff("ua.tif", 2, 1, 4, 8, PHOTOMETRIC_RGB, extra, rows), FormatTif, back));
  for (LONG x = 0; x < 2; ++x) {
    const RGBQUAD c = back.GetPixelColor(x, 0, false);
    EXPECT_NEAR(c.rgbRed, 200, 1);
    EXPECT_NEAR(c.rgbGreen, 100, 1);
    EXPECT_NEAR(c.rgbBlue, 50, 1);
  }
  EXPECT_EQ(back.GetAlphaAt(1, 0), 128);
}

// One row of two RGBA pixels, (100, 50, 20) at alpha 128 and (7, 3, 1) at alpha 8, stored
// with the given alpha label, sample width and planar layout (16-bit samples are the 8-bit
// ones times 257).
struct AlphaCase {
  uint16_t kind;
  uint16_t bits;
  uint16_t planar;
  BYTE expected[2][3];  // straight colours of the two pixels
  int tolerance;
};

// Writes one row of two pixels as one strip with the samples together, or as four one-row strips,
// one per sample; 16-bit samples go as uint16 in machine order, so strips are 8 or 16 bytes
// together and 2 or 4 bytes per plane.
Bytes TwoRgbaPixels(const AlphaCase& c) {
  const BYTE px[2][4] = {{100, 50, 20, 128}, {7, 3, 1, 8}};
  const std::string path = tj::ScratchPath("alpha.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, c.planar);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
  // The label goes in as an array of one, through the case's own field.
  TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &c.kind);
  std::vector<uint16_t> wide;
  Bytes narrow;
  const auto put = [&](int x, int k) {
    narrow.push_back(px[x][k]);
    // Multiplying by 257 maps 0..255 onto 0..65535, e.g. 128 -> 32896, so each 16-bit value's high
    // byte is the 8-bit one.
    wide.push_back(static_cast<uint16_t>(px[x][k] * 257));
  };
  if (c.planar == PLANARCONFIG_CONTIG) {
    for (int x = 0; x < 2; ++x)
      for (int k = 0; k < 4; ++k) put(x, k);
    if (c.bits == 8) TIFFWriteEncodedStrip(tif, 0, narrow.data(), 8);
    else TIFFWriteEncodedStrip(tif, 0, wide.data(), 16);
  } else {
    // Strip k holds sample k of both pixels.
    for (int k = 0; k < 4; ++k) {
      narrow.clear();
      wide.clear();
      for (int x = 0; x < 2; ++x) put(x, k);
      if (c.bits == 8) TIFFWriteEncodedStrip(tif, static_cast<uint32_t>(k), narrow.data(), 2);
      else TIFFWriteEncodedStrip(tif, static_cast<uint32_t>(k), wide.data(), 4);
    }
  }
  TIFFClose(tif);
  return tj::ReadFile(path);
}

class TiffAlphaKinds : public ::testing::TestWithParam<AlphaCase> {};

// Associated colours come back as colour * 255 / alpha, truncated: 100, 50, 20 at alpha 128 give
// 199.2, 99.6, 39.8 -> 199, 99, 39, and 7, 3, 1 at alpha 8 give 223, 95, 31; the 16-bit cases
// reach the same bytes.
TEST_P(TiffAlphaKinds, ColoursComeOutStraight) {
  const AlphaCase c = GetParam();
  CxRaster back;
  ASSERT_TRUE(tj::DecodeFromMemory(TwoRgbaPixels(c), FormatTif, back)) << back.GetLastErrorText();
  ASSERT_TRUE(back.HasAlphaPlane());
  const BYTE alpha[2] = {128, 8};
  for (LONG x = 0; x < 2; ++x) {
    const RGBQUAD p = back.GetPixelColor(x, 0, false);
    EXPECT_NEAR(p.rgbRed, c.expected[x][0], c.tolerance) << x;
    EXPECT_NEAR(p.rgbGreen, c.expected[x][1], c.tolerance) << x;
    EXPECT_NEAR(p.rgbBlue, c.expected[x][2], c.tolerance) << x;
    EXPECT_EQ(back.GetAlphaAt(x, 0), alpha[x]) << x;
  }
}

// Associated alpha is divided out (truncating, as ImageMagick and Pillow do), whether the
// samples lie together or in separate planes; unassociated and unlabelled alpha keep the
// colours as stored.
INSTANTIATE_TEST_SUITE_P(
    Labels, TiffAlphaKinds,
    ::testing::Values(
        AlphaCase{EXTRASAMPLE_ASSOCALPHA, 8, PLANARCONFIG_CONTIG, {{199, 99, 39}, {223, 95, 31}}, 0},
        AlphaCase{EXTRASAMPLE_ASSOCALPHA, 16, PLANARCONFIG_CONTIG, {{199, 99, 39}, {223, 95, 31}}, 0},
        AlphaCase{EXTRASAMPLE_ASSOCALPHA, 8, PLANARCONFIG_SEPARATE, {{199, 99, 39}, {223, 95, 31}}, 0},
        AlphaCase{EXTRASAMPLE_ASSOCALPHA, 16, PLANARCONFIG_SEPARATE, {{199, 99, 39}, {223, 95, 31}}, 0},
        AlphaCase{EXTRASAMPLE_UNASSALPHA, 8, PLANARCONFIG_CONTIG, {{100, 50, 20}, {7, 3, 1}}, 0},
        AlphaCase{EXTRASAMPLE_UNASSALPHA, 16, PLANARCONFIG_CONTIG, {{100, 50, 20}, {7, 3, 1}}, 0},
        AlphaCase{EXTRASAMPLE_UNSPECIFIED, 8, PLANARCONFIG_CONTIG, {{100, 50, 20}, {7, 3, 1}}, 0},
        AlphaCase{EXTRASAMPLE_UNSPECIFIED, 16, PLANARCONFIG_CONTIG, {{100, 50, 20}, {7, 3, 1}}, 0}));

// Colour pages whose samples lie in separate planes, as GIS tools write them: in strips and
// in tiles (partial at the right and bottom edges), plain and deflated, 8 and 16 bits, with
// an unassociated alpha plane or none. Uncompressed tiled planes are what libtiff's RGBA
// reader cannot read from a file it does not map.
struct PlanarPage {
  bool tiled;
  uint16_t compression;
  uint16_t bits;
  // 3 for red, green and blue; 4 adds an unassociated alpha plane.
  uint16_t samples;
};

// 20x18 fills neither 16x16 tiles nor 5-row strips: the last tile column is 4 wide, the last tile
// row 2 high and the last strip 3 rows.
constexpr uint32_t kPlanarWidth = 20;
constexpr uint32_t kPlanarHeight = 18;

BYTE PlanarSample(uint32_t x, uint32_t y, uint16_t sample) {
  // Alpha (sample 3) runs from 1 to 250 and is never 0; colour samples wrap mod 256.
  return static_cast<BYTE>(sample == 3 ? 1 + (x * 7 + y) % 250 : x * 11 + y * 13 + sample * 80);
}

Bytes MakePlanarTiff(const PlanarPage& page) {
  const std::string path = tj::ScratchPath("planes.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kPlanarWidth);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kPlanarHeight);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, page.samples);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, page.bits);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, page.compression);
  if (page.samples == 4) {
    const uint16_t kind[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, kind);
  }
  // Strips span the full width, 5 rows each.
  const uint32_t blockWidth = page.tiled ? 16 : kPlanarWidth;
  const uint32_t blockRows = page.tiled ? 16 : 5;
  if (page.tiled) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, blockWidth);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, blockRows);
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, blockRows);
  }
  const size_t bytes = page.bits / 8;
  // One block (a tile, or a strip of the plane) with its samples; 16-bit ones are the 8-bit
  // value times 257, in the machine's order as libtiff takes them.
  Bytes block(static_cast<size_t>(blockWidth) * blockRows * bytes);
  for (uint16_t s = 0; s < page.samples; ++s) {
    for (uint32_t by = 0; by < kPlanarHeight; by += blockRows) {
      for (uint32_t bx = 0; bx < kPlanarWidth; bx += blockWidth) {
        std::fill(block.begin(), block.end(), 0);
        for (uint32_t y = 0; y < blockRows && by + y < kPlanarHeight; ++y) {
          for (uint32_t x = 0; x < blockWidth && bx + x < kPlanarWidth; ++x) {
            const uint16_t v = static_cast<uint16_t>(PlanarSample(bx + x, by + y, s) * (bytes == 2 ? 257 : 1));
            std::memcpy(&block[(static_cast<size_t>(y) * blockWidth + x) * bytes], &v, bytes);
          }
        }
        // Tiles are written per plane with sample number s; a strip's number comes from its first
        // row and plane, and its size is cut to the rows left: by = 15 leaves 3 rows, 3 * 20 *
        // bytes.
        if (page.tiled) {
          TIFFWriteTile(tif, block.data(), bx, by, 0, s);
        } else {
          const uint32_t rows = std::min(blockRows, kPlanarHeight - by);
          TIFFWriteEncodedStrip(tif, TIFFComputeStrip(tif, by, s), block.data(),
                                static_cast<tmsize_t>(rows * kPlanarWidth * bytes));
        }
      }
    }
  }
  TIFFClose(tif);
  return tj::ReadFile(path);
}

class TiffSeparatePlanes : public ::testing::TestWithParam<PlanarPage> {};

TEST_P(TiffSeparatePlanes, SamplesComeTogetherAsStored) {
  const PlanarPage page = GetParam();
  CxRaster back;
  ASSERT_TRUE(tj::DecodeFromMemory(MakePlanarTiff(page), FormatTif, back)) << back.GetLastErrorText();
  // Success leaves the error text empty.
  EXPECT_STREQ(back.GetLastErrorText(), "");
  ASSERT_EQ(back.GetWidth(), static_cast<LONG>(kPlanarWidth));
  ASSERT_EQ(back.GetHeight(), static_cast<LONG>(kPlanarHeight));
  // An alpha plane appears only when the page has a fourth sample.
  ASSERT_EQ(back.HasAlphaPlane(), page.samples == 4);
  for (uint32_t y = 0; y < kPlanarHeight; ++y) {
    for (uint32_t x = 0; x < kPlanarWidth; ++x) {
      const RGBQUAD c = tj::TopColor(back, static_cast<LONG>(x), static_cast<LONG>(y));
      ASSERT_EQ(c.rgbRed, PlanarSample(x, y, 0)) << x << "," << y;
      ASSERT_EQ(c.rgbGreen, PlanarSample(x, y, 1)) << x << "," << y;
      ASSERT_EQ(c.rgbBlue, PlanarSample(x, y, 2)) << x << "," << y;
      if (page.samples == 4) {
        ASSERT_EQ(back.GetAlphaAt(static_cast<LONG>(x), static_cast<LONG>(kPlanarHeight - 1 - y)),
                  PlanarSample(x, y, 3)) << x << "," << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    StripsAndTiles, TiffSeparatePlanes,
    ::testing::Values(PlanarPage{true, COMPRESSION_NONE, 8, 3}, PlanarPage{true, COMPRESSION_NONE, 8, 4},
                      PlanarPage{true, COMPRESSION_NONE, 16, 3}, PlanarPage{true, COMPRESSION_ADOBE_DEFLATE, 8, 3},
                      PlanarPage{true, COMPRESSION_ADOBE_DEFLATE, 16, 4}, PlanarPage{false, COMPRESSION_NONE, 8, 3},
                      PlanarPage{false, COMPRESSION_NONE, 16, 4}, PlanarPage{false, COMPRESSION_LZW, 8, 4}));

// 8-bit CMYK pages, in strips and in tiles, give exactly the colours libtiff's own RGBA
// reader mixes from their inks.
TEST(TiffDecode, CmykInksMixAsLibtiffsRgbaReaderMixesThem) {
  const uint32_t w = 21, h = 19;
  // Channel i mod 4 picks cyan, magenta, yellow or black, each shifted 70 further than the last,
  // and the values wrap mod 256.
  const auto ink = [](uint32_t y, size_t i) { return static_cast<BYTE>(y * 29 + i * 13 + (i % 4) * 70); };
  // Strips of 4 rows, the last of the 19 holding 3, and 16x16 tiles, partial at 21 and 19.
  const FieldSetter layouts[] = {
      [](TIFF* tif) { TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4u); },
      [](TIFF* tif) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
      }};
  for (const FieldSetter& layout : layouts) {
    const Bytes file = MakeTiff("cmyk.tif", w, h, 4, 8, PHOTOMETRIC_SEPARATED, layout, Rows(h, w * 4, ink));
    CxRaster back;
    ASSERT_TRUE(tj::DecodeFromMemory(file, FormatTif, back)) << back.GetLastErrorText();
    // The file just written to cmyk.tif is reopened and read by libtiff's RGBA reader, top row
    // first, as the reference.
    TIFF* tif = TIFFOpen(tj::ScratchPath("cmyk.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::vector<uint32_t> raster(w * h);
    // The last argument 1 makes the reader stop at the first error.
    ASSERT_TRUE(TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 1));
    TIFFClose(tif);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        const RGBQUAD c = tj::TopColor(back, static_cast<LONG>(x), static_cast<LONG>(y));
        const uint32_t want = raster[y * w + x];
        ASSERT_EQ(c.rgbRed, TIFFGetR(want)) << x << "," << y;
        ASSERT_EQ(c.rgbGreen, TIFFGetG(want)) << x << "," << y;
        ASSERT_EQ(c.rgbBlue, TIFFGetB(want)) << x << "," << y;
      }
  }
}

// A fifth sample is alpha; labelled associated, it is divided out of the inks first. One
// row: inks (40, 90, 160, 30) at alpha 255, the same inks at alpha 128 (multiplied when
// associated), and at alpha 0.
TEST(TiffDecode, CmykAlphaIsKeptAndDividedOutWhenAssociated) {
  const BYTE inks[4] = {40, 90, 160, 30};
  const BYTE alphas[3] = {255, 128, 0};
  for (uint16_t kind : {uint16_t{EXTRASAMPLE_UNASSALPHA}, uint16_t{EXTRASAMPLE_ASSOCALPHA}}) {
    SCOPED_TRACE(kind);
    const auto sample = [&](uint32_t, size_t i) {
      const size_t x = i / 5, k = i % 5;
      if (k == 4) return alphas[x];
      // Associated inks are stored multiplied by alpha and truncated, e.g. 40 * 128 / 255 = 20;
      // the alpha-0 pixel stores zero inks.
      return kind == EXTRASAMPLE_ASSOCALPHA ? static_cast<BYTE>(inks[k] * alphas[x] / 255) : inks[k];
    };
    // The setter keeps its own copy of the label and passes that copy's address.
    const auto extra = [kind](TIFF* tif) { TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind); };
    CxRaster back;
    ASSERT_TRUE(tj::DecodeFromMemory(MakeTiff("cmyka.tif", 3, 1, 5, 8, PHOTOMETRIC_SEPARATED, extra, Rows(1, 15, sample)),
                                     FormatTif, back))
        << back.GetLastErrorText();
    ASSERT_TRUE(back.HasAlphaPlane());
    // (255 - ink) * (255 - black) / 255 for red, green and blue.
    const RGBQUAD straight = back.GetPixelColor(0, 0, false);
    // Red: (255 - 40) * (255 - 30) / 255 = 48375 / 255 = 189.7 -> 189; green 165 * 225 / 255 ->
    // 145; blue 95 * 225 / 255 -> 83.
    EXPECT_EQ(straight.rgbRed, 189);
    EXPECT_EQ(straight.rgbGreen, 145);
    EXPECT_EQ(straight.rgbBlue, 83);
    // Inks multiplied and divided back lose a level or two each; left multiplied they would
    // show some 30 levels lighter.
    const RGBQUAD half = back.GetPixelColor(1, 0, false);
    EXPECT_NEAR(half.rgbRed, 189, 2);
    EXPECT_NEAR(half.rgbGreen, 145, 2);
    EXPECT_NEAR(half.rgbBlue, 83, 2);
    for (LONG x = 0; x < 3; ++x) EXPECT_EQ(back.GetAlphaAt(x, 0), alphas[x]);
  }
}

// Pages of kinds libtiff's RGBA reader lacks, sound in every byte, are refused as such and
// never called corrupt.
TEST(TiffDecode, KindsWithoutAReaderAreRefusedAsUnsupported) {
  const auto inkSet = [](TIFF* tif) { TIFFSetField(tif, TIFFTAG_INKSET, INKSET_MULTIINK); };
  // A multi-ink separated page and a 12-bit RGB page; 4 pixels of three 12-bit samples make 144
  // bits, 18 bytes a row.
  const Bytes files[] = {
      MakeTiff("multiink.tif", 4, 3, 4, 8, PHOTOMETRIC_SEPARATED, inkSet, Rows(3, 16, [](uint32_t, size_t i) {
                 return static_cast<BYTE>(i * 9);
               })),
      MakeTiff("rgb12.tif", 4, 3, 3, 12, PHOTOMETRIC_RGB, nullptr, Rows(3, 18, [](uint32_t, size_t i) {
                 return static_cast<BYTE>(i * 5);
               }))};
  for (const Bytes& file : files) {
    CxRaster back;
    EXPECT_FALSE(tj::DecodeFromMemory(file, FormatTif, back));
    // rfind from position 0 tests that the text begins with the prefix; the rest is not pinned.
    EXPECT_EQ(std::string(back.GetLastErrorText()).rfind("Unsupported TIFF page (", 0), 0u) << back.GetLastErrorText();
  }
}

TEST(TiffEncode, SaveAndLoadByPath) {
  CxRaster image;
  MakeImage(image, 24, false, false);
  image.SetCodecOption(COMPRESSION_LZW, FormatTif);
  const std::string path = tj::ScratchPath("saved.tif");
  ASSERT_TRUE(image.Save(path.c_str(), FormatTif)) << image.GetLastErrorText();
  CxRaster back;
  // Loaded with 0 as the format, the file still reports TIFF.
  ASSERT_TRUE(back.LoadFromFile(path.c_str(), 0)) << back.GetLastErrorText();
  EXPECT_EQ(back.GetType(), static_cast<DWORD>(FormatTif));
  EXPECT_TRUE(tj::SameColors(image, back));
}

TEST(TiffDecode, FailureTexts) {
  CxRaster image;
  MakeImage(image, 8, false, false, 64, 64);
  image.SetCodecOption(COMPRESSION_NONE, FormatTif);
  Bytes bytes = tj::EncodeToMemory(image, FormatTif);
  CxRaster garbage;
  // Ten ASCII bytes that are no TIFF fail at the open.
  EXPECT_FALSE(tj::DecodeFromMemory(Bytes{'n', 'o', 't', ' ', 'a', ' ', 't', 'i', 'f', 'f'}, FormatTif, garbage));
  EXPECT_STREQ(garbage.GetLastErrorText(), "Error encountered while opening TIFF file");
  // The strip offset pointed past the end of the file: a failure, not blank rows.
  ASSERT_EQ(bytes[0], 'I');
  // The file begins with 'I', so header numbers are little-endian: bytes 4 to 7 give the first
  // directory's offset, and its first two bytes give the entry count.
  const DWORD ifd = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (static_cast<DWORD>(bytes[7]) << 24);
  const WORD entries = static_cast<WORD>(bytes[ifd] | (bytes[ifd + 1] << 8));
  bool patched = false;
  for (WORD e = 0; e < entries; ++e) {
    // Each directory entry is 12 bytes: tag, type, count, then the value or an offset to it.
    BYTE* entry = &bytes[ifd + 2 + 12 * e];
    if ((entry[0] | (entry[1] << 8)) == TIFFTAG_STRIPOFFSETS) {
      ASSERT_EQ(entry[4], 1);  // one strip, its offset held in the entry
      // Bytes F0 FF FF 7F read little-endian make the offset 0x7FFFFFF0, far past the end of the
      // file.
      entry[8] = 0xF0;
      entry[9] = entry[10] = 0xFF;
      entry[11] = 0x7F;
      patched = true;
    }
  }
  ASSERT_TRUE(patched);
  CxRaster broken;
  // The text is searched for, not matched whole.
  EXPECT_FALSE(tj::DecodeFromMemory(bytes, FormatTif, broken));
  EXPECT_NE(std::string(broken.GetLastErrorText()).find("Corrupted TIFF file!"), std::string::npos)
      << broken.GetLastErrorText();
}

}  // namespace
