// PNM, PAM, PGX and Sun raster files written by ImageMagick and OpenJPEG's tools: whole files
// decode as ImageMagick reads them (alpha included), and copies cut short decode the rows
// they hold, leave the rest as Create leaves it and say so in the last-error text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "imagecodecs/CodecGuards.h"
#include "tests/imagecodecs/CodecDataFiles.h"
#include "tests/imagecodecs/TiffJ2kFixtures.h"

namespace {

using tj::Bytes;

struct PlainFile {
  const char* name;
  const char* format;   // the name in the truncation text
  size_t rowBytes;      // bytes of one row of a binary coding, 0 for plain text
};

// Every fixture is 23 x 17 pixels, its samples at the end of the file.
constexpr LONG kWidth = 23;
constexpr LONG kHeight = 17;

const PlainFile kFiles[] = {
    {"plain_p1.pbm", "PNM", 0},         {"plain_p2.pgm", "PNM", 0},         {"plain_p3.ppm", "PNM", 0},
    {"plain_p4.pbm", "PNM", 3},         {"plain_p5_16bit.pgm", "PNM", 46},  {"plain_p6.ppm", "PNM", 69},
    {"plain_p7_rgba.pam", "PNM", 92},   {"plain_p7_grey_alpha.pam", "PNM", 46},
    {"plain_pgx.pgx", "PGX", 23},       {"plain_sun24.ras", "Sun raster", 70},
    {"plain_sun8.ras", "Sun raster", 24},
};

std::string ExpectedName(const std::string& name) { return name.substr(0, name.rfind('.')) + ".expected.pam"; }

// Rows [from, to) counted from the top match the independent reader's pixels and alpha.
::testing::AssertionResult RowsMatch(const CxRaster& image, const ExpectedPixels& e, LONG from, LONG to) {
  for (LONG y = from; y < to; ++y) {
    for (LONG x = 0; x < e.width; ++x) {
      const RGBQUAD c = TopDownPixel(image, x, y);
      const BYTE* p = e.At(x, y);
      const BYTE a = image.HasAlphaPlane() ? image.GetAlphaAt(x, image.GetHeight() - 1 - y) : 255;
      if (c.rgbRed != p[0] || c.rgbGreen != p[1] || c.rgbBlue != p[2] || a != p[3]) {
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << int(c.rgbRed) << ","
                                             << int(c.rgbGreen) << "," << int(c.rgbBlue) << "," << int(a);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Rows [from, to) hold what Create leaves: zero bits, which every palette here shows as
// black, and an opaque alpha plane.
::testing::AssertionResult RowsUntouched(const CxRaster& image, LONG from, LONG to) {
  for (LONG y = from; y < to; ++y) {
    for (LONG x = 0; x < image.GetWidth(); ++x) {
      const RGBQUAD c = TopDownPixel(image, x, y);
      const BYTE a = image.HasAlphaPlane() ? image.GetAlphaAt(x, image.GetHeight() - 1 - y) : 255;
      if (c.rgbRed || c.rgbGreen || c.rgbBlue || a != 255) {
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " was written";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Rows decoded, from a truncation text of the format; -1 when the text is not one.
long RowsDecoded(const std::string& text, const std::string& format) {
  const std::string prefix = format + ": file truncated: ";
  if (text.rfind(prefix, 0) != 0) return -1;
  const long rows = std::stol(text.substr(prefix.size()));
  return text == codecguard::TruncatedText(format.c_str(), static_cast<unsigned long long>(rows), kHeight) ? rows : -1;
}

}  // namespace

TEST(PlainFiles, WholeFilesMatchImageMagick) {
  for (const PlainFile& f : kFiles) {
    SCOPED_TRACE(f.name);
    CxRaster image;
    ASSERT_TRUE(DecodeDataFile(image, f.name, FormatUnknown)) << image.GetLastErrorText();
    EXPECT_STREQ(image.GetLastErrorText(), "");
    const ExpectedPixels e = ReadExpected(ExpectedName(f.name));
    ASSERT_EQ(e.channels, 4);
    ASSERT_EQ(image.GetWidth(), kWidth);
    ASSERT_EQ(image.GetHeight(), kHeight);
    EXPECT_TRUE(RowsMatch(image, e, 0, kHeight));
  }
}

TEST(PlainFiles, PamAlphaIsKept) {
  CxRaster rgba;
  ASSERT_TRUE(DecodeDataFile(rgba, "pam_p7_rgba.pam", FormatPnm)) << rgba.GetLastErrorText();
  EXPECT_EQ(rgba.GetBpp(), 24);
  EXPECT_TRUE(rgba.HasAlphaPlane());
  EXPECT_TRUE(MatchesExpected(rgba, ReadExpected("pam_p7_rgba.expected.pam")));
  CxRaster grey;
  ASSERT_TRUE(DecodeDataFile(grey, "plain_p7_grey_alpha.pam", FormatPnm)) << grey.GetLastErrorText();
  EXPECT_EQ(grey.GetBpp(), 8);
  EXPECT_TRUE(grey.IsGrayScale());
  EXPECT_TRUE(grey.HasAlphaPlane());
  // A 16-bit PAM with alpha comes down to 8 bits; a one-bit one is stretched to full scale.
  const struct {
    std::string head;
    Bytes samples;
    BYTE alpha;
  } narrowWide[] = {
      {"P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 65535\nENDHDR\n", {0xFF, 0xFF, 0, 0, 0x80, 0, 0x40, 0x00}, 64},
      {"P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 1\nENDHDR\n", {1, 1}, 255},
  };
  for (const auto& c : narrowWide) {
    Bytes file(c.head.begin(), c.head.end());
    file.insert(file.end(), c.samples.begin(), c.samples.end());
    CxRaster image;
    ASSERT_TRUE(tj::DecodeFromMemory(file, FormatPnm, image)) << image.GetLastErrorText();
    ASSERT_TRUE(image.HasAlphaPlane());
    EXPECT_EQ(image.GetAlphaAt(0, 0), c.alpha);
    EXPECT_EQ(image.GetPixelColor(0, 0, false).rgbRed, 255);
  }
}

TEST(PlainFiles, CutCopiesDecodeTheRowsTheyHold) {
  for (const PlainFile& f : kFiles) {
    const Bytes whole = ReadDataFile(f.name);
    ASSERT_FALSE(whole.empty()) << f.name;
    const ExpectedPixels e = ReadExpected(ExpectedName(f.name));
    const size_t dataStart = whole.size() - f.rowBytes * kHeight;
    // Binary codings: inside row 5 and at the end of row 11. Plain text: a third and two
    // thirds of the file.
    std::vector<size_t> cuts;
    if (f.rowBytes) {
      cuts = {dataStart + 5 * f.rowBytes + f.rowBytes / 2, dataStart + 11 * f.rowBytes};
    } else {
      cuts = {whole.size() / 3, whole.size() * 2 / 3};
    }
    for (size_t cut : cuts) {
      SCOPED_TRACE(std::string(f.name) + " cut at " + std::to_string(cut));
      CxRaster image;
      ASSERT_TRUE(tj::DecodeFromMemory(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)), FormatUnknown,
                                       image))
          << image.GetLastErrorText();
      const long rows = RowsDecoded(image.GetLastErrorText(), f.format);
      ASSERT_GE(rows, 0) << image.GetLastErrorText();
      ASSERT_LT(rows, kHeight);
      if (f.rowBytes) {
        EXPECT_EQ(static_cast<size_t>(rows), (cut - dataStart) / f.rowBytes);
      } else {
        EXPECT_GT(rows, 0);
      }
      EXPECT_TRUE(RowsMatch(image, e, 0, rows));
      EXPECT_TRUE(RowsUntouched(image, rows, kHeight));
    }
  }
}

TEST(PlainFiles, CutHeadersAndEmptyDataFail) {
  for (const PlainFile& f : kFiles) {
    SCOPED_TRACE(f.name);
    const Bytes whole = ReadDataFile(f.name);
    // Cut inside the header, or (binary codings) after it with less than a row: a file must
    // hold one row at least.
    std::vector<size_t> cuts = {9};
    if (f.rowBytes) {
      const size_t dataStart = whole.size() - f.rowBytes * kHeight;
      cuts.push_back(dataStart);
      cuts.push_back(dataStart + f.rowBytes - 1);
    }
    for (size_t cut : cuts) {
      CxRaster image;
      EXPECT_FALSE(tj::DecodeFromMemory(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)), FormatUnknown,
                                        image))
          << cut;
      EXPECT_STRNE(image.GetLastErrorText(), "");
    }
  }
}

// The rows go straight into the raster, so a colour picture is measured at three bytes a
// pixel: a 90-Mpx scan (270 MB here) is read, and only a picture past the decode budget is
// refused, for its size rather than for the file.
TEST(PlainFiles, LargeColourPicturesAreMeasuredByTheirRaster) {
  const std::string head = "P6\n9500 9500\n255\n";
  Bytes file(head.begin(), head.end());
  file.resize(file.size() + 300000, 0x80);
  CxRaster image;
  ASSERT_TRUE(tj::DecodeFromMemory(file, FormatPnm, image)) << image.GetLastErrorText();
  EXPECT_EQ(image.GetWidth(), 9500);
  EXPECT_EQ(image.GetBpp(), 24);
  EXPECT_EQ(image.GetLastErrorText(), codecguard::TruncatedText("PNM", 300000 / (9500 * 3), 9500));

  const std::string tooLarge = "P6\n20000 20000\n255\n";
  Bytes refused(tooLarge.begin(), tooLarge.end());
  refused.resize(refused.size() + 1300000, 0x80);
  CxRaster none;
  EXPECT_FALSE(tj::DecodeFromMemory(refused, FormatPnm, none));
  EXPECT_STREQ(none.GetLastErrorText(), "error: cannot load image data: the picture is too large");
}

namespace {

// A binary PNM picture of about a megabyte, more rows than one read of the decoder takes:
// rows that cross the reads, odd widths (rows padded in the raster) and 16-bit samples.
struct BigPicture {
  const char* name;
  char kind;          // '5' grey, '6' colour
  LONG width, height;
  unsigned maxValue;  // 255 or 65535
  LONG writtenWidth;  // pixels a row really holds in the file (below width: rows shorter than declared)
  long cutRows;       // the file holds this many rows of the written width, -1 for all
  long cutBytes;      // and this many bytes more

  int Samples() const { return kind == '6' ? 3 : 1; }
  int SampleBytes() const { return maxValue > 255 ? 2 : 1; }
  size_t RowBytes(LONG pixels) const { return static_cast<size_t>(pixels) * Samples() * SampleBytes(); }
  // The sample at (x, y, c) counted from the top, at the file's depth.
  static unsigned Sample(LONG x, LONG y, int c, unsigned maxValue) {
    return (static_cast<unsigned>(x) * 131u + static_cast<unsigned>(y) * 17u + static_cast<unsigned>(c) * 4099u) %
           (maxValue + 1);
  }
  std::string Head() const {
    return "P" + std::string(1, kind) + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n" +
           std::to_string(maxValue) + "\n";
  }
  Bytes File() const {
    const std::string head = Head();
    Bytes file(head.begin(), head.end());
    for (LONG y = 0; y < height; ++y) {
      for (LONG x = 0; x < writtenWidth; ++x) {
        for (int c = 0; c < Samples(); ++c) {
          const unsigned v = Sample(x, y, c, maxValue);
          if (SampleBytes() == 2) file.push_back(static_cast<BYTE>(v >> 8));
          file.push_back(static_cast<BYTE>(v));
        }
      }
    }
    if (cutRows >= 0) file.resize(head.size() + RowBytes(writtenWidth) * static_cast<size_t>(cutRows) + cutBytes);
    return file;
  }
  // The 8-bit value the raster holds for a sample of the file.
  BYTE Expected(LONG x, LONG y, int c) const {
    const unsigned v = Sample(x, y, c, maxValue);
    return static_cast<BYTE>(maxValue > 255 ? v >> 8 : v);
  }
};

// Rows [0, rows) hold the picture's samples (only checked where rows are as wide as declared).
::testing::AssertionResult BigRowsMatch(const CxRaster& image, const BigPicture& p, LONG rows) {
  for (LONG y = 0; y < rows; ++y) {
    for (LONG x = 0; x < p.width; ++x) {
      const RGBQUAD c = TopDownPixel(image, x, y);
      const BYTE red = p.Expected(x, y, 0);
      const BYTE green = p.kind == '6' ? p.Expected(x, y, 1) : red;
      const BYTE blue = p.kind == '6' ? p.Expected(x, y, 2) : red;
      if (c.rgbRed != red || c.rgbGreen != green || c.rgbBlue != blue) {
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << int(c.rgbRed) << ","
                                             << int(c.rgbGreen) << "," << int(c.rgbBlue);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Bytes from each row's last pixel to the end of its stride: never written by a decode.
::testing::AssertionResult PaddingClear(const CxRaster& image) {
  const size_t used = static_cast<size_t>(image.GetWidth()) * image.GetBpp() / 8;
  for (LONG y = 0; y < image.GetHeight(); ++y) {
    const BYTE* row = image.GetBits(static_cast<DWORD>(y));
    for (size_t i = used; i < static_cast<size_t>(image.GetRowStride()); ++i) {
      if (row[i]) return ::testing::AssertionFailure() << "padding of row " << y << " written";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(PlainFiles, BigPicturesReadWholeAndCut) {
  const BigPicture kPictures[] = {
      {"colour, odd width", '6', 1001, 300, 255, 1001, -1, 0},
      {"grey, odd width", '5', 1003, 600, 255, 1003, -1, 0},
      {"colour, 16 bits", '6', 333, 500, 65535, 333, -1, 0},
      {"grey, 16 bits, odd width", '5', 777, 400, 65535, 777, -1, 0},
      {"colour cut inside a row past the first read", '6', 1001, 300, 255, 1001, 200, 1500},
      {"colour cut at the end of the first read", '6', 1001, 300, 255, 1001, 87, 0},
      {"colour cut one byte after the first read", '6', 1001, 300, 255, 1001, 87, 1},
      {"16-bit colour cut inside a row", '6', 333, 500, 65535, 333, 400, 7},
      {"rows shorter than declared", '6', 1001, 300, 255, 1000, -1, 0},
  };
  for (const BigPicture& p : kPictures) {
    SCOPED_TRACE(p.name);
    const Bytes file = p.File();
    const long rows = static_cast<long>((file.size() - p.Head().size()) / p.RowBytes(p.width));
    const bool whole = rows == p.height;
    const std::string path = tj::ScratchPath(std::string("big_") + std::to_string(&p - kPictures) + ".pnm");
    tj::WriteFile(path, file);
    for (const bool fromDisk : {false, true}) {
      SCOPED_TRACE(fromDisk ? "from a file" : "from memory");
      CxRaster image;
      ASSERT_TRUE(fromDisk ? image.LoadFromFile(path.c_str(), FormatPnm) : tj::DecodeFromMemory(file, FormatPnm, image))
          << image.GetLastErrorText();
      ASSERT_EQ(image.GetWidth(), p.width);
      ASSERT_EQ(image.GetHeight(), p.height);
      EXPECT_EQ(image.GetBpp(), p.kind == '6' ? 24 : 8);
      EXPECT_EQ(image.GetLastErrorText(),
                whole ? std::string() : codecguard::TruncatedText("PNM", static_cast<unsigned long long>(rows),
                                                                 static_cast<unsigned long long>(p.height)));
      if (p.writtenWidth == p.width) {
        EXPECT_TRUE(BigRowsMatch(image, p, rows));
      }
      EXPECT_TRUE(RowsUntouched(image, rows, p.height));
      EXPECT_TRUE(PaddingClear(image));
    }
    std::remove(path.c_str());
  }
}
