// Files written by our codecs are read by independent readers (Qt's image readers, GDAL)
// and files written by Qt are read by ours; the pixels must agree.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/imagecodecs/ImageFixtures.h"
#include "tests/imagecodecs/PngJpegFixtures.h"

namespace {

QImage QtDecode(const Bytes& file, const char* format) {
  QImage image;
  image.loadFromData(reinterpret_cast<const uchar*>(file.data()), static_cast<int>(file.size()), format);
  return image;
}

Bytes QtEncode(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, quality);
  return Bytes(bytes.begin(), bytes.end());
}

// Largest channel difference between our image and Qt's (Qt rows run top-down).
int CompareWithQt(const CxRaster& ours, const QImage& qt, bool withAlpha) {
  // A size mismatch returns 1000, which is above any possible channel difference (at most 255), so
  // every tolerance check on the result fails.
  if (qt.width() != ours.GetWidth() || qt.height() != ours.GetHeight()) return 1000;
  int worst = 0;
  for (int y = 0; y < qt.height(); ++y)
    for (int x = 0; x < qt.width(); ++x) {
      const QRgb q = qt.pixel(x, y);
      // Our rows are stored bottom-up and Qt's top-down, so the row is flipped: with height 14, Qt
      // row 0 is compared with our row 13.
      const RGBQUAD p = ours.GetPixelColor(x, ours.GetHeight() - 1 - y, withAlpha);
      // Without an alpha plane our pixel counts as opaque 255. When withAlpha is false the fourth
      // entry is 0, so it can never raise the result.
      int d[4] = {qRed(q) - p.rgbRed, qGreen(q) - p.rgbGreen, qBlue(q) - p.rgbBlue,
                  withAlpha ? qAlpha(q) - (ours.HasAlphaPlane() ? p.rgbReserved : 255) : 0};
      for (int v : d) worst = std::max(worst, std::abs(v));
    }
  return worst;
}

// Each depth goes through our PNG writer and must decode in Qt with no channel difference at all.
TEST(PngJpegExternal, QtReadsOurPngFiles) {
  for (DWORD bpp : {1u, 4u, 8u, 24u, 32u}) {
    CxRaster image;
    if (bpp >= 24) {
      MakeRgbImage(image, 21, 14, Pattern);
    } else {
      // The index (x*3+y) mod 2^bpp always fits the palette; at 1 bpp, pixel (1,0) gets index 1
      // and pixel (1,1) gets 0.
      MakeIndexImage(image, 21, 14, bpp, [&](LONG x, LONG y) { return static_cast<BYTE>((x * 3 + y) % (1 << bpp)); });
      // Each entry gets its own colour, so a wrong index shows up as a colour difference; entry 2
      // becomes (14, 46, 248).
      for (DWORD i = 0; i < image.GetColorCount(); ++i)
        image.SetPaletteColor(i, static_cast<BYTE>(i * 7), static_cast<BYTE>(i * 3 + 40), static_cast<BYTE>(250 - i));
    }
    // Only the 32-bit case gets an alpha ramp, x*12, which reaches 240 at x = 20.
    if (bpp == 32) {
      image.CreateAlphaPlane();
      for (LONG y = 0; y < 14; ++y)
        for (LONG x = 0; x < 21; ++x) image.SetAlphaAt(x, y, static_cast<BYTE>(x * 12));
    }
    Bytes file;
    ASSERT_TRUE(EncodeTo<CxRasterPNG>(image, file)) << bpp;
    const QImage qt = QtDecode(file, "PNG");
    ASSERT_FALSE(qt.isNull()) << bpp;
    EXPECT_EQ(CompareWithQt(image, qt, true), 0) << bpp;
  }
}

// Qt writes four PNG formats. Each is decoded by us and compared with Qt's own decode of the same
// bytes.
TEST(PngJpegExternal, WeReadQtPngFiles) {
  QImage argb(23, 9, QImage::Format_ARGB32);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 23; ++x) argb.setPixel(x, y, qRgba(x * 11, y * 27, 255 - x * 5, 30 + x * 9));
  QImage grey(23, 9, QImage::Format_Grayscale8);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 23; ++x) grey.bits()[y * grey.bytesPerLine() + x] = static_cast<uchar>(x * 10 + y);
  // Converting to RGB32 first makes every pixel opaque before Qt reduces the image to a palette.
  QImage indexed = argb.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
  QImage mono = grey.convertToFormat(QImage::Format_Mono);
  for (const QImage& source : {argb, grey, indexed, mono}) {
    const Bytes file = QtEncode(source, "PNG");
    CxRasterPNG ours;
    ASSERT_TRUE(DecodeFrom(file, ours)) << source.format() << ours.GetLastErrorText();
    // Alpha is compared only for sources that carry an alpha channel; the others compare RGB only.
    EXPECT_EQ(CompareWithQt(ours, QtDecode(file, "PNG"), source.hasAlphaChannel()), 0) << source.format();
  }
}

// JPEG is lossy, so both decoders read the same bytes; the tolerance of 2 measures decoder
// disagreement, not compression loss.
TEST(PngJpegExternal, JpegAgreesWithQtBothWays) {
  CxRaster image;
  MakeSmoothRgb(image, 40, 30);
  Bytes ours;
  ASSERT_TRUE(EncodeTo<CxRasterJPG>(image, ours));
  CxRasterJPG decoded;
  ASSERT_TRUE(DecodeFrom(ours, decoded));
  const QImage qtOfOurs = QtDecode(ours, "JPEG");
  ASSERT_FALSE(qtOfOurs.isNull());
  EXPECT_LE(CompareWithQt(decoded, qtOfOurs, false), 2);

  QImage source(37, 21, QImage::Format_RGB32);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 37; ++x) source.setPixel(x, y, qRgb(x * 6, y * 12, 128));
  // A colour and a grayscale source, both written by Qt at quality 90.
  for (const QImage& q : {source, source.convertToFormat(QImage::Format_Grayscale8)}) {
    const Bytes file = QtEncode(q, "JPEG", 90);
    CxRasterJPG fromQt;
    ASSERT_TRUE(DecodeFrom(file, fromQt)) << fromQt.GetLastErrorText();
    EXPECT_LE(CompareWithQt(fromQt, QtDecode(file, "JPEG"), false), 2) << q.format();
  }
}

// Runs GDAL (Debian's python3) on a file and returns "width height bands" and then each
// band's bytes in hex, rows top-down; empty when GDAL is not available.
std::string GdalDump(const std::string& path) {
  // The inline script prints the size and band count, then one hex line per band. Stderr is
  // discarded, so a missing interpreter or module gives empty output.
  const std::string command =
      "/usr/bin/python3 -c \"import sys\nfrom osgeo import gdal\n"
      "d=gdal.Open(sys.argv[1])\nprint(d.RasterXSize,d.RasterYSize,d.RasterCount)\n"
      "[print(d.GetRasterBand(i+1).ReadRaster().hex()) for i in range(d.RasterCount)]\" " +
      path + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  // A failed popen also returns an empty string, which the caller treats as GDAL being
  // unavailable.
  if (!pipe) return {};
  std::string out;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0) out.append(chunk, n);
  pclose(pipe);
  return out;
}

// Writes under gtest's temp directory and returns an empty path when the file cannot be opened.
std::string WriteTemp(const Bytes& file, const char* name) {
  const std::string path = ::testing::TempDir() + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {};
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  return path;
}

// Reads the header, then each band as two hex digits per byte: "0aff" gives {10, 255}. An odd
// trailing digit is dropped by the i + 1 check. If the header cannot be read, bands stays 0 and
// the result is empty.
std::vector<Bytes> ParseBands(const std::string& dump, int& width, int& height) {
  std::istringstream in(dump);
  int bands = 0;
  in >> width >> height >> bands;
  std::vector<Bytes> out;
  for (int b = 0; b < bands; ++b) {
    std::string hex;
    in >> hex;
    Bytes band;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) band.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    out.push_back(band);
  }
  return out;
}

TEST(PngJpegExternal, GdalReadsOurFiles) {
  CxRaster rgba;
  MakeRgbImage(rgba, 13, 7, Pattern);
  rgba.CreateAlphaPlane();
  // A single partly transparent pixel among opaque ones checks that the alpha band survives.
  rgba.SetAlphaAt(4, 2, 17);
  CxRaster palette;
  MakeIndexImage(palette, 13, 7, 8, [](LONG x, LONG y) { return static_cast<BYTE>(x * 13 + y); });
  // All 256 entries are set, red = i and blue = 255 - i, so every index has a distinct colour.
  for (DWORD i = 0; i < 256; ++i) palette.SetPaletteColor(i, static_cast<BYTE>(i), 0, static_cast<BYTE>(255 - i));
  CxRaster smooth;
  MakeSmoothRgb(smooth, 32, 16);

  struct Case {
    CxRaster* image;
    bool jpeg;
    const char* name;
  };
  for (const Case& c : {Case{&rgba, false, "pngjpeg_gdal_rgba.png"}, Case{&palette, false, "pngjpeg_gdal_pal.png"},
                        Case{&smooth, true, "pngjpeg_gdal.jpg"}}) {
    Bytes file;
    ASSERT_TRUE(c.jpeg ? EncodeTo<CxRasterJPG>(*c.image, file) : EncodeTo<CxRasterPNG>(*c.image, file));
    const std::string path = WriteTemp(file, c.name);
    const std::string dump = GdalDump(path);
    // The temp file is deleted before the possible skip, so no path leaves it behind.
    std::remove(path.c_str());
    if (dump.empty()) GTEST_SKIP() << "GDAL for /usr/bin/python3 is not available";
    int width = 0, height = 0;
    const std::vector<Bytes> bands = ParseBands(dump, width, height);
    ASSERT_EQ(width, c.image->GetWidth()) << c.name;
    ASSERT_EQ(height, c.image->GetHeight()) << c.name;
    CxRasterJPG ourJpeg;
    if (c.jpeg) {
      ASSERT_TRUE(DecodeFrom(file, ourJpeg));
    }
    // For JPEG the reference is our own decode of the same file, so the tolerance of 3 measures
    // agreement between decoders. PNG is compared against the source image.
    const CxRaster& reference = c.jpeg ? static_cast<const CxRaster&>(ourJpeg) : *c.image;
    int worst = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // i indexes GDAL's top-down rows, and sy is the matching bottom-up row of ours.
        const size_t i = static_cast<size_t>(y * width + x);
        const LONG sy = height - 1 - y;
        // A single band is compared against our palette indices, not colours.
        if (bands.size() == 1) {
          worst = std::max(worst, std::abs(bands[0][i] - reference.GetPixelIndex(x, sy)));
          continue;
        }
        const RGBQUAD p = reference.GetPixelColor(x, sy, true);
        worst = std::max({worst, std::abs(bands[0][i] - p.rgbRed), std::abs(bands[1][i] - p.rgbGreen),
                          std::abs(bands[2][i] - p.rgbBlue)});
        // A fourth band exists only when GDAL reports alpha, and it is then compared with our
        // alpha.
        if (bands.size() == 4) worst = std::max(worst, std::abs(bands[3][i] - p.rgbReserved));
      }
    // PNG must match exactly; JPEG allows a difference of 3.
    EXPECT_LE(worst, c.jpeg ? 3 : 0) << c.name;
  }
}

}  // namespace
