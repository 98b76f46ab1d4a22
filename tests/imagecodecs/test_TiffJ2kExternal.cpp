// Independent readers and writers: GDAL reads the TIFF and JPEG 2000 files the codecs
// write and writes files the codecs read, and both sides see the same pixels. libtiff's
// tools check the TIFF structure when they are installed.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/imagecodecs/TiffJ2kFixtures.h"

using tj::Bytes;

namespace {

// Each band gets its own wrapping ramp, so a swapped band shows up as a mismatch. For example,
// band 1 at x=3, y=2 gives 21 + 26 + 50 = 97.
int Pattern(int band, int x, int y) { return (x * 7 + y * 13 + band * 50) % 256; }

// Builds the same picture at each depth the tests use. Depth 32 is a 24-bit colour image with an
// alpha plane added afterwards. Depths 1, 4 and 8 are palette images whose pixel indices follow
// band 0 of the pattern.
void MakeImage(CxRaster& image, int depth, LONG w, LONG h) {
  const DWORD bpp = depth == 32 ? 24 : static_cast<DWORD>(depth);
  image.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), bpp, 0);
  // At 1 bit, index 0 is white and index 1 is black.
  if (bpp == 1) {
    image.SetPaletteColor(0, 255, 255, 255);
    image.SetPaletteColor(1, 0, 0, 0);
  } else if (bpp <= 8) {
    // The palette covers every index the depth allows: 2 entries at 1 bit, 16 at 4 bits and 256 at
    // 8 bits. The BYTE casts let the channel ramps wrap.
    for (DWORD i = 0; i < (1u << bpp); ++i) {
      image.SetPaletteColor(i, static_cast<BYTE>(i * 13), static_cast<BYTE>(255 - i * 7), static_cast<BYTE>(i * 29));
    }
  }
  for (LONG y = 0; y < h; ++y) {
    for (LONG x = 0; x < w; ++x) {
      if (bpp <= 8) {
        // The index is band 0 reduced to the palette size. At 4 bits, a pattern value of 97
        // becomes index 1.
        image.SetPixelIndex(x, y, static_cast<BYTE>(Pattern(0, x, y) % (1 << bpp)));
      } else {
        // RGBQUAD stores blue, green, red in that order, so red ends up holding band 0 and blue
        // holds band 2.
        image.SetPixelColor(x, y, RGBQUAD{static_cast<BYTE>(Pattern(2, x, y)), static_cast<BYTE>(Pattern(1, x, y)),
                                          static_cast<BYTE>(Pattern(0, x, y)), 0});
      }
    }
  }
  if (depth == 32) {
    image.CreateAlphaPlane();
    for (LONG y = 0; y < h; ++y) {
      // Alpha wraps as a BYTE. At x=28, y=16 it is 252 + 16 = 268, which is stored as 12.
      for (LONG x = 0; x < w; ++x) image.SetAlphaAt(x, y, static_cast<BYTE>(x * 9 + y));
    }
  }
}

// One file the codecs write for GDAL to read: the output format, the MakeImage depth and the TIFF
// compression tag value passed to SetCodecOption.
struct OurFile {
  DWORD format;
  int depth;
  DWORD compression;
};

class GdalReadsOurFiles : public ::testing::TestWithParam<OurFile> {};

TEST_P(GdalReadsOurFiles, SamePixels) {
  if (!tj::HaveGdal()) GTEST_SKIP() << "GDAL's Python module is not installed";
  const OurFile c = GetParam();
  CxRaster image;
  MakeImage(image, c.depth, 29, 17);
  image.SetCodecOption(c.compression, FormatTif);
  image.SetJpegQualityF(100);
  // The name carries format, depth and compression, so each parameter writes its own scratch file.
  const std::string path = tj::ScratchPath("gdal_in_" + std::to_string(c.format) + "_" + std::to_string(c.depth) + "_" +
                                           std::to_string(c.compression) + (c.format == FormatJp2 ? ".jp2" : (c.format == FormatPnm ? ".ppm" : ".tif")));
  tj::WriteFile(path, tj::EncodeToMemory(image, c.format));
  tj::GdalPicture picture;
  ASSERT_TRUE(tj::GdalRead(path, picture)) << path;
  ASSERT_EQ(picture.width, 29);
  ASSERT_EQ(picture.height, 17);
  // GDAL must report 4 bands at depth 32, 3 at depth 24, and a single band for the palette depths.
  EXPECT_EQ(picture.bands, c.depth == 32 ? 4 : (c.depth == 24 ? 3 : 1));
  for (int y = 0; y < 17; ++y) {
    for (int x = 0; x < 29; ++x) {
      // Both sides are compared by rows counted from the top.
      const RGBQUAD ours = tj::TopColor(image, x, y);
      const RGBQUAD theirs = picture.Color(x, y);
      ASSERT_EQ(ours.rgbRed, theirs.rgbRed) << x << "," << y;
      ASSERT_EQ(ours.rgbGreen, theirs.rgbGreen) << x << "," << y;
      ASSERT_EQ(ours.rgbBlue, theirs.rgbBlue) << x << "," << y;
      if (c.depth == 32) {
        // GDAL's alpha band is row-major from the top with width 29, while GetAlphaAt counts rows
        // from the bottom, hence 16 - y.
        ASSERT_EQ(picture.values[3][y * 29 + x], image.GetAlphaAt(x, 16 - y));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, GdalReadsOurFiles,
                         ::testing::Values(OurFile{FormatTif, 1, 0}, OurFile{FormatTif, 1, COMPRESSION_CCITTFAX3},
                                           OurFile{FormatTif, 4, COMPRESSION_PACKBITS}, OurFile{FormatTif, 8, 0},
                                           OurFile{FormatTif, 24, COMPRESSION_ADOBE_DEFLATE},
                                           OurFile{FormatTif, 24, COMPRESSION_LZW}, OurFile{FormatTif, 32, COMPRESSION_NONE},
                                           OurFile{FormatJp2, 24, 0}, OurFile{FormatJpc, 24, 0},
                                           OurFile{FormatPnm, 24, 0}));

TEST(GdalReadsOurFiles, GreyJpeg2000) {
  if (!tj::HaveGdal()) GTEST_SKIP() << "GDAL's Python module is not installed";
  CxRaster image;
  // An 8-bit page with a grey palette, so GDAL's single band must equal the stored index itself.
  image.Create(21, 13, 8, 0);
  image.SetGrayPalette();
  for (LONG y = 0; y < 13; ++y) {
    // Row 12 - y counted from the bottom is row y from the top. This makes GDAL's row y hold
    // Pattern(0, x, y).
    for (LONG x = 0; x < 21; ++x) image.SetPixelIndex(x, 12 - y, static_cast<BYTE>(Pattern(0, x, y)));
  }
  // The comparison below is exact, so this quality setting must carry every grey level through
  // JPEG 2000 unchanged.
  image.SetJpegQualityF(100);
  const std::string path = tj::ScratchPath("gdal_grey.jp2");
  tj::WriteFile(path, tj::EncodeToMemory(image, FormatJp2));
  tj::GdalPicture picture;
  ASSERT_TRUE(tj::GdalRead(path, picture));
  ASSERT_EQ(picture.bands, 1);
  for (int y = 0; y < 13; ++y) {
    for (int x = 0; x < 21; ++x) ASSERT_EQ(picture.values[0][y * 21 + x], Pattern(0, x, y));
  }
}

// One file GDAL writes for the codecs to read. The driver, band count and creation options are
// passed to the probe script, and format is what LoadFromFile is told to expect.
struct TheirFile {
  const char* driver;
  const char* extension;
  int bands;
  const char* options;
  DWORD format;
};

class WeReadGdalFiles : public ::testing::TestWithParam<TheirFile> {};

TEST_P(WeReadGdalFiles, SamePixels) {
  if (!tj::HaveGdal()) GTEST_SKIP() << "GDAL's Python module is not installed";
  const TheirFile c = GetParam();
  const std::string path = tj::ScratchPath(std::string("gdal_out") + c.extension);
  // Runs the probe script as "write path driver bands 45 31 options", discarding its output. A
  // nonzero exit status fails the test and prints the command. With empty options the command line
  // just ends in a space.
  const std::string command = "/usr/bin/python3 " + tj::ProbeScript() + " write " + path + " " + c.driver + " " +
                              std::to_string(c.bands) + " 45 31 " + c.options + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  CxRaster back;
  ASSERT_TRUE(back.LoadFromFile(path.c_str(), c.format)) << back.GetLastErrorText();
  ASSERT_EQ(back.GetWidth(), 45);
  ASSERT_EQ(back.GetHeight(), 31);
  for (int y = 0; y < 31; ++y) {
    for (int x = 0; x < 45; ++x) {
      const RGBQUAD p = tj::TopColor(back, x, y);
      // A one-band file is checked on red only, against band 0.
      if (c.bands == 1) {
        ASSERT_EQ(p.rgbRed, Pattern(0, x, y)) << x << "," << y;
      } else {
        // The test holds the script to writing band k as Pattern(k, x, y), so red, green and blue
        // must match bands 0, 1 and 2.
        ASSERT_EQ(p.rgbRed, Pattern(0, x, y)) << x << "," << y;
        ASSERT_EQ(p.rgbGreen, Pattern(1, x, y)) << x << "," << y;
        ASSERT_EQ(p.rgbBlue, Pattern(2, x, y)) << x << "," << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, WeReadGdalFiles,
    ::testing::Values(TheirFile{"GTiff", ".tif", 1, "", FormatTif}, TheirFile{"GTiff", ".tif", 3, "COMPRESS=LZW", FormatTif},
                      TheirFile{"GTiff", ".tif", 3, "COMPRESS=DEFLATE TILED=YES BLOCKXSIZE=16 BLOCKYSIZE=16", FormatTif},
                      TheirFile{"GTiff", ".tif", 1, "COMPRESS=PACKBITS", FormatTif},
                      TheirFile{"GTiff", ".tif", 3, "INTERLEAVE=PIXEL COMPRESS=ZSTD", FormatTif},
                      TheirFile{"JP2OpenJPEG", ".jp2", 3, "REVERSIBLE=YES QUALITY=100", FormatJp2},
                      TheirFile{"JP2OpenJPEG", ".jp2", 1, "REVERSIBLE=YES QUALITY=100", FormatJp2},
                      TheirFile{"JP2OpenJPEG", ".j2k", 3, "REVERSIBLE=YES QUALITY=100 CODEC=J2K", FormatJpc},
                      TheirFile{"PNM", ".ppm", 3, "", FormatPnm}, TheirFile{"PNM", ".pgm", 1, "", FormatPnm}));

// What an independent reader makes of a file: whether it takes the fourth sample for alpha,
// and red, green, blue, alpha of every pixel, rows from the top.
struct ReaderPicture {
  int width = 0, height = 0;
  bool alpha = false;
  std::vector<int> rgba;
};

// Parses the probe script's text output: the word "size", width, height and an alpha flag,
// followed by width * height * 4 integers. It returns false if the word is wrong or any value is
// missing. Extra values are ignored, and the script's stderr is discarded.
bool ReadWith(const std::string& reader, const std::string& path, ReaderPicture& out) {
  std::istringstream in(tj::RunCommand("/usr/bin/python3 " + tj::ProbeScript() + " rgba " + path + " " + reader +
                                       " 2>/dev/null"));
  std::string word;
  int alpha = 0;
  if (!(in >> word >> out.width >> out.height >> alpha) || word != "size") return false;
  out.alpha = alpha != 0;
  // A 29 x 17 picture needs 1972 values.
  out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
  for (int& v : out.rgba) {
    if (!(in >> v)) return false;
  }
  return true;
}

// A reader name passed to the probe script, the compression to encode with, and whether that
// reader's colours are expected premultiplied.
struct AlphaReader {
  const char* reader;
  DWORD compression;  // 0: the codec's default (JPEG)
  // ImageMagick 6 reads JPEG-coded pages through libtiff's RGBA reader and keeps the colours
  // multiplied by the unassociated alpha as that reader hands them over.
  bool readerPremultiplies;
};

class ReadersSeeOurAlpha : public ::testing::TestWithParam<AlphaReader> {};

// The alpha plane is written as unassociated alpha: every reader takes it for alpha and
// leaves the colours alone, down to alpha 0.
TEST_P(ReadersSeeOurAlpha, SamePixelsSameAlpha) {
  if (!tj::HaveGdal()) GTEST_SKIP() << "GDAL's Python module is not installed";
  const AlphaReader c = GetParam();
  CxRaster image;
  MakeImage(image, 32, 29, 17);
  // Alpha rows count from the bottom, so row 16 is the top row. The top-left pixel gets alpha 0,
  // where the colours must still survive.
  image.SetAlphaAt(0, 16, 0);
  image.SetCodecOption(c.compression, FormatTif);
  image.SetJpegQualityF(90);
  const Bytes bytes = tj::EncodeToMemory(image, FormatTif);
  const std::string path = tj::ScratchPath(std::string("alpha_") + c.reader + ".tif");
  tj::WriteFile(path, bytes);
  // Lossless files give back the image; a JPEG-coded one what our own decoder makes of it.
  CxRaster expected;
  ASSERT_TRUE(tj::DecodeFromMemory(bytes, FormatTif, expected)) << expected.GetLastErrorText();
  if (c.compression != 0) {
    ASSERT_TRUE(tj::SameColors(image, expected));
  }
  // A JPEG-coded page allows each sample to differ from our own decode by 1. Lossless pages must
  // match exactly.
  const int tolerance = c.compression == 0 ? 1 : 0;
  ReaderPicture picture;
  ASSERT_TRUE(ReadWith(c.reader, path, picture)) << c.reader;
  EXPECT_TRUE(picture.alpha);
  ASSERT_EQ(picture.width, 29);
  ASSERT_EQ(picture.height, 17);
  for (int y = 0; y < 17; ++y) {
    for (int x = 0; x < 29; ++x) {
      const RGBQUAD ours = tj::TopColor(expected, x, y);
      // Four values per pixel, row-major from the top, with a width of 29.
      const int* theirs = &picture.rgba[(static_cast<size_t>(y) * 29 + x) * 4];
      const int a = expected.GetAlphaAt(x, 16 - y);
      int want[4] = {ours.rgbRed, ours.rgbGreen, ours.rgbBlue, a};
      if (c.readerPremultiplies) {
        // Premultiplies with rounding. Colour 200 at alpha 128 gives (25600 + 127) / 255 = 100.
        for (int k = 0; k < 3; ++k) want[k] = (want[k] * a + 127) / 255;
      }
      for (int k = 0; k < 4; ++k) {
        ASSERT_NEAR(theirs[k], want[k], tolerance) << c.reader << " pixel " << x << "," << y << " sample " << k;
      }
    }
  }
}

// Only ImageMagick reading the JPEG-coded page expects premultiplied colours. Pillow is also
// checked without compression.
INSTANTIATE_TEST_SUITE_P(Tiff, ReadersSeeOurAlpha,
                         ::testing::Values(AlphaReader{"gdal", COMPRESSION_LZW, false},
                                           AlphaReader{"pillow", COMPRESSION_LZW, false},
                                           AlphaReader{"magick", COMPRESSION_LZW, false},
                                           AlphaReader{"pillow", COMPRESSION_NONE, false},
                                           AlphaReader{"gdal", 0, false}, AlphaReader{"pillow", 0, false},
                                           AlphaReader{"magick", 0, true}));

// The shell's "command -v" exits with 0 only when the tool is on the PATH.
bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(LibtiffTools, TiffinfoAndTiffcpAcceptOurMultiPageFile) {
  if (!HaveTool("tiffinfo") || !HaveTool("tiffcp")) GTEST_SKIP() << "libtiff-tools is not installed";
  CxRaster a, b;
  MakeImage(a, 8, 10, 10);
  MakeImage(b, 24, 12, 7);
  CxRaster* list[] = {&a, &b};
  CxMemFile file;
  file.Open();
  // Encoding through a with the list writes both pages, an 8-bit 10 x 10 page and a 24-bit 12 x 7
  // page, into one file.
  ASSERT_TRUE(a.Encode(&file, list, 2, FormatTif));
  const std::string path = tj::ScratchPath("tools.tif");
  tj::WriteFile(path, Bytes(file.GetBuffer(false), file.GetBuffer(false) + file.Size()));
  const std::string info = tj::RunCommand("tiffinfo " + path + " 2>&1");
  // tiffinfo's report must mention a second page, and tiffcp must copy the file with exit status
  // 0.
  EXPECT_NE(info.find("Page 2"), std::string::npos) << info;
  EXPECT_EQ(std::system(("tiffcp " + path + " " + path + ".copy.tif >/dev/null 2>&1").c_str()), 0);
}

}  // namespace
